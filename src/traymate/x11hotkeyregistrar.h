#pragma once

#include "hotkeyregistrar.h"

#include <QAbstractNativeEventFilter>

#include <cstdint>
#include <vector>

struct xcb_connection_t;
struct _XCBKeySymbols;

namespace traymate {

// Global hot keys as passive key grabs on the X11 root window of Qt's own
// connection. Without an X11 connection (offscreen, Wayland) nothing is grabbed.
class X11HotKeyRegistrar : public HotKeyRegistrar, public QAbstractNativeEventFilter {
public:
    X11HotKeyRegistrar();
    ~X11HotKeyRegistrar() override;

    void registerHotKeys(std::span<const HotKey> keys, Handler handler) override;
    void unregisterHotKeys() override;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    struct Grab {
        std::uint8_t keycode;
        std::uint16_t modifiers;
        bool operator==(const Grab&) const = default;
    };

    xcb_connection_t* m_connection = nullptr;
    std::uint32_t m_root = 0;
    _XCBKeySymbols* m_symbols = nullptr;
    bool m_filterInstalled = false;
    std::vector<Grab> m_grabs;
    std::vector<HotKey> m_keys;
    Handler m_handler;
};

} // namespace traymate
