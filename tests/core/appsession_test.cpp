// Loading and saving the settings and lists as one run of the program does.
#include "core/appsession.h"
#include "core/mainwindowaccess.h"
#include "core/startuppassword.h"
#include "support/testfiles.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace pw::common;
using namespace pw::core;
using pw::testing::logMessages;
using pw::testing::readBytes;
using pw::testing::writeBytes;

namespace {

// Stands in for the main window so a save can read a current file and a window position without a
// GUI; every other call does nothing or reports nothing.
class FakeMainWindow : public MainWindowAccess {
public:
    QString file;
    QPointF position;
    QString currentFilePath() const override { return file; }
    QPointF windowPositionTwips() const override { return position; }
    bool isWindowInFront() const override { return false; }
    void applySettings(ApplySettingsMode) override {}
    QString openFolder() const override { return {}; }
    bool goToFolder(const QString&) override { return false; }
    void locateFile(const QString&) override {}
};

// Each test gets a fresh temporary folder that serves as both paths of the Installation, and SetUp
// creates the config and log folders before the test body runs.
class AppSessionTest : public ::testing::Test {
protected:
    // QTemporaryDir replaces the XXXXXX with a unique part and removes the folder when the fixture
    // is destroyed.
    QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/session-XXXXXX")};
    Installation installation{dir.path(), dir.path()};

    void SetUp() override {
        QDir().mkpath(installation.configFolder());
        QDir().mkpath(installation.logFolder());
    }
    QString config(const char* name) const { return installation.configPath(QString::fromLatin1(name)); }
};

} // namespace

TEST_F(AppSessionTest, MissingListFilesAreCreatedOnceWithTheirLogLines) {
    {
        // The braces end this session before the files are checked, so anything it writes on
        // destruction is on disk too.
        AppSession session(installation, CodePage::utf8());
        session.loadSettings();
    }
    for (const QString& name : AppSession::listFileNames())
        EXPECT_TRUE(QFile::exists(installation.configPath(name))) << name.toStdString();
    EXPECT_EQ(readBytes(config("Config.cfg")), QByteArray()) << "a missing settings file is created empty";
    EXPECT_TRUE(QFile::exists(config("NewFileType.cfg")));
    // Only these four lists log a creation line, and the lines must appear in the system log in
    // this order.
    const QStringList expected = {QStringLiteral("没有找到文件扫描列表配置文件,已自动建立."),
                                  QStringLiteral("没有找到运行命令配置文件,已自动建立."),
                                  QStringLiteral("没有找到文件搜索配置文件,已自动建立."),
                                  QStringLiteral("没有找到文件夹历史配置文件,已自动建立.")};
    const QString systemLog = installation.logFolder() + QStringLiteral("/System.log");
    EXPECT_EQ(logMessages(systemLog), expected);

    // A second load finds every file present, so the log gains no line and the settings stay the
    // empty record.
    AppSession again(installation, CodePage::utf8());
    again.loadSettings();
    EXPECT_EQ(logMessages(systemLog), expected) << "the second start writes no line";
    EXPECT_EQ(again.config(), AppConfig::empty());
}

TEST_F(AppSessionTest, SaveCapturesTheCurrentFileAndWindowThenWritesTheLists) {
    // Two lines separated by CRLF, which loading splits into the two entries checked below.
    writeBytes(config("Folder.lst"), "/home\r\n/tmp");
    AppSession session(installation, CodePage("GBK"));
    session.loadSettings();
    EXPECT_EQ(session.folderList().stringList(), (QStringList{"/home", "/tmp"}));

    FakeMainWindow window;
    window.file = QString::fromUtf8("/数据/报告.txt");
    window.position = {1500, 3000};
    session.setMainWindow(&window);
    session.config() = AppConfig::defaults();
    // With SaveWindowPlace set to kTrue, the save takes the window position from the main window.
    session.config().SaveWindowPlace = kTrue;
    // The empty string is kept as its own entry, as the reload checks.
    session.shellList().setStringList({QStringLiteral("ls -l"), QStringLiteral("")});
    session.folderList().setStringList({});
    session.saveSettings();

    AppSession reloaded(installation, CodePage("GBK"));
    reloaded.loadSettings();
    EXPECT_EQ(reloaded.config().LastFile, window.file);
    // The position 1500, 3000 set on the fake window comes back unchanged as floats.
    EXPECT_EQ(reloaded.config().WindowLeft, 1500.0f);
    EXPECT_EQ(reloaded.config().WindowTop, 3000.0f);
    EXPECT_EQ(reloaded.shellList().stringList(), (QStringList{"ls -l", ""}));
    // An emptied list is written as a file of zero bytes, not removed.
    EXPECT_EQ(readBytes(config("Folder.lst")), QByteArray()) << "an emptied history leaves an empty file";
}

TEST_F(AppSessionTest, RecordOnlySaveAndRestoredRunCaptureNothing) {
    AppSession session(installation, CodePage::utf8());
    session.loadSettings();
    FakeMainWindow window;
    window.file = QStringLiteral("/x/y.txt");
    session.setMainWindow(&window);
    session.config() = AppConfig::defaults();
    session.config().SaveWindowPlace = kTrue;
    // This list is written behind the session's back, so any save that wrote the lists would
    // overwrite it.
    writeBytes(config("ShellList.lst"), "kept\r\n");

    // saveRecordOnly asks for the settings file alone, and saveSettings clears the flag
    // afterwards.
    session.saveRecordOnly = true;
    session.saveSettings();
    EXPECT_FALSE(session.saveRecordOnly) << "the flag serves one save";
    EXPECT_EQ(readBytes(config("ShellList.lst")), "kept\r\n") << "record-only writes no list";
    // A record-only save does not copy the window's current file into the config.
    EXPECT_TRUE(session.config().LastFile.isEmpty());

    // With restoredInThisRun set, the save captures neither file nor position, so the reload finds
    // an empty LastFile and kNoSavedPosition for both coordinates.
    session.restoredInThisRun = true;
    session.saveSettings();
    AppSession reloaded(installation, CodePage::utf8());
    reloaded.loadSettings();
    EXPECT_TRUE(reloaded.config().LastFile.isEmpty());
    EXPECT_EQ(reloaded.config().WindowLeft, kNoSavedPosition);
    EXPECT_EQ(reloaded.config().WindowTop, kNoSavedPosition);
}

TEST_F(AppSessionTest, PasswordIsNeverStoredInTheClear) {
    AppSession session(installation, CodePage::utf8());
    session.loadSettings();
    session.config().StartPassword = QStringLiteral("s3cret-pw");
    session.saveSettings();
    // The settings file must not contain the password's bytes anywhere.
    EXPECT_FALSE(readBytes(config("Config.cfg")).contains("s3cret-pw"));

    AppSession reloaded(installation, CodePage::utf8());
    reloaded.loadSettings();
    // The reloaded value is a hash that only the exact text matches: a changed case or an empty
    // string fails.
    EXPECT_TRUE(startuppassword::isHashed(reloaded.config().StartPassword));
    EXPECT_TRUE(startuppassword::matches(reloaded.config().StartPassword, QStringLiteral("s3cret-pw")));
    EXPECT_FALSE(startuppassword::matches(reloaded.config().StartPassword, QStringLiteral("S3cret-pw")));
    EXPECT_FALSE(startuppassword::matches(reloaded.config().StartPassword, QString()));
    // A stored value that is not a hash is compared as plain text.
    EXPECT_TRUE(startuppassword::matches(QStringLiteral("plain"), QStringLiteral("plain"))) << "older files";
}

TEST_F(AppSessionTest, DamagedFilesLoadAsFarAsTheyGo) {
    // The fixed seed makes every run write the same junk, so a failure can be reproduced.
    QRandomGenerator rng(7);
    for (int round = 0; round < 40; ++round) {
        for (const char* name : {"Config.cfg", "NewFileType.cfg", "FileScanList.lst", "Folder.lst"}) {
            // Each file gets between 0 and 2999 random bytes in each of the 40 rounds.
            QByteArray junk(rng.bounded(0, 3000), Qt::Uninitialized);
            for (char& b : junk)
                b = static_cast<char>(rng.bounded(256));
            writeBytes(config(name), junk);
        }
        AppSession session(installation, CodePage("GBK"));
        session.loadSettings();
        // The test expects no more than one row per four bytes of junk; reaching this line at all
        // shows that loading ended on damaged input.
        EXPECT_LE(session.newFileTypes().rowCount(), 3000 / 4);
    }
}

TEST_F(AppSessionTest, AKillDuringSavingNeverLeavesAHalfWrittenSettingsFile) {
    // The two records differ greatly in size, so a file cut off during a write would match neither
    // of them.
    AppConfig shortRecord = AppConfig::defaults();
    shortRecord.LastFile = QStringLiteral("/a");
    AppConfig longRecord = AppConfig::defaults();
    longRecord.LastFile = QString(30000, QLatin1Char('L'));
    {
        // Seeds Config.cfg with the long record, so the file exists before any child starts
        // saving.
        AppSession seed(installation, CodePage::utf8());
        seed.loadSettings();
        seed.config() = longRecord;
        seed.saveRecordOnly = true;
        seed.saveSettings();
    }
    QRandomGenerator rng(99);
    for (int round = 0; round < 12; ++round) {
        // In each round a forked child alternately saves the two records, and the parent kills it
        // with SIGKILL after 2 to 22 ms.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            AppSession session(installation, CodePage::utf8());
            // The loop never ends: the child leaves only through the parent's SIGKILL, so no
            // destructor or exit handler runs in it.
            for (int i = 0;; ++i) {
                session.config() = i % 2 ? longRecord : shortRecord;
                session.saveRecordOnly = true;
                session.saveSettings();
            }
        }
        ::usleep(2000 + rng.bounded(20000));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);

        QFile file(config("Config.cfg"));
        // If a save removed the old file before the new one took its name, a kill between the two
        // steps would leave no file here.
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "the settings file is never missing";
        const AppConfig read = deserializeConfig(file, CodePage::utf8());
        // A truncated or mixed record would compare unequal to both.
        EXPECT_TRUE(read == shortRecord || read == longRecord) << "round " << round;
    }
}

TEST_F(AppSessionTest, ReadOnlyFilesAreLeftAsTheyAreAndTheRunKeepsItsValues) {
    AppConfig onDisk = AppConfig::defaults();
    onDisk.LastFile = QStringLiteral("/old.txt");
    writeBytes(config("Config.cfg"), serializeConfig(onDisk, CodePage::utf8()));
    writeBytes(config("ShellList.lst"), "old command\r\n");
    writeBytes(config("NewFileType.cfg"), QByteArray());
    // Only read bits for owner, user, group and others, with no write bit anywhere.
    const QFileDevice::Permissions readOnly =
        QFileDevice::ReadOwner | QFileDevice::ReadUser | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    const QStringList lockedNames = {"Config.cfg", "ShellList.lst", "NewFileType.cfg"};
    // Keeps each locked file's bytes so they can be compared byte for byte after the save.
    QMap<QString, QByteArray> before;
    for (const QString& name : lockedNames) {
        before[name] = readBytes(installation.configPath(name));
        ASSERT_TRUE(QFile::setPermissions(installation.configPath(name), readOnly));
    }

    AppSession session(installation, CodePage::utf8());
    session.loadSettings();
    FakeMainWindow window;
    window.file = QStringLiteral("/new.txt");
    session.setMainWindow(&window);
    session.shellList().setStringList({QStringLiteral("new command")});
    session.folderList().setStringList({QStringLiteral("/srv")});
    session.newFileTypes().setTypes(defaultNewFileTypes());
    session.saveSettings();
    // A separate save of the new-file types reports failure for its read-only file.
    EXPECT_FALSE(session.saveNewFileTypes());

    // Tests may run as the superuser, whom no permission stops: the program must decide.
    for (const QString& name : lockedNames) {
        const QString path = installation.configPath(name);
        // Unchanged content shows the file was left alone even under the superuser, where the
        // kernel would not have refused the write.
        EXPECT_EQ(readBytes(path), before[name]) << name.toStdString();
        // (The "user" bits say what this process may do, and the superuser may do anything.)
        const auto modeBits = [](QFileDevice::Permissions p) {
            return p & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
        };
        // Comparing with the user bits masked checks that the owner, group and other bits still
        // show the file as read-only.
        EXPECT_EQ(modeBits(QFile::permissions(path)), modeBits(readOnly))
            << name.toStdString() << " stays read-only";
    }
    // Folder.lst was writable, so the save still reached it, with a CRLF after its one entry.
    EXPECT_EQ(readBytes(config("Folder.lst")), "/srv\r\n") << "the writable lists are still saved";
    // The in-memory values of the run keep what was set, even though their files were not written.
    EXPECT_EQ(session.config().LastFile, QStringLiteral("/new.txt")) << "the run keeps its values";
    EXPECT_EQ(session.shellList().stringList(), QStringList{"new command"});

    // One log line is expected per locked file, in the order of lockedNames, each with the file's
    // full path.
    QStringList expected;
    for (const QString& name : lockedNames)
        expected << QStringLiteral("错误 配置文件只读,未保存: ") + installation.configPath(name);
    QStringList logged = logMessages(installation.logFolder() + QStringLiteral("/System.log"));
    // Other log lines, such as the creation notices for missing lists, are dropped so that only
    // the read-only messages are compared.
    logged.removeIf([](const QString& line) { return !line.contains(QStringLiteral("只读")); });
    EXPECT_EQ(logged, expected);
}

// Column 0 names the type and column 1 its template file.
TEST(NewFileTypeModel, ColumnsAreNamedForTheTypeAndItsTemplate) {
    NewFileTypeModel model;
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("类型名称"));
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("模板文件"));
}
