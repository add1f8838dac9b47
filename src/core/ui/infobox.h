#pragma once

#include <QDialog>
#include <QPointer>

class QLabel;
class QTimer;

namespace pw::core {

// The progress box: a passive window with a caption and a text, no buttons. The
// operation that opened it closes it, or its own timer does.
class InfoBox : public QDialog {
    Q_OBJECT
public:
    explicit InfoBox(QWidget* owner, bool topmost);

    QLabel* lblInfo() const { return m_lblInfo; }
    QTimer* timer() const { return m_timer; }
    // Changes the text and lets the window repaint, for callers that report as they go.
    void setText(const QString& text);

private:
    QLabel* m_lblInfo;
    QTimer* m_timer;
};

// Loads and shows the progress box. interval > 0 makes it close itself after that many
// milliseconds. The box deletes itself when closed; the pointer then turns null.
QPointer<InfoBox> showInfoBox(const QString& text, const QString& caption, bool modal, int intervalMs,
                              QWidget* owner, bool topmost);

// Makes a window topmost or not, without moving or resizing it.
void setWindowOnTop(QWidget* window, bool onTop);

} // namespace pw::core
