// Copy, move, delete, secure delete and drop through the real main window, offscreen: the
// files on disk, the log lines, the questions asked and the progress box.
#include "browser/ui/mainwindow.h"
#include "common/systemerrors.h"
#include "core/ui/jobrunner.h"
#include "fileops/filecommands.h"
#include "fileops/ui/filecommandsui.h"
#include "support/faultyfilesystem.h"
#include "support/mainwindowfixture.h"
#include "support/qtwait.h"
#include "support/recordingprogressbox.h"
#include "support/testfiles.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDirIterator>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QListView>
#include <QMimeData>
#include <QStandardPaths>
#include <QUrl>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace pw;
using common::MessageAnswer;
using common::MessageButtons;
using common::MessageIcon;
using pw::testing::FaultyFileSystem;
using pw::testing::readBytes;
using pw::testing::writeBytes;
using Call = FaultyFileSystem::Call;

namespace {

// The system's text for an errno value, the form from which the expected messages and log reasons
// are built.
QString err(int e) {
    return platform::systemErrorText(e);
}

// The closing line's account of what became of the items.
QString counted(const QString& line, int done, int skipped, int failed) {
    // Counts are appended in the order done, skipped, failed; for example, counted(line, 1, 0, 1)
    // is the closing line of a run where one item finished and the next one failed.
    return line + QStringLiteral(" (完成 %1 个,跳过 %2 个,失败 %3 个)").arg(done).arg(skipped).arg(failed);
}

// A reason as the logs keep it: the system's English text after the Chinese one.
QString logged(const QString& text) {
    // Tests wrap only the failing log lines in this; lines that report success carry no system
    // error and are compared exactly as counted() gives them.
    return pw::common::withBothSystemErrors(text);
}

// The commands work beside the window: a test reads the disk once their work has ended.
void settle(QWidget* window) {
    const core::JobQueue& jobs = core::windowJobs(window);
    // Expects the window's job queue to be idle. Every trigger and drop helper ends here, so their
    // callers see the finished disk.
    PW_TRY_EXPECT(!jobs.isBusy());
}

// Every file below a folder with its content, links as "-> target".
QMap<QString, QByteArray> snapshot(const QString& folder) {
    // Folders themselves are not keys, only files and links. Two trees therefore compare equal
    // when their files and link targets match, even if one has extra empty folders.
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        const QString key = QDir(folder).relativeFilePath(path);
        if (info.isSymLink()) {
            char target[4096];
            // readlink does not end the target with NUL, so its length n bounds the bytes. A
            // failed call (n of -1) gives an empty target instead of a negative size.
            const ssize_t n = ::readlink(QFile::encodeName(path).constData(), target, sizeof target);
            files.insert(key, "-> " + QByteArray(target, n > 0 ? n : 0));
        } else if (info.isFile()) {
            files.insert(key, readBytes(path));
        }
    }
    return files;
}

class FileCommandsTest : public pw::testing::MainWindowFixture {
protected:
    void SetUp() override {
        makeFolders({"src/sub/deep", "dst", "other"});
        src = dir.filePath(QStringLiteral("src"));
        dst = dir.filePath(QStringLiteral("dst"));
        other = dir.filePath(QStringLiteral("other"));
        // An empty scratch file at inst/Temp/Del.del; the secure delete tests either check that it
        // is left as it was or remove it.
        writeBytes(dir.filePath(QStringLiteral("inst/Temp/Del.del")), {});
        writeBytes(src + "/a.txt", "A-content");
        writeBytes(src + "/b.txt", "B-content");
        writeBytes(src + "/c.txt", "C-content");
        writeBytes(src + "/sub/x.txt", "X-content");
        writeBytes(src + "/sub/deep/z.txt", "Z-content");
        // Logging is on, so fileLog() has the lines the tests compare.
        session.config().WriteLog = core::kTrue;
        openWindow(&fs, &box);
        // The commands that trigger looks up by name are installed here, on the window that
        // openWindow made.
        fileops::installFileCommands(*window);
        window->show();
        ASSERT_TRUE(window->goToFolder(src));
    }

    void select(const QStringList& names) {
        browser::FileListModel& files = window->browser().files();
        // Selects the rows whose names are listed. The assertion catches a name that is not shown,
        // because the selected count would fall short.
        files.setSelection([&](int row, bool) { return names.contains(files.name(row)); });
        ASSERT_EQ(window->browser().selFileCount(), names.size());
    }
    void highlight(const QString& folder) {
        // Folder commands act on the highlighted folder, which is the current row of the FileDir
        // list; the assertion checks that the window reads it back.
        auto* list = window->findChild<QListView*>(QStringLiteral("FileDir"));
        const browser::FolderListModel& folders = window->browser().folders();
        for (int row = 0; row < folders.count(); ++row) {
            if (folders.path(row) == folder) {
                list->setCurrentIndex(list->model()->index(row, 0));
                ASSERT_EQ(window->highlightedFolder(), folder);
                return;
            }
        }
        FAIL() << "not in the folder list: " << folder.toStdString();
    }
    void trigger(const char* name) {
        // A missing or disabled command fails the test with its name. After triggering, the helper
        // waits for the background work, so each call here is one finished command.
        QAction* action = window->command(QString::fromLatin1(name));
        ASSERT_TRUE(action && action->isEnabled()) << name;
        action->trigger();
        settle(window.get());
    }
    void drop(QMimeData* data) {
        auto* list = window->findChild<QListView*>(QStringLiteral("FileFile"));
        // Both the enter event and the drop must be accepted. processEvents then runs what the
        // drop queued, and settle waits for its jobs.
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(list->viewport(), &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent event(QPointF(5, 5), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(list->viewport(), &event);
        EXPECT_TRUE(event.isAccepted());
        QCoreApplication::processEvents();
        settle(window.get());
    }
    void dropFiles(const QStringList& paths) {
        // Local paths become file URLs, the form a drop from another file manager carries.
        QMimeData data;
        QList<QUrl> urls;
        for (const QString& p : paths)
            urls.append(QUrl::fromLocalFile(p));
        data.setUrls(urls);
        drop(&data);
    }
    QStringList shownNames() const {
        // The names in the file list as shown, which tells whether the window refreshed after a
        // command.
        QStringList names;
        for (int row = 0; row < window->browser().files().count(); ++row)
            names << window->browser().files().name(row);
        return names;
    }
    QStringList messages() const { return prompts.messageTexts(); }
    // No half-written copy or renamed leftover anywhere in the test folder.
    void expectNoLeftovers() const {
        QDirIterator it(dir.path(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            EXPECT_FALSE(path.contains(QStringLiteral(".pwcopy-"))) << path.toStdString();
        }
    }

    // Records the progress box's events, caption and shown state, which the tests read after each
    // command.
    pw::testing::RecordingProgressBox box;
    // Every disk change of the window passes through fs, so failNth and failAll on it inject
    // errors; driveOf gives the volume root that the full-disk messages name.
    FaultyFileSystem fs;
    QString src, dst, other;
};

} // namespace

// ---- File copy ------------------------------------------------------------------------------

TEST_F(FileCommandsTest, CopyReplacesTargetsAndShowsEachSource) {
    // The old target is longer than the new content, so a stale tail would show if the copy had
    // written over it in place instead of replacing it whole.
    writeBytes(dst + "/c.txt", "old and longer than the new content");
    select({"a.txt", "c.txt"});
    prompts.folderAnswers = {dst};
    trigger("mnuFileCopy");
    EXPECT_EQ(prompts.shown.at(0).title, QStringLiteral("请选择文件复制目标"));
    EXPECT_EQ(readBytes(dst + "/a.txt"), "A-content");
    EXPECT_EQ(readBytes(dst + "/c.txt"), "C-content");
    EXPECT_FALSE(QFile::exists(dst + "/b.txt"));
    // The box opens with an empty text, then shows each source in selection order.
    EXPECT_EQ(box.shownTexts(), (QStringList{"", src + "/a.txt", src + "/c.txt"}));
    EXPECT_EQ(box.caption(), QStringLiteral("正在复制"));
    // The box is closed once the work has ended.
    EXPECT_FALSE(box.isShown());
    EXPECT_EQ(fileLog(), QStringList{counted("成功 文件复制.", 2, 0, 0)});
    expectNoLeftovers();
}

TEST_F(FileCommandsTest, CopyWithoutSelectionOrWithCancelDoesNothing) {
    // With no selection the command warns and asks for no folder.
    select({});
    trigger("mnuFileCopy");
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_EQ(prompts.shown[0].title, QStringLiteral("没有文件"));
    EXPECT_EQ(prompts.shown[0].text, QStringLiteral("没有选中任何文件!"));
    EXPECT_EQ(prompts.shown[0].icon, MessageIcon::Warning);
    select({"a.txt"});
    trigger("mnuFileCopy"); // the folder chooser is cancelled
    // The folder chooser got no answer, so nothing ran: no progress events and no log line.
    EXPECT_TRUE(box.events.isEmpty());
    EXPECT_TRUE(fileLog().isEmpty());
}

// One failure case: either b.txt's copy fails with the given error, or the target chosen is src
// itself.
struct CopyFailure {
    const char* name;
    bool ontoItself;
    int error; // of b.txt's copy
};

TEST_F(FileCommandsTest, FailedCopyStopsAndLeavesTheOldTarget) {
    // In both disk cases the second copy call, b.txt's, fails, so a.txt arrives and c.txt is never
    // reached. A copy onto itself fails at the first file, a.txt, before anything is written.
    const CopyFailure cases[] = {
        {"disk full", false, ENOSPC},
        {"read-only destination", false, EROFS},
        {"onto itself", true, 0},
    };
    for (const CopyFailure& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the same state: an old b.txt in dst, no a.txt there, no file log
        // and no recorded prompts.
        writeBytes(dst + "/b.txt", "old-B");
        QFile::remove(dst + "/a.txt");
        QFile::remove(dir.filePath("inst/Log/File.log"));
        prompts.shown.clear();
        select({"a.txt", "b.txt", "c.txt"});
        prompts.folderAnswers = {c.ontoItself ? src : dst};
        if (!c.ontoItself)
            fs.failNth(Call::Copy, 2, c.error);
        trigger("mnuFileCopy");
        const QString failing = c.ontoItself ? src + "/a.txt" : src + "/b.txt";
        const QString reason = c.ontoItself ? QStringLiteral("不能将文件复制到它自身") : err(c.error);
        // A full disk is named, with what reached it before.
        const QString volume = fs.driveOf(dst)->rootPath;
        const bool full = c.error == ENOSPC;
        ASSERT_EQ(messages().size(), 1);
        EXPECT_EQ(
            messages()[0],
            failing + "\n" + reason +
                (full ? "\n目标磁盘 " + volume + " 已满,在此之前已复制 1 个项目(1 个文件)。" : QString()));
        EXPECT_EQ(prompts.shown.last().title, QStringLiteral("错误"));
        EXPECT_EQ(prompts.shown.last().icon, MessageIcon::Critical);
        // The done count is 1 when a.txt arrived before the failure and 0 for the copy onto
        // itself; failed is 1 in every case.
        EXPECT_EQ(fileLog(),
                  QStringList{logged(
                      counted("失败 文件复制" + reason + (full ? " 目标磁盘 " + volume + " 已满" : QString()),
                              c.ontoItself ? 0 : 1, 0, 1))});
        EXPECT_EQ(readBytes(src + "/a.txt"), "A-content");
        // The old target is untouched, because the failed copy did not replace it.
        EXPECT_EQ(readBytes(dst + "/b.txt"), "old-B");
        EXPECT_FALSE(QFile::exists(dst + "/c.txt"));
        EXPECT_FALSE(box.isShown());
        expectNoLeftovers();
    }
}

// A file deleted by someone else while the copy waits its turn behind other work: the copy
// stops at it with the system's reason, and what went before it arrived whole.
TEST_F(FileCommandsTest, ASourceThatVanishesWhileTheCopyWaitsStopsItWithTheReason) {
    // A job that spins until release is set holds the queue, so the copy triggered below waits
    // behind it. The flag is atomic because the job reads it on another thread.
    std::atomic_bool release = false;
    core::windowJobs(window.get()).enqueue(std::make_unique<core::FunctionJob>([&release](core::Job&) {
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }));
    select({"a.txt", "b.txt", "c.txt"});
    prompts.folderAnswers = {dst};
    // trigger() is not used here: it waits for the queue to go idle, and the blocking job would
    // never end.
    QAction* copy = window->command(QStringLiteral("mnuFileCopy"));
    ASSERT_TRUE(copy && copy->isEnabled());
    copy->trigger();
    // b.txt is removed after the command was given but before its work runs, so the copy finds it
    // gone when it reaches it.
    ASSERT_TRUE(QFile::remove(src + "/b.txt"));
    release = true;
    settle(window.get());
    ASSERT_EQ(messages().size(), 1);
    // The copy stops at b.txt with ENOENT's text. a.txt is already whole in dst, and c.txt is
    // never reached.
    EXPECT_EQ(messages()[0], src + "/b.txt\n" + err(ENOENT));
    EXPECT_EQ(fileLog(), QStringList{logged(counted("失败 文件复制" + err(ENOENT), 1, 0, 1))});
    EXPECT_EQ(readBytes(dst + "/a.txt"), "A-content");
    EXPECT_FALSE(QFile::exists(dst + "/b.txt"));
    EXPECT_FALSE(QFile::exists(dst + "/c.txt"));
    expectNoLeftovers();
}

TEST_F(FileCommandsTest, DiskFullInTheMiddleOfAReplaceKeepsTheOldTarget) {
    QByteArray big(3 << 20, 'n');
    writeBytes(src + "/a.txt", big);
    writeBytes(dst + "/a.txt", "old-A");
    select({"a.txt"});
    prompts.folderAnswers = {dst};
    fs.failAll(Call::Write, ENOSPC);
    trigger("mnuFileCopy");
    EXPECT_EQ(readBytes(dst + "/a.txt"), "old-A");
    EXPECT_EQ(fileLog(), QStringList{logged(counted("失败 文件复制" + err(ENOSPC) + " 目标磁盘 " +
                                                        fs.driveOf(dst)->rootPath + " 已满",
                                                    0, 0, 1))});
    expectNoLeftovers();
}

// ---- File move ------------------------------------------------------------------------------

TEST_F(FileCommandsTest, MoveWalksFromTheLastFileAndRefreshes) {
    // Move processes the selection from its last file, so the box shows c.txt before a.txt.
    // Afterwards the listing is refreshed to the one file left.
    select({"a.txt", "c.txt"});
    prompts.folderAnswers = {dst};
    trigger("mnuFileRemove");
    EXPECT_EQ(box.shownTexts(), (QStringList{"", src + "/c.txt", src + "/a.txt"}));
    EXPECT_EQ(readBytes(dst + "/a.txt"), "A-content");
    EXPECT_EQ(readBytes(dst + "/c.txt"), "C-content");
    EXPECT_EQ(shownNames(), QStringList{"b.txt"});
    EXPECT_EQ(fileLog(), QStringList{counted("完成 文件移动.", 2, 0, 0)});
}

// Walking from the last file, c.txt moves first, b.txt meets the existing dst/b.txt and fails with
// EEXIST, and a.txt is never reached. The file in dst is not replaced, and the listing is not
// refreshed.
TEST_F(FileCommandsTest, MoveThatMeetsAnExistingTargetStopsThereAndReplacesNothing) {
    writeBytes(dst + "/b.txt", "other-B");
    select({"a.txt", "b.txt", "c.txt"});
    prompts.folderAnswers = {dst};
    trigger("mnuFileRemove");
    EXPECT_EQ(readBytes(dst + "/b.txt"), "other-B");
    EXPECT_EQ(readBytes(src + "/b.txt"), "B-content");
    EXPECT_EQ(readBytes(dst + "/c.txt"), "C-content"); // moved before the failure
    EXPECT_FALSE(QFile::exists(src + "/c.txt"));
    EXPECT_EQ(readBytes(src + "/a.txt"), "A-content"); // never reached
    EXPECT_EQ(messages(), QStringList{"无法移动 " + src + "/b.txt\n" + err(EEXIST)});
    EXPECT_EQ(fileLog(), QStringList{logged(counted("失败 文件移动 " + err(EEXIST), 1, 0, 1))});
    EXPECT_EQ(shownNames(), (QStringList{"a.txt", "b.txt", "c.txt"})); // no refresh
}

// ---- File delete ----------------------------------------------------------------------------

struct DeleteCase {
    MessageAnswer answer;
    QStringList remaining;
    QStringList log; // {a}, {b}, {c}: the files' paths, {e}: the reason
    bool refreshed;
};

TEST_F(FileCommandsTest, DeleteAsksPerFailingFile) {
    // Delete goes from the last file, so the second unlink is b.txt's. Retry deletes b.txt and
    // then a.txt; Ignore leaves b.txt and goes on to a.txt; Abort stops with a.txt and b.txt left
    // and no refresh.
    const DeleteCase cases[] = {
        {MessageAnswer::Retry,
         {},
         {"成功删除 {c}", "删除失败 {b} {e}", "成功删除 {b}", "成功删除 {a}"},
         true},
        {MessageAnswer::Ignore, {"b.txt"}, {"成功删除 {c}", "删除失败 {b} {e}", "成功删除 {a}"}, true},
        {MessageAnswer::Abort, {"a.txt", "b.txt"}, {"成功删除 {c}", "删除失败 {b} {e}"}, false},
    };
    for (const DeleteCase& c : cases) {
        // The trace names each case by the answer's numeric value.
        SCOPED_TRACE(static_cast<int>(c.answer));
        for (const char* name : {"a.txt", "b.txt", "c.txt"})
            writeBytes(src + "/" + name, name);
        QFile::setPermissions(src + "/a.txt", QFile::ReadOwner); // read-only goes too
        QFile::remove(dir.filePath("inst/Log/File.log"));
        window->refreshLists();
        prompts.shown.clear();
        select({"a.txt", "b.txt", "c.txt"});
        fs.failNth(Call::Unlink, 2, EBUSY);
        // The first answer confirms the delete question. The second answers b.txt's failure box,
        // which offers Abort, Retry and Ignore.
        prompts.messageAnswers = {MessageAnswer::Ok, c.answer};
        trigger("mnuFileDel");
        ASSERT_EQ(prompts.shown.size(), 2);
        EXPECT_EQ(prompts.shown[0].title, QStringLiteral("文件删除"));
        EXPECT_EQ(prompts.shown[0].text, QStringLiteral("确定要删除选择的文件吗?\n此操作不能撤销"));
        EXPECT_EQ(prompts.shown[1].text, "文件 " + src + "/b.txt 删除失败!\n" + err(EBUSY));
        EXPECT_EQ(prompts.shown[1].buttons, MessageButtons::AbortRetryIgnore);
        QStringList expected;
        // Placeholders become the full paths and the logged form of EBUSY's text.
        for (QString line : c.log)
            expected << line.replace("{a}", src + "/a.txt")
                            .replace("{b}", src + "/b.txt")
                            .replace("{c}", src + "/c.txt")
                            .replace("{e}", logged(err(EBUSY)));
        EXPECT_EQ(fileLog(), expected);
        QStringList remaining = QDir(src).entryList(QDir::Files);
        EXPECT_EQ(remaining, c.remaining);
        // The listing matches the files left only if it was refreshed; without a refresh it still
        // shows c.txt, which is gone.
        EXPECT_EQ(shownNames() == c.remaining, c.refreshed);
        EXPECT_FALSE(box.isShown());
    }
}

// The link's target is read-only. After the delete only the link name is gone, and the target
// keeps both its content and its permissions, so nothing was changed through the link.
TEST_F(FileCommandsTest, DeleteRemovesALinkNotWhatItPointsTo) {
    writeBytes(other + "/target.txt", "kept");
    ASSERT_TRUE(QFile::link(other + "/target.txt", src + "/link.txt"));
    QFile::setPermissions(other + "/target.txt", QFile::ReadOwner);
    window->refreshLists();
    select({"link.txt"});
    trigger("mnuFileDel");
    EXPECT_FALSE(QFileInfo(src + "/link.txt").isSymLink());
    EXPECT_EQ(readBytes(other + "/target.txt"), "kept");
    EXPECT_EQ(QFile::permissions(other + "/target.txt") & QFile::WriteOwner, 0); // its attributes untouched
}

// ---- Folder commands ------------------------------------------------------------------------

TEST_F(FileCommandsTest, FolderCopyArrivesInsideTheChosenFolderWithLinksAsLinks) {
    // A relative link inside sub, and an older x.txt already in dst/sub. The copy must replace
    // that file and bring the link over as a link with the same relative target, so the two
    // snapshots match.
    ASSERT_TRUE(QFile::link(QStringLiteral("x.txt"), src + "/sub/rel-link"));
    QDir(dst).mkpath("sub");
    writeBytes(dst + "/sub/x.txt", "old-X");
    highlight(src + "/sub");
    prompts.folderAnswers = {dst};
    trigger("mnuFolderCopy");
    EXPECT_EQ(prompts.shown.at(0).title, QStringLiteral("请选择文件夹复制目标"));
    EXPECT_EQ(snapshot(dst + "/sub"), snapshot(src + "/sub"));
    EXPECT_TRUE(QFileInfo(dst + "/sub/rel-link").isSymLink());
    EXPECT_EQ(box.events.first().caption, QStringLiteral("复制文件夹"));
    EXPECT_EQ(box.events.first().text, QStringLiteral("正在复制..."));
    EXPECT_EQ(fileLog(), QStringList{counted("成功 文件夹复制", 1, 0, 0)});
}

TEST_F(FileCommandsTest, FolderCopyOrMoveIntoItselfIsRefused) {
    // Both the copy and the move are given a folder below the highlighted one. Each is refused and
    // the tree is unchanged; each leaves one failure log line and one message.
    const auto before = snapshot(src);
    highlight(src + "/sub");
    prompts.folderAnswers = {src + "/sub/deep", src + "/sub/deep"};
    trigger("mnuFolderCopy");
    trigger("mnuFolderRemove");
    EXPECT_EQ(snapshot(src), before);
    const QStringList log = fileLog();
    ASSERT_EQ(log.size(), 2);
    EXPECT_TRUE(log[0].startsWith("失败 文件夹复制 ")) << log[0].toStdString();
    EXPECT_TRUE(log[1].startsWith("失败 文件夹移动 ")) << log[1].toStdString();
    EXPECT_EQ(messages().size(), 2);
}

TEST_F(FileCommandsTest, MovingTheOpenFolderTakesTheTreeUpFirst) {
    // The open folder is the one being moved, so the window goes up to src first, and its contents
    // arrive whole in dst/sub.
    ASSERT_TRUE(window->goToFolder(src + "/sub"));
    highlight(src + "/sub");
    const auto before = snapshot(src + "/sub");
    prompts.folderAnswers = {dst};
    trigger("mnuFolderRemove");
    EXPECT_EQ(window->openFolder(), src);
    EXPECT_FALSE(QFileInfo::exists(src + "/sub"));
    EXPECT_EQ(snapshot(dst + "/sub"), before);
    EXPECT_EQ(fileLog(), QStringList{counted("成功 文件夹移动", 1, 0, 0)});
}

TEST_F(FileCommandsTest, FolderMoveNeverReplacesAFolderThere) {
    // A folder of the same name already exists in dst, so the move fails: mine.txt is untouched
    // and nothing leaves src/sub.
    QDir(dst).mkpath("sub");
    writeBytes(dst + "/sub/mine.txt", "mine");
    highlight(src + "/sub");
    prompts.folderAnswers = {dst};
    trigger("mnuFolderRemove");
    EXPECT_EQ(readBytes(dst + "/sub/mine.txt"), "mine");
    EXPECT_EQ(readBytes(src + "/sub/x.txt"), "X-content");
    ASSERT_EQ(fileLog().size(), 1);
    EXPECT_TRUE(fileLog()[0].startsWith("失败 文件夹移动 "));
}

// For one folder delete: where the window is open, which folder is highlighted, and where the
// window must be open afterwards.
struct FolderDeleteCase {
    const char* name;
    const char* open;      // relative to the test folder
    const char* highlight; // relative to the test folder
    const char* openAfter;
};

TEST_F(FileCommandsTest, FolderDeleteMovesTheTreeOffAndKeepsLinkedData) {
    const FolderDeleteCase cases[] = {
        {"open folder", "src/sub", "src/sub", "src"},
        {"subfolder of the open folder", "src", "src/sub", "src"},
        {"ancestor of the open folder", "src/sub/deep", "src/sub", "src"}, // the refresh finds what is left
    };
    writeBytes(other + "/outside.txt", "outside");
    // Each case rebuilds sub/deep with a file and a link to other, because the previous case
    // deleted them. outside.txt must outlive every case, which shows the delete does not follow
    // the link.
    for (const FolderDeleteCase& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(src).mkpath("sub/deep");
        writeBytes(src + "/sub/deep/z.txt", "Z");
        QFile::link(other, src + "/sub/deep/to-other");
        QFile::remove(dir.filePath("inst/Log/File.log"));
        ASSERT_TRUE(window->goToFolder(dir.filePath(c.open)));
        highlight(dir.filePath(c.highlight));
        // Ok answers the delete question, whose text names the highlighted folder.
        prompts.messageAnswers = {MessageAnswer::Ok};
        prompts.shown.clear();
        trigger("mnuFolderDel");
        EXPECT_EQ(prompts.shown.at(0).text,
                  "确定要删除这个文件夹吗?\n文件夹路径:" + dir.filePath(c.highlight) + "\n此操作不能撤销");
        EXPECT_FALSE(QFileInfo::exists(src + "/sub"));
        EXPECT_EQ(readBytes(other + "/outside.txt"), "outside");
        // Whether the window was in the deleted folder, in its parent or below it, it ends in src.
        EXPECT_EQ(window->openFolder(), dir.filePath(c.openAfter));
        EXPECT_EQ(fileLog(), QStringList{counted("成功 文件夹删除", 1, 0, 0)});
    }
}

TEST_F(FileCommandsTest, FolderDeleteCancelledOrFailing) {
    // First the question is answered Cancel: nothing is removed and nothing is logged.
    highlight(src + "/sub");
    prompts.messageAnswers = {MessageAnswer::Cancel};
    trigger("mnuFolderDel");
    EXPECT_TRUE(QFileInfo::exists(src + "/sub/x.txt"));
    EXPECT_TRUE(fileLog().isEmpty());

    highlight(src + "/sub");
    // Then every unlink fails with EACCES. The message is the reason alone, and the log line
    // counts one failure.
    fs.failAll(Call::Unlink, EACCES);
    trigger("mnuFolderDel");
    EXPECT_EQ(messages().last(), err(EACCES));
    EXPECT_EQ(fileLog(), QStringList{logged(counted("失败 文件夹删除 " + err(EACCES), 0, 0, 1))});
}

// A read-only file inside keeps the folder from a delete and from a move's removal of its
// source (here a move to another volume): the error box, the log line, and the whole tree stays.
TEST_F(FileCommandsTest, FolderWithAReadOnlyFileIsNeitherDeletedNorMovedOff) {
    // One case per command, with its log lead. In the move case the first rename fails with EXDEV,
    // as across volumes, so the move copies first and must then remove the source.
    struct Case {
        const char* command;
        const char* logLead;
    };
    const Case cases[] = {{"mnuFolderDel", "失败 文件夹删除 "}, {"mnuFolderRemove", "失败 文件夹移动 "}};
    // The read-only attribute is set through fs, and the reason given for both commands names this
    // file.
    ASSERT_TRUE(fs.setAttributes(src + "/sub/x.txt", platform::AttrReadOnly).ok);
    const auto before = snapshot(src);
    const QString reason = err(EACCES) + " (只读: " + src + "/sub/x.txt)";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        QFile::remove(dir.filePath("inst/Log/File.log"));
        prompts.shown.clear();
        highlight(src + "/sub");
        prompts.messageAnswers = {MessageAnswer::Ok};
        prompts.folderAnswers = {other};
        // The command names are C strings, so they are compared as std::string rather than as
        // pointers.
        if (c.command == std::string("mnuFolderRemove"))
            fs.failNth(Call::Rename, 1, EXDEV);
        trigger(c.command);
        EXPECT_EQ(snapshot(src), before);
        // No copy of sub remains in other after either command.
        EXPECT_FALSE(QFileInfo::exists(other + "/sub"));
        ASSERT_FALSE(prompts.shown.isEmpty());
        EXPECT_EQ(prompts.shown.last().title, "错误");
        EXPECT_EQ(prompts.shown.last().text, reason);
        EXPECT_EQ(prompts.shown.last().icon, MessageIcon::Critical);
        EXPECT_EQ(fileLog(), QStringList{logged(counted(c.logLead + reason, 0, 0, 1))});
    }
}

// ---- Drag and drop --------------------------------------------------------------------------

TEST_F(FileCommandsTest, DropCopiesIntoTheOpenFolderAskingBeforeReplacing) {
    // Three files are dropped into the open src: new.txt has no clash, a.txt clashes with a
    // read-only file, and b.txt clashes too. Each choice answer is an index into the four offered
    // choices, with the apply-to-all flag off: 0 replaces a.txt and 1 skips b.txt.
    writeBytes(other + "/new.txt", "new");
    writeBytes(other + "/a.txt", "dropped-A");
    writeBytes(other + "/b.txt", "dropped-B");
    QFile::setPermissions(src + "/a.txt", QFile::ReadOwner);
    prompts.choiceAnswers = {{0, false}, {1, false}}; // 确定, then 跳过
    dropFiles({other + "/new.txt", other + "/a.txt", other + "/b.txt"});
    EXPECT_EQ(readBytes(src + "/new.txt"), "new");
    EXPECT_EQ(readBytes(src + "/a.txt"), "dropped-A");
    EXPECT_EQ(readBytes(src + "/b.txt"), "B-content");
    ASSERT_EQ(prompts.shown.size(), 2);
    EXPECT_EQ(prompts.shown[0].title, QStringLiteral("拖拽复制"));
    EXPECT_EQ(prompts.shown[0].text,
              "文件重名,覆盖吗?\n要复制的文件:" + other + "/a.txt\n此目录重名的文件:" + src + "/a.txt");
    EXPECT_EQ(prompts.shown[0].choices, (QStringList{"确定", "跳过", "自动改名", "取消"}));
    EXPECT_EQ(box.events.first().caption, QStringLiteral("复制文件"));
    // The log counts two done and one skipped, and the new file appears in the refreshed listing.
    EXPECT_EQ(fileLog(), QStringList{counted("完成 拖拽复制.", 2, 1, 0)});
    EXPECT_TRUE(shownNames().contains("new.txt"));
}

TEST_F(FileCommandsTest, DropReplaceThatFailsKeepsTheOldFileAndItsAttributes) {
    // A 2 MiB drop onto the read-only a.txt, with every write failing with ENOSPC. Both the old
    // content and the missing write permission survive.
    writeBytes(other + "/a.txt", QByteArray(2 << 20, 'd'));
    QFile::setPermissions(src + "/a.txt", QFile::ReadOwner);
    fs.failAll(Call::Write, ENOSPC);
    prompts.messageAnswers = {MessageAnswer::Ok};
    dropFiles({other + "/a.txt"});
    EXPECT_EQ(readBytes(src + "/a.txt"), "A-content");
    EXPECT_EQ(QFile::permissions(src + "/a.txt") & QFile::WriteOwner, 0);
    const QString volume = fs.driveOf(src)->rootPath;
    EXPECT_EQ(messages().last(), "复制失败!\n" + err(ENOSPC) + "\n目标磁盘 " + volume +
                                     " 已满,在此之前已复制 0 个项目(0 个文件)。");
    // The same failure line goes to the file log and to the software log.
    const QString line =
        logged(counted("错误 拖拽复制 " + err(ENOSPC) + " 目标磁盘 " + volume + " 已满", 0, 0, 1));
    EXPECT_EQ(fileLog(), QStringList{line});
    EXPECT_TRUE(softwareLog().contains(line));
    expectNoLeftovers();
}

TEST_F(FileCommandsTest, DropOfAFileFromTheOpenFolderEndsTheDropQuietly) {
    // The middle entry is a file of the open folder itself. x.txt is copied, the drop ends there
    // without a prompt or log line, and y.txt is not copied.
    writeBytes(other + "/x.txt", "x");
    writeBytes(other + "/y.txt", "y");
    dropFiles({other + "/x.txt", src + "/a.txt", other + "/y.txt"});
    EXPECT_TRUE(QFile::exists(src + "/x.txt"));
    EXPECT_FALSE(QFile::exists(src + "/y.txt"));
    EXPECT_EQ(readBytes(src + "/a.txt"), "A-content");
    EXPECT_TRUE(prompts.shown.isEmpty());
    EXPECT_TRUE(fileLog().isEmpty());
}

TEST_F(FileCommandsTest, DropOfDataThatIsNoFileListStillRefreshesAndLogs) {
    // A drop of plain text names no file, yet the listing is refreshed: appeared.txt, written
    // before the drop, shows up. A closing line with zero counts is also logged.
    QMimeData data;
    data.setText(QStringLiteral("just text"));
    writeBytes(src + "/appeared.txt", "x");
    drop(&data);
    EXPECT_TRUE(shownNames().contains("appeared.txt"));
    EXPECT_EQ(fileLog(), QStringList{counted("完成 拖拽复制.", 0, 0, 0)});
}

TEST_F(FileCommandsTest, DropWithWriteLogOffStillWritesTheFailureToTheSoftwareLog) {
    // With WriteLog off the file log stays empty, yet the failed copy is still written to the
    // software log.
    session.config().WriteLog = core::kFalse;
    writeBytes(other + "/new.txt", "new");
    fs.failAll(Call::Copy, EACCES);
    dropFiles({other + "/new.txt"});
    EXPECT_TRUE(fileLog().isEmpty());
    ASSERT_FALSE(softwareLog().isEmpty());
    EXPECT_TRUE(softwareLog().last().startsWith("错误 拖拽复制 "));
}

// ---- Secure delete --------------------------------------------------------------------------

TEST_F(FileCommandsTest, SecureDeleteLeavesNoNameAndNoOldBytes) {
    // About 110 KB of known bytes in a read-only file. A descriptor opened before the delete still
    // reaches the file's data after its name is gone, so reading 0 bytes and a size of 0 through
    // it show the content was emptied, not just unlinked.
    const QByteArray secret = QByteArray("TOP-SECRET-").repeated(10000);
    writeBytes(src + "/a.txt", secret);
    QFile::setPermissions(src + "/a.txt", QFile::ReadOwner);
    // Del.del's bytes before the delete; they must be unchanged afterwards.
    const QByteArray delDel = readBytes(dir.filePath("inst/Temp/Del.del"));
    const int held = ::open(QFile::encodeName(src + "/a.txt").constData(), O_RDONLY);
    ASSERT_GE(held, 0);
    select({"a.txt"});
    trigger("mnuFileDelete");
    ASSERT_GE(prompts.shown.size(), 1);
    EXPECT_EQ(prompts.shown[0].title, QStringLiteral("文件安全删除"));
    EXPECT_EQ(
        prompts.shown[0].text,
        QStringLiteral("确定要安全删除选择的文件吗?\n警告:文件删除后无法进行数据恢复!\n此操作不能撤销"));
    EXPECT_EQ(prompts.shown.size(), 1);
    // Only b.txt and c.txt are left, hidden entries included, so no renamed remnant of a.txt
    // stays.
    EXPECT_EQ(QDir(src).entryList(QDir::Files | QDir::Hidden | QDir::System),
              (QStringList{"b.txt", "c.txt"}));
    QByteArray after(secret.size(), '\0');
    // pread at offset 0 reads through the held descriptor, whatever name the file had or lost.
    const ssize_t got = ::pread(held, after.data(), after.size(), 0);
    struct stat st {};
    ::fstat(held, &st);
    ::close(held);
    EXPECT_EQ(got, 0);
    EXPECT_EQ(st.st_size, 0);
    EXPECT_EQ(readBytes(dir.filePath("inst/Temp/Del.del")), delDel);
    // One log line naming the path, and the box shows the delete caption.
    EXPECT_EQ(fileLog(), QStringList{"成功 安全删除 " + src + "/a.txt"});
    EXPECT_EQ(box.caption(), QStringLiteral("正在删除"));
}

TEST_F(FileCommandsTest, SecureDeleteWithoutTheScratchFileReportsTheTruth) {
    // Without the scratch file the secure delete still removes both files. It logs success for
    // each, from the last selected to the first, and the question is its only prompt.
    QFile::remove(dir.filePath("inst/Temp/Del.del"));
    select({"a.txt", "b.txt"});
    trigger("mnuFileDelete");
    EXPECT_EQ(prompts.shown.size(), 1); // the question only
    EXPECT_FALSE(QFile::exists(src + "/a.txt"));
    EXPECT_FALSE(QFile::exists(src + "/b.txt"));
    EXPECT_EQ(fileLog(), (QStringList{"成功 安全删除 " + src + "/b.txt", "成功 安全删除 " + src + "/a.txt"}));
}

TEST_F(FileCommandsTest, SecureDeleteOfLinksRemovesOnlyTheName) {
    // A symbolic link, plus a second hard link to a.txt in other. Only the names in src go: the
    // link target and the hard link's data stay intact, and both removals are logged as link
    // removals.
    writeBytes(other + "/target.txt", "target");
    ASSERT_TRUE(QFile::link(other + "/target.txt", src + "/sym.txt"));
    ASSERT_EQ(::link(QFile::encodeName(src + "/a.txt").constData(),
                     QFile::encodeName(other + "/hard.txt").constData()),
              0);
    window->refreshLists();
    select({"a.txt", "sym.txt"});
    trigger("mnuFileDelete");
    EXPECT_FALSE(QFileInfo(src + "/sym.txt").isSymLink());
    EXPECT_FALSE(QFile::exists(src + "/a.txt"));
    EXPECT_EQ(readBytes(other + "/target.txt"), "target");
    EXPECT_EQ(readBytes(other + "/hard.txt"), "A-content");
    EXPECT_EQ(fileLog(),
              (QStringList{"完成 删除链接 " + src + "/sym.txt", "完成 删除链接 " + src + "/a.txt"}));
}

TEST_F(FileCommandsTest, SecureDeleteFailureAsksAbortRetryIgnore) {
    // The first answer confirms; the second aborts at b.txt's failure. a.txt is never touched, and
    // the listing still shows c.txt.
    select({"a.txt", "b.txt", "c.txt"});
    fs.failNth(Call::Unlink, 3, EBUSY); // c.txt takes two: its random name, then the scratch copy
    ASSERT_EQ(prompts.shown.size(), 0);
    prompts.messageAnswers = {MessageAnswer::Ok, MessageAnswer::Abort};
    trigger("mnuFileDelete");
    ASSERT_EQ(prompts.shown.size(), 2);
    EXPECT_EQ(prompts.shown.at(1).title, QStringLiteral("文件安全删除"));
    EXPECT_EQ(prompts.shown.at(1).text, "文件 " + src + "/b.txt 删除失败!\n" + err(EBUSY));
    EXPECT_FALSE(QFile::exists(src + "/c.txt"));
    EXPECT_TRUE(QFile::exists(src + "/b.txt")); // back under its own name, emptied
    EXPECT_EQ(readBytes(src + "/a.txt"), "A-content");
    EXPECT_EQ(fileLog(), (QStringList{"成功 安全删除 " + src + "/c.txt",
                                      "删除失败 " + src + "/b.txt " + logged(err(EBUSY))}));
    EXPECT_TRUE(shownNames().contains("c.txt")); // not refreshed
    EXPECT_EQ(QDir(src).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

TEST_F(FileCommandsTest, SecureFolderDeleteRemovesTheTreeButNothingOutsideIt) {
    // The tree gets a hidden read-only file three levels down, a link to the folder other, a link
    // to a file outside, and a hard link in other to sub/x.txt; the window is inside sub. After
    // two confirmations and the success box, sub is gone and the window is in src. Nothing reached
    // through the links or the hard link has changed.
    QDir(src).mkpath("sub/deep/deeper");
    writeBytes(src + "/sub/deep/deeper/.hidden", "h");
    QFile::setPermissions(src + "/sub/deep/deeper/.hidden", QFile::ReadOwner);
    writeBytes(other + "/outside.txt", "outside");
    ASSERT_TRUE(QFile::link(other, src + "/sub/deep/to-other"));
    ASSERT_TRUE(QFile::link(other + "/outside.txt", src + "/sub/file-link"));
    ASSERT_EQ(::link(QFile::encodeName(src + "/sub/x.txt").constData(),
                     QFile::encodeName(other + "/x-hard").constData()),
              0);
    ASSERT_TRUE(window->goToFolder(src + "/sub"));
    highlight(src + "/sub");
    trigger("mnuFolderDelete");
    ASSERT_EQ(prompts.shown.size(), 3);
    EXPECT_EQ(prompts.shown[0].text,
              "确定继续吗?删除后整个文件夹将无法恢复!\n文件夹路径:" + src + "/sub" + "\n此操作不能撤销");
    EXPECT_EQ(prompts.shown[1].text, QStringLiteral("确定继续吗?"));
    EXPECT_EQ(prompts.shown[1].icon, MessageIcon::Warning);
    EXPECT_EQ(prompts.shown[2].text, QStringLiteral("删除成功!"));
    EXPECT_FALSE(QFileInfo::exists(src + "/sub"));
    EXPECT_EQ(window->openFolder(), src);
    EXPECT_EQ(readBytes(other + "/outside.txt"), "outside");
    EXPECT_EQ(readBytes(other + "/x-hard"), "X-content");
    EXPECT_EQ(fileLog(), QStringList{counted("完成 文件夹安全删除", 1, 0, 0)});
    EXPECT_EQ(box.events.first().caption, QStringLiteral("正在删除..."));
}

TEST_F(FileCommandsTest, SecureFolderDeleteCancelledAtEitherQuestion) {
    const auto before = snapshot(src);
    // The first pass cancels the first question; the second pass confirms it and cancels the
    // second. Neither pass changes the tree, writes a log or opens the progress box.
    for (int cancelAt : {0, 1}) {
        highlight(src + "/sub");
        prompts.messageAnswers = cancelAt == 0
                                     ? QList<MessageAnswer>{MessageAnswer::Cancel}
                                     : QList<MessageAnswer>{MessageAnswer::Ok, MessageAnswer::Cancel};
        trigger("mnuFolderDelete");
    }
    EXPECT_EQ(snapshot(src), before);
    EXPECT_TRUE(fileLog().isEmpty());
    EXPECT_TRUE(box.events.isEmpty());
}

TEST_F(FileCommandsTest, SecureFolderDeleteStopsAtTheFirstFailure) {
    // Every rmdir fails with EBUSY. Files are removed before their folders, so z.txt is already
    // gone when the first rmdir fails and the delete stops. The failure box names the reason, but
    // neither the file log nor the software log line carries it.
    highlight(src + "/sub");
    fs.failAll(Call::Rmdir, EBUSY);
    trigger("mnuFolderDelete");
    EXPECT_EQ(prompts.shown.last().title, QStringLiteral("安全删除"));
    EXPECT_EQ(prompts.shown.last().text, "删除失败!\n" + err(EBUSY));
    EXPECT_EQ(fileLog(), QStringList{counted("失败 文件夹安全删除", 0, 0, 1)});
    EXPECT_TRUE(softwareLog().contains(counted("失败 文件夹安全删除", 0, 0, 1)));
    EXPECT_FALSE(QFile::exists(src + "/sub/deep/z.txt"));
    EXPECT_FALSE(box.isShown());
}

// / and /proc/ are mount roots, and /usr/.. names the root. A path that does not exist and a path
// below a mount root are not roots.
TEST(VolumeRootTest, MountedRootsAreTold) {
    EXPECT_TRUE(fileops::isVolumeRoot(QStringLiteral("/")));
    EXPECT_TRUE(fileops::isVolumeRoot(QStringLiteral("/proc/")));
    EXPECT_TRUE(fileops::isVolumeRoot(QStringLiteral("/usr/..")));
    EXPECT_FALSE(fileops::isVolumeRoot(QDir::currentPath() + QStringLiteral("/no-such-folder")));
    EXPECT_FALSE(fileops::isVolumeRoot(QStringLiteral("/proc/self")));
}

// ---- Faults at every step -------------------------------------------------------------------

// A mixed batch — copy with a replace, a move, a folder copy and a folder move — with the n-th
// call of one kind failing, for every n: whatever stops, no content is lost or half-written.
TEST_F(FileCommandsTest, AFailureAtAnyStepLosesNoFile) {
    // The kind of call to fail, and whether the file system also refuses rename flags. The kinds
    // with that refusal repeat the batch on the path the code takes without the flags.
    struct Kind {
        Call call;
        bool noRenameFlags;
    };
    const Kind kinds[] = {{Call::Copy, false},   {Call::Write, false}, {Call::Rename, false},
                          {Call::Unlink, false}, {Call::Mkdir, false}, {Call::Symlink, false},
                          {Call::Rename, true},  {Call::Link, true},   {Call::Unlink, true}};
    // A relative link to x.txt joins sub. The tree is renamed to base and snapshotted there, so
    // each iteration rebuilds src from the same originals.
    ASSERT_TRUE(QFile::link(QStringLiteral("x.txt"), src + "/sub/rel-link"));
    const QString base = dir.filePath(QStringLiteral("base"));
    ASSERT_TRUE(QDir().rename(src, base));
    const auto originals = snapshot(base);
    for (const Kind& kind : kinds) {
        // n counts which call of the kind fails. The loop ends when a batch shows no message,
        // meaning the n-th call never came.
        for (int n = 1;; ++n) {
            SCOPED_TRACE(QStringLiteral("call %1, n %2, no rename flags %3")
                             .arg(static_cast<int>(kind.call))
                             .arg(n)
                             .arg(kind.noRenameFlags)
                             .toStdString());
            QDir(src).removeRecursively();
            QDir(dst).removeRecursively();
            QDir(other).removeRecursively();
            QDir().mkpath(dst);
            QDir().mkpath(other);
            ASSERT_TRUE(QDir().mkpath(src));
            for (auto it = originals.cbegin(); it != originals.cend(); ++it) {
                QDir(src).mkpath(QFileInfo(it.key()).path());
                // The only link in the tree points at x.txt, so every link is rebuilt with that
                // target.
                if (it.value().startsWith("-> "))
                    QFile::link(QStringLiteral("x.txt"), src + "/" + it.key());
                else
                    writeBytes(src + "/" + it.key(), it.value());
            }
            writeBytes(dst + "/b.txt", "old-B");
            ASSERT_TRUE(window->goToFolder(src));
            prompts.shown.clear();
            // A fresh faulty file system for each n, so its call counts start at zero. It serves
            // the whole batch and is swapped back for fs before the checks.
            FaultyFileSystem faulty;
            faulty.refuseRenameFlags(kind.noRenameFlags);
            faulty.failNth(kind.call, n, EIO);
            window->setFileSystem(&faulty);

            // The batch: copy a.txt and b.txt to dst, where b.txt replaces old-B; move c.txt to
            // dst; copy sub to dst; move sub to other.
            select({"a.txt", "b.txt"});
            prompts.folderAnswers = {dst};
            trigger("mnuFileCopy");
            // The listing is reread after the copy, before the next selection.
            window->refreshLists();
            select({"c.txt"});
            prompts.folderAnswers = {dst};
            trigger("mnuFileRemove");
            highlight(src + "/sub");
            prompts.folderAnswers = {dst};
            trigger("mnuFolderCopy");
            highlight(src + "/sub");
            prompts.folderAnswers = {other};
            trigger("mnuFolderRemove");
            window->setFileSystem(&fs);

            // Copy sources stay; a replaced target is old or new, whole.
            EXPECT_EQ(readBytes(src + "/a.txt"), "A-content");
            EXPECT_EQ(readBytes(src + "/b.txt"), "B-content");
            const QByteArray b = readBytes(dst + "/b.txt");
            EXPECT_TRUE(b == "old-B" || b == "B-content") << b.toStdString();
            if (QFile::exists(dst + "/a.txt")) {
                EXPECT_EQ(readBytes(dst + "/a.txt"), "A-content");
            }
            // A moved file is whole in exactly one place.
            EXPECT_NE(QFile::exists(src + "/c.txt"), QFile::exists(dst + "/c.txt"));
            EXPECT_EQ(readBytes(QFile::exists(src + "/c.txt") ? src + "/c.txt" : dst + "/c.txt"),
                      "C-content");
            // The moved folder is whole at its source or at its destination.
            const QString subSource = src + "/sub";
            const QString subTarget = other + "/sub";
            // The expected sub tree is the part of the originals under sub/, with that prefix
            // removed.
            QMap<QString, QByteArray> expectedSub;
            for (auto it = originals.cbegin(); it != originals.cend(); ++it)
                if (it.key().startsWith("sub/"))
                    expectedSub.insert(it.key().mid(4), it.value());
            const bool whole = snapshot(subSource) == expectedSub || snapshot(subTarget) == expectedSub;
            EXPECT_TRUE(whole);
            // Copied folder files are whole where they exist.
            const auto copied = snapshot(dst + "/sub");
            // A partial folder copy may lack files, but each file it has must equal the original.
            for (auto it = copied.cbegin(); it != copied.cend(); ++it)
                EXPECT_EQ(it.value(), expectedSub.value(it.key())) << it.key().toStdString();
            expectNoLeftovers();
            if (prompts.messageTexts().isEmpty())
                break; // the n-th call never came: every step of the batch has had its turn
            // A batch that is still failing at n = 200 fails the test instead of looping on.
            ASSERT_LT(n, 200);
        }
    }
}

namespace {

// ---- Clipboard and trash -------------------------------------------------------------------

QMimeData* clipboardOf(const QString& format, const QByteArray& bytes) {
    auto* data = new QMimeData;
    data->setData(format, bytes);
    return data;
}

// A non-ASCII name with a space goes out percent-encoded in the GNOME list and unencoded in the
// plain text. encoded comes from QUrl, so src's own path is encoded the same way in the
// expectation.
TEST_F(FileCommandsTest, CopyAndCutPutWhatOtherFileManagersRead) {
    writeBytes(src + QStringLiteral("/中文 名.txt"), "x");
    ASSERT_TRUE(window->goToFolder(src));
    select({"a.txt", "中文 名.txt"});
    trigger("mnuFileClipCopy");
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    const QByteArray encoded = QUrl::fromLocalFile(src).toEncoded();
    EXPECT_EQ(data->data(QStringLiteral("x-special/gnome-copied-files")),
              "copy\n" + encoded + "/a.txt\n" + encoded + "/%E4%B8%AD%E6%96%87%20%E5%90%8D.txt");
    EXPECT_EQ(data->text(), src + QStringLiteral("/a.txt\n") + src + QStringLiteral("/中文 名.txt"));

    // The cut changes only the mode offered on the clipboard; the file stays where it is until a
    // paste.
    trigger("mnuFileClipCut");
    data = QGuiApplication::clipboard()->mimeData();
    EXPECT_EQ(data->data(QStringLiteral("application/x-kde-cutselection")), "1");
    EXPECT_TRUE(data->data(QStringLiteral("x-special/gnome-copied-files")).startsWith("cut\n"));
    EXPECT_EQ(readBytes(src + "/a.txt"), "A-content") << "a cut moves nothing until the paste";

    // The folder clipboard copy offers the highlighted folder's URI as a one-entry URI list.
    highlight(src + QStringLiteral("/sub"));
    trigger("mnuFolderClipCopy");
    EXPECT_EQ(QGuiApplication::clipboard()->mimeData()->data(QStringLiteral("text/uri-list")),
              encoded + "/sub\r\n");
}

// Each format other programs offer, copied and cut, into a folder where names clash.
TEST_F(FileCommandsTest, PasteOfEachFormatCopiesOrMovesIntoTheOpenFolder) {
    // Four forms in which other programs offer a.txt and b.txt. Each is pasted into dst, where
    // b.txt clashes, and the single Ok answer replaces it for the copies and for the cut alike.
    const QByteArray a = QUrl::fromLocalFile(src + "/a.txt").toEncoded();
    const QByteArray b = QUrl::fromLocalFile(src + "/b.txt").toEncoded();
    struct Case {
        const char* name;
        QString format;
        QByteArray bytes;
        bool cut;
    };
    const Case cases[] = {
        {"GNOME copy", QStringLiteral("x-special/gnome-copied-files"), "copy\n" + a + "\n" + b, false},
        {"URI list", QStringLiteral("text/uri-list"), a + "\r\n" + b + "\r\n", false},
        {"plain paths", QStringLiteral("text/plain"), (src + "/a.txt\n" + src + "/b.txt").toUtf8(), false},
        {"GNOME cut", QStringLiteral("x-special/gnome-copied-files"), "cut\n" + a + "\n" + b, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Sources and dst are reset for each case, because the cut case moves the sources away.
        writeBytes(src + "/a.txt", "A-content");
        writeBytes(src + "/b.txt", "B-content");
        QDir(dst).removeRecursively();
        QDir().mkpath(dst);
        writeBytes(dst + "/b.txt", "old B"); // clashes: the question comes, and OK replaces on a copy
        ASSERT_TRUE(window->goToFolder(dst));
        QGuiApplication::clipboard()->setMimeData(clipboardOf(c.format, c.bytes));
        prompts.shown.clear();
        prompts.messageAnswers = {MessageAnswer::Ok};
        trigger("mnuFilePaste");
        EXPECT_EQ(readBytes(dst + "/a.txt"), "A-content");
        // A cut asks as a copy does; OK replaces the file there.
        EXPECT_EQ(readBytes(dst + "/b.txt"), "B-content");
        ASSERT_EQ(prompts.shown.size(), 1);
        EXPECT_TRUE(prompts.shown.at(0).text.startsWith(QStringLiteral("文件重名,覆盖吗?")));
        // A cut leaves neither source, while a copy keeps them, and the log line says which was
        // done.
        if (c.cut) {
            EXPECT_FALSE(QFile::exists(src + "/b.txt"));
            EXPECT_FALSE(QFile::exists(src + "/a.txt"));
            EXPECT_EQ(fileLog().last(), counted("成功 粘贴移动到 " + dst, 2, 0, 0));
        } else {
            EXPECT_EQ(readBytes(src + "/a.txt"), "A-content");
            EXPECT_EQ(fileLog().last(), counted("成功 粘贴复制到 " + dst, 2, 0, 0));
        }
        EXPECT_TRUE(shownNames().contains(QStringLiteral("a.txt"))) << "the list is refreshed";
    }

    // A cut that meets no clash is moved once, and the clipboard no longer offers it.
    writeBytes(src + "/c.txt", "C-content");
    // After a cut pasted without a clash, the clipboard no longer offers the GNOME list: it is
    // either empty or holds something else.
    QGuiApplication::clipboard()->setMimeData(
        clipboardOf(QStringLiteral("x-special/gnome-copied-files"),
                    "cut\n" + QUrl::fromLocalFile(src + "/c.txt").toEncoded()));
    trigger("mnuFilePaste");
    EXPECT_EQ(readBytes(dst + "/c.txt"), "C-content");
    EXPECT_FALSE(QFile::exists(src + "/c.txt"));
    const QMimeData* after = QGuiApplication::clipboard()->mimeData();
    EXPECT_TRUE(!after || !after->hasFormat(QStringLiteral("x-special/gnome-copied-files")));
    expectNoLeftovers();
}

TEST_F(FileCommandsTest, PasteBesideItselfNumbersTheCopyAndRefusesAFolderIntoItself) {
    // a.txt pasted twice into its own folder becomes a (2).txt and then a (3).txt, with no
    // question.
    select({"a.txt"});
    trigger("mnuFileClipCopy");
    trigger("mnuFilePaste");
    trigger("mnuFilePaste");
    EXPECT_EQ(readBytes(src + "/a (2).txt"), "A-content");
    EXPECT_EQ(readBytes(src + "/a (3).txt"), "A-content");
    EXPECT_EQ(readBytes(src + "/a.txt"), "A-content");
    EXPECT_TRUE(prompts.shown.isEmpty()) << "no question, no refusal";

    // A folder copied beside itself gets a number; pasted into itself or below it, it is refused.
    highlight(src + QStringLiteral("/sub"));
    // sub pasted into the open src also gets a number, with all it holds. Pasted onto sub itself
    // through the folder paste, it is refused with an error box and no sub/sub is made.
    trigger("mnuFolderClipCopy");
    trigger("mnuFilePaste");
    EXPECT_EQ(readBytes(src + "/sub (2)/deep/z.txt"), "Z-content");
    highlight(src + QStringLiteral("/sub"));
    trigger("mnuFolderPaste");
    ASSERT_FALSE(prompts.shown.isEmpty());
    EXPECT_EQ(prompts.shown.last().title, QStringLiteral("错误"));
    EXPECT_TRUE(prompts.shown.last().text.contains(QStringLiteral("不能把文件夹粘贴到它自己里面")));
    EXPECT_FALSE(QFile::exists(src + "/sub/sub"));
}

TEST_F(FileCommandsTest, PasteReportsMissingAndForeignEntriesOnceAndPastesTheRest) {
    // A missing file, a foreign URI and one real file. A single box titled for the paste names the
    // first two, and only a.txt arrives.
    QGuiApplication::clipboard()->setMimeData(
        clipboardOf(QStringLiteral("text/uri-list"),
                    "file://" + QFile::encodeName(src) + "/gone.txt\r\nhttp://example.org/x\r\n" +
                        QUrl::fromLocalFile(src + "/a.txt").toEncoded() + "\r\n"));
    ASSERT_TRUE(window->goToFolder(dst));
    trigger("mnuFilePaste");
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_EQ(prompts.shown.at(0).title, QStringLiteral("粘贴"));
    EXPECT_TRUE(prompts.shown.at(0).text.contains(QStringLiteral("gone.txt")));
    EXPECT_TRUE(prompts.shown.at(0).text.contains(QStringLiteral("http://example.org/x")));
    EXPECT_EQ(readBytes(dst + "/a.txt"), "A-content");
    EXPECT_EQ(QDir(dst).entryList(QDir::Files), QStringList{QStringLiteral("a.txt")});

    // Text that is no file list pastes nothing and asks nothing.
    prompts.shown.clear();
    // Plain words on the clipboard paste nothing and show no prompt.
    QGuiApplication::clipboard()->setText(QStringLiteral("just some words"));
    trigger("mnuFilePaste");
    EXPECT_TRUE(prompts.shown.isEmpty());
}

TEST_F(FileCommandsTest, TrashKeepsWhatItMovesRestorable) {
    // The trash follows the freedesktop layout under the generic data location. The file goes
    // under files/, and a .trashinfo under info/ holds a Path line with the original path
    // percent-encoded, slashes kept.
    const QString trash = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Trash";
    QDir(trash).removeRecursively();
    select({"a.txt", "b.txt"});
    trigger("mnuFileTrash");
    EXPECT_FALSE(QFile::exists(src + "/a.txt"));
    EXPECT_EQ(readBytes(trash + "/files/a.txt"), "A-content");
    EXPECT_TRUE(readBytes(trash + "/info/b.txt.trashinfo")
                    .contains("\nPath=" + QFile::encodeName(src).toPercentEncoding("/") + "/b.txt\n"));
    EXPECT_FALSE(shownNames().contains(QStringLiteral("a.txt")));
    EXPECT_EQ(fileLog().last(), QStringLiteral("成功 移到回收站 ") + src + "/a.txt");

    // The open folder itself: the list goes up to its parent first.
    ASSERT_TRUE(window->goToFolder(src + QStringLiteral("/sub")));
    highlight(src + QStringLiteral("/sub"));
    // Trashing the open folder moves the window up to src first.
    trigger("mnuFolderTrash");
    EXPECT_FALSE(QFile::exists(src + "/sub"));
    EXPECT_EQ(readBytes(trash + "/files/sub/deep/z.txt"), "Z-content");
    EXPECT_EQ(window->openFolder(), src);
    QDir(trash).removeRecursively();
}

} // namespace

namespace {

// A drop of files with keys held, on a widget of the window.
void dropWithKeys(QWidget* target, const QPoint& at, const QStringList& paths, Qt::KeyboardModifiers keys) {
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& p : paths)
        urls.append(QUrl::fromLocalFile(p));
    data.setUrls(urls);
    const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    QDragEnterEvent enter(at, offered, &data, Qt::LeftButton, keys);
    QCoreApplication::sendEvent(target, &enter);
    QDragMoveEvent move(at, offered, &data, Qt::LeftButton, keys);
    QCoreApplication::sendEvent(target, &move);
    QDropEvent drop(QPointF(at), offered, &data, Qt::LeftButton, keys);
    QCoreApplication::sendEvent(target, &drop);
    EXPECT_TRUE(drop.isAccepted());
    QCoreApplication::processEvents();
    settle(target->window());
}

// A plain drop copies (as designed), Shift moves, Ctrl+Shift links; on the file list into the
// open folder, on a folder of the folder list into that folder.
TEST_F(FileCommandsTest, DropsCopyMoveOrLinkAsTheKeysSay) {
    ASSERT_TRUE(window->goToFolder(dst));
    auto* files = window->findChild<QListView*>(QStringLiteral("FileFile"))->viewport();
    // Shift moves a.txt; Ctrl+Shift makes dst/b.txt a link whose target is the absolute source
    // path; no key copies c.txt.
    dropWithKeys(files, QPoint(5, 5), {src + "/a.txt"}, Qt::ShiftModifier);
    EXPECT_EQ(readBytes(dst + "/a.txt"), "A-content");
    EXPECT_FALSE(QFile::exists(src + "/a.txt"));
    dropWithKeys(files, QPoint(5, 5), {src + "/b.txt"}, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_EQ(QFileInfo(dst + "/b.txt").symLinkTarget(), src + "/b.txt");
    EXPECT_EQ(readBytes(src + "/b.txt"), "B-content");
    dropWithKeys(files, QPoint(5, 5), {src + "/c.txt"}, Qt::NoModifier);
    EXPECT_EQ(readBytes(dst + "/c.txt"), "C-content");
    EXPECT_EQ(readBytes(src + "/c.txt"), "C-content");
    EXPECT_TRUE(shownNames().contains(QStringLiteral("a.txt")));

    // A link never replaces, a move never replaces: the clash is reported, nothing is lost.
    writeBytes(src + "/a.txt", "new A");
    // A move onto an existing name is refused: both files keep their content and an error box is
    // shown.
    dropWithKeys(files, QPoint(5, 5), {src + "/a.txt"}, Qt::ShiftModifier);
    EXPECT_EQ(readBytes(dst + "/a.txt"), "A-content");
    EXPECT_EQ(readBytes(src + "/a.txt"), "new A");
    ASSERT_FALSE(prompts.shown.isEmpty());
    EXPECT_EQ(prompts.shown.last().title, QStringLiteral("错误"));

    // On the folder list: into the folder under the pointer.
    auto* folderList = window->findChild<QListView*>(QStringLiteral("FileDir"));
    const browser::FolderListModel& folders = window->browser().folders();
    // The row of dst in the folder list, or -1 if it is absent.
    int row = -1;
    for (int r = 0; r < folders.count(); ++r)
        if (folders.path(r) == dst)
            row = r;
    ASSERT_GE(row, 0);
    // The drop lands at the centre of dst's row, so its target is that folder, taken from the row
    // under the pointer.
    const QRect rect = folderList->visualRect(folderList->model()->index(row, 0));
    ASSERT_TRUE(rect.isValid());
    writeBytes(other + "/o.txt", "O");
    ASSERT_TRUE(window->goToFolder(dst));
    dropWithKeys(folderList->viewport(), rect.center(), {other + "/o.txt"}, Qt::ShiftModifier);
    EXPECT_EQ(readBytes(dst + "/o.txt"), "O");
    EXPECT_FALSE(QFile::exists(other + "/o.txt"));
}

// A link goes through the window's file system like every other change: its refusal is
// reported with the reason, and no name is left behind.
TEST_F(FileCommandsTest, ALinkDropTheFileSystemRefusesIsReported) {
    ASSERT_TRUE(window->goToFolder(dst));
    auto* files = window->findChild<QListView*>(QStringLiteral("FileFile"))->viewport();
    prompts.shown.clear();
    fs.failAll(Call::Symlink, EACCES);
    dropWithKeys(files, QPoint(5, 5), {src + "/b.txt"}, Qt::ShiftModifier | Qt::ControlModifier);
    // exists() follows links, so a dangling link would not show there; isSymLink catches a link
    // name left behind.
    EXPECT_FALSE(QFileInfo(dst + "/b.txt").exists() || QFileInfo(dst + "/b.txt").isSymLink());
    EXPECT_EQ(readBytes(src + "/b.txt"), "B-content");
    ASSERT_FALSE(prompts.shown.isEmpty());
    EXPECT_TRUE(prompts.shown.last().text.contains(err(EACCES))) << prompts.shown.last().text.toStdString();
}

} // namespace

namespace {

// A paste into a full or refusing folder stops with the failure box and its reason, and leaves
// no part of a file behind.
TEST_F(FileCommandsTest, PasteIntoAFullOrRefusingFolderLeavesNothingHalfWritten) {
    // a.txt is 3 MiB, and b.txt, also on the clipboard, is never reached. The two cases fail the
    // first write with ENOSPC or the first copy with EACCES. Either way dst stays empty, hidden
    // entries included, and one error box names a.txt and the reason, plus the full volume for
    // ENOSPC.
    writeBytes(src + "/a.txt", QByteArray(3 << 20, 'n'));
    struct Case {
        const char* name;
        Call call;
        int error;
    };
    const Case cases[] = {{"disk full", Call::Write, ENOSPC}, {"refused", Call::Copy, EACCES}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(dst).removeRecursively();
        QDir().mkpath(dst);
        ASSERT_TRUE(window->goToFolder(dst));
        // release() gives up the returned pointer's ownership so that the clipboard owns the
        // QMimeData.
        QGuiApplication::clipboard()->setMimeData(
            fileops::fileClipboardData({src + "/a.txt", src + "/b.txt"}, fileops::TransferMode::Copy)
                .release());
        prompts.shown.clear();
        fs.failNth(c.call, 1, c.error);
        trigger("mnuFilePaste");
        EXPECT_TRUE(QDir(dst).entryList(QDir::Files | QDir::Hidden).isEmpty()) << "nothing half-written";
        ASSERT_EQ(prompts.shown.size(), 1);
        EXPECT_EQ(prompts.shown.at(0).title, QStringLiteral("错误"));
        const QString volume = fs.driveOf(dst)->rootPath;
        const bool full = c.error == ENOSPC;
        EXPECT_EQ(
            prompts.shown.at(0).text,
            "粘贴失败!\n" + src + "/a.txt\n" + err(c.error) +
                (full ? "\n目标磁盘 " + volume + " 已满,在此之前已复制 0 个项目(0 个文件)。" : QString()));
        EXPECT_EQ(fileLog().last(), logged(counted("失败 粘贴 " + src + "/a.txt " + err(c.error) +
                                                       (full ? " 目标磁盘 " + volume + " 已满" : QString()),
                                                   0, 0, 1)));
        // The source keeps its full 3 MiB.
        EXPECT_EQ(readBytes(src + "/a.txt").size(), 3 << 20);
    }
    expectNoLeftovers();
}

} // namespace

namespace {

// Cancels the running command's work at its n-th call that changes the disk, as a user's
// press of "取消" landing at that moment would.
class CancellingFileSystem : public FaultyFileSystem {
public:
    // The count at which to cancel. 0 never cancels, since the first counted call already makes
    // calls equal 1.
    int cancelAt = 0;
    std::optional<Call> counted; // only calls of this kind count; any call without it
    // The running job, set from the queue's started signal and read inside the disk calls the job
    // makes, hence atomic; null until a job starts.
    std::atomic<core::Job*> job{nullptr};
    std::atomic_int calls{0};

protected:
    int refusal(Call call, unsigned renameFlags) override {
        // Each call that counts is numbered, and at cancelAt the recorded job is cancelled. The
        // base class still decides whether the call itself fails, so failNth set on this object
        // also applies.
        if ((!counted || *counted == call) && ++calls == cancelAt)
            if (core::Job* running = job.load())
                running->cancel();
        return FaultyFileSystem::refusal(call, renameFlags);
    }
};

} // namespace

// A cancel at any step of a folder copy: every source stays whole, every copied file is
// whole, nothing half-written is left, and the log says how many files were copied.
TEST_F(FileCommandsTest, ACancelAtAnyStepOfAFolderCopyLeavesOnlyWholeFiles) {
    const QString tree = src + "/sub";
    // 20 MiB in which the first byte of every 4 KiB block is the block's number modulo 256 (block
    // 3 starts with 3), so a block written to the wrong place shows in the comparison.
    QByteArray big(20 << 20, '\0');
    for (int i = 0; i < big.size(); i += 4096)
        big[i] = static_cast<char>(i / 4096);
    writeBytes(tree + "/big.bin", big);
    writeBytes(tree + "/two-mib.bin", big.left(2 << 20));
    // Besides the big file: a 2 MiB file, an empty one, a read-only file one level down and a
    // relative link.
    writeBytes(tree + "/empty", {});
    writeBytes(tree + "/deep/read-only.txt", "R-content");
    QFile(tree + "/deep/read-only.txt").setPermissions(QFileDevice::ReadOwner);
    ASSERT_TRUE(QFile::link(QStringLiteral("x.txt"), tree + "/rel-link"));
    const auto sources = snapshot(tree);
    // For each n the copy is cancelled at its n-th disk-changing call. Once n passes the last
    // call, the copy succeeds and the loop ends.
    for (int n = 1;; ++n) {
        SCOPED_TRACE(n);
        QDir(dst).removeRecursively();
        QDir().mkpath(dst);
        window->refreshLists();
        highlight(tree);
        CancellingFileSystem cancelling;
        cancelling.cancelAt = n;
        // Records each job the queue starts, so the file system can cancel it. The connection is
        // dropped afterwards, so no later job writes into the destroyed local.
        const QMetaObject::Connection watch =
            QObject::connect(&core::windowJobs(window.get()), &core::JobQueue::started,
                             [&cancelling](core::Job* job) { cancelling.job = job; });
        window->setFileSystem(&cancelling);
        prompts.shown.clear();
        prompts.folderAnswers = {dst};
        trigger("mnuFolderCopy");
        window->setFileSystem(&fs);
        QObject::disconnect(watch);

        EXPECT_EQ(snapshot(tree), sources);
        const auto copied = snapshot(dst + "/sub");
        int wholeFiles = 0;
        for (auto it = copied.cbegin(); it != copied.cend(); ++it) {
            EXPECT_EQ(it.value(), sources.value(it.key())) << it.key().toStdString();
            // Links are not counted as copied files, matching the count in the cancel line.
            wholeFiles += it.value().startsWith("-> ") ? 0 : 1;
        }
        expectNoLeftovers();
        EXPECT_EQ(prompts.shown.size(), 1) << "the folder chooser only, no failure box";
        const QString line = fileLog().constLast();
        // Success comes only after more than ten calls, and then the copy equals the sources
        // exactly. Any earlier cancel logs how many whole files arrived.
        if (line == counted("成功 文件夹复制", 1, 0, 0)) {
            EXPECT_EQ(copied, sources);
            EXPECT_GT(n, 10);
            break;
        }
        EXPECT_EQ(line, counted(QStringLiteral("取消 文件夹复制 已复制 %1 个文件").arg(wholeFiles), 0, 0, 0));
        ASSERT_LT(n, 200);
    }
}

// The file commands stop between files: what was done stays done and is counted in the log.
TEST_F(FileCommandsTest, ACancelBetweenFilesKeepsTheFinishedOnesAndSaysHowMany) {
    // Each case cancels at the given numbered call of one kind. The counts are the ?.txt files
    // left in src and in dst, and done in the closing line. Move and delete walk from the last
    // file, so after one step two files remain in src.
    struct Case {
        const char* command;
        Call countedCall;
        int cancelAt;
        const char* line;
        int leftInSource, inTarget;
        int done;
    };
    const Case cases[] = {
        // At the last step of the first file: it is finished, the next is not begun.
        {"mnuFileCopy", Call::Rename, 1, "取消 文件复制 已复制 1/3 个文件", 3, 1, 1},
        {"mnuFileRemove", Call::Rename, 1, "取消 文件移动 已移动 1/3 个文件", 2, 1, 1},
        {"mnuFileDel", Call::Unlink, 1, "取消 文件删除 已删除 1/3 个文件", 2, 0, 1},
        // Inside the last file: it is not finished, and the copy is no success.
        {"mnuFileCopy", Call::Copy, 3, "取消 文件复制 已复制 2/3 个文件", 3, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        for (const char* name : {"a.txt", "b.txt", "c.txt"})
            writeBytes(src + "/" + name, QByteArray(name) + "-content");
        QDir(dst).removeRecursively();
        QDir().mkpath(dst);
        window->refreshLists();
        CancellingFileSystem cancelling;
        cancelling.cancelAt = c.cancelAt;
        cancelling.counted = c.countedCall;
        const QMetaObject::Connection watch =
            QObject::connect(&core::windowJobs(window.get()), &core::JobQueue::started,
                             [&cancelling](core::Job* job) { cancelling.job = job; });
        window->setFileSystem(&cancelling);
        select({"a.txt", "b.txt", "c.txt"});
        prompts.folderAnswers = {dst};
        prompts.messageAnswers = {MessageAnswer::Ok};
        trigger(c.command);
        window->setFileSystem(&fs);
        QObject::disconnect(watch);
        EXPECT_EQ(fileLog().constLast(), counted(QString::fromUtf8(c.line), c.done, 0, 0));
        // The ?.txt pattern matches only the one-letter names a.txt, b.txt and c.txt.
        EXPECT_EQ(QDir(src).entryList({"?.txt"}, QDir::Files).size(), c.leftInSource);
        EXPECT_EQ(QDir(dst).entryList({"?.txt"}, QDir::Files).size(), c.inTarget);
        expectNoLeftovers();
        EXPECT_FALSE(box.isShown());
    }
}

// Folder removals stop between entries: what is gone stays gone, the rest stays, and no
// failure box is shown for the user's own cancel.
TEST_F(FileCommandsTest, ACancelInsideAFolderRemovalStopsItWithoutAFailure) {
    // Both removals are cancelled at their first unlink. Three of the four files stay, the closing
    // line has zero counts (the secure delete also says one file was deleted), and only the
    // questions were shown.
    struct Case {
        const char* command;
        QList<MessageAnswer> answers;
        const char* line;
    };
    const Case cases[] = {
        {"mnuFolderDel", {MessageAnswer::Ok}, "取消 文件夹删除"},
        {"mnuFolderDelete", {MessageAnswer::Ok, MessageAnswer::Ok}, "取消 文件夹安全删除 已删除 1 个文件"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        QDir(src + "/sub").removeRecursively();
        QDir().mkpath(src + "/sub/deep");
        for (const char* name : {"sub/1.txt", "sub/2.txt", "sub/3.txt", "sub/deep/4.txt"})
            writeBytes(src + "/" + name, "content");
        window->refreshLists();
        highlight(src + "/sub");
        CancellingFileSystem cancelling;
        cancelling.cancelAt = 1;
        cancelling.counted = Call::Unlink;
        const QMetaObject::Connection watch =
            QObject::connect(&core::windowJobs(window.get()), &core::JobQueue::started,
                             [&cancelling](core::Job* job) { cancelling.job = job; });
        window->setFileSystem(&cancelling);
        prompts.shown.clear();
        prompts.messageAnswers = c.answers;
        trigger(c.command);
        window->setFileSystem(&fs);
        QObject::disconnect(watch);
        EXPECT_EQ(fileLog().constLast(), counted(QString::fromUtf8(c.line), 0, 0, 0));
        EXPECT_EQ(prompts.shown.size(), c.answers.size()) << "the questions only";
        QDirIterator left(src + "/sub", QDir::Files, QDirIterator::Subdirectories);
        int files = 0;
        // Counts the files still below sub, in every subfolder.
        for (; left.hasNext(); left.next())
            ++files;
        EXPECT_EQ(files, 3);
        EXPECT_FALSE(box.isShown());
    }
}

// A move into the trash of another volume is a copy, and the user's cancel breaks it off:
// that is logged as the cancel, with no failure box, and every file stays where it was.
TEST_F(FileCommandsTest, ACancelThatBreaksOffAMoveToTheTrashIsNoFailure) {
    // The first rename fails with EXDEV, as a trash on another volume would make it, and the same
    // call cancels the job, so the copy that follows is broken off. All three files stay in src,
    // the log says none of three moved, and no box is shown.
    const QString trash = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Trash";
    CancellingFileSystem cancelling;
    cancelling.cancelAt = 1;
    cancelling.counted = Call::Rename;
    cancelling.failNth(Call::Rename, 1, EXDEV);
    const QMetaObject::Connection watch =
        QObject::connect(&core::windowJobs(window.get()), &core::JobQueue::started,
                         [&cancelling](core::Job* job) { cancelling.job = job; });
    window->setFileSystem(&cancelling);
    select({"a.txt", "b.txt", "c.txt"});
    trigger("mnuFileTrash");
    window->setFileSystem(&fs);
    QObject::disconnect(watch);
    EXPECT_EQ(fileLog(), QStringList{counted("取消 移到回收站 已移动 0/3 个项目", 0, 0, 0)});
    EXPECT_TRUE(prompts.shown.isEmpty());
    EXPECT_EQ(QDir(src).entryList({"?.txt"}, QDir::Files).size(), 3);
    EXPECT_FALSE(box.isShown());
    QDir(trash).removeRecursively();
}

namespace {

using common::ChoiceAnswer;

// The four answers of the clash question, in order; the constants below are indexes into them.
const QStringList kClashChoices{"确定", "跳过", "自动改名", "取消"};
constexpr int kReplace = 0, kSkip = 1, kRename = 2, kCancel = 3;

// Six clashing names: src holds f1.txt to f6.txt with new, dst holds the same names with old, and
// the window is open on dst. names lists the sources for the clipboard.
class PasteClashTest : public FileCommandsTest {
protected:
    // Six files in src, and the same names with other content in dst, which is opened.
    void SetUp() override {
        FileCommandsTest::SetUp();
        for (int i = 1; i <= 6; ++i) {
            writeBytes(src + QStringLiteral("/f%1.txt").arg(i), "new");
            writeBytes(dst + QStringLiteral("/f%1.txt").arg(i), "old");
            names << src + QStringLiteral("/f%1.txt").arg(i);
        }
        ASSERT_TRUE(window->goToFolder(dst));
    }
    // Puts names on the clipboard in the given mode, clears the recorded prompts and pastes into
    // the open folder.
    void paste(fileops::TransferMode mode) {
        QGuiApplication::clipboard()->setMimeData(fileops::fileClipboardData(names, mode).release());
        prompts.shown.clear();
        trigger("mnuFilePaste");
    }
    // How many files in dst hold exactly the given content.
    int inDst(const QByteArray& content) const {
        int n = 0;
        for (const QString& name : QDir(dst).entryList(QDir::Files))
            n += readBytes(dst + "/" + name) == content;
        return n;
    }
    QStringList names;
};

} // namespace

// The clash question keeps its text and adds 跳过, 自动改名 and an answer for all later clashes;
// the closing line counts what was done, skipped and failed.
TEST_F(PasteClashTest, TheClashQuestionOffersSkipRenameAndOneAnswerForAll) {
    // For each case: the answers given, how many questions were asked, how many files were
    // replaced and renamed, and the done and skipped counts in the log.
    struct Case {
        const char* name;
        QList<ChoiceAnswer> answers;
        int questions;
        int replaced, renamed;
        int done, skipped;
    };
    // A true second member applies the answer to all later clashes. One replace followed by
    // skip-for-all therefore asks twice, and rename-for-all asks once; without the flag every
    // clash asks.
    const Case cases[] = {
        {"one replaced, then the other five skipped", {{kReplace, false}, {kSkip, true}}, 2, 1, 0, 1, 5},
        {"every one renamed", {{kRename, true}}, 1, 0, 6, 6, 0},
        {"asked each time", {{kSkip}, {kRename}, {kReplace}, {kSkip}, {kSkip}, {kSkip}}, 6, 1, 1, 2, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case restores the old contents and removes the numbered copies the previous case
        // made.
        for (int i = 1; i <= 6; ++i)
            writeBytes(dst + QStringLiteral("/f%1.txt").arg(i), "old");
        for (const QString& name : QDir(dst).entryList({"* (*"}, QDir::Files))
            QFile::remove(dst + "/" + name);
        prompts.choiceAnswers = c.answers;
        paste(fileops::TransferMode::Copy);
        ASSERT_EQ(prompts.shown.size(), c.questions);
        EXPECT_EQ(prompts.shown.first().title, QStringLiteral("粘贴"));
        EXPECT_EQ(prompts.shown.first().text,
                  "文件重名,覆盖吗?\n要复制的文件:" + src + "/f1.txt\n此目录重名的文件:" + dst + "/f1.txt");
        EXPECT_EQ(prompts.shown.first().choices, kClashChoices);
        EXPECT_EQ(prompts.shown.first().checkBox, QStringLiteral("以后的重名文件都这样处理"));
        // Renamed copies and replaced files hold new, and every file not replaced still holds old.
        EXPECT_EQ(inDst("new"), c.replaced + c.renamed);
        EXPECT_EQ(inDst("old"), 6 - c.replaced);
        EXPECT_EQ(QDir(dst).entryList({"* (2).txt"}, QDir::Files).size(), c.renamed);
        EXPECT_EQ(fileLog().last(), counted("成功 粘贴复制到 " + dst, c.done, c.skipped, 0));
        EXPECT_TRUE(QDir(dst).entryList({".pwstage-*"}, QDir::Dirs | QDir::Hidden).isEmpty())
            << "the copies' hidden folder goes with the work";
    }
}

// 取消 in the question stops the whole paste, as the progress box's would, and the log says
// that nothing was copied.
TEST_F(PasteClashTest, CancelInTheQuestionStopsThePaste) {
    // 194 more clashing files make 200, answered with 60 skips and then a cancel at the 61st
    // question.
    for (int i = 7; i <= 200; ++i) {
        writeBytes(src + QStringLiteral("/f%1.txt").arg(i), "new");
        writeBytes(dst + QStringLiteral("/f%1.txt").arg(i), "old");
        names << src + QStringLiteral("/f%1.txt").arg(i);
    }
    for (int i = 0; i < 60; ++i)
        prompts.choiceAnswers << ChoiceAnswer{kSkip, false};
    prompts.choiceAnswers << ChoiceAnswer{kCancel, false};
    paste(fileops::TransferMode::Copy);
    EXPECT_EQ(prompts.shown.size(), 61) << "no question after the cancel";
    EXPECT_EQ(inDst("new"), 0);
    // The log shows nothing copied out of 200 items, with 60 skipped.
    EXPECT_EQ(fileLog().last(), counted("取消 粘贴 已复制 0/200 个项目", 0, 60, 0));
    EXPECT_FALSE(box.isShown());
    EXPECT_TRUE(QDir(dst).entryList({".pwstage-*"}, QDir::Dirs | QDir::Hidden).isEmpty());
}

// A cut pasted onto a taken name asks the same question instead of failing: skipped, the file
// stays and can still be pasted; renamed, it arrives beside; replaced, it takes the place.
TEST_F(PasteClashTest, ACutOntoATakenNameAsksTheSameQuestion) {
    // Per-file answers for the cut: skip f1, rename f2, replace f3, and skip the rest.
    prompts.choiceAnswers = {{kSkip}, {kRename}, {kReplace}, {kSkip}, {kSkip}, {kSkip}};
    paste(fileops::TransferMode::Cut);
    ASSERT_EQ(prompts.shown.size(), 6);
    EXPECT_EQ(prompts.shown.first().choices, kClashChoices);
    EXPECT_EQ(readBytes(src + "/f1.txt"), "new");
    EXPECT_EQ(readBytes(dst + "/f1.txt"), "old");
    EXPECT_EQ(readBytes(dst + "/f2 (2).txt"), "new");
    EXPECT_EQ(readBytes(dst + "/f2.txt"), "old");
    EXPECT_FALSE(QFile::exists(src + "/f2.txt"));
    EXPECT_EQ(readBytes(dst + "/f3.txt"), "new");
    EXPECT_FALSE(QFile::exists(src + "/f3.txt"));
    EXPECT_EQ(fileLog().last(), counted("成功 粘贴移动到 " + dst, 2, 4, 0));
    EXPECT_TRUE(
        QGuiApplication::clipboard()->mimeData()->hasFormat(QStringLiteral("x-special/gnome-copied-files")))
        << "what was skipped can be pasted again";
    expectNoLeftovers();
    // No .pwmove- file is left in dst either.
    EXPECT_TRUE(QDir(dst).entryList({"*.pwmove-*"}, QDir::Files | QDir::Hidden).isEmpty());

    // A read-only file is not replaced by a cut, as it is not by a copy.
    QFile::setPermissions(dst + "/f4.txt", QFile::ReadOwner);
    // Replacing a read-only target is refused with EACCES on a cut, as on a copy, and both files
    // keep their contents.
    names = {src + "/f4.txt"};
    prompts.choiceAnswers = {{kReplace}};
    paste(fileops::TransferMode::Cut);
    EXPECT_EQ(readBytes(dst + "/f4.txt"), "old");
    EXPECT_EQ(readBytes(src + "/f4.txt"), "new");
    EXPECT_TRUE(messages().last().endsWith(err(EACCES)));
}

// After a cut that stopped half-way, a second paste names what was already moved as moved
// (not as missing) and pastes the rest.
TEST_F(PasteClashTest, ASecondPasteOfAHalfPastedCutNamesWhatWasMoved) {
    // f1 and f2 have no clash and move. The cancel at f3's question ends the paste with two of
    // four moved.
    QFile::remove(dst + "/f1.txt");
    QFile::remove(dst + "/f2.txt");
    names = names.mid(0, 4);
    prompts.choiceAnswers = {{kCancel}};
    paste(fileops::TransferMode::Cut);
    EXPECT_EQ(readBytes(dst + "/f1.txt"), "new");
    EXPECT_EQ(readBytes(dst + "/f2.txt"), "new");
    EXPECT_EQ(fileLog().last(), counted("取消 粘贴 已移动 2/4 个项目", 2, 0, 0));

    // The second paste first shows an information box listing what was already moved, instead of
    // reporting those entries as missing. It then renames f3 and f4 beside the old ones, with one
    // answer for all.
    prompts.choiceAnswers = {{kRename, true}};
    prompts.shown.clear();
    trigger("mnuFilePaste"); // the clipboard still holds the cut
    ASSERT_EQ(prompts.shown.size(), 2);
    EXPECT_EQ(prompts.shown.first().icon, MessageIcon::Information);
    EXPECT_EQ(prompts.shown.first().text, "以下项目已经移动过,不再移动:\n" + src + "/f1.txt → " + dst +
                                              "/f1.txt\n" + src + "/f2.txt → " + dst + "/f2.txt");
    EXPECT_FALSE(messages().join("\n").contains(QStringLiteral("不是这台电脑上存在的文件")));
    EXPECT_EQ(readBytes(dst + "/f3 (2).txt"), "new");
    EXPECT_EQ(readBytes(dst + "/f4 (2).txt"), "new");
    EXPECT_EQ(fileLog().last(), counted("成功 粘贴移动到 " + dst, 2, 0, 0));
}

// A cut pasted into its own folder moves nothing, and the log says so.
TEST_F(FileCommandsTest, ACutPastedIntoItsOwnFolderIsCountedAsSkipped) {
    // Source and target are the same folder, so the file is counted as skipped and nothing is
    // asked.
    select({"a.txt"});
    trigger("mnuFileClipCut");
    trigger("mnuFilePaste");
    EXPECT_EQ(readBytes(src + "/a.txt"), "A-content");
    EXPECT_TRUE(prompts.shown.isEmpty());
    EXPECT_EQ(fileLog().last(), counted("成功 粘贴移动到 " + src, 0, 1, 0));
}

// The same file named many times is pasted once, and asks nothing.
TEST_F(FileCommandsTest, AFileNamedManyTimesIsPastedOnce) {
    QByteArray list;
    // fileUriOf gives the encoded URI. The list repeats it 100000 times, and the paste copies one
    // a.txt.
    const QByteArray uri = fileops::fileUriOf(src + "/a.txt");
    for (int i = 0; i < 100000; ++i)
        list += uri + "\r\n";
    QGuiApplication::clipboard()->setMimeData(clipboardOf(QStringLiteral("text/uri-list"), list));
    ASSERT_TRUE(window->goToFolder(dst));
    trigger("mnuFilePaste");
    EXPECT_EQ(QDir(dst).entryList(QDir::Files), QStringList{"a.txt"});
    EXPECT_TRUE(prompts.shown.isEmpty());
    EXPECT_EQ(fileLog().last(), counted("成功 粘贴复制到 " + dst, 1, 0, 0));
}

// Thousands of small files pasted keep the window's thread free: the box shows the file in
// hand every few dozen milliseconds, not each one, and all arrive.
TEST_F(FileCommandsTest, APasteOfManyFilesShowsTheFileInHandWithoutATextForEach) {
    // 2000 one-byte files are pasted. Fewer than 200 text changes of the box are allowed, and all
    // files must arrive.
    const QString many = src + "/many";
    QDir().mkpath(many);
    QByteArray list;
    const int files = 2000;
    for (int i = 0; i < files; ++i) {
        const QString file = many + QStringLiteral("/f%1.txt").arg(i);
        writeBytes(file, "x");
        list += fileops::fileUriOf(file) + "\r\n";
    }
    QGuiApplication::clipboard()->setMimeData(clipboardOf(QStringLiteral("text/uri-list"), list));
    ASSERT_TRUE(window->goToFolder(dst));
    trigger("mnuFilePaste");
    EXPECT_EQ(QDir(dst).entryList(QDir::Files).size(), files);
    int texts = 0;
    for (const auto& e : box.events)
        texts += e.kind == pw::testing::ProgressBoxEvent::TextChanged;
    EXPECT_LT(texts, files / 10);
    EXPECT_EQ(fileLog().last(), counted("成功 粘贴复制到 " + dst, files, 0, 0));
}

// What no program may hand over as a file is named once, whether pasted or dropped, and
// nothing is resolved against the working folder.
TEST_F(FileCommandsTest, ResourceFormsHostsAndNulBytesAreReportedNotPasted) {
    ASSERT_TRUE(QDir::setCurrent(src));
    QDir().mkpath(src + "/:");
    writeBytes(src + "/:/secret.txt", "secret");
    writeBytes(other + "/a.txt", "A");
    const QByteArray list = "file::/secret.txt\r\nfile:" + QFile::encodeName(src) + "/a.txt\r\nfile://" +
                            QFile::encodeName(src).mid(1) + "/b.txt\r\n" +
                            fileops::fileUriOf(src + "/c.txt") + "%00.evil\r\n" + fileops::fileUriOf(src) +
                            "%2Fb.txt\r\n";
    QGuiApplication::clipboard()->setMimeData(clipboardOf(QStringLiteral("text/uri-list"), list));
    ASSERT_TRUE(window->goToFolder(dst));
    trigger("mnuFilePaste");
    ASSERT_FALSE(prompts.shown.isEmpty());
    const QString report = prompts.shown.first().text;
    EXPECT_TRUE(report.startsWith(QStringLiteral("以下项目不是这台电脑上存在的文件,没有粘贴:\n")));
    for (const char* entry : {"file::/secret.txt", "/b.txt", "%00.evil", "%2Fb.txt"})
        EXPECT_TRUE(report.contains(QString::fromUtf8(entry))) << entry;
    EXPECT_EQ(QDir(dst).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot), (QStringList{"a.txt"}));
    EXPECT_EQ(readBytes(dst + "/a.txt"), "A-content") << "file:/path names the path";
    EXPECT_FALSE(QFile::exists(dst + "/secret.txt"));

    // A drop carries the same kinds of entries.
    QDir(dst).removeRecursively();
    QDir().mkpath(dst);
    ASSERT_TRUE(window->goToFolder(dst));
    prompts.shown.clear();
    QMimeData data;
    // A drop with the same kinds of entry: the resource form, another host and a real file. The
    // report comes under the drop title, and only a.txt arrives.
    data.setUrls({QUrl(QStringLiteral("file::/secret.txt")), QUrl(QStringLiteral("file://otherhost/x")),
                  QUrl::fromLocalFile(other + "/a.txt")});
    drop(&data);
    ASSERT_FALSE(prompts.shown.isEmpty());
    EXPECT_EQ(prompts.shown.first().title, QStringLiteral("拖拽复制"));
    EXPECT_TRUE(prompts.shown.first().text.contains(QStringLiteral("file://otherhost/x")));
    EXPECT_EQ(QDir(dst).entryList(QDir::Files), QStringList{"a.txt"});
    // The working folder is set back to the temporary folder for later tests.
    QDir::setCurrent(QDir::tempPath());
}

// A plain drop of a folder from another program copies the folder with all it holds.
TEST_F(FileCommandsTest, APlainDropOfAFolderCopiesTheFolder) {
    // A folder holding a file, and a subfolder with a file, is dropped with no keys. It is copied
    // whole without a question and counted as one item.
    QDir().mkpath(other + "/album/inner");
    writeBytes(other + "/album/1.txt", "one");
    writeBytes(other + "/album/inner/2.txt", "two");
    dropFiles({other + "/album"});
    EXPECT_EQ(snapshot(src + "/album"), snapshot(other + "/album"));
    EXPECT_EQ(snapshot(src + "/album").size(), 2);
    EXPECT_TRUE(prompts.shown.isEmpty());
    EXPECT_EQ(fileLog(), QStringList{counted("完成 拖拽复制.", 1, 0, 0)});

    // Dropped again, the name is taken: the same question without 确定, as a folder is never
    // merged into another; 自动改名 is then the second choice.
    prompts.choiceAnswers = {{1, false}};
    dropFiles({other + "/album"});
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_EQ(prompts.shown.first().choices, (QStringList{"跳过", "自动改名", "取消"}));
    EXPECT_EQ(snapshot(src + "/album (2)"), snapshot(other + "/album"));
}

// A paste that fills the target volume names the volume as full and says how much went over.
TEST_F(FileCommandsTest, APasteIntoAFullVolumeNamesTheVolumeAndWhatWasCopied) {
    // The third copy call, c.txt's, fails with ENOSPC. a.txt and b.txt are in dst, and the message
    // counts two items, both of them files.
    ASSERT_TRUE(window->goToFolder(dst));
    QGuiApplication::clipboard()->setMimeData(
        fileops::fileClipboardData({src + "/a.txt", src + "/b.txt", src + "/c.txt"},
                                   fileops::TransferMode::Copy)
            .release());
    fs.failNth(Call::Copy, 3, ENOSPC);
    trigger("mnuFilePaste");
    const std::optional<platform::DriveInfo> volume = fs.driveOf(dst);
    ASSERT_TRUE(volume);
    ASSERT_EQ(messages().size(), 1);
    EXPECT_EQ(messages().first(), "粘贴失败!\n" + src + "/c.txt\n" + err(ENOSPC) + "\n目标磁盘 " +
                                      volume->rootPath + " 已满,在此之前已复制 2 个项目(2 个文件)。");
    EXPECT_EQ(fileLog().last(), logged(counted("失败 粘贴 " + src + "/c.txt " + err(ENOSPC) + " 目标磁盘 " +
                                                   volume->rootPath + " 已满",
                                               2, 0, 1)));
    EXPECT_EQ(QDir(dst).entryList(QDir::Files), (QStringList{"a.txt", "b.txt"}));
}

// A cut of a folder to another volume that was killed part-way: the same paste again finishes
// it instead of failing on the name the first one made.
TEST_F(FileCommandsTest, ARepeatedCutFinishesAMoveThatWasBrokenOff) {
    // dst/sub already holds x.txt, as a move killed part-way would have left it. The first rename
    // fails with EXDEV, so the paste copies across. It finishes without a question, src/sub is
    // gone and dst/sub matches the whole tree.
    QDir().mkpath(dst + "/sub/deep");
    writeBytes(dst + "/sub/x.txt", "X-content"); // what the killed move had copied
    const auto whole = snapshot(src + "/sub");
    QGuiApplication::clipboard()->setMimeData(
        fileops::fileClipboardData({src + "/sub"}, fileops::TransferMode::Cut).release());
    ASSERT_TRUE(window->goToFolder(dst));
    fs.failNth(Call::Rename, 1, EXDEV);
    trigger("mnuFilePaste");
    EXPECT_TRUE(prompts.shown.isEmpty()) << messages().join("|").toStdString();
    EXPECT_FALSE(QFile::exists(src + "/sub"));
    EXPECT_EQ(snapshot(dst + "/sub"), whole);
    EXPECT_EQ(fileLog().last(), counted("成功 粘贴移动到 " + dst, 1, 0, 0));
}
