/*
 * Raises and activates a widget through Qt, then repeats the request at the X11 protocol level
 * when the display is X11. When a window manager announces itself, a _NET_ACTIVE_WINDOW message
 * goes to the root window; without one, the input focus is set directly. atomNamed and
 * windowManagerRuns each wait for a server reply.
 */
#include "windowactivation.h"

#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace pw::app {

namespace {

xcb_atom_t atomNamed(xcb_connection_t* connection, const char* name) {
    // The reply is allocated by xcb and released with free. only_if_exists is 0, so a missing atom
    // is created; a failed request gives null and thus XCB_ATOM_NONE.
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name),
                              nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// A window manager that follows the desktop's conventions names its check window on the root.
bool windowManagerRuns(xcb_connection_t* connection, xcb_window_t root) {
    const xcb_atom_t check = atomNamed(connection, "_NET_SUPPORTING_WM_CHECK");
    if (check == XCB_ATOM_NONE)
        return false;
    const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(connection,
                               xcb_get_property(connection, 0, root, check, XCB_ATOM_WINDOW, 0, 1), nullptr),
        &std::free);
    // The property must hold a window id; at least 4 bytes means one 32-bit id is there.
    return reply && xcb_get_property_value_length(reply.get()) >= 4;
}

void activateOnX11(xcb_connection_t* connection, xcb_window_t window) {
    const xcb_setup_t* setup = xcb_get_setup(connection);
    const xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
    if (!screens.rem)
        return;
    // Only the first screen's root window is used.
    const xcb_window_t root = screens.data->root;
    if (windowManagerRuns(connection, root)) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = atomNamed(connection, "_NET_ACTIVE_WINDOW");
        event.data.data32[0] = 2; // as a pager: the user asked for this window
        event.data.data32[1] = XCB_CURRENT_TIME;
        // The message goes to the root window with the substructure masks, the events a window
        // manager listens for.
        xcb_send_event(connection, 0, root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&event));
    } else {
        // With no window manager to act on the message, the focus is set directly;
        // XCB_INPUT_FOCUS_PARENT passes it to the parent if the window becomes unviewable.
        xcb_set_input_focus(connection, XCB_INPUT_FOCUS_PARENT, window, XCB_CURRENT_TIME);
    }
    // xcb buffers requests, so without the flush the message or focus change could stay unsent.
    xcb_flush(connection);
}

} // namespace

void bringWindowToFront(QWidget* window) {
    if (!window)
        return;
    // A minimised window is restored first, so raising and activating act on a visible window.
    if (window->isMinimized())
        window->showNormal();
    window->show();
    window->raise();
    window->activateWindow();
    // nativeInterface gives null on platforms other than X11, where only Qt's own calls above take
    // effect.
    if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) {
        if (xcb_connection_t* connection = x11->connection())
            activateOnX11(connection, xcb_window_t(window->winId()));
    }
}

} // namespace pw::app
