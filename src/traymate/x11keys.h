#pragma once

#include "hotkey.h"

#include <array>
#include <cstdint>
#include <optional>

// Translation between the hot-key table and X11 key grabs.
namespace traymate::x11 {

std::uint32_t keysymFor(Key key);
std::optional<Key> keyForKeysym(std::uint32_t keysym);

std::uint16_t modifierMask(Modifiers modifiers);

// Caps Lock and Num Lock are part of every key event's state but must not
// change what a hot key means; mouse buttons and the keyboard group neither.
Modifiers modifiersFromState(std::uint16_t state);

// An X grab matches the modifier state exactly, so a hot key is grabbed once
// for each combination of the lock modifiers.
std::array<std::uint16_t, 4> lockVariants(std::uint16_t mask);

} // namespace traymate::x11
