#pragma once

#include "core/progressbox.h"

#include <QDialog>
#include <QPointer>

#include <functional>
#include <memory>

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
    // Adds the "取消" button; it and Esc call onCancel, and the box stays until its owner closes it.
    void offerCancel(std::function<void()> onCancel);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void requestCancel();

    QLabel* m_lblInfo;
    QTimer* m_timer;
    std::function<void()> m_onCancel;
};

// Loads and shows the progress box. interval > 0 makes it close itself after that many
// milliseconds; modal waits for that (a box without an interval is shown modelessly, as
// nothing could ever close it). The box deletes itself when closed; the pointer then turns null.
QPointer<InfoBox> showInfoBox(const QString& text, const QString& caption, bool modal, int intervalMs,
                              QWidget* owner, bool topmost);

// The progress box of the program, frmInfoBox, centred on its owner and kept on top while
// the main window's "窗口在最前面" carries its check mark.
class QtProgressBox : public ProgressBox {
public:
    // inFront is asked at each show whether "窗口在最前面" is ticked; without it, never.
    explicit QtProgressBox(QWidget* owner = nullptr, std::function<bool()> inFront = {});
    ~QtProgressBox() override;
    QtProgressBox(const QtProgressBox&) = delete;
    QtProgressBox& operator=(const QtProgressBox&) = delete;

    void setOwner(QWidget* owner) { m_owner = owner; }
    void setInFront(std::function<bool()> inFront) { m_inFront = std::move(inFront); }

    void show(const QString& text, const QString& caption, bool modal = false, int selfCloseMs = 0) override;
    void showDelayed(const QString& text, const QString& caption, int delayMs,
                     std::function<void()> onCancel) override;
    void setText(const QString& text) override;
    void close() override;
    bool isShown() const override;

    // The window while it is shown, else null.
    InfoBox* window() const;

private:
    QPointer<QWidget> m_owner;
    std::function<bool()> m_inFront;
    QPointer<InfoBox> m_box;
    // A box for work beside the window, until it appears.
    std::unique_ptr<QTimer> m_delay;
    QString m_pendingText;
    QString m_pendingCaption;
    std::function<void()> m_onCancel;
    bool m_besideWork = false; // its texts change without running the caller's events
};

// Makes a window topmost or not, without moving or resizing it.
void setWindowOnTop(QWidget* window, bool onTop);

} // namespace pw::core
