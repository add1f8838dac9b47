#pragma once

#include <QFlags>

#include <optional>
#include <span>

namespace traymate {

// Platform-neutral description of a global hot key; the registrar translates
// it to whatever the windowing system needs.
enum class Key { F8, F9, F11 };

enum class Modifier : unsigned {
    Shift = 0x1,
    Control = 0x2,
    Alt = 0x4,
    Meta = 0x8,
    // Any further modifier the system reports (AltGr, Hyper, ...): it never
    // belongs to a hot key, so it only has to spoil a match.
    Other = 0x10,
};
Q_DECLARE_FLAGS(Modifiers, Modifier)
Q_DECLARE_OPERATORS_FOR_FLAGS(Modifiers)

enum class HotKeyAction { OpenDoor, CloseDoor, ShowWindow };

struct HotKey {
    int id;
    Modifiers modifiers;
    Key key;
    HotKeyAction action;
};

// What the system reports when a registered hot key was pressed.
struct HotKeyEvent {
    int id;
    Modifiers modifiers;
    Key key;
};

std::span<const HotKey> hotKeyTable();

// The identifier picks the table entry; the reported modifiers and key must be
// exactly the entry's, so Ctrl+Shift+F8 is not Shift+F8.
std::optional<HotKeyAction> hotKeyAction(const HotKeyEvent& event);

} // namespace traymate
