/*
 * Holds the fixed table of three Shift plus function-key hot keys and maps a reported hot-key
 * event back to the action of its table entry.
 */
#include "hotkey.h"

#include <array>

namespace traymate {

namespace {

const std::array<HotKey, 3> kTable{{
    {1, Modifier::Shift, Key::F8, HotKeyAction::OpenDoor},
    {2, Modifier::Shift, Key::F9, HotKeyAction::CloseDoor},
    {3, Modifier::Shift, Key::F11, HotKeyAction::ShowWindow},
}};

} // namespace

std::span<const HotKey> hotKeyTable() {
    return kTable;
}

std::optional<HotKeyAction> hotKeyAction(const HotKeyEvent& event) {
    for (const HotKey& entry : kTable) {
        // The id alone picks the entry; if that entry's modifiers or key differ, the result is no
        // action, and no other entry is tried.
        if (entry.id == event.id)
            return entry.modifiers == event.modifiers && entry.key == event.key ? std::optional(entry.action)
                                                                                : std::nullopt;
    }
    return std::nullopt;
}

} // namespace traymate
