/*
 * Holds the main window's key table and reads it both ways. commandForKey turns a key event into a
 * command name, while keyOfCommand and keyBindings turn table rows back into chords for the menus.
 * Keypad symbols are stored in the table under their own codes, so the same symbol typed on the
 * main keyboard finds no row. chordOf maps each such code back to its symbol plus
 * Qt::KeypadModifier. Every lookup scans the table in order, so the first matching row wins.
 */
#include "keycommands.h"

#include <array>
#include <utility>

namespace pw::browser {

namespace {

// Keypad symbols are looked up under these stand-ins, so "+" above the letters never
// selects file types.
enum KeypadKey : int {
    // Only keypadKey produces these codes, and each one is listed again in kKeypadKeys.
    PadMultiply = 0x7f000001,
    PadPlus,
    PadMinus,
    PadPoint,
    PadDivide,
};

// The exact modifier sets that commandForKey compares with; None means no modifier key is held.
constexpr Qt::KeyboardModifiers None{};
constexpr Qt::KeyboardModifiers Shift{Qt::ShiftModifier};
constexpr Qt::KeyboardModifiers Ctrl{Qt::ControlModifier};
constexpr Qt::KeyboardModifiers Alt{Qt::AltModifier};
constexpr Qt::KeyboardModifiers CtrlAlt{Qt::ControlModifier | Qt::AltModifier};
constexpr Qt::KeyboardModifiers CtrlShift{Qt::ControlModifier | Qt::ShiftModifier};
constexpr Qt::KeyboardModifiers CtrlAltShift{Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier};

// One table row. modifiers must equal the held set exactly, and key is a Qt key or one of the
// keypad codes.
struct Binding {
    Qt::KeyboardModifiers modifiers;
    int key;
    const char* command;
};

// Lookups by command return its first row only, so for a command listed twice the menus would show
// just its first key.
constexpr std::array kBindings = {
    Binding{None, Qt::Key_Backspace, "mnuNavigationBack"},
    Binding{None, Qt::Key_Return, "mnuFileOpen"},
    Binding{None, Qt::Key_Escape, "mnuNavigationClearCmd0"},
    Binding{None, Qt::Key_Delete, "mnuFileDel"},
    Binding{None, PadPlus, "mnuSelectSelItem0"},
    Binding{None, PadMinus, "mnuSelectSelItem1"},
    Binding{None, PadPoint, "mnuSelectPattern"},
    Binding{None, Qt::Key_F1, "mnuHelpContents"},
    Binding{None, Qt::Key_F3, "mnuViewWindowInFront"},
    Binding{None, Qt::Key_F4, "mnuFileOpenNotePad"},
    Binding{None, Qt::Key_F5, "mnuFileRefresh"},
    Binding{None, Qt::Key_F6, "mnuFileOpenFromWindows"},
    Binding{None, Qt::Key_F7, "mnuFolderOpenFromWindows"},

    Binding{Shift, Qt::Key_Delete, "mnuFileDelete"},
    Binding{Shift, Qt::Key_Escape, kMinimiseCommand},

    Binding{Ctrl, Qt::Key_Backspace, "mnuNavigationRootDir"},
    Binding{Ctrl, Qt::Key_Return, "mnuFolderOpenByWindows"},
    Binding{Ctrl, Qt::Key_Delete, "mnuFolderDel"},
    Binding{Ctrl, Qt::Key_A, "mnuToolsFileAdd"},
    Binding{Ctrl, Qt::Key_C, "mnuFileClipCopy"},
    Binding{Ctrl, Qt::Key_V, "mnuFilePaste"},
    Binding{Ctrl, Qt::Key_X, "mnuFileClipCut"},
    Binding{Ctrl, Qt::Key_Z, "mnuFileUndo"},
    Binding{Ctrl, Qt::Key_E, "mnuToolsExpand"},
    Binding{Ctrl, Qt::Key_F, "mnuNavigationFavourites2"},
    Binding{Ctrl, Qt::Key_G, "mnuToolsRegCtrlFile"},
    Binding{Ctrl, Qt::Key_H, "mnuToolsHTMLCompress"},
    Binding{Ctrl, Qt::Key_I, "mnuToolsGetIcon"},
    Binding{Ctrl, Qt::Key_M, "mnuToolsReFileNames"},
    Binding{Ctrl, Qt::Key_P, "mnuToolsCreatePlayList"},
    Binding{Ctrl, Qt::Key_T, "mnuToolsCut"},
    Binding{Ctrl, PadMultiply, "mnuSelectNotItem"},
    Binding{Ctrl, PadPlus, "mnuSelectAllItem"},
    Binding{Ctrl, PadMinus, "mnuSelectNoItem"},
    Binding{Ctrl, PadPoint, "mnuSelectShowInCommand1"},
    Binding{Ctrl, Qt::Key_F1, "mnuToolsTxtToHtml"},
    Binding{Ctrl, Qt::Key_F2, "mnuToolsHtmlToTxt"},
    Binding{Ctrl, Qt::Key_F3, "mnuToolsPicTo"},
    Binding{Ctrl, Qt::Key_F4, "mnuToolsTxtTo"},
    Binding{Ctrl, Qt::Key_F5, "mnuToolsNameToCase0"},
    Binding{Ctrl, Qt::Key_F6, "mnuToolsNameToCase1"},

    Binding{Alt, Qt::Key_Backspace, "mnuFolderUp"},
    Binding{Alt, Qt::Key_Delete, "mnuFileTrash"},
    Binding{Alt, PadMultiply, "mnuSelectOnlyDispSelectedItem"},
    Binding{Alt, PadPlus, "mnuSelectSameExtNameItem"},
    Binding{Alt, PadMinus, "mnuSelectSameExtNameNotItem"},
    Binding{Alt, PadPoint, "mnuSelectShowInCommand0"},
    Binding{Alt, PadDivide, "mnuSelectDispAllItem"},
    Binding{Alt, Qt::Key_F2, "mnuFilePlay"},
    Binding{Alt, Qt::Key_F3, "mnuFileChkVirus"},
    Binding{Alt, Qt::Key_F5, "mnuFileSaveInfo"},
    Binding{Alt, Qt::Key_F6, "mnuFileSaveFileList"},
    Binding{Alt, Qt::Key_F7, "mnuFolderSaveFileInfo"},
    Binding{Alt, Qt::Key_F8, "mnuFolderSaveFileNameList"},
    Binding{Alt, Qt::Key_F9, "mnuFileFind"},

    Binding{CtrlAlt, Qt::Key_C, "mnuFileCopy"},
    Binding{CtrlAlt, Qt::Key_E, "mnuFileReName"},
    Binding{CtrlAlt, Qt::Key_I, "mnuFileAttribute"},
    Binding{CtrlAlt, Qt::Key_R, "mnuFileRemove"},
    Binding{CtrlAlt, Qt::Key_W, "mnuFileNew"},
    Binding{CtrlAlt, Qt::Key_X, "mnuToolsExtNameInfo"},

    Binding{CtrlShift, Qt::Key_Delete, "mnuFolderDelete"},
    Binding{CtrlShift, Qt::Key_A, "mnuFolderSetAccess"},
    Binding{CtrlShift, Qt::Key_C, "mnuFolderCopy"},
    Binding{CtrlShift, Qt::Key_G, "mnuNavigationGoToDir"},
    Binding{CtrlShift, Qt::Key_H, "mnuNavigationFolderHistory"},
    Binding{CtrlShift, Qt::Key_M, "mnuFolderNewFolders"},
    Binding{CtrlShift, Qt::Key_R, "mnuFolderRemove"},
    Binding{CtrlShift, Qt::Key_W, "mnuFolderNewFolder"},

    Binding{CtrlAltShift, Qt::Key_Insert, kCustomTitleCommand},
};

// The keypad's symbol keys and their stand-ins; the first entry of a stand-in is the key
// menus show for it.
constexpr std::pair<int, int> kKeypadKeys[] = {
    {Qt::Key_Asterisk, PadMultiply},
    {Qt::Key_Plus, PadPlus},
    {Qt::Key_Minus, PadMinus},
    {Qt::Key_Period, PadPoint},
    {Qt::Key_Slash, PadDivide},
    {Qt::Key_Comma, PadPoint}, // the keypad's decimal key on layouts with a decimal comma
};

// Turns a keypad symbol into its code. Any other key, Enter included, comes back unchanged.
int keypadKey(int key) {
    for (const auto& [symbol, standIn] : kKeypadKeys)
        if (symbol == key)
            return standIn;
    return key;
}

// The reverse lookup returns the first matching symbol, so PadPoint maps to Key_Period, not
// Key_Comma. A result of 0 means the key is no keypad code.
int keyOfKeypadKey(int standIn) {
    for (const auto& [symbol, pad] : kKeypadKeys)
        if (pad == standIn)
            return symbol;
    return 0;
}

KeyChord chordOf(const Binding& binding) {
    // Keypad rows become their symbol plus Qt::KeypadModifier. For example, Ctrl with PadPlus
    // gives Key_Plus with Ctrl and Keypad. Every other row passes through as it is.
    if (const int padKey = keyOfKeypadKey(binding.key))
        return {padKey, binding.modifiers | Qt::KeypadModifier};
    return {binding.key, binding.modifiers};
}

} // namespace

KeyChord keyOfCommand(const QString& command) {
    // Matches the Latin-1 name exactly; an unknown command gives key 0 with no modifiers.
    for (const Binding& binding : kBindings)
        if (command == QLatin1String(binding.command))
            return chordOf(binding);
    return {};
}

std::vector<KeyBinding> keyBindings() {
    std::vector<KeyBinding> bindings;
    bindings.reserve(kBindings.size());
    // Keeps the table's order, with each keypad row already turned into its symbol chord.
    for (const Binding& binding : kBindings)
        bindings.push_back({chordOf(binding), QString::fromLatin1(binding.command)});
    return bindings;
}

QString commandForKey(int key, Qt::KeyboardModifiers modifiers) {
    // Keypad "+" becomes PadPlus and matches only keypad rows. "+" from the main keyboard stays
    // Key_Plus, which no row holds.
    if (modifiers & Qt::KeypadModifier)
        key = keypadKey(key);
    // Keypad Enter passes through keypadKey unchanged and then runs what Return runs.
    if (key == Qt::Key_Enter)
        key = Qt::Key_Return;
    // The modifiers must match exactly: Ctrl+Shift+Delete is not Ctrl+Delete, and a held
    // Meta key makes any key a key of the desktop's, not ours.
    const Qt::KeyboardModifiers held =
        modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    // Qt::KeypadModifier is left out of held, so keypad codes compare with the plain sets. For
    // example, Alt with keypad "/" gives PadDivide with Alt, which finds mnuSelectDispAllItem.
    for (const Binding& binding : kBindings)
        if (binding.key == key && binding.modifiers == held)
            return QString::fromLatin1(binding.command);
    // No row matched; callers read the empty string as a key outside the table.
    return {};
}

} // namespace pw::browser
