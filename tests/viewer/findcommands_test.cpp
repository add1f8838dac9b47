// The find box, the find commands and the scan alerts through the main window.
#include "browser/ui/mainwindow.h"
#include "common/systemerrors.h"
#include "core/platform/filesystem.h"
#include "core/platform/posix/posixfilesystem.h"
#include "core/ui/jobrunner.h"
#include "support/accessiblenames.h"
#include "support/bytenames.h"
#include "support/gatedfilesystem.h"
#include "support/mainwindowfixture.h"
#include "support/qtwait.h"
#include "support/recordingprogressbox.h"
#include "support/testfiles.h"
#include "viewer/ui/filescanwindow.h"
#include "viewer/ui/findcommands.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>

using namespace pw;
using pw::testing::logMessages;
using pw::testing::writeBytes;

namespace {

// Builds folder f with four files, and a folder top holding a dot-named .autorun.inf and an
// autorun.inf given the hidden attribute, plus empty folders. It turns file logging on, opens the
// main window on f and installs the find commands. A scan runs when a folder is entered, so tests
// start one through goToFolder.
class FindCommandsTest : public pw::testing::MainWindowFixture {
protected:
    void SetUp() override {
        makeFolders({"f", "top/sub", "empty", "dst"});
        for (const char* name : {"readme.txt", "Thread.cs", "setup.exe", "notes.txt"})
            writeBytes(at(QString::fromLatin1(name)), QByteArray(name));
        writeBytes(dir.filePath(QStringLiteral("top/.autorun.inf")), "dot");
        writeBytes(dir.filePath(QStringLiteral("top/autorun.inf")), "hidden");
        ASSERT_TRUE(platform::systemFileSystem().setAttributes(
            dir.filePath(QStringLiteral("top/autorun.inf")), platform::AttrHidden));
        // WriteLog is on so that fileLog() holds one line per finished file command.
        session.config().WriteLog = core::kTrue;
        openWindow(nullptr, &progress);
        ASSERT_TRUE(window->goToFolder(folder));
        commands = viewer::installFindCommands(*window);
        findBox = window->findChild<QComboBox*>(QStringLiteral("cbFileFind"));
        ASSERT_NE(findBox, nullptr);
    }

    QString at(const QString& name) const { return folder + QLatin1Char('/') + name; }
    QStringList selected() const {
        QStringList names;
        for (int row : window->browser().files().selectedRows())
            names << window->browser().files().name(row);
        return names;
    }
    // Return is sent to the combo box's line edit, as a user would press it, which runs the find
    // on the edited text.
    void typeAndEnter(const QString& text) {
        findBox->setEditText(text);
        QTest::keyClick(findBox->lineEdit(), Qt::Key_Return);
    }
    // Opens the folder with the scan answered by `act`; returns the entries the window listed.
    QStringList scanOn(const QString& path, const std::function<void(viewer::FileScanWindow&)>& act = {}) {
        QStringList listed;
        // runScanWindow replaces how the scan window is run. Here it checks that every control is
        // named, captures the entries, checks the count label against them, then lets act press
        // buttons. listed is captured by reference and returned afterwards.
        commands->runScanWindow = [&](viewer::FileScanWindow& w) {
            EXPECT_EQ(pw::testing::unnamedControls(&w), QStringList());
            listed = w.entries();
            EXPECT_EQ(w.findChild<QLabel*>(QStringLiteral("lblInfo"))->text(),
                      QStringLiteral("Pathwick 扫描到以下文件,共 %1 项:").arg(listed.size()));
            if (act)
                act(w);
        };
        EXPECT_TRUE(window->goToFolder(path));
        // Waits until the window's job runner is idle, which is when the scan has ended.
        settle();
        // The window opens from a call queued as the scan ended.
        QCoreApplication::processEvents();
        return listed;
    }
    // Clicks and waits for the work the click started beside the window.
    void click(viewer::FileScanWindow& w, const char* name) {
        w.findChild<QPushButton*>(QString::fromLatin1(name))->click();
        settle();
    }
    void settle() { PW_TRY_EXPECT(!core::windowJobs(window.get()).isBusy()); }

    QString folder = dir.filePath(QStringLiteral("f"));
    // Passed to openWindow, it records every progress box text shown, so tests can tell which jobs
    // put one up.
    pw::testing::RecordingProgressBox progress;
    viewer::FindCommands* commands = nullptr;
    QComboBox* findBox = nullptr;
};

} // namespace

TEST_F(FindCommandsTest, FindBoxSelectsWithAndWithoutLetterCaseAndKeepsItsHistory) {
    EXPECT_TRUE(findBox->isEnabled());
    EXPECT_EQ(findBox->lineEdit()->placeholderText(), QStringLiteral("键入并查找文件"));
    typeAndEnter(QStringLiteral("READ"));
    // The find ignores letter case by default, so READ picks readme.txt and Thread.cs, and the
    // status line reports the count.
    EXPECT_EQ(selected(), (QStringList{"readme.txt", "Thread.cs"}));
    EXPECT_EQ(window->statusText(), QStringLiteral("查找到了 2 个文件"));

    // With FileFindULCase on, the find keeps letter case: uppercase READ matches nothing, the
    // selection is cleared and a message is shown.
    session.config().FileFindULCase = core::kTrue;
    typeAndEnter(QStringLiteral("READ"));
    EXPECT_TRUE(selected().isEmpty());
    EXPECT_EQ(prompts.shown.last().title, QStringLiteral("文件查找"));
    EXPECT_EQ(prompts.shown.last().text, QStringLiteral("没有查找到任何文件!"));
    EXPECT_EQ(prompts.shown.size(), 1);

    // Empty text is entered twice but kept once in the history, and READ, entered twice earlier,
    // is kept once too. That gives READ, empty, me.t in first-use order, and the box keeps showing
    // the last text.
    typeAndEnter(QString());
    EXPECT_EQ(selected().size(), 4) << "every name contains the empty text";
    typeAndEnter(QString());
    typeAndEnter(QStringLiteral("me.t"));
    EXPECT_EQ(selected(), QStringList{"readme.txt"});
    EXPECT_EQ(session.fileFindList().stringList(), (QStringList{"READ", "", "me.t"}));
    EXPECT_EQ(findBox->currentText(), QStringLiteral("me.t"));
}

TEST_F(FindCommandsTest, EveryKeyInTheFindBoxShowsTheCurrentEntryAnew) {
    QSignalSpy refreshed(&window->browser(), &browser::FolderBrowser::currentChanged);
    // A single key gives exactly one currentChanged, and the key still reaches the box.
    QTest::keyClick(findBox->lineEdit(), Qt::Key_R);
    QCoreApplication::processEvents();
    EXPECT_EQ(refreshed.count(), 1);
    EXPECT_EQ(findBox->currentText(), QStringLiteral("r")) << "the key still reaches the box";
    QTest::keyClicks(findBox->lineEdit(), QStringLiteral("ead"));
    QTest::keyClick(findBox->lineEdit(), Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_GE(refreshed.count(), 2);
    EXPECT_EQ(selected(), (QStringList{"readme.txt", "Thread.cs"}));
}

TEST_F(FindCommandsTest, FindByInputLeavesTheHistoryAndDoesNothingInAnEmptyFolder) {
    // The first answer serves mnuFileFind; the empty second one serves mnuSelectKeyword, which
    // then changes nothing. Neither command adds to the find history.
    prompts.inputAnswers = {QStringLiteral("txt"), QString()};
    window->command(QStringLiteral("mnuFileFind"))->trigger();
    EXPECT_EQ(selected(), (QStringList{"notes.txt", "readme.txt"}));
    EXPECT_EQ(window->statusText(), QStringLiteral("查找到了 2 个文件"));
    EXPECT_EQ(prompts.shown.at(0).title, QStringLiteral("文件查找"));
    EXPECT_EQ(prompts.shown.at(0).text, QStringLiteral("请输入关键字:"));
    window->command(QStringLiteral("mnuSelectKeyword"))->trigger(); // an empty answer stops
    EXPECT_EQ(selected().size(), 2);
    EXPECT_TRUE(session.fileFindList().stringList().isEmpty());

    // In an empty folder mnuFileFind asks nothing: the prompt count stays at the two shown before.
    ASSERT_TRUE(window->goToFolder(dir.filePath(QStringLiteral("empty"))));
    window->command(QStringLiteral("mnuFileFind"))->trigger();
    EXPECT_EQ(prompts.shown.size(), 2);
}

TEST_F(FindCommandsTest, ScanInBothModes) {
    // The keywords include an empty one. In names mode, the default, only whole names count, so
    // EXE and set find nothing in f, and the empty top/sub lists nothing.
    session.fileScanList().setStringList(
        {QStringLiteral("autorun.inf"), QString(), QStringLiteral("EXE"), QStringLiteral("set")});
    // Names mode: the hidden file at the folder's top counts, the folder below does not.
    EXPECT_EQ(scanOn(dir.filePath(QStringLiteral("top"))), QStringList{"autorun.inf"});
    EXPECT_EQ(scanOn(folder), QStringList{});
    EXPECT_EQ(scanOn(dir.filePath(QStringLiteral("top/sub"))), QStringList{});

    // FSLScanPart switches to contains mode: EXE and set each hit setup.exe, so it is listed
    // twice.
    session.config().FSLScanPart = core::kTrue;
    EXPECT_EQ(scanOn(folder), (QStringList{"setup.exe", "setup.exe"}));
    // Contains mode sees what the list shows: no hidden files.
    EXPECT_EQ(scanOn(dir.filePath(QStringLiteral("top"))), QStringList{});
    // Once hidden files are shown and the lists refreshed, contains mode sees both autorun files;
    // names mode found the hidden autorun.inf even without this.
    session.config().ShowHiddenFiles = core::kTrue;
    window->applySettings(core::ApplySettingsMode::RefreshLists);
    EXPECT_EQ(scanOn(dir.filePath(QStringLiteral("top"))), (QStringList{".autorun.inf", "autorun.inf"}));

    // With no keywords nothing is listed.
    session.fileScanList().setStringList({});
    EXPECT_EQ(scanOn(folder), QStringList{});
}

TEST_F(FindCommandsTest, ScanWindowDeletesAFileListedTwiceOnce) {
    session.config().FSLScanPart = core::kTrue;
    // setup and .exe both hit setup.exe, so rows 0 and 1 are the same file.
    session.fileScanList().setStringList({QStringLiteral("setup"), QStringLiteral(".exe")});
    QStringList left;
    scanOn(folder, [&](viewer::FileScanWindow& w) {
        // Only the first confirmation is answered Cancel and nothing is deleted. The second delete
        // goes through, removing the twice-listed file once and clearing both rows.
        prompts.messageAnswers = {common::MessageAnswer::Cancel};
        w.setChecked(0, true);
        w.setChecked(1, true);
        click(w, "cmdDelete");
        EXPECT_TRUE(QFileInfo::exists(at(QStringLiteral("setup.exe"))));
        click(w, "cmdDelete");
        left = w.entries();
    });
    EXPECT_FALSE(QFileInfo::exists(at(QStringLiteral("setup.exe"))));
    EXPECT_TRUE(left.isEmpty());
    EXPECT_EQ(prompts.shown.at(0).text, QStringLiteral("确定要删除所选文件吗?"));
    EXPECT_EQ(prompts.shown.last().title, QStringLiteral("删除"));
    EXPECT_EQ(prompts.shown.last().text, QStringLiteral("删除成功!"));
    // The scan's own box (which a quick scan closes before it would appear), then the delete's.
    EXPECT_EQ(progress.shownTexts(), (QStringList{"正在扫描...", "正在删除..."}));
    EXPECT_FALSE(progress.isShown());
    // One log line for the one delete that ran; the cancelled confirmation logs nothing.
    EXPECT_EQ(fileLog(), QStringList{"成功 文件扫描:删除文件"});
    EXPECT_EQ(window->browser().files().rowOf(QStringLiteral("setup.exe")), -1)
        << "closing refreshes the lists";
}

// Esc while the scan window deletes stops it before the next file: the files deleted so far
// leave the list, the rest stay on disk and in the list, no message comes, and the log says
// how far it got.
TEST_F(FindCommandsTest, ScanWindowDeleteStopsAtACancel) {
    // Six matching files, so a cancel can land with some deleted and some not.
    for (int i = 0; i < 6; ++i)
        writeBytes(at(QStringLiteral("bad%1.exe").arg(i)), "x");
    session.config().FSLScanPart = core::kTrue;
    session.fileScanList().setStringList({QStringLiteral("bad")});
    // Set on the window, the gated file system holds the second unlink until letGo, so Esc
    // (reject) can come while the delete is under way.
    pw::testing::GatedFileSystem gated;
    gated.gateAt(pw::testing::GatedFileSystem::Call::Unlink, 2);
    window->setFileSystem(&gated);
    QStringList left;
    scanOn(dir.filePath(QStringLiteral("empty"))); // out and back in: the scan runs on entering
    scanOn(folder, [&](viewer::FileScanWindow& w) {
        ASSERT_EQ(w.entries().size(), 6);
        for (int row = 0; row < 6; ++row)
            w.setChecked(row, true);
        prompts.messageAnswers = {common::MessageAnswer::Ok};
        w.findChild<QPushButton*>(QStringLiteral("cmdDelete"))->click();
        // Trace: rows go from the last, bad5 is unlinked, and the unlink of bad4 waits at the
        // gate. reject is sent and then the gate opens, so bad4 finishes and the job stops before
        // bad3: 2 of 6 done. The window stays enabled.
        PW_TRY_EXPECT(gated.reached);
        w.reject();
        gated.letGo = true;
        settle();
        EXPECT_TRUE(w.isEnabled());
        left = w.entries();
    });
    // From the last row: bad5 and bad4 went.
    EXPECT_EQ(left, (QStringList{"bad0.exe", "bad1.exe", "bad2.exe", "bad3.exe"}));
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(QFileInfo::exists(at(QStringLiteral("bad%1.exe").arg(i))), i < 4) << i;
    EXPECT_EQ(prompts.shown.size(), 1); // the question only
    EXPECT_EQ(fileLog(), QStringList{"取消 文件扫描:删除文件 已完成 2/6 个文件"});
    EXPECT_FALSE(progress.isShown());
}

// The scan runs beside the window as the folder opens; a cancel (the box's 取消) opens no window.
TEST_F(FindCommandsTest, ACancelledScanOpensNoWindow) {
    session.config().FSLScanPart = core::kTrue;
    session.fileScanList().setStringList({QStringLiteral("setup")});
    ASSERT_TRUE(window->goToFolder(dir.filePath(QStringLiteral("empty"))));
    settle();
    bool opened = false;
    commands->runScanWindow = [&](viewer::FileScanWindow&) { opened = true; };
    ASSERT_TRUE(window->goToFolder(folder));
    // Read at once, before settle, while the scan started by goToFolder is still the running job.
    core::Job* scanning = core::windowJobs(window.get()).running();
    ASSERT_NE(scanning, nullptr);
    scanning->cancel();
    settle();
    QCoreApplication::processEvents();
    EXPECT_FALSE(opened);
    EXPECT_FALSE(progress.isShown());

    // Not cancelled, the same scan opens it.
    ASSERT_TRUE(window->goToFolder(dir.filePath(QStringLiteral("empty"))));
    EXPECT_EQ(scanOn(folder), QStringList{"setup.exe"});
}

TEST_F(FindCommandsTest, ScanWindowCopyMoveRunAndOpen) {
    session.config().FSLScanPart = core::kTrue;
    session.fileScanList().setStringList({QStringLiteral(".txt")});
    const QString dst = dir.filePath(QStringLiteral("dst"));
    QStringList left;
    scanOn(folder, [&](viewer::FileScanWindow& w) {
        EXPECT_EQ(w.entries(), (QStringList{"notes.txt", "readme.txt"}));
        w.setChecked(0, true);
        // Into the folder the files are in: refused, the file keeps its bytes.
        prompts.folderAnswers = {folder};
        click(w, "cmdCopy");
        EXPECT_EQ(prompts.shown.last().title, QStringLiteral("错误"));
        EXPECT_EQ(pw::testing::readBytes(at(QStringLiteral("notes.txt"))), QByteArrayLiteral("notes.txt"));

        // Copying into dst succeeds and leaves both entries: a copy removes no rows.
        prompts.folderAnswers = {dst};
        click(w, "cmdCopy");
        EXPECT_EQ(prompts.shown.last().text, QStringLiteral("复制成功!"));
        EXPECT_EQ(w.entries().size(), 2);

        // Both rows go to dst. readme.txt moves first and leaves the list; notes.txt was already
        // copied there, so its move fails with EEXIST and it stays.
        w.setChecked(1, true);
        prompts.folderAnswers = {dst};
        click(w, "cmdMove");
        EXPECT_EQ(prompts.shown.last().title, QStringLiteral("错误"));
        EXPECT_EQ(prompts.shown.last().text, platform::systemErrorText(EEXIST));
        EXPECT_EQ(w.entries(), QStringList{"notes.txt"}) << "readme.txt moved before notes.txt clashed";

        // notes.txt is still checked, so Run opens it through the shell, and the open-folder
        // command opens f.
        click(w, "cmdRun");
        click(w, "cmdOpenFolder");
        left = w.entries();
    });
    EXPECT_TRUE(QFileInfo::exists(dst + QStringLiteral("/readme.txt")));
    EXPECT_EQ(shell.opened, (QStringList{at(QStringLiteral("notes.txt")), folder}));
    // Three log lines, one per copy or move; Run and open-folder log nothing. The move's failure
    // text is the EEXIST message as withBothSystemErrors gives it.
    const QStringList log = fileLog();
    ASSERT_EQ(log.size(), 3);
    EXPECT_TRUE(log.at(0).startsWith(QStringLiteral("失败 文件扫描:复制文件 ")));
    EXPECT_EQ(log.at(1), QStringLiteral("成功 文件扫描:复制文件"));
    EXPECT_EQ(log.at(2), QStringLiteral("失败 文件扫描:移动文件 ") +
                             pw::common::withBothSystemErrors(platform::systemErrorText(EEXIST)));
}

TEST_F(FindCommandsTest, RunningThreeOrMoreAsksFirst) {
    session.config().FSLScanPart = core::kTrue;
    session.fileScanList().setStringList({QStringLiteral("e")});
    scanOn(folder, [&](viewer::FileScanWindow& w) {
        // Every file in f contains "e", so there are four rows; three are checked to reach the
        // question.
        ASSERT_EQ(w.entries().size(), 4);
        for (int row = 0; row < 3; ++row)
            w.setChecked(row, true);
        // With three checked, Run asks first: Cancel opens nothing, and the next Run goes ahead
        // and opens all three.
        prompts.messageAnswers = {common::MessageAnswer::Cancel};
        click(w, "cmdRun");
        EXPECT_TRUE(shell.opened.isEmpty());
        click(w, "cmdRun");
        EXPECT_EQ(shell.opened.size(), 3);
        EXPECT_EQ(prompts.shown.last().title, QStringLiteral("运行"));
    });
}

// A file named in GBK bytes is listed by the scan as it reads ("gbk_中文.txt"), and the
// window's commands act on the file itself.
TEST_F(FindCommandsTest, ScanWindowShowsAGbkNameDecodedAndDeletesTheFile) {
    const QByteArray raw = pw::testing::bytePath(folder, pw::testing::gbkName());
    ASSERT_TRUE(pw::testing::writeByteFile(raw, "x"));
    // Remove unlinks the file by its raw bytes when the test ends, even if it fails before the
    // delete.
    struct Remove {
        QByteArray path;
        ~Remove() { ::unlink(path.constData()); }
    } remove{raw};
    session.config().FSLScanPart = core::kTrue;
    session.fileScanList().setStringList({QStringLiteral("中文")});
    scanOn(folder, [&](viewer::FileScanWindow& w) {
        // entries holds the name as nameFromBytes gives it, while the list item shows the readable
        // text.
        EXPECT_EQ(w.entries(), QStringList{common::nameFromBytes(pw::testing::gbkName())});
        const auto* list = w.findChild<QListWidget*>();
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->item(0)->text(), QStringLiteral("gbk_中文.txt"));
        prompts.messageAnswers = {common::MessageAnswer::Ok};
        w.setChecked(0, true);
        click(w, "cmdDelete");
        EXPECT_EQ(prompts.shown.last().text, QStringLiteral("删除成功!"));
    });
    EXPECT_FALSE(pw::testing::byteFileExists(raw));
}
