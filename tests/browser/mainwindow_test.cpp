// The real main window, offscreen, driven through object names, keys and scripted prompts.
#include "browser/keycommands.h"
#include "browser/ui/filelistview.h"
#include "browser/ui/mainwindow.h"
#include "browser/ui/toolbaricons.h"
#include "common/ui/colourcontrast.h"
#include "core/binaryio.h"
#include "prefs/restoredefaults.h"
#include "rawnames.h"
#include "support/accessiblenames.h"
#include "support/darkpalette.h"
#include "support/mainwindowfixture.h"
#include "support/qtwait.h"
#include "support/testfiles.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>

#include <gtest/gtest.h>

#include <array>
#include <functional>

using namespace pw;
using namespace pw::browser;

namespace {

// Creates an empty file by opening it for writing. If the open fails, the ASSERT returns only from
// this helper and not from the test.
void touch(const QString& path) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
}

// Each test starts with folders a/sub, b and c, five files in a, and the real main window open on
// a.
class MainWindowTest : public pw::testing::MainWindowFixture {
protected:
    void SetUp() override {
        makeFolders({"a/sub", "b", "c"});
        a = dir.filePath(QStringLiteral("a"));
        // Once sorted, the list shows these as A.TXT, b.txt, c.doc, d.tmp, setup.exe, and the
        // tests below count rows by that order.
        for (const char* name : {"b.txt", "A.TXT", "c.doc", "d.tmp", "setup.exe"})
            touch(a + QLatin1Char('/') + QString::fromLatin1(name));
        // Set before openWindow so the window is built with this config value already in place.
        session.config().WriteLog = core::kTrue;
        openWindow();
        window->show();
        ASSERT_TRUE(window->goToFolder(a));
    }

    template <typename T> T* child(const char* name) const {
        T* found = window->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // Fetches a command by object name and checks that it is enabled before running it, so a
    // disabled command fails the test and is not skipped without notice.
    void trigger(const char* name) const {
        QAction* action = window->command(QString::fromLatin1(name));
        ASSERT_NE(action, nullptr) << name;
        ASSERT_TRUE(action->isEnabled()) << name;
        action->trigger();
    }
    // Names of the selected rows, in row order, read from the model rather than from the view.
    QStringList selected() const {
        QStringList names;
        for (int row : window->browser().files().selectedRows())
            names << window->browser().files().name(row);
        return names;
    }
    QStringList shown() const {
        QStringList names;
        for (int row = 0; row < window->browser().files().count(); ++row)
            names << window->browser().files().name(row);
        return names;
    }

    // Path of folder a, where every test starts.
    QString a;
};

} // namespace

// The key table names menu items by their object names: a renamed item would leave its key
// running nothing.
TEST_F(MainWindowTest, EveryKeyOfTheKeyTableRunsAMenuItem) {
    // The two commands skipped here are handled by the window itself and have no menu item to
    // find.
    for (const KeyBinding& binding : keyBindings()) {
        if (binding.command == QLatin1String(kMinimiseCommand) ||
            binding.command == QLatin1String(kCustomTitleCommand))
            continue;
        EXPECT_NE(window->command(binding.command), nullptr) << binding.command.toStdString();
    }
}

TEST_F(MainWindowTest, EightMenusToolbarAndCommandsThatAreNotBuiltStayDisabled) {
    QStringList captions;
    for (QAction* action : window->menuBar()->actions())
        captions << action->text();
    EXPECT_EQ(captions, (QStringList{"文件(&F)", "文件夹(&L)", "选择(&S)", "导航(&N)", "视图(&V)", "工具(&T)",
                                     "配置(&O)", "帮助(&H)"}));
    QStringList keys;
    auto* toolbar = child<QToolBar>("tbToolbar");
    // Separators and unnamed actions have no command of their own and are left out of the list of
    // keys.
    for (QAction* action : toolbar->actions()) {
        if (action->isSeparator() || action->objectName().isEmpty())
            continue;
        keys << action->objectName();
        EXPECT_FALSE(action->icon().isNull()) << action->objectName().toStdString();
        EXPECT_FALSE(action->toolTip().isEmpty());
    }
    // Sixteen named buttons in toolbar order; the icon test below counts the same sixteen.
    EXPECT_EQ(keys,
              (QStringList{"Back", "Up", "Open", "Attr", "ChkVirus", "Refresh", "Copy", "Remove", "Del",
                           "Delete", "ReFileNames", "NewFile", "Find", "Favourites", "Config", "Help"}));
    // Commands of features that are not here yet are visibly unavailable, and so are their
    // toolbar buttons; the folder permission item is never enabled.
    for (const char* name : {"mnuFileCopy", "mnuFileDel", "mnuToolsCut", "mnuFolderSetAccess", "mnuFileOpen"})
        EXPECT_FALSE(window->command(QString::fromLatin1(name))->isEnabled()) << name;
    // The Copy button follows its disabled menu command; Refresh is checked as a button that is
    // enabled.
    EXPECT_FALSE(toolbar->findChild<QAction*>(QStringLiteral("Copy"))->isEnabled());
    EXPECT_TRUE(toolbar->findChild<QAction*>(QStringLiteral("Refresh"))->isEnabled());
    // Select all is Ctrl with the numpad plus, which portable text writes as Num++.
    EXPECT_EQ(
        window->command(QStringLiteral("mnuSelectAllItem"))->shortcut().toString(QKeySequence::PortableText),
        QStringLiteral("Ctrl+Num++"));

    // The designed size, or as much of it as the screen has room for (the offscreen screen is
    // 800x600), and nothing falls outside it.
    const QRect available = window->screen()->availableGeometry();
    EXPECT_TRUE(available.contains(window->geometry()));
    // The 16 and 60 pixels of slack let a window that was shrunk to fit the screen pass instead of
    // the designed size.
    EXPECT_TRUE(window->width() >= MainWindow::designedSize().width() ||
                window->width() >= available.width() - 16);
    EXPECT_TRUE(window->height() >= MainWindow::designedSize().height() ||
                window->height() >= available.height() - 60);
    auto* status = child<QStatusBar>("sbStatusBar");
    EXPECT_TRUE(status->isVisible());
    // The status bar must end inside the window's rectangle, so shrinking the window did not push
    // it out of view.
    EXPECT_LE(status->geometry().bottom(), window->rect().bottom());
}

TEST_F(MainWindowTest, EveryControlHasANameAScreenReaderCanSay) {
    EXPECT_EQ(pw::testing::unnamedControls(window.get()), QStringList());
    // The toolbar has a named accessible interface of its own, beyond the check of its controls
    // above.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(child<QToolBar>("tbToolbar"))->text(QAccessible::Name),
              QStringLiteral("工具栏"));
}

// One key press to a given widget, and the status text it must leave behind.
struct DispatchCase {
    const char* widget;
    int key;
    Qt::KeyboardModifiers modifiers;
    const char* statusAfter; // "" when the key must not run a command
};

// Commands run from the lists, the drive box and the up button, but keys typed into text boxes
// stay with the boxes.
TEST_F(MainWindowTest, KeysRunCommandsFromTheListsButNeverFromTheBoxes) {
    const DispatchCase cases[] = {
        {"FileFile", Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier, "选择了 5 个文件"},
        {"FileFile", Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier, "选择了 0 个文件"},
        {"FileDir", Qt::Key_F5, Qt::NoModifier, "文件刷新成功"}, // the refresh selects the current row again
        {"FileDrive", Qt::Key_Asterisk, Qt::ControlModifier | Qt::KeypadModifier, "选择了 4 个文件"},
        {"cmdUpFolder", Qt::Key_F5, Qt::NoModifier, "文件刷新成功"},
        // Ctrl+Shift+numpad+ is no command: exact modifiers only.
        {"FileFile", Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier | Qt::KeypadModifier, ""},
        {"comboPattern", Qt::Key_F5, Qt::NoModifier, ""},
        {"cbDir", Qt::Key_F5, Qt::NoModifier, ""},
        {"cbDir", Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier, ""},
    };
    for (const DispatchCase& c : cases) {
        // The status is cleared before each key, so a key that runs nothing leaves it empty, which
        // is what an empty statusAfter expects.
        window->setStatusText(QString());
        // Keys arrive at the box itself, which hands them to its line edit.
        auto* receiver = child<QWidget>(c.widget);
        receiver->setFocus();
        // The Shift case must run nothing: a binding matches only when the modifiers are exactly
        // the ones it names.
        QTest::keyClick(receiver, Qt::Key(c.key), c.modifiers);
        EXPECT_EQ(window->statusText(), QString::fromUtf8(c.statusAfter))
            << c.widget << " key " << std::hex << c.key;
    }
}

// Alt+Delete moves the selection to the trash wherever the focus is, once per press.
TEST_F(MainWindowTest, AltDeleteTrashesTheSelectionFromAnyPartOfTheWindow) {
    // Enabled by hand so that its shortcut can fire whatever the command's default state.
    QAction* trash = window->command(QStringLiteral("mnuFileTrash"));
    ASSERT_NE(trash, nullptr);
    trash->setEnabled(true);
    QSignalSpy runs(trash, &QAction::triggered);
    window->activateWindow();
    // Window shortcuts fire only in the active window, so the test waits until the window is
    // active before pressing keys.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    for (const char* name : {"FileFile", "FileDir", "cbFileFind", "cbCommand", "comboPattern", "cbDir"}) {
        runs.clear();
        auto* receiver = child<QWidget>(name);
        receiver->setFocus();
        // setFocus on a combo box can put the focus on its line edit, so the key goes to whichever
        // widget actually has the focus.
        QWidget* focused = QApplication::focusWidget() ? QApplication::focusWidget() : receiver;
        QTest::keyClick(focused, Qt::Key_Delete, Qt::AltModifier);
        // Exactly one run per press shows the key is not handled both by the focused box and by
        // the window.
        EXPECT_EQ(runs.count(), 1) << name;
    }
}

// The grey hints in the find and command boxes are read at 4.5:1 on the boxes, in a light
// palette and in a dark one.
TEST_F(MainWindowTest, FindAndCommandHintsAreReadableInLightAndDarkPalettes) {
    // The same checks run under the default palette and under the test's dark palette.
    for (const QPalette& palette : {QPalette(), pw::testing::darkPalette()}) {
        window->setPalette(palette);
        for (const char* name : {"cbFileFind", "cbCommand"}) {
            QLineEdit* box = child<QComboBox>(name)->lineEdit();
            ASSERT_NE(box, nullptr) << name;
            EXPECT_FALSE(box->placeholderText().isEmpty()) << name;
            // The box keeps the palette's base colour, so it is the hint colour that has to adapt
            // to each palette.
            EXPECT_EQ(box->palette().color(QPalette::Active, QPalette::Base),
                      palette.color(QPalette::Active, QPalette::Base))
                << name;
            for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
                const QColor base = box->palette().color(group, QPalette::Base);
                // overBackground blends a possibly see-through placeholder colour onto the base,
                // so the contrast is measured on the colour that actually shows.
                const QColor hint =
                    pw::testing::overBackground(box->palette().color(group, QPalette::PlaceholderText), base);
                // 4.5:1 is the WCAG contrast minimum for normal-size text, checked in every colour
                // group.
                EXPECT_GE(common::contrastRatio(hint, base), 4.5)
                    << name << " " << hint.name().toStdString() << " on " << base.name().toStdString();
            }
        }
    }
}

// The two items added to the design's menus can be reached by letter too, each by a letter of
// its own in its menu.
TEST_F(MainWindowTest, TrashAndNameEncodingHaveAccessLettersOfTheirOwn) {
    for (const char* menuName : {"mnuFile", "mnuFolder"}) {
        QMap<QChar, QStringList> byLetter;
        for (QAction* action : child<QMenu>(menuName)->actions()) {
            // An access letter is the character after the first ampersand, upper-cased so that a
            // and A count as one letter.
            const qsizetype at = action->text().indexOf(QLatin1Char('&'));
            // An ampersand at the very end has no letter after it and is skipped.
            if (at >= 0 && at + 1 < action->text().size())
                byLetter[action->text().at(at + 1).toUpper()] << action->objectName();
        }
        for (const char* name :
             {"mnuFileTrash", "mnuFileNameEncoding", "mnuFolderTrash", "mnuFileUndoHistory"}) {
            QAction* action = window->command(QString::fromLatin1(name));
            // Each listed item is checked only in the menu that holds it; items from the other
            // menu are skipped.
            if (!child<QMenu>(menuName)->actions().contains(action))
                continue;
            const qsizetype at = action->text().indexOf(QLatin1Char('&'));
            ASSERT_GE(at, 0) << name;
            // The item's letter must map to this item alone in its menu.
            EXPECT_EQ(byLetter.value(action->text().at(at + 1).toUpper()), QStringList{action->objectName()})
                << name;
        }
    }
}

TEST_F(MainWindowTest, BackspaceInTheAddressBoxEditsTextButInTheFileListGoesBack) {
    const QString b = dir.filePath(QStringLiteral("b"));
    ASSERT_TRUE(window->goToFolder(b));
    auto* address = child<QComboBox>("cbDir");
    address->setFocus();
    // In the address box, Backspace deletes the last character of the text and does not change the
    // open folder.
    QTest::keyClick(address, Qt::Key_Backspace);
    EXPECT_EQ(window->openFolder(), b);
    EXPECT_EQ(address->currentText(), b.chopped(1));

    auto* files = child<QWidget>("FileFile");
    files->setFocus();
    // In the file list, the same key goes back to the folder visited before, a.
    QTest::keyClick(files, Qt::Key_Backspace);
    EXPECT_EQ(window->openFolder(), a);
}

TEST_F(MainWindowTest, AddressBoxGoesToTypedFoldersAndKeepsEveryTypedText) {
    auto* address = child<QComboBox>("cbDir");
    const QString typo = dir.filePath(QStringLiteral("nowhere"));
    address->lineEdit()->setFocus();
    address->setEditText(typo);
    // Return on a path that does not exist must not change the folder.
    QTest::keyClick(address, Qt::Key_Return);
    EXPECT_EQ(window->openFolder(), a) << "a mistyped folder leaves the browser where it was";
    // The mistyped text is still added to the address history.
    EXPECT_EQ(session.folderList().stringList(), QStringList{typo});
    EXPECT_FALSE(window->statusText().isEmpty()) << "and says why";

    const QString b = dir.filePath(QStringLiteral("b"));
    address->setEditText(b);
    QTest::keyClick(address, Qt::Key_Return);
    address->setEditText(b);
    // Entering b twice adds it to the history only once.
    QTest::keyClick(address, Qt::Key_Return);
    EXPECT_EQ(window->openFolder(), b);
    EXPECT_EQ(session.folderList().stringList(), (QStringList{typo, b})) << "the same text is kept once";
    EXPECT_EQ(address->currentText(), b);
    // The label next to the command box shows the open folder followed by a greater-than sign.
    EXPECT_EQ(child<QLabel>("DOSShell")->text(), b + QLatin1Char('>'));
}

TEST_F(MainWindowTest, HistoryPopupAndBackFollowTheFoldersVisited) {
    const QString b = dir.filePath(QStringLiteral("b")), c = dir.filePath(QStringLiteral("c"));
    ASSERT_TRUE(window->goToFolder(b));
    ASSERT_TRUE(window->goToFolder(c));
    // Back goes from c to b.
    trigger("mnuNavigationBack");
    EXPECT_EQ(window->openFolder(), b);
    QStringList visible;
    // The history menu has ten slots; only those with an entry are visible.
    for (int i = 0; i < 10; ++i) {
        QAction* item = window->command(QStringLiteral("mnuFolderHistory%1").arg(i));
        if (item->isVisible())
            visible << item->text();
    }
    EXPECT_EQ(visible, (QStringList{a, b}));
    // The first entry goes straight to a.
    trigger("mnuFolderHistory0");
    EXPECT_EQ(window->openFolder(), a);
}

TEST_F(MainWindowTest, FilterCategoriesAndTypedMasks) {
    auto* filter = child<QComboBox>("comboPattern");
    EXPECT_EQ(filter->currentText(), QStringLiteral("*.*"));
    touch(a + QStringLiteral("/e.bak"));
    // The refresh adds e.bak to the list so that the temporary-files category has two rows to
    // show.
    trigger("mnuFileRefresh");
    const int temporary = filter->findText(QStringLiteral("临时文件"));
    ASSERT_EQ(temporary, 9);
    filter->setCurrentIndex(temporary);
    // setCurrentIndex does not emit activated, which Qt emits only for a user's choice, so the
    // test emits it as a user would.
    emit filter->activated(temporary);
    EXPECT_EQ(shown(), (QStringList{"d.tmp", "e.bak"}));
    EXPECT_EQ(window->statusText(), QStringLiteral("*.tmp;*.old;*.syd;*.bak;*._mp"));

    filter->setFocus();
    filter->lineEdit()->selectAll();
    QTest::keyClicks(filter, QStringLiteral("*.TXT"));
    // A mask typed into the box filters at once and ignores case, keeping A.TXT and b.txt.
    EXPECT_EQ(shown(), (QStringList{"A.TXT", "b.txt"}));

    trigger("mnuSelectAllItem");
    trigger("mnuSelectOnlyDispSelectedItem");
    // Both shown rows were selected, so showing only the selected rows leaves the same two.
    EXPECT_EQ(shown(), (QStringList{"A.TXT", "b.txt"}));
    trigger("mnuSelectDispAllItem");
    // Showing all rows drops the filter, bringing back all six files, but leaves the box text as
    // typed.
    EXPECT_EQ(shown().size(), 6);
    EXPECT_EQ(filter->currentText(), QStringLiteral("*.TXT")) << "the box keeps its text";
}

TEST_F(MainWindowTest, MaskWindowAnswersFilterAndSelectTypes) {
    QStringList asked;
    QStringList answers{QStringLiteral("*.doc"), QString(), QStringLiteral("*.TXT"), QStringLiteral("*.txt")};
    // This hook takes the place of the modal mask window: each call records the mask it was
    // offered and returns the next scripted answer.
    window->askFilePattern = [&](const QString& current) {
        asked << current;
        return answers.takeFirst();
    };
    trigger("mnuSelectPattern");
    EXPECT_EQ(child<QComboBox>("comboPattern")->currentText(), QStringLiteral("*.doc"));
    EXPECT_EQ(shown(), QStringList{QStringLiteral("c.doc")});
    trigger("mnuSelectPattern"); // closed without a mask
    // An empty answer, like closing the window, leaves the filter unchanged.
    EXPECT_EQ(child<QComboBox>("comboPattern")->currentText(), QStringLiteral("*.doc"));
    // The second prompt was offered *.doc, the mask set by the first answer.
    EXPECT_EQ(asked, (QStringList{"*.*", "*.doc"}));

    child<QComboBox>("comboPattern")->setEditText(QStringLiteral("*.*"));
    trigger("mnuSelectNoItem");
    trigger("mnuSelectSelItem0");
    // With the filter back at *.*, the third answer, *.TXT, selects both text files, ignoring
    // case.
    EXPECT_EQ(selected(), (QStringList{"A.TXT", "b.txt"}));
    trigger("mnuSelectSelItem1");
    // The fourth answer, *.txt, given to the second select-by-type command, leaves nothing
    // selected.
    EXPECT_TRUE(selected().isEmpty());
}

TEST_F(MainWindowTest, ClipboardCopiesAndLocateByName) {
    trigger("mnuSelectCopyFileDir");
    // The fixture's prompts object stands in for the clipboard, so the copied text can be read
    // back.
    EXPECT_EQ(prompts.clipboard, a);
    trigger("mnuSelectCopyFName");
    EXPECT_EQ(prompts.clipboard, QStringLiteral("A.TXT"));
    trigger("mnuSelectAllItem");
    trigger("mnuSelectCopyFName");
    // Each name is followed by CRLF, the last one included.
    EXPECT_EQ(prompts.clipboard, QStringLiteral("A.TXT\r\nb.txt\r\nc.doc\r\nd.tmp\r\nsetup.exe\r\n"));
    trigger("mnuSelectCopyFileName83");
    // This command copies full paths, also ending each one with CRLF.
    EXPECT_TRUE(prompts.clipboard.startsWith(a + QStringLiteral("/A.TXT\r\n")));

    // Each input prompt takes the next answer in order; nullopt acts as a cancelled prompt.
    prompts.inputAnswers = {QStringLiteral("C.DOC"), std::nullopt, QStringLiteral("none")};
    trigger("mnuNavigationTo");
    EXPECT_EQ(prompts.shown.last().title, QStringLiteral("定位到文件"));
    EXPECT_EQ(prompts.shown.last().initial, QStringLiteral("A.TXT")) << "offers the list's first file";
    // The typed C.DOC finds c.doc, so the search ignores case, and the found file is selected
    // alone.
    EXPECT_EQ(selected(), QStringList{QStringLiteral("c.doc")});
    EXPECT_EQ(window->currentFilePath(), a + QStringLiteral("/c.doc"));
    trigger("mnuNavigationTo"); // cancelled: nothing changes
    EXPECT_EQ(selected(), QStringList{QStringLiteral("c.doc")});
    trigger("mnuNavigationTo");
    // A name that matches no file clears the selection.
    EXPECT_TRUE(selected().isEmpty());
}

TEST_F(MainWindowTest, BookmarkAddedFromTheMenuIsWrittenWhenTheProgramCloses) {
    prompts.inputAnswers = {QStringLiteral("工作")};
    // The prompt for the bookmark name starts with the folder's own name.
    trigger("mnuNavigationFavourites0");
    EXPECT_EQ(prompts.shown.last().title, QStringLiteral("添加到书签夹"));
    EXPECT_EQ(prompts.shown.last().initial, QStringLiteral("a"));
    bool shutdown = false;
    // onCloseRequest records that closing ran the program's shutdown, the point at which the
    // bookmark file is written.
    window->onCloseRequest = [&] { shutdown = true; };
    window->close();
    EXPECT_TRUE(shutdown);

    QFile file(session.installation().configPath(QStringLiteral("Favourites.fdv")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file is read back in the session's code page: a signature text, a 16-bit count, then a
    // name and a path for each entry.
    core::BinaryReader reader(file, session.codePage());
    QString signature, name, path;
    qint16 count = 0;
    ASSERT_TRUE(reader.readText(signature) && reader.readInt16(count) && reader.readText(name) &&
                reader.readText(path));
    EXPECT_EQ(signature, QStringLiteral("Pathwick"));
    EXPECT_EQ(count, 1);
    EXPECT_EQ(name, QStringLiteral("工作"));
    EXPECT_EQ(path, a);
}

TEST_F(MainWindowTest, DoubleClickOpensTheFileUnlessItIsAProgramAndProgramsAreBarred) {
    auto* files = child<QListView>("FileFile");
    // A single click first makes the row current, then the double-click opens it.
    const auto doubleClickRow = [&](const QString& name) {
        const int row = shown().indexOf(name);
        const QRect rect = files->visualRect(files->model()->index(row, 0));
        QTest::mouseClick(files->viewport(), Qt::LeftButton, {}, rect.center());
        QTest::mouseDClick(files->viewport(), Qt::LeftButton, {}, rect.center());
    };
    doubleClickRow(QStringLiteral("b.txt"));
    EXPECT_EQ(shell.opened, QStringList{a + QStringLiteral("/b.txt")});
    EXPECT_EQ(selected(), QStringList{QStringLiteral("b.txt")});

    session.config().OpenExe = core::kFalse;
    doubleClickRow(QStringLiteral("setup.exe"));
    // With programs barred, the .exe is not opened and a warning message is shown instead; the
    // open count stays at 1.
    EXPECT_EQ(shell.opened.size(), 1);
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_EQ(prompts.shown.at(0).title, QStringLiteral("打开"));
    EXPECT_EQ(prompts.shown.at(0).text, QStringLiteral("首选项中设置不允许打开可执行文件."));
    EXPECT_EQ(prompts.shown.at(0).icon, common::MessageIcon::Warning);

    session.config().OpenExe = core::kTrue;
    doubleClickRow(QStringLiteral("setup.exe"));
    // Once programs are allowed again, the same double-click opens it.
    EXPECT_EQ(shell.opened.size(), 2);
}

TEST_F(MainWindowTest, ClicksMakeTheUsualExtendedSelection) {
    auto* files = child<QListView>("FileFile");
    const auto click = [&](int row, Qt::KeyboardModifiers modifiers = {}) {
        QTest::mouseClick(files->viewport(), Qt::LeftButton, modifiers,
                          files->visualRect(files->model()->index(row, 0)).center());
    };
    click(1);
    click(3, Qt::ShiftModifier);
    // Shift+click selects the range from row 1 to row 3.
    EXPECT_EQ(selected(), (QStringList{"b.txt", "c.doc", "d.tmp"}));
    click(2, Qt::ControlModifier);
    // Ctrl+click deselects row 2 and leaves the rest of the range selected.
    EXPECT_EQ(selected(), (QStringList{"b.txt", "d.tmp"}));
    EXPECT_EQ(window->browser().selFileCount(), 2);
    click(0);
    // A plain click replaces the whole selection.
    EXPECT_EQ(selected(), QStringList{QStringLiteral("A.TXT")});
    files->setFocus();
    QTest::keyClick(files, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(selected(), (QStringList{"A.TXT", "b.txt"}));
    // Shift+Down extends the selection and also moves the current file.
    EXPECT_EQ(window->currentFilePath(), a + QStringLiteral("/b.txt"));
}

// What a screen reader reads of the file list: its selected rows, whatever selected them.
TEST_F(MainWindowTest, ScreenReadersSeeTheSelectedRows) {
    auto* files = child<QListView>("FileFile");
    const auto click = [&](int row, Qt::KeyboardModifiers modifiers) {
        QTest::mouseClick(files->viewport(), Qt::LeftButton, modifiers,
                          files->visualRect(files->model()->index(row, 0)).center());
    };
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(files);
    ASSERT_NE(list, nullptr);
    // Selected rows are reported through the table interface, so the test needs it to be there.
    ASSERT_NE(list->tableInterface(), nullptr);
    EXPECT_EQ(list->role(), QAccessible::List);
    EXPECT_TRUE(list->state().multiSelectable);
    ASSERT_EQ(list->childCount(), 5); // A.TXT b.txt c.doc d.tmp setup.exe

    // The cases run in sequence, each starting from the selection the previous one left.
    const struct {
        const char* name;
        std::function<void()> act;
        QList<int> selected;
    } cases[] = {
        {"select all", [&] { trigger("mnuSelectAllItem"); }, {0, 1, 2, 3, 4}},
        {"click", [&] { click(1, {}); }, {1}},
        {"Shift+click", [&] { click(3, Qt::ShiftModifier); }, {1, 2, 3}},
        {"invert", [&] { trigger("mnuSelectNotItem"); }, {0, 4}},
        {"Ctrl+click", [&] { click(0, Qt::ControlModifier); }, {4}},
        {"select none", [&] { trigger("mnuSelectNoItem"); }, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.act();
        for (int row = 0; row < list->childCount(); ++row) {
            QAccessibleInterface* item = list->child(row);
            ASSERT_NE(item, nullptr);
            EXPECT_EQ(list->indexOfChild(item), row);
            EXPECT_EQ(item->role(), QAccessible::ListItem);
            EXPECT_TRUE(item->state().selectable);
            EXPECT_EQ(item->state().selected, c.selected.contains(row)) << "row " << row;
            EXPECT_EQ(item->text(QAccessible::Name), shown().at(row));
            // The description is empty so that a screen reader does not say the name twice.
            EXPECT_EQ(item->text(QAccessible::Description), QString()) << "the name said twice";
            ASSERT_NE(item->tableCellInterface(), nullptr);
            EXPECT_EQ(item->tableCellInterface()->isSelected(), c.selected.contains(row));
            EXPECT_EQ(list->tableInterface()->isRowSelected(row), c.selected.contains(row));
        }
        EXPECT_EQ(list->tableInterface()->selectedRows(), c.selected);
        EXPECT_EQ(list->tableInterface()->selectedRowCount(), c.selected.size());
        // The browser's selected-file count must agree with what the screen reader sees.
        EXPECT_EQ(window->browser().selFileCount(), c.selected.size());
    }
    // A screen reader's own "select this row" sets the flag the commands use.
    EXPECT_TRUE(list->tableInterface()->selectRow(2));
    // The reader's selectRow replaces the empty selection with row 2, and the browser's selection
    // follows.
    EXPECT_EQ(selected(), QStringList{QStringLiteral("c.doc")});
    EXPECT_EQ(window->browser().selFileCount(), 1);
    EXPECT_TRUE(list->child(2)->state().selected);

    // Another folder's rows are new rows, not the old ones renamed.
    ASSERT_TRUE(window->goToFolder(dir.filePath(QStringLiteral("b"))));
    // Folder b holds no files, so the list has no rows.
    EXPECT_EQ(list->childCount(), 0);
    ASSERT_TRUE(window->goToFolder(a));
    ASSERT_EQ(list->childCount(), 5);
    EXPECT_EQ(list->child(2)->text(QAccessible::Name), QStringLiteral("c.doc"));
    // Back in a, row 2 has the same name but is not selected: its selection state did not carry
    // over from before.
    EXPECT_FALSE(list->child(2)->state().selected);
}

TEST_F(MainWindowTest, ScreenReadersSayTheBoxesByTheirNamesAndTheirTextAsTheValue) {
    const struct {
        const char* box;
        const char* name;
    } boxes[] = {
        {"cbDir", "地址"}, {"FileDrive", "驱动器"}, {"comboPattern", "文件过滤"}, {"cbFileFind", "查找文件"}};
    for (const auto& b : boxes) {
        auto* box = child<QComboBox>(b.box);
        QAccessibleInterface* said = QAccessible::queryAccessibleInterface(box);
        ASSERT_NE(said, nullptr) << b.box;
        EXPECT_EQ(said->role(), QAccessible::ComboBox) << b.box;
        EXPECT_EQ(said->text(QAccessible::Name), QString::fromUtf8(b.name)) << b.box;
        EXPECT_EQ(said->text(QAccessible::Value), box->currentText()) << b.box;
        if (box->isEditable()) {
            ASSERT_EQ(said->childCount(), 2) << b.box;
            // An editable box has two children, the second being its line edit, so a reader can
            // reach the text being typed.
            EXPECT_EQ(said->child(1)->object(), box->lineEdit());
        }
    }
    EXPECT_EQ(QAccessible::queryAccessibleInterface(child<QComboBox>("cbDir"))->text(QAccessible::Value),
              QDir::toNativeSeparators(a));
}

// Whichever list has the keyboard wears a frame in the highlight colour and its selection in
// that colour; the other list's selection is drawn in a quieter colour.
TEST_F(MainWindowTest, TheListWithTheFocusIsFramedAndTheOtherShowsAQuietSelection) {
    QApplication::setActiveWindow(window.get());
    auto* files = child<QListView>("FileFile");
    auto* folders = child<QListView>("FileDir");
    // With every file selected, a selected row's pixel can be sampled in each list.
    trigger("mnuSelectAllItem");
    const QColor highlight = files->palette().color(QPalette::Active, QPalette::Highlight);
    const auto edge = [](QListView* list) {
        const QImage image = list->viewport()->grab().toImage();
        // Samples the left column two pixels above the bottom, where the focus frame is drawn.
        return image.pixelColor(0, image.height() - 2);
    };
    // A selected row's background, beside its text.
    const auto selection = [](QListView* list) {
        const QImage image = list->viewport()->grab().toImage();
        // Uses the current row if there is one, otherwise row 1.
        const QRect row = list->visualRect(list->currentIndex().isValid() ? list->currentIndex()
                                                                          : list->model()->index(1, 0));
        // Samples three pixels left of the row's right edge and two below its top, away from the
        // text.
        return image.pixelColor(row.right() - 3, row.top() + 2);
    };
    // The style may shade the highlight a little.
    const auto near = [](const QColor& a, const QColor& b) {
        // The colours count as alike when the summed channel differences are under 24.
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) <
               24;
    };
    for (QListView* focused : {files, folders}) {
        QListView* other = focused == files ? folders : files;
        SCOPED_TRACE(focused->objectName().toStdString());
        focused->setFocus();
        PW_TRY_EXPECT(focused->hasFocus());
        EXPECT_TRUE(near(edge(focused), highlight)) << edge(focused).name().toStdString();
        EXPECT_FALSE(near(edge(other), highlight)) << edge(other).name().toStdString();
        EXPECT_TRUE(near(selection(focused), highlight)) << selection(focused).name().toStdString();
        EXPECT_FALSE(near(selection(other), highlight)) << selection(other).name().toStdString();
        // The other list's selection must still differ from its base colour, so it stays visible.
        EXPECT_FALSE(near(selection(other), other->palette().color(QPalette::Base)))
            << "the selection still shows";
    }
}

// Every tool button, its menu twin and every common file type shows a picture of an icon
// theme: the desktop's, else the built-in set, which has one for each of them.
TEST_F(MainWindowTest, ToolButtonsTheirMenuItemsAndFileTypesShowThemeIcons) {
    const QString desktopTheme = QIcon::themeName();
    // A theme name with no desktop theme behind it, so the built-in set has to provide every icon.
    QIcon::setThemeName(QStringLiteral("PathwickTango")); // a desktop without a theme of its own
    auto* toolbar = child<QToolBar>("tbToolbar");
    int buttons = 0;
    for (QAction* action : toolbar->actions()) {
        // Widget actions host controls and have no icon of their own, so they are skipped.
        if (action->isSeparator() || action->objectName().isEmpty() || qobject_cast<QWidgetAction*>(action))
            continue;
        ++buttons;
        SCOPED_TRACE(action->objectName().toStdString());
        const QStringList names = toolbarIconNames(action->objectName());
        ASSERT_FALSE(names.isEmpty());
        // The last candidate name is the built-in set's icon, so each button always has a
        // fallback.
        EXPECT_TRUE(QIcon::hasThemeIcon(names.constLast())) << "the built-in set has it";
        const QIcon icon = toolbarIcon(action->objectName());
        // The icon used is one of the candidate names, the first one the theme can provide.
        EXPECT_TRUE(names.contains(icon.name())) << icon.name().toStdString();
        EXPECT_FALSE(icon.pixmap(20, 20).isNull());
        EXPECT_EQ(action->icon().name(), icon.name());
    }
    EXPECT_EQ(buttons, 16);
    // The menu item gets the same theme icon as its toolbar twin.
    EXPECT_EQ(window->command(QStringLiteral("mnuFileCopy"))->icon().name(), QStringLiteral("edit-copy"));
    FileTypeIcons types;
    for (const char* file :
         {"a.txt", "a.mp3", "a.jpg", "a.doc", "setup.exe", "a.zip", "a.html", "a.avi", "a.xls", "a.sh"}) {
        const QIcon icon = types.iconFor(QString::fromLatin1(file));
        EXPECT_FALSE(icon.name().isEmpty()) << file;
        EXPECT_FALSE(icon.pixmap(16, 16).isNull()) << file;
    }
    // The folder icon uses the theme's standard folder name.
    EXPECT_EQ(types.folderIcon().name(), QStringLiteral("folder"));
    QIcon::setThemeName(desktopTheme);
}

// A global, because installUpdateHandler takes a plain function pointer, which cannot capture
// anything from the test.
std::vector<std::pair<QAccessible::Event, int>> heardEvents;

void hearEvent(QAccessibleEvent* event) {
    heardEvents.emplace_back(event->type(), event->child());
}

// Run on an accessibility bus (a11y_bus_run.sh sets PW_ACCESSIBILITY_BUS): a screen reader hears
// each row whose selected state changed, and a bulk change as one message for the whole list.
TEST_F(MainWindowTest, ScreenReadersHearSelectionChanges) {
    if (qEnvironmentVariableIsEmpty("PW_ACCESSIBILITY_BUS"))
        GTEST_SKIP() << "needs an accessibility bus";
    PW_TRY_EXPECT(QAccessible::isActive());
    auto* files = child<QListView>("FileFile");
    QAccessible::installUpdateHandler(hearEvent);
    using Heard = std::vector<std::pair<QAccessible::Event, int>>;
    // Returns the selection events heard since the last call and clears all the events heard,
    // selection or not.
    const auto selectionsHeard = [] {
        Heard selections;
        for (const auto& event : heardEvents)
            if (event.first == QAccessible::Selection || event.first == QAccessible::SelectionWithin)
                selections.push_back(event);
        heardEvents.clear();
        return selections;
    };
    const auto click = [&](int row, Qt::KeyboardModifiers modifiers) {
        QTest::mouseClick(files->viewport(), Qt::LeftButton, modifiers,
                          files->visualRect(files->model()->index(row, 0)).center());
    };
    // Each row's state, then the list's own "selection changed" that screen readers follow.
    const Heard each{{QAccessible::Selection, 0}, {QAccessible::Selection, 1},
                     {QAccessible::Selection, 2}, {QAccessible::Selection, 3},
                     {QAccessible::Selection, 4}, {QAccessible::SelectionWithin, -1}};
    trigger("mnuSelectNoItem");
    // Discards the events from clearing the selection, so the next check sees only its own.
    selectionsHeard();
    trigger("mnuSelectAllItem");
    // With five rows, every row is announced, then one SelectionWithin for the list itself, which
    // carries child -1.
    EXPECT_EQ(selectionsHeard(), each);
    trigger("mnuSelectAllItem");
    // Selecting all again changes no row, so nothing is announced.
    EXPECT_TRUE(selectionsHeard().empty()) << "nothing changed";
    click(3, Qt::ControlModifier);
    // Ctrl+click toggles only row 3, so only row 3 is announced before the list's message.
    EXPECT_EQ(selectionsHeard(), (Heard{{QAccessible::Selection, 3}, {QAccessible::SelectionWithin, -1}}));

    for (int i = 0; i < 40; ++i)
        touch(a + QStringLiteral("/more%1.txt").arg(i));
    trigger("mnuFileRefresh");
    selectionsHeard();
    trigger("mnuSelectAllItem");
    // With 45 rows, selecting all is announced as a single message for the list, with no per-row
    // events.
    EXPECT_EQ(selectionsHeard(), (Heard{{QAccessible::SelectionWithin, -1}}));
    QAccessible::installUpdateHandler(nullptr);
}

TEST_F(MainWindowTest, CustomTitleAndWindowInFront) {
    // The first answer is empty, the second is the title to use.
    prompts.inputAnswers = {QString(), QStringLiteral("我的")};
    // Ctrl+Alt+Shift+Insert opens the prompt for a custom title.
    QTest::keyClick(window.get(), Qt::Key_Insert, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    EXPECT_EQ(prompts.shown.last().text, QStringLiteral("Input your name:"));
    EXPECT_TRUE(prompts.shown.last().title.isEmpty());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Pathwick")) << "an empty answer changes nothing";
    QTest::keyClick(window.get(), Qt::Key_Insert, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("我的"));

    EXPECT_FALSE(window->isWindowInFront());
    child<QWidget>("FileFile")->setFocus();
    QTest::keyClick(child<QWidget>("FileFile"), Qt::Key_F3);
    // F3 in the file list puts the window in front, which sets the stays-on-top hint.
    EXPECT_TRUE(window->isWindowInFront());
    EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
}

TEST_F(MainWindowTest, CompanionsAndDocumentsStartFromTheInstallation) {
    const QString install = session.installation().installFolder();
    trigger("mnuToolsAscii");
    trigger("mnuHelpShortKey");
    // started records each launch with its program first, so this is the program of the first
    // launch.
    EXPECT_EQ(shell.started.value(0).value(0), install + QStringLiteral("/Tools/Entitor/Entitor"));
    EXPECT_EQ(shell.opened, QStringList{install + QStringLiteral("/ShortcutKey.txt")});
    // From here on every launch fails with this error text.
    shell.startError = QStringLiteral("没有那个文件或目录");
    trigger("mnuToolsTraymate");
    trigger("mnuToolsSlidora");
    // Only one message is shown although both launches failed.
    EXPECT_EQ(prompts.messageTexts(), QStringList{QStringLiteral("没有那个文件或目录")})
        << "Traymate reports its failure, Slidora's is silent";
}

TEST_F(MainWindowTest, EnterOpensExactlyTheTypedAddressWhateverTheCompletionOffers) {
    const QString b = dir.filePath(QStringLiteral("b"));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    auto* address = child<QComboBox>("cbDir");
    // Return is tried once in the completion popup and once in the box after the popup is closed.
    for (const bool inPopup : {false, true}) {
        SCOPED_TRACE(inPopup ? "Enter in the completion list" : "the list closed, then Enter in the box");
        ASSERT_TRUE(window->goToFolder(b));
        // a/sub in the history is longer than the path typed, so the completion offers it.
        session.folderList().setStringList({a + QStringLiteral("/sub"), b});
        address->setFocus();
        address->lineEdit()->selectAll();
        QTest::keyClicks(address, a);
        EXPECT_EQ(address->currentText(), a) << "the box shows what was typed";
        QWidget* popup = address->completer()->popup();
        if (inPopup) {
            ASSERT_TRUE(popup && popup->isVisible()) << "the completion offers the longer entry in a list";
            // Return in the popup must open the text that was typed, not the longer entry the
            // popup offers.
            QTest::keyClick(popup, Qt::Key_Return);
        } else {
            // The popup is closed with Escape, if it is open, before pressing Return in the box.
            if (popup && popup->isVisible())
                QTest::keyClick(popup, Qt::Key_Escape);
            EXPECT_EQ(address->currentText(), a);
            QTest::keyClick(address, Qt::Key_Return);
        }
        EXPECT_EQ(window->openFolder(), a);
        EXPECT_FALSE(popup && popup->isVisible());
    }
}

TEST_F(MainWindowTest, AnAddressFromTheHistoryChangesTheFolderOnceAndOnlyOnEnterOrChoice) {
    const QString b = dir.filePath(QStringLiteral("b")), c = dir.filePath(QStringLiteral("c"));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    auto* address = child<QComboBox>("cbDir");
    const struct {
        const char* name;
        std::function<void()> act;
        QStringList changes;
    } cases[] = {
        // The focus then leaves the box, as it does when a scan window opens.
        {"Enter", [&] { QTest::keyClick(address, Qt::Key_Return); }, {b}},
        {"no Enter", [] {}, {}},
        {"an entry chosen from the list",
         [&] {
             address->showPopup();
             QAbstractItemView* list = address->view();
             PW_TRY_EXPECT(list->isVisible());
             // Row 2 of this history is c.
             const QRect entry = list->visualRect(list->model()->index(2, 0));
             QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, entry.center());
         },
         {c}},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        ASSERT_TRUE(window->goToFolder(a));
        session.folderList().setStringList({a + QStringLiteral("/sub"), b, c});
        QStringList changes;
        // Counts each folderChanged; it is disconnected at the end of each pass so the cases do
        // not count each other's changes.
        const QMetaObject::Connection counting =
            QObject::connect(&window->browser(), &FolderBrowser::folderChanged,
                             [&](const QString& folder) { changes << folder; });
        address->setFocus();
        address->lineEdit()->selectAll();
        // Typing b alone must not change the folder.
        QTest::keyClicks(address, b);
        t.act();
        child<QWidget>("FileFile")->setFocus();
        // Moving the focus away from the box must not open what it holds; only Return or a choice
        // does.
        PW_TRY_EXPECT(!address->hasFocus());
        EXPECT_EQ(changes, t.changes);
        QObject::disconnect(counting);
    }
}

TEST_F(MainWindowTest, EmptyingTheAddressHistoryLeavesTheOpenFolderInTheBox) {
    const QString b = dir.filePath(QStringLiteral("b"));
    const struct {
        const char* name;
        std::function<void()> empty;
    } cases[] = {
        {"restore defaults",
         [&] {
             prefs::RestoreDefaults restore(session, prompts);
             // Only the histories group is restored; the other six stay as they are.
             std::array<bool, 7> groups{};
             groups[prefs::GroupHistories] = true;
             ASSERT_TRUE(restore.run(groups, false));
         }},
        {"clear the address history", [&] { trigger("mnuOptionsClearHistory2"); }},
    };
    auto* address = child<QComboBox>("cbDir");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        session.folderList().setStringList({a, b});
        ASSERT_TRUE(window->goToFolder(b));
        c.empty();
        EXPECT_EQ(session.folderList().rowCount(), 0);
        // With the history empty, the box still shows the open folder b.
        EXPECT_EQ(address->currentText(), b);
    }
}

namespace {

// Each painted row shows its type's icon; a type is looked up once however many rows share it,
// and not at all with the classic look.
TEST_F(MainWindowTest, FileTypeIconsAreLookedUpOncePerTypeForThePaintedRows) {
    auto* list = window->findChild<browser::FileListView*>();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->showTypeIcons()) << "on by default";
    for (int i = 0; i < 300; ++i)
        touch(a + QStringLiteral("/many%1.txt").arg(i));
    // The folder is opened again so that the 300 new files are listed.
    ASSERT_TRUE(window->goToFolder(a));
    list->resize(300, 200);
    // grab paints the view, which is when the delegate looks up type icons.
    list->grab();
    const int afterFirstPaint = list->typeIcons().lookups();
    // b.txt, A.TXT and the 300 .txt rows are one type; c.doc, d.tmp and setup.exe three more (and
    // the view may measure a row with no name): each type asked once, whatever the rows.
    EXPECT_GE(afterFirstPaint, 1);
    EXPECT_LE(afterFirstPaint, 5);
    // The number of lookups equals the number of cached types, so no type was looked up twice.
    EXPECT_EQ(afterFirstPaint, list->typeIcons().cachedTypes());
    list->scrollToBottom();
    list->grab();
    list->scrollToTop();
    list->grab();
    // Painting rows after scrolling only uses types already cached.
    EXPECT_EQ(list->typeIcons().lookups(), afterFirstPaint) << "scrolling asks nothing again";

    QStyleOptionViewItem option;
    option.initFrom(list);
    // Without the icons a row still has a size, so the classic look still lays out rows.
    EXPECT_FALSE(list->itemDelegate()->sizeHint(option, list->model()->index(0, 0)).isEmpty());
    list->setShowTypeIcons(false);
    ASSERT_TRUE(window->goToFolder(dir.filePath(QStringLiteral("b"))));
    // A file of a type never looked up before, so any lookup for it would show in the count.
    touch(dir.filePath(QStringLiteral("b/new.kind")));
    ASSERT_TRUE(window->goToFolder(dir.filePath(QStringLiteral("b"))));
    list->grab();
    EXPECT_EQ(list->typeIcons().lookups(), afterFirstPaint) << "the classic look asks nothing";
}

} // namespace

namespace {

// The delegates' own styling of a row, as they give it to the painter.
struct FileRowProbe : FlagSelectionDelegate {
    using FlagSelectionDelegate::initStyleOption;
};
// Makes the delegate's protected initStyleOption callable from the test.
struct FolderRowProbe : FolderRowDelegate {
    using FolderRowDelegate::initStyleOption;
};

// Runs the delegate's styling for a row without painting and returns the text colour it picked.
template <typename Probe> QColor textColour(QAbstractItemView* view, int row) {
    Probe probe;
    QStyleOptionViewItem option;
    option.initFrom(view);
    probe.initStyleOption(&option, view->model()->index(row, 0));
    return option.palette.color(QPalette::Active, QPalette::Text);
}

class RawNamesWindowTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        // A folder whose stored name is the GBK bytes of kGbkZhongwen, which displays as 中文.
        gbkFolder = pw::testing::makeRawFolder(dir.path(), pw::testing::kGbkZhongwen);
        ASSERT_FALSE(gbkFolder.isEmpty());
        // Registers the raw-named folder with cleanup, which removes it when the test ends.
        cleanup.folder = gbkFolder;
        // The readable path of that folder, which the window is expected to display.
        shownFolder = dir.path() + QStringLiteral("/中文");
    }
    QString gbkFolder, shownFolder;
    pw::testing::RemovedAtEnd cleanup;
};

} // namespace

TEST_F(RawNamesWindowTest, ListsShowNamesKeptInGbkDecodedMarkedAndFoundByTyping) {
    using pw::testing::kGbkWenjian;
    const QString gbkFile = pw::testing::makeRawFile(gbkFolder, kGbkWenjian + ".txt");
    pw::testing::makeRawFile(gbkFolder, "a.txt");
    pw::testing::makeRawFile(gbkFolder, "caf\xe9.txt");
    // A subfolder with a GBK name, for the folder list's checks below.
    ASSERT_FALSE(pw::testing::makeRawFolder(gbkFolder, kGbkWenjian).isEmpty());
    ASSERT_TRUE(window->goToFolder(gbkFolder));

    auto* files = child<QListView>("FileFile");
    const QPalette palette = files->palette();
    // If the mark colour equalled the text colour, the colour checks below could not tell marked
    // rows from plain ones.
    ASSERT_NE(nameMarkColour(palette), palette.color(QPalette::Text));
    // Only GBK names get the mark colour; the undecodable name keeps the text colour but still has
    // a note in its description.
    const struct {
        QString shown;
        QColor colour;
        const char* note;
    } rows[] = {
        {QStringLiteral("a.txt"), palette.color(QPalette::Text), nullptr},
        {QStringLiteral("caf\uFFFD.txt"), palette.color(QPalette::Text), "不是有效文字"},
        {QStringLiteral("文件.txt"), nameMarkColour(palette), "GBK"},
    };
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(files);
    ASSERT_EQ(list->childCount(), int(std::size(rows)));
    for (int row = 0; row < list->childCount(); ++row) {
        SCOPED_TRACE(rows[row].shown.toStdString());
        EXPECT_EQ(files->model()->index(row, 0).data().toString(), rows[row].shown);
        EXPECT_EQ(list->child(row)->text(QAccessible::Name), rows[row].shown);
        EXPECT_EQ(textColour<FileRowProbe>(files, row), rows[row].colour);
        if (rows[row].note) {
            EXPECT_TRUE(
                list->child(row)->text(QAccessible::Description).contains(QString::fromUtf8(rows[row].note)));
        }
    }

    // Typing a name's first letters finds it by what it shows.
    files->setFocus();
    // A key press carrying text but no key code, the way an input method delivers it; the list's
    // keyboard search matches displayed text.
    QKeyEvent typed(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("文"));
    QApplication::sendEvent(files, &typed);
    EXPECT_EQ(window->browser().currentFilePath(), gbkFile);
    // The selected row is the stored name, raw bytes and all, relative to the folder.
    EXPECT_EQ(selected(), QStringList{gbkFile.mid(gbkFolder.size() + 1)});

    // The folder list shows the open chain and the subfolder decoded and marked.
    auto* folders = child<QListView>("FileDir");
    const FolderListModel& folderRows = window->browser().folders();
    // openRow is the open folder's row in the chain; the row after it is its subfolder and the row
    // before it is its parent.
    const int open = folderRows.openRow();
    EXPECT_EQ(folderRows.index(open).data().toString(), QStringLiteral("中文"));
    EXPECT_EQ(folderRows.index(open + 1).data().toString(), QStringLiteral("文件"));
    EXPECT_EQ(textColour<FolderRowProbe>(folders, open + 1), nameMarkColour(palette));
    EXPECT_EQ(textColour<FolderRowProbe>(folders, open - 1), palette.color(QPalette::Text));

    // The title while minimised shows the current file's path readably.
    window->showMinimized();
    // The title is set after minimising, so the test waits for it to change before checking it.
    PW_TRY_EXPECT(window->windowTitle().startsWith(shownFolder));
    EXPECT_EQ(window->windowTitle(), shownFolder + QStringLiteral("/文件.txt"));
    window->showNormal();
}

TEST_F(RawNamesWindowTest, AddressBoxShowsTheFolderReadablyAndItsTextLeadsBackToIt) {
    auto* address = child<QComboBox>("cbDir");
    // Optionally replaces the box text in one insert, as an input method commits text, then
    // presses Return.
    const auto enter = [&](const QString* typed) {
        address->setFocus();
        if (typed) {
            address->lineEdit()->selectAll();
            address->lineEdit()->insert(*typed); // as an input method commits text
        }
        QTest::keyClick(address, Qt::Key_Return);
    };
    ASSERT_TRUE(window->goToFolder(gbkFolder));
    EXPECT_EQ(address->currentText(), shownFolder);
    EXPECT_EQ(child<QLabel>("DOSShell")->text(), shownFolder + QLatin1Char('>'));

    // Beside it, a UTF-8 folder whose name shows alike.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("中文")));
    enter(nullptr);
    EXPECT_EQ(window->openFolder(), gbkFolder) << "Enter on the box as shown stays in the open folder";
    // The history keeps the stored path, not the displayed one.
    EXPECT_EQ(session.folderList().stringList(), QStringList{gbkFolder})
        << "the history keeps the stored path";
    EXPECT_EQ(address->itemText(0), shownFolder);
    // The box list and the history menu both show the entry in its readable form.
    EXPECT_EQ(window->command(QStringLiteral("mnuFolderHistory1"))->text(), shownFolder);

    enter(&shownFolder);
    EXPECT_EQ(window->openFolder(), shownFolder) << "a typed path that names a folder is taken as typed";
    ASSERT_TRUE(QDir(shownFolder).removeRecursively());

    // With no folder of that name, the shown text of a history entry leads to the entry.
    ASSERT_TRUE(window->goToFolder(a));
    enter(&shownFolder);
    // With no folder of that name, the typed text matches a history entry's displayed form and
    // leads to its stored path.
    EXPECT_EQ(window->openFolder(), gbkFolder);
    EXPECT_EQ(address->currentText(), shownFolder);

    // And so does choosing it from the box's list.
    ASSERT_TRUE(window->goToFolder(a));
    QSignalSpy changes(&window->browser(), &FolderBrowser::folderChanged);
    // Emitted as a user's choice would be, picking entry 0 of the list.
    emit address->activated(0);
    EXPECT_EQ(window->openFolder(), gbkFolder);
    // The choice changes the folder exactly once.
    EXPECT_EQ(changes.count(), 1);
}

TEST(FileListDrag, OtherProgramsGetTheExactBytesOfTheName) {
    const QString path = pw::common::nameFromBytes("/tmp/" + pw::testing::kGbkZhongwen + " a.txt");
    // The URL percent-encodes the name's stored bytes as they are, not a UTF-8 form of the
    // displayed text.
    EXPECT_EQ(localFileUrl(path).toEncoded(), QByteArray("file:///tmp/%D6%D0%CE%C4%20a.txt"));
    // For a plain UTF-8 name, the URL is the same as QUrl::fromLocalFile gives.
    EXPECT_EQ(localFileUrl(QStringLiteral("/tmp/中文.txt")),
              QUrl::fromLocalFile(QStringLiteral("/tmp/中文.txt")));
}

TEST(NameMark, IsTheLinkColourUnlessThePaletteCannotShowItOnItsBase) {
    const struct {
        const char* label;
        QColor base, link;
        bool kept;    // the link colour as it is
        bool lighter; // else made lighter (a dark base) or darker
    } cases[] = {
        {"light palette", Qt::white, QColor(0x00, 0x00, 0xff), true, false},
        {"dark palette, light link", QColor(0x23, 0x26, 0x29), QColor(0x3d, 0xae, 0xe9), true, false},
        {"dark palette, plain blue link", QColor(0x20, 0x20, 0x20), QColor(0x00, 0x00, 0xff), false, true},
        {"light palette, pale link", Qt::white, QColor(0xff, 0xff, 0x80), false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        QPalette palette;
        palette.setColor(QPalette::Base, c.base);
        palette.setColor(QPalette::Link, c.link);
        // The mark colour is computed from the palette's Base and Link colours.
        const QColor mark = nameMarkColour(palette);
        if (c.kept) {
            EXPECT_EQ(mark, c.link);
            continue;
        }
        // When the link colour is adjusted, only its lightness changes and its hue stays the same.
        EXPECT_EQ(mark.hslHue(), c.link.hslHue()) << "the same hue";
        // The thresholds are on Qt's 0 to 255 lightness scale: at least 170 on a dark base, at
        // most 100 on a light one.
        if (c.lighter)
            EXPECT_GE(mark.lightness(), 170);
        else
            EXPECT_LE(mark.lightness(), 100);
    }
}
