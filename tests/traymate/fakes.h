#pragma once

#include "hotkeyregistrar.h"
#include "opticaldrive.h"

#include <QStringList>

#include <vector>

namespace traymate::test {

class FakeDrive : public OpticalDrive {
public:
    void openDoor() override { commands << QStringLiteral("open"); }
    void closeDoor() override { commands << QStringLiteral("close"); }
    QStringList commands;
};

// Stands in for the windowing system: a test "presses" a hot key as the
// system would report it.
class FakeHotKeyRegistrar : public HotKeyRegistrar {
public:
    void registerHotKeys(std::span<const HotKey> keys, Handler handler) override {
        registered.assign(keys.begin(), keys.end());
        m_handler = std::move(handler);
    }
    void unregisterHotKeys() override {
        registered.clear();
        m_handler = nullptr;
    }
    bool press(int id, Modifiers modifiers, Key key) {
        if (!m_handler)
            return false;
        m_handler({id, modifiers, key});
        return true;
    }
    std::vector<HotKey> registered;

private:
    Handler m_handler;
};

} // namespace traymate::test
