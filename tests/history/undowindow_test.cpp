// The undo history through the real main window, offscreen: each file command of the menus
// and drops is done, undone with "撤销" (Ctrl+Z) and the tree is byte-exact as before, then done
// again; the history window undoes a chosen command and every newer one; the delete
// questions say that they cannot be undone.
#include "browser/ui/mainwindow.h"
#include "common/filenames.h"
#include "core/ui/jobrunner.h"
#include "fileops/ui/filecommandsui.h"
#include "history/ui/undohistorywindow.h"
#include "history/undohistory.h"
#include "support/bytenames.h"
#include "support/mainwindowfixture.h"
#include "support/qtwait.h"
#include "support/recordingprogressbox.h"
#include "support/testfiles.h"
#include "treesnapshot.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QKeyEvent>
#include <QListView>
#include <QMimeData>
#include <QStandardPaths>
#include <QTreeWidget>
#include <QUrl>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace pw;
using common::MessageAnswer;
using pw::testing::treeSnapshot;
using pw::testing::writeBytes;

namespace {

// Checks through PW_TRY_EXPECT that this window's job queue is no longer busy, so a command's file
// work has finished before the tree or the history is looked at; every trigger and drop ends with
// it.
void settle(QWidget* window) {
    const core::JobQueue& jobs = core::windowJobs(window);
    PW_TRY_EXPECT(!jobs.isBusy());
}

// Each test starts in src of a fresh tree under work: two text files, a sub folder with one file,
// a read-only file under a GBK byte name, and an empty dst, with the undo and file commands on a
// shown main window.
class UndoWindowTest : public pw::testing::MainWindowFixture {
protected:
    void SetUp() override {
        makeFolders({"work/src/sub", "work/dst"});
        work = dir.filePath(QStringLiteral("work"));
        src = work + "/src";
        dst = work + "/dst";
        writeBytes(dir.filePath(QStringLiteral("inst/Temp/Del.del")), {});
        writeBytes(src + "/a.txt", "A-content");
        writeBytes(src + "/b.txt", "B-content");
        writeBytes(src + "/sub/x.txt", "X-content");
        // A name in GBK bytes, read-only, with its own time.
        const QByteArray gbk = common::bytesFromName(src) + '/' + pw::testing::gbkName();
        ASSERT_TRUE(pw::testing::writeByteFile(gbk, "GBK-content"));
        ::chmod(gbk.constData(), 0444);
        // gbkShown is the name as the file list shows it, which select() compares against.
        gbkShown = common::nameFromBytes(pw::testing::gbkName());
        openWindow(nullptr, &box);
        history::installUndoCommands(*window);
        fileops::installFileCommands(*window);
        window->show();
        // An ASSERT in SetUp stops the test when src cannot be opened, rather than running every
        // case in the wrong folder.
        ASSERT_TRUE(window->goToFolder(src));
    }
    void TearDown() override {
        pw::testing::removeByteTree(common::bytesFromName(work));
        // The copies undone went to the trash; their GBK names are beyond the temporary folder's own
        // cleaning.
        pw::testing::removeByteTree(
            common::bytesFromName(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                                  QStringLiteral("/Trash")));
        MainWindowFixture::TearDown();
    }
    // Selects exactly the rows whose names are listed; the count check fails when a listed name is
    // not in the current folder, e.g. two names with one absent gives 1 against 2.
    void select(const QStringList& names) {
        browser::FileListModel& files = window->browser().files();
        files.setSelection([&](int row, bool) { return names.contains(files.name(row)); });
        ASSERT_EQ(window->browser().selFileCount(), names.size());
    }
    // Makes the folder the current row of the FileDir list, which the folder commands then act on;
    // a path not in the list fails the test instead of leaving the old row current.
    void highlight(const QString& folder) {
        auto* list = window->findChild<QListView*>(QStringLiteral("FileDir"));
        const browser::FolderListModel& folders = window->browser().folders();
        for (int row = 0; row < folders.count(); ++row) {
            if (folders.path(row) == folder) {
                list->setCurrentIndex(list->model()->index(row, 0));
                return;
            }
        }
        FAIL() << "not in the folder list: " << folder.toStdString();
    }
    // Fails when the command is missing or disabled, so a case cannot pass by doing nothing;
    // settle() then waits out the job it started.
    void trigger(const char* name) {
        QAction* action = window->command(QString::fromLatin1(name));
        ASSERT_TRUE(action && action->isEnabled()) << name;
        action->trigger();
        settle(window.get());
    }
    // Plays a whole drag onto the file list's viewport, enter then move then drop, in the order a
    // real drag delivers them; the held keys pick the action, and the cases use none for copy,
    // Shift for move and Shift with Ctrl for a link.
    void dropWithKeys(const QStringList& paths, Qt::KeyboardModifiers keys) {
        QWidget* target = window->findChild<QListView*>(QStringLiteral("FileFile"))->viewport();
        QMimeData data;
        QList<QUrl> urls;
        for (const QString& p : paths)
            urls.append(QUrl::fromLocalFile(p));
        data.setUrls(urls);
        const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
        const QPoint at(5, 5);
        QDragEnterEvent enter(at, offered, &data, Qt::LeftButton, keys);
        QCoreApplication::sendEvent(target, &enter);
        QDragMoveEvent move(at, offered, &data, Qt::LeftButton, keys);
        QCoreApplication::sendEvent(target, &move);
        QDropEvent drop(QPointF(at), offered, &data, Qt::LeftButton, keys);
        QCoreApplication::sendEvent(target, &drop);
        // Pending events run before settle() checks the queue, so work posted by the drop is
        // counted.
        QCoreApplication::processEvents();
        settle(window.get());
    }
    // Dereferences the active history without a check; the tests rely on installUndoCommands in
    // SetUp having made one.
    history::UndoHistory& undoHistory() { return *history::activeHistory(); }

    pw::testing::RecordingProgressBox box;
    QString work, src, dst, gbkShown;
};

} // namespace

TEST_F(UndoWindowTest, EachCommandIsUndoneByTheFileMenuAndCanBeDoneAgain) {
    // Each case does one command starting from src; the loop below runs it, undoes it, and runs it
    // again.
    const struct Case {
        const char* name;
        std::function<void()> run;
    } cases[] = {
        {"file copy",
         [&] {
             select({"a.txt", gbkShown});
             prompts.folderAnswers = {dst};
             trigger("mnuFileCopy");
         }},
        {"file move",
         [&] {
             select({"a.txt", gbkShown});
             prompts.folderAnswers = {dst};
             trigger("mnuFileRemove");
         }},
        {"folder copy",
         [&] {
             highlight(src + "/sub");
             prompts.folderAnswers = {dst};
             trigger("mnuFolderCopy");
         }},
        {"folder move",
         [&] {
             highlight(src + "/sub");
             prompts.folderAnswers = {dst};
             trigger("mnuFolderRemove");
         }},
        {"paste of a copy",
         [&] {
             select({"a.txt", gbkShown});
             trigger("mnuFileClipCopy");
             ASSERT_TRUE(window->goToFolder(dst));
             trigger("mnuFilePaste");
         }},
        {"paste of a cut",
         [&] {
             select({"b.txt", gbkShown});
             trigger("mnuFileClipCut");
             ASSERT_TRUE(window->goToFolder(dst));
             trigger("mnuFilePaste");
         }},
        {"paste beside itself",
         [&] {
             // Copied and pasted in src itself, so the pasted copy lands next to its original.
             select({"a.txt"});
             trigger("mnuFileClipCopy");
             trigger("mnuFilePaste");
         }},
        {"drop copy",
         [&] {
             ASSERT_TRUE(window->goToFolder(dst));
             dropWithKeys({src + "/a.txt", src + "/sub"}, Qt::NoModifier);
         }},
        {"drop move",
         [&] {
             ASSERT_TRUE(window->goToFolder(dst));
             dropWithKeys({src + "/a.txt", src + "/sub"}, Qt::ShiftModifier);
         }},
        {"drop link",
         [&] {
             ASSERT_TRUE(window->goToFolder(dst));
             dropWithKeys({src + "/a.txt"}, Qt::ShiftModifier | Qt::ControlModifier);
         }},
        {"trash files",
         [&] {
             select({"b.txt", gbkShown});
             trigger("mnuFileTrash");
         }},
        {"trash folder",
         [&] {
             highlight(src + "/sub");
             trigger("mnuFolderTrash");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts in src, whatever folder the previous case ended in.
        ASSERT_TRUE(window->goToFolder(src));
        const auto before = treeSnapshot(common::bytesFromName(work));
        const size_t entries = undoHistory().commands().size();
        c.run();
        // after is taken with false, as is the later snapshot it is compared to.
        const auto after = treeSnapshot(common::bytesFromName(work), false);
        // A command that changed nothing would let the undo check below pass without undoing
        // anything.
        ASSERT_NE(treeSnapshot(common::bytesFromName(work)), before);
        // Exactly one history entry per command, whether it handled one file or several.
        ASSERT_EQ(undoHistory().commands().size(), entries + 1);
        // Cleared so prompts.shown[0] is the undo's question.
        prompts.shown.clear();
        // Read before the undo, for the step count the last prompt must report.
        const int done = undoHistory().commands().back().doneCount();
        EXPECT_EQ(undoHistory().commands().back().stateText(), QStringLiteral("完成"));
        trigger("mnuFileUndo");
        ASSERT_GE(prompts.shown.size(), 2);
        EXPECT_TRUE(prompts.shown[0].text.startsWith(QStringLiteral("确定要撤销以下命令吗?")));
        EXPECT_EQ(prompts.shown.last().text, QStringLiteral("已撤销 %1 个步骤。").arg(done));
        EXPECT_EQ(treeSnapshot(common::bytesFromName(work)), before);
        EXPECT_EQ(undoHistory().commands().back().stateText(), QStringLiteral("已撤销"));
        // Done again after its undo, as the first time.
        ASSERT_TRUE(window->goToFolder(src));
        // The repeat must give the same tree as the first run, so anything the undo left behind
        // shows as a difference.
        c.run();
        EXPECT_EQ(treeSnapshot(common::bytesFromName(work), false), after);
        // The repeat is undone too, leaving the tree as it was for the next case.
        trigger("mnuFileUndo");
        EXPECT_EQ(treeSnapshot(common::bytesFromName(work)), before);
    }
}

TEST_F(UndoWindowTest, CtrlZUndoesAndTheHistoryWindowUndoesTheChosenAndEveryNewerOne) {
    // Two moves from src to dst and then the GBK file trashed: three history entries, the trash
    // newest.
    const auto before = treeSnapshot(common::bytesFromName(work));
    for (const char* name : {"a.txt", "b.txt"}) {
        select({QString::fromLatin1(name)});
        prompts.folderAnswers = {dst};
        trigger("mnuFileRemove");
        ASSERT_TRUE(window->goToFolder(src));
    }
    select({gbkShown});
    trigger("mnuFileTrash");
    // Ctrl+Z: the newest only.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier);
    // Sent to the file list instead of going through trigger(), so the shortcut itself is tested.
    QApplication::sendEvent(window->findChild<QListView*>(QStringLiteral("FileFile")), &press);
    settle(window.get());
    // Only the trash was undone: the GBK file is back in src and b.txt is still in dst.
    EXPECT_TRUE(pw::testing::byteFileExists(common::bytesFromName(src) + '/' + pw::testing::gbkName()));
    EXPECT_TRUE(QFile::exists(dst + "/b.txt"));

    // The window lists the history newest first: row 0 the undone trash, row 1 the b.txt move, row
    // 2 the a.txt move.
    history::UndoHistoryWindow dialog(*window, undoHistory(), window.get());
    QTreeWidget& list = dialog.list();
    ASSERT_EQ(list.topLevelItemCount(), 3);
    EXPECT_EQ(list.topLevelItem(0)->text(1), QStringLiteral("移到回收站"));
    EXPECT_EQ(list.topLevelItem(0)->text(4), QStringLiteral("已撤销"));
    EXPECT_EQ(list.topLevelItem(1)->text(3), QStringLiteral("b.txt"));
    EXPECT_EQ(list.topLevelItem(2)->text(4), QStringLiteral("完成"));
    // The oldest move chosen: it and the newer move are undone, newest first, after the question.
    list.setCurrentItem(list.topLevelItem(2));
    prompts.shown.clear();
    dialog.undoChosen();
    settle(window.get());
    ASSERT_GE(prompts.shown.size(), 2);
    const QString question = prompts.shown[0].text;
    // Newest first in the question means b.txt is named before a.txt.
    EXPECT_LT(question.indexOf(QStringLiteral("b.txt")), question.indexOf(QStringLiteral("a.txt")));
    EXPECT_EQ(question.count(QStringLiteral("文件移动")), 2);
    // With both moves undone now and the trash undone earlier, the tree equals the first snapshot.
    EXPECT_EQ(treeSnapshot(common::bytesFromName(work)), before);
    EXPECT_EQ(list.topLevelItem(2)->text(4), QStringLiteral("已撤销"));
    // Nothing left to undo: said, nothing done.
    prompts.shown.clear();
    trigger("mnuFileUndo");
    // Exactly one prompt, the notice, with no question before it.
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_EQ(prompts.shown[0].text, QStringLiteral("没有可以撤销的命令。"));
}

TEST_F(UndoWindowTest, DeleteQuestionsSayTheyCannotBeUndone) {
    // One Cancel for each of the four delete questions, so nothing is deleted.
    prompts.messageAnswers = {MessageAnswer::Cancel, MessageAnswer::Cancel, MessageAnswer::Cancel,
                              MessageAnswer::Cancel};
    select({"a.txt"});
    trigger("mnuFileDel");
    trigger("mnuFileDelete");
    highlight(src + "/sub");
    trigger("mnuFolderDel");
    trigger("mnuFolderDelete");
    ASSERT_EQ(prompts.shown.size(), 4);
    for (const auto& shown : prompts.shown)
        EXPECT_TRUE(shown.text.endsWith(QStringLiteral("\n此操作不能撤销"))) << shown.text.toStdString();
    EXPECT_EQ(prompts.shown[0].text, QStringLiteral("确定要删除选择的文件吗?\n此操作不能撤销"));
    // The Cancel answers left the file in place.
    EXPECT_TRUE(QFile::exists(src + "/a.txt"));
}
