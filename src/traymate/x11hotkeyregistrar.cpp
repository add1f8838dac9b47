/*
 * Implements global hot keys as passive key grabs on the X11 root window, using Qt's own xcb
 * connection. registerHotKeys translates each table entry into grabs for every keycode and mask
 * variant, and keeps only the grabs the server accepted. A native event filter turns root-window
 * key presses back into HotKeyEvents for the handler. unregisterHotKeys releases the grabs and
 * waits for the server. Every step does nothing when there is no connection.
 */
#include "x11hotkeyregistrar.h"

#include "x11keys.h"

#include <QGuiApplication>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <algorithm>
#include <cstdlib>

namespace traymate {

namespace {

// Finds the root window of the screen that DISPLAY names; it returns 0 when that screen index is
// beyond the server's list.
xcb_window_t defaultRoot(xcb_connection_t* connection) {
    // Qt connects to the screen that DISPLAY names.
    char* host = nullptr;
    int display = 0;
    int screenNumber = 0;
    // A null name makes xcb read DISPLAY; on success it allocates host, which is freed here. On
    // failure screen 0 is used.
    if (xcb_parse_display(nullptr, &host, &display, &screenNumber))
        std::free(host);
    else
        screenNumber = 0;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; it.rem > 0; xcb_screen_next(&it), ++i) {
        if (i == screenNumber)
            return it.data->root;
    }
    return 0;
}

} // namespace

X11HotKeyRegistrar::X11HotKeyRegistrar() {
    // Without a GUI application, an X11 interface or a root window, m_connection stays null, and
    // registration then only stores the keys.
    if (!qGuiApp)
        return;
    if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
        m_connection = x11->connection();
    if (m_connection)
        m_root = defaultRoot(m_connection);
    if (!m_root)
        m_connection = nullptr;
}

X11HotKeyRegistrar::~X11HotKeyRegistrar() {
    unregisterHotKeys();
    if (m_filterInstalled && qGuiApp)
        qGuiApp->removeNativeEventFilter(this);
    if (m_symbols)
        xcb_key_symbols_free(m_symbols);
}

void X11HotKeyRegistrar::registerHotKeys(std::span<const HotKey> keys, Handler handler) {
    // Registering again first drops the previous grabs, keys and handler.
    unregisterHotKeys();
    m_keys.assign(keys.begin(), keys.end());
    m_handler = std::move(handler);
    if (!m_connection)
        return;
    // The keysym table is allocated once and reused across registrations; the destructor frees it.
    if (!m_symbols)
        m_symbols = xcb_key_symbols_alloc(m_connection);

    struct Pending {
        xcb_void_cookie_t cookie;
        Grab grab;
    };
    std::vector<Pending> pending;
    for (const HotKey& key : m_keys) {
        // One keysym can sit on several keycodes; the returned list ends with XCB_NO_SYMBOL and is
        // freed after use.
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(m_symbols, x11::keysymFor(key.key));
        if (!codes)
            continue;
        for (const xcb_keycode_t* code = codes; *code != XCB_NO_SYMBOL; ++code) {
            for (std::uint16_t mask : x11::lockVariants(x11::modifierMask(key.modifiers))) {
                const Grab grab{*code, mask};
                // The same keycode and mask pair can come up more than once; it is grabbed only
                // once, so the grab list holds no duplicates.
                if (std::any_of(pending.begin(), pending.end(),
                                [&](const Pending& p) { return p.grab == grab; }))
                    continue;
                // owner_events off: the press always reaches us on the root
                // window, even while one of our own windows has the focus.
                pending.push_back({xcb_grab_key_checked(m_connection, 0, m_root, mask, *code,
                                                        XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
                                   grab});
            }
        }
        std::free(codes);
    }
    // A combination another client holds fails with BadAccess; the others
    // still work, so only the refused ones are dropped.
    for (const Pending& p : pending) {
        // xcb_request_check waits for each checked request's outcome; only requests that return no
        // error are recorded as held.
        if (xcb_generic_error_t* error = xcb_request_check(m_connection, p.cookie))
            std::free(error);
        else
            m_grabs.push_back(p.grab);
    }

    // The filter is installed once, even if no grab succeeded; the filter itself ignores events
    // while m_grabs is empty.
    if (!m_filterInstalled) {
        qGuiApp->installNativeEventFilter(this);
        m_filterInstalled = true;
    }
}

void X11HotKeyRegistrar::unregisterHotKeys() {
    m_keys.clear();
    m_handler = nullptr;
    // Keys and handler are cleared even without a connection, so a stale handler is never called
    // later.
    if (!m_connection || m_grabs.empty())
        return;
    for (const Grab& grab : m_grabs)
        xcb_ungrab_key(m_connection, grab.keycode, m_root, grab.modifiers);
    m_grabs.clear();
    // Wait for the server, so the keys are free for others once this returns.
    std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
}

bool X11HotKeyRegistrar::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (m_grabs.empty() || eventType != "xcb_generic_event_t")
        return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    // Masking with 0x7f clears the bit that marks events sent by another client, so those match
    // the same types.
    const std::uint8_t type = event->response_type & 0x7f;
    if (type == XCB_MAPPING_NOTIFY) {
        // Keeps the keysym table in step with keyboard remaps; the event still goes on to Qt.
        xcb_refresh_keyboard_mapping(m_symbols, reinterpret_cast<xcb_mapping_notify_event_t*>(event));
        return false;
    }
    if (type != XCB_KEY_PRESS)
        return false;
    auto* press = reinterpret_cast<xcb_key_press_event_t*>(event);
    // Only presses delivered to the root window come from the passive grabs.
    if (press->event != m_root)
        return false;
    // Column 0 gives the unshifted keysym, so Shift does not change which key is seen.
    const std::optional<Key> key = x11::keyForKeysym(xcb_key_symbols_get_keysym(m_symbols, press->detail, 0));
    if (!key)
        return false;
    for (const HotKey& entry : m_keys) {
        if (entry.key == *key) {
            // The first entry with this key supplies the id; the press's real modifiers are passed
            // along, and hotKeyAction then rejects any mismatch.
            const HotKeyEvent hit{entry.id, x11::modifiersFromState(press->state), *key};
            // The handler is copied first, so the call stays valid if the handler clears m_handler
            // through unregisterHotKeys.
            const Handler handler = m_handler;
            handler(hit);
            break;
        }
    }
    // Qt ignores events of the root window; nothing else is lost by passing it on.
    return false;
}

} // namespace traymate
