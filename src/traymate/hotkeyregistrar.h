#pragma once

#include "hotkey.h"

#include <functional>
#include <span>

namespace traymate {

// Registers system-wide hot keys. A key that cannot be registered (taken by
// another program, no windowing system) is skipped: it then has no effect.
class HotKeyRegistrar {
public:
    using Handler = std::function<void(const HotKeyEvent&)>;

    virtual ~HotKeyRegistrar() = default;
    virtual void registerHotKeys(std::span<const HotKey> keys, Handler handler) = 0;
    // Frees the keys for other programs.
    virtual void unregisterHotKeys() = 0;
};

} // namespace traymate
