/*
 * Tests the trash window against a trash folder inside the fixture's temporary directory. Each
 * test moves files into it through a TrashBin, reloads the window and waits until it is idle. It
 * then drives restore, permanent deletion, emptying, paste, drop and the drive list. Results are
 * checked on disk, in the prompts the fixture recorded and in the file log. SetUp builds the
 * TrashWindow around a places function rooted at homeTrash(), and TearDown destroys it before the
 * fixture's own teardown, then removes the temporary tree by bytes.
 */
#include "browser/trashmodel.h"
#include "browser/ui/mainwindow.h"
#include "browser/ui/trashwindow.h"
#include "core/jobs/job.h"
#include "core/platform/posix/posixfilesystem.h"
#include "core/platform/trash.h"
#include "support/bytenames.h"
#include "support/mainwindowfixture.h"
#include "support/qtwait.h"
#include "support/testfiles.h"

#include <QComboBox>
#include <QDir>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace pw;
using browser::TrashModel;
using browser::TrashWindow;
using pw::testing::readBytes;
using pw::testing::writeBytes;

namespace {

class TrashWindowTest : public pw::testing::MainWindowFixture {
protected:
    void SetUp() override {
        // Logging is switched on so that fileLog() holds the "成功 还原" line that the restore test
        // looks for.
        session.config().WriteLog = core::kTrue;
        openWindow();
        // Every doc() path lies under docs, so the folder column for a trashed doc("a.txt") is
        // expected to show this folder.
        QDir().mkpath(dir.filePath(QStringLiteral("docs")));
        // The window asks this lambda for its trash places; pointing it at homeTrash() makes the
        // tests see the trash they filled themselves.
        trash = std::make_unique<TrashWindow>(*window,
                                              [this] { return platform::userTrashPlaces(homeTrash(), {}); });
    }
    void TearDown() override {
        // The TrashWindow was built on *window, so it is destroyed before the fixture's teardown
        // runs.
        trash.reset();
        MainWindowFixture::TearDown();
        // Qt cannot remove names that are not UTF-8.
        pw::testing::removeByteTree(common::bytesFromName(dir.path()));
    }
    // TrashBin keeps its content under this folder; the tests later look into its files and info
    // subfolders.
    QString homeTrash() const { return dir.filePath(QStringLiteral("data/Trash")); }
    QString doc(const QString& name) const { return dir.filePath(QStringLiteral("docs/") + name); }
    // Creates missing parent folders, writes the bytes and moves the file with a fresh TrashBin on
    // fs. A failing ASSERT here returns from this helper only, and the calling test goes on.
    void trashFile(const QString& path, const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        writeBytes(path, bytes);
        platform::TrashBin bin(homeTrash(), fs);
        ASSERT_TRUE(bin.moveToTrash(path));
    }
    void reloadAndWait() {
        // Reloading runs in the background: waiting until isWorking() is false lets the model fill
        // before rows are read.
        trash->reload();
        PW_TRY_EXPECT(!trash->isWorking());
    }
    // Linear search by the shown item name; -1 when no row has it.
    int rowOf(const QString& name) const {
        for (int row = 0; row < trash->model().rowCount(); ++row)
            if (trash->model().item(row).name == name)
                return row;
        return -1;
    }

    // The file system for TrashBin moves, and the one handed back to the window once the
    // cancelling test is done.
    platform::PosixFileSystem fs;
    std::unique_ptr<TrashWindow> trash;
};

TEST_F(TrashWindowTest, ListsNamesAsTheFileListShowsThemWithPlaceDateAndSize) {
    trashFile(doc(QStringLiteral("a.txt")), "12345");
    const QByteArray gbkPath = pw::testing::bytePath(doc(QStringLiteral("sub")), pw::testing::gbkName());
    QDir().mkpath(doc(QStringLiteral("sub")));
    ASSERT_TRUE(pw::testing::writeByteFile(gbkPath, "gbk"));
    platform::TrashBin bin(homeTrash(), fs);
    ASSERT_TRUE(bin.moveToTrash(common::nameFromBytes(gbkPath)));
    reloadAndWait();
    TrashModel& model = trash->model();
    // One plain file and one whose name is in GBK bytes, each moved to the trash once.
    ASSERT_EQ(model.rowCount(), 2);
    const int a = rowOf(QStringLiteral("a.txt"));
    const int gbk = rowOf(common::nameFromBytes(pw::testing::gbkName()));
    ASSERT_GE(a, 0);
    ASSERT_GE(gbk, 0);
    EXPECT_EQ(model.index(a, TrashModel::FolderColumn).data().toString(),
              dir.filePath(QStringLiteral("docs")));
    EXPECT_FALSE(model.index(a, TrashModel::DateColumn).data().toString().isEmpty());
    // "12345" is five bytes.
    EXPECT_EQ(model.index(a, TrashModel::SizeColumn).data().toString(), QStringLiteral("5 字节"));
    EXPECT_EQ(model.index(gbk, TrashModel::NameColumn).data().toString(), QStringLiteral("gbk_中文.txt"));
    // The role tells which byte form the name was stored in; here GBK, also named in the tooltip.
    EXPECT_EQ(model.index(gbk, TrashModel::NameColumn).data(TrashModel::NameFormRole).toInt(),
              int(common::NameForm::Gbk));
    EXPECT_TRUE(model.index(gbk, TrashModel::NameColumn).data(Qt::ToolTipRole).toString().contains("GBK"));
    // Two items of 5 and 3 bytes ("12345" and "gbk") make 8 bytes.
    EXPECT_EQ(trash->statusText(), browser::trashSummary(2, 8));
}

TEST_F(TrashWindowTest, RestoresAskingForAnotherNameWhenTheOriginalIsTaken) {
    trashFile(doc(QStringLiteral("deep/a.txt")), "trashed a");
    trashFile(doc(QStringLiteral("b.txt")), "trashed b");
    // Removing deep makes restoring a.txt recreate its folder; rewriting b.txt takes b's original
    // name.
    ASSERT_TRUE(QDir(doc(QStringLiteral("deep"))).removeRecursively());
    writeBytes(doc(QStringLiteral("b.txt")), "new b");
    reloadAndWait();
    // The only answer queued is for b, since a.txt goes back without a question.
    prompts.inputAnswers = {QStringLiteral("b again.txt")};
    trash->selectRows({rowOf(QStringLiteral("a.txt")), rowOf(QStringLiteral("b.txt"))});
    trash->findChild<QPushButton*>(QStringLiteral("cmdRestore"))->click();
    PW_TRY_EXPECT(!trash->isWorking() && trash->model().rowCount() == 0);
    EXPECT_EQ(readBytes(doc(QStringLiteral("deep/a.txt"))), "trashed a");
    EXPECT_EQ(readBytes(doc(QStringLiteral("b.txt"))), "new b");
    EXPECT_EQ(readBytes(doc(QStringLiteral("b again.txt"))), "trashed b");
    // Exactly one prompt: the input box for b, offering "b (2).txt" as its starting name.
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_EQ(prompts.shown[0].kind, pw::testing::ShownPrompt::Input);
    EXPECT_EQ(prompts.shown[0].initial, QStringLiteral("b (2).txt"));
    EXPECT_TRUE(fileLog().contains(QStringLiteral("成功 还原 ") + doc(QStringLiteral("deep/a.txt"))));
}

TEST_F(TrashWindowTest, DeletesTheSelectionAndEmptiesAfterAQuestion) {
    trashFile(doc(QStringLiteral("a.txt")), "12");
    trashFile(doc(QStringLiteral("b.txt")), "345");
    trashFile(doc(QStringLiteral("c.txt")), "6789");
    reloadAndWait();
    // Cancelled: nothing goes.
    prompts.messageAnswers = {common::MessageAnswer::Cancel};
    trash->selectRows({rowOf(QStringLiteral("a.txt"))});
    trash->deleteSelected();
    reloadAndWait();
    // The cancelled question left all three items in place.
    EXPECT_EQ(trash->model().rowCount(), 3);

    prompts.messageAnswers = {common::MessageAnswer::Ok};
    trash->selectRows({rowOf(QStringLiteral("a.txt"))});
    trash->deleteSelected();
    PW_TRY_EXPECT(!trash->isWorking() && trash->model().rowCount() == 2);
    // The cancelled question and the accepted one.
    ASSERT_EQ(prompts.shown.size(), 2);
    EXPECT_EQ(prompts.shown[1].title, QStringLiteral("彻底删除"));
    EXPECT_EQ(prompts.shown[1].text, QStringLiteral("确定要彻底删除选择的 1 个项目吗?\n此操作不能撤销"));
    EXPECT_EQ(prompts.shown[1].icon, common::MessageIcon::Question);

    prompts.messageAnswers = {common::MessageAnswer::Ok};
    trash->emptyTrash();
    PW_TRY_EXPECT(!trash->isWorking() && trash->model().rowCount() == 0);
    EXPECT_EQ(prompts.shown.last().title, QStringLiteral("回收站"));
    // The two items left hold "345" and "6789": 3 + 4 = 7 bytes.
    EXPECT_EQ(prompts.shown.last().text,
              QStringLiteral("确定要清空回收站吗?\n共 2 个项目, 总计 7 字节\n此操作不能撤销"));
    EXPECT_TRUE(QDir(homeTrash() + QStringLiteral("/files")).isEmpty());
    EXPECT_TRUE(QDir(homeTrash() + QStringLiteral("/info")).isEmpty());
    // With nothing left, emptying is switched off.
    EXPECT_FALSE(trash->findChild<QPushButton*>(QStringLiteral("cmdEmpty"))->isEnabled());
}

TEST_F(TrashWindowTest, NothingCanBePutIntoTheTrashHereAndTheStatusLineSaysWhy) {
    trashFile(doc(QStringLiteral("a.txt")), "a");
    reloadAndWait();
    trash->show();
    // Ctrl+V is refused in the trash, and the status line gives the reason.
    QTest::keyClick(trash->view(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_TRUE(trash->statusText().startsWith(QStringLiteral("回收站中不能粘贴")));
    writeBytes(doc(QStringLiteral("dropped.txt")), "d");
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(doc(QStringLiteral("dropped.txt")))});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(trash->view()->viewport(), &enter);
    // The drag is refused at entry, so no drop can follow: the row count stays at 1 and the file
    // stays where it is.
    EXPECT_FALSE(enter.isAccepted());
    EXPECT_TRUE(trash->statusText().startsWith(QStringLiteral("回收站中不能放入文件")));
    EXPECT_EQ(trash->model().rowCount(), 1);
    EXPECT_TRUE(QFileInfo::exists(doc(QStringLiteral("dropped.txt"))));
}

// Removals that cancel the running job at the second one, as 取消 in the progress box would.
class CancellingFileSystem : public platform::PosixFileSystem {
public:
    std::function<void()> cancel;
    int removals = 0;
    // Counts every removal. The second calls cancel before doing its own removal, so that file
    // still goes and the job stops after it.
    platform::OpResult removeFile(const QString& path) override {
        if (++removals == 2 && cancel)
            cancel();
        return PosixFileSystem::removeFile(path);
    }
};

TEST_F(TrashWindowTest, EmptyingStopsAtCancelAndKeepsTheRest) {
    CancellingFileSystem cancelling;
    // The trashFile calls below use fs directly, so only removals made by the window's jobs are
    // counted.
    window->setFileSystem(&cancelling);
    for (const char* name : {"a", "b", "c", "d", "e"})
        trashFile(doc(QString::fromLatin1(name)), name);
    reloadAndWait();
    // Set after the reload, so that only the emptying job is cancelled.
    cancelling.cancel = [this] { window->jobs().running()->cancel(); };
    prompts.messageAnswers = {common::MessageAnswer::Ok};
    trash->emptyTrash();
    // Five items, two removed before the cancel takes effect: three remain.
    PW_TRY_EXPECT(!trash->isWorking() && trash->model().rowCount() == 3);
    EXPECT_EQ(cancelling.removals, 2);
    EXPECT_TRUE(trash->isEnabled());
    // QDir::count() includes "." and "..", hence the 2 subtracted.
    EXPECT_EQ(QDir(homeTrash() + QStringLiteral("/files")).count() - 2, 3u);
    // cancelling is a local that dies when the test ends, so the window is given fs back before
    // that.
    window->setFileSystem(&fs);
}

// The drive list ends with the trash, which opens its view and leaves the list on the drive.
TEST_F(TrashWindowTest, TheDriveListOpensTheTrash) {
    auto* drives = window->findChild<QComboBox*>(QStringLiteral("FileDrive"));
    // One entry per drive, plus the trash at the end.
    ASSERT_EQ(drives->count(), window->driveEntries().size() + 1);
    EXPECT_EQ(drives->itemText(drives->count() - 1), QStringLiteral("回收站"));
    const int before = drives->currentIndex();
    drives->setCurrentIndex(drives->count() - 1);
    // setCurrentIndex does not emit activated, so the signal is sent here, as a user's choice
    // would send it.
    emit drives->activated(drives->count() - 1);
    ASSERT_NE(window->trashWindow(), nullptr);
    EXPECT_TRUE(window->trashWindow()->isVisible());
    // Choosing the trash opens its window but puts the list back on the drive it showed.
    EXPECT_EQ(drives->currentIndex(), before);
    PW_TRY_EXPECT(!window->trashWindow()->isWorking());
    window->trashWindow()->close();
}

} // namespace
