/*
 * Tests how hot key events become actions: hotKeyAction must match id, key and modifiers exactly,
 * and the X11 helpers must turn raw state masks and keysyms into the same events. The first table
 * feeds ready-made events. The second passes X state masks and keysyms through
 * x11::modifiersFromState and x11::keyForKeysym first, as the grabber does. Two plain tests check
 * the keysym round trip and the lock-mask combinations used for a grab.
 */
#include "hotkey.h"
#include "x11keys.h"

#include <gtest/gtest.h>

#include <xcb/xproto.h>

using namespace traymate;

namespace {

struct ActionCase {
    const char* name;
    HotKeyEvent event;
    std::optional<HotKeyAction> expected;
};

void PrintTo(const ActionCase& c, std::ostream* os) {
    *os << c.name;
}

class HotKeyActionTest : public testing::TestWithParam<ActionCase> {};

// Any extra modifier, a missing Shift, an unknown id or an id paired with another entry's key
// yields std::nullopt rather than an action.
TEST_P(HotKeyActionTest, MatchesExactly) {
    EXPECT_EQ(hotKeyAction(GetParam().event), GetParam().expected);
}

const ActionCase kActionCases[] = {
    {"ShiftF8Opens", {1, Modifier::Shift, Key::F8}, HotKeyAction::OpenDoor},
    {"ShiftF9Closes", {2, Modifier::Shift, Key::F9}, HotKeyAction::CloseDoor},
    {"ShiftF11Shows", {3, Modifier::Shift, Key::F11}, HotKeyAction::ShowWindow},
    {"CtrlShiftF8", {1, Modifier::Shift | Modifier::Control, Key::F8}, std::nullopt},
    {"AltShiftF9", {2, Modifier::Shift | Modifier::Alt, Key::F9}, std::nullopt},
    {"MetaShiftF11", {3, Modifier::Shift | Modifier::Meta, Key::F11}, std::nullopt},
    {"AltGrShiftF8", {1, Modifier::Shift | Modifier::Other, Key::F8}, std::nullopt},
    {"PlainF8", {1, {}, Key::F8}, std::nullopt},
    {"CtrlF9", {2, Modifier::Control, Key::F9}, std::nullopt},
    {"IdOfOtherKey", {1, Modifier::Shift, Key::F9}, std::nullopt},
    {"UnknownId", {4, Modifier::Shift, Key::F8}, std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Table, HotKeyActionTest, testing::ValuesIn(kActionCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A key press as X reports it, through the translation the grabber uses.
struct X11Case {
    const char* name;
    std::uint16_t state;
    std::uint32_t keysym;
    int id;
    std::optional<HotKeyAction> expected;
};

void PrintTo(const X11Case& c, std::ostream* os) {
    *os << c.name;
}

class X11PressTest : public testing::TestWithParam<X11Case> {};

TEST_P(X11PressTest, TranslatesAndMatches) {
    const X11Case& c = GetParam();
    const std::optional<Key> key = x11::keyForKeysym(c.keysym);
    // A keysym that the translation does not know stops the case here, so every row must use the
    // keysym of a table key.
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(hotKeyAction({c.id, x11::modifiersFromState(c.state), *key}), c.expected);
}

constexpr std::uint16_t kShift = XCB_MOD_MASK_SHIFT;
constexpr std::uint16_t kLock = XCB_MOD_MASK_LOCK;
constexpr std::uint16_t kNumLock = XCB_MOD_MASK_2;

// Caps Lock, Num Lock, a mouse button and the extra state bit in ShiftInSecondGroup must all be
// ignored and still give the action, while Control, mod 1, mod 4 and mod 5 cancel it;
// CapsLockAlone shows that Lock does not count as Shift.
const X11Case kX11Cases[] = {
    {"Shift", kShift, 0xffc5, 1, HotKeyAction::OpenDoor},
    {"ShiftCapsLock", kShift | kLock, 0xffc6, 2, HotKeyAction::CloseDoor},
    {"ShiftNumLock", kShift | kNumLock, 0xffc8, 3, HotKeyAction::ShowWindow},
    {"ShiftBothLocks", kShift | kLock | kNumLock, 0xffc5, 1, HotKeyAction::OpenDoor},
    {"ShiftWithMouseButton", kShift | XCB_KEY_BUT_MASK_BUTTON_1, 0xffc5, 1, HotKeyAction::OpenDoor},
    {"ShiftInSecondGroup", kShift | 0x2000, 0xffc6, 2, HotKeyAction::CloseDoor},
    {"CtrlShift", kShift | XCB_MOD_MASK_CONTROL, 0xffc5, 1, std::nullopt},
    {"AltShiftNumLock", kShift | XCB_MOD_MASK_1 | kNumLock, 0xffc6, 2, std::nullopt},
    {"SuperShift", kShift | XCB_MOD_MASK_4, 0xffc8, 3, std::nullopt},
    {"Mod5Shift", kShift | XCB_MOD_MASK_5, 0xffc5, 1, std::nullopt},
    {"CapsLockAlone", kLock, 0xffc5, 1, std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Table, X11PressTest, testing::ValuesIn(kX11Cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(X11Keys, EveryTableKeyHasItsKeysym) {
    // Each table key must come back unchanged through keysymFor and then keyForKeysym; two keysyms
    // are also pinned to fixed values, and a key outside the table has no translation.
    for (const HotKey& entry : hotKeyTable())
        EXPECT_EQ(x11::keyForKeysym(x11::keysymFor(entry.key)), entry.key);
    EXPECT_EQ(x11::keysymFor(Key::F8), 0xffc5u);
    EXPECT_EQ(x11::keysymFor(Key::F11), 0xffc8u);
    EXPECT_FALSE(x11::keyForKeysym(0xffc7).has_value()); // F10
}

TEST(X11Keys, GrabsEveryLockCombination) {
    const std::uint16_t shift = x11::modifierMask(Modifier::Shift);
    EXPECT_EQ(shift, kShift);
    // X grabs match the exact modifier state, so Shift is grabbed alone and with each lock
    // combination, in the order plain, Lock, Num Lock, both.
    const auto variants = x11::lockVariants(shift);
    const std::array<std::uint16_t, 4> expected{kShift, kShift | kLock, kShift | kNumLock,
                                                kShift | kLock | kNumLock};
    EXPECT_EQ(variants, expected);
    EXPECT_EQ(x11::modifierMask(Modifier::Shift | Modifier::Control | Modifier::Alt | Modifier::Meta),
              kShift | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4);
}

} // namespace
