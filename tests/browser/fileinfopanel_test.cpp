// The information page in the real main window, offscreen.
#include "browser/ui/fileinfopanel.h"
#include "browser/ui/mainwindow.h"
#include "core/taglibmediatags.h"
#include "rawnames.h"
#include "support/accessiblenames.h"
#include "support/faultyfilesystem.h"
#include "support/mainwindowfixture.h"
#include "support/qtwait.h"
#include "support/testfiles.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include <sys/stat.h>

using namespace pw;
using namespace pw::browser;
using pw::testing::readBytes;
using pw::testing::writeBytes;

namespace {

// Counts a folder's size only once the test lets it, or gives up when the panel drops it.
class SlowFolderFileSystem : public pw::testing::FaultyFileSystem {
public:
    // The test thread sets release and the counting thread sets dropped, so both flags are atomic.
    // They are mutable so the const folderTally can write dropped.
    mutable std::atomic_bool release{false};
    mutable std::atomic_bool dropped{false};
    // Spins in 1 ms steps until release is set, checking the cancel flag on each pass. A cancelled
    // count records dropped and returns an empty tally; a released one hands over to the POSIX
    // count.
    pw::platform::FolderTally folderTally(const QString& path,
                                          const std::atomic_bool* cancel) const override {
        while (!release) {
            if (cancel && *cancel) {
                dropped = true;
                return {};
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return PosixFileSystem::folderTally(path, cancel);
    }
};

// Each test starts in a real window showing "files". That folder holds a.txt (1536 bytes), the
// tagged Song.MP3 and a sub folder with inner.bin (2048 bytes). The panel is installed over the
// slow file system.
class FileInfoPanelTest : public pw::testing::MainWindowFixture {
protected:
    // The window's code page is GBK, so saved information text is encoded with it and GBK-named
    // entries are shown decoded.
    FileInfoPanelTest() : MainWindowFixture(common::CodePage("GBK")) {}

    void SetUp() override {
        makeFolders({"files/sub"});
        files = dir.filePath(QStringLiteral("files"));
        writeBytes(files + QStringLiteral("/a.txt"), QByteArray(1536, 'a'));
        writeBytes(files + QStringLiteral("/Song.MP3"), QByteArray(3000, '\x11'));
        writeBytes(files + QStringLiteral("/sub/inner.bin"), QByteArray(2048, 'b'));
        // Writing the tag grows the 3000-byte Song.MP3, which is why the tests expect 3128 bytes
        // rather than 3000.
        ASSERT_TRUE(tags.write(files + QStringLiteral("/Song.MP3"),
                               {QStringLiteral("晴天"), QStringLiteral("Artist"), QStringLiteral("Album"),
                                QStringLiteral("2003"), QStringLiteral("Note"), 13}));
        // Logging is on so the save test can read the last entry of the file and software logs.
        session.config().WriteLog = core::kTrue;
        // installFileInformation dereferences window, so the window must be open first. goToFolder
        // comes last so the listing is read with the panel in place.
        openWindow(&fs);
        panel = installFileInformation(*window, tags);
        ASSERT_TRUE(window->goToFolder(files));
    }
    // Selects the one row whose name matches ignoring case and moves the cursor there. A name
    // matching zero or several rows fails the assertion, which ends only this helper.
    void makeCurrent(const char* name) {
        ASSERT_EQ(window->browser().selectNamesIgnoringCase(QString::fromUtf8(name)), 1);
        window->browser().setCurrentRow(window->browser().files().rowOf(QString::fromUtf8(name)));
    }
    // Looks the label up by object name. A missing label fails the test but yields an empty
    // string, so the comparison that follows still runs.
    QString labelText(const char* name) const {
        auto* label = window->findChild<QLabel*>(QString::fromLatin1(name));
        EXPECT_NE(label, nullptr) << name;
        return label ? label->text() : QString();
    }

    SlowFolderFileSystem fs;
    core::TagLibMediaTags tags;
    FileInfoPanel* panel = nullptr;
    QString files;
};

} // namespace

// unnamedControls lists the controls with no accessible name, so an empty list means each control
// in the window has one.
TEST_F(FileInfoPanelTest, EveryControlHasANameAScreenReaderCanSay) {
    EXPECT_EQ(pw::testing::unnamedControls(window.get()), QStringList());
}

TEST_F(FileInfoPanelTest, Mp3FileFillsTheTabsTheStatusLineAndTheRecord) {
    makeCurrent("Song.MP3");
    const CurrentFileRecord& record = window->currentFile();
    EXPECT_EQ(record.path, files + QStringLiteral("/Song.MP3"));
    EXPECT_EQ(record.extension, QStringLiteral("mp3"));
    // 3128 / 1024 = 3.0547, which is written with two decimals as 3.05 KB.
    EXPECT_EQ(record.size, 3128);
    EXPECT_EQ(record.sizeText, QStringLiteral("3.05 KB"));
    // Genre number 13 from SetUp is shown as Pop. The label joins lines with a bare newline, while
    // the copied text uses CRLF.
    EXPECT_EQ(
        labelText("lblFileInfo1"),
        QStringLiteral(
            "\n  歌曲名称:晴天\n  艺术家:Artist\n  唱片标题:Album\n  年代:2003\n  流派:Pop\n  备注:Note"));
    // The size text is followed by the full byte count, grouped as 3,128.
    EXPECT_TRUE(labelText("lblFileInfo0").contains(QStringLiteral("\n  文件大小:3.05 KB(3,128 字节)\n")));
    EXPECT_TRUE(window->statusText().startsWith(QStringLiteral("文件名称:Song.MP3  文件类型:")));
    auto* extension = window->findChild<QPushButton*>(QStringLiteral("cmdExtNameInfo"));
    ASSERT_NE(extension, nullptr);
    EXPECT_EQ(extension->text(), QStringLiteral("mp3 扩展名信息"));
    EXPECT_FALSE(extension->isEnabled()); // nothing bound to the online lookup

    // Once the lookup has its command, the button runs it for files with an extension.
    int lookups = 0;
    // Binding the command is enough to enable the button, and the counter shows one click runs the
    // bound lambda exactly once.
    window->bindCommand(QStringLiteral("mnuToolsExtNameInfo"), [&lookups] { ++lookups; });
    EXPECT_TRUE(extension->isEnabled());
    extension->click();
    EXPECT_EQ(lookups, 1);
    // README is new on disk, so the lists are refreshed before it can be made current.
    writeBytes(files + QStringLiteral("/README"), "r");
    window->refreshLists();
    makeCurrent("README");
    // Without an extension the caption changes and the button stays disabled, even though the
    // lookup is bound.
    EXPECT_EQ(extension->text(), QStringLiteral("此文件没有扩展名"));
    EXPECT_FALSE(extension->isEnabled());

    makeCurrent("a.txt");
    // a.txt has no tag, and its 1536 bytes / 1024 = 1.5 is written as 1.50 KB.
    EXPECT_EQ(labelText("lblFileInfo1"), QStringLiteral("\n  这个文件没有ID3信息"));
    EXPECT_EQ(window->currentFile().sizeText, QStringLiteral("1.50 KB"));

    // Several selected files: the status line counts them instead.
    window->browser().files().setSelected(window->browser().files().rowOf(QStringLiteral("Song.MP3")), true);
    window->browser().setCurrentRow(window->browser().files().rowOf(QStringLiteral("Song.MP3")));
    EXPECT_EQ(window->statusText(), QStringLiteral("选择了 2 个文件"));
}

TEST_F(FileInfoPanelTest, CopyAndSaveTakeBothTabsInTheCodePage) {
    makeCurrent("Song.MP3");
    // The copy joins both tabs with CRLF, each heading appearing once.
    window->command(QStringLiteral("mnuFileInfoCtrlCopy"))->trigger();
    EXPECT_EQ(prompts.clipboard, panel->informationText());
    EXPECT_EQ(prompts.clipboard.count(QStringLiteral("\r\n常规:\r\n")), 1);
    EXPECT_EQ(prompts.clipboard.count(QStringLiteral("\r\nID3:\r\n")), 1);
    EXPECT_TRUE(prompts.clipboard.contains(QStringLiteral("  歌曲名称:晴天")));

    const QString target = dir.filePath(QStringLiteral("info.txt"));
    prompts.fileAnswers = {target};
    // The queued file answer is what the save dialog returns, so the information goes to info.txt.
    window->command(QStringLiteral("mnuSaveFileInfo"))->trigger();
    // The file is decoded with the session's GBK code page; any other encoding would garble the
    // Chinese lines.
    const QString saved = session.codePage().decode(readBytes(target));
    const QStringList lines = saved.split(QStringLiteral("\r\n"));
    // Four lines come before the information: a generator line, the folder line, a blank line and
    // the file line.
    ASSERT_GE(lines.size(), 5);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Pathwick 生成此文件在 ")));
    EXPECT_EQ(lines[1], QStringLiteral("文件夹 ") + files + QStringLiteral(" 的文件信息"));
    EXPECT_EQ(lines[2], QString());
    EXPECT_EQ(lines[3], QStringLiteral("文件 ") + files + QStringLiteral("/Song.MP3 的信息:"));
    EXPECT_TRUE(saved.endsWith(panel->informationText() + QStringLiteral("\r\n")));
    EXPECT_TRUE(readBytes(target).contains(QByteArray("\xC7\xE7\xCC\xEC"))); // 晴天 in GBK
    ASSERT_FALSE(prompts.shown.isEmpty());
    EXPECT_EQ(prompts.shown.last().text, QStringLiteral("保存成功!"));
    EXPECT_EQ(fileLog().last(), QStringLiteral("完成 保存文件信息."));

    // A read-only file of that name is not replaced.
    ASSERT_TRUE(QFile::setPermissions(target, QFileDevice::ReadOwner));
    const QByteArray before = readBytes(target);
    prompts.fileAnswers = {target};
    window->command(QStringLiteral("mnuFileInfoCtrlSaveAs"))->trigger();
    EXPECT_EQ(readBytes(target), before);
    EXPECT_EQ(prompts.shown.last().title, QStringLiteral("错误"));
    EXPECT_TRUE(prompts.shown.last().text.endsWith(QStringLiteral("\r\n保存失败!")));
    EXPECT_EQ(fileLog().last(), QStringLiteral("错误 保存文件信息."));
    EXPECT_EQ(softwareLog().last(), QStringLiteral("错误 保存文件信息."));

    // Cancel ends it silently.
    const qsizetype shown = prompts.shown.size();
    // No file answer is queued for this trigger, so the dialog returns nothing and neither a
    // success nor an error message follows.
    window->command(QStringLiteral("mnuSaveFileInfo"))->trigger();
    EXPECT_EQ(prompts.shown.size(), shown + 1); // the save dialog only
}

TEST_F(FileInfoPanelTest, WebSearchPutsTheEncodedNameIntoTheAddress) {
    // %keyword marks where the encoded file name goes.
    session.config().SearchURL = QStringLiteral("https://search.example/?q=%keyword");
    makeCurrent("Song.MP3");
    window->findChild<QPushButton*>(QStringLiteral("cmdSearchWeb"))->click();
    // A plain ASCII name needs no percent encoding.
    EXPECT_EQ(shell.opened, QStringList{QStringLiteral("https://search.example/?q=Song.MP3")});
}

TEST_F(FileInfoPanelTest, FilesAndFoldersKeptInGbkAreDescribedByTheirShownNames) {
    // The folder and file are created from the given byte strings, and an empty result means the
    // folder could not be made. RemovedAtEnd deletes it when the test ends.
    const QString folder = pw::testing::makeRawFolder(files, pw::testing::kGbkZhongwen);
    ASSERT_FALSE(folder.isEmpty());
    const pw::testing::RemovedAtEnd cleanup{folder};
    const QString file =
        pw::testing::makeRawFile(folder, pw::testing::kGbkWenjian + ".txt", QByteArray(1536, 'g'));
    // Entering the folder makes its only file current, so the browser's path must equal the stored
    // path that makeRawFile returned.
    ASSERT_TRUE(window->goToFolder(folder));
    EXPECT_EQ(window->browser().currentFilePath(), file);
    // The panel shows the name decoded through the GBK code page, while the record keeps the
    // stored path.
    const QString shownFolder = files + QStringLiteral("/中文");
    EXPECT_TRUE(labelText("lblFileInfo0")
                    .startsWith(QStringLiteral("\n  文件名称:文件.txt\n  文件路径:") + shownFolder +
                                QStringLiteral("/文件.txt\n")));
    EXPECT_TRUE(labelText("lblFileInfo0").contains(QStringLiteral("\n  文件大小:1.50 KB(1,536 字节)\n")));
    EXPECT_TRUE(window->statusText().startsWith(QStringLiteral("文件名称:文件.txt  文件类型:")));

    session.config().SearchURL = QStringLiteral("https://search.example/?q=%keyword");
    window->findChild<QPushButton*>(QStringLiteral("cmdSearchWeb"))->click();
    // The search address is percent-encoded from the decoded name, not from the stored bytes.
    EXPECT_EQ(shell.opened, QStringList{QStringLiteral("https://search.example/?q=%E6%96%87%E4%BB%B6.txt")});

    session.config().ShowFolderInfo = core::kTrue;
    // Releasing first lets the slow tally finish at once, and the spy waits for the summary signal
    // rather than a fixed delay.
    fs.release = true;
    QSignalSpy shown(panel, &FileInfoPanel::folderSummaryShown);
    emit window->folderClicked(folder);
    PW_TRY_EXPECT_EQ(shown.size(), 1);
    EXPECT_TRUE(window->statusText().startsWith(QStringLiteral("文件夹名称:中文  8.3 短名:")));
    EXPECT_TRUE(window->statusText().contains(QStringLiteral("(1536 字节)")))
        << "the folder's file is counted";
}

TEST_F(FileInfoPanelTest, FolderSizeIsCountedOffTheWindowAndDroppedWhenTheUserMovesOn) {
    // Keeps the file's status line to show that a running count leaves it untouched.
    makeCurrent("a.txt");
    const QString fileStatus = window->statusText();
    const QString sub = files + QStringLiteral("/sub");

    // Off: nothing is counted.
    emit window->folderClicked(sub);
    EXPECT_FALSE(panel->isCountingFolder());

    session.config().ShowFolderInfo = core::kTrue;
    emit window->folderClicked(sub); // returns although the count is held up
    // The tally is still spinning in the slow file system, so the count is under way.
    EXPECT_TRUE(panel->isCountingFolder());
    EXPECT_EQ(window->statusText(), fileStatus);
    // Moving to another file cancels the count. isCountingFolder clears at once, but dropped is
    // set only when the counting thread next checks cancel, hence the waiting check.
    makeCurrent("Song.MP3");
    EXPECT_FALSE(panel->isCountingFolder());
    PW_TRY_EXPECT(fs.dropped.load());
    const QString songStatus = window->statusText();
    // Waits 20 ms to show that the dropped count never writes a late folder summary over the
    // song's status.
    QTest::qWait(20);
    EXPECT_EQ(window->statusText(), songStatus);

    QSignalSpy shown(panel, &FileInfoPanel::folderSummaryShown);
    emit window->folderClicked(sub);
    // Releasing after the click means the count is known to be running when it is let go. The 2048
    // bytes of inner.bin give 2.00 KB.
    fs.release = true;
    PW_TRY_EXPECT_EQ(shown.size(), 1);
    EXPECT_EQ(window->statusText(), QStringLiteral("文件夹名称:sub  8.3 短名:sub  大小:2.00 KB (2048 字节)"));
}

TEST_F(FileInfoPanelTest, DriveSummaryAndVanishedFiles) {
    // The root drive's summary opens with a bracketed volume name and gives free and total space
    // in MB.
    emit window->driveChosenByUser(QStringLiteral("/"));
    EXPECT_TRUE(window->statusText().startsWith(QLatin1Char('['))) << window->statusText().toStdString();
    EXPECT_TRUE(window->statusText().contains(QStringLiteral(" MB 中可用  文件系统:")));

    // A file gone since the folder was read: what can be read, and nothing more.
    ASSERT_TRUE(QFile::remove(files + QStringLiteral("/Song.MP3")));
    // The lists were not refreshed, so Song.MP3 is still a row even though the file is gone.
    makeCurrent("Song.MP3");
    // The attributes fall back to 普通 and the size to 0 bytes, and the ID3 tab shows its labels
    // with empty values.
    EXPECT_EQ(window->currentFile().attributeText, QStringLiteral("普通"));
    EXPECT_EQ(window->currentFile().sizeText, QStringLiteral("0 字节"));
    EXPECT_TRUE(labelText("lblFileInfo1").contains(QStringLiteral("  歌曲名称:\n")));

    // A pipe named like an MP3 is described without being read.
    ASSERT_EQ(::mkfifo(QFile::encodeName(files + QStringLiteral("/pipe.mp3")).constData(), 0600), 0);
    window->refreshLists();
    makeCurrent("pipe.mp3");
    EXPECT_EQ(window->currentFile().extension, QStringLiteral("mp3"));
    EXPECT_TRUE(labelText("lblFileInfo1").contains(QStringLiteral("  歌曲名称:\n")));
}

TEST_F(FileInfoPanelTest, WithNoCurrentFileTheStatusLineStopsDescribingThePreviousOne) {
    // Each case starts with a.txt current in files under pattern *.* and then leaves in its own
    // way. Each must clear both the record and the status line.
    QDir(files).mkdir(QStringLiteral("empty"));
    const struct {
        const char* name;
        bool twoSelected;
        std::function<void()> leave;
    } cases[] = {
        {"a folder without files", false,
         [&] { ASSERT_TRUE(window->goToFolder(files + QStringLiteral("/empty"))); }},
        {"a folder without files, from a selection", true,
         [&] { ASSERT_TRUE(window->goToFolder(files + QStringLiteral("/empty"))); }},
        {"a filter that shows no file", false,
         [&] { window->browser().setPattern(QStringLiteral("*.none")); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Resets folder and pattern, since the previous case changed one of them.
        ASSERT_TRUE(window->goToFolder(files));
        window->browser().setPattern(QStringLiteral("*.*"));
        makeCurrent("a.txt");
        if (c.twoSelected) {
            window->browser().files().setSelected(window->browser().files().rowOf(QStringLiteral("Song.MP3")),
                                                  true);
            window->browser().setCurrentRow(window->browser().files().rowOf(QStringLiteral("Song.MP3")));
        }
        // Shows the status line described something before leaving, so the empty check afterwards
        // means something.
        ASSERT_FALSE(window->statusText().isEmpty());
        c.leave();
        EXPECT_TRUE(window->currentFile().path.isEmpty());
        EXPECT_EQ(window->statusText(), QString());
    }
    // What the line says about anything else stays.
    window->setStatusText(QStringLiteral("文件刷新成功"));
    // A status set by other code is not a file description, so refreshing the lists keeps it.
    window->refreshLists();
    EXPECT_EQ(window->statusText(), QStringLiteral("文件刷新成功"));
}
