// The batch rename window over a real main window and folder, offscreen, driven by object names.
#include "browser/ui/mainwindow.h"
#include "core/platform/posix/posixfilesystem.h"
#include "core/ui/jobrunner.h"
#include "prefs/ui/tipswindow.h"
#include "rename/renamescheme.h"
#include "rename/ui/batchrenamewindow.h"
#include "rename/ui/renamecommands.h"
#include "support/accessiblenames.h"
#include "support/gatedfilesystem.h"
#include "support/growth.h"
#include "support/mainwindowfixture.h"
#include "support/qtwait.h"
#include "support/recordingprogressbox.h"
#include "support/testfiles.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <QToolButton>
#include <QTreeView>
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace pw;
using namespace pw::rename;
using pw::testing::readBytes;
using pw::testing::writeBytes;

namespace {

class RenameWindowTest : public pw::testing::MainWindowFixture {
protected:
    void SetUp() override {
        makeFolders({"files"});
        files = dir.filePath(QStringLiteral("files"));
        // With automatic saving off, closing a rename window leaves ReFileName.cfg alone, so each
        // test starts from the default rules unless it turns the setting on itself.
        session.config().AutoSaveRenConfig = core::kFalse;
        // The progress box is handed to the main window here, so the reports of every start end up
        // in progress.events for the tests to read.
        openWindow(nullptr, &progress);
    }
    // The rename window is the main window's child: it goes first.
    void TearDown() override {
        // The rename window has the main window as its Qt parent. If the base teardown destroyed
        // the main window first, Qt would delete the rename window as a child and the unique_ptr
        // would then point at a deleted object.
        renamer.reset();
        MainWindowFixture::TearDown();
    }

    // Files hold their first name, so a test can follow them.
    void make(const QStringList& names, const QStringList& selected) {
        // Each file holds its own first name in UTF-8, so holder can later tell which original
        // file ended up under a name; "a.txt" holds those 5 bytes, which is also why the size
        // column reads 5.
        for (const QString& name : names)
            writeBytes(file(name), name.toUtf8());
        ASSERT_TRUE(window->goToFolder(files));
        window->refreshLists();
        browser::FileListModel& list = window->browser().files();
        // A predicate that answers false for every row clears any earlier selection before the
        // wanted rows are selected by name.
        list.setSelection([](int, bool) { return false; });
        for (const QString& name : selected) {
            const int row = list.rowOf(name);
            // A name missing from the refreshed list is a fatal failure, which returns from make
            // at once; the calling test itself keeps running.
            ASSERT_GE(row, 0) << name.toStdString();
            list.setSelected(row, true);
        }
    }
    QString file(const QString& name) const { return files + QLatin1Char('/') + name; }
    // Reads what a file holds now, the name it was created under; after a swap, holder("1.txt")
    // returning "2.txt" shows the two files traded names.
    QString holder(const QString& name) const { return QString::fromUtf8(readBytes(file(name))); }

    // The window is built over whatever the main window's list has selected right now. Assigning
    // to renamer destroys any earlier rename window, so a test may call open again to get a
    // freshly loaded one.
    BatchRenameWindow& open() {
        renamer = std::make_unique<BatchRenameWindow>(*window, nullptr, window.get());
        renamer->show();
        return *renamer;
    }
    // findChild searches all descendants, so nested controls and menus are found too; a missing
    // name is a non-fatal failure that carries the name in its message.
    template <typename T> T* child(const QString& name) const {
        T* found = renamer->findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }
    // The whole text is set at once rather than typed, and the preview follows at once, as the
    // checks right after each call show.
    void setText(const char* box, const QString& text) const {
        child<QLineEdit>(QString::fromLatin1(box))->setText(text);
    }
    // The focus leaves the box, as a click elsewhere or Tab would take it.
    static void leave(QLineEdit* box) {
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(box, &out);
    }
    // Clicks and waits for the renames the click started beside the window.
    void click(const char* name) const {
        auto* b = child<QPushButton>(QString::fromLatin1(name));
        ASSERT_TRUE(b->isEnabled()) << name;
        QTest::mouseClick(b, Qt::LeftButton);
        settle();
    }
    // Holds, through PW_TRY_EXPECT, until the main window's job runner no longer reports busy, so
    // whatever is read afterwards comes from a finished job.
    void settle() const { PW_TRY_EXPECT(!core::windowJobs(window.get()).isBusy()); }
    // Rows are read through the window's own list model, so rows scrolled out of view count too;
    // the tests use column 0 as the new name, 1 as the old name, 2 as the size and 4 as the
    // folder.
    QStringList column(int c) const {
        QStringList names;
        for (int row = 0; row < renamer->list().count(); ++row)
            names << renamer->list().index(row, c).data().toString();
        return names;
    }
    QList<NameProblem> marks() const {
        QList<NameProblem> result;
        for (int row = 0; row < renamer->list().count(); ++row)
            result << renamer->list().row(row).mark.problem;
        return result;
    }
    // Start, undo and reload as three characters; "-++" means start is off while undo and reload
    // are on, the state after a start that renamed every row.
    QString buttons() const {
        QString state;
        for (const char* name : {"cmdStart", "cmdUndo", "cmdReload"})
            state += child<QPushButton>(QString::fromLatin1(name))->isEnabled() ? QLatin1Char('+')
                                                                                : QLatin1Char('-');
        return state;
    }
    // setCurrentIndex alone does not emit activated, which Qt sends only for user picks, so the
    // signal is emitted by hand. As the scheme test uses them, item 1 restores the defaults, item
    // 2 writes ReFileName.cfg, item 3 reads it, and items 4 and 5 write and read a file chosen
    // through a prompt.
    void chooseScheme(int item) const {
        auto* combo = child<QComboBox>(QStringLiteral("cbSaveConfig"));
        combo->setCurrentIndex(item);
        emit combo->activated(item);
    }

    // Records the caption and text of each progress report and whether the box is still shown.
    pw::testing::RecordingProgressBox progress;
    // Owned here although the main window is its Qt parent, which is why TearDown resets it first.
    std::unique_ptr<BatchRenameWindow> renamer;
    // Absolute path of the folder the tests rename in; the location column is expected to show it
    // verbatim.
    QString files;
};

// The warning a start shows when rows stay unrenamed, compared verbatim; it appears once for each
// such start.
const QString kWarning = QStringLiteral("列表中显示的文件没有被成功的重命名,可能是因为文件重名.");

TEST_F(RenameWindowTest, EveryControlHasANameAScreenReaderCanSay) {
    open();
    // unnamedControls returns the controls that have no accessible name, so an empty list means
    // every control has one.
    EXPECT_EQ(pw::testing::unnamedControls(renamer.get()), QStringList());
    EXPECT_EQ(renamer->findChild<QComboBox*>(QStringLiteral("cbFileNum"))->accessibleName(),
              QStringLiteral("位数"));
}

// Tab follows the layout: along the bottom row from left to right, and the counters' arrows
// are no stops of their own.
TEST_F(RenameWindowTest, TabFollowsTheLayout) {
    open();
    renamer->show();
    QStringList stops;
    QWidget* at = renamer->findChild<QWidget*>(QStringLiteral("cbSaveConfig"));
    // The walk follows the focus chain from the scheme combo until it comes round to it again or
    // four stops are found; a widget counts only if it takes Tab focus, is visible and enabled,
    // and hands focus to no proxy.
    for (QWidget* next = at->nextInFocusChain(); next != at && stops.size() < 4;
         next = next->nextInFocusChain())
        if ((next->focusPolicy() & Qt::TabFocus) && next->isVisible() && next->isEnabled() &&
            !next->focusProxy())
            stops << next->objectName();
    // Only the first three stops are compared, so whatever follows the close button does not
    // matter.
    EXPECT_EQ(stops.mid(0, 3), (QStringList{QStringLiteral("cmdNameEncoding"), QStringLiteral("cmdStart"),
                                            QStringLiteral("cmdClose")}));
    for (QToolButton* arrow : renamer->findChildren<QToolButton*>())
        if (arrow->arrowType() != Qt::NoArrow) {
            EXPECT_FALSE(arrow->focusPolicy() & Qt::TabFocus) << arrow->objectName().toStdString();
        }
}

// Every column shows its texts whole when the window first shows: the dates and the folder
// are not cut at the designed widths.
TEST_F(RenameWindowTest, ColumnsAreAsWideAsTheirTextsOnFirstShow) {
    // A long selected name needs more than the designed column width, which is what the check
    // below catches.
    make({"a long name of a file to be renamed.txt", "b.txt"},
         {"a long name of a file to be renamed.txt", "b.txt"});
    open();
    auto* list = child<QTreeView>(QStringLiteral("lstvReFileNames"));
    // QTreeView makes sizeHintForColumn protected, so the call goes through the QAbstractItemView
    // pointer, where it is public.
    const QAbstractItemView* view = list;
    for (int c = 0; c < list->model()->columnCount(); ++c)
        EXPECT_GE(list->header()->sectionSize(c), view->sizeHintForColumn(c)) << "column " << c;
}

TEST_F(RenameWindowTest, TheMenuOpensTheWindowOverTheSelectedFiles) {
    make({"a.txt", "b.TXT", "c.txt"}, {"a.txt", "c.txt"});
    // installRenameCommands adds the menu command that is looked up by name next.
    installRenameCommands(*window);
    QAction* item = window->command(QStringLiteral("mnuToolsReFileNames"));
    ASSERT_TRUE(item->isEnabled());
    // Triggering the action builds the window itself, so it is found among the main window's
    // children by object name, not through renamer.
    item->trigger();
    QWidget* shown = nullptr;
    PW_TRY_EXPECT((shown = window->findChild<QWidget*>(QStringLiteral("frmReFileNames"))) &&
                  shown->isVisible());
    EXPECT_EQ(shown->windowTitle(), QStringLiteral("批量重命名"));
    EXPECT_TRUE(shown->isModal());
    auto* list = shown->findChild<QTreeView*>(QStringLiteral("lstvReFileNames"));
    // Only a.txt and c.txt were selected, so b.TXT is left out and c.txt lands in row 1.
    ASSERT_EQ(list->model()->rowCount(), 2);
    QStringList headers;
    for (int c = 0; c < 5; ++c)
        headers << list->model()->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(headers, (QStringList{"新名称", "旧名称", "大小(字节)", "修改日期", "位置"}));
    EXPECT_EQ(list->model()->index(1, 0).data().toString(), QStringLiteral("c.txt"));
    EXPECT_EQ(list->model()->index(1, 2).data().toString(), QStringLiteral("5"));
    EXPECT_EQ(list->model()->index(1, 4).data().toString(), files);
    // Closing must take the window out of the main window's children, which the wait below checks.
    shown->findChild<QPushButton*>(QStringLiteral("cmdClose"))->click();
    PW_TRY_EXPECT(!window->findChild<QWidget*>(QStringLiteral("frmReFileNames")));
}

TEST_F(RenameWindowTest, EmptySelectionGivesAnEmptyListAndStartDoesNothing) {
    make({"a.txt"}, {});
    open();
    EXPECT_EQ(renamer->list().count(), 0);
    // Start stays enabled on an empty list while undo and reload are off; pressing it then reports
    // no progress and shows no prompt.
    EXPECT_EQ(buttons(), QStringLiteral("+--"));
    click("cmdStart");
    EXPECT_TRUE(progress.events.isEmpty());
    EXPECT_TRUE(prompts.shown.isEmpty());
}

TEST_F(RenameWindowTest, PreviewMarksClashesBeforeStartAndTheLowerRowGetsTheName) {
    make({"a.txt", "b.txt", "c.txt", "keep.txt"}, {"a.txt", "b.txt", "c.txt"});
    open();
    // Every row gets same plus its .txt extension, so all three collide, and each mark carries a
    // tooltip.
    setText("txtReFileName", QStringLiteral("same"));
    EXPECT_EQ(column(0), (QStringList{"same.txt", "same.txt", "same.txt"}));
    EXPECT_EQ(marks(), QList<NameProblem>(3, NameProblem::SameAsOtherRow));
    EXPECT_FALSE(renamer->list().index(0, 0).data(Qt::ToolTipRole).toString().isEmpty());

    // With [N] every row keeps its name, so no mark is left. The replace boxes then turn c into
    // keep for the third row only, and keep.txt exists outside the selection, so only that row is
    // marked ExistingFile.
    setText("txtReFileName", QStringLiteral("[N]"));
    EXPECT_EQ(marks(), QList<NameProblem>(3, NameProblem::None));
    setText("txtReplace0", QStringLiteral("c"));
    setText("txtReplace1", QStringLiteral("keep"));
    EXPECT_EQ(marks(), (QList<NameProblem>{NameProblem::None, NameProblem::None, NameProblem::ExistingFile}));
    // The slash the replacement brings into the third row's name marks it BadCharacter.
    setText("txtReplace1", QStringLiteral("x/y"));
    EXPECT_EQ(marks().last(), NameProblem::BadCharacter);
    // Emptying the search box switches the replacement off before the clashing start.
    setText("txtReplace0", QString());

    // All three rows clash again. Start gives same.txt to the bottom row's file, c.txt, while
    // a.txt and b.txt stay put and remain listed.
    setText("txtReFileName", QStringLiteral("same"));
    click("cmdStart");
    EXPECT_EQ(holder(QStringLiteral("same.txt")), QStringLiteral("c.txt"));
    EXPECT_TRUE(QFile::exists(file(QStringLiteral("a.txt"))));
    EXPECT_TRUE(QFile::exists(file(QStringLiteral("b.txt"))));
    EXPECT_EQ(column(1), (QStringList{"a.txt", "b.txt"}));
    // The warning shows once, with the window's title and a warning icon, and afterwards all three
    // buttons are enabled.
    EXPECT_EQ(prompts.messageTexts(), QStringList{kWarning});
    EXPECT_EQ(prompts.shown.last().title, QStringLiteral("批量重命名"));
    EXPECT_EQ(prompts.shown.last().icon, common::MessageIcon::Warning);
    EXPECT_EQ(buttons(), QStringLiteral("+++"));
    // The first progress report carries the window's title, and the box is hidden again once the
    // job has settled.
    EXPECT_EQ(progress.events.first().caption, QStringLiteral("批量重命名"));
    EXPECT_EQ(progress.events.first().text, QStringLiteral("正在重命名..."));
    EXPECT_FALSE(progress.isShown());
    EXPECT_GE(window->browser().files().rowOf(QStringLiteral("same.txt")), 0)
        << "the main list was refreshed";
}

TEST_F(RenameWindowTest, FailedRowsStayOnTopAfterReloadAndTheCounterNumbersAllAfresh) {
    // x2.txt exists but is not selected, so row 1's counter name is taken before start.
    make({"a.txt", "b.txt", "c.txt", "d.txt", "x2.txt"}, {"a.txt", "b.txt", "c.txt", "d.txt"});
    open();
    // [C] counts from 1 in row order: a to x1, b to x2, c to x3, d to x4.
    setText("txtReFileName", QStringLiteral("x[C]"));
    EXPECT_EQ(marks()[1], NameProblem::ExistingFile);
    // Another program takes d.txt away between preview and start.
    ASSERT_TRUE(QFile::rename(file(QStringLiteral("d.txt")), dir.filePath(QStringLiteral("d.txt"))));
    click("cmdStart");
    // Only the failed rows stay listed: b.txt for the taken name and d.txt for the file that
    // vanished.
    EXPECT_EQ(column(1), (QStringList{"b.txt", "d.txt"}));
    EXPECT_EQ(holder(QStringLiteral("x1.txt")), QStringLiteral("a.txt"));
    EXPECT_EQ(holder(QStringLiteral("x3.txt")), QStringLiteral("c.txt"));
    EXPECT_EQ(prompts.messageTexts(), QStringList{kWarning});

    // Reload keeps the failed rows on top and adds the renamed x1.txt and x3.txt below them. The
    // counter then numbers all four rows from 1, and d.txt stays listed though it is gone.
    click("cmdReload");
    EXPECT_EQ(column(1), (QStringList{"b.txt", "d.txt", "x1.txt", "x3.txt"}));
    EXPECT_EQ(column(0), (QStringList{"x1.txt", "x2.txt", "x3.txt", "x4.txt"}));
    // x3.txt holds c.txt's five bytes, so its size reads 5; undo is off after the reload.
    EXPECT_EQ(column(2)[3], QStringLiteral("5"));
    EXPECT_EQ(buttons(), QStringLiteral("+--"));
}

TEST_F(RenameWindowTest, UndoOfThreeRenamesAsksWithThePairsAndListsTheFilesAgain) {
    make({"a.txt", "b.txt", "c.txt"}, {"a.txt", "b.txt", "c.txt"});
    open();
    setText("txtReFileName", QStringLiteral("[N]_x"));
    // Enter in a box presses the default button, start.
    QTest::keyClick(child<QLineEdit>(QStringLiteral("txtReFileName")), Qt::Key_Return);
    // After a full success the list is empty, start is off, undo and reload are on, and no prompt
    // was shown.
    settle();
    EXPECT_EQ(renamer->list().count(), 0);
    EXPECT_EQ(buttons(), QStringLiteral("-++"));
    EXPECT_TRUE(prompts.shown.isEmpty());

    // The queued Cancel answers the undo question, so nothing is renamed back and the buttons stay
    // as they were.
    prompts.messageAnswers = {common::MessageAnswer::Cancel};
    click("cmdUndo");
    EXPECT_TRUE(QFile::exists(file(QStringLiteral("a_x.txt"))));
    EXPECT_EQ(buttons(), QStringLiteral("-++"));

    // With no answer queued the undo goes ahead. Its question lists each pair as old -> new,
    // bottom row first.
    click("cmdUndo");
    ASSERT_EQ(prompts.shown.size(), 2);
    EXPECT_EQ(prompts.shown[1].title, QStringLiteral("撤销"));
    EXPECT_EQ(prompts.shown[1].buttons, common::MessageButtons::OkCancel);
    EXPECT_EQ(
        prompts.shown[1].text,
        QStringLiteral("确定要撤销以下的操作吗?\n\nc.txt -> c_x.txt\nb.txt -> b_x.txt\na.txt -> a_x.txt\n"));
    for (const char* name : {"a.txt", "b.txt", "c.txt"})
        EXPECT_EQ(holder(QString::fromLatin1(name)), QString::fromLatin1(name));
    // The files are listed again, with the rule's new names already in the preview.
    EXPECT_EQ(column(1), (QStringList{"a.txt", "b.txt", "c.txt"}));
    EXPECT_EQ(column(0), (QStringList{"a_x.txt", "b_x.txt", "c_x.txt"}));
    EXPECT_EQ(buttons(), QStringLiteral("+--"));
}

TEST_F(RenameWindowTest, UndoOfManyRenamesNamesTheFirstAndCountsTheRest) {
    QStringList names;
    // Twenty-five names, f00 to f24, all of them selected.
    for (int i = 0; i < 25; ++i)
        names << QStringLiteral("f%1.txt").arg(i, 2, 10, QLatin1Char('0'));
    make(names, names);
    open();
    setText("txtReFileName", QStringLiteral("[N]_x"));
    click("cmdStart");
    click("cmdUndo");
    QString expected = QStringLiteral("确定要撤销以下的操作吗?\n\n");
    // The question names only the last 20 pairs, f24 down to f05, and ends with a line that counts
    // all 25 instead of listing f00 to f04.
    for (int i = 24; i >= 5; --i) // bottom row first
        expected += QStringLiteral("f%1.txt -> f%1_x.txt\n").arg(i, 2, 10, QLatin1Char('0'));
    expected += QStringLiteral("等 25 个文件\n");
    EXPECT_EQ(prompts.shown.last().text, expected);
    // QDir sorts by name, so the list equals names once every file is back.
    EXPECT_EQ(QDir(files).entryList(QDir::Files), names);
}

TEST_F(RenameWindowTest, UndoThatCannotRenameBackSaysWhich) {
    make({"a.txt", "b.txt"}, {"a.txt", "b.txt"});
    open();
    setText("txtReFileName", QStringLiteral("[N]_x"));
    click("cmdStart");
    // A new a.txt takes the old name before undo, so a_x.txt cannot be renamed back.
    writeBytes(file(QStringLiteral("a.txt")), "newcomer");
    click("cmdUndo");
    // The failure lists the pair with the arrow turned round, old <- new. a_x.txt keeps its
    // content, the newcomer is untouched, and b.txt is restored.
    EXPECT_EQ(prompts.shown.last().text, QStringLiteral("以下操作没有执行成功:\na.txt <- a_x.txt\n"));
    EXPECT_EQ(holder(QStringLiteral("a_x.txt")), QStringLiteral("a.txt"));
    EXPECT_EQ(holder(QStringLiteral("a.txt")), QStringLiteral("newcomer"));
    EXPECT_EQ(holder(QStringLiteral("b.txt")), QStringLiteral("b.txt"));
    EXPECT_EQ(column(1), (QStringList{"a_x.txt", "b.txt"}));
}

TEST_F(RenameWindowTest, ASecondStartThatRenamesNothingKeepsTheUndoRecord) {
    // b_1.txt already exists and is not selected, so b.txt to b_1.txt fails on every start, while
    // a.txt to a_1.txt succeeds on the first one.
    make({"a.txt", "b.txt", "b_1.txt"}, {"a.txt", "b.txt"});
    open();
    setText("txtReFileName", QStringLiteral("[N]_1"));
    click("cmdStart");
    EXPECT_EQ(column(1), QStringList{"b.txt"});
    // The second start has only the failing row and renames nothing, so the record keeps the
    // single rename from the first start.
    click("cmdStart");
    EXPECT_EQ(column(1), QStringList{"b.txt"});
    EXPECT_EQ(prompts.messageTexts(), (QStringList{kWarning, kWarning}));
    ASSERT_EQ(renamer->undoRecord().size(), 1);
    // Nor does a start in which every new name is the old one.
    click("cmdReload");
    // After reload the rows are b.txt and a_1.txt; with [N] every new name equals the old one, so
    // start empties the list and adds nothing to the undo record.
    setText("txtReFileName", QStringLiteral("[N]"));
    click("cmdStart");
    EXPECT_EQ(renamer->list().count(), 0);
    ASSERT_EQ(renamer->undoRecord().size(), 1);
    click("cmdUndo");
    // The undo still takes back the first start, whose one pair is all the question lists.
    EXPECT_EQ(prompts.shown.last().text, QStringLiteral("确定要撤销以下的操作吗?\n\na.txt -> a_1.txt\n"));
    EXPECT_EQ(holder(QStringLiteral("a.txt")), QStringLiteral("a.txt"));
}

TEST_F(RenameWindowTest, SwapAndChainArriveAndUndoReversesThem) {
    make({"1.txt", "2.txt"}, {"1.txt", "2.txt"});
    open();
    // 1 -> 2 and 2 -> 1.
    setText("txtReFileName", QStringLiteral("[C]"));
    // A start of 2 with a step of -1 gives row 0 the number 2 and row 1 the number 1.
    setText("txtFileNum0", QStringLiteral("2"));
    setText("txtFileNum1", QStringLiteral("-1"));
    EXPECT_EQ(column(0), (QStringList{"2.txt", "1.txt"}));
    // Each target is the current name of the other selected row, so neither row is marked, though
    // both names exist on disk.
    EXPECT_EQ(marks(), QList<NameProblem>(2, NameProblem::None));
    click("cmdStart");
    EXPECT_TRUE(prompts.shown.isEmpty());
    EXPECT_EQ(holder(QStringLiteral("1.txt")), QStringLiteral("2.txt"));
    EXPECT_EQ(holder(QStringLiteral("2.txt")), QStringLiteral("1.txt"));
    click("cmdUndo");
    EXPECT_EQ(holder(QStringLiteral("1.txt")), QStringLiteral("1.txt"));
    EXPECT_EQ(holder(QStringLiteral("2.txt")), QStringLiteral("2.txt"));
    // Undoing the swap asks once and then restores both files with no further message.
    EXPECT_EQ(prompts.shown.size(), 1) << "only the question";

    // 1 -> 2, 2 -> 3: the upper row's target is the lower row's current name.
    setText("txtFileNum1", QStringLiteral("1"));
    EXPECT_EQ(column(0), (QStringList{"2.txt", "3.txt"}));
    click("cmdStart");
    EXPECT_EQ(holder(QStringLiteral("2.txt")), QStringLiteral("1.txt"));
    EXPECT_EQ(holder(QStringLiteral("3.txt")), QStringLiteral("2.txt"));
    // Exactly two files remain, so no file was left under any other name along the way.
    EXPECT_EQ(QDir(files).entryList(QDir::Files), (QStringList{"2.txt", "3.txt"}));
    click("cmdUndo");
    EXPECT_EQ(QDir(files).entryList(QDir::Files), (QStringList{"1.txt", "2.txt"}));
    EXPECT_EQ(holder(QStringLiteral("1.txt")), QStringLiteral("1.txt"));
}

// Closing the window while a start or an undo renames stops it before its next file: every
// file has its old name or its new one (none is left parked), the list holds the files not
// reached, with no warning, and the undo takes back only what was renamed.
TEST_F(RenameWindowTest, ClosingWhileRenamingStopsBeforeTheNextFile) {
    // 200 selected files give the job enough renames to be stopped partway.
    QStringList names;
    for (int i = 0; i < 200; ++i)
        names << QStringLiteral("f%1.txt").arg(i, 3, 10, QLatin1Char('0'));
    make(names, names);
    pw::testing::GatedFileSystem gated;
    // Renames now pass through the gated file system, which holds a chosen rename call until letGo
    // is set.
    window->setFileSystem(&gated);
    open();
    setText("txtReFileName", QStringLiteral("[N]_x"));
    // Clicks the button, waits until the held rename is reached, closes the window while the job
    // is held, then releases it; once the job has settled, the window must still be shown and
    // enabled.
    const auto stopAt = [&](const char* button, int rename) {
        gated.gateAt(pw::testing::GatedFileSystem::Call::Rename, rename);
        QTest::mouseClick(child<QPushButton>(QString::fromLatin1(button)), Qt::LeftButton);
        PW_TRY_EXPECT(gated.reached);
        renamer->close();
        gated.letGo = true;
        settle();
        EXPECT_TRUE(renamer->isVisible());
        EXPECT_TRUE(renamer->isEnabled());
    };
    // For each original name exactly one of the old name and its _x name must exist; the originals
    // now missing are returned as renamed.
    const auto renamedNow = [&] {
        QStringList renamed;
        for (const QString& name : names) {
            const bool old = QFile::exists(file(name));
            EXPECT_NE(old, QFile::exists(file(QFileInfo(name).completeBaseName() + QStringLiteral("_x.txt"))))
                << name.toStdString();
            if (!old)
                renamed << name;
        }
        // Counting hidden entries too, the folder holds exactly 200 files.
        EXPECT_EQ(QDir(files).entryList(QDir::Files | QDir::Hidden).size(), names.size()); // none parked
        return renamed;
    };

    // Held at its 50th rename, the start ends with 50 files renamed, 150 rows left, no warning,
    // and 50 pairs in the undo record, with start, undo and reload all enabled.
    stopAt("cmdStart", 50);
    EXPECT_EQ(renamedNow().size(), 50);
    EXPECT_EQ(renamer->list().count(), 150);
    EXPECT_TRUE(prompts.shown.isEmpty());
    EXPECT_EQ(renamer->undoRecord().size(), 50);
    EXPECT_EQ(buttons(), QStringLiteral("+++"));

    // Ok answers the undo question. Held at its 20th rename, the undo leaves 50 - 20 = 30 files
    // renamed, with no prompt besides the question.
    prompts.messageAnswers = {common::MessageAnswer::Ok};
    stopAt("cmdUndo", 20);
    EXPECT_EQ(prompts.shown.size(), 1); // the question only
    EXPECT_EQ(renamedNow().size(), 30);
}

TEST_F(RenameWindowTest, MovingRowsChangesTheirCounters) {
    make({"a.txt", "b.txt", "c.txt"}, {"a.txt", "b.txt", "c.txt"});
    // b.txt is made 1,234,567 bytes so its size cell is easy to follow when the row moves, and the
    // size shows digit grouping.
    writeBytes(file(QStringLiteral("b.txt")), QByteArray(1234567, 'b'));
    open();
    // With the counter in each name, a move shows as renumbering: the counter follows the row's
    // position, not the file.
    setText("txtReFileName", QStringLiteral("[N] ([C])"));
    auto* list = child<QTreeView>(QStringLiteral("lstvReFileNames"));
    const auto select = [&](std::initializer_list<int> rows) {
        list->selectionModel()->clear();
        for (int row : rows)
            list->selectionModel()->select(renamer->list().index(row, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    };
    select({1});
    // Moving b up makes it row 0, so b gets counter 1 and a gets 2; the size cell moves with the
    // file.
    click("cmdListCtrl0");
    EXPECT_EQ(column(0), (QStringList{"b (1).txt", "a (2).txt", "c (3).txt"}));
    EXPECT_EQ(column(2), (QStringList{"1,234,567", "5", "5"}));
    select({0, 1});
    // A selected block that is already at the top cannot move up, so the order stays.
    click("cmdListCtrl0");
    EXPECT_EQ(column(1), (QStringList{"b.txt", "a.txt", "c.txt"})) << "a block at the top stays";
    // Moving down takes the block b, a below c, and the selection follows the rows to 1 and 2.
    click("cmdListCtrl1");
    EXPECT_EQ(column(1), (QStringList{"c.txt", "b.txt", "a.txt"}));
    EXPECT_EQ(list->selectionModel()->selectedRows().size(), 2);
    EXPECT_TRUE(list->selectionModel()->isRowSelected(1, {}));
    EXPECT_TRUE(list->selectionModel()->isRowSelected(2, {}));
}

// Typed key by key, a box keeps what is typed ("1." and "-" stand on the way); its rounding
// applies when the value is taken: focus leaving, Enter, start.
TEST_F(RenameWindowTest, CounterBoxesRoundTypedNumbersWhenTakenAndArrowsStepThem) {
    make({"a.txt"}, {"a.txt"});
    open();
    setText("txtReFileName", QStringLiteral("[C]"));
    // Halves round to even: 1.5 and 2.5 both keep 2, -3.5 keeps -4, -2.5 keeps -2 and 0.5 keeps 0.
    // Text with no leading number keeps 0, while 12abc keeps its leading 12.
    const struct {
        const char* box;
        const char* typed;
        const char* kept;
    } cases[] = {
        {"txtFileNum0", "1.5", "2"},   {"txtFileNum0", "2.5", "2"},    {"txtFileNum0", "-5", "-5"},
        {"txtFileNum0", "-0", "0"},    {"txtFileNum0", "-07", "-7"},   {"txtFileNum0", "1.", "1"},
        {"txtFileNum0", "abc", "0"},   {"txtFileNum0", "12abc", "12"}, {"txtFileNum0", "", "0"},
        {"txtFileNum0", "-3.5", "-4"}, {"txtFileNum1", "-2.5", "-2"},  {"txtFileNum1", "0.5", "0"},
    };
    for (const auto& c : cases) {
        auto* box = child<QLineEdit>(QString::fromLatin1(c.box));
        box->selectAll();
        // Select all and Backspace empty the box through key events, so the box sees only typed
        // input.
        QTest::keyClick(box, Qt::Key_Backspace);
        QTest::keyClicks(box, QString::fromLatin1(c.typed));
        EXPECT_EQ(box->text(), QString::fromLatin1(c.typed)) << c.box << " " << c.typed;
        leave(box);
        EXPECT_EQ(box->text(), QString::fromLatin1(c.kept)) << c.box << " " << c.typed;
        // With the rule [C] and one row, the start box is the whole name; the step box changes
        // nothing with a single row.
        if (box->objectName() == QStringLiteral("txtFileNum0")) {
            EXPECT_EQ(column(0).first(), QString::fromLatin1(c.kept) + QStringLiteral(".txt")) << c.typed;
        }
    }
    auto* start = child<QLineEdit>(QStringLiteral("txtFileNum0"));
    // While "1." stands the preview already counts with what the box will keep.
    start->clear();
    QTest::keyClicks(start, QStringLiteral("1.5"));
    // The preview already counts from 2 while the box still shows 1.5.
    EXPECT_EQ(column(0).first(), QStringLiteral("2.txt"));

    // From 99998, two clicks on the up arrow end at 99999: the first adds one, and the second
    // stays at that top value.
    start->setText(QStringLiteral("99998"));
    for (int i = 0; i < 2; ++i)
        QTest::mouseClick(child<QToolButton>(QStringLiteral("udFileNum0Up")), Qt::LeftButton);
    EXPECT_EQ(start->text(), QStringLiteral("99999"));
    // Digits item 5 pads the counter to six places, giving 099999.
    child<QComboBox>(QStringLiteral("cbFileNum"))->setCurrentIndex(5);
    EXPECT_EQ(column(0).first(), QStringLiteral("099999.txt"));
}

TEST_F(RenameWindowTest, EnterOrStartTakesTheTypedCounterRounded) {
    make({"a.txt", "b.txt"}, {"a.txt", "b.txt"});
    open();
    // The counter follows n directly: row 0 gets the start, and row 1 gets the start plus the
    // step.
    setText("txtReFileName", QStringLiteral("n[C]"));
    auto* start = child<QLineEdit>(QStringLiteral("txtFileNum0"));
    auto* step = child<QLineEdit>(QStringLiteral("txtFileNum1"));
    start->clear();
    QTest::keyClicks(start, QStringLiteral("1.5"));
    step->clear();
    QTest::keyClicks(step, QStringLiteral("-3"));
    // Start takes the typed values: 1.5 becomes 2 in the box and -3 stays, so one file becomes n2
    // and the other becomes 2 - 3, n-1.
    click("cmdStart");
    EXPECT_EQ(start->text(), QStringLiteral("2"));
    EXPECT_EQ(step->text(), QStringLiteral("-3"));
    EXPECT_EQ(QDir(files).entryList(QDir::Files), (QStringList{"n-1.txt", "n2.txt"}));

    // After reload, 3.5 typed and taken by Enter becomes 4. The first row gets 4 and the other 4 -
    // 3 = 1, so the folder holds n1 and n4.
    click("cmdReload");
    start->clear();
    QTest::keyClicks(start, QStringLiteral("3.5"));
    QTest::keyClick(start, Qt::Key_Return); // the default button starts
    settle();
    EXPECT_EQ(start->text(), QStringLiteral("4"));
    EXPECT_EQ(QDir(files).entryList(QDir::Files), (QStringList{"n1.txt", "n4.txt"}));
}

TEST_F(RenameWindowTest, TokenButtonsMenusAndPresetsAppendTheirTokens) {
    make({"a.txt"}, {"a.txt"});
    open();
    auto* name = child<QLineEdit>(QStringLiteral("txtReFileName"));
    name->clear();
    click("cmdTokenN");
    click("cmdTokenC");
    // Looks for the caption among a menu's items and one level of submenus, triggers the first
    // match, and fails naming the caption if none matches.
    const auto pick = [&](const char* menu, const QString& caption) {
        for (QAction* action : child<QMenu>(QString::fromLatin1(menu))->actions()) {
            if (action->text() == caption) {
                action->trigger();
                return;
            }
            if (action->menu()) {
                for (QAction* inner : action->menu()->actions()) {
                    if (inner->text() == caption) {
                        inner->trigger();
                        return;
                    }
                }
            }
        }
        ADD_FAILURE() << caption.toStdString();
    };
    pick("mnuDate", QStringLiteral("[D.Mh] 时"));
    pick("mnuSize", QStringLiteral("[S.A] <自动>"));
    pick("mnuMedia", QStringLiteral("[M.IG] 流派"));
    pick("mnuOther", QStringLiteral("[O.AE] 加密(NTFS)"));
    pick("mnuOther", QStringLiteral("[O.T] 文件类型"));
    // Each button and menu item appends its token at the end of the box, in the order they were
    // used.
    EXPECT_EQ(name->text(), QStringLiteral("[N][C][D.Mh][S.A][M.IG][O.AE][O.T]"));
    EXPECT_EQ(child<QMenu>(QStringLiteral("mnuSize"))->defaultAction()->text(),
              QStringLiteral("[S.A] <自动>"));
    auto* ext = child<QLineEdit>(QStringLiteral("txtReExtName"));
    // The extension box starts with [E], so the counter button makes it [E][C].
    click("cmdTokenExtC");
    EXPECT_EQ(ext->text(), QStringLiteral("[E][C]"));

    // Ten presets; triggering one replaces the whole name rule instead of appending to it.
    const QList<QAction*> presets = child<QMenu>(QStringLiteral("mnuPresets"))->actions();
    ASSERT_EQ(presets.size(), 10);
    presets[4]->trigger();
    EXPECT_EQ(name->text(), QStringLiteral("[M.IN] - [M.IA]"));
    presets[3]->trigger();
    EXPECT_EQ(name->text(), QStringLiteral("[N] [S.A]"));
    // With [N] [S.A] and the extension [E][C], the one row's name is a, a space, the automatic
    // size text for five bytes, then .txt followed by counter 1.
    EXPECT_EQ(column(0).first(), QStringLiteral("a 5 字节.txt1"));
}

TEST_F(RenameWindowTest, TheHelpLabelOpensTheTipsAtTheTipOnBrackets) {
    // The tips file is written before the window opens, because the help label's tooltip, the
    // second tip's title with a question mark, comes from it.
    writeBytes(session.installation().installPath(QStringLiteral("Tips.tip")),
               QStringLiteral("第一条\\\\\\\\一\n如何输入\"[]\"\\\\\\\\写成 \\[ 和 \\]\n").toUtf8());
    make({"a.txt"}, {"a.txt"});
    open();
    auto* help = child<QLabel>(QStringLiteral("lblHelp"));
    EXPECT_EQ(help->toolTip(), QStringLiteral("如何输入\"[]\"?"));
    QString shownTitle;
    // The tips window opens modally from the signal. This zero timer runs inside its event loop,
    // records the tip shown and rejects the dialog, so the emit can return.
    QTimer::singleShot(0, [&] {
        auto* tips = qobject_cast<prefs::TipsWindow*>(QApplication::activeModalWidget());
        ASSERT_NE(tips, nullptr);
        shownTitle = tips->book().title(tips->shownIndex());
        tips->reject();
    });
    emit help->linkActivated(QStringLiteral("tip"));
    EXPECT_EQ(shownTitle, QStringLiteral("如何输入\"[]\""));
}

TEST_F(RenameWindowTest, SchemesSaveLoadAndTravelThroughFiles) {
    make({"a.txt"}, {"a.txt"});
    open();
    // The scheme file in the config folder does not exist yet when the test starts.
    const QString fixed = session.installation().configPath(QStringLiteral("ReFileName.cfg"));
    chooseScheme(3);
    EXPECT_EQ(prompts.shown.last().text, QStringLiteral("保存/加载失败!\n文件错误"));
    EXPECT_EQ(prompts.shown.last().title, QStringLiteral("错误"));
    EXPECT_TRUE(QFile::exists(fixed)) << "a missing scheme file is created empty";

    // Saving writes 32 bytes for the default rules, reports success and sets the combo back to its
    // first item.
    chooseScheme(2);
    EXPECT_EQ(readBytes(fixed).size(), 32);
    EXPECT_EQ(prompts.shown.last().text, QStringLiteral("保存成功!"));
    EXPECT_EQ(child<QComboBox>(QStringLiteral("cbSaveConfig"))->currentIndex(), 0);

    setText("txtReFileName", QStringLiteral("新[C]"));
    setText("txtFileNum0", QStringLiteral("40000"));
    child<QComboBox>(QStringLiteral("cbCase"))->setCurrentIndex(2);
    const QString exported = dir.filePath(QStringLiteral("exported.scheme"));
    prompts.fileAnswers = {exported};
    chooseScheme(4);
    EXPECT_EQ(prompts.shown.last().title, QStringLiteral("保存到文件"));
    // decodeScheme reads the exported bytes back with the session's code page; an empty optional
    // would mean they failed to decode.
    const std::optional<SchemeRecord> saved = decodeScheme(readBytes(exported), session.codePage());
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->nameRule, QStringLiteral("新[C]"));
    EXPECT_EQ(saved->counterStart, 0) << "beyond 16 bits";
    EXPECT_EQ(saved->caseIndex, 2);

    // Item 1 brings back the default rules: [N] and the first case item.
    chooseScheme(1);
    EXPECT_EQ(child<QLineEdit>(QStringLiteral("txtReFileName"))->text(), QStringLiteral("[N]"));
    EXPECT_EQ(child<QComboBox>(QStringLiteral("cbCase"))->currentIndex(), 0);

    // A stored list index outside the list leaves that box alone.
    SchemeRecord odd = *saved;
    // Digits index 12 lies past the combo's items, so the load leaves that combo at the 2 set
    // below, while the rule and the counter start of 7 are loaded.
    odd.digitsIndex = 12;
    odd.counterStart = 7;
    writeBytes(exported, encodeScheme(odd, session.codePage()));
    child<QComboBox>(QStringLiteral("cbFileNum"))->setCurrentIndex(2);
    prompts.fileAnswers = {exported};
    chooseScheme(5);
    EXPECT_EQ(prompts.shown.last().text, QStringLiteral("加载成功!"));
    EXPECT_EQ(child<QLineEdit>(QStringLiteral("txtReFileName"))->text(), QStringLiteral("新[C]"));
    EXPECT_EQ(child<QLineEdit>(QStringLiteral("txtFileNum0"))->text(), QStringLiteral("7"));
    EXPECT_EQ(child<QComboBox>(QStringLiteral("cbFileNum"))->currentIndex(), 2);
    // Digits item 2 pads the counter to three places, giving 007.
    EXPECT_EQ(column(0).first(), QStringLiteral("新007.txt"));

    const int before = int(prompts.shown.size());
    // With no file answer queued, the prompt is cancelled; only the file prompt itself is added,
    // with no load message after it.
    chooseScheme(5); // cancelled
    EXPECT_EQ(prompts.shown.size(), before + 1);
}

TEST_F(RenameWindowTest, TheLastRulesComeBackSilentlyWhenAutomaticSavingIsOn) {
    session.config().AutoSaveRenConfig = core::kTrue;
    make({"a.txt"}, {"a.txt"});
    open();
    setText("txtReFileName", QStringLiteral("[N]_[C]"));
    // Closing writes the rules to the scheme file, whose bytes must equal a default record with
    // only the name rule changed.
    click("cmdClose");
    const QString fixed = session.installation().configPath(QStringLiteral("ReFileName.cfg"));
    SchemeRecord expected;
    expected.nameRule = QStringLiteral("[N]_[C]");
    EXPECT_EQ(readBytes(fixed), encodeScheme(expected, session.codePage()));

    // A new window reads the saved rules back without any prompt, so the preview uses [N]_[C] at
    // once: a_1.txt.
    open();
    EXPECT_EQ(child<QLineEdit>(QStringLiteral("txtReFileName"))->text(), QStringLiteral("[N]_[C]"));
    EXPECT_EQ(column(0).first(), QStringLiteral("a_1.txt"));
    EXPECT_TRUE(prompts.shown.isEmpty());

    // An emptied scheme file fails silently, and the defaults stay.
    writeBytes(fixed, QByteArray());
    open();
    EXPECT_EQ(child<QLineEdit>(QStringLiteral("txtReFileName"))->text(), QStringLiteral("[N]"));
    EXPECT_TRUE(prompts.shown.isEmpty());
}

} // namespace

// Times one move-up click over 500 rows and over 5000 rows, with every other row selected, and
// requires the time to grow by no more than kLinearGrowthLimit when the list grows tenfold.
TEST_F(RenameWindowTest, MovingEveryOtherRowUpGrowsLinearlyWithTheList) {
    QStringList names;
    for (int i = 0; i < 5000; ++i)
        names << QStringLiteral("f%1.txt").arg(i, 5, 10, QLatin1Char('0'));
    for (const QString& name : names)
        writeBytes(file(name), QByteArray());
    ASSERT_TRUE(window->goToFolder(files));
    const auto timeMove = [&](int rows) {
        browser::FileListModel& list = window->browser().files();
        // Selects the first rows of the main list, so each timed window lists exactly that many
        // files; open replaces the previous window.
        list.setSelection([rows](int row, bool) { return row < rows; });
        open();
        auto* view = child<QTreeView>(QStringLiteral("lstvReFileNames"));
        QItemSelection scattered;
        // Odd rows 1, 3, 5 and so on are selected across all five columns, so each of them moves
        // above the even row before it.
        for (int row = 1; row < rows; row += 2)
            scattered.select(renamer->list().index(row, 0), renamer->list().index(row, 4));
        view->selectionModel()->select(scattered, QItemSelectionModel::ClearAndSelect);
        const double start = pw::test::processSeconds();
        QTest::mouseClick(child<QPushButton>(QStringLiteral("cmdListCtrl0")), Qt::LeftButton);
        const double seconds = pw::test::processSeconds() - start;
        // The first four old names must read 1, 0, 3, 2, and the selection must stay on rows/2
        // rows, 250 for a 500-row list.
        EXPECT_EQ(column(1).mid(0, 4), (QStringList{names[1], names[0], names[3], names[2]}));
        EXPECT_EQ(view->selectionModel()->selectedRows().size(), rows / 2);
        return seconds;
    };
    // Each size is timed three times and the fastest run is kept, which damps the noise of other
    // work on the machine.
    double small = 1e300, large = 1e300;
    for (int round = 0; round < 3; ++round) {
        small = std::min(small, timeMove(500));
        large = std::min(large, timeMove(5000));
    }
    EXPECT_LE(large / small, pw::test::kLinearGrowthLimit);
}

// The renames are the work of a start: once the last one is done, the window answers (the list
// shown again, the undo ready, the main window's list read again) within a second of work for
// 10,000 names, and what it does after them grows in step with the names.
TEST_F(RenameWindowTest, AStartOfTenThousandNamesAnswersWithinASecondOfItsLastRename) {
    // Overrides the file system's refusal hook to note the time of each rename call; the hook
    // returns 0 for every call.
    class TimedFileSystem : public platform::PosixFileSystem {
    public:
        // Atomic because the job writes it during the renames and the test reads it afterwards.
        std::atomic<double> lastRename{0};

    protected:
        int refusal(Call call, unsigned) override {
            if (call == Call::Rename)
                lastRename = pw::test::processSeconds();
            return 0;
        }
    } timed;
    window->setFileSystem(&timed);
    // Fills a new folder with count empty files, renames them all through the window, and returns
    // the seconds from the last rename to the end of settle.
    const auto answerAfterLastRename = [&](int count) {
        const QString folder = files + QStringLiteral("/n%1").arg(count);
        QDir().mkpath(folder);
        for (int i = 0; i < count; ++i) {
            // Files are made with plain POSIX calls, and O_EXCL makes a call fail instead of
            // reusing a name that is already in the folder.
            const QByteArray name = QFile::encodeName(folder) + "/f" + QByteArray::number(i) + ".txt";
            ::close(::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644));
        }
        EXPECT_TRUE(window->goToFolder(folder));
        window->browser().files().setSelection([](int, bool) { return true; });
        open();
        EXPECT_EQ(renamer->list().count(), count);
        // n[N] puts n before each old name, so every row's new name differs from its old one.
        setText("txtReFileName", QStringLiteral("n[N]"));
        const QStringList newNames = column(0);
        const QStringList oldNames = column(1);
        QTest::mouseClick(child<QPushButton>(QStringLiteral("cmdStart")), Qt::LeftButton);
        settle();
        const double seconds = pw::test::processSeconds() - timed.lastRename;
        EXPECT_TRUE(renamer->isEnabled());
        EXPECT_EQ(renamer->list().count(), 0);
        // Only the first and the last row are checked on disk.
        for (const int row : {0, count - 1}) {
            EXPECT_TRUE(QFile::exists(folder + u'/' + newNames[row])) << newNames[row].toStdString();
            EXPECT_FALSE(QFile::exists(folder + u'/' + oldNames[row])) << oldNames[row].toStdString();
        }
        // The window is freed before the next, larger folder.
        renamer.reset();
        return seconds;
    };
    const double small = answerAfterLastRename(1000);
    const double large = answerAfterLastRename(10000);
    // Both times are stored as test properties, in milliseconds.
    RecordProperty("answer_ms_1000", int(small * 1000));
    RecordProperty("answer_ms_10000", int(large * 1000));
    EXPECT_LT(large, 1.0);
    // The smaller time is floored at 0.02 seconds so a near-zero run cannot swell the ratio; 0.005
    // s and 0.3 s give 0.3 / 0.02 = 15.
    EXPECT_LE(large / std::max(small, 0.02), pw::test::kLinearGrowthLimit)
        << small << " s, " << large << " s";
}
