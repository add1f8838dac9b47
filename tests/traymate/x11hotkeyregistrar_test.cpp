/*
 * Checks X11HotKeyRegistrar on a real X display by probing from a second client. X lets only one
 * client hold a passive grab on a given key and modifier set, so a grab another connection cannot
 * take is one the registrar holds. Every table entry is probed under every lock variant of its
 * modifier mask, once while registered and again after unregisterHotKeys. main insists on the xcb
 * platform, so the registrar and the probes reach the same display.
 */
#include "x11hotkeyregistrar.h"
#include "x11keys.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdlib>

using namespace traymate;

namespace {

// A second client on the same display, as another program would be.
class OtherClient {
public:
    // A null display name makes xcb_connect use the DISPLAY environment variable; grabs are made
    // on the first screen's root window.
    OtherClient() : m_connection(xcb_connect(nullptr, nullptr)) {
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        m_symbols = xcb_key_symbols_alloc(m_connection);
    }
    ~OtherClient() {
        xcb_key_symbols_free(m_symbols);
        xcb_disconnect(m_connection);
    }

    // Grabs (and keeps) the combination; false when someone else has it.
    bool grab(Key key, std::uint16_t mask) {
        // A keysym may map to several keycodes. The array ends at XCB_NO_SYMBOL, and each keycode
        // must be grabbed, stopping at the first refusal; a null or empty array means the key has
        // no keycode and the grab fails.
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(m_symbols, x11::keysymFor(key));
        bool ok = codes && *codes != XCB_NO_SYMBOL;
        for (xcb_keycode_t* code = codes; ok && *code != XCB_NO_SYMBOL; ++code) {
            if (xcb_generic_error_t* error = xcb_request_check(
                    m_connection, xcb_grab_key_checked(m_connection, 0, m_root, mask, *code,
                                                       XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC))) {
                std::free(error);
                ok = false;
            }
        }
        // The keycode array is the caller's to free, whether or not the grabs worked.
        std::free(codes);
        return ok;
    }

    bool isFree(Key key, std::uint16_t mask) {
        const bool free = grab(key, mask);
        if (free) {
            // XCB_GRAB_ANY releases every keycode grabbed for this mask at once; the flush sends
            // the release before the next probe.
            xcb_ungrab_key(m_connection, XCB_GRAB_ANY, m_root, mask);
            xcb_flush(m_connection);
        }
        return free;
    }

private:
    xcb_connection_t* m_connection;
    xcb_window_t m_root = 0;
    xcb_key_symbols_t* m_symbols = nullptr;
};

TEST(X11HotKeyRegistrar, GrabsWhatIsFreeAndGivesItBack) {
    const std::uint16_t shift = x11::modifierMask(Modifier::Shift);
    // Another client takes one lock variant first, so the registrar has to carry on past a
    // combination it cannot get.
    const std::uint16_t taken = x11::lockVariants(shift)[1]; // Caps Lock + Shift
    OtherClient holder;
    ASSERT_TRUE(holder.grab(Key::F8, taken));

    X11HotKeyRegistrar registrar;
    registrar.registerHotKeys(hotKeyTable(), [](const HotKeyEvent&) {});

    OtherClient other;
    for (const HotKey& entry : hotKeyTable()) {
        for (std::uint16_t mask : x11::lockVariants(x11::modifierMask(entry.modifiers))) {
            // That variant belongs to holder, so probing it would report it taken whatever the
            // registrar did.
            if (entry.key == Key::F8 && mask == taken)
                continue;
            EXPECT_FALSE(other.isFree(entry.key, mask)) << "id " << entry.id << " mask " << mask;
        }
    }
    // Shift+Control+F8 is not in the table and must stay free.
    EXPECT_TRUE(other.isFree(Key::F8, shift | x11::modifierMask(Modifier::Control)));

    registrar.unregisterHotKeys();
    for (const HotKey& entry : hotKeyTable()) {
        for (std::uint16_t mask : x11::lockVariants(x11::modifierMask(entry.modifiers))) {
            if (entry.key == Key::F8 && mask == taken)
                continue;
            EXPECT_TRUE(other.isFree(entry.key, mask)) << "id " << entry.id << " mask " << mask;
        }
    }
}

} // namespace

int main(int argc, char* argv[]) {
    QGuiApplication app(argc, argv);
    // Without the xcb platform, main exits with 1 before any test runs.
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        std::fputs("needs the xcb platform on an X display\n", stderr);
        return 1;
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
