// The start-up and shutdown steps against a recording stand-in for the windows.
#include "core/startup.h"
#include "core/startuppassword.h"
#include "support/scriptedprompts.h"
#include "support/testfiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace pw::common;
using namespace pw::core;
using pw::testing::logMessages;
using pw::testing::ScriptedPrompts;

namespace {

// Each override appends a tag to calls, so a test can compare the exact order of window steps.
// Statuses are kept apart from the calls, and placement is stored in movedTo.
class RecordingHost : public StartupHost {
public:
    QStringList calls;
    QStringList statuses;
    // These sizes are in twips and match the WindowPlacement cases, so a saved position is clamped
    // against a 19200 by 14400 screen.
    QSize screen{19200, 14400};
    QSize window{14000, 8700};
    std::optional<QPoint> movedTo;

    void showSplash() override { calls << "splash"; }
    void setSplashStatus(const QString& text) override { statuses << text; }
    void loadWindows() override { calls << "load"; }
    void showErrorReport() override { calls << "errorReport"; }
    void refreshLists() override { calls << "refresh"; }
    void applySettings() override { calls << "apply"; }
    void locate(const QString& path) override { calls << "locate:" + path; }
    void fillFolderDefaults() override { calls << "folderDefaults"; }
    void closeSplash() override { calls << "closeSplash"; }
    void showMainWindow() override { calls << "showMain"; }
    QSize screenSizeTwips() const override { return screen; }
    QSize mainWindowSizeTwips() const override { return window; }
    void moveMainWindowTwips(const QPoint& topLeft) override { movedTo = topLeft; }
    void showTips() override { calls << "tips"; }
    void restoreDefaultsAfterLostConfig() override { calls << "restore"; }
    void restoreDefaultsAtFirstStart() override { calls << "quietRestore"; }
    void showExitProgress() override { calls << "exitProgress"; }
};

// One start of the program: its state, its prompts and the recorded windows.
struct StartupRun {
    AppSession session;
    InstanceGuard instances;
    ScriptedPrompts prompts;
    RecordingHost host;
    // This member is declared after the four parts it refers to, so they are all constructed
    // before the sequence that holds them.
    StartupSequence sequence{session, instances, prompts, host};

    StartupRun(const Installation& installation, const QString& lockPath)
        : session(installation, CodePage::utf8()), instances(lockPath) {}
    StartupOutcome start(const QString& commandLinePath = QString()) {
        // An empty path means no command-line argument at all, not one empty argument.
        return sequence.run(commandLinePath.isEmpty() ? QStringList() : QStringList{commandLinePath});
    }
};

class StartupTest : public ::testing::Test {
protected:
    QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/startup-XXXXXX")};
    // Passing the same folder twice gives the layout that moveEarlierState's portable check uses,
    // with Config, Log and Temp under the test folder.
    Installation installation{dir.path(), dir.path()};
    QString lockPath = dir.filePath(QStringLiteral("instance.lock"));

    QString systemLog() const { return installation.logFolder() + QStringLiteral("/System.log"); }
    QString fileLog() const { return installation.logFolder() + QStringLiteral("/File.log"); }

    // This creates all three folders first, so the next start finds a used installation and not a
    // first start.
    void writeConfig(const AppConfig& config) {
        QDir().mkpath(installation.configFolder());
        QDir().mkpath(installation.logFolder());
        QDir().mkpath(installation.tempFolder());
        AppSession seed(installation, CodePage::utf8());
        seed.loadSettings();
        // System.log is removed after loading, so the lines this seeding session logs do not
        // appear in the test's own log checks.
        QFile::remove(systemLog());
        seed.config() = config;
        // With saveRecordOnly set, the session's save writes the given config to Config.cfg.
        seed.saveRecordOnly = true;
        seed.saveSettings();
    }

    AppConfig configOnDisk() const {
        QFile file(installation.configPath(QStringLiteral("Config.cfg")));
        file.open(QIODevice::ReadOnly);
        return deserializeConfig(file, CodePage::utf8());
    }
};

} // namespace

TEST_F(StartupTest, FirstStartInAnEmptyInstallationFolderIsQuiet) {
    StartupRun run(installation, lockPath);
    ASSERT_EQ(run.start(), StartupOutcome::Running);

    EXPECT_TRUE(run.prompts.shown.isEmpty())
        << run.prompts.messageTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(run.sequence.firstStart());
    const QStringList logged = logMessages(systemLog());
    // The three folder lines come first, in the order log, temp, config, before any other line.
    EXPECT_EQ(logged.mid(0, 3), (QStringList{"完成 首次启动,已建立文件夹 " + installation.logFolder(),
                                             "完成 首次启动,已建立文件夹 " + installation.tempFolder(),
                                             "完成 首次启动,已建立文件夹 " + installation.configFolder()}));
    EXPECT_FALSE(logged.contains(QStringLiteral("发生异常,上次没有正确关闭软件"))) << "nothing crashed";
    EXPECT_EQ(logged.last(), QStringLiteral("启动成功"));
    // The order matters: windows load before lists refresh and settings apply, and the silent
    // restore comes only after the main window is shown.
    EXPECT_EQ(run.host.calls, (QStringList{"splash", "load", "refresh", "apply", "folderDefaults",
                                           "closeSplash", "showMain", "quietRestore"}))
        << "empty settings: no error report, no tips, no file to locate, the defaults restored silently";
    EXPECT_EQ(run.host.statuses, (QStringList{"正在启动...", "正在创建所需文件...", "正在加载设置...",
                                              "正在初始化...", "正在打开文件..."}));
    for (const QString& name : scratchFileNames())
        EXPECT_TRUE(QFile::exists(installation.tempPath(name))) << name.toStdString();
    EXPECT_TRUE(run.sequence.configFolderWasMissing());
    // RightExit stays false on disk until shutdown sets it, which is how the next start detects an
    // unclean exit.
    EXPECT_EQ(configOnDisk().RightExit, kFalse) << "the file records a run in progress";
}

// Folders that disappear from a used installation are still reported, each with its box.
TEST_F(StartupTest, FoldersLostFromAUsedInstallationAreReported) {
    struct Case {
        const char* name;
        QStringList missing; // of "Log", "Temp", "Config"
        QStringList messages;
        bool restore;
    };
    const QString noLog = QStringLiteral("没有找到日志文件夹,软件已自动建立!");
    const QString noConfig = QStringLiteral("没有找到配置文件夹,软件已自动建立!");
    const QString lostConfig = QStringLiteral("配置文件丢失,为正常使用软件,需要还原设置.");
    const Case cases[] = {
        {"log", {QStringLiteral("Log")}, {noLog}, false},
        {"config", {QStringLiteral("Config")}, {noConfig, lostConfig}, true},
        {"log and config",
         {QStringLiteral("Log"), QStringLiteral("Config")},
         {noLog, noConfig, lostConfig},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeConfig(AppConfig::defaults());
        // The folders are removed after the config is written, so the installation looks used but
        // has lost them.
        for (const QString& folder : c.missing)
            QDir(dir.filePath(folder)).removeRecursively();
        StartupRun run(installation, lockPath);
        ASSERT_EQ(run.start(), StartupOutcome::Running);
        EXPECT_FALSE(run.sequence.firstStart());
        EXPECT_EQ(run.prompts.messageTexts(), c.messages);
        // Only a lost Config folder leads to the restore that is announced with a box; the quiet
        // first-start restore never happens here.
        EXPECT_EQ(run.host.calls.contains(QStringLiteral("restore")), c.restore);
        EXPECT_FALSE(run.host.calls.contains(QStringLiteral("quietRestore")));
    }
}

TEST_F(StartupTest, NormalStartMarksTheRunInProgressAndShutdownClosesIt) {
    AppConfig config = AppConfig::defaults();
    config.LastFile = QStringLiteral("/srv/last.txt");
    writeConfig(config);
    // A scratch file with content shows that start-up leaves scratch files alone and that shutdown
    // deletes them.
    QFile scratch(installation.tempPath(QStringLiteral("Del.del")));
    ASSERT_TRUE(scratch.open(QIODevice::WriteOnly));
    scratch.write("kept at start-up");
    scratch.close();

    StartupRun run(installation, lockPath);
    ASSERT_EQ(run.start(), StartupOutcome::Running);
    EXPECT_TRUE(run.prompts.shown.isEmpty());
    EXPECT_EQ(configOnDisk().RightExit, kFalse) << "the file records a run in progress";
    EXPECT_EQ(configOnDisk().LastFile, config.LastFile);
    EXPECT_TRUE(run.host.calls.contains(QStringLiteral("locate:/srv/last.txt")));
    EXPECT_TRUE(run.host.calls.contains(QStringLiteral("tips")));
    EXPECT_EQ(pw::testing::readBytes(installation.tempPath(QStringLiteral("Del.del"))), "kept at start-up");
    // Only the start line is present, because writeConfig deleted the seeding session's log.
    EXPECT_EQ(logMessages(systemLog()), QStringList{"启动成功"});

    runShutdown(run.session, run.host);
    // Shutdown shows its progress window as its final host step.
    EXPECT_EQ(run.host.calls.last(), QStringLiteral("exitProgress"));
    EXPECT_EQ(configOnDisk().RightExit, kTrue);
    EXPECT_EQ(logMessages(systemLog()), (QStringList{"启动成功", "退出成功"}));
    for (const QString& name : scratchFileNames())
        EXPECT_FALSE(QFile::exists(installation.tempPath(name))) << name.toStdString();
}

TEST_F(StartupTest, KilledRunIsReportedAtTheNextStart) {
    AppConfig config = AppConfig::defaults();
    config.RightExit = kFalse;
    writeConfig(config);
    StartupRun run(installation, lockPath);
    run.start();
    // With RightExit false on disk, the unclean-exit line is logged before the start line.
    EXPECT_EQ(logMessages(systemLog()), (QStringList{"发生异常,上次没有正确关闭软件", "启动成功"}));
    EXPECT_LT(run.host.calls.indexOf(QStringLiteral("errorReport")),
              run.host.calls.indexOf(QStringLiteral("showMain")));
    // This check is needed because indexOf returns -1 when errorReport is missing, which would let
    // the ordering check above pass by itself.
    EXPECT_NE(run.host.calls.indexOf(QStringLiteral("errorReport")), -1);
    EXPECT_EQ(configOnDisk().RightExit, kFalse);

    config.RightExitCheck = kFalse;
    writeConfig(config);
    // A different lock is needed because the first run is still alive and holds lockPath, and
    // without RunMT a second start would be refused.
    StartupRun quiet(installation, dir.filePath(QStringLiteral("other.lock")));
    quiet.start();
    EXPECT_FALSE(quiet.host.calls.contains(QStringLiteral("errorReport")));
}

TEST_F(StartupTest, RefusedStartsShowTheirPromptsAndLeaveTheSettingsAsTheyWere) {
    using Kind = pw::testing::ShownPrompt::Kind;
    struct Prompt {
        Kind kind;
        QString title;
        QString text;
        bool operator==(const Prompt&) const = default;
    };
    const Prompt running{Kind::Message, QStringLiteral("Pathwick"), QStringLiteral("Pathwick 已运行.")};
    const Prompt askPassword{Kind::Input, QStringLiteral("输入密码"), QStringLiteral("请输入启动密码:")};
    const Prompt wrongPassword{Kind::Message, QStringLiteral("错误"), QStringLiteral("密码错误!")};
    const QString hashed = startuppassword::hash(QStringLiteral("Open Sesame"));

    struct Case {
        const char* name;
        bool anotherInstance;
        QString storedPassword; // as Config.cfg holds it
        std::optional<QString> typed;
        QList<Prompt> prompts;
    };
    const Case cases[] = {
        {"another instance", true, QString(), std::nullopt, {running}},
        {"another instance, password set", true, hashed, QStringLiteral("Open Sesame"), {running}},
        {"wrong letter case", false, hashed, QStringLiteral("open sesame"), {askPassword, wrongPassword}},
        {"cancelled", false, hashed, std::nullopt, {askPassword, wrongPassword}},
        {"the stored hash typed", false, hashed, hashed, {askPassword, wrongPassword}},
        {"older plain password, wrong",
         false,
         QStringLiteral("plain"),
         QStringLiteral("Plain"),
         {askPassword, wrongPassword}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing all three folders keeps one case's File.log lines from leaking into the next
        // case.
        for (const QString& folder :
             {installation.configFolder(), installation.logFolder(), installation.tempFolder()})
            QDir(folder).removeRecursively();
        AppConfig config = AppConfig::defaults();
        config.StartPassword = c.storedPassword;
        config.LastFile = QString::fromUtf8("/数据/上次.txt");
        writeConfig(config);
        // Written as an older build left it: a refused start must not even turn a plain
        // password into its hash.
        const QString configFile = installation.configPath(QStringLiteral("Config.cfg"));
        // Serialising directly keeps the stored password as given. Saving through the session
        // stores a hash instead, as RightPasswordStarts shows.
        pw::testing::writeBytes(configFile, serializeConfig(config, CodePage::utf8()));
        const QByteArray before = pw::testing::readBytes(configFile);

        std::optional<InstanceGuard> other;
        if (c.anotherInstance) {
            // A registered guard on the same lock path makes the start see a running instance.
            other.emplace(lockPath);
            other->registerInstance();
        }
        StartupRun run(installation, lockPath);
        // A nullopt answer stands for a cancelled input box, and it is refused just like a wrong
        // password.
        run.prompts.inputAnswers = {c.typed};
        EXPECT_EQ(run.start(), StartupOutcome::Exit);

        QList<Prompt> shown;
        for (const pw::testing::ShownPrompt& p : run.prompts.shown)
            shown.append({p.kind, p.title, p.text});
        EXPECT_TRUE(shown == c.prompts) << shown.size() << " prompts shown";
        // The instance cases list no password prompt, so the running-instance check comes before
        // any password is asked for.
        if (c.prompts.contains(askPassword)) {
            EXPECT_TRUE(run.prompts.shown.at(0).hideTyping);
            EXPECT_EQ(logMessages(fileLog()), QStringList{"错误 启动密码."});
        }
        // A refused start leaves Config.cfg byte for byte as it was, including a plain password
        // that was not turned into a hash.
        EXPECT_EQ(pw::testing::readBytes(configFile), before);
        EXPECT_FALSE(run.host.calls.contains(QStringLiteral("showMain")));
        EXPECT_FALSE(logMessages(systemLog()).contains(QStringLiteral("启动成功")));
    }
}

TEST_F(StartupTest, SeveralInstancesMayRunWhenAllowed) {
    AppConfig config = AppConfig::defaults();
    config.RunMT = kTrue;
    // RightExit false is what a first instance leaves while it runs, so the second start logs an
    // unclean exit.
    config.RightExit = kFalse; // the first instance marked its run as in progress
    writeConfig(config);
    InstanceGuard first(lockPath);
    first.registerInstance();
    StartupRun run(installation, lockPath);
    EXPECT_EQ(run.start(), StartupOutcome::Running);
    EXPECT_TRUE(logMessages(systemLog()).contains(QStringLiteral("发生异常,上次没有正确关闭软件")));
    // The error report is skipped while another instance runs, even though the unclean-exit line
    // is still logged.
    EXPECT_FALSE(run.host.calls.contains(QStringLiteral("errorReport")))
        << "never while another instance runs";
}

TEST_F(StartupTest, RightPasswordStarts) {
    AppConfig config = AppConfig::defaults();
    config.StartPassword = QStringLiteral("Open Sesame");
    writeConfig(config);
    // Saving through the session turned the plain password into a hash before it reached the disk.
    ASSERT_TRUE(startuppassword::isHashed(configOnDisk().StartPassword)) << "kept as a hash";

    StartupRun run(installation, lockPath);
    run.prompts.inputAnswers = {QStringLiteral("Open Sesame")};
    EXPECT_EQ(run.start(), StartupOutcome::Running);
    ASSERT_EQ(run.prompts.shown.size(), 1);
    EXPECT_EQ(run.prompts.shown.at(0).kind, pw::testing::ShownPrompt::Input);
    EXPECT_TRUE(run.host.calls.contains(QStringLiteral("showMain")));
    // A correct password leaves File.log empty; only a refused one logs a line there.
    EXPECT_TRUE(logMessages(fileLog()).isEmpty());
}

TEST(StartupPassword, OnlyTheIterationCountThisProgramWritesIsTrusted) {
    const QString stored = startuppassword::hash(QStringLiteral("pw"));
    ASSERT_TRUE(startuppassword::matches(stored, QStringLiteral("pw")));
    QStringList parts = stored.split(QLatin1Char('$'));
    // The stored hash has four '$'-separated fields, and field 1 holds the iteration count.
    ASSERT_EQ(parts.size(), 4);
    QElapsedTimer clock;
    clock.start();
    // Counts just one below or above the written one are refused, as are huge, zero, negative,
    // non-numeric and empty counts.
    for (const char* count : {"10000000", "2000000000", "19999", "20001", "0", "-1", "x", ""}) {
        parts[1] = QString::fromLatin1(count);
        EXPECT_FALSE(startuppassword::matches(parts.join(QLatin1Char('$')), QStringLiteral("pw"))) << count;
    }
    // A count planted in Config.cfg must not hold start-up: a refused count costs no hashing.
    EXPECT_LT(clock.elapsed(), 1000);
}

TEST_F(StartupTest, CommandLinePathWinsOverTheLastFile) {
    AppConfig config = AppConfig::defaults();
    config.LastFile = QStringLiteral("/srv/last.txt");
    // Tips are turned off so that the only locate call comes from the path given on the command
    // line.
    config.ShowTips = kFalse;
    writeConfig(config);
    StartupRun run(installation, lockPath);
    const QString path = QStringLiteral("/home/me/My Files/a b.txt");
    run.start(path);
    EXPECT_TRUE(run.host.calls.contains(QStringLiteral("locate:/home/me/My Files/a b.txt")));
    EXPECT_FALSE(run.host.calls.contains(QStringLiteral("locate:/srv/last.txt")));
}

TEST_F(StartupTest, AnInstalledCopyKeepsItsStateInTheXdgFoldersAndNeverWritesWhereItIsInstalled) {
    QTemporaryDir program(QDir::tempPath() + QStringLiteral("/program-XXXXXX"));
    const pw::common::StateFolders xdg{dir.filePath(QStringLiteral("config/pathwick")),
                                       dir.filePath(QStringLiteral("state/pathwick")),
                                       dir.filePath(QStringLiteral("cache/pathwick")), false};
    const Installation installed(program.path(), xdg);
    StartupRun run(installed, lockPath);
    ASSERT_EQ(run.start(), StartupOutcome::Running);
    // Three folders that are all missing at once count as a first start, so no loss boxes are
    // shown.
    EXPECT_TRUE(run.sequence.firstStart()) << "three fresh XDG folders are a first start, not a loss";
    runShutdown(run.session, run.host);
    // Hidden entries are counted too, so even a dot-file in the program folder would fail this
    // check.
    EXPECT_TRUE(
        QDir(program.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
    EXPECT_TRUE(QFile::exists(xdg.config + QStringLiteral("/Config.cfg")));
    EXPECT_TRUE(QFile::exists(xdg.log + QStringLiteral("/System.log")));
    EXPECT_TRUE(QDir(xdg.temp).exists());
}

TEST_F(StartupTest, TheEarlierPerUserStateFolderIsMovedOverOnceWithALogLine) {
    QTemporaryDir program(QDir::tempPath() + QStringLiteral("/program-XXXXXX"));
    const QString earlier = dir.filePath(QStringLiteral("data/Pathwick"));
    for (const char* folder : {"Config", "Log", "Temp"})
        QDir().mkpath(earlier + QLatin1Char('/') + QString::fromLatin1(folder));
    pw::testing::writeBytes(earlier + QStringLiteral("/Config/Folder.lst"), "/srv/kept\r\n");
    pw::testing::writeBytes(earlier + QStringLiteral("/Log/System.log"), "old line\r\n");
    const pw::common::StateFolders xdg{dir.filePath(QStringLiteral("config/pathwick")),
                                       dir.filePath(QStringLiteral("state/pathwick")),
                                       dir.filePath(QStringLiteral("cache/pathwick")), false};
    const Installation installed(program.path(), xdg);

    // The returned text is the log line describing the move; an empty text means nothing was
    // moved.
    const QString line = installed.moveEarlierState(earlier);
    EXPECT_TRUE(line.startsWith(QStringLiteral("完成 已将旧的状态文件夹 ") + earlier)) << line.toStdString();
    // File contents arrive unchanged in the matching XDG folders: Config goes to config and Log to
    // log.
    EXPECT_EQ(pw::testing::readBytes(xdg.config + QStringLiteral("/Folder.lst")), "/srv/kept\r\n");
    EXPECT_EQ(pw::testing::readBytes(xdg.log + QStringLiteral("/System.log")), "old line\r\n");
    EXPECT_FALSE(QDir(earlier).exists());
    // Once: a later earlier folder (another copy still writing there) is left alone.
    QDir().mkpath(earlier + QStringLiteral("/Config"));
    EXPECT_TRUE(installed.moveEarlierState(earlier).isEmpty());
    EXPECT_TRUE(QDir(earlier + QStringLiteral("/Config")).exists());
    // A portable copy keeps its own folder and takes nothing.
    EXPECT_TRUE(Installation(program.path(), program.path()).moveEarlierState(earlier).isEmpty());
}

TEST(StateFolders, PortableOnlyWithTheMarkBesideTheProgramElseTheXdgFolders) {
    QTemporaryDir program(QDir::tempPath() + QStringLiteral("/program-XXXXXX"));
    qputenv("XDG_CONFIG_HOME", "/x/config");
    // A relative XDG_STATE_HOME is ignored, so the log folder falls back to
    // ~/.local/state/pathwick in the home folder.
    qputenv("XDG_STATE_HOME", "relative/is/ignored");
    qputenv("XDG_CACHE_HOME", "/x/cache");
    const pw::common::StateFolders installed = pw::common::stateFoldersFor(program.path());
    EXPECT_FALSE(installed.portable);
    EXPECT_EQ(installed.config, QStringLiteral("/x/config/pathwick"));
    EXPECT_EQ(installed.log, QDir::homePath() + QStringLiteral("/.local/state/pathwick"));
    EXPECT_EQ(installed.temp, QStringLiteral("/x/cache/pathwick"));
    QDir().mkpath(program.filePath(QStringLiteral("portable"))); // a folder is no mark
    EXPECT_FALSE(pw::common::isPortableInstallation(program.path()));
    QDir().rmdir(program.filePath(QStringLiteral("portable")));
    // An empty regular file named portable beside the program is the mark; a folder with that
    // name, as checked just above, is not.
    pw::testing::writeBytes(program.filePath(QStringLiteral("portable")), {});
    const Installation portable = Installation::forFolder(program.path());
    EXPECT_TRUE(portable.isPortable());
    EXPECT_EQ(portable.configPath(QStringLiteral("Config.cfg")),
              program.filePath(QStringLiteral("Config/Config.cfg")));
    EXPECT_EQ(portable.logFolder(), program.filePath(QStringLiteral("Log")));
    EXPECT_EQ(portable.tempFolder(), program.filePath(QStringLiteral("Temp")));
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"})
        qunsetenv(name);
}

TEST(WindowPlacement, SavedEdgesAreKeptOnScreen) {
    const QSize screen(19200, 14400);
    const QSize window(14000, 8700);
    struct Case {
        qint16 save;
        float left, top;
        std::optional<QPoint> expected;
    };
    // With a 19200 by 14400 screen and a 14000 by 8700 window: a left of 25000 clamps to 5200 and
    // a top of 20000 clamps to 5700. Negative edges clamp to 0. Both edges far off the screen give
    // no placement, and any save value other than kTrue, even 1, gives none.
    const Case cases[] = {
        {kTrue, 1500, 3000, QPoint(1500, 3000)},
        {kTrue, 25000, 3000, QPoint(19200 - 14000, 3000)},
        {kTrue, -300, 20000, QPoint(0, 14400 - 8700)},
        {kTrue, -20000, -20000, std::nullopt},
        {kTrue, -20000, 100, QPoint(0, 100)},
        {kFalse, 1500, 3000, std::nullopt},
        {1, 1500, 3000, std::nullopt},
    };
    for (const Case& c : cases) {
        AppConfig config;
        config.SaveWindowPlace = c.save;
        config.WindowLeft = c.left;
        config.WindowTop = c.top;
        EXPECT_EQ(savedWindowPlacement(config, screen, window), c.expected) << c.left << "," << c.top;
    }
}

TEST_F(StartupTest, FifosPlantedAsTheSettingsFileAndAScratchFileHoldNothingUp) {
    writeConfig(AppConfig::defaults());
    const QString config = installation.configPath(QStringLiteral("Config.cfg"));
    const QString scratch = installation.tempPath(QStringLiteral("Del.del"));
    // FIFOs at these paths would block an ordinary open until another process opens the other end.
    for (const QString& path : {config, scratch}) {
        QFile::remove(path);
        ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    }
    std::atomic<bool> done = false;
    StartupOutcome outcome = StartupOutcome::Exit;
    // The start runs on its own thread, so the test can notice if it blocks and unblock it.
    std::thread start([&] {
        StartupRun run(installation, lockPath);
        outcome = run.start();
        done = true;
    });
    QElapsedTimer clock;
    clock.start();
    // This waits up to 5 seconds for the start to finish without any help.
    while (!done && clock.elapsed() < 5000)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(done) << "the start waited on a FIFO";
    // If the start did block, opening the opposite ends lets its open return, so that join below
    // does not hang.
    while (!done) {
        // The other end of each FIFO lets a waiting open through.
        const int reader = ::open(QFile::encodeName(scratch).constData(), O_RDONLY | O_NONBLOCK);
        // A non-blocking write open fails when no reader is waiting, so each descriptor is closed
        // only if it is valid.
        const int writer = ::open(QFile::encodeName(config).constData(), O_WRONLY | O_NONBLOCK);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        for (int fd : {reader, writer})
            if (fd >= 0)
                ::close(fd);
    }
    start.join();
    EXPECT_EQ(outcome, StartupOutcome::Running);
    // The settings FIFO is reported as unreadable, with the native path and a not-a-regular-file
    // reason, and start-up still goes on running.
    EXPECT_TRUE(logMessages(systemLog())
                    .contains(QStringLiteral("错误 不能读取 ") + QDir::toNativeSeparators(config) +
                              QStringLiteral(": 不是普通文件")));
}
