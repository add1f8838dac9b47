#pragma once

#include <QString>

#include <functional>

namespace pw::core {

// The progress box that long operations (copy, move, delete, renames, the tools, shutdown)
// show while they work: a caption and a text, no buttons. The operation that shows it closes
// it, or its own timer does. Commands drive it through this interface, so they need no widgets
// and a test can follow what the user would have read.
class ProgressBox {
public:
    virtual ~ProgressBox() = default;

    // Shows the box with the text and the caption; a box already shown takes the new ones.
    // selfCloseMs > 0 closes it that many milliseconds later. modal waits until it has
    // closed, which only a self-closing box ever does, so without an interval the box is
    // shown modelessly.
    virtual void show(const QString& text, const QString& caption, bool modal = false,
                      int selfCloseMs = 0) = 0;
    // Replaces the text (the file in hand, say) and lets the window repaint.
    virtual void setText(const QString& text) = 0;
    // Closing a box that is not shown does nothing.
    virtual void close() = 0;
    virtual bool isShown() const = 0;
    // For work that runs beside the window: the box appears only after delayMs, unless it was
    // closed before, and carries a "取消" button (Esc too) that calls onCancel. A stand-in
    // without a window shows it at once.
    virtual void showDelayed(const QString& text, const QString& caption, int delayMs,
                             std::function<void()> onCancel) {
        (void)delayMs;
        (void)onCancel;
        show(text, caption);
    }
};

} // namespace pw::core
