#pragma once

#include <QString>
#include <Qt>

#include <vector>

namespace pw::browser {

// Commands of the key table that have no menu item of their own.
inline constexpr char kMinimiseCommand[] = "minimise";
inline constexpr char kCustomTitleCommand[] = "customTitle";

// The main window's key table: the command (a menu item's object name, or one of the
// names above) that a key with exactly these modifiers runs; empty when the key is not in
// the table. Keys of the numeric keypad ("*", "+", "-", ".", "/") count only when they come
// from the keypad; every other key counts wherever it comes from.
QString commandForKey(int key, Qt::KeyboardModifiers modifiers);

// The key of a command, for the menus to show; key 0 when the command has none.
struct KeyChord {
    int key = 0; // keypad keys carry Qt::KeypadModifier in modifiers
    Qt::KeyboardModifiers modifiers;
};
KeyChord keyOfCommand(const QString& command);

// Every chord of the table with its command, in the table's order.
struct KeyBinding {
    KeyChord chord;
    QString command;
};
std::vector<KeyBinding> keyBindings();

} // namespace pw::browser
