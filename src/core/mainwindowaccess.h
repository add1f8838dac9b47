#pragma once

#include <QPointF>
#include <QString>

namespace pw::core {

// Apply settings: mode 0 is the list refresh, mode 1 fills the preference controls.
enum class ApplySettingsMode { RefreshLists = 0, Preferences = 1 };

// What the rest of the program may read and ask of the main window.
class MainWindowAccess {
public:
    virtual ~MainWindowAccess() = default;

    // Full path of the current file; empty when the shown folder has no files.
    virtual QString currentFilePath() const = 0;
    // The window's left and top edges in twips.
    virtual QPointF windowPositionTwips() const = 0;
    // Whether "窗口在最前面" carries its check mark.
    virtual bool isWindowInFront() const = 0;

    // The one entry point of apply settings, used by start-up, the restore and the
    // preferences dialog.
    virtual void applySettings(ApplySettingsMode mode) = 0;

    // The open folder: the path of the folder list.
    virtual QString openFolder() const = 0;
    // Makes the folder the open folder (the folder change runs). A folder that cannot be
    // opened leaves the browser where it was and returns false.
    virtual bool goToFolder(const QString& path) = 0;
    // Opens the file's folder and selects the file; a path that names no file only
    // writes "错误 没有找到要打开的文件." to the file-operation log.
    virtual void locateFile(const QString& path) = 0;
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
