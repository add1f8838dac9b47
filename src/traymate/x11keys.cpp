/*
 * Translates between the hot-key table's keys and modifiers and the X11 keysyms and modifier bits
 * used to grab keys and to read key events. Going out, keysymFor and modifierMask build a grab,
 * and lockVariants widens its mask to every Caps Lock/Num Lock combination so the grab fires
 * whatever locks are on. Coming back, keyForKeysym and modifiersFromState map an event to the
 * table, dropping lock, button and group bits. Both directions share the same keysym constants.
 */
#include "x11keys.h"

#include <xcb/xproto.h>

namespace traymate::x11 {

namespace {

// X11 keysyms (keysymdef.h)
constexpr std::uint32_t kKeysymF8 = 0xffc5;
constexpr std::uint32_t kKeysymF9 = 0xffc6;
constexpr std::uint32_t kKeysymF11 = 0xffc8;

// Num Lock sits on Mod2 in every common keymap.
constexpr std::uint16_t kNumLockMask = XCB_MOD_MASK_2;
// The low eight state bits are Shift, Lock, Control and Mod1 to Mod5; the bits above them hold
// mouse buttons and the keyboard group.
constexpr std::uint16_t kKeyModifierBits = 0xff;

} // namespace

std::uint32_t keysymFor(Key key) {
    switch (key) {
    case Key::F8:
        return kKeysymF8;
    case Key::F9:
        return kKeysymF9;
    case Key::F11:
        return kKeysymF11;
    }
    return 0;
}

std::optional<Key> keyForKeysym(std::uint32_t keysym) {
    switch (keysym) {
    case kKeysymF8:
        return Key::F8;
    case kKeysymF9:
        return Key::F9;
    case kKeysymF11:
        return Key::F11;
    default:
        return std::nullopt;
    }
}

std::uint16_t modifierMask(Modifiers modifiers) {
    std::uint16_t mask = 0;
    if (modifiers & Modifier::Shift)
        mask |= XCB_MOD_MASK_SHIFT;
    if (modifiers & Modifier::Control)
        mask |= XCB_MOD_MASK_CONTROL;
    if (modifiers & Modifier::Alt)
        mask |= XCB_MOD_MASK_1;
    if (modifiers & Modifier::Meta)
        mask |= XCB_MOD_MASK_4;
    return mask;
}

Modifiers modifiersFromState(std::uint16_t state) {
    // Example: state 0x0115 (Shift, Control, Num Lock, button 1) becomes 0x15 here and 0x05 after
    // the next line, giving Shift and Control.
    state &= kKeyModifierBits;
    state &= ~(XCB_MOD_MASK_LOCK | kNumLockMask);
    Modifiers result;
    if (state & XCB_MOD_MASK_SHIFT)
        result |= Modifier::Shift;
    if (state & XCB_MOD_MASK_CONTROL)
        result |= Modifier::Control;
    if (state & XCB_MOD_MASK_1)
        result |= Modifier::Alt;
    if (state & XCB_MOD_MASK_4)
        result |= Modifier::Meta;
    // Mod3 and Mod5 match no table modifier, so they are reported as Other.
    if (state & (XCB_MOD_MASK_3 | XCB_MOD_MASK_5))
        result |= Modifier::Other;
    return result;
}

// Example: mask 0x04 (Control) gives 0x04, 0x06, 0x14 and 0x16.
std::array<std::uint16_t, 4> lockVariants(std::uint16_t mask) {
    return {std::uint16_t(mask), std::uint16_t(mask | XCB_MOD_MASK_LOCK), std::uint16_t(mask | kNumLockMask),
            std::uint16_t(mask | XCB_MOD_MASK_LOCK | kNumLockMask)};
}

} // namespace traymate::x11
