// The file tool windows, opened from the real main window and driven by object names.
#include "browser/ui/mainwindow.h"
#include "compressedfixtures.h"
#include "core/ui/jobrunner.h"
#include "support/accessiblenames.h"
#include "support/bytenames.h"
#include "support/faultyfilesystem.h"
#include "support/mainwindowfixture.h"
#include "support/qtwait.h"
#include "support/recordingprogressbox.h"
#include "support/testfiles.h"
#include "tools/pictures/ui/pictopicwindow.h"
#include "tools/ui/controlfileswindow.h"
#include "tools/ui/fileexpandwindow.h"
#include "tools/ui/filetoolcommands.h"
#include "tools/ui/folderaccesswindow.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace pw;
using namespace pw::testing;

namespace {

// Each test gets a temporary tree with a work folder, a bin folder for the registration tool and a
// prefix holding drive_c/windows/system32, plus a main window from the fixture. The faulty file
// system is plugged into that window. The prompts, shell, session, dir and window members used
// below are not declared here and come from the fixture base.
class FileToolWindowTest : public pw::testing::MainWindowFixture {
protected:
    void SetUp() override {
        // The system32 folder under the prefix is where the copy option is expected to put control
        // files, so it must exist before any registration runs.
        makeFolders({"work", "bin", "prefix/drive_c/windows/system32"});
        work = dir.filePath(QStringLiteral("work"));
        openWindow();
        // The window is opened before the file system is set, so file work started from the window
        // goes through fileSystem. There its failures can be scripted with failNth.
        window->setFileSystem(&fileSystem);
    }

    // Asserting here stops a test before it drives a window whose browser is not on the work
    // folder.
    void openWork() { ASSERT_TRUE(window->goToFolder(work)); }

    // Returns the bin folder and the prefix as the registration environment. With withRegsvr32 it
    // first writes a one-line shell script named regsvr32 into bin and makes it owner-readable and
    // executable, so there is a tool to start. Without it bin stays empty, and the tests expect
    // the copy option to be disabled and a not-found message.
    tools::RegistrationEnvironment environment(bool withRegsvr32) {
        const QString bin = dir.filePath(QStringLiteral("bin"));
        if (withRegsvr32) {
            writeBytes(bin + QStringLiteral("/regsvr32"), "#!/bin/sh\n");
            QFile::setPermissions(bin + QStringLiteral("/regsvr32"), QFile::ReadOwner | QFile::ExeOwner);
        }
        return {bin, dir.filePath(QStringLiteral("prefix"))};
    }
    // Expected values for comparisons: the stub tool path as it appears in started commands, and
    // the copy target folder.
    QString regsvr32() const { return dir.filePath(QStringLiteral("bin/regsvr32")); }
    QString system32() const { return dir.filePath(QStringLiteral("prefix/drive_c/windows/system32")); }
    // Joins a Latin-1 file name onto the work folder, the form used for every fixture file and
    // expected path.
    QString inWork(const char* name) const { return work + QLatin1Char('/') + QString::fromLatin1(name); }

    // Runs a menu command whose window is modal; inspect sees the window before it closes.
    template <typename Window>
    void runModal(const char* command, const std::function<void(Window&)>& inspect) {
        bool seen = false;
        // The timer is armed before the command is triggered. trigger() does not return until the
        // modal window closes, so the zero-delay callback runs from the window's own event loop.
        // It checks the window's type and that every control has an object name, runs inspect,
        // then rejects the window so trigger() can return.
        QTimer::singleShot(0, [&] {
            auto* shown = qobject_cast<Window*>(QApplication::activeModalWidget());
            if (shown) {
                seen = true;
                EXPECT_EQ(pw::testing::unnamedControls(shown), QStringList());
                inspect(*shown);
                shown->reject();
            }
        });
        QAction* action = window->command(QString::fromLatin1(command));
        // A disabled action ignores trigger(), so this fails early with the command name instead
        // of reporting a missing window.
        ASSERT_TRUE(action->isEnabled()) << command;
        action->trigger();
        // seen stays false when no window of the expected type was the active modal widget, for
        // example when the command only showed a message.
        EXPECT_TRUE(seen) << command;
    }

    // Looks a descendant up by object name and reports the missing name as a non-fatal failure.
    // The caller still gets a null pointer back.
    template <typename T> static T* child(QWidget& parent, const char* name) {
        T* found = parent.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    // box records every progress text the expansion and conversion windows show and whether it is
    // still open. fileSystem starts without scripted faults.
    RecordingProgressBox box;
    FaultyFileSystem fileSystem;
    QString work;
};

} // namespace

// Four files mix extension cases, and the selection is made by type string. b.txt is selected but
// is not a control type. d.cpl is a control type but is not selected. So only a.dll and c.OCX must
// reach the window, and the .ocx pattern must match regardless of case.
TEST_F(FileToolWindowTest, RegistrationWindowTakesTheSelectedControlFilesOnly) {
    for (const char* name : {"a.dll", "b.txt", "c.OCX", "d.cpl"})
        writeBytes(inWork(name), "x");
    openWork();
    tools::installFileToolCommands(*window);
    window->browser().selectTypes(QStringLiteral("*.dll;*.txt;*.ocx"), true);
    runModal<tools::ControlFilesWindow>("mnuToolsRegCtrlFile", [&](tools::ControlFilesWindow& shown) {
        EXPECT_EQ(shown.objectName(), QStringLiteral("frmControlFiles"));
        EXPECT_EQ(shown.entries(), (QStringList{inWork("a.dll"), inWork("c.OCX")}));
    });
}

TEST_F(FileToolWindowTest, RegisterAndUnregisterStartRegsvr32PerEntry) {
    tools::ControlFilesWindow tool(prompts, shell, fileSystem, environment(true),
                                   {QStringLiteral("/x/a b.dll"), QStringLiteral("/y/-c.ocx")});
    EXPECT_TRUE(child<QCheckBox>(tool, "chkCopyToSysDir")->isEnabled());
    child<QPushButton>(tool, "cmdReg")->click();
    child<QPushButton>(tool, "cmdUnReg")->click();
    // Each click starts regsvr32 once per entry, in list order, and register runs before
    // unregister. Paths become Z: paths with backslashes: /x/a b.dll turns into Z:\x\a b.dll as
    // one argument, space included. A name starting with a dash stays a single argument, even
    // after /u.
    EXPECT_EQ(shell.started, (QList<QStringList>{{regsvr32(), "Z:\\x\\a b.dll"},
                                                 {regsvr32(), "Z:\\y\\-c.ocx"},
                                                 {regsvr32(), "/u", "Z:\\x\\a b.dll"},
                                                 {regsvr32(), "/u", "Z:\\y\\-c.ocx"}}));
    // A successful start shows no message at all.
    EXPECT_TRUE(prompts.shown.isEmpty());
}

TEST_F(FileToolWindowTest, WithoutRegsvr32NothingStartsAndTheCopyOptionIsOff) {
    tools::ControlFilesWindow tool(prompts, shell, fileSystem, environment(false),
                                   {QStringLiteral("/x/a.dll")});
    // The copy option needs the tool, so it is disabled when regsvr32 is missing.
    EXPECT_FALSE(child<QCheckBox>(tool, "chkCopyToSysDir")->isEnabled());
    child<QPushButton>(tool, "cmdReg")->click();
    EXPECT_TRUE(shell.started.isEmpty());
    // With no tool, clicking starts nothing and shows exactly one not-found message.
    EXPECT_EQ(prompts.messageTexts(), QStringList{"没有找到 regsvr32 工具!"});

    prompts.shown.clear();
    // An empty list stays silent even without the tool, so an empty list ends the click before the
    // missing tool is reported.
    tools::ControlFilesWindow empty(prompts, shell, fileSystem, environment(false), {});
    child<QPushButton>(empty, "cmdReg")->click();
    EXPECT_TRUE(prompts.shown.isEmpty());
}

TEST_F(FileToolWindowTest, CopyOptionRegistersTheCopiesAndKeepsAFailedEntry) {
    writeBytes(inWork("a.dll"), "a");
    writeBytes(inWork("b.dll"), "b");
    tools::ControlFilesWindow tool(prompts, shell, fileSystem, environment(true),
                                   {inWork("a.dll"), inWork("b.dll")});
    child<QCheckBox>(tool, "chkCopyToSysDir")->setChecked(true);
    // Copy calls are counted from one, so a.dll copies (call 1) and b.dll fails with ENOSPC (call
    // 2).
    fileSystem.failNth(FaultyFileSystem::Call::Copy, 2, ENOSPC);
    child<QPushButton>(tool, "cmdReg")->click();

    const QString copiedA = system32() + QStringLiteral("/a.dll");
    // The copied entry is replaced by its system32 path, while the failed one keeps its original
    // path. Only the copy is registered, under its compatibility path, and one critical message
    // names the file that could not be copied.
    EXPECT_EQ(tool.entries(), (QStringList{copiedA, inWork("b.dll")}));
    EXPECT_EQ(shell.started, (QList<QStringList>{{regsvr32(), tools::compatibilityPath(copiedA)}}));
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_EQ(prompts.shown.first().icon, common::MessageIcon::Critical);
    EXPECT_TRUE(prompts.shown.first().text.contains(inWork("b.dll")));

    // Registering again copies nothing onto itself.
    shell.started.clear();
    prompts.shown.clear();
    // The second click finds a's entry already inside system32 and does not copy it onto itself,
    // so its content is still "a". b.dll copies this time, as the next copy call is the third, and
    // both entries are registered.
    child<QPushButton>(tool, "cmdReg")->click();
    EXPECT_EQ(readBytes(copiedA), QByteArray("a"));
    EXPECT_EQ(shell.started.size(), 2);
}

TEST_F(FileToolWindowTest, DeleteAsksFirstAndLeavesTheFilesOnDisk) {
    writeBytes(inWork("a.dll"), "a");
    tools::ControlFilesWindow tool(prompts, shell, fileSystem, environment(true),
                                   {inWork("a.dll"), QStringLiteral("/x/b.dll"), QStringLiteral("/x/c.dll")});
    auto* lst = child<QListWidget>(tool, "lst");
    // Rows 0 and 2 are selected. Cancel at the confirmation leaves all three entries in place.
    lst->item(0)->setSelected(true);
    lst->item(2)->setSelected(true);
    prompts.messageAnswers = {common::MessageAnswer::Cancel};
    child<QPushButton>(tool, "cmdDelete")->click();
    EXPECT_EQ(tool.entries().size(), 3);
    child<QPushButton>(tool, "cmdDelete")->click(); // unscripted: OK
    // Only the unselected middle entry remains. The file behind a removed entry stays on disk, so
    // Delete edits the list only.
    EXPECT_EQ(tool.entries(), QStringList{"/x/b.dll"});
    EXPECT_EQ(prompts.shown.last().text, QStringLiteral("确定要从列表中删除选中的文件吗?"));
    EXPECT_TRUE(QFile::exists(inWork("a.dll")));
}

TEST_F(FileToolWindowTest, ExpansionWindowReportsWhatReallyHappened) {
    writeBytes(inWork("setup.dl_"), szddFile("hello hello hello hello"));
    // The file starts with the SZDD marker but is not a valid compressed file, which drives the
    // failure path below.
    writeBytes(inWork("broken.ex_"), "SZDD but not really");
    openWork();
    tools::installFileToolCommands(*window);
    // The row is chosen by name so the test does not depend on the order in which the browser
    // lists the two files.
    for (int row = 0; row < window->browser().files().count(); ++row)
        if (window->browser().files().name(row) == QLatin1String("setup.dl_"))
            window->browser().setCurrentRow(row);
    ASSERT_EQ(window->browser().currentFilePath(), inWork("setup.dl_"));
    runModal<tools::FileExpandWindow>("mnuToolsExpand", [&](tools::FileExpandWindow& shown) {
        // Opened from the menu, the window takes the browser's current file as its source.
        EXPECT_EQ(child<QLineEdit>(shown, "txtFile0")->text(), inWork("setup.dl_"));
        child<QPushButton>(shown, "cmdStart")->click();
        // With no target chosen, Start only asks for one and expands nothing.
        EXPECT_EQ(prompts.messageTexts(), QStringList{"请选择一个文件!"});
        prompts.fileAnswers = {inWork("setup.dll")};
        child<QPushButton>(shown, "cmdBrowse1")->click();
        child<QPushButton>(shown, "cmdStart")->click();
        // Waits inside the callback until the window's job is done, so the expansion has finished
        // before the window is rejected and its output is checked.
        PW_TRY_EXPECT(!core::windowJobs(window.get()).isBusy());
    });
    EXPECT_EQ(readBytes(inWork("setup.dll")), QByteArray("hello hello hello hello"));
    EXPECT_EQ(prompts.messageTexts().last(), QStringLiteral("展开完成!"));

    // Built directly rather than from the menu, with the recording box as its progress display.
    tools::FileExpandWindow tool(prompts, box, inWork("broken.ex_"));
    prompts.fileAnswers = {inWork("broken.exe")};
    child<QPushButton>(tool, "cmdBrowse1")->click();
    child<QPushButton>(tool, "cmdStart")->click();
    // Start is enabled again once the job has ended, whether it succeeded or failed.
    PW_TRY_EXPECT(child<QPushButton>(tool, "cmdStart")->isEnabled());
    // A failure is reported as a critical message beginning with the failure line and CRLF, and no
    // partial target is left behind.
    EXPECT_TRUE(prompts.messageTexts().last().startsWith(QStringLiteral("展开文件失败!\r\n")));
    EXPECT_EQ(prompts.shown.last().icon, common::MessageIcon::Critical);
    EXPECT_FALSE(QFile::exists(inWork("broken.exe")));
}

// Esc while a large file expands ends the expansion: no target, no leftover beside it, no
// message, and the window stays for another try.
TEST_F(FileToolWindowTest, EscapeStopsAnExpansionMidWay) {
    // Matches into the window's initial spaces, 144 bytes out for every 17 in: 256 MiB of
    // spaces from 30 MB, long enough for the cancel to land inside.
    const qint64 blocks = (256LL << 20) / 144;
    // Each block is one zero byte followed by eight two-byte pairs, 17 bytes in all.
    QByteArray block(1, '\0');
    for (int i = 0; i < 8; ++i)
        block.append("\x00\x0F", 2);
    // With (256 << 20) / 144 = 1864135 blocks, the header declares 268435440 bytes of output, and
    // the blocks take 1864135 × 17 = 31690295 bytes on disk.
    writeBytes(inWork("big.dl_"), szddFile(QByteArray(), quint32(blocks * 144)) + block.repeated(blocks));
    tools::FileExpandWindow tool(prompts, box, inWork("big.dl_"));
    prompts.fileAnswers = {inWork("big.dll")};
    child<QPushButton>(tool, "cmdBrowse1")->click();
    // The window is shown so the Esc key click reaches it.
    tool.show();
    child<QPushButton>(tool, "cmdStart")->click();
    // Start is disabled while the job runs. Asserting this makes sure Esc arrives during the
    // expansion and not after it.
    ASSERT_FALSE(child<QPushButton>(tool, "cmdStart")->isEnabled());
    QTest::keyClick(&tool, Qt::Key_Escape);
    PW_TRY_EXPECT(child<QPushButton>(tool, "cmdStart")->isEnabled());
    EXPECT_TRUE(tool.isVisible());
    EXPECT_EQ(prompts.messageTexts(), QStringList());
    // Hidden files are listed too, so a temporary file left beside the target would also fail the
    // check.
    EXPECT_EQ(QDir(work).entryList(QDir::Files | QDir::Hidden), QStringList{"big.dl_"});
    ASSERT_FALSE(box.events.isEmpty());
    // The progress box was opened with the expansion text and is closed again after the cancel.
    EXPECT_EQ(box.events.first().text, QStringLiteral("正在展开文件..."));
    EXPECT_FALSE(box.isShown());
}

namespace {

// Collects the visible text of each row, top to bottom.
QStringList rows(QListWidget* list) {
    QStringList texts;
    for (int row = 0; row < list->count(); ++row)
        texts << list->item(row)->text();
    return texts;
}

// The real lists, with the default list refusing to be written.
class DefaultsRefusingStore : public tools::PosixAclStore {
public:
    // Only the default list fails, with ENOSPC. A save therefore gets as far as the defaults,
    // after the access list could already have been changed.
    bool writeDefaults(const QString&, const QList<tools::AclEntry>&, int& errorNumber) override {
        errorNumber = ENOSPC;
        return false;
    }
};

} // namespace

TEST_F(FileToolWindowTest, PermissionWindowRunsFromItsKeyAndSavesWhatWasEdited) {
    openWork();
    tools::installFileToolCommands(*window);
    // The menu entry is disabled, yet runCommand still opens the window for the open folder.
    EXPECT_FALSE(window->command(QStringLiteral("mnuFolderSetAccess"))->isEnabled());
    bool seen = false;
    // Same pattern as runModal, written out because the window is reached through runCommand
    // instead of a triggered action.
    QTimer::singleShot(0, [&] {
        auto* shown = qobject_cast<tools::FolderAccessWindow*>(QApplication::activeModalWidget());
        ASSERT_NE(shown, nullptr);
        seen = true;
        auto* lstAces = child<QListWidget>(*shown, "lstAces");
        auto* txtUser = child<QLineEdit>(*shown, "txtUser");
        auto* cmbInherit = child<QComboBox>(*shown, "cmbInherit");
        auto* cmdAdd = child<QPushButton>(*shown, "cmdAdd");
        // A fresh folder shows only the three base entries, with inherit index 1 preselected.
        EXPECT_EQ(rows(lstAces), (QStringList{"<所有者>", "<所属组>", "<其他用户>"}));
        EXPECT_EQ(cmbInherit->currentIndex(), 1);
        lstAces->setCurrentRow(0);
        // Selecting a row fills the name box. A base entry can be modified but not deleted.
        EXPECT_EQ(txtUser->text(), QStringLiteral("<所有者>"));
        EXPECT_TRUE(child<QPushButton>(*shown, "cmdModify")->isEnabled());
        EXPECT_FALSE(child<QPushButton>(*shown, "cmdDel")->isEnabled());

        // Enter checks the name and does not save.
        txtUser->setText(QStringLiteral("users"));
        QTest::keyClick(txtUser, Qt::Key_Return);
        // "users" matches no user account, so it resolves to group 100 and is rewritten with the
        // group prefix. No message is shown.
        EXPECT_EQ(txtUser->text(), QStringLiteral("组\\users"));
        EXPECT_TRUE(prompts.shown.isEmpty());

        // Inherit indexes 0 and 8 keep Add disabled. Index 4 enables it.
        for (int row : {0, 8}) {
            cmbInherit->setCurrentIndex(row);
            EXPECT_FALSE(cmdAdd->isEnabled()) << row;
        }
        cmbInherit->setCurrentIndex(4);
        EXPECT_TRUE(cmdAdd->isEnabled());
        auto* lstAccess = child<QListWidget>(*shown, "lstAccess");
        for (int row = 0; row < lstAccess->count(); ++row) // still ticked from the owner's entry
            lstAccess->item(row)->setCheckState(row == 1 ? Qt::Checked : Qt::Unchecked); // 列出文件夹
        cmdAdd->click();
        // Add appends the new entry at the end of the visible list.
        EXPECT_EQ(rows(lstAces).last(), QStringLiteral("组\\users"));
        child<QPushButton>(*shown, "cmdSave")->click();
        // Save writes the folder's lists and reports success in a single message.
        EXPECT_EQ(prompts.messageTexts(), QStringList{"成功保存文件夹权限！"});
        shown->reject();
    });
    ASSERT_TRUE(window->runCommand(QStringLiteral("mnuFolderSetAccess")));
    EXPECT_TRUE(seen);

    // Reopening shows the same rows, and the new one reads back as entered.
    tools::PosixAclStore store;
    tools::FolderAccessWindow again(prompts, store, [this] { return work; });
    auto* lstAces = child<QListWidget>(again, "lstAces");
    // Read back from the folder, the named group sorts between the owning group and others rather
    // than at the end where Add put it.
    EXPECT_EQ(rows(lstAces), (QStringList{"<所有者>", "<所属组>", "组\\users", "<其他用户>"}));
    lstAces->setCurrentRow(2);
    // The inherit choice survives the round trip as index 4.
    EXPECT_EQ(child<QComboBox>(again, "cmbInherit")->currentIndex(), 4);
    auto* lstAccess = child<QListWidget>(again, "lstAccess");
    for (int row = 0; row < lstAccess->count(); ++row) // r ticks all four read-type rights
        EXPECT_EQ(lstAccess->item(row)->checkState() == Qt::Checked,
                  row == 1 || row == 6 || row == 7 || row == 10)
            << row;
}

TEST_F(FileToolWindowTest, PermissionWindowKeepsUnnamedIdsAndTheBaseEntries) {
    tools::PosixAclStore store;
    int error = 0;
    // The access list holds a named user 54321 with rights 5, an id that has no account name on
    // the host.
    ASSERT_TRUE(store.writeAccess(work,
                                  {{tools::AclTag::Owner, 0, 7},
                                   {tools::AclTag::User, 54321, 5},
                                   {tools::AclTag::OwningGroup, 0, 5},
                                   {tools::AclTag::Others, 0, 0}},
                                  error));
    tools::FolderAccessWindow tool(prompts, store, [this] { return work; });
    EXPECT_EQ(pw::testing::unnamedControls(&tool), QStringList());
    auto* lstAces = child<QListWidget>(tool, "lstAces");
    // The unnamed user gets no row of its own.
    EXPECT_EQ(rows(lstAces), (QStringList{"<所有者>", "<所属组>", "<其他用户>"}));
    // The owner entry cannot go to another account.
    lstAces->setCurrentRow(0);
    child<QLineEdit>(tool, "txtUser")->setText(QStringLiteral("daemon"));
    child<QPushButton>(tool, "cmdModify")->click();
    // Pointing the owner row at a named user fails with an error message. The owner entry stays
    // first in the working list.
    EXPECT_EQ(prompts.messageTexts(), QStringList{"添加权限时发生错误！"});
    EXPECT_EQ(tool.workingList().first().tag, tools::AclTag::Owner);

    child<QPushButton>(tool, "cmdSave")->click();
    tools::FolderAcls acls;
    ASSERT_TRUE(store.read(work, acls, error));
    // Saving writes the hidden user entry back unchanged, so entries without rows are not dropped.
    EXPECT_TRUE(acls.access.contains(tools::AclEntry{tools::AclTag::User, 54321, 5}));
}

TEST_F(FileToolWindowTest, PermissionFailuresShowTheSystemsReasonAndNeverSuccess) {
    tools::PosixAclStore store;
    // /proc has no ACL support, so the constructor already warns. The error line starts with 5F,
    // which is 95 in hex, the value of EOPNOTSUPP on Linux.
    tools::FolderAccessWindow noAcls(prompts, store, [] { return QStringLiteral("/proc"); });
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_TRUE(
        prompts.shown.first().text.startsWith(QStringLiteral("无法获得文件夹权限信息！\r\n错误：5F,\t")));
    EXPECT_EQ(prompts.shown.first().icon, common::MessageIcon::Warning);
    // Every editing control is disabled when the lists could not be read.
    for (const char* name :
         {"lstAces", "txtUser", "cmdUserCheck", "lstAccess", "cmbInherit", "cmdSave", "cmdAdd"})
        EXPECT_FALSE(noAcls.findChild<QWidget*>(QString::fromLatin1(name))->isEnabled()) << name;

    // A save that fails half-way puts the access list back and says so.
    prompts.shown.clear();
    DefaultsRefusingStore refusing;
    tools::FolderAccessWindow tool(prompts, refusing, [this] { return work; });
    tools::FolderAcls before;
    int error = 0;
    ASSERT_TRUE(store.read(work, before, error));
    // Adding daemon with inherit index 4 needs a default list, which is exactly the write the
    // store refuses.
    child<QLineEdit>(tool, "txtUser")->setText(QStringLiteral("daemon"));
    child<QComboBox>(tool, "cmbInherit")->setCurrentIndex(4);
    child<QPushButton>(tool, "cmdAdd")->click();
    child<QPushButton>(tool, "cmdSave")->click();
    EXPECT_EQ(prompts.messageTexts(),
              QStringList{QStringLiteral("保存文件夹权限时发生错误！\r\n") + tools::errorLine(ENOSPC)});
    tools::FolderAcls after;
    ASSERT_TRUE(store.read(work, after, error));
    // The access list on disk equals the one read before the save. Whatever the save changed there
    // is undone, and no success message appears.
    EXPECT_EQ(after.access, before.access);

    // The folder is gone by the time the user saves.
    prompts.shown.clear();
    const QString doomed = dir.filePath(QStringLiteral("doomed"));
    QDir().mkdir(doomed);
    tools::FolderAccessWindow late(prompts, store, [doomed] { return doomed; });
    // The folder exists while the window reads it and is removed before Save, so the save fails
    // with ENOENT.
    QDir(doomed).removeRecursively();
    child<QPushButton>(late, "cmdSave")->click();
    EXPECT_EQ(prompts.messageTexts(),
              QStringList{QStringLiteral("保存文件夹权限时发生错误！\r\n") + tools::errorLine(ENOENT)});
}

TEST_F(FileToolWindowTest, PictureWindowRefusesTextAndConvertsAPicture) {
    // Logging is switched on so the final log line can be checked.
    session.config().WriteLog = core::kTrue;
    writeBytes(inWork("notes.txt"), "not a picture");
    openWork();
    tools::installFileToolCommands(*window);
    // notes.txt is the only file in work, so it is row 0.
    window->browser().setCurrentRow(0);
    ASSERT_EQ(window->browser().currentFilePath(), inWork("notes.txt"));
    runModal<tools::PicToPicWindow>("mnuToolsPicTo", [&](tools::PicToPicWindow& shown) {
        PW_TRY_EXPECT(!core::windowJobs(window.get()).isBusy()); // the source loads beside the window
        EXPECT_TRUE(child<QLineEdit>(shown, "txtFile")->text().isEmpty());
        // The text file is refused: the source box stays empty and the value label shows "---".
        // The refusal message is checked after the window closes.
        EXPECT_EQ(child<QLabel>(shown, "LabelValue")->text(), QStringLiteral("---"));
    });
    EXPECT_EQ(prompts.messageTexts(), QStringList{"不支持这个格式文件."});

    prompts.shown.clear();
    tools::PicToPicWindow tool(prompts, box, session.log());
    auto* format = child<QComboBox>(tool, "comboFormat");
    auto* jpeg = child<QGroupBox>(tool, "frameJPEG");
    auto* tiff = child<QGroupBox>(tool, "frameTIFF");
    // BMP is the default format, with the JPEG frame disabled and titled as unavailable.
    EXPECT_EQ(format->currentText(), QStringLiteral("BMP"));
    EXPECT_FALSE(jpeg->isEnabled());
    EXPECT_EQ(jpeg->title(), QStringLiteral("JPEG 选项(不可用)"));
    // Index 3 enables the JPEG frame with quality 75. Index 4 enables only the TIFF frame, with
    // its first option chosen. Index 0 goes back to BMP for the conversion below.
    format->setCurrentIndex(3);
    EXPECT_TRUE(jpeg->isEnabled());
    EXPECT_EQ(child<QScrollBar>(tool, "HScrollValue")->value(), 75);
    format->setCurrentIndex(4);
    EXPECT_TRUE(tiff->isEnabled() && !jpeg->isEnabled());
    EXPECT_TRUE(child<QRadioButton>(tool, "TIFFOption0")->isChecked());
    format->setCurrentIndex(0);

    // No source: the target is asked first, then the source.
    prompts.fileAnswers = {inWork("out.bmp")};
    child<QPushButton>(tool, "cmdStart")->click();
    // With no source, the save dialog is asked first and only then the missing-source message.
    EXPECT_EQ(prompts.shown.first().kind, ShownPrompt::SaveFile);
    EXPECT_EQ(prompts.messageTexts(), QStringList{"请选择一个文件!"});

    // A single-colour picture lets any pixel be compared after conversion.
    QImage picture(6, 4, QImage::Format_RGB32);
    picture.fill(qRgb(10, 200, 30));
    ASSERT_TRUE(picture.save(inWork("in.png"), "PNG"));
    tool.setSource(inWork("in.png"));
    // The target has no extension. It is still written as BMP, so it is read back with the format
    // named explicitly.
    prompts.fileAnswers = {inWork("out")};
    child<QPushButton>(tool, "cmdStart")->click();
    PW_TRY_EXPECT(child<QPushButton>(tool, "cmdStart")->isEnabled());
    EXPECT_EQ(prompts.messageTexts().last(), QStringLiteral("转换成功!"));
    EXPECT_EQ(QImage(inWork("out"), "BMP").pixel(2, 2), qRgb(10, 200, 30));
    EXPECT_EQ(logMessages(session.log().fileLogPath()).last(), QStringLiteral("完成 图片格式转换"));
}

// Files named in GBK bytes: the boxes and lists show the names decoded, and the tools read
// and write the files under their own bytes.
TEST_F(FileToolWindowTest, ToolWindowsShowGbkNamesDecodedAndKeepTheirBytes) {
    pw::testing::ByteTempDir raw;
    const QByteArray gbk = QByteArray::fromHex("d6d0cec4"); // "中文"
    // at gives the raw byte path of a name under raw. shown gives the text a box should display,
    // the decoded UTF-8 form.
    const auto at = [&](const QByteArray& name) { return pw::testing::bytePath(raw.path(), name); };
    const auto shown = [&](const char* name) {
        return raw.path() + QLatin1Char('/') + QString::fromUtf8(name);
    };

    QImage picture(6, 4, QImage::Format_RGB32);
    picture.fill(qRgb(10, 200, 30));
    QByteArray png;
    QBuffer buffer(&png);
    // The PNG is encoded in memory so it can be written under a byte name that QImage::save would
    // not take.
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly) && picture.save(&buffer, "PNG"));
    ASSERT_TRUE(pw::testing::writeByteFile(at(gbk + ".png"), png));
    tools::PicToPicWindow pictures(prompts, box, session.log());
    // nameFromBytes turns the byte path into the string the tools take. The text box must show the
    // decoded name.
    pictures.setSource(common::nameFromBytes(at(gbk + ".png")));
    EXPECT_EQ(child<QLineEdit>(pictures, "txtFile")->text(), shown("中文.png"));
    PW_TRY_EXPECT(!core::windowJobs(&pictures).isBusy()); // the picture to show loads beside the window
    prompts.fileAnswers = {common::nameFromBytes(at(gbk + ".bmp"))};
    child<QPushButton>(pictures, "cmdStart")->click();
    PW_TRY_EXPECT(!core::windowJobs(&pictures).isBusy());
    EXPECT_EQ(prompts.messageTexts().last(), QStringLiteral("转换成功!"));
    // The BMP is found under the GBK bytes and starts with the BM signature.
    EXPECT_TRUE(pw::testing::readByteFile(at(gbk + ".bmp")).startsWith("BM"));

    ASSERT_TRUE(pw::testing::writeByteFile(at(gbk + ".dl_"), szddFile("hello hello hello hello")));
    tools::FileExpandWindow expand(prompts, box, common::nameFromBytes(at(gbk + ".dl_")));
    EXPECT_EQ(child<QLineEdit>(expand, "txtFile0")->text(), shown("中文.dl_"));
    prompts.fileAnswers = {common::nameFromBytes(at(gbk + ".dll"))};
    child<QPushButton>(expand, "cmdBrowse1")->click();
    EXPECT_EQ(child<QLineEdit>(expand, "txtFile1")->text(), shown("中文.dll"));
    child<QPushButton>(expand, "cmdStart")->click();
    PW_TRY_EXPECT(!core::windowJobs(&expand).isBusy());
    EXPECT_EQ(prompts.messageTexts().last(), QStringLiteral("展开完成!"));
    EXPECT_EQ(pw::testing::readByteFile(at(gbk + ".dll")), QByteArray("hello hello hello hello"));

    const QString control = common::nameFromBytes(at(gbk + ".ocx"));
    // Without regsvr32 the window only lists. The row shows the decoded name, while entries()
    // keeps the string built from the bytes.
    tools::ControlFilesWindow controls(prompts, shell, fileSystem, environment(false), {control});
    EXPECT_EQ(rows(child<QListWidget>(controls, "lst")), QStringList{shown("中文.ocx")});
    EXPECT_EQ(controls.entries(), QStringList{control});
}

// Esc while a picture converts stops the library where it is: no target and nothing beside
// it, no message, and the log says the conversion was cancelled.
TEST_F(FileToolWindowTest, EscapeStopsAPictureConversionMidWay) {
    session.config().WriteLog = core::kTrue;
    // The picture is large, so the TIFF write lasts long enough for Esc to land inside it.
    QImage picture(4000, 3000, QImage::Format_RGB32);
    picture.fill(qRgb(10, 200, 30));
    ASSERT_TRUE(picture.save(inWork("big.png"), "PNG"));
    // The listing is taken once the source is saved, so only files the conversion leaves behind
    // would differ.
    const QStringList before = QDir(work).entryList(QDir::Files | QDir::Hidden);
    tools::PicToPicWindow tool(prompts, box, session.log());
    tool.show();
    tool.setSource(inWork("big.png"));
    EXPECT_NE(core::windowJobs(&tool).running(), nullptr);     // the picture to show loads beside the window
    child<QComboBox>(tool, "comboFormat")->setCurrentIndex(4); // TIFF
    prompts.fileAnswers = {inWork("big.tif")};
    child<QPushButton>(tool, "cmdStart")->click();
    // A disabled Start shows the conversion is running when Esc is sent.
    ASSERT_FALSE(child<QPushButton>(tool, "cmdStart")->isEnabled());
    QTest::keyClick(&tool, Qt::Key_Escape);
    PW_TRY_EXPECT(child<QPushButton>(tool, "cmdStart")->isEnabled());
    EXPECT_TRUE(tool.isVisible());
    EXPECT_EQ(prompts.messageTexts(), QStringList());
    EXPECT_EQ(QDir(work).entryList(QDir::Files | QDir::Hidden), before);
    // The log holds only the cancel line and no completion line.
    EXPECT_EQ(logMessages(session.log().fileLogPath()), QStringList{"取消 图片格式转换"});
    ASSERT_FALSE(box.events.isEmpty());
    EXPECT_EQ(box.events.first().text, QStringLiteral("正在转换图片..."));
    EXPECT_FALSE(box.isShown());
    EXPECT_FALSE(child<QLabel>(tool, "ImageView")->pixmap().isNull()); // the load was not cancelled
}

TEST_F(FileToolWindowTest, AddTakesEveryFileTheDialogGivesInItsOrder) {
    tools::ControlFilesWindow tool(prompts, shell, fileSystem, environment(false),
                                   {QStringLiteral("/x/a.dll")});
    // Two scripted answers: two files, then an empty list, which the window treats as a cancelled
    // dialog.
    prompts.fileListAnswers << QStringList{QStringLiteral("/y/c.ocx"), QStringLiteral("/y/b.dll")}
                            << QStringList{};
    child<QPushButton>(tool, "cmdAdd")->click();
    child<QPushButton>(tool, "cmdAdd")->click(); // cancelled
    // New files are appended after the existing entry in the dialog's order, not sorted.
    EXPECT_EQ(rows(child<QListWidget>(tool, "lst")), (QStringList{"/x/a.dll", "/y/c.ocx", "/y/b.dll"}));
    ASSERT_EQ(prompts.shown.size(), 2);
    EXPECT_EQ(prompts.shown.first().title, QStringLiteral("添加文件"));
    // The recorded prompt carries the dialog title and the filter string, which uses the same
    // patterns as label and filter.
    EXPECT_EQ(prompts.shown.first().text, QStringLiteral("*.dll;*.ocx;*.cpl|*.dll;*.ocx;*.cpl"));
}
