// The browser's rules without a window: history, key table, masks, the folder browser on
// real folders, the title marquee.
#include "browser/filemask.h"
#include "browser/filtercategories.h"
#include "browser/folderbrowser.h"
#include "browser/folderhistory.h"
#include "browser/keycommands.h"
#include "browser/titlemarquee.h"
#include "core/logwriter.h"
#include "core/platform/filesystem.h"
#include "core/platform/pathroutines.h"
#include "rawnames.h"
#include "support/testfiles.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <QRegularExpression>

#include <QMap>

#include <gtest/gtest.h>

#include <cstring>
#include <set>

using namespace pw;
using namespace pw::browser;

namespace {

// Walks every one of the FolderHistory::kSize slots in slot order and keeps only the visible
// captions, so the tests compare the order of the slots, oldest first, with hidden slots skipped.
QStringList visibleHistory(const FolderHistory& history) {
    QStringList shown;
    for (int i = 0; i < FolderHistory::kSize; ++i)
        if (history.isVisible(i))
            shown << history.caption(i);
    return shown;
}

// Opening for writing creates an empty file or truncates an existing one. The ASSERT inside a void
// helper only leaves the helper, so the calling test records the failure and keeps running.
void touch(const QString& path) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
}

} // namespace

// ---- Folder history ----------------------------------------------------------------------

TEST(FolderHistory, FirstFolderFillsEntryZeroAndBackStaysThere) {
    FolderHistory history;
    // A history that has never recorded anything reports neverUsed; the first record fills the
    // first slot.
    EXPECT_TRUE(history.neverUsed());
    history.record(QStringLiteral("/a"));
    EXPECT_EQ(visibleHistory(history), QStringList{QStringLiteral("/a")});
    // With one entry there is no predecessor, so back has nowhere to go and gives nullopt rather
    // than index 0.
    EXPECT_EQ(history.backTarget(QStringLiteral("/a")), std::nullopt);
}

// Eleven records push /f0 out, so the ten visible slots hold /f1 to /f10 in order.
TEST(FolderHistory, ElevenFoldersKeepTheLastTen) {
    FolderHistory history;
    QStringList expected;
    for (int i = 0; i < 11; ++i)
        history.record(QStringLiteral("/f%1").arg(i));
    for (int i = 1; i < 11; ++i)
        expected << QStringLiteral("/f%1").arg(i);
    EXPECT_EQ(visibleHistory(history), expected);
    // Full: the entries move down one place first, so a repeat of the newest entry
    // still costs the oldest, but is not shown twice.
    history.record(QStringLiteral("/f10"));
    // The repeat of /f10 shifts every slot down and so drops /f1, but the newest entry is not
    // written again: nine entries remain, /f2 to /f10.
    expected.removeFirst();
    EXPECT_EQ(visibleHistory(history), expected);
}

TEST(FolderHistory, SameFolderTwiceInARowAddsOneEntry) {
    FolderHistory history;
    for (const char* folder : {"/a", "/b", "/b", "/a"})
        history.record(QString::fromLatin1(folder));
    // Only a repeat of the newest entry collapses: the second /b is dropped, but /a may come back
    // after /b.
    EXPECT_EQ(visibleHistory(history), (QStringList{"/a", "/b", "/a"}));
}

TEST(FolderHistory, BackTargetTakesThePredecessorOfTheCurrentFolder) {
    FolderHistory history;
    for (const char* folder : {"/a", "/b", "/c"})
        history.record(QString::fromLatin1(folder));
    // /c sits in slot 2, so back points at slot 1, which holds /b.
    EXPECT_EQ(history.backTarget(QStringLiteral("/c")), 1);
    // Somewhere the history does not end (a folder reached by refresh): back to its end.
    EXPECT_EQ(history.backTarget(QStringLiteral("/elsewhere")), 2);
}

// ---- Key table ------------------------------------------------------------------------------

struct KeyCase {
    // Qt key code of the chord, such as Qt::Key_F5.
    int key;
    // Exact modifier set expected to be held; an extra modifier such as Meta must give no command.
    Qt::KeyboardModifiers modifiers;
    const char* command; // "" for none
};

// Parameterised fixture; each KeyCase below becomes one test run.
class KeyTable : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyTable, RunsTheCommandOfExactlyThatChord) {
    const KeyCase& c = GetParam();
    // An empty expected string asserts that the chord is bound to nothing. The failure message
    // prints the key in hex and the modifiers as an int, so a failing row can be found in the
    // table.
    EXPECT_EQ(commandForKey(c.key, c.modifiers), QString::fromLatin1(c.command))
        << "key " << std::hex << c.key << " modifiers " << c.modifiers.toInt();
}

// Shorthands for single modifiers; rows combine them with |, as in kCtrl | kPad for Ctrl with a
// keypad key.
constexpr Qt::KeyboardModifiers kNone{};
// Qt sets the keypad modifier on keys from the numeric keypad, which is how keypad + and main-row
// + are told apart.
constexpr Qt::KeyboardModifiers kPad{Qt::KeypadModifier};
constexpr Qt::KeyboardModifiers kShift{Qt::ShiftModifier};
constexpr Qt::KeyboardModifiers kCtrl{Qt::ControlModifier};
constexpr Qt::KeyboardModifiers kAlt{Qt::AltModifier};

// The rows check exact chords. Backspace alone, with Ctrl and with Alt each run a command, but
// Shift+Backspace runs none. Ctrl+Delete and Ctrl+Shift+Delete differ, while Ctrl+Alt+Delete is
// unbound. Keypad symbols without kPad map to nothing.
INSTANTIATE_TEST_SUITE_P(
    Dispatcher, KeyTable,
    ::testing::Values(
        KeyCase{Qt::Key_Backspace, kNone, "mnuNavigationBack"},
        KeyCase{Qt::Key_Backspace, kCtrl, "mnuNavigationRootDir"},
        KeyCase{Qt::Key_Backspace, kAlt, "mnuFolderUp"}, KeyCase{Qt::Key_Backspace, kShift, ""},
        KeyCase{Qt::Key_Return, kNone, "mnuFileOpen"}, KeyCase{Qt::Key_Enter, kPad, "mnuFileOpen"},
        KeyCase{Qt::Key_Return, kCtrl, "mnuFolderOpenByWindows"},
        KeyCase{Qt::Key_Delete, kNone, "mnuFileDel"},
        // The keypad's Delete (Num Lock off) is Delete.
        KeyCase{Qt::Key_Delete, kPad, "mnuFileDel"}, KeyCase{Qt::Key_Delete, kShift, "mnuFileDelete"},
        KeyCase{Qt::Key_Delete, kCtrl, "mnuFolderDel"},
        KeyCase{Qt::Key_Delete, kCtrl | kShift, "mnuFolderDelete"}, KeyCase{Qt::Key_Delete, kCtrl | kAlt, ""},
        KeyCase{Qt::Key_Escape, kNone, "mnuNavigationClearCmd0"},
        KeyCase{Qt::Key_Escape, kShift, kMinimiseCommand},
        // Keypad symbols only from the keypad.
        KeyCase{Qt::Key_Plus, kPad, "mnuSelectSelItem0"}, KeyCase{Qt::Key_Plus, kNone, ""},
        KeyCase{Qt::Key_Minus, kPad, "mnuSelectSelItem1"}, KeyCase{Qt::Key_Period, kPad, "mnuSelectPattern"},
        KeyCase{Qt::Key_Period, kNone, ""}, KeyCase{Qt::Key_Asterisk, kCtrl | kPad, "mnuSelectNotItem"},
        KeyCase{Qt::Key_Plus, kCtrl | kPad, "mnuSelectAllItem"},
        KeyCase{Qt::Key_Minus, kCtrl | kPad, "mnuSelectNoItem"},
        KeyCase{Qt::Key_Period, kCtrl | kPad, "mnuSelectShowInCommand1"},
        KeyCase{Qt::Key_Asterisk, kAlt | kPad, "mnuSelectOnlyDispSelectedItem"},
        KeyCase{Qt::Key_Plus, kAlt | kPad, "mnuSelectSameExtNameItem"},
        KeyCase{Qt::Key_Minus, kAlt | kPad, "mnuSelectSameExtNameNotItem"},
        KeyCase{Qt::Key_Period, kAlt | kPad, "mnuSelectShowInCommand0"},
        KeyCase{Qt::Key_Slash, kAlt | kPad, "mnuSelectDispAllItem"}, KeyCase{Qt::Key_Slash, kAlt, ""},
        KeyCase{Qt::Key_F1, kNone, "mnuHelpContents"}, KeyCase{Qt::Key_F1, kCtrl, "mnuToolsTxtToHtml"},
        KeyCase{Qt::Key_F3, kNone, "mnuViewWindowInFront"}, KeyCase{Qt::Key_F3, kAlt, "mnuFileChkVirus"},
        KeyCase{Qt::Key_F3, kCtrl, "mnuToolsPicTo"}, KeyCase{Qt::Key_F4, kNone, "mnuFileOpenNotePad"},
        KeyCase{Qt::Key_F5, kNone, "mnuFileRefresh"}, KeyCase{Qt::Key_F5, kAlt, "mnuFileSaveInfo"},
        KeyCase{Qt::Key_F5, kCtrl, "mnuToolsNameToCase0"}, KeyCase{Qt::Key_F5, kShift, ""},
        KeyCase{Qt::Key_F6, kNone, "mnuFileOpenFromWindows"},
        KeyCase{Qt::Key_F7, kNone, "mnuFolderOpenFromWindows"}, KeyCase{Qt::Key_F9, kAlt, "mnuFileFind"},
        KeyCase{Qt::Key_A, kCtrl, "mnuToolsFileAdd"},
        KeyCase{Qt::Key_A, kCtrl | kShift, "mnuFolderSetAccess"}, KeyCase{Qt::Key_A, kNone, ""},
        KeyCase{Qt::Key_F, kCtrl, "mnuNavigationFavourites2"},
        KeyCase{Qt::Key_M, kCtrl, "mnuToolsReFileNames"},
        KeyCase{Qt::Key_M, kCtrl | kShift, "mnuFolderNewFolders"},
        KeyCase{Qt::Key_C, kCtrl | kAlt, "mnuFileCopy"}, KeyCase{Qt::Key_C, kCtrl | kShift, "mnuFolderCopy"},
        KeyCase{Qt::Key_C, kCtrl, "mnuFileClipCopy"}, KeyCase{Qt::Key_X, kCtrl, "mnuFileClipCut"},
        KeyCase{Qt::Key_V, kCtrl, "mnuFilePaste"}, KeyCase{Qt::Key_Delete, kAlt, "mnuFileTrash"},
        KeyCase{Qt::Key_Z, kCtrl, "mnuFileUndo"}, KeyCase{Qt::Key_Z, kCtrl | kShift, ""},
        KeyCase{Qt::Key_V, kCtrl | kShift, ""}, KeyCase{Qt::Key_X, kCtrl | kAlt, "mnuToolsExtNameInfo"},
        KeyCase{Qt::Key_G, kCtrl | kShift, "mnuNavigationGoToDir"},
        KeyCase{Qt::Key_H, kCtrl | kShift, "mnuNavigationFolderHistory"},
        KeyCase{Qt::Key_H, kCtrl, "mnuToolsHTMLCompress"},
        KeyCase{Qt::Key_Insert, kCtrl | kAlt | kShift, kCustomTitleCommand},
        KeyCase{Qt::Key_Insert, kCtrl | kAlt, ""},
        // A held Meta key is an extra modifier: no match.
        KeyCase{Qt::Key_F5, Qt::MetaModifier, ""}));

TEST(KeyTable, EveryCommandShowsTheKeyThatRunsIt) {
    // Round trip: the chord that keyOfCommand reports for a command must dispatch back to that
    // same command.
    for (const char* command : {"mnuFileRefresh", "mnuSelectAllItem", "mnuFolderDelete", "mnuToolsCut"}) {
        const KeyChord chord = keyOfCommand(QString::fromLatin1(command));
        // A key of 0 means that keyOfCommand found no binding; the ASSERT stops the loop before 0
        // is dispatched.
        ASSERT_NE(chord.key, 0) << command;
        EXPECT_EQ(commandForKey(chord.key, chord.modifiers), QString::fromLatin1(command));
    }
    // A command with no key in the table yields key 0 rather than an error.
    EXPECT_EQ(keyOfCommand(QStringLiteral("mnuFileSide0")).key, 0);
}

TEST(KeyTable, NoChordIsBoundTwiceAndEachRunsItsCommand) {
    // Pairs of key and modifiers as an int; a failed insert means that a chord appears twice in
    // keyBindings().
    std::set<std::pair<int, int>> seen;
    for (const KeyBinding& binding : keyBindings()) {
        const std::string command = binding.command.toStdString();
        EXPECT_TRUE(seen.insert({binding.chord.key, binding.chord.modifiers.toInt()}).second)
            << "chord bound twice, shadowing " << command;
        // Even if every chord is unique, each one must still dispatch to its own command, so no
        // earlier entry shadows it.
        EXPECT_EQ(commandForKey(binding.chord.key, binding.chord.modifiers), binding.command) << command;
    }
    // At least 60 distinct chords, so an empty or truncated table cannot pass the loop vacuously.
    EXPECT_GE(seen.size(), 60u);
}

// The key list that ships with the program: every key it names for the main window runs a
// command (the command box's own keys are its business).
TEST(KeyTable, EveryKeyTheShortcutListNamesRunsACommand) {
    // PW_SOURCE_DIR is pasted onto the literal at compile time, so the test reads the list from
    // the source tree, not from an installed copy.
    QFile list(QStringLiteral(PW_SOURCE_DIR "/data/ShortcutKey.txt"));
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    // The list is split on CRLF only, so its lines are expected to end in CRLF.
    const QStringList lines = QString::fromUtf8(list.readAll()).split(QStringLiteral("\r\n"));
    // An entry is a line indented by exactly two spaces whose first character is not a space. The
    // lazy capture stops at a gap of two or more spaces, at whitespace before a non-ASCII
    // character, or at the line end. For example, "  Ctrl+F5  text" captures "Ctrl+F5".
    const QRegularExpression entry(QStringLiteral("^  (\\S.*?)(?:\\s{2,}|\\s+[^\\x00-\\x7f]|$)"));
    // A section heading is a run of the numerals 一 to 十, then 、, then the title, which is
    // captured. Headings are not indented, so they never match the entry pattern.
    const QRegularExpression section(QStringLiteral("^[一二三四五六七八九十]+、(.*)$"));
    // Maps the list's key words to Qt keys. Both "Enter" and the keypad's Enter become Key_Return
    // here, and the keypad one gains kPad below.
    const QMap<QString, int> names{{"Backspace", Qt::Key_Backspace},
                                   {"Enter", Qt::Key_Return},
                                   {"Esc", Qt::Key_Escape},
                                   {"Delete", Qt::Key_Delete},
                                   {"Insert", Qt::Key_Insert},
                                   {"*", Qt::Key_Asterisk},
                                   {"+", Qt::Key_Plus},
                                   {"-", Qt::Key_Minus},
                                   {".", Qt::Key_Period},
                                   {"/", Qt::Key_Slash}};
    // Title of the section the scan is in; it starts empty, so entries before any heading are
    // still checked.
    QString current;
    int checked = 0;
    for (const QString& line : lines) {
        // Each heading updates the section, which decides whether the following entries are
        // skipped.
        if (const auto heading = section.match(line); heading.hasMatch())
            current = heading.captured(1);
        const auto match = entry.match(line);
        // Lines of prose are indented too; a key starts with a Latin letter or the keypad's name.
        if (!match.hasMatch() || current == QStringLiteral("命令行框"))
            continue;
        const QString chord = match.captured(1);
        // Skips indented prose: an entry counts only if it starts with an ASCII letter or with the
        // 小键盘 prefix.
        if (!(chord.at(0).unicode() < 0x80 && chord.at(0).isLetter()) &&
            !chord.startsWith(QStringLiteral("小键盘")))
            continue;
        // Modifiers first ("Ctrl+Alt+"), then the key, which may itself be "+".
        Qt::KeyboardModifiers modifiers;
        QString part = match.captured(1).trimmed();
        // Passes repeat until one strips nothing, so the order of modifiers in the text does not
        // matter. For example, "Ctrl+Alt+F5" loses "Ctrl+" and then "Alt+" in the first pass, and
        // the second pass finds nothing, leaving "F5".
        for (bool more = true; more;) {
            more = false;
            for (const auto& [name, modifier] : {std::pair{"Ctrl+", Qt::ControlModifier},
                                                 {"Alt+", Qt::AltModifier},
                                                 {"Shift+", Qt::ShiftModifier}}) {
                // The size check keeps at least one character after the prefix, so a key that is
                // itself "+", as in "Ctrl++", is left as "+" and not consumed.
                if (part.startsWith(QLatin1String(name)) && part.size() > qsizetype(std::strlen(name))) {
                    modifiers |= modifier;
                    part = part.mid(qsizetype(std::strlen(name)));
                    more = true;
                }
            }
        }
        int key = 0;
        // The 小键盘 prefix plus its space is four characters, so mid(4) gives the key word. For
        // example, "小键盘 +" gives "+", which becomes Key_Plus with the keypad modifier.
        if (part.startsWith(QStringLiteral("小键盘 "))) {
            modifiers |= Qt::KeypadModifier;
            key = names.value(part.mid(4));
        } else if (names.contains(part)) {
            key = names.value(part);
        } else if (part.size() >= 2 && part.startsWith(u'F')) {
            key = Qt::Key_F1 + part.mid(1).toInt() - 1;
        } else if (part.size() == 1) {
            // A single character uses its code point. Qt's letter keys share the upper-case ASCII
            // codes, so "A" gives Key_A.
            key = part.at(0).unicode();
        }
        // A key word the parser does not know stops the test and names the line, rather than
        // checking key 0.
        ASSERT_NE(key, 0) << line.toStdString();
        // Only checks that some command is bound; which command is left to the key table tests.
        EXPECT_FALSE(commandForKey(key, modifiers).isEmpty()) << line.toStdString();
        ++checked;
    }
    // At least 60 entries must be checked, so a change in the list's layout that makes every line
    // skip cannot pass silently.
    EXPECT_GE(checked, 60);
}

// ---- Masks and path routines ------------------------------------------------------------------

struct MaskCase {
    const char* pattern;
    const char* name;
    bool matches;
};

class Masks : public ::testing::TestWithParam<MaskCase> {};

TEST_P(Masks, MatchLikeTheFileList) {
    const MaskCase& c = GetParam();
    // Pattern and name go through UTF-8, so the Chinese cases below reach the mask as real
    // characters.
    EXPECT_EQ(FileMask(QString::fromUtf8(c.pattern)).matches(QString::fromUtf8(c.name)), c.matches)
        << c.pattern << " / " << c.name;
}

// The cases show the rules. Matching ignores case and covers the whole name: *.txt rejects
// a.txt.bak. "*.*" also takes a name without a dot. ";" separates alternatives, and spaces around
// them are dropped. "?" needs exactly one character. A pattern that is empty or only separators
// matches nothing.
INSTANTIATE_TEST_SUITE_P(
    FileMask, Masks,
    ::testing::Values(MaskCase{"*.*", "README", true}, MaskCase{"*", ".hidden", true},
                      MaskCase{"*.txt", "a.TXT", true}, MaskCase{"*.txt", "a.txt.bak", false},
                      MaskCase{"*.TXT;*.doc", "b.Doc", true}, MaskCase{"a?c.*", "abc.x", true},
                      MaskCase{"a?c.*", "ac.x", false}, MaskCase{"*a*b*", "xxaxxbxx", true},
                      MaskCase{"*a*b*", "xxbxxaxx", false}, MaskCase{" *.mp3 ; ", "歌曲.MP3", true},
                      MaskCase{"文件?.txt", "文件1.txt", true}, MaskCase{"", "a", false},
                      MaskCase{";", "a", false}));

TEST(FilterCategories, TemporaryFilesListExactlyTheirFiveTypes) {
    // The category is looked up by position, and its name is asserted first, so a reordered table
    // fails here rather than testing the wrong mask.
    const FilterCategory& temporary = filterCategories().at(9);
    ASSERT_EQ(temporary.name, QStringLiteral("临时文件"));
    const FileMask mask(temporary.mask);
    QStringList taken;
    // The rejected names show that extensions must match whole (.tmpx and .bak1 fail) and that a
    // bare name "tmp" without a dot does not count.
    for (const char* name : {"a.tmp", "b.OLD", "c.syd", "d.bak", "e._mp", "f.tmpx", "g.bak1", "h.txt", "tmp"})
        if (mask.matches(QString::fromLatin1(name)))
            taken << QString::fromLatin1(name);
    EXPECT_EQ(taken, (QStringList{"a.tmp", "b.OLD", "c.syd", "d.bak", "e._mp"}));
    EXPECT_EQ(filterCategories().size(), 10);
    EXPECT_EQ(filterCategories().at(0).mask, QStringLiteral("*.*"));
}

TEST(FileMask, ExactNamesKeepSemicolonsAndWildcardsLiteral) {
    // Built from literal names: the ";" and "*" inside them are not separators or wildcards, so
    // "*.x" matches only itself and not y.x.
    const FileMask mask = FileMask::exactNames({QStringLiteral("a;b.txt"), QStringLiteral("*.x")});
    EXPECT_TRUE(mask.matches(QStringLiteral("a;b.txt")));
    EXPECT_TRUE(mask.matches(QStringLiteral("*.x")));
    EXPECT_FALSE(mask.matches(QStringLiteral("a")));
    EXPECT_FALSE(mask.matches(QStringLiteral("y.x")));
}

TEST(PathRoutines, FollowTheirRules) {
    // With a folder in the path, namePart returns the last component whole.
    EXPECT_EQ(platform::namePart(QStringLiteral("/home/u/a.b.txt")), QStringLiteral("a.b.txt"));
    // Without a slash, namePart strips the extension at the last dot instead.
    EXPECT_EQ(platform::namePart(QStringLiteral("a.b.txt")), QStringLiteral("a.b"));
    EXPECT_EQ(platform::namePart(QStringLiteral("plain")), QStringLiteral("plain"));
    // extensionOf lower-cases the extension; a name with no dot gives a null QString.
    EXPECT_EQ(platform::extensionOf(u"Song.MP3"), QStringLiteral("mp3"));
    EXPECT_EQ(platform::extensionOf(u"Makefile"), QString());
    // The test ignores case and compares whole list entries, so "ex" is not taken as a prefix of
    // "exe". An empty extension is not found in an empty list.
    EXPECT_TRUE(platform::extensionInList(QStringLiteral("EXE"), QStringLiteral("com;exe")));
    EXPECT_FALSE(platform::extensionInList(QStringLiteral("ex"), QStringLiteral("com;exe")));
    EXPECT_FALSE(platform::extensionInList(QString(), QString()));
    // Joining onto the root adds no second slash.
    EXPECT_EQ(platform::joinPath(QStringLiteral("/"), QStringLiteral("etc")), QStringLiteral("/etc"));
    EXPECT_EQ(platform::joinPath(QStringLiteral("/usr"), QStringLiteral("bin")), QStringLiteral("/usr/bin"));
    // The parent of a top-level folder, and of the root itself, is "/"; the root has an empty last
    // component.
    EXPECT_EQ(platform::folderPart(QStringLiteral("/etc")), QStringLiteral("/"));
    EXPECT_EQ(platform::folderPart(QStringLiteral("/")), QStringLiteral("/"));
    EXPECT_EQ(platform::lastComponent(QStringLiteral("/")), QString());
}

// ---- Title marquee ------------------------------------------------------------------------------

TEST(TitleMarquee, ScrollsThePathAndRestartsWhenAShorterPathComes) {
    TitleMarquee marquee;
    // With no current file the title is just two blanks.
    EXPECT_EQ(marquee.tick(QString()), QStringLiteral("  ")) << "no current file: two blanks";
    TitleMarquee scrolling;
    const QString path = QStringLiteral("/ab");
    // Each tick shows the path from a moving offset, then two blanks, then the whole path. For
    // "/ab" the offsets are 0, 1, 2, then back to 1, not 0.
    EXPECT_EQ(scrolling.tick(path), QStringLiteral("/ab  /ab"));
    EXPECT_EQ(scrolling.tick(path), QStringLiteral("ab  /ab"));
    EXPECT_EQ(scrolling.tick(path), QStringLiteral("b  /ab"));
    EXPECT_EQ(scrolling.tick(path), QStringLiteral("ab  /ab")) << "past the end it starts again";
    // The new path is shorter than the old offset, so the scroll restarts at offset 1: "/x" gives
    // "x  /x".
    EXPECT_EQ(scrolling.tick(QStringLiteral("/x")), QStringLiteral("x  /x"))
        << "a shorter path restarts from its second character";
}

// ---- The folder browser on real folders -----------------------------------------------------------

class FolderBrowserTest : public ::testing::Test {
protected:
    // Builds folder/sub and other under a fresh temporary folder, plus six files in folder. These
    // are five visible files of mixed case and extension and one dot-file, which is hidden by
    // default.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        root = dir.path();
        QDir(root).mkpath(QStringLiteral("folder/sub"));
        QDir(root).mkpath(QStringLiteral("other"));
        for (const char* name : {"b.txt", "A.TXT", "c.doc", "d.tmp", "readme", ".hidden.txt"})
            touch(root + QStringLiteral("/folder/") + QString::fromLatin1(name));
        // Logging is switched on so that errors reach the log file that the locate test reads.
        config.WriteLog = core::kTrue;
    }
    // Raw stored names in row order, not the display text, which can differ for odd names.
    QStringList shownFiles() const {
        QStringList names;
        for (int row = 0; row < browser.files().count(); ++row)
            names << browser.files().name(row);
        return names;
    }
    // Names of the selected rows in the order selectedRows returns them.
    QStringList selectedFiles() const {
        QStringList names;
        for (int row : browser.files().selectedRows())
            names << browser.files().name(row);
        return names;
    }

    // Members are built in declaration order: config and logs exist before log, and log exists
    // before the browser that takes it. Reordering these fields would hand the browser an unbuilt
    // logger.
    QTemporaryDir dir;
    QString root;
    core::AppConfig config;
    QTemporaryDir logs;
    core::LogWriter log{logs.path(), common::CodePage::utf8(), config};
    FolderBrowser browser{log};
};

TEST_F(FolderBrowserTest, FolderChangeListsSortedFilesAndMakesTheFirstCurrent) {
    // Counts folderChanged emissions, to check that one successful change emits exactly once.
    QSignalSpy changed(&browser, &FolderBrowser::folderChanged);
    ASSERT_TRUE(browser.goToFolder(root + QStringLiteral("/folder/")));
    // The trailing slash given to goToFolder is dropped from openFolder.
    EXPECT_EQ(browser.openFolder(), root + QStringLiteral("/folder"));
    // Files sort ignoring case (A.TXT before b.txt). The dot-file and the subfolder sub are not
    // listed.
    EXPECT_EQ(shownFiles(), (QStringList{"A.TXT", "b.txt", "c.doc", "d.tmp", "readme"}));
    EXPECT_EQ(browser.currentRow(), 0);
    // The first row becomes current and is also the only selected row.
    EXPECT_EQ(selectedFiles(), QStringList{QStringLiteral("A.TXT")});
    EXPECT_EQ(browser.currentFilePath(), root + QStringLiteral("/folder/A.TXT"));
    EXPECT_EQ(changed.count(), 1);
    // The folder list: the chain from the root, then the subfolders.
    const FolderListModel& folders = browser.folders();
    // Row 0 of the folder list is the root, the open folder's row lies on the chain from it, and
    // the last row is the only subfolder, sub.
    EXPECT_EQ(folders.path(0), QStringLiteral("/"));
    EXPECT_EQ(folders.path(folders.openRow()), browser.openFolder());
    EXPECT_EQ(folders.path(folders.count() - 1), root + QStringLiteral("/folder/sub"));

    browser.setShowHiddenFiles(true);
    // The hidden setting takes effect on the next refresh, which then lists .hidden.txt.
    browser.refresh();
    EXPECT_TRUE(shownFiles().contains(QStringLiteral(".hidden.txt")));
}

TEST_F(FolderBrowserTest, AFolderThatCannotBeReadLeavesEverythingAsItWas) {
    ASSERT_TRUE(browser.goToFolder(root + QStringLiteral("/folder")));
    const QStringList before = shownFiles();
    QString error;
    // A missing folder fails and fills the error text.
    EXPECT_FALSE(browser.goToFolder(root + QStringLiteral("/missing"), &error));
    EXPECT_FALSE(error.isEmpty());
    // A path to a file is refused as a folder.
    EXPECT_FALSE(browser.goToFolder(root + QStringLiteral("/folder/b.txt"), &error)) << "a file is no folder";
    EXPECT_EQ(browser.openFolder(), root + QStringLiteral("/folder"));
    EXPECT_EQ(shownFiles(), before);
    // Failed attempts record nothing: the history still holds only the first folder, so back has
    // no target.
    EXPECT_EQ(browser.history().backTarget(browser.openFolder()), std::nullopt);
}

TEST_F(FolderBrowserTest, UpStaysAtTheRootAndBackWalksTheHistory) {
    ASSERT_TRUE(browser.goToFolder(QStringLiteral("/")));
    // goUp at the root fails and leaves the open folder unchanged.
    EXPECT_FALSE(browser.goUp());
    EXPECT_EQ(browser.openFolder(), QStringLiteral("/"));
    const QString a = root + QStringLiteral("/folder"), b = root + QStringLiteral("/other"),
                  c = root + QStringLiteral("/folder/sub");
    for (const QString& folder : {a, b, c})
        ASSERT_TRUE(browser.goToFolder(folder));
    // Back from c returns to b.
    ASSERT_TRUE(browser.goBack());
    EXPECT_EQ(browser.openFolder(), b);
    // After going back, c is no longer shown in the history, which ends at b.
    EXPECT_EQ(visibleHistory(browser.history()), (QStringList{QStringLiteral("/"), a, b}));
    // Up from root/other reaches the temporary root itself.
    ASSERT_TRUE(browser.goUp());
    EXPECT_EQ(browser.openFolder(), root);
}

TEST_F(FolderBrowserTest, RefreshReselectsTheCurrentNameAndLeavesADeletedFolder) {
    const QString sub = root + QStringLiteral("/folder/sub");
    ASSERT_TRUE(browser.goToFolder(root + QStringLiteral("/folder")));
    // Row 2 is c.doc in the sorted list.
    browser.setCurrentRow(2);
    // "0first" sorts ahead of every other name, so after the refresh c.doc moves down to row 3.
    // The refresh follows the name, not the row number.
    touch(root + QStringLiteral("/folder/0first"));
    browser.refresh();
    EXPECT_EQ(browser.currentName(), QStringLiteral("c.doc"));
    EXPECT_EQ(selectedFiles(), QStringList{QStringLiteral("c.doc")});
    EXPECT_EQ(shownFiles().constFirst(), QStringLiteral("0first"));

    ASSERT_TRUE(browser.goToFolder(sub));
    ASSERT_TRUE(QDir(sub).removeRecursively());
    // The open folder was deleted on disk, so the refresh falls back to its parent instead of
    // staying in a folder that is gone.
    browser.refresh();
    EXPECT_EQ(browser.openFolder(), root + QStringLiteral("/folder"));
}

TEST_F(FolderBrowserTest, LocateSelectsTheFileInAnyLetterCaseAndRefusesFolders) {
    ASSERT_TRUE(browser.goToFolder(root + QStringLiteral("/other")));
    // Locating a file in another folder opens that folder and matches the name ignoring case:
    // C.DOC finds c.doc.
    EXPECT_TRUE(browser.locateFile(root + QStringLiteral("/folder/C.DOC")));
    EXPECT_EQ(browser.openFolder(), root + QStringLiteral("/folder"));
    EXPECT_EQ(selectedFiles(), QStringList{QStringLiteral("c.doc")});
    EXPECT_EQ(browser.currentName(), QStringLiteral("c.doc"));

    // A folder path and a missing file are both refused, leaving the open folder as it was.
    EXPECT_FALSE(browser.locateFile(root + QStringLiteral("/folder/sub")));
    EXPECT_FALSE(browser.locateFile(root + QStringLiteral("/folder/none.txt")));
    EXPECT_EQ(browser.openFolder(), root + QStringLiteral("/folder"));
    // Each of the two refusals writes one error line to the log, so exactly two identical lines
    // are expected.
    EXPECT_EQ(pw::testing::logMessages(log.fileLogPath()),
              (QStringList{"错误 没有找到要打开的文件.", "错误 没有找到要打开的文件."}));
}

TEST_F(FolderBrowserTest, SelectionCommandsSetTheFlagsTheyName) {
    ASSERT_TRUE(browser.goToFolder(root + QStringLiteral("/folder")));
    browser.selectAll();
    // All five visible files are selected.
    EXPECT_EQ(browser.selFileCount(), 5);
    browser.selectNone();
    EXPECT_EQ(browser.selFileCount(), 0);
    // Row 1 is b.txt. Inverting selects the other four and drops b.txt.
    browser.files().setSelected(1, true);
    browser.invertSelection();
    EXPECT_EQ(selectedFiles(), (QStringList{"A.TXT", "c.doc", "d.tmp", "readme"}));

    browser.selectNone();
    browser.setCurrentRow(1); // b.txt
    // Takes the extension of the current file, b.txt, and selects every file with the same
    // extension ignoring case, which adds A.TXT.
    browser.selectSameExtension();
    EXPECT_EQ(selectedFiles(), (QStringList{"A.TXT", "b.txt"})) << "same extension ignoring case";
    browser.selectNone();
    // Not a plain deselect: files that share the current file's extension are cleared, and every
    // file with another extension is selected.
    browser.deselectSameExtension();
    EXPECT_EQ(selectedFiles(), (QStringList{"c.doc", "d.tmp", "readme"}))
        << "the other types are selected even if they were not";

    browser.selectNone();
    browser.selectTypes(QStringLiteral("*.TXT;*.tmp"), true);
    EXPECT_EQ(selectedFiles(), (QStringList{"A.TXT", "b.txt", "d.tmp"}));
    browser.selectTypes(QStringLiteral("*.txt"), false);
    EXPECT_EQ(selectedFiles(), QStringList{QStringLiteral("d.tmp")});
    // "*" matches every visible file, so all five become selected.
    browser.selectTypes(QStringLiteral("*"), true);
    EXPECT_EQ(browser.selFileCount(), 5);

    // Replaces the selection with the names that match ignoring case and returns how many matched;
    // no match returns 0 and clears the selection.
    EXPECT_EQ(browser.selectNamesIgnoringCase(QStringLiteral("README")), 1);
    EXPECT_EQ(selectedFiles(), QStringList{QStringLiteral("readme")});
    EXPECT_EQ(browser.selectNamesIgnoringCase(QStringLiteral("nothing")), 0);
    EXPECT_EQ(browser.selFileCount(), 0);
}

TEST_F(FolderBrowserTest, OnlySelectedAndAllFiles) {
    ASSERT_TRUE(browser.goToFolder(root + QStringLiteral("/folder")));
    // Row 0, A.TXT, is already selected as the current file, so rows 1 and 3 make three selected
    // files.
    browser.files().setSelected(1, true);
    browser.files().setSelected(3, true);
    // Lists only the selected files and records them as an exact-name pattern, joined with ";" in
    // row order.
    browser.showOnlySelected();
    EXPECT_EQ(shownFiles(), (QStringList{"A.TXT", "b.txt", "d.tmp"}));
    EXPECT_EQ(browser.pattern(), QStringLiteral("A.TXT;b.txt;d.tmp"));
    // A wildcard pattern lists all five files again.
    browser.setPattern(QStringLiteral("*.*"));
    EXPECT_EQ(shownFiles().size(), 5);
}

TEST_F(FolderBrowserTest, ClipboardTextsGiveOneLinePerSelectedRow) {
    const QString folder = root + QStringLiteral("/folder");
    ASSERT_TRUE(browser.goToFolder(folder));
    // With only the current row selected, the text is the bare name with no line end.
    EXPECT_EQ(browser.fileNamesText(), QStringLiteral("A.TXT")) << "one row: the current name, no line end";
    EXPECT_EQ(browser.filePathsText(), folder + QStringLiteral("/A.TXT"));
    browser.files().setSelected(1, true);
    browser.files().setSelected(2, true);
    // With several rows, each line, including the last, ends in CRLF.
    EXPECT_EQ(browser.fileNamesText(), QStringLiteral("A.TXT\r\nb.txt\r\nc.doc\r\n"));
    EXPECT_EQ(browser.filePathsText(), folder + QStringLiteral("/A.TXT\r\n") + folder +
                                           QStringLiteral("/b.txt\r\n") + folder +
                                           QStringLiteral("/c.doc\r\n"));
    ASSERT_TRUE(QFile::remove(folder + QStringLiteral("/b.txt")));
    // The true form checks each file on disk and leaves out b.txt, which was removed after
    // selection.
    EXPECT_EQ(browser.fileNamesText(true), QStringLiteral("A.TXT\r\nc.doc\r\n"))
        << "a vanished file is left out";

    ASSERT_TRUE(browser.goToFolder(QStringLiteral("/")));
    ASSERT_TRUE(browser.goToFolder(root + QStringLiteral("/other")));
    // An empty folder has no current row, so the text is empty.
    EXPECT_EQ(browser.fileNamesText(), QString()) << "an empty folder has no current file";
}

TEST_F(FolderBrowserTest, ShowsNamesWithLineBreaksOnOneRow) {
    const QString folder = root + QStringLiteral("/other");
    // A name holding a newline and one starting with a dash, both legal on this file system.
    touch(folder + QStringLiteral("/two\nlines"));
    touch(folder + QStringLiteral("/-dash"));
    ASSERT_TRUE(browser.goToFolder(folder));
    // "-" sorts before "t"; the raw names keep the newline.
    EXPECT_EQ(shownFiles(), (QStringList{"-dash", "two\nlines"}));
    // The display text puts "?" in place of the newline so that the name fits on one row.
    EXPECT_EQ(browser.files().data(browser.files().index(1)).toString(), QStringLiteral("two?lines"));
    EXPECT_EQ(browser.currentFilePath(), folder + QStringLiteral("/-dash"));
}

TEST_F(FolderBrowserTest, NamesKeptInGbkAreShownDecodedAndEachRowReachesItsOwnFile) {
    using pw::testing::kGbkZhongwen;
    // Creates a folder whose name is stored as raw bytes, not as UTF-8; an empty result means that
    // the file system refused it.
    const QString gbkFolder = pw::testing::makeRawFolder(root, kGbkZhongwen);
    ASSERT_FALSE(gbkFolder.isEmpty());
    // Removes the raw-named folder when the test ends, including on an early ASSERT return.
    const pw::testing::RemovedAtEnd cleanup{gbkFolder};
    // Beside a UTF-8 name that shows alike, and a Latin-1 one.
    const QString gbkFile = pw::testing::makeRawFile(gbkFolder, kGbkZhongwen + ".txt", "gbk");
    const QString latin1 = pw::testing::makeRawFile(gbkFolder, "caf\xe9.txt", "latin-1");
    // The third argument becomes the file's contents, which is why the two same-looking files
    // later differ in size.
    pw::testing::makeRawFile(gbkFolder, "b.txt", "utf");
    ASSERT_FALSE(gbkFile.isEmpty());
    ASSERT_FALSE(latin1.isEmpty());
    const QString twin = pw::testing::makeRawFile(gbkFolder, "\xe4\xb8\xad\xe6\x96\x87.txt", "utf-8 twin");
    // The twin's stored bytes decode to the same shown name as the GBK file, so two rows will look
    // alike.
    ASSERT_EQ(twin, gbkFolder + QStringLiteral("/中文.txt"));

    // Started inside it, the browser resolves typed names against the working folder's bytes.
    {
        const QString before = QDir::currentPath();
        // Enters the folder by its raw bytes. The working folder is put back before the check, so
        // a failed EXPECT does not leave the process inside it.
        ASSERT_EQ(::chdir(pw::common::bytesFromName(gbkFolder).constData()), 0);
        // A relative name resolves against the working folder read as bytes, giving the stored
        // path of the raw folder.
        const QString resolved = browser.resolve(QStringLiteral("b.txt"));
        ASSERT_TRUE(QDir::setCurrent(before));
        EXPECT_EQ(resolved, gbkFolder + QStringLiteral("/b.txt"));
    }

    ASSERT_TRUE(browser.goToFolder(gbkFolder));
    EXPECT_EQ(browser.openFolder(), gbkFolder);
    QStringList shownRows;
    for (int row = 0; row < browser.files().count(); ++row)
        shownRows << browser.files().data(browser.files().index(row)).toString();
    // Rows are sorted by shown name. A byte that does not decode shows as U+FFFD, and both
    // same-looking names appear.
    EXPECT_EQ(shownRows, (QStringList{"b.txt", "caf\uFFFD.txt", "中文.txt", "中文.txt"}));
    // Both names that show as 中文.txt are there, each reaching its own file.
    QList<qint64> sizes;
    // Rows 2 and 3 are the two rows shown alike; pathOf gives each row's stored path.
    for (int row = 2; row < 4; ++row) {
        const std::optional<platform::FileFacts> facts =
            platform::systemFileSystem().fileFacts(browser.pathOf(row));
        ASSERT_TRUE(facts) << row;
        sizes << facts->size;
    }
    // The sizes match the lengths of the contents passed in, 10 for the twin and 3 for the GBK
    // file, so the UTF-8 name sorts first and each row reaches a different file.
    EXPECT_EQ(sizes, (QList<qint64>{10, 3})) << "the UTF-8 name first, then the GBK one";

    // The clipboard texts are for reading; the existing-only forms find the files by their bytes.
    browser.selectAll();
    const QString names = QStringLiteral("b.txt\r\ncaf\uFFFD.txt\r\n中文.txt\r\n中文.txt\r\n");
    EXPECT_EQ(browser.fileNamesText(), names);
    // The existing-only form finds each file by its stored bytes, so none is dropped even though
    // the shown names cannot be turned back into them.
    EXPECT_EQ(browser.fileNamesText(true), names);
    // The folder as shown, with its raw name decoded.
    const QString shownFolder = root + QStringLiteral("/中文");
    EXPECT_EQ(browser.filePathsText(true).split(QStringLiteral("\r\n")).at(1),
              shownFolder + QStringLiteral("/caf\uFFFD.txt"));
    EXPECT_EQ(browser.folderPathText(), shownFolder);

    // Locating by the shown name selects the rows that show it.
    EXPECT_EQ(browser.selectNamesIgnoringCase(QStringLiteral("CAF\uFFFD.TXT")), 1);
    EXPECT_EQ(browser.currentFilePath(), latin1);
    // Locating by a stored path selects that exact row, not its look-alike twin.
    EXPECT_TRUE(browser.locateFile(gbkFile));
    EXPECT_EQ(browser.currentFilePath(), gbkFile);

    // The folder list shows the open chain and subfolders decoded; their paths stay stored.
    const QString sub = pw::testing::makeRawFolder(gbkFolder, pw::testing::kGbkWenjian);
    // A typed name is taken as UTF-8 text, which matches no stored name here, so the change fails.
    ASSERT_TRUE(browser.goToFolder(QStringLiteral("文件")) == false) << "a typed name is taken as typed";
    // nameFromBytes gives the form of the name that maps back to the stored bytes, which the
    // browser can open.
    ASSERT_TRUE(browser.goToFolder(pw::common::nameFromBytes(pw::testing::kGbkWenjian)));
    EXPECT_EQ(browser.openFolder(), sub);
    const FolderListModel& folders = browser.folders();
    const QModelIndex open = folders.index(folders.openRow());
    // The open row and the row above it show the decoded names of the subfolder and its parent.
    EXPECT_EQ(folders.data(open).toString(), QStringLiteral("文件"));
    EXPECT_EQ(folders.data(folders.index(folders.openRow() - 1)).toString(), QStringLiteral("中文"));
    // The row also reports how its name was stored and keeps the stored path under PathRole.
    EXPECT_EQ(folders.data(open, FolderListModel::NameFormRole).toInt(), int(pw::common::NameForm::Gbk));
    EXPECT_EQ(folders.data(open, FolderListModel::PathRole).toString(), sub);
    EXPECT_TRUE(
        folders.data(open, Qt::ToolTipRole).toString().startsWith(shownFolder + QStringLiteral("/文件\n")));
    // Up from the raw-named subfolder returns to its raw-named parent by stored path.
    ASSERT_TRUE(browser.goUp());
    EXPECT_EQ(browser.openFolder(), gbkFolder);
}
