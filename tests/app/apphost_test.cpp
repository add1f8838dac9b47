// The program's real windows driven through start-up, a run and shutdown.
#include "app/apphost.h"
#include "app/closesignals.h"
#include "app/outsidepaths.h"
#include "browser/trashmodel.h"
#include "browser/ui/mainwindow.h"
#include "core/platform/udisksvolumes.h"
#include "core/startup.h"
#include "core/ui/jobrunner.h"
#include "prefs/ui/aboutwindow.h"
#include "prefs/ui/optionswindow.h"
#include "support/qtwait.h"
#include "support/recordingshell.h"
#include "support/scriptedprompts.h"
#include "support/testfiles.h"
#include <QDialog>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <poll.h>
#include <thread>

using namespace pw;
using namespace pw::common;
using namespace pw::core;
using pw::testing::logMessages;

namespace {

// Closes every modal window as soon as it shows, remembering which ones appeared.
class ModalCloser {
public:
    QStringList seen;
    std::function<void(QWidget*)> onShown;
    ModalCloser() {
        // The 10 ms poll runs inside the nested event loop that a modal window's own loop keeps
        // going. That lets the closer catch windows shown from within start() or an action's
        // trigger(), which would otherwise block the test until someone answered them.
        m_timer.setInterval(10);
        // The lambda captures this, so the closer must stay where it was built and outlive every
        // call that can show a modal window; the tests keep it as a local for the whole test.
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            // When nothing modal is up, activeModalWidget() is null and the tick does nothing.
            if (QWidget* modal = QApplication::activeModalWidget()) {
                // Each modal window found is recorded by object name in the order the ticks found
                // it. The tests compare whole lists, so both the order and the count matter.
                seen << modal->objectName();
                // onShown sees the window while it is still open, before close() ends it. The
                // tests read its state at that moment, such as the selected page or whether the
                // main window was already visible.
                if (onShown)
                    onShown(modal);
                // Closing the modal window ends its loop, so the call in the test that showed it
                // can return.
                modal->close();
            }
        });
        m_timer.start();
    }

private:
    QTimer m_timer;
};

// Assembles one program instance from a session, an instance guard and a host, with message boxes
// and the desktop shell swapped for recording fakes that the tests inspect.
struct ProgramRun {
    AppSession session;
    InstanceGuard instances;
    pw::testing::ScriptedPrompts prompts;
    pw::testing::RecordingShell shell;
    // host is declared after session, prompts and shell, so those three are already built when it
    // is initialised from them.
    app::AppHost host{session, prompts, shell};
    // finished turns true only when the host reports its shutdown has ended. The signal tests wait
    // on it because their shutdown runs later, from the event loop.
    bool finished = false;

    // Every run in a test uses the fixture's installation and lock path. That is how a later run
    // finds the config and logs an earlier one left on disk.
    ProgramRun(const Installation& installation, const QString& lockPath)
        : session(installation, CodePage::utf8()), instances(lockPath) {
        // Some tests replace this callback, and each replacement still sets finished.
        host.onShutdownFinished = [this] { finished = true; };
    }
    // An empty path means no arguments at all, not one empty argument.
    StartupOutcome start(const QString& path = QString()) {
        return StartupSequence(session, instances, prompts, host)
            .run(path.isEmpty() ? QStringList() : QStringList{path});
    }
    // Takes targets that are already resolved, such as the output of commandLineTargets().
    StartupOutcome start(const QStringList& paths) {
        return StartupSequence(session, instances, prompts, host).run(paths);
    }
};

// Each test gets a fresh temporary directory that serves as both folders of the Installation, so
// no test sees another's config, logs or lock.
class AppHostTest : public ::testing::Test {
protected:
    // QTemporaryDir replaces the XXXXXX with random characters and removes the directory when the
    // fixture is destroyed.
    QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/app-XXXXXX")};
    // dir is declared before installation and lockPath, so its path exists when they are
    // initialised from it.
    Installation installation{dir.path(), dir.path()};
    QString lockPath = dir.filePath(QStringLiteral("instance.lock"));

    // Reads the config file the program wrote, not the session in memory. The checks therefore
    // cover what a restart would load.
    AppConfig configOnDisk() const {
        QFile file(installation.configPath(QStringLiteral("Config.cfg")));
        file.open(QIODevice::ReadOnly);
        return deserializeConfig(file, CodePage::utf8());
    }
    // The system log, where start-up and shutdown write their lines, such as the exit line the
    // shutdown tests look for last.
    QString systemLog() const { return installation.logFolder() + QStringLiteral("/System.log"); }
    // A first run that restored the defaults and closed normally.
    void seedPreviousRun();
};

// Makes the following run a later start, not a first one. That first run restores the defaults and
// would otherwise change what the test sees.
void AppHostTest::seedPreviousRun() {
    ProgramRun seed(installation, lockPath);
    seed.start();
    // The later runs start without the modal tips window in their way.
    seed.session.config().ShowTips = kFalse;
    // Closing the main window runs the shutdown, which writes ShowTips = false into the config the
    // next run loads.
    seed.host.mainWindow()->close();
}

} // namespace

// A system without the disk service: one line in the log, from the very first run on, and no box.
TEST_F(AppHostTest, AMissingDiskServiceIsLoggedOnceFromTheFirstRun) {
    // The run is built first so that the volume service's log callback can write into this run's
    // session log.
    ProgramRun run(installation, lockPath);
    // No system bus at all: the service's absence is known at once, before the log folder of a
    // first run exists, unless it is asked for after that.
    platform::UDisksVolumes volumes(
        QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"),
                                      QStringLiteral("pw-app-no-bus")),
        [&run](const QString& line) { run.session.log().write(line, LogKind::Software); });
    // The service is installed before start() so that start-up is the first to query it.
    run.host.setVolumeService(&volumes);
    ASSERT_EQ(run.start(), StartupOutcome::Running);
    // The log file is read again on each call, so later checks see lines written after start()
    // returned.
    const auto serviceLines = [this] {
        return logMessages(systemLog()).filter(QStringLiteral("磁盘服务 UDisks2 不可用"));
    };
    // Once the line is there, a further 100 ms with the event loop running must not add a second
    // one.
    PW_TRY_EXPECT(serviceLines().size() == 1);
    QTest::qWait(100);
    EXPECT_EQ(serviceLines().size(), 1);
    EXPECT_TRUE(run.prompts.shown.isEmpty());
    // With no disk service, the eject command stays hidden.
    EXPECT_FALSE(run.host.mainWindow()->command(QStringLiteral("mnuFileEject"))->isVisible());
    run.host.mainWindow()->close();
    // The named connection is dropped so that the name is free again for any later connection.
    QDBusConnection::disconnectFromBus(QStringLiteral("pw-app-no-bus"));
}

TEST_F(AppHostTest, FirstRunRestoresTheDefaultsQuietlyAndClosesWithoutTheClosingLine) {
    {
        ProgramRun run(installation, lockPath);
        ASSERT_EQ(run.start(), StartupOutcome::Running);
        ASSERT_TRUE(run.host.mainWindow()->isVisible());
        EXPECT_EQ(run.host.mainWindow()->windowTitle(), QStringLiteral("Pathwick"));
        // Checks every top-level window, because the splash is a separate frmAbout window, not a
        // child of the main window.
        for (QWidget* window : QApplication::topLevelWidgets())
            EXPECT_FALSE(window->objectName() == QStringLiteral("frmAbout") && window->isVisible())
                << "the splash is gone once the main window shows";
        EXPECT_TRUE(run.prompts.shown.isEmpty()) << "a fresh installation starts without a box";
        EXPECT_TRUE(run.session.restoredInThisRun);
        EXPECT_TRUE(run.host.preferences().chkReConfigsSel);
        EXPECT_TRUE(run.host.preferences().chkShowTips) << "the preference controls show the restored record";
        // Nine rows is the size of the restored list of new file types.
        EXPECT_EQ(run.session.newFileTypes().rowCount(), 9);
        EXPECT_TRUE(
            logMessages(systemLog()).constFirst().startsWith(QStringLiteral("完成 首次启动,已建立文件夹")))
            << "the logs keep what the first start created";
        EXPECT_EQ(run.host.mainWindow()->findChild<QComboBox*>(QStringLiteral("cbDir"))->currentText(),
                  run.host.mainWindow()->openFolder())
            << "the emptied address history leaves the open folder in the box";

        // close() runs the shutdown to its end before it returns, so finished can be checked right
        // away.
        run.host.mainWindow()->close();
        EXPECT_TRUE(run.finished);
    }
    // This runs after the scope has destroyed the run, so the file on disk is final.
    AppConfig expected = AppConfig::defaults();
    EXPECT_EQ(configOnDisk(), expected);
    // A run that restored the defaults does not write the exit line.
    EXPECT_FALSE(logMessages(systemLog()).contains(QStringLiteral("退出成功")))
        << "no 退出成功 after a restore";

    // A fresh session loads the file types from disk, which proves the restore saved them and did
    // not just keep them in memory.
    AppSession reloaded(installation, CodePage::utf8());
    reloaded.loadSettings();
    EXPECT_EQ(reloaded.newFileTypes().types(), defaultNewFileTypes());
}

TEST_F(AppHostTest, SaveNowKeepsTheRunMarkedUnfinishedAndExitClosesIt) {
    seedPreviousRun();
    // The space in the file name is why the argument below is passed in quotes.
    const QString document = dir.filePath(QStringLiteral("my file.txt"));
    pw::testing::writeBytes(document, "x");

    ProgramRun run(installation, lockPath);
    // The base folder "/" plays no part here, because the quoted path is already absolute.
    ASSERT_EQ(
        run.start(app::commandLineTargets({QStringLiteral("\"") + document + QStringLiteral("\"")}, "/")),
        StartupOutcome::Running);
    EXPECT_TRUE(run.prompts.shown.isEmpty());
    auto* saveNow = run.host.mainWindow()->findChild<QAction*>(QStringLiteral("mnuOptionsSaveAllConfigs"));
    ASSERT_NE(saveNow, nullptr);
    EXPECT_EQ(saveNow->text(), QStringLiteral("立即保存所有配置(&C)"));
    // Saving while the program runs leaves RightExit false. A crash after this save is therefore
    // still seen as an unfinished run at the next start, as the killed-run test below relies on.
    saveNow->trigger();
    EXPECT_EQ(configOnDisk().RightExit, kFalse);
    EXPECT_EQ(configOnDisk().LastFile, document);

    run.host.mainWindow()->close();
    // Only a normal close sets RightExit true, and it writes the exit line as the last line of the
    // system log.
    EXPECT_EQ(configOnDisk().RightExit, kTrue);
    EXPECT_EQ(logMessages(systemLog()).constLast(), QStringLiteral("退出成功"));
}

TEST_F(AppHostTest, KilledRunShowsTheErrorReportBeforeTheMainWindow) {
    seedPreviousRun();
    {
        // Destroying the run without closing its main window mimics a killed process. RightExit
        // stays false on disk, as start-up left it.
        ProgramRun killed(installation, lockPath);
        killed.start();
        // No shutdown: the process dies here, its lock goes with it.
    }
    ProgramRun run(installation, lockPath);
    ModalCloser closer;
    // The optional stays empty if no modal window ever shows, so comparing it with false tells
    // "shown before the main window" apart from "never shown".
    std::optional<bool> mainWindowShownWithTheReport;
    closer.onShown = [&](QWidget*) {
        mainWindowShownWithTheReport = run.host.mainWindow() && run.host.mainWindow()->isVisible();
    };
    run.start();
    // The report is the only modal window, because the seeding run turned the tips off.
    EXPECT_EQ(closer.seen, QStringList{"frmSendErrorInfo"});
    EXPECT_EQ(mainWindowShownWithTheReport, false);
    EXPECT_TRUE(run.host.mainWindow()->isVisible());
    EXPECT_TRUE(logMessages(systemLog()).contains(QStringLiteral("发生异常,上次没有正确关闭软件")));
}

TEST_F(AppHostTest, MissingCommandLinePathIsLoggedAndItsNearestFolderOpens) {
    seedPreviousRun();
    // Both folders exist, but only "kept" lies on the path of the command-line argument.
    QDir().mkpath(dir.filePath(QStringLiteral("previous")));
    QDir().mkpath(dir.filePath(QStringLiteral("kept")));
    const QString lastFile = dir.filePath(QStringLiteral("previous/last.txt"));
    pw::testing::writeBytes(lastFile, "x");
    // LastFile points at a file that exists. That lets the checks tell the nearest folder of the
    // missing path from a fall-back to the last file.
    AppConfig config = configOnDisk();
    config.LastFile = lastFile;
    pw::testing::writeBytes(installation.configPath(QStringLiteral("Config.cfg")),
                            serializeConfig(config, CodePage::utf8()));

    ProgramRun run(installation, lockPath);
    // The walk up from kept/gone/deeper/gone.txt stops at kept, the nearest ancestor that exists.
    run.start(dir.filePath(QStringLiteral("kept/gone/deeper/gone.txt")));
    // The file log holds exactly one line, so the missing path is reported once.
    EXPECT_EQ(logMessages(installation.logFolder() + QStringLiteral("/File.log")),
              QStringList{"错误 没有找到要打开的文件."});
    EXPECT_NE(run.host.mainWindow()->currentFilePath(), lastFile);
    EXPECT_EQ(run.host.mainWindow()->openFolder(), dir.filePath(QStringLiteral("kept")));
    EXPECT_TRUE(run.host.mainWindow()->statusText().contains(QStringLiteral("没有找到")))
        << run.host.mainWindow()->statusText().toStdString();
    run.host.mainWindow()->close();
}

TEST_F(AppHostTest, AFolderOnTheCommandLineOpensThatFolder) {
    seedPreviousRun();
    const QString folder = dir.filePath(QStringLiteral("a folder"));
    QDir().mkpath(folder + QStringLiteral("/inner"));
    pw::testing::writeBytes(folder + QStringLiteral("/x.txt"), "x");
    ProgramRun run(installation, lockPath);
    run.start(app::commandLineTargets({QStringLiteral("\"") + folder + QStringLiteral("\"")}, "/"));
    // A folder that exists logs nothing, so the file log is never even created.
    EXPECT_FALSE(QFile::exists(installation.logFolder() + QStringLiteral("/File.log")));
    EXPECT_EQ(run.host.mainWindow()->openFolder(), folder);
    // The subfolder "inner" does not become the current item; the file x.txt does.
    EXPECT_EQ(run.host.mainWindow()->currentFilePath(), folder + QStringLiteral("/x.txt"));
    run.host.mainWindow()->close();
}

// The launcher's 回收站 action: the trash view opens over the main window.
TEST_F(AppHostTest, TheTrashAddressOpensTheTrashView) {
    seedPreviousRun();
    // The test run's own home trash (the suite's main gives it a private home).
    const QString home = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Trash";
    // The trash follows the files/ and info/ layout. The .trashinfo entry gives the original path
    // that the view lists.
    QDir().mkpath(home + QStringLiteral("/files"));
    QDir().mkpath(home + QStringLiteral("/info"));
    pw::testing::writeBytes(home + QStringLiteral("/files/old.txt"), "old");
    pw::testing::writeBytes(home + QStringLiteral("/info/old.txt.trashinfo"),
                            "[Trash Info]\nPath=/nowhere/old.txt\nDeletionDate=2026-12-13T09:05:07\n");
    ProgramRun run(installation, lockPath);
    // commandLineTargets passes the trash address through unchanged, as its own test shows.
    run.start(app::commandLineTargets({QStringLiteral("trash:///")}, "/"));
    // Waits until the trash window exists, is visible and has finished its listing, which runs as
    // background work.
    PW_TRY_EXPECT(run.host.mainWindow()->trashWindow() && run.host.mainWindow()->trashWindow()->isVisible() &&
                  !run.host.mainWindow()->trashWindow()->isWorking());
    browser::TrashWindow* trash = run.host.mainWindow()->trashWindow();
    bool listed = false;
    // An item counts if it matches the original path from the info file; the other items in the
    // trash do not matter.
    for (const platform::TrashItem& item : trash->model().items())
        listed = listed || item.originalPath == QStringLiteral("/nowhere/old.txt");
    EXPECT_TRUE(listed);
    // The trash view opens over the main window, which still has a folder open beneath it.
    EXPECT_FALSE(run.host.mainWindow()->openFolder().isEmpty());
    trash->close();
    run.host.mainWindow()->close();
    // The trash lives under the test run's shared home, so it is emptied here for any later test.
    QDir(home).removeRecursively();
}

namespace {
// Reads the ten folder-history menu slots in menu order. Hidden slots are unused and skipped.
QStringList visibleHistory(browser::MainWindow& window) {
    QStringList history;
    for (int i = 0; i < 10; ++i)
        if (QAction* item = window.command(QStringLiteral("mnuFolderHistory%1").arg(i)); item->isVisible())
            history << item->text();
    return history;
}
} // namespace

TEST_F(AppHostTest, SeveralPathsOpenTheFirstAndKeepTheOthersInTheHistory) {
    seedPreviousRun();
    for (const char* folder : {"one", "two", "three"})
        QDir().mkpath(dir.filePath(QString::fromLatin1(folder)));
    pw::testing::writeBytes(dir.filePath(QStringLiteral("three/t.txt")), "t");
    ProgramRun run(installation, lockPath);
    run.start(app::commandLineTargets({dir.filePath(QStringLiteral("one")),
                                       QStringLiteral("file://") + dir.filePath(QStringLiteral("two")),
                                       QStringLiteral("three/t.txt")},
                                      dir.path()));
    browser::MainWindow& window = *run.host.mainWindow();
    EXPECT_EQ(window.openFolder(), dir.filePath(QStringLiteral("one")));
    // All three folders are in the history. Going back from "one" lands on "three", the folder of
    // the last path.
    EXPECT_EQ(visibleHistory(window),
              (QStringList{dir.filePath(QStringLiteral("two")), dir.filePath(QStringLiteral("three")),
                           dir.filePath(QStringLiteral("one"))}));
    window.command(QStringLiteral("mnuNavigationBack"))->trigger();
    EXPECT_EQ(window.openFolder(), dir.filePath(QStringLiteral("three")));
    window.close();
}

TEST_F(AppHostTest, ItemsOfOneFolderAreSelectedTogetherWithTheFirstCurrent) {
    seedPreviousRun();
    const QString folder = dir.filePath(QStringLiteral("docs"));
    QDir().mkpath(folder);
    for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt"})
        pw::testing::writeBytes(folder + QLatin1Char('/') + QString::fromLatin1(name), "x");
    ProgramRun run(installation, lockPath);
    run.start();
    browser::MainWindow& window = *run.host.mainWindow();
    // The paths are given out of order as c, a, d. The selection lists them in folder order, while
    // the first one given becomes current.
    run.host.openPaths({folder + QStringLiteral("/c.txt"), folder + QStringLiteral("/a.txt"),
                        folder + QStringLiteral("/d.txt")});
    EXPECT_EQ(window.openFolder(), folder);
    EXPECT_EQ(window.selectedNames(), (QStringList{"a.txt", "c.txt", "d.txt"}));
    EXPECT_EQ(window.currentFilePath(), folder + QStringLiteral("/c.txt"));
    window.close();
}

TEST_F(AppHostTest, StartUpOpensTheFilesFolderWithOneHistoryEntry) {
    seedPreviousRun();
    const QString folder = dir.filePath(QStringLiteral("docs"));
    QDir().mkpath(folder);
    for (const char* name : {"a.txt", "Report.doc", "z.txt"})
        pw::testing::writeBytes(folder + QLatin1Char('/') + QString::fromLatin1(name), "x");
    ProgramRun run(installation, lockPath);
    // The name differs from the file only in letter case. The file is still found and then used
    // with its real spelling, which is also what ends up in LastFile.
    run.start(folder + QStringLiteral("/REPORT.DOC"));
    browser::MainWindow& window = *run.host.mainWindow();
    EXPECT_EQ(window.openFolder(), folder);
    EXPECT_EQ(window.currentFilePath(), folder + QStringLiteral("/Report.doc"))
        << "found in another letter case";
    EXPECT_EQ(window.findChild<QComboBox*>(QStringLiteral("cbDir"))->currentText(), folder);
    // The command prompt label shows the open folder followed by '>'.
    EXPECT_EQ(window.findChild<QLabel*>(QStringLiteral("DOSShell"))->text(), folder + QLatin1Char('>'));
    QStringList history;
    // Opening a file and its folder together leaves just one history entry, not two.
    for (int i = 0; i < 10; ++i)
        if (QAction* item = window.command(QStringLiteral("mnuFolderHistory%1").arg(i)); item->isVisible())
            history << item->text();
    EXPECT_EQ(history, QStringList{folder});
    // With a single entry, going back leaves the open folder where it was.
    window.command(QStringLiteral("mnuNavigationBack"))->trigger();
    EXPECT_EQ(window.openFolder(), folder) << "back has nowhere to go";
    window.close();
    EXPECT_EQ(configOnDisk().LastFile, folder + QStringLiteral("/Report.doc"));
}

TEST_F(AppHostTest, LaterStartsShowTheFindAndCommandBoxesEmptyWithTheirPlaceholders) {
    {
        ProgramRun seed(installation, lockPath);
        seed.start();
        seed.session.config().ShowTips = kFalse;
        // Both lists are saved on close, so the later run offers one entry in each box.
        seed.session.shellList().setStringList({QStringLiteral("ls > out.txt")});
        seed.session.fileFindList().setStringList({QStringLiteral("报告")});
        seed.host.mainWindow()->close();
    }
    ProgramRun run(installation, lockPath);
    ASSERT_EQ(run.start(), StartupOutcome::Running);
    // The saved entry sits in each box's list, but the edit field starts empty and shows its
    // placeholder.
    for (const char* name : {"cbCommand", "cbFileFind"}) {
        SCOPED_TRACE(name);
        auto* box = run.host.mainWindow()->findChild<QComboBox*>(QString::fromLatin1(name));
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->count(), 1) << "the history is offered";
        EXPECT_EQ(box->currentText(), QString());
        EXPECT_FALSE(box->lineEdit()->placeholderText().isEmpty());
    }
    // The keys work on the file list from the start, not on the find box.
    EXPECT_EQ(run.host.mainWindow()->focusWidget(),
              run.host.mainWindow()->findChild<QWidget*>(QStringLiteral("FileFile")));
    run.host.mainWindow()->close();
}

TEST_F(AppHostTest, TipsAtStartUpAndThePreferenceWindowsFromTheMenus) {
    seedPreviousRun();
    AppConfig config = configOnDisk();
    // Tips are switched back on in the saved config so that this start shows the tips window.
    config.ShowTips = kTrue;
    pw::testing::writeBytes(installation.configPath(QStringLiteral("Config.cfg")),
                            serializeConfig(config, CodePage::utf8()));
    ProgramRun run(installation, lockPath);
    ModalCloser closer;
    QStringList pages;
    closer.onShown = [&](QWidget* modal) {
        // When the options window shows, its selected page is recorded as a number.
        if (auto* options = qobject_cast<prefs::OptionsWindow*>(modal))
            pages << QString::number(static_cast<int>(options->currentPage()));
    };
    run.start();
    EXPECT_EQ(closer.seen, QStringList{"frmTips"});

    browser::MainWindow& window = *run.host.mainWindow();
    // Each of these actions opens a modal window. The closer shuts each one before trigger()
    // returns, so the loop never blocks.
    for (const char* name : {"mnuOptionsRe", "mnuOptionsOptions", "mnuTips", "mnuHelpAbout"}) {
        QAction* action = window.command(QString::fromLatin1(name));
        ASSERT_TRUE(action && action->isEnabled()) << name;
        action->trigger();
    }
    // Opens the options window at the page named by that string, leading spaces included.
    EXPECT_TRUE(prefs::showPreferencesAt(&window, QStringLiteral("  新建文件类型")));
    EXPECT_EQ(closer.seen,
              (QStringList{"frmTips", "frmOptions", "frmOptions", "frmTips", "frmAbout", "frmOptions"}));
    // The second opening keeps the page the first one showed; the named page then selects another.
    EXPECT_EQ(pages, (QStringList{"8", "8", "4"})) << "the page last shown stays selected";
    // The options window is made once and reused. It is hidden again after closing, not destroyed.
    EXPECT_EQ(prefs::OptionsWindow::of(&window), run.host.optionsWindow());
    EXPECT_FALSE(run.host.optionsWindow()->isVisible());
    window.close();
}

TEST_F(AppHostTest, MenusClearHistoriesAndOpenTheLogs) {
    seedPreviousRun();
    ProgramRun run(installation, lockPath);
    run.start();
    // The folder history is filled directly; the clear command then empties it.
    run.session.folderList().setStringList({QStringLiteral("/a"), QStringLiteral("/b")});
    run.host.mainWindow()->findChild<QAction*>(QStringLiteral("mnuOptionsClearHistory2"))->trigger();
    EXPECT_TRUE(run.session.folderList().stringList().isEmpty());
    // The logs open through the desktop shell. The recording shell keeps each opened path in call
    // order.
    run.host.mainWindow()->findChild<QAction*>(QStringLiteral("mnuLogSystem"))->trigger();
    run.host.mainWindow()->findChild<QAction*>(QStringLiteral("mnuLogFile"))->trigger();
    EXPECT_EQ(run.shell.opened,
              (QStringList{systemLog(), installation.logFolder() + QStringLiteral("/File.log")}));

    auto* inFront = run.host.mainWindow()->findChild<QAction*>(QStringLiteral("mnuViewWindowInFront"));
    // The in-front command sets the stays-on-top flag on the main window, as well as its own
    // state.
    inFront->trigger();
    EXPECT_TRUE(run.host.mainWindow()->isWindowInFront());
    EXPECT_TRUE(run.host.mainWindow()->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    run.host.mainWindow()->close();
}

TEST_F(AppHostTest, CompanionProgramsAndDocumentsStartFromTheMenus) {
    seedPreviousRun();
    ProgramRun run(installation, lockPath);
    run.start();
    const auto trigger = [&](const char* name) {
        QAction* action = run.host.mainWindow()->findChild<QAction*>(QString::fromLatin1(name));
        ASSERT_NE(action, nullptr) << name;
        action->trigger();
    };
    // Each tool starts its own executable from the Tools folder under the installation.
    trigger("mnuToolsAscii");
    trigger("mnuToolsTraymate");
    EXPECT_EQ(run.shell.started,
              (QList<QStringList>{{dir.filePath(QStringLiteral("Tools/Entitor/Entitor"))},
                                  {dir.filePath(QStringLiteral("Tools/Traymate/Traymate"))}}));
    EXPECT_TRUE(run.prompts.shown.isEmpty());

    // With startError set, the next start fails, and the shell's error text is shown as it is in a
    // critical box.
    run.shell.startError = QStringLiteral("No such file or directory");
    trigger("mnuToolsTraymate");
    ASSERT_EQ(run.prompts.shown.size(), 1);
    EXPECT_EQ(run.prompts.shown.at(0).title, QStringLiteral("错误"));
    EXPECT_EQ(run.prompts.shown.at(0).text, QStringLiteral("No such file or directory"));
    EXPECT_EQ(run.prompts.shown.at(0).icon, MessageIcon::Critical);

    // Readmes and the licence open through the shell. The error report opens a mail link whose
    // subject is percent-encoded.
    trigger("mnuEntitorReadme");
    trigger("mnuTraymateReadme");
    trigger("mnuHelpLicense");
    trigger("mnuHelpReportError");
    EXPECT_EQ(run.shell.opened,
              (QStringList{dir.filePath(QStringLiteral("Tools/Entitor/Readme.txt")),
                           dir.filePath(QStringLiteral("Tools/Traymate/Readme.txt")),
                           dir.filePath(QStringLiteral("License.txt")),
                           QStringLiteral(
                               "mailto:support@pathwick.org?subject=%E8%BD%AF%E4%BB%B6%E9%94%99%E8%AF%AF")}));
    run.host.mainWindow()->close();
}

TEST_F(AppHostTest, ExitProgressIsTopmostOnlyWhileTheMainWindowIsInFront) {
    seedPreviousRun();
    // Each pass uses a fresh run over the same installation, once without and once with the
    // in-front mode.
    for (const bool inFront : {false, true}) {
        ProgramRun run(installation, lockPath);
        run.start();
        if (inFront)
            run.host.mainWindow()->findChild<QAction*>(QStringLiteral("mnuViewWindowInFront"))->trigger();
        run.host.mainWindow()->close();
        // The exit progress box is a child of the main window, so it can still be found by name
        // after close().
        auto* box = run.host.mainWindow()->findChild<QWidget*>(QStringLiteral("frmInfoBox"));
        ASSERT_NE(box, nullptr) << inFront;
        EXPECT_EQ(box->windowTitle(), QStringLiteral("退出软件"));
        // The box is topmost exactly when the main window was in front.
        EXPECT_EQ(box->windowFlags().testFlag(Qt::WindowStaysOnTopHint), inFront);
    }
}

namespace {

// The tests send these signals to their own process: only the handlers under test stand
// between them and the end of the test run.
void defaultCloseSignals() {
    // Resets all three signals, so a handler left behind by an earlier test cannot hide a missing
    // one here.
    for (const int signal : {SIGTERM, SIGHUP, SIGINT})
        std::signal(signal, SIG_DFL);
}

} // namespace

TEST_F(AppHostTest, EachCloseSignalRunsTheWholeShutdown) {
    seedPreviousRun();
    defaultCloseSignals();
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(signal);
        // A new CloseSignals is built in each pass. Its destruction restores the handlers, as the
        // CloseSignals test below checks.
        app::CloseSignals closeSignals;
        ProgramRun run(installation, lockPath);
        ASSERT_EQ(run.start(), StartupOutcome::Running);
        // watch() ties the handlers to this main window, which closes on a request.
        closeSignals.watch(run.host.mainWindow());
        // A running program has already marked its run as unfinished on disk.
        ASSERT_EQ(configOnDisk().RightExit, kFalse);
        // The command differs per signal, so each pass checks the shell list it saved itself.
        const QString command = QStringLiteral("echo %1").arg(signal);
        run.session.shellList().setStringList({command});

        // raise() only runs the handler. The shutdown itself happens later in the event loop,
        // hence the wait of up to 5000 ms.
        std::raise(signal);
        PW_TRY_EXPECT_TIMEOUT(run.finished, 5000);
        EXPECT_FALSE(run.host.mainWindow()->isVisible());
        EXPECT_EQ(configOnDisk().RightExit, kTrue);
        // The shell list is written with a CRLF after each line.
        EXPECT_EQ(pw::testing::readBytes(installation.configPath(QStringLiteral("ShellList.lst"))),
                  command.toUtf8() + "\r\n");
        EXPECT_EQ(logMessages(systemLog()).constLast(), QStringLiteral("退出成功"));
        // The shutdown removes the temporary Del.del file.
        EXPECT_FALSE(QFile::exists(installation.tempPath(QStringLiteral("Del.del"))));
    }
}

namespace {

// A close request from a signal that the program has not read yet: the handler has put it in
// the pipe by the time raise() returns, and only the event loop takes it out.
bool closeRequestWaiting(const app::CloseSignals& closeSignals) {
    // The socket notifier watches the read end of the signal pipe. If it is missing, the fd is -1,
    // which poll() ignores, so the result is false.
    const auto* notifier = closeSignals.findChild<QSocketNotifier*>();
    // A timeout of 0 makes poll() only look and never block.
    pollfd pipe{notifier ? static_cast<int>(notifier->socket()) : -1, POLLIN, 0};
    // Unread bytes in the pipe mean a close request is waiting.
    return ::poll(&pipe, 1, 0) == 1 && (pipe.revents & POLLIN);
}

} // namespace

TEST_F(AppHostTest, ASignalDuringStartUpWaitsForTheMainWindowAndOneDuringShutdownIsIgnored) {
    seedPreviousRun();
    defaultCloseSignals();
    app::CloseSignals closeSignals;
    ProgramRun run(installation, lockPath);
    int shutdowns = 0;
    // This counts the shutdowns and raises two more signals as the shutdown finishes.
    run.host.onShutdownFinished = [&] {
        ++shutdowns;
        // The session manager sends SIGTERM again, the user presses Ctrl+C: the shutdown
        // has begun and goes on to its end.
        std::raise(SIGTERM);
        std::raise(SIGINT);
        run.finished = true;
    };

    // The handlers are already installed, so the request goes into the pipe even though no window
    // exists yet.
    std::raise(SIGTERM); // while the program is still starting
    EXPECT_TRUE(closeRequestWaiting(closeSignals));
    // start() runs to its end and does not read the waiting request.
    ASSERT_EQ(run.start(), StartupOutcome::Running);
    EXPECT_TRUE(run.host.mainWindow()->isVisible()) << "start-up runs to its end first";
    EXPECT_EQ(shutdowns, 0);

    // Once the main window is being watched, the event loop reads the waiting request and starts
    // the shutdown.
    closeSignals.watch(run.host.mainWindow());
    PW_TRY_EXPECT_TIMEOUT(run.finished, 5000);
    EXPECT_TRUE(closeSignals.shutdownStarted());
    // The two signals raised during the shutdown left nothing in the pipe.
    EXPECT_FALSE(closeRequestWaiting(closeSignals))
        << "the signals of the shutdown never reached the program";
    // One shutdown, one exit line: the later signals did not start a second one.
    EXPECT_EQ(shutdowns, 1);
    EXPECT_EQ(configOnDisk().RightExit, kTrue);
    EXPECT_EQ(logMessages(systemLog()).count(QStringLiteral("退出成功")), 1);
}

namespace {

// Work that runs until it is cancelled, and says when it has stopped.
std::unique_ptr<core::Job> workUntilCancelled(bool* stopped) {
    // The job runs until cancelled, sleeping 1 ms per check so it does not spin.
    return std::make_unique<core::FunctionJob>([stopped](core::Job& job) {
        while (!job.isCancelled())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // stopped is set through the job's owner, not from the job's loop, so the test reads it
        // once the owner has handled it.
        job.postOwner([stopped] { *stopped = true; });
    });
}

} // namespace

// Closing while work runs asks first; no keeps the program running, yes stops the work and
// then shuts down. A signal stops it without asking.
TEST_F(AppHostTest, ClosingDuringWorkAsksThenStopsTheWorkBeforeTheShutdown) {
    seedPreviousRun();
    defaultCloseSignals();
    for (const bool bySignal : {false, true}) {
        SCOPED_TRACE(bySignal);
        app::CloseSignals closeSignals;
        ProgramRun run(installation, lockPath);
        ASSERT_EQ(run.start(), StartupOutcome::Running);
        closeSignals.watch(run.host.mainWindow());
        // The host decides whether a close has to wait for running work. The flag tells it whether
        // the close came from a signal.
        closeSignals.holdClose = [&run](bool signal) { return run.host.holdClose(signal); };
        bool stopped = false;
        bool stoppedAtShutdown = false;
        // Records whether the work had stopped by the moment the shutdown finished, which proves
        // the order of the two.
        run.host.onShutdownFinished = [&] {
            stoppedAtShutdown = stopped;
            run.finished = true;
        };
        // The job goes into the main window's job queue, which is the work a close has to deal
        // with.
        core::windowJobs(run.host.mainWindow()).enqueue(workUntilCancelled(&stopped));
        // Prompts counted from here on are only those this close causes.
        const int asked = run.prompts.shown.size();
        if (bySignal) {
            std::raise(SIGTERM);
        } else {
            // The scripted answer to the question is No.
            run.prompts.messageAnswers = {MessageAnswer::No};
            run.host.mainWindow()->close();
            ASSERT_EQ(run.prompts.shown.size(), asked + 1);
            EXPECT_EQ(run.prompts.shown.last().text, QStringLiteral("有操作正在进行,要取消并退出吗?"));
            EXPECT_EQ(run.prompts.shown.last().buttons, MessageButtons::YesNo);
            // Whatever the answer set going has reached the window before a call queued after it.
            bool reached = false;
            QMetaObject::invokeMethod(
                run.host.mainWindow(), [&reached] { reached = true; }, Qt::QueuedConnection);
            PW_TRY_EXPECT(reached);
            // After No, the work is still running, uncancelled, and the shutdown has not begun.
            const core::Job* work = core::windowJobs(run.host.mainWindow()).running();
            ASSERT_NE(work, nullptr);
            EXPECT_FALSE(work->isCancelled());
            EXPECT_FALSE(stopped);
            EXPECT_FALSE(run.finished);
            EXPECT_FALSE(closeSignals.shutdownStarted());
            EXPECT_TRUE(run.host.mainWindow()->isVisible());
            // Yes cancels the work, and the shutdown waits until it has stopped.
            run.prompts.messageAnswers = {MessageAnswer::Yes};
            run.host.mainWindow()->close();
        }
        PW_TRY_EXPECT_TIMEOUT(run.finished, 5000);
        EXPECT_TRUE(stoppedAtShutdown);
        // A signal asks nothing; the window path asks twice, once for No and once for Yes.
        EXPECT_EQ(run.prompts.shown.size(), asked + (bySignal ? 0 : 2));
        EXPECT_EQ(configOnDisk().RightExit, kTrue);
        EXPECT_EQ(logMessages(systemLog()).constLast(), QStringLiteral("退出成功"));
    }
}

TEST_F(AppHostTest, TheEndOfTheSessionRunsTheWholeShutdown) {
    seedPreviousRun();
    app::CloseSignals closeSignals;
    ProgramRun run(installation, lockPath);
    ASSERT_EQ(run.start(), StartupOutcome::Running);
    closeSignals.watch(run.host.mainWindow());
    // The session manager's "die" reaches the program as this event.
    QEvent quit(QEvent::Quit);
    // sendEvent() delivers the event at once, so the shutdown has finished by the time it returns.
    QCoreApplication::sendEvent(QCoreApplication::instance(), &quit);
    EXPECT_TRUE(run.finished);
    EXPECT_TRUE(closeSignals.shutdownStarted()) << "signals are ignored from here on";
    EXPECT_EQ(configOnDisk().RightExit, kTrue);
    EXPECT_EQ(logMessages(systemLog()).constLast(), QStringLiteral("退出成功"));
}

TEST(CloseSignals, ASignalTheStarterIgnoredStaysIgnored) {
    defaultCloseSignals();
    std::signal(SIGHUP, SIG_IGN); // as nohup leaves it
    QWidget window;
    window.show();
    {
        app::CloseSignals closeSignals;
        closeSignals.watch(&window);
        // SIGHUP stays ignored as the starter left it, so nothing reaches the pipe and the window
        // stays open.
        std::raise(SIGHUP);
        EXPECT_FALSE(closeRequestWaiting(closeSignals)) << "an ignored signal never reaches the program";
        EXPECT_TRUE(window.isVisible());
        // SIGTERM still had its default handling, so it is caught and queued.
        std::raise(SIGTERM);
        EXPECT_TRUE(closeRequestWaiting(closeSignals));
        // The window hides once the event loop has read the request.
        PW_TRY_EXPECT(!window.isVisible());
    }
    // CloseSignals has been destroyed at this point, so SIGTERM should be back to its default.
    struct sigaction after {};
    sigaction(SIGTERM, nullptr, &after);
    EXPECT_EQ(after.sa_handler, SIG_DFL) << "the handlers go with their owner";
}

TEST(AboutWindow, ReadsTheDocumentsInTheCodePageChosenAtStartUp) {
    QTemporaryDir dir;
    const CodePage gbk("GBK");
    const QString history = QString::fromUtf8("1.1 Beta 版本历史");
    // The file is stored in GBK and the window is given the same code page, so the decoded text
    // must equal the original.
    pw::testing::writeBytes(dir.filePath(QStringLiteral("History.txt")), gbk.encode(history));
    prefs::AboutWindow window(dir.path(), gbk, false);
    auto* text = window.findChild<QPlainTextEdit*>(QStringLiteral("txtSoftInfo"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->toPlainText(), history);
}

TEST(AboutWindow, SplashShowsTheStartupStatus) {
    QTemporaryDir dir;
    pw::testing::writeBytes(dir.filePath(QStringLiteral("History.txt")), "1.1 Beta");
    auto* splash = new prefs::AboutWindow(dir.path(), CodePage::utf8(), false);
    splash->showAsSplash();
    // The splash height comes from 4200 twips through twipsToPixels().
    EXPECT_EQ(splash->height(), twipsToPixels(4200));
    EXPECT_EQ(splash->lblBootInfo()->text(), QStringLiteral("Loading..."));
    splash->setBootInfo(QStringLiteral("正在启动..."));
    EXPECT_EQ(splash->lblBootInfo()->text(), QStringLiteral("正在启动..."));
    // The title is checked only up to the build part, which varies.
    EXPECT_TRUE(splash->lblTitle()->text().startsWith(QStringLiteral("Pathwick 1.1 Beta (Build ")));
    splash->close();
}

TEST(CommandLineTargets, EachArgumentIsOnePathMadeAbsolute) {
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/targets-XXXXXX"));
    const QString base = dir.path();
    QDir().mkpath(base + QStringLiteral("/My Files"));
    pw::testing::writeBytes(base + QStringLiteral("/My Files/a b.txt"), "x");
    const struct {
        QStringList arguments;
        QStringList expected;
    } cases[] = {
        {{}, {}},
        {{QStringLiteral("\"\"")}, {}},
        {{QStringLiteral("\"") + base + QStringLiteral("/My Files\"")}, {base + QStringLiteral("/My Files")}},
        {{QStringLiteral("file://") + base + QStringLiteral("/My%20Files/a%20b.txt")},
         {base + QStringLiteral("/My Files/a b.txt")}},
        {{QStringLiteral("sub/../x.txt"), QStringLiteral("/abs//y/")},
         {base + QStringLiteral("/x.txt"), QStringLiteral("/abs/y")}},
        // A path with blanks that the caller did not quote still names its file...
        {{base + QStringLiteral("/My"), QStringLiteral("Files/a"), QStringLiteral("b.txt")},
         {base + QStringLiteral("/My Files/a b.txt")}},
        // ...but words that name things themselves stay separate paths.
        {{base + QStringLiteral("/My Files"), base}, {base + QStringLiteral("/My Files"), base}},
        {{QStringLiteral("http://example.org/"), QStringLiteral("smb://server/share")}, {}},
        // The trash's address, however it is written, and nothing below it.
        {{QStringLiteral("trash:///")}, {QStringLiteral("trash:///")}},
        {{QStringLiteral("trash:"), QStringLiteral("TRASH:/")},
         {QStringLiteral("trash:///"), QStringLiteral("trash:///")}},
        {{QStringLiteral("trash:///a.txt")}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(app::commandLineTargets(c.arguments, base), c.expected)
            << c.arguments.join('|').toStdString();
}

TEST(OutsideRequests, WaitForStartUpAndForAModalWindowToClose) {
    app::OutsideRequests requests;
    int done = 0;
    // Posted before setReady(), so the request is held.
    requests.post([&done] { ++done; });
    QTest::qWait(150);
    EXPECT_EQ(done, 0) << "nothing runs before start-up has shown the main window";
    QDialog question;
    question.setModal(true);
    question.show();
    ASSERT_EQ(QApplication::activeModalWidget(), &question);
    // Even after setReady(), requests wait while a modal window is up.
    requests.setReady();
    requests.post([&done] { ++done; });
    QTest::qWait(250);
    EXPECT_EQ(done, 0) << "a modal window is waiting for its answer";
    // Closing the modal window lets both held requests run.
    question.close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return done == 2; }, 2000));
    // Even when ready with no modal window up, post() never runs the request inside its own call;
    // it runs later from the event loop.
    requests.post([&done] { ++done; });
    EXPECT_EQ(done, 2) << "never inside the caller's own call";
    EXPECT_TRUE(QTest::qWaitFor([&] { return done == 3; }, 1000));
}
