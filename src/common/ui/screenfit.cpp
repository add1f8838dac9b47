#include "screenfit.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace pw::common {

namespace {

// The frame the window manager drew last; until one is seen, a title bar and thin borders.
QMargins s_knownFrame;

QMargins frameOf(const QWidget* window) {
    if (window->windowFlags() & Qt::FramelessWindowHint)
        return {};
    if (QWindow* handle = window->windowHandle()) {
        const QMargins margins = handle->frameMargins();
        if (!margins.isNull()) {
            s_knownFrame = margins;
            return margins;
        }
    }
    if (!s_knownFrame.isNull())
        return s_knownFrame;
    const int border = 4;
    const int title = window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window);
    return {border, title + border, border, border};
}

bool isManaged(const QWidget* widget) {
    if (!widget->isWindow())
        return false;
    switch (widget->windowType()) {
    case Qt::Window:
    case Qt::Dialog:
    case Qt::Sheet:
    case Qt::Tool:
        return !widget->testAttribute(Qt::WA_DontShowOnScreen);
    default:
        return false;
    }
}

QScreen* screenOf(const QWidget* window) {
    if (QScreen* screen = QGuiApplication::screenAt(window->geometry().center()))
        return screen;
    return window->screen() ? window->screen() : QGuiApplication::primaryScreen();
}

// One request to the window system: a resize and then a move could be answered in turn,
// and the late answer to the first would undo the second.
void fit(QWidget* window, const QSize& wanted) {
    QScreen* screen = screenOf(window);
    if (!screen)
        return;
    const QRect client = window->geometry();
    const QRect fitted = fittedClientRect(QRect(client.topLeft(), wanted.isValid() ? wanted : client.size()),
                                          frameOf(window), screen->availableGeometry());
    if (fitted == client)
        return;
    // A window laid out larger than the screen gives way: its layout squeezes rather than its
    // frame leaving the screen. The limits only widen before the move, so that they cause no
    // request of their own.
    const bool fixed = window->minimumSize() == window->maximumSize();
    window->setMinimumSize(window->minimumSize().boundedTo(fitted.size()));
    if (fixed)
        window->setMaximumSize(window->maximumSize().expandedTo(fitted.size()));
    window->setGeometry(fitted);
    if (fixed)
        window->setFixedSize(fitted.size());
}

class ScreenFit : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        const QEvent::Type type = event->type();
        if ((type != QEvent::Show && type != QEvent::Move && type != QEvent::Resize) || m_fitting ||
            !object->isWidgetType())
            return false;
        auto* window = static_cast<QWidget*>(object);
        if (!isManaged(window) || event->spontaneous())
            return false;
        if (type == QEvent::Show) {
            const QSize wanted = window->size();
            place(window);
            waitForFrame(window, wanted, 0);
        } else if (window->isVisible()) {
            // The program moved it (a saved position, a centring) or its layout grew it (a
            // row of buttons that wraps once more): the title bar stays where the user can
            // reach it, and the frame on the screen. The user's own moves and resizes arrive
            // from the window system and are left alone.
            place(window);
        }
        return false;
    }

private:
    // The window manager draws the frame a moment after the window shows, and says nothing
    // when it has: until then the frame is a guess, so the window is fitted again once it is
    // known, from the size it asked for.
    void waitForFrame(QWidget* window, QSize wanted, int tries) {
        QTimer::singleShot(50, this, [this, window = QPointer<QWidget>(window), wanted, tries] {
            if (!window || !window->isVisible() || !window->windowHandle())
                return;
            if (!window->windowHandle()->frameMargins().isNull())
                place(window, wanted);
            else if (tries < 40)
                waitForFrame(window, wanted, tries + 1);
        });
    }

    void place(QWidget* window, const QSize& wanted = {}) {
        m_fitting = true;
        fit(window, wanted);
        m_fitting = false;
    }

    bool m_fitting = false;
};

} // namespace

QRect fittedClientRect(const QRect& client, const QMargins& frame, const QRect& available) {
    const QSize room(std::max(1, available.width() - frame.left() - frame.right()),
                     std::max(1, available.height() - frame.top() - frame.bottom()));
    QRect placed(client.topLeft(), client.size().boundedTo(room));
    const QRect outer = placed.marginsAdded(frame);
    const int left = std::clamp(outer.left(), available.left(), available.right() + 1 - outer.width());
    const int top = std::clamp(outer.top(), available.top(), available.bottom() + 1 - outer.height());
    placed.moveTopLeft(QPoint(left + frame.left(), top + frame.top()));
    return placed;
}

void fitToScreen(QWidget* window) {
    fit(window, {});
}
void fitWindowsToScreen() {
    static QPointer<ScreenFit> installed;
    if (installed || !qApp)
        return;
    installed = new ScreenFit(qApp);
    qApp->installEventFilter(installed);
}

} // namespace pw::common
