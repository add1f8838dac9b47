#pragma once

#include <QPointF>
#include <QString>

namespace pw::core {

// What the rest of the program may read of the main window's state.
class MainWindowAccess {
public:
    virtual ~MainWindowAccess() = default;

    // Full path of the current file; empty when the shown folder has no files.
    virtual QString currentFilePath() const = 0;
    // The window's left and top edges in twips.
    virtual QPointF windowPositionTwips() const = 0;
    // Whether "窗口在最前面" carries its check mark.
    virtual bool isWindowInFront() const = 0;
};

// Windows were designed in twips; at the usual 96 dots per inch a pixel is 15 twips.
constexpr double kTwipsPerPixel = 15.0;
inline int twipsToPixels(double twips) {
    return static_cast<int>(twips / kTwipsPerPixel + (twips < 0 ? -0.5 : 0.5));
}
inline double pixelsToTwips(int pixels) {
    return pixels * kTwipsPerPixel;
}

} // namespace pw::core
