/*
 * Drives RestoreDefaults::run against a session in a temporary folder, with scripted prompts
 * answering its questions. The fixture first gives every group something non-default: a last file,
 * four filled lists, a custom new-file type, both logs and a scheme file. Each test then ticks
 * groups through only() and checks what was reset, what was kept, the messages shown and the
 * progress values reported. The applySettings callback is counted and every progress value is
 * recorded, so a run that stops early shows in both.
 */
#include "core/platform/filesystem.h"
#include "core/startuppassword.h"
#include "prefs/preferencesmodel.h"
#include "prefs/restoredefaults.h"
#include "support/scriptedprompts.h"
#include "support/testfiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pw::common;
using namespace pw::core;
using namespace pw::prefs;
using pw::testing::readBytes;
using pw::testing::ScriptedPrompts;
using pw::testing::writeBytes;

namespace {

class RestoreDefaultsTest : public ::testing::Test {
protected:
    QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/restore-XXXXXX")};
    Installation installation{dir.path(), dir.path()};
    AppSession session{installation, CodePage::utf8()};
    ScriptedPrompts prompts;
    RestoreDefaults restore{session, prompts};
    int applied = 0;
    QList<int> progress;

    void SetUp() override {
        QDir().mkpath(installation.configFolder());
        QDir().mkpath(installation.logFolder());
        restore.applySettings = [this] { ++applied; };
        restore.progress = [this](int value) { progress << value; };

        session.config() = AppConfig::empty();
        session.config().LastFile = QStringLiteral("/somewhere");
        session.fileScanList().setStringList({QStringLiteral("virus")});
        session.shellList().setStringList({QStringLiteral("ls")});
        session.fileFindList().setStringList({QStringLiteral("*.txt")});
        session.folderList().setStringList({QStringLiteral("/tmp")});
        session.newFileTypes().setTypes({{QStringLiteral("mine"), QStringLiteral("/t")}});
        session.log().write(QStringLiteral("old"), LogKind::Software);
        // WriteLog is turned on before the file-operation entry is written, and later tests expect
        // both log files to hold text until the logs group empties them.
        session.config().WriteLog = kTrue;
        session.log().write(QStringLiteral("old"), LogKind::FileOperation);
        writeBytes(scheme(), "scheme");
    }
    QString scheme() const { return installation.configPath(QStringLiteral("ReFileName.cfg")); }
    QString bookmarks() const { return installation.configPath(QStringLiteral("Favourites.fdv")); }
};

// Builds the seven tick flags that run() takes, set to true only at the listed group indices, so
// only({}) leaves all seven false.
std::array<bool, 7> only(std::initializer_list<int> groups) {
    std::array<bool, 7> ticked{};
    for (int g : groups)
        ticked[g] = true;
    return ticked;
}

} // namespace

TEST_F(RestoreDefaultsTest, NoGroupTickedStillAppliesAndMarksTheRun) {
    // The second argument asks for a confirmation first, so two messages appear: the OK/Cancel
    // question and the success message.
    EXPECT_TRUE(restore.run(only({}), true));
    ASSERT_EQ(prompts.shown.size(), 2);
    EXPECT_EQ(prompts.shown.at(0).text, QStringLiteral("确定要还原设置吗?"));
    EXPECT_EQ(prompts.shown.at(0).buttons, MessageButtons::OkCancel);
    EXPECT_EQ(prompts.shown.at(1).text, QStringLiteral("设置还原成功!"));
    EXPECT_EQ(prompts.shown.at(1).title, QStringLiteral("还原设置"));
    EXPECT_EQ(applied, 1);
    EXPECT_TRUE(session.restoredInThisRun);
    // Even with nothing ticked, progress runs from 0 through 8 and ends with -1, and applySettings
    // still runs once.
    EXPECT_EQ(progress, (QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, -1}));
    EXPECT_EQ(session.config().LastFile, QStringLiteral("/somewhere"));
    EXPECT_EQ(session.fileScanList().rowCount(), 1);
}

TEST_F(RestoreDefaultsTest, CancelRestoresNothing) {
    prompts.messageAnswers = {MessageAnswer::Cancel};
    // Cancelling the question ends the run before any progress value is reported or any file is
    // touched.
    EXPECT_FALSE(restore.run(only({0, 1, 2, 3, 4, 5, 6}), true));
    EXPECT_EQ(applied, 0);
    EXPECT_FALSE(session.restoredInThisRun);
    EXPECT_EQ(readBytes(scheme()), "scheme");
    EXPECT_TRUE(progress.isEmpty());
}

TEST_F(RestoreDefaultsTest, EveryGroup) {
    EXPECT_TRUE(restore.run(only({0, 1, 2, 3, 4, 5, 6}), false));
    EXPECT_EQ(prompts.messageTexts(), QStringList{"设置还原成功!"}) << "no question when not asked to";
    AppConfig expected = AppConfig::defaults();
    expected.RightExit = kFalse; // the run is still in progress
    EXPECT_EQ(session.config(), expected);
    EXPECT_TRUE(session.fileScanList().stringList().isEmpty());
    EXPECT_TRUE(session.shellList().stringList().isEmpty());
    EXPECT_TRUE(session.fileFindList().stringList().isEmpty());
    EXPECT_TRUE(session.folderList().stringList().isEmpty());
    EXPECT_TRUE(readBytes(session.log().softwareLogPath()).isEmpty());
    EXPECT_TRUE(readBytes(session.log().fileLogPath()).isEmpty());
    // After emptying, the software log carries both the hidden and the read-only attribute.
    EXPECT_EQ(*pw::platform::systemFileSystem().attributes(session.log().softwareLogPath()),
              pw::platform::AttrHidden | pw::platform::AttrReadOnly);
    EXPECT_TRUE(QFile::exists(scheme()));
    EXPECT_TRUE(readBytes(scheme()).isEmpty());
    // The scheme file is kept but emptied, while the bookmarks file, absent at the start, stays
    // absent.
    EXPECT_FALSE(QFile::exists(bookmarks())) << "a missing file is never created";
    EXPECT_EQ(session.newFileTypes().types(), defaultNewFileTypes());
}

TEST_F(RestoreDefaultsTest, TheGeneralOptionsAskForThePasswordOfARealRun) {
    // A running program holds what Config.cfg holds: the salted hash, never the password.
    const QString hashed = startuppassword::hash(QStringLiteral("pw"));
    session.config().StartPassword = hashed;
    struct Case {
        const char* name;
        std::optional<QString> typed;
        bool restored;
    };
    // Only the exact password passes; a different letter case, the stored hash typed in, a
    // cancelled prompt and an empty answer are all refused. The right case comes last because its
    // run clears the stored hash. applied is never reset between cases, so it stays 0 only while
    // no earlier case succeeds.
    const Case cases[] = {
        {"other letter case", QStringLiteral("PW"), false},
        {"the stored hash itself", hashed, false},
        {"cancelled", std::nullopt, false},
        {"empty", QString(), false},
        {"right", QStringLiteral("pw"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompts.shown.clear();
        progress.clear();
        prompts.inputAnswers = {c.typed};
        EXPECT_EQ(restore.run(only({0, 1, 2, 3, 4, 5, 6}), true), c.restored);
        // Three prompts appear in each case: the confirmation, the password input with hidden
        // typing, and then either the error or the success message.
        ASSERT_EQ(prompts.shown.size(), 3);
        EXPECT_EQ(prompts.shown.at(1).text, QStringLiteral("请输入密码:\n因为还原设置会还原启动密码信息."));
        EXPECT_TRUE(prompts.shown.at(1).hideTyping);
        if (!c.restored) {
            EXPECT_EQ(prompts.shown.at(2).text, QStringLiteral("密码错误!"));
            EXPECT_EQ(prompts.shown.at(2).title, QStringLiteral("还原设置"));
            EXPECT_EQ(prompts.shown.at(2).icon, MessageIcon::Critical);
            EXPECT_EQ(session.config().StartPassword, hashed);
            EXPECT_EQ(session.fileScanList().rowCount(), 1);
            EXPECT_EQ(readBytes(scheme()), "scheme");
            EXPECT_FALSE(readBytes(session.log().softwareLogPath()).isEmpty());
            EXPECT_FALSE(session.restoredInThisRun);
            // A refused password stops the run after its first progress value, so only 0 and the
            // closing -1 are reported.
            EXPECT_EQ(progress, (QList<int>{0, -1}));
            EXPECT_EQ(applied, 0);
        } else {
            EXPECT_EQ(prompts.shown.at(2).text, QStringLiteral("设置还原成功!"));
            EXPECT_TRUE(session.config().StartPassword.isEmpty());
            EXPECT_TRUE(session.fileScanList().stringList().isEmpty());
            EXPECT_TRUE(session.restoredInThisRun);
        }
    }
}

TEST_F(RestoreDefaultsTest, EmptyingTheLogsLeavesEverythingElse) {
    // GroupLogs names the logs index among the seven flags. Ticking it alone empties both logs and
    // leaves the scheme file, lists, types and record as they were.
    EXPECT_TRUE(restore.run(only({GroupLogs}), true));
    EXPECT_TRUE(readBytes(session.log().softwareLogPath()).isEmpty());
    EXPECT_TRUE(readBytes(session.log().fileLogPath()).isEmpty());
    EXPECT_EQ(readBytes(scheme()), "scheme");
    EXPECT_EQ(session.fileScanList().rowCount(), 1);
    EXPECT_EQ(session.newFileTypes().rowCount(), 1);
    EXPECT_EQ(session.config().LastFile, QStringLiteral("/somewhere"));
}

// Checks the conversions fillFrom performs. The AV command splits at its first bar only, so later
// bars stay in the arguments, and a flag counts as ticked only when it holds -1. A type group's
// text becomes one row per entry, and empty text gives no rows. charactersAsRows splits by
// character and keeps a surrogate pair whole.
TEST(PreferencesModel, FilledFromTheRecord) {
    AppConfig c = AppConfig::defaults();
    c.AVCommand = QStringLiteral("/usr/bin/clamscan|--infected \"%f\"|x");
    c.AutoPlay = 1; // only -1 counts as ticked
    c.FileTypes[3] = QString();
    PreferencesModel m;
    m.fillFrom(c);
    EXPECT_EQ(m.txtAVName, QStringLiteral("/usr/bin/clamscan"));
    EXPECT_EQ(m.txtAVCmd, QStringLiteral("--infected \"%f\"|x"));
    EXPECT_FALSE(m.checkAutoPlay);
    EXPECT_TRUE(m.checkOLECopyFile);
    EXPECT_TRUE(m.chkRightExit);
    EXPECT_FALSE(m.obFSLScanPart);
    EXPECT_EQ(m.lstFileType[0], (QStringList{"txt", "ini", "inf", "log"}));
    EXPECT_EQ(m.lstFileType[2].size(), 18);
    EXPECT_TRUE(m.lstFileType[3].isEmpty()) << "an empty row would match every name without an extension";
    EXPECT_EQ(m.lstSBC.size(), 93);
    EXPECT_EQ(m.lstCHSInterpunction.size(), 34);
    EXPECT_EQ(m.lstENGInterpunction.at(16), QStringLiteral("\\"));
    EXPECT_EQ(charactersAsRows(QString::fromUtf8("a😀")), (QStringList{"a", QString::fromUtf8("😀")}));
}
