// The open folder follows what other programs do to it.
#include "browser/folderbrowser.h"
#include "core/appconfig.h"
#include "core/logwriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

using namespace pw;
using browser::FolderBrowser;

namespace {

// This test program is also the other process of the burst: started with PW_BURST_FOLDER set,
// it creates 10,000 files there as fast as it can and ends before any test runs.
const bool kBurstChild = [] {
    // Runs during static initialization, before main and so before any test; an empty or unset
    // variable means this is the ordinary test run and nothing else happens here.
    const QByteArray folder = qgetenv("PW_BURST_FOLDER");
    if (folder.isEmpty())
        return false;
    for (int i = 0; i < 10000; ++i) {
        // Names are zero-padded to five digits, so i = 42 gives burst00042 inside the given
        // folder.
        const QByteArray name = folder + "/burst" + QByteArray::number(i).rightJustified(5, '0');
        // Each file is created empty and closed at once; a failed open is skipped rather than
        // reported, since this process has no test to fail.
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd >= 0)
            ::close(fd);
    }
    // Ends the child at once without running static destructors or exit handlers, so control never
    // reaches the test runner.
    std::_Exit(0);
}();

class DiskFollowerTest : public ::testing::Test {
protected:
    // Every test starts with the browser open on a fresh folder holding exactly a.txt, b.txt,
    // c.txt and d.txt.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        folder = dir.filePath(QStringLiteral("watched"));
        QDir().mkpath(folder);
        // Each QFile is a temporary: opening it for writing creates the empty file, and its
        // destructor closes it at the end of the statement.
        for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt"})
            QFile(folder + QLatin1Char('/') + QString::fromLatin1(name)).open(QIODevice::WriteOnly);
        ASSERT_TRUE(browser.goToFolder(folder));
    }
    // Names come in row order, so comparing them against an expected list also checks the order
    // the browser shows.
    QStringList shownFiles() const {
        QStringList names;
        for (int row = 0; row < browser.files().count(); ++row)
            names << browser.files().name(row);
        return names;
    }
    QStringList selectedFiles() const {
        QStringList names;
        for (int row : browser.files().selectedRows())
            names << browser.files().name(row);
        return names;
    }
    // Another process does it; returns when that process has ended.
    void elsewhere(const QString& script) {
        // The script runs in the watched folder, so it can use bare file names; a fatal assertion
        // here returns only from this helper, and the calling test carries on.
        QProcess shell;
        shell.setWorkingDirectory(folder);
        shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script});
        ASSERT_TRUE(shell.waitForFinished(30000));
        ASSERT_EQ(shell.exitCode(), 0) << shell.readAllStandardError().toStdString();
    }
    // Milliseconds until the list shows what `shows` wants, or -1 after a second.
    qint64 msUntil(const std::function<bool()>& shows) {
        QElapsedTimer clock;
        clock.start();
        // Each 5 ms qWait lets the event loop run, which is how the browser gets to notice the
        // change at all; polling without it would never see the list move.
        while (!shows()) {
            if (clock.elapsed() > 1000)
                return -1;
            QTest::qWait(5);
        }
        return clock.elapsed();
    }

    QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/follow-XXXXXX")};
    QString folder;
    core::AppConfig config;
    QTemporaryDir logs{QDir::tempPath() + QStringLiteral("/follow-logs-XXXXXX")};
    // Members are built in declaration order: the log needs config and the logs folder, and the
    // browser needs the log, so this order must stay; destruction runs in reverse, so the browser
    // goes first.
    core::LogWriter log{logs.path(), common::CodePage::utf8(), config};
    FolderBrowser browser{log};
};

TEST_F(DiskFollowerTest, CreatedRenamedAndDeletedEntriesShowWithinHalfASecondKeepingTheSelection) {
    // b.txt and d.txt are selected with d.txt current; the steps below move rows around them
    // (a.txt renamed past them, c.txt deleted between them), and the selection must follow by
    // name.
    browser.selectNames({QStringLiteral("b.txt"), QStringLiteral("d.txt")}, QStringLiteral("d.txt"));
    QSignalSpy currentChanges(&browser, &FolderBrowser::currentChanged);
    // The folder made in the first step is absent from every expected file list, because folders
    // show only in the folder list checked further down.
    const struct {
        const char* script;
        QStringList files;
    } steps[] = {
        {"touch new.txt && mkdir newdir", {"a.txt", "b.txt", "c.txt", "d.txt", "new.txt"}},
        {"mv a.txt z.txt", {"b.txt", "c.txt", "d.txt", "new.txt", "z.txt"}},
        {"rm c.txt new.txt", {"b.txt", "d.txt", "z.txt"}},
    };
    for (const auto& step : steps) {
        elsewhere(QString::fromLatin1(step.script));
        const qint64 ms = msUntil([&] { return shownFiles() == step.files; });
        EXPECT_GE(ms, 0) << step.script << ": the list shows " << shownFiles().join(' ').toStdString();
        // Both bounds matter: -1 means the list never matched within a second, and anything over
        // 500 ms is too slow even though it matched.
        EXPECT_LE(ms, 500) << step.script;
        EXPECT_EQ(selectedFiles(), (QStringList{"b.txt", "d.txt"})) << step.script;
        EXPECT_EQ(browser.currentName(), QStringLiteral("d.txt")) << step.script;
    }
    EXPECT_EQ(currentChanges.count(), 0) << "the current file stayed: its preview is not reloaded";
    // newdir is expected on the row just after the open folder's row in the folder list.
    EXPECT_EQ(browser.folders().rowOf(folder + QStringLiteral("/newdir")), browser.folders().openRow() + 1)
        << "the folder list follows too";

    // The current file's content changed: its information is shown afresh.
    elsewhere(QStringLiteral("echo more >> d.txt"));
    // Appending to the current file must raise currentChanged, unlike the renames and deletions of
    // other files above.
    EXPECT_TRUE(QTest::qWaitFor([&] { return currentChanges.count() > 0; }, 500));

    // The open folder itself goes: the nearest folder above it is shown.
    elsewhere(QStringLiteral("cd .. && rm -r watched"));
    // Removing watched from its parent leaves dir as the nearest folder above it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return browser.openFolder() == dir.path(); }, 1000));
}

TEST_F(DiskFollowerTest, ABurstOfTenThousandCreationsCostsAboutOneReRead) {
    QSignalSpy reads(&browser, &FolderBrowser::diskFollowed);
    QProcess burst;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PW_BURST_FOLDER"), folder);
    burst.setProcessEnvironment(environment);
    // Starts this very executable with PW_BURST_FOLDER set, so kBurstChild creates the files and
    // exits before any test runs there.
    burst.start(QCoreApplication::applicationFilePath(), {});
    // The window's events keep running meanwhile, as in the program.
    ASSERT_TRUE(QTest::qWaitFor([&] { return burst.state() == QProcess::NotRunning; }, 30000));
    // 10,004 is the burst's 10,000 files plus the four made by SetUp.
    ASSERT_TRUE(QTest::qWaitFor([&] { return browser.files().count() == 10004; }, 3000));
    QTest::qWait(300); // anything still to come
    qint64 entriesRead = 0;
    // The first argument of each diskFollowed signal is the number of entries that read went
    // through.
    for (const QList<QVariant>& read : reads)
        entriesRead += read.at(0).toInt();
    // In entries read, which is what a re-read costs: the last read alone is 10,005.
    EXPECT_LE(double(entriesRead), 1.2 * 10005) << reads.count() << " reads";
}

TEST_F(DiskFollowerTest, NothingChangesWhileACommandHoldsTheLists) {
    bool held = true;
    // The hold is asked through the callback, which captures held by reference, so flipping held
    // below takes effect without telling the browser.
    browser.setFollowingHeld([&held] { return held; });
    elsewhere(QStringLiteral("touch late.txt"));
    QTest::qWait(600);
    EXPECT_FALSE(shownFiles().contains(QStringLiteral("late.txt"))) << "rows moved under a running command";
    held = false;
    // No further change is made after the hold is released: the browser must pick up late.txt on
    // its own within half a second.
    EXPECT_TRUE(QTest::qWaitFor([&] { return shownFiles().contains(QStringLiteral("late.txt")); }, 500));
}

TEST_F(DiskFollowerTest, AReadOverTakenByAFolderChangeIsDropped) {
    QSignalSpy reads(&browser, &FolderBrowser::diskFollowed);
    elsewhere(QStringLiteral("touch late.txt"));
    // A read is asked for, and the folder changes before it can finish; the test expects that read
    // to be thrown away rather than shown.
    browser.followDisk();
    ASSERT_TRUE(browser.goToFolder(dir.path()));
    QTest::qWait(300);
    EXPECT_EQ(browser.openFolder(), dir.path());
    // dir holds only the watched folder, so the parent's file list is empty; late.txt showing here
    // would mean the stale read was applied.
    EXPECT_EQ(shownFiles(), QStringList());
    EXPECT_EQ(reads.count(), 0);
}

// Milliseconds of processor time the calling thread has used: what a turn of its event loop
// cost, whatever else a busy machine runs meanwhile.
double threadMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    // For example, 2 s and 500,000,000 ns give 2,500 ms.
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

TEST(DiskFollowerBigFolderTest, TheWindowKeepsAnsweringWhileABigFolderIsReadAgain) {
    // Big enough that one read of it takes the window's thread several times 50 ms.
    constexpr int kFiles = 60000;
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/follow-big-XXXXXX"));
    ASSERT_TRUE(dir.isValid());
    const QByteArray folder = QFile::encodeName(dir.path());
    for (int i = 0; i < kFiles; ++i) {
        // Names run from f000000 to f059999, six digits so all 60,000 fit.
        const QByteArray name = folder + "/f" + QByteArray::number(i).rightJustified(6, '0');
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    core::AppConfig config;
    QTemporaryDir logs(QDir::tempPath() + QStringLiteral("/follow-logs-XXXXXX"));
    core::LogWriter log(logs.path(), common::CodePage::utf8(), config);
    FolderBrowser browser(log);
    ASSERT_TRUE(browser.goToFolder(dir.path()));
    browser.selectNames({QStringLiteral("f000010"), QStringLiteral("f040000")}, QStringLiteral("f040000"));
    QSignalSpy reads(&browser, &FolderBrowser::diskFollowed);
    QSignalSpy currentChanges(&browser, &FolderBrowser::currentChanged);

    // One file is added and one removed, so the count stays at kFiles while the first row changes
    // and a removed row disappears.
    QFile(dir.filePath(QStringLiteral("a-new.txt"))).open(QIODevice::WriteOnly);
    QFile::remove(dir.filePath(QStringLiteral("f000005")));
    double last = threadMs(), longest = 0;
    QTimer tick;
    tick.setInterval(1);
    // Fires about every millisecond while the loop is free; the thread time between two ticks is
    // what the turn in between cost, so the largest gap is the longest the window went unanswered.
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const double now = threadMs();
        longest = std::max(longest, now - last);
        last = now;
    });
    tick.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return reads.count() > 0; }, 20000));
    QTest::qWait(30); // the turn that showed the read ends with the next tick
    tick.stop();
    EXPECT_LE(longest, 50.0) << "the longest turn of the window's events while the folder was read again";
    ASSERT_EQ(browser.files().count(), kFiles);
    EXPECT_EQ(browser.files().name(0), QStringLiteral("a-new.txt"));
    // rowOf gives -1 for a name that is not shown.
    EXPECT_EQ(browser.files().rowOf(QStringLiteral("f000005")), -1);
    QStringList selected;
    for (int row : browser.files().selectedRows())
        selected << browser.files().name(row);
    EXPECT_EQ(selected, (QStringList{"f000010", "f040000"}));
    EXPECT_EQ(browser.currentName(), QStringLiteral("f040000"));
    // The selection and the current file survive by name, even though the removed f000005 sat
    // above both selected rows.
    EXPECT_EQ(currentChanges.count(), 0);
}

} // namespace
