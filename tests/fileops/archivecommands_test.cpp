// Archives in the main window: opened as folders, copied out, unpacked, packed and tested.
#include "archivefixtures.h"

#include "browser/ui/fileinfopanel.h"
#include "browser/ui/mainwindow.h"
#include "core/ui/jobrunner.h"
#include "fileops/ui/archivecommands.h"
#include "fileops/ui/filecommandsui.h"
#include "support/mainwindowfixture.h"
#include "support/qtwait.h"
#include "support/testfiles.h"
#include "viewer/ui/viewercommands.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace pw;
using pw::testing::encoded;
using pw::testing::readBytes;
using pw::testing::writeArchive;

namespace {

// Each test starts in folder f, which holds 同事.zip. Its three entries carry GB18030 name bytes
// and, under the fixture's default format, no UTF-8 flag. The folder out stays empty as a paste
// target.
class ArchiveCommandsTest : public pw::testing::MainWindowFixture {
protected:
    void SetUp() override {
        makeFolders({"f", "out"});
        folder = dir.filePath(QStringLiteral("f"));
        zip = folder + QStringLiteral("/同事.zip");
        // The third entry's path implies a folder 资料 that has no entry of its own.
        ASSERT_TRUE(
            writeArchive(zip, {{encoded(QStringLiteral("报告.txt"), "GB18030"), "report"},
                               {encoded(QStringLiteral("预算.xls"), "GB18030"), QByteArray(3000, 'b')},
                               {encoded(QStringLiteral("资料/说明.txt"), "GB18030"), "readme"}}));
        // The configuration is reset to its defaults before the window opens, so the commands run
        // with default settings.
        session.config() = core::AppConfig::defaults();
        openWindow();
        fileops::installFileCommands(*window);
        viewer::installViewerCommands(*window);
        // The returned ArchiveCommands is kept so that a test can replace its askCompress dialog.
        commands = fileops::installArchiveCommands(*window);
        ASSERT_TRUE(window->goToFolder(folder));
    }

    // A missing or disabled command fails the test with its name. After the trigger, settle waits
    // until the window's jobs are idle, so the checks that follow see the finished work.
    void trigger(const char* name) {
        QAction* action = window->command(QString::fromLatin1(name));
        ASSERT_TRUE(action && action->isEnabled()) << name;
        action->trigger();
        settle();
    }
    void settle() { PW_TRY_EXPECT(!core::windowJobs(window.get()).isBusy()); }
    // Selection and current row both follow the names. When several rows match, the last matching
    // row ends up current.
    void select(const QStringList& names) {
        browser::FileListModel& files = window->browser().files();
        files.setSelection([&](int row, bool) { return names.contains(files.shownName(row)); });
        for (int row = 0; row < files.count(); ++row) {
            if (names.contains(files.shownName(row)))
                window->browser().setCurrentRow(row);
        }
    }
    // Shown names in list order, so a comparison also checks the order of the files.
    QStringList fileNames() const {
        QStringList names;
        const browser::FileListModel& files = window->browser().files();
        for (int row = 0; row < files.count(); ++row)
            names << files.shownName(row);
        return names;
    }
    bool enabled(const char* name) const { return window->command(QString::fromLatin1(name))->isEnabled(); }

    QString folder;
    QString zip;
    fileops::ArchiveCommands* commands = nullptr;
};

// Opening a selected archive enters it as a folder instead of handing it to the shell. Commands
// that would change the archive are off while inside.
TEST_F(ArchiveCommandsTest, EnterOpensAnArchiveAsAFolderAndUpLeavesIt) {
    select({QStringLiteral("同事.zip")});
    ASSERT_TRUE(window->runCommand(QStringLiteral("mnuFileOpen")));
    EXPECT_EQ(window->openFolder(), zip);
    EXPECT_TRUE(shell.opened.isEmpty());
    // Only the two top-level files are in the file list; 资料 exists only through the path of
    // 说明.txt.
    EXPECT_EQ(fileNames(), (QStringList{QStringLiteral("报告.txt"), QStringLiteral("预算.xls")}));
    // The first name is recognised as GBK from its stored bytes.
    EXPECT_EQ(window->browser().files().nameForm(0), common::NameForm::Gbk);
    EXPECT_EQ(window->findChild<QComboBox*>(QStringLiteral("cbDir"))->currentText(), zip);
    EXPECT_FALSE(enabled("mnuFileDel"));
    EXPECT_FALSE(enabled("mnuFileRemove"));
    EXPECT_FALSE(enabled("mnuFolderNewFolder"));
    // The status text is waited for rather than read once.
    PW_TRY_EXPECT(window->statusText().contains(QStringLiteral("压缩文件")));

    // Into a folder of the archive and out again, as with folders.
    ASSERT_TRUE(window->goToFolder(zip + QStringLiteral("/资料")));
    EXPECT_EQ(fileNames(), QStringList{QStringLiteral("说明.txt")});
    // Up leaves the inner folder for the archive root, then the archive for f, and delete is
    // enabled again.
    EXPECT_TRUE(window->browser().goUp());
    EXPECT_EQ(window->openFolder(), zip);
    EXPECT_TRUE(window->browser().goUp());
    EXPECT_EQ(window->openFolder(), folder);
    EXPECT_TRUE(enabled("mnuFileDel"));

    // Back (Backspace) leaves it too.
    ASSERT_TRUE(window->goToFolder(zip));
    EXPECT_FALSE(enabled("mnuFileDel"));
    ASSERT_TRUE(window->runCommand(QStringLiteral("mnuNavigationBack")));
    EXPECT_EQ(window->openFolder(), folder);
    EXPECT_TRUE(enabled("mnuFileDel"));
    EXPECT_TRUE(enabled("mnuFileRemove"));
}

// The information panel takes its facts from the archive entry rather than from a file on disk.
TEST_F(ArchiveCommandsTest, TheInformationPanelShowsSizePackedSizeDateAndMethod) {
    browser::installFileInformation(*window);
    ASSERT_TRUE(window->goToFolder(zip));
    select({QStringLiteral("预算.xls")});
    window->browser().refreshCurrent();
    // The size is waited for. It is the 3000 bytes of the fixture entry, shown with digit grouping
    // as 3,000.
    PW_TRY_EXPECT(window->currentFile().size == 3000);
    const QLabel* general = window->findChild<QLabel*>(QStringLiteral("lblFileInfo0"));
    ASSERT_TRUE(general);
    PW_TRY_EXPECT(general->text().contains(QStringLiteral("压缩后")));
    EXPECT_TRUE(general->text().contains(QStringLiteral("Deflate")));
    EXPECT_TRUE(general->text().contains(QStringLiteral("3,000 字节"))) << general->text().toStdString();
    // 1700000000 is the default mtime every FixtureEntry carries.
    EXPECT_EQ(window->currentFile().modified.toSecsSinceEpoch(), 1700000000);
}

// The preview reads an unpacked copy of the entry under the installation's Archives temp path, not
// the archive itself.
TEST_F(ArchiveCommandsTest, ThePreviewShowsAnEntryFromAScratchCopy) {
    ASSERT_TRUE(window->goToFolder(zip));
    select({QStringLiteral("报告.txt")});
    window->browser().refreshCurrent();
    const QPlainTextEdit* text = window->findChild<QPlainTextEdit*>(QStringLiteral("txtFileText"));
    ASSERT_TRUE(text);
    PW_TRY_EXPECT(text->toPlainText() == QStringLiteral("report"));
    const QString scratch = session.installation().tempPath(QStringLiteral("Archives"));
    EXPECT_TRUE(QFileInfo::exists(scratch + QStringLiteral("/archive-view/报告.txt")));
}

// Copying out of the archive and pasting into out writes the files under their decoded names.
TEST_F(ArchiveCommandsTest, CopyAndPasteOutOfAnArchiveUnpacksUnderUtf8Names) {
    ASSERT_TRUE(window->goToFolder(zip));
    select({QStringLiteral("报告.txt"), QStringLiteral("预算.xls")});
    trigger("mnuFileClipCopy");
    const QString out = dir.filePath(QStringLiteral("out"));
    ASSERT_TRUE(window->goToFolder(out));
    trigger("mnuFilePaste");
    EXPECT_EQ(readBytes(out + QStringLiteral("/报告.txt")), "report");
    EXPECT_EQ(readBytes(out + QStringLiteral("/预算.xls")), QByteArray(3000, 'b'));
    // The full listing, hidden entries included, shows exactly the two files, so the paste leaves
    // nothing else behind.
    EXPECT_EQ(QDir(out).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{QStringLiteral("报告.txt"), QStringLiteral("预算.xls")}));
}

TEST_F(ArchiveCommandsTest, UnpackToAFolderPackAndTest) {
    select({QStringLiteral("同事.zip")});
    // Extraction goes into a folder named after the archive without .zip and keeps the inner 资料
    // folder.
    trigger("mnuFileExtractToFolder");
    EXPECT_EQ(readBytes(folder + QStringLiteral("/同事/资料/说明.txt")), "readme");
    EXPECT_TRUE(prompts.shown.isEmpty());

    // Again: each existing file asks the copy question; Cancel keeps the old one.
    pw::testing::writeBytes(folder + QStringLiteral("/同事/报告.txt"), "mine");
    // Three Cancels are queued, one for each file the first extraction left in place.
    prompts.messageAnswers = {common::MessageAnswer::Cancel, common::MessageAnswer::Cancel,
                              common::MessageAnswer::Cancel};
    select({QStringLiteral("同事.zip")});
    trigger("mnuFileExtractToFolder");
    ASSERT_FALSE(prompts.shown.isEmpty());
    EXPECT_TRUE(prompts.shown[0].text.startsWith(QStringLiteral("文件重名,覆盖吗?")));
    EXPECT_EQ(readBytes(folder + QStringLiteral("/同事/报告.txt")), "mine");

    prompts.shown.clear();
    // askCompress replaces the packing dialog. It checks that the offered name is the selected
    // archive's, then answers name 新, tar.xz and level 3, so 新.tar.xz is written beside the zip.
    commands->askCompress = [](const fileops::CompressChoice& offered) {
        EXPECT_EQ(offered.name, QStringLiteral("同事.zip"));
        return fileops::CompressChoice{QStringLiteral("新"), fileops::ArchiveKind::TarXz, 3};
    };
    select({QStringLiteral("同事.zip")});
    trigger("mnuFileCompress");
    ASSERT_TRUE(QFileInfo::exists(folder + QStringLiteral("/新.tar.xz")));

    select({QStringLiteral("新.tar.xz")});
    // Testing the new archive shows one message counting 1 entry, since only 同事.zip was packed
    // into it.
    trigger("mnuFileTestArchive");
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_TRUE(prompts.shown[0].text.contains(QStringLiteral("没有发现错误,共 1 个条目")))
        << prompts.shown[0].text.toStdString();
}

TEST_F(ArchiveCommandsTest, TheEncodingChoiceRereadsTheNames) {
    ASSERT_TRUE(window->goToFolder(zip));
    trigger("mnuArchiveEncoding2"); // Big5: these GBK bytes do not read as Big5 names
    EXPECT_FALSE(fileNames().contains(QStringLiteral("报告.txt")));
    // Choosing the first encoding entry again rereads the same bytes, and the GBK name reads
    // correctly once more.
    trigger("mnuArchiveEncoding0");
    EXPECT_TRUE(fileNames().contains(QStringLiteral("报告.txt")));
}

} // namespace
