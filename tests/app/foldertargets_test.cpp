// After a folder delete, every command of the folder menu acts on the folder the user sees
// highlighted: the open folder, never the root at the top of the folder list.
#include "app/apphost.h"
#include "browser/folderlistmodel.h"
#include "browser/ui/mainwindow.h"
#include "core/platform/posix/posixfilesystem.h"
#include "core/ui/jobrunner.h"
#include "support/qtwait.h"
#include "support/recordingprogressbox.h"
#include "support/recordingshell.h"
#include "support/scriptedprompts.h"
#include "support/testfiles.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QListView>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace pw;
using common::MessageAnswer;
using pw::testing::readBytes;
using pw::testing::writeBytes;

namespace {

// Folder copies and moves only say which folder they were given; nothing leaves its place.
class SourceRecordingFileSystem : public platform::PosixFileSystem {
public:
    // Each source path that copyFolder or renameNoReplace receives, in call order. A round reads
    // only value(0), so it is cleared before each command.
    QStringList sources;
    // Records the folder copy's source and then fails. Nothing is written, so P keeps its contents
    // for the next round.
    platform::OpResult copyFolder(const QString& from, const QString&, bool,
                                  const platform::WorkContext&) override {
        sources << from;
        return platform::OpResult::failure(QStringLiteral("refused by the test"));
    }
    // The move command's source is read from here. Failing leaves P where it was, just as the copy
    // does.
    platform::OpResult renameNoReplace(const QString& from, const QString&,
                                       const platform::WorkContext&) override {
        sources << from;
        return platform::OpResult::failure(QStringLiteral("refused by the test"));
    }
};

// Builds a temporary tree under inst, P (with A/inner, A/a.txt, B and p.txt) and dest. It then
// loads the windows through AppHost with scripted prompts, a recording shell, a recording progress
// box and the recording file system.
class FolderTargetsTest : public ::testing::Test {
public:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        for (const char* folder : {"inst/Config", "inst/Log", "inst/Temp", "P/A/inner", "P/B", "dest"})
            QDir(dir.path()).mkpath(QString::fromLatin1(folder));
        writeBytes(dir.filePath(QStringLiteral("inst/Temp/Del.del")), {});
        writeBytes(dir.filePath(QStringLiteral("P/A/a.txt")), "a");
        writeBytes(dir.filePath(QStringLiteral("P/p.txt")), "p");
        // The window exists only after loadWindows. The progress box and file system are swapped
        // in after that, and the lists are refreshed so they are read through the new file system.
        host.loadWindows();
        window = host.mainWindow();
        window->setProgressBox(&box);
        window->setFileSystem(&fs);
        window->applySettings(core::ApplySettingsMode::RefreshLists);
        window->show();
        window->activateWindow();
        // Clicks and the focus checks in aBoxComesAndGoes depend on the main window being the
        // active one.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        folderList = window->findChild<QListView*>(QStringLiteral("FileDir"));
        ASSERT_NE(folderList, nullptr);
    }

    QString path(const char* relative) const { return dir.filePath(QString::fromUtf8(relative)); }
    // Looks up the row whose path matches in the browser's folder model and clicks the centre of
    // that row. The highlight is reached the way a user reaches it. A folder not in the list fails
    // the test.
    void clickFolder(const QString& folder) {
        const browser::FolderListModel& folders = window->browser().folders();
        for (int row = 0; row < folders.count(); ++row) {
            if (folders.path(row) == folder) {
                const QRect rect = folderList->visualRect(folderList->model()->index(row, 0));
                QTest::mouseClick(folderList->viewport(), Qt::LeftButton, {}, rect.center());
                return;
            }
        }
        FAIL() << "not in the folder list: " << folder.toStdString();
    }
    // Fails on a missing or disabled command. After triggering, it polls until the window's job
    // queue is idle, because the result on disk exists only then.
    void trigger(const char* name) {
        QAction* action = window->command(QString::fromLatin1(name));
        ASSERT_TRUE(action && action->isEnabled()) << name;
        action->trigger();
        // The file commands work beside the window: the disk is read once they have ended.
        const core::JobQueue& jobs = core::windowJobs(window);
        PW_TRY_EXPECT(!jobs.isBusy());
    }
    // A message box takes the focus and gives it back: the folder list gets it again.
    void aBoxComesAndGoes() {
        // A separate top-level widget takes activation and then closes. The folder list must
        // regain focus, which is the state in which the following command is judged.
        QWidget box;
        box.show();
        box.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&box));
        box.close();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        PW_TRY_EXPECT_EQ(QApplication::focusWidget(), folderList);
    }
    // Empty when no prompt was shown or the label is missing. Skipping 6 characters passes the
    // five-character label and its colon.
    QString lastQuestionFolder() const {
        const QString text = prompts.shown.isEmpty() ? QString() : prompts.shown.last().text;
        const int at = text.indexOf(QStringLiteral("文件夹路径:"));
        // The path's line, without the line that says the delete cannot be undone.
        return at < 0 ? QString() : text.mid(at + 6).section(QLatin1Char('\n'), 0, 0);
    }
    // Reads the report file and captures the folder named in its heading, for either the info or
    // the list form. A file that is absent or does not match gives an empty string.
    QString reportFolder(const QString& report) const {
        const QRegularExpressionMatch match =
            QRegularExpression(QStringLiteral("文件夹 (.*) 的文件(信息|列表)"))
                .match(QString::fromUtf8(readBytes(report)));
        return match.hasMatch() ? match.captured(1) : QString();
    }

    QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/targets-XXXXXX")};
    core::AppSession session{
        core::Installation(dir.filePath(QStringLiteral("inst")), dir.filePath(QStringLiteral("inst"))),
        common::CodePage::utf8()};
    pw::testing::ScriptedPrompts prompts;
    pw::testing::RecordingShell shell;
    pw::testing::RecordingProgressBox box;
    SourceRecordingFileSystem fs;
    // Declared after session, prompts and shell, so it is built after them and destroyed before
    // them.
    app::AppHost host{session, prompts, shell};
    browser::MainWindow* window = nullptr;
    QListView* folderList = nullptr;
};

// Names where the window stands before the delete. Every case must end with P/A gone and P open.
struct FolderDelete {
    const char* name;
    const char* open;
    const char* highlighted;
    const char* command;
};

// prepare scripts the answers a command will ask for, and may be null. actedOn reads back the
// folder the command used, from the window, the shell, the file system or the disk.
struct FolderCommand {
    const char* command;
    const char* expected; // the folder it must act on
    std::function<void(FolderTargetsTest&)> prepare;
    std::function<QString(FolderTargetsTest&)> actedOn;
};

} // namespace

TEST_F(FolderTargetsTest, EveryFolderCommandAfterAFolderDeleteActsOnTheOpenFolder) {
    const FolderDelete deletes[] = {
        {"delete of a subfolder", "P", "P/A", "mnuFolderDel"},
        {"secure delete of a subfolder", "P", "P/A", "mnuFolderDelete"},
        {"delete of the open folder", "P/A", "P/A", "mnuFolderDel"},
    };
    using T = FolderTargetsTest;
    // An expected value of "." is the temporary folder itself. For example, path(".") is
    // "/tmp/targets-x/.", which cleanPath turns into "/tmp/targets-x".
    const QList<FolderCommand> commands = {
        {"mnuFolderExpand", "P", nullptr, [](T& t) { return t.window->openFolder(); }},
        {"mnuFolderAttribute", "P", nullptr, [](T& t) { return t.shell.properties.value(0); }},
        {"mnuFolderOpenByWindows", "P", nullptr, [](T& t) { return t.shell.opened.value(0); }},
        {"mnuFolderCopy", "P", [](T& t) { t.prompts.folderAnswers = {t.path("dest")}; },
         [](T& t) { return t.fs.sources.value(0); }},
        {"mnuFolderRemove", "P", [](T& t) { t.prompts.folderAnswers = {t.path("dest")}; },
         [](T& t) { return t.fs.sources.value(0); }},
        {"mnuFolderDel", "P", [](T& t) { t.prompts.messageAnswers = {MessageAnswer::Cancel}; },
         [](T& t) { return t.lastQuestionFolder(); }},
        {"mnuFolderDelete", "P", [](T& t) { t.prompts.messageAnswers = {MessageAnswer::Cancel}; },
         [](T& t) { return t.lastQuestionFolder(); }},
        {"mnuFolderUp", ".", nullptr, [](T& t) { return t.window->openFolder(); }},
        {"mnuFolderNewFolder", "P", [](T& t) { t.prompts.inputAnswers = {QStringLiteral("新")}; },
         [](T& t) {
             // P is checked before the root, so a new folder created in the wrong place still
             // reports where it went.
             for (const char* folder : {"P", "."})
                 if (QDir(t.path(folder)).exists(QStringLiteral("新")))
                     return t.path(folder);
             return QString();
         }},
        {"mnuFolderSaveFileInfo", "P", [](T& t) { t.prompts.fileAnswers = {t.path("info.txt")}; },
         [](T& t) { return t.reportFolder(t.path("info.txt")); }},
        {"mnuFolderSaveFileNameList", "P", [](T& t) { t.prompts.fileAnswers = {t.path("list.txt")}; },
         [](T& t) { return t.reportFolder(t.path("list.txt")); }},
    };
    // Three deletes times eleven commands gives 33 rounds. Each round rebuilds the tree it needs
    // first.
    for (const FolderDelete& d : deletes) {
        for (const FolderCommand& c : commands) {
            SCOPED_TRACE(std::string(d.name) + ", then " + c.command);
            // The previous delete removed P/A, so it is recreated with its file. A 新 folder left
            // by an earlier New Folder round is also removed; rmdir does nothing when it is
            // absent.
            QDir(path("P/A/inner")).mkpath(QStringLiteral("."));
            writeBytes(path("P/A/a.txt"), "a");
            QDir(path("P")).rmdir(QStringLiteral("新"));
            ASSERT_TRUE(window->goToFolder(path(d.open)));
            clickFolder(path(d.highlighted));
            ASSERT_EQ(window->highlightedFolder(), path(d.highlighted));
            trigger(d.command);
            // Both kinds of delete must leave P open: the subfolder delete stays put, and deleting
            // the open folder falls back to its parent.
            ASSERT_FALSE(QFileInfo::exists(path("P/A")));
            ASSERT_EQ(window->openFolder(), path("P"));
            aBoxComesAndGoes();

            // Records and leftover scripted answers from the delete are cleared. That way value(0)
            // and last() see only this command.
            prompts.shown.clear();
            prompts.messageAnswers.clear();
            shell.properties.clear();
            shell.opened.clear();
            fs.sources.clear();
            // After the message box, the highlight must be the open folder P, not the root at the
            // top of the list.
            EXPECT_EQ(window->highlightedFolder(), path("P"));
            if (c.prepare)
                c.prepare(*this);
            trigger(c.command);
            EXPECT_EQ(c.actedOn(*this), QDir::cleanPath(path(c.expected)));
        }
    }
}
