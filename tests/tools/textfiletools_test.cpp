// The split, join, text and HTML tool windows opened from the real main window's menu,
// offscreen, with scripted prompts and a recording progress box.
#include "browser/ui/mainwindow.h"
#include "core/ui/jobrunner.h"
#include "support/accessiblenames.h"
#include "support/bytenames.h"
#include "support/faultyfilesystem.h"
#include "support/mainwindowfixture.h"
#include "support/qtwait.h"
#include "support/recordingprogressbox.h"
#include "support/testfiles.h"
#include "tools/ui/textfiletools.h"
#include "tools/volumes/filevolumes.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace pw;
using pw::testing::logMessages;
using pw::testing::readBytes;
using pw::testing::ShownPrompt;
using pw::testing::writeBytes;

namespace {

// Fixture that opens the main window on a work folder holding a 2500-byte binary, a text file and
// a page, with the split, join and text tools installed; tests answer the tools' prompts through
// the queues in prompts and judge them by the files, logs and recorded progress events.
class ToolWindows : public pw::testing::MainWindowFixture {
protected:
    void SetUp() override {
        // Made under the fixture's temporary dir: work holds the inputs, out and empty serve as
        // save targets, and one test removes empty so that a write into it fails.
        makeFolders({"work", "out", "empty"});
        work = dir.filePath("work");
        source = QByteArray(2500, Qt::Uninitialized);
        // Each byte is i*7 + i/256 cut to a char, so neighbouring volumes differ and volumes
        // joined in the wrong order fail the compare; for i = 300 that is 2100 + 1 = 2101, stored
        // as 2101 - 2048 = 53.
        for (int i = 0; i < source.size(); ++i)
            source[i] = char(i * 7 + i / 256);
        writeBytes(work + "/movie clip.avi", source);
        // Full-width letters, digits and '!', Chinese punctuation and CR LF line ends with no
        // final break give the text tool three lines on which each conversion shows.
        writeBytes(work + "/a.txt", QString::fromUtf8("  ＡＢｃ１２３！ \r\n你好，世界。\r\nLine").toUtf8());
        // Blanks around the tags and tabs inside the lines: 38 bytes that the compression brings
        // down to 34 and that the page-to-text tool strips of tags.
        writeBytes(work + "/page.htm", "  <p>\tText <b>bold</b>  \r\n\t\t<i>x</i>\r\n");
        session.config() = core::AppConfig::defaults();
        // Logging is on, so fileLog() has entries to compare.
        session.config().WriteLog = core::kTrue;
        // The faulty file system and the recording box go to the window here, so failNth reaches
        // the tools' file calls and box.events sees their progress box.
        openWindow(&fileSystem, &box);
        ASSERT_TRUE(window->goToFolder(work));
        // Installed once the folder is open, so the tool commands exist when open() looks them up.
        tools::installSplitJoinAndTextTools(*window);
    }
    void TearDown() override {
        // Dialogs still parented to the window are deleted before the fixture's own teardown takes
        // the window down.
        for (QDialog* dialog : window->findChildren<QDialog*>())
            delete dialog;
        MainWindowFixture::TearDown();
    }

    void makeCurrent(const QString& name) {
        // The name must match exactly one file, ignoring case.
        ASSERT_EQ(window->browser().selectNamesIgnoringCase(name), 1) << name.toStdString();
        // The tools take the current row, so it is set besides the selection.
        window->browser().setCurrentRow(window->browser().files().rowOf(name));
    }
    QDialog* open(const char* command, const char* windowName) {
        // Windows closed earlier delete themselves once their deferred deletion runs.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Looked up by the command's name; a missing or disabled command fails the test, and a
        // missing one yields nullptr.
        QAction* action = window->command(QString::fromLatin1(command));
        EXPECT_TRUE(action && action->isEnabled()) << command;
        if (!action)
            return nullptr;
        action->trigger();
        // Some windows load their file beside the window right after opening, so the job runner is
        // drained before the dialog is checked.
        settle();
        auto* dialog = window->findChild<QDialog*>(QString::fromLatin1(windowName));
        // Found by object name among the window's children; it must be shown and modal.
        EXPECT_TRUE(dialog && dialog->isVisible() && dialog->isModal()) << windowName;
        if (dialog) {
            // unnamedControls must report an empty list for each window opened this way.
            EXPECT_EQ(pw::testing::unnamedControls(dialog), QStringList());
        }
        return dialog;
    }
    template <typename T> static T* child(QDialog* dialog, const char* name) {
        // A null dialog gives nullptr as well; either way a missing control is reported with its
        // name.
        T* found = dialog ? dialog->findChild<T*>(QString::fromUtf8(name)) : nullptr;
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // The focus leaves the box, as a click elsewhere or Tab would take it.
    static void leave(QLineEdit* box) {
        // Sent straight to the box without moving real focus, so the box's focus-out handling has
        // run when leave() returns.
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(box, &out);
    }
    // Clicks and waits for the work the click started beside the window.
    void click(QDialog* dialog, const char* button) {
        // A missing button is reported by child() and not clicked, and settle() still runs.
        if (auto* b = child<QPushButton>(dialog, button))
            b->click();
        settle();
    }
    // Polls through PW_TRY_EXPECT until the window's job runner reports no busy job.
    void settle() { PW_TRY_EXPECT(!core::windowJobs(window.get()).isBusy()); }
    ShownPrompt lastMessage() const {
        // Newest first, skipping every prompt whose kind is not Message, so file and folder
        // dialogs are passed over; with no message shown a default ShownPrompt comes back.
        for (auto it = prompts.shown.crbegin(); it != prompts.shown.crend(); ++it)
            if (it->kind == ShownPrompt::Message)
                return *it;
        return {};
    }

    // Records the progress box's texts, captions and visibility for the tests to compare.
    pw::testing::RecordingProgressBox box;
    // Lets a test make a chosen file call fail, as failNth does for unlink.
    pw::testing::FaultyFileSystem fileSystem;
    QString work;
    // The 2500 bytes of the clip, kept to compare split and joined output against.
    QByteArray source;
};

} // namespace

// Two splits from one dialog: the first from the current file with the source deleted, the second
// from one of its own volumes in KB.
TEST_F(ToolWindows, SplitOfTheCurrentFileReportsAndDeletesTheSourceOnRequest) {
    makeCurrent("movie clip.avi");
    // The dialog opens filled from the current file: its path, its folder as save folder, and
    // bytes as unit.
    QDialog* cut = open("mnuToolsCut", "frmFileCut");
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(cut->windowTitle(), "文件分卷");
    EXPECT_EQ(child<QLineEdit>(cut, "txtCutFile")->text(), work + "/movie clip.avi");
    EXPECT_EQ(child<QLineEdit>(cut, "txtSaveFolder")->text(), work);
    EXPECT_EQ(child<QComboBox>(cut, "comboSize")->currentText(), "字节");
    // Answer for the folder dialog that cmdBrowse(1) opens.
    prompts.folderAnswers << dir.filePath("out");
    click(cut, "cmdBrowse(1)");
    child<QLineEdit>(cut, "txtSize")->setText("1000");
    child<QCheckBox>(cut, "chkDelFile")->setChecked(true);
    // 2500 bytes in 1000-byte volumes gives .000 and .001 of 1000 bytes and .002 of 500, three in
    // all; Cancel answers the closing question.
    prompts.messageAnswers << common::MessageAnswer::Cancel;
    click(cut, "cmdStart");

    const QString base = dir.filePath("out/movie clip.avi");
    const ShownPrompt done = lastMessage();
    EXPECT_EQ(done.title, "文件分卷");
    EXPECT_EQ(done.text, "分卷成功!\r\n合计生成3个分卷文件.\r\n已生成分卷组装文件" + base +
                             ".BAT\r\n是否打开卷文件保存的文件夹?");
    EXPECT_EQ(done.icon, common::MessageIcon::Information);
    EXPECT_EQ(done.buttons, common::MessageButtons::OkCancel);
    EXPECT_TRUE(shell.opened.isEmpty()); // Cancel: no folder, but the source still goes
    EXPECT_FALSE(QFile::exists(work + "/movie clip.avi"));
    // Joined in order, the three volumes give back the source byte for byte.
    EXPECT_EQ(readBytes(base + ".000") + readBytes(base + ".001") + readBytes(base + ".002"), source);
    EXPECT_EQ(fileLog(), QStringList{"完成 文件分卷.共生成3个分卷文件."});
    ASSERT_FALSE(box.events.isEmpty());
    EXPECT_EQ(box.events.first().text, "正在分卷...");
    EXPECT_EQ(box.events.first().caption, "文件分卷");
    // The last progress text names the last volume written and reads 100.00%.
    EXPECT_EQ(box.shownTexts().last(), "正在分卷...\r\n" + base + ".002\r\n100.00%");
    EXPECT_FALSE(box.isShown());
    EXPECT_TRUE(child<QPushButton>(cut, "cmdStart")->isEnabled());
    // -1: the deleted source no longer shows in the refreshed file list.
    EXPECT_EQ(window->browser().files().rowOf("movie clip.avi"), -1); // the lists were refreshed

    // Again with KB, from the split's own volume, answering OK: the folder opens.
    prompts.fileAnswers << base + ".000";
    // The first volume becomes the input and is then overwritten with 3000 bytes; the sizes below
    // show the split reads those 3000 bytes.
    click(cut, "cmdBrowse(0)");
    writeBytes(base + ".000", QByteArray(3000, 'k'));
    child<QLineEdit>(cut, "txtSize")->setText("1");
    // Size 1 at index 1 gives 1024-byte volumes: 3000 bytes make .000.000 and .000.001 of 1024 and
    // .000.002 of 3000 - 2048 = 952.
    child<QComboBox>(cut, "comboSize")->setCurrentIndex(1);
    child<QCheckBox>(cut, "chkDelFile")->setChecked(false);
    // No Cancel is queued for the closing question this time, and the save folder is opened, as
    // the next check shows.
    click(cut, "cmdStart");
    EXPECT_EQ(shell.opened, QStringList{dir.filePath("out")});
    EXPECT_EQ(readBytes(base + ".000.000").size(), 1024);
    EXPECT_EQ(readBytes(base + ".000.002").size(), 3000 - 2048);
    // Delete is unchecked, so the input volume stays.
    EXPECT_TRUE(QFile::exists(base + ".000"));
}

// A file named in GBK bytes, split into a folder named so too: the boxes and the report show
// the names decoded, the volumes carry the file's own bytes.
TEST_F(ToolWindows, SplitOfAFileNamedInGbkBytes) {
    pw::testing::ByteTempDir raw;
    const QByteArray gbk = QByteArray::fromHex("d6d0cec4"); // "中文"
    const QByteArray file = pw::testing::bytePath(raw.path(), gbk + ".avi");
    const QByteArray out = pw::testing::bytePath(raw.path(), gbk);
    ASSERT_TRUE(pw::testing::writeByteFile(file, QByteArray(2500, 'v')));
    // Made with mkdir on the raw bytes, so the folder's name is the GBK bytes themselves.
    ASSERT_EQ(::mkdir(out.constData(), 0755), 0);
    QDialog* cut = open("mnuToolsCut", "frmFileCut");
    ASSERT_NE(cut, nullptr);
    // nameFromBytes turns the byte path into the string a file dialog would hand back.
    prompts.fileAnswers << common::nameFromBytes(file);
    click(cut, "cmdBrowse(0)");
    prompts.folderAnswers << common::nameFromBytes(out);
    click(cut, "cmdBrowse(1)");
    // Both boxes show the decoded name, not the raw bytes.
    EXPECT_EQ(child<QLineEdit>(cut, "txtCutFile")->text(), raw.path() + "/中文.avi");
    EXPECT_EQ(child<QLineEdit>(cut, "txtSaveFolder")->text(), raw.path() + "/中文");
    child<QLineEdit>(cut, "txtSize")->setText("1000");
    child<QComboBox>(cut, "comboSize")->setCurrentIndex(0);
    prompts.messageAnswers << common::MessageAnswer::Cancel;
    click(cut, "cmdStart");
    EXPECT_TRUE(lastMessage().text.contains(raw.path() + "/中文/中文.avi.BAT"))
        << lastMessage().text.toStdString();
    // Listed as raw byte names: the three volumes of 2500 bytes, the join script and the checksum
    // file, all under the GBK base name.
    EXPECT_EQ(pw::testing::byteEntries(common::nameFromBytes(out)),
              (QList<QByteArray>{gbk + ".avi.000", gbk + ".avi.001", gbk + ".avi.002", gbk + ".avi.BAT",
                                 gbk + ".avi.crc"}));
}

// A name that no join script can carry safely: the user learns why there is none, and the
// volumes and the checksum file are written all the same.
TEST_F(ToolWindows, SplitOfANameWithAQuoteWritesNoScriptAndSaysWhy) {
    // A name holding double quotes, ampersands and a redirect sign.
    const QString name = QStringLiteral("movie\"&echo PWNED>pwned.txt&rem \".avi");
    writeBytes(work + "/" + name, source);
    // The file was written behind the window, so the lists are refreshed before it can become
    // current.
    window->refreshLists();
    makeCurrent(name);
    QDialog* cut = open("mnuToolsCut", "frmFileCut");
    ASSERT_NE(cut, nullptr);
    child<QLineEdit>(cut, "txtSize")->setText("1000");
    prompts.messageAnswers << common::MessageAnswer::Cancel;
    click(cut, "cmdStart");

    const QString base = work + "/" + name;
    // The refusal text takes the place of the line naming the .BAT file, and the checksum file is
    // named after it.
    EXPECT_EQ(lastMessage().text, "分卷成功!\r\n合计生成3个分卷文件.\r\n" + tools::joinScriptRefusal(name) +
                                      "\r\n已生成校验文件" + base + ".crc\r\n是否打开卷文件保存的文件夹?");
    EXPECT_FALSE(QFile::exists(base + ".BAT"));
    EXPECT_EQ(readBytes(base + ".000") + readBytes(base + ".001") + readBytes(base + ".002"), source);
    EXPECT_TRUE(QFile::exists(base + ".crc"));
    EXPECT_EQ(fileLog(), QStringList{"完成 文件分卷.共生成3个分卷文件."});
}

// Each refused size leaves a warning and no volume, log entry or progress box.
TEST_F(ToolWindows, SplitRefusesSizesItCannotUse) {
    makeCurrent("movie clip.avi");
    QDialog* cut = open("mnuToolsCut", "frmFileCut");
    ASSERT_NE(cut, nullptr);
    auto* size = child<QLineEdit>(cut, "txtSize");
    // typed goes into the box key by key, kept is what the box holds after start, unit is the
    // comboSize index, message the warning expected.
    struct Case {
        const char* typed;
        const char* kept;
        int unit;
        const char* message;
    };
    // Text with no number becomes "0"; "-5" stays but is refused; "1.5" and "12abc" keep their
    // leading whole number, 1 and 12, which at unit index 2 is at least the 2500-byte file; the
    // 20-digit number stays but is refused like an unset size; 2500 bytes equals the file size and
    // is refused too.
    for (const Case& c : std::initializer_list<Case>{
             {"", "0", 0, "请设置分卷大小!"},
             {"abc", "0", 0, "请设置分卷大小!"},
             {"-5", "-5", 0, "请设置分卷大小!"},
             {"-", "0", 0, "请设置分卷大小!"},
             {"1.5", "1", 2, "分卷后文件大小大于或等于被分卷的文件大小!"},
             {"99999999999999999999", "99999999999999999999", 2, "请设置分卷大小!"},
             {"12abc", "12", 2, "分卷后文件大小大于或等于被分卷的文件大小!"},
             {"2500", "2500", 0, "分卷后文件大小大于或等于被分卷的文件大小!"},
         }) {
        size->clear();
        QTest::keyClicks(size, QString::fromUtf8(c.typed));
        // Until start the box holds exactly what was typed; it is rewritten only when start reads
        // it.
        EXPECT_EQ(size->text(), QString::fromUtf8(c.typed));
        child<QComboBox>(cut, "comboSize")->setCurrentIndex(c.unit);
        click(cut, "cmdStart");
        EXPECT_EQ(size->text(), QString::fromUtf8(c.kept)) << c.typed;
        EXPECT_EQ(lastMessage().text, QString::fromUtf8(c.message)) << c.typed;
        EXPECT_EQ(lastMessage().title, "文件分卷");
        EXPECT_EQ(lastMessage().icon, common::MessageIcon::Warning);
    }
    // Only the three files from SetUp remain, so no refused start wrote a volume.
    EXPECT_EQ(QDir(work).entryList(QDir::Files).size(), 3);
    EXPECT_TRUE(fileLog().isEmpty());
    EXPECT_FALSE(box.isShown());
}

// Two failures in a row from one dialog, with source deletion checked both times.
TEST_F(ToolWindows, SplitFailuresAreReportedAndLogged) {
    makeCurrent("movie clip.avi");
    QDialog* cut = open("mnuToolsCut", "frmFileCut");
    ASSERT_NE(cut, nullptr);
    child<QLineEdit>(cut, "txtSize")->setText("1000");
    child<QCheckBox>(cut, "chkDelFile")->setChecked(true);

    // The save folder went away: nothing written, the source stays.
    prompts.folderAnswers << dir.filePath("empty");
    click(cut, "cmdBrowse(1)");
    QDir(dir.path()).rmdir("empty");
    click(cut, "cmdStart");
    ShownPrompt error = lastMessage();
    EXPECT_EQ(error.title, "错误");
    EXPECT_EQ(error.icon, common::MessageIcon::Critical);
    // The error text begins with the path of the first volume, the one that could not be written.
    EXPECT_TRUE(error.text.startsWith(dir.filePath("empty/movie clip.avi.000\r\n")));
    EXPECT_TRUE(QFile::exists(work + "/movie clip.avi"));
    EXPECT_EQ(fileLog(), QStringList{"错误 文件分卷."});
    // The failure reaches the software log as well as the file log.
    EXPECT_TRUE(softwareLog().contains("错误 文件分卷."));
    EXPECT_FALSE(box.isShown());

    // The volumes are written but the source cannot be deleted: reported, not logged as done.
    prompts.folderAnswers << dir.filePath("out");
    click(cut, "cmdBrowse(1)");
    // The first unlink fails with EACCES, so the volumes are written but the source cannot be
    // removed.
    fileSystem.failNth(pw::testing::FaultyFileSystem::Call::Unlink, 1, EACCES);
    click(cut, "cmdStart");
    error = lastMessage();
    EXPECT_EQ(error.title, "错误");
    EXPECT_TRUE(error.text.startsWith(work + "/movie clip.avi\r\n"));
    EXPECT_TRUE(QFile::exists(work + "/movie clip.avi"));
    // The second failure adds a second error line, not a completion line.
    EXPECT_EQ(fileLog(), (QStringList{"错误 文件分卷.", "错误 文件分卷."}));
}

TEST_F(ToolWindows, SplitNeedsACurrentFile) {
    ASSERT_TRUE(window->goToFolder(dir.filePath("empty")));
    // Triggered directly, since open() would expect a dialog to appear.
    window->command("mnuToolsCut")->trigger();
    EXPECT_EQ(lastMessage().text, "请选择一个文件!");
    EXPECT_EQ(lastMessage().title, "文件分卷");
    // The warning comes before any dialog is made, so none exists.
    EXPECT_EQ(window->findChild<QDialog*>("frmFileCut"), nullptr);
}

TEST_F(ToolWindows, JoinListsTheSelectionAndChecksTheVolumes) {
    // Three volumes of 1000, 1000 and 500 bytes of source, beside a checksum file whose crc32
    // cannot match them.
    writeBytes(work + "/v.000", source.left(1000));
    writeBytes(work + "/v.001", source.mid(1000, 1000));
    writeBytes(work + "/v.002", source.mid(2000));
    writeBytes(work + "/v.crc", "filename=v\r\nsize=2500\r\ncrc32=00000000\r\n");
    window->refreshLists();
    auto& files = window->browser().files();
    // Only the three volumes are selected, so the join list starts with them in list order.
    window->browser().selectNone();
    for (const char* name : {"v.000", "v.001", "v.002"})
        files.setSelected(files.rowOf(name), true);
    QDialog* join = open("mnuToolsFileAdd", "frmFileAdd");
    ASSERT_NE(join, nullptr);
    auto* list = child<QListWidget>(join, "lst");
    QStringList entries;
    for (int i = 0; i < list->count(); ++i)
        entries << list->item(i)->text();
    EXPECT_EQ(entries, (QStringList{work + "/v.000", work + "/v.001", work + "/v.002"}));

    // A checksum that does not match: reported as a failure, and the target never appears.
    prompts.fileAnswers << dir.filePath("out/v");
    click(join, "cmdStart");
    EXPECT_EQ(lastMessage().title, "错误");
    EXPECT_TRUE(lastMessage().text.startsWith("合并失败!\r\n合并结果与校验文件" + work + "/v.crc不符"));
    EXPECT_FALSE(QFile::exists(dir.filePath("out/v")));
    // The join writes a copy script under inst/Temp that chains the volumes with + in list order
    // into the target.
    EXPECT_EQ(readBytes(dir.filePath("inst/Temp/FileAdd.bat")),
              ("Copy /b \"" + work + "/v.000\" + \"" + work + "/v.001\" + \"" + work + "/v.002\" \"" +
               dir.filePath("out/v") + "\"\r\n")
                  .toUtf8());

    // Without a checksum beside the first volume the join is simply done.
    ASSERT_TRUE(QFile::remove(work + "/v.crc"));
    // With v.crc gone the same three volumes join without a check.
    prompts.fileAnswers << dir.filePath("out/v");
    click(join, "cmdStart");
    EXPECT_EQ(lastMessage().text, "合并成功!\r\n已生成文件" + dir.filePath("out/v"));
    EXPECT_EQ(readBytes(dir.filePath("out/v")), source);
    // box.events keeps the events of every run; the first is the opening text of the first join.
    EXPECT_EQ(box.events.first().text, "正在合并文件...");
    EXPECT_EQ(box.events.first().caption, "文件合并");
    EXPECT_FALSE(box.isShown());

    // Delete with the first and last entries selected removes exactly those two.
    list->item(0)->setSelected(true);
    list->item(2)->setSelected(true);
    // Both selected entries go in one delete, leaving v.001 alone.
    click(join, "cmdDelete");
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text(), work + "/v.001");
    // One entry is too few to join.
    click(join, "cmdStart");
    EXPECT_EQ(lastMessage().text, "请至少选择2个文件以合并!");
    EXPECT_EQ(lastMessage().title, "文件合并");

    // Adding a folder takes its plain files only.
    QDir(dir.path()).mkpath("add/sub");
    writeBytes(dir.filePath("add/plain"), "p");
    // Beside a subfolder and a hidden file, only add/plain is listed, after v.001.
    writeBytes(dir.filePath("add/.hidden"), "h");
    prompts.folderAnswers << dir.filePath("add");
    click(join, "cmdAddFolder");
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(1)->text(), dir.filePath("add/plain"));
    // A missing source: the failing path and the reason.
    QFile::remove(work + "/v.001");
    // v.001 was just deleted, so the join fails on it and out/w is never created.
    prompts.fileAnswers << dir.filePath("out/w");
    click(join, "cmdStart");
    EXPECT_EQ(lastMessage().title, "错误");
    EXPECT_TRUE(lastMessage().text.startsWith("合并失败!\r\n" + work + "/v.001\r\n"));
    EXPECT_FALSE(QFile::exists(dir.filePath("out/w")));
}

TEST_F(ToolWindows, JoinOfSplitVolumesChecksTheirChecksum) {
    // A real split writes .000, .001 and .002 with a .crc beside them in out.
    makeCurrent("movie clip.avi");
    QDialog* cut = open("mnuToolsCut", "frmFileCut");
    ASSERT_NE(cut, nullptr);
    prompts.folderAnswers << dir.filePath("out");
    click(cut, "cmdBrowse(1)");
    child<QLineEdit>(cut, "txtSize")->setText("1000");
    click(cut, "cmdStart");
    cut->close();

    const QString base = dir.filePath("out/movie clip.avi");
    QDialog* join = open("mnuToolsFileAdd", "frmFileAdd");
    ASSERT_NE(join, nullptr);
    // Cleared, so the list holds only what the add-file clicks bring.
    child<QListWidget>(join, "lst")->clear();
    // A cancelled dialog adds nothing; one dialog may add several files, in its order.
    prompts.fileListAnswers << QStringList{} << QStringList{base + ".000", base + ".001"};
    prompts.fileAnswers << base + ".002" << dir.filePath("joined.avi");
    // The first click gets the empty list and adds nothing; the list ends with the three volumes
    // in order.
    for (int i = 0; i < 3; ++i)
        click(join, "cmdAddFile");
    auto* lst = child<QListWidget>(join, "lst");
    ASSERT_EQ(lst->count(), 3);
    EXPECT_EQ(lst->item(0)->text(), base + ".000");
    EXPECT_EQ(lst->item(1)->text(), base + ".001");
    EXPECT_EQ(lst->item(2)->text(), base + ".002");
    // The .crc beside the first volume is found and matches, so the success text says the file is
    // whole.
    click(join, "cmdStart");
    EXPECT_EQ(lastMessage().text, "合并成功!\r\n已生成文件" + dir.filePath("joined.avi") +
                                      "\r\n已按校验文件" + base + ".crc核对,文件完整.");
    EXPECT_EQ(readBytes(dir.filePath("joined.avi")), source);
}

// The default option, then punctuation and upper case, on one loaded file, followed by a cancelled
// save, a save to another path and a page that is not text.
TEST_F(ToolWindows, TextConversionConvertsSelectedOrAllLinesAndSavesOnRequest) {
    makeCurrent("a.txt");
    QDialog* tool = open("mnuToolsTxtTo", "frmTxtTo");
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(child<QLineEdit>(tool, "txtFile")->text(), work + "/a.txt");
    auto* list = child<QListView>(tool, "lstFile");
    // Three rows from a.txt split at CR LF, the last without a line end.
    ASSERT_EQ(list->model()->rowCount(), 3);
    EXPECT_EQ(box.events.first().text, "正在载入文件...");
    EXPECT_FALSE(box.isShown());
    auto row = [&](int r) { return list->model()->index(r, 0).data().toString(); };

    click(tool, "cmdRePlaceSel"); // nothing selected: nothing changes
    EXPECT_EQ(row(0), QString::fromUtf8("  ＡＢｃ１２３！ "));
    // Only row 0 is selected, so only it gets the default full-width to half-width conversion.
    list->selectionModel()->select(list->model()->index(0, 0), QItemSelectionModel::Select);
    click(tool, "cmdRePlaceSel");
    EXPECT_EQ(row(0), "  ABc123! ");
    EXPECT_EQ(row(1), QString::fromUtf8("你好，世界。"));
    // Chinese comma and full stop become ASCII ones in every row.
    child<QRadioButton>(tool, "opCHSIToENGI")->setChecked(true);
    click(tool, "cmdRePlaceAll");
    EXPECT_EQ(row(1), "你好,世界.");
    child<QRadioButton>(tool, "opLCaseToUCase")->setChecked(true);
    click(tool, "cmdRePlaceAll");
    EXPECT_EQ(row(2), "LINE");
    // Clicking a row copies its current text into txtLine.
    emit list->clicked(list->model()->index(1, 0));
    EXPECT_EQ(child<QLineEdit>(tool, "txtLine")->text(), "你好,世界.");

    const QByteArray original = readBytes(work + "/a.txt");
    prompts.messageAnswers << common::MessageAnswer::Cancel;
    click(tool, "cmdSave");
    EXPECT_EQ(lastMessage().text, "确定要保存吗?");
    EXPECT_EQ(lastMessage().title, "保存文件");
    EXPECT_EQ(readBytes(work + "/a.txt"), original);
    // Saving to an edited path leaves the loaded file alone.
    child<QLineEdit>(tool, "txtFile")->setText(work + "/b.txt");
    click(tool, "cmdSave");
    // Each row, the last too, is written with CR LF, all upper case from the last conversion.
    EXPECT_EQ(readBytes(work + "/b.txt"), QString::fromUtf8("  ABC123! \r\n你好,世界.\r\nLINE\r\n").toUtf8());
    EXPECT_EQ(readBytes(work + "/a.txt"), original);
    tool->close();

    makeCurrent("page.htm"); // not a text type: empty list and path
    tool = open("mnuToolsTxtTo", "frmTxtTo");
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(child<QListView>(tool, "lstFile")->model()->rowCount(), 0);
    EXPECT_TRUE(child<QLineEdit>(tool, "txtFile")->text().isEmpty());
}

// A text file named in GBK bytes: the text tools show its name as the main window does, and
// still read and write the file itself.
TEST_F(ToolWindows, TextToolsShowANameInGbkBytesReadably) {
    // The same GBK name bytes as in the split test, with .txt added.
    const QByteArray file = pw::testing::bytePath(work, QByteArray::fromHex("d6d0cec4") + ".txt"); // 中文.txt
    ASSERT_TRUE(pw::testing::writeByteFile(file, "abc\r\nxyz"));
    window->refreshLists();
    // The browser lists the decoded name, and that name selects the file.
    makeCurrent(common::nameFromBytes(file).section(u'/', -1));
    QDialog* tool = open("mnuToolsTxtTo", "frmTxtTo");
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(child<QLineEdit>(tool, "txtFile")->text(), work + "/中文.txt");
    EXPECT_EQ(child<QListView>(tool, "lstFile")->model()->rowCount(), 2);
    child<QRadioButton>(tool, "opLCaseToUCase")->setChecked(true);
    click(tool, "cmdRePlaceAll");
    prompts.messageAnswers << common::MessageAnswer::Ok;
    click(tool, "cmdSave");
    // Read back through the byte path: upper case, CR LF after each line.
    EXPECT_EQ(pw::testing::readByteFile(file), "ABC\r\nXYZ\r\n");
    tool->close();

    QDialog* html = open("mnuToolsTxtToHtml", "frmTxtToHtml");
    ASSERT_NE(html, nullptr);
    EXPECT_EQ(child<QLineEdit>(html, "txtToFile")->text(), work + "/中文.txt");
    prompts.fileAnswers << work + "/out.htm";
    click(html, "cmdStart");
    EXPECT_EQ(lastMessage().text, "转换成功!");
    // The page carries the text saved by the conversion above.
    EXPECT_TRUE(readBytes(work + "/out.htm").contains("<a>XYZ</a>"));
    html->close();
    ::unlink(file.constData());
}

// Title, colour and font size fill the page's first line; the font size box rounds on focus-out
// and again at start.
TEST_F(ToolWindows, TxtToHtmlWritesTheWrappedPage) {
    makeCurrent("a.txt");
    QDialog* tool = open("mnuToolsTxtToHtml", "frmTxtToHtml");
    ASSERT_NE(tool, nullptr);
    // The title is the first line of a.txt with its blanks trimmed.
    EXPECT_EQ(child<QLineEdit>(tool, "txtTitle")->text(), QString::fromUtf8("ＡＢｃ１２３！"));
    EXPECT_EQ(child<QLineEdit>(tool, "txtBackColor")->text(), "#AAD3F2");
    // Typed key by key the box keeps "3." and "-" on the way; it rounds when focus leaves.
    auto* fontSize = child<QLineEdit>(tool, "txtFontSize");
    for (const auto& [typed, kept] : std::initializer_list<std::pair<const char*, const char*>>{
             {"3.5", "4"}, {"2.5", "2"}, {"-5", "-5"}, {"-0", "0"}, {"x", "0"}, {"3.", "3"}}) {
        fontSize->clear();
        QTest::keyClicks(fontSize, QString::fromLatin1(typed));
        EXPECT_EQ(fontSize->text(), QString::fromLatin1(typed));
        leave(fontSize);
        EXPECT_EQ(fontSize->text(), QString::fromLatin1(kept)) << typed;
    }
    // Typed and started without leaving the box: the page gets the rounded size.
    fontSize->clear();
    // Left as "2.5" with no focus-out, so start must round it itself.
    QTest::keyClicks(fontSize, QStringLiteral("2.5"));

    writeBytes(work + "/other.txt", "x\r\ny\r\nz");
    // The first answer is for cmdBrowse, the second for the save dialog of cmdStart.
    prompts.fileAnswers << work + "/other.txt" << work + "/out.htm";
    click(tool, "cmdBrowse");
    click(tool, "cmdStart");
    EXPECT_EQ(lastMessage().text, "转换成功!");
    EXPECT_EQ(lastMessage().title, "Txt 转换 Html");
    const QList<QByteArray> lines = readBytes(work + "/out.htm").split('\n');
    // Split on LF, five CR LF lines leave an empty sixth piece: the header, x, y, z and </font>.
    ASSERT_EQ(lines.size(), 6); // five lines, each with CR LF
    EXPECT_EQ(lines[0],
              QString::fromUtf8("<Title>ＡＢｃ１２３！</Title> <META HTTP-EQUIV='Content-Type' "
                                "CONTENT='text/html; charset=utf-8'> <body bgcolor=#AAD3F2> </body> "
                                "<font color=#000000 Size=2 > \r")
                  .toUtf8());
    // Start wrote the rounded size back into the box.
    EXPECT_EQ(fontSize->text(), "2");
    EXPECT_EQ(lines[3], "<a>z</a> <br>\r");
    EXPECT_EQ(lines[4], "</font>\r");

    child<QLineEdit>(tool, "txtToFile")->clear();
    click(tool, "cmdStart");
    EXPECT_EQ(lastMessage().text, "请选择一个文件!");
    // The missing-file warning has a different title from the success message.
    EXPECT_EQ(lastMessage().title, "Txt -> Html");
}

// Page-to-text, then compression of the same page, then a compression that cannot replace the
// page.
TEST_F(ToolWindows, HtmlToTxtAndCompression) {
    makeCurrent("page.htm");
    QDialog* tool = open("mnuToolsHtmlToTxt", "frmHtmlToTxt");
    ASSERT_NE(tool, nullptr);
    // Only the page box is filled, so the first start just warns.
    EXPECT_EQ(child<QLineEdit>(tool, "txtFile(0)")->text(), work + "/page.htm");
    click(tool, "cmdStart");
    EXPECT_EQ(lastMessage().text, "请选择Html文件和Txt文件!");
    prompts.fileAnswers << work + "/page.txt";
    click(tool, "cmdBrowse(1)");
    click(tool, "cmdStart");
    EXPECT_EQ(lastMessage().text, "转换成功!");
    // The tags, the blanks before the first tag and the blanks before the line end go; the tabs
    // stay.
    EXPECT_EQ(readBytes(work + "/page.txt"), "\tText bold\r\n\t\tx\r\n");
    // This progress text puts the percentage before the words.
    EXPECT_TRUE(box.shownTexts().contains("100.00%正在转换..."));
    tool->close();

    tool = open("mnuToolsHTMLCompress", "frmHTMLCompress");
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(child<QLineEdit>(tool, "txtFile")->text(), work + "/page.htm");
    const QByteArray page = readBytes(work + "/page.htm");
    click(tool, "cmdStart");
    // 38 bytes down to 34 is 34 / 38 = 0.8947, shown as 89.5%.
    EXPECT_EQ(lastMessage().text, "压缩成功!\r\n已经由原来的38 字节,压缩到现在的34 字节.\r\n压缩率为:89.5%");
    EXPECT_EQ(fileLog().last(), "完成 HTML压缩,原38 字节,压缩后34 字节.压缩率:89.5%");
    EXPECT_EQ(readBytes(work + "/page.htm"), "<p>\tText <b>bold</b>\r\n\t\t<i>x</i>\r\n");
    // The original page is kept as a backup under inst/Temp.
    EXPECT_EQ(readBytes(dir.filePath("inst/Temp/HTML.pwbak")), page);

    // A page that cannot be replaced stays as it was.
    const QByteArray compressed = readBytes(work + "/page.htm");
    // Read-only for owner and group, so replacing the page fails.
    QFile::setPermissions(work + "/page.htm", QFile::ReadOwner | QFile::ReadGroup);
    click(tool, "cmdStart");
    EXPECT_EQ(lastMessage().title, "错误");
    EXPECT_TRUE(lastMessage().text.startsWith("压缩失败!\r\n"));
    EXPECT_TRUE(lastMessage().text.endsWith("\r\n但HTML文件没有损坏."));
    EXPECT_EQ(fileLog().last(), "错误 HTML压缩.");
    // The page keeps what the first compression wrote.
    EXPECT_EQ(readBytes(work + "/page.htm"), compressed);
}

TEST_F(ToolWindows, TextConversionRunsOffTheWindowsThreadAndKeepsTheWindowShut) {
    const QByteArray line = QString::fromUtf8("ＡＢｃ１２３！ 你好，世界。\r\n").toUtf8();
    // Each line is 42 UTF-8 bytes: seven 3-byte full-width signs, a space, six 3-byte Chinese
    // signs and CR LF, so 300000 lines make 12600000 bytes.
    writeBytes(work + "/big.txt", line.repeated(300000)); // 12 MB
    makeCurrent("a.txt");
    QDialog* tool = open("mnuToolsTxtTo", "frmTxtTo");
    ASSERT_NE(tool, nullptr);
    prompts.fileAnswers << work + "/big.txt";
    click(tool, "cmdBrowse");
    auto* list = child<QListView>(tool, "lstFile");
    ASSERT_EQ(list->model()->rowCount(), 300000);

    // Runs only if the window's thread takes events while the conversion is under way.
    bool sawBusyWindow = false;
    QString shownMeanwhile;
    // With the dialog as context; it reads the last row mid-conversion, which must still show the
    // text from before.
    QTimer::singleShot(0, tool, [&] {
        sawBusyWindow = !tool->isEnabled();
        shownMeanwhile = list->model()->index(299999, 0).data().toString();
    });
    click(tool, "cmdRePlaceAll");
    EXPECT_TRUE(sawBusyWindow);
    EXPECT_EQ(shownMeanwhile, QString::fromUtf8("ＡＢｃ１２３！ 你好，世界。"));
    EXPECT_TRUE(tool->isEnabled());
    // Full-width letters, digits, '!' and comma become ASCII, while the ideographic full stop
    // stays under the default option.
    EXPECT_EQ(list->model()->index(299999, 0).data().toString(), QString::fromUtf8("ABc123! 你好,世界。"));
}

// A GBK file on a UTF-8 desktop: read as GB18030, said so, written back in GBK; a Big5 file,
// which reads as GB18030 just as well, is read again as Big5 when the user picks it.
TEST_F(ToolWindows, TextConversionReadsAGbkFileInGbkAndAnotherEncodingOnRequest) {
    const common::CodePage gbk("GBK");
    const common::CodePage big5("Big5");
    // A line no conversion here changes, to see that the save keeps its GBK bytes.
    const QByteArray kept = gbk.encode(QString::fromUtf8("不变的一行"));
    writeBytes(work + "/gbk.txt", gbk.encode(QString::fromUtf8("你好，世界。\r\n")) + kept + "\r\n");
    writeBytes(work + "/big5.txt", big5.encode(QString::fromUtf8("繁體，中文\r\n")));
    window->refreshLists();
    makeCurrent("gbk.txt");
    QDialog* tool = open("mnuToolsTxtTo", "frmTxtTo");
    ASSERT_NE(tool, nullptr);
    auto* list = child<QListView>(tool, "lstFile");
    auto* label = child<QLabel>(tool, "lblEncoding");
    auto* choice = child<QComboBox>(tool, "cboEncoding");
    auto row = [&](int r) { return list->model()->index(r, 0).data().toString(); };
    ASSERT_EQ(list->model()->rowCount(), 2);
    EXPECT_EQ(row(0), QString::fromUtf8("你好，世界。"));
    // The GBK bytes are guessed and named GB18030.
    EXPECT_EQ(label->text(), "编码: GB18030");

    child<QRadioButton>(tool, "opCHSIToENGI")->setChecked(true);
    click(tool, "cmdRePlaceAll");
    EXPECT_EQ(row(0), QString::fromUtf8("你好,世界."));
    prompts.messageAnswers << common::MessageAnswer::Ok;
    click(tool, "cmdSave");
    // Written back in the encoding it was read in, the untouched line byte for byte.
    EXPECT_EQ(readBytes(work + "/gbk.txt"), gbk.encode(QString::fromUtf8("你好,世界.\r\n")) + kept + "\r\n");

    prompts.fileAnswers << work + "/big5.txt";
    click(tool, "cmdBrowse");
    EXPECT_EQ(label->text(), "编码: GB18030");
    // Read as GB18030, the Big5 bytes decode to other text.
    EXPECT_NE(row(0), QString::fromUtf8("繁體，中文"));
    choice->setCurrentIndex(choice->findText("Big5"));
    settle(); // the file is read again beside the window
    EXPECT_EQ(label->text(), "编码: Big5");
    ASSERT_EQ(list->model()->rowCount(), 1);
    EXPECT_EQ(row(0), QString::fromUtf8("繁體，中文"));
    click(tool, "cmdRePlaceAll");
    prompts.messageAnswers << common::MessageAnswer::Ok;
    click(tool, "cmdSave");
    EXPECT_EQ(readBytes(work + "/big5.txt"), big5.encode(QString::fromUtf8("繁體,中文\r\n")));
    // Another file is guessed afresh.
    prompts.fileAnswers << work + "/a.txt";
    click(tool, "cmdBrowse");
    EXPECT_EQ(label->text(), "编码: UTF-8");
    // The choice goes back to index 0 for the new file.
    EXPECT_EQ(choice->currentIndex(), 0);
}

TEST_F(ToolWindows, HtmlWindowsSayWhichEncodingTheyReadAndTxtToHtmlReadsAgainInAnother) {
    const common::CodePage gbk("GBK");
    const common::CodePage big5("Big5");
    const QByteArray title = big5.encode(QString::fromUtf8("繁體標題"));
    writeBytes(work + "/big5.txt", title + "\r\n" + big5.encode(QString::fromUtf8("內文")));
    writeBytes(work + "/gbk.htm", gbk.encode(QString::fromUtf8("  <p>中文</p>  \r\n")));
    window->refreshLists();
    makeCurrent("big5.txt");
    QDialog* tool = open("mnuToolsTxtToHtml", "frmTxtToHtml");
    ASSERT_NE(tool, nullptr);
    // The Big5 file is first guessed as GB18030.
    EXPECT_EQ(child<QLabel>(tool, "lblEncoding")->text(), "编码: GB18030");
    auto* choice = child<QComboBox>(tool, "cboEncoding");
    choice->setCurrentIndex(choice->findText("Big5"));
    // Checked with no settle: label and title follow the choice at once.
    EXPECT_EQ(child<QLabel>(tool, "lblEncoding")->text(), "编码: Big5");
    EXPECT_EQ(child<QLineEdit>(tool, "txtTitle")->text(), QString::fromUtf8("繁體標題"));
    prompts.fileAnswers << work + "/out.htm";
    click(tool, "cmdStart");
    // Written in Big5 with charset=big5: title and body keep their Big5 bytes.
    EXPECT_EQ(readBytes(work + "/out.htm"),
              "<Title>" + title +
                  "</Title> <META HTTP-EQUIV='Content-Type' CONTENT='text/html; charset=big5'> "
                  "<body bgcolor=#AAD3F2> </body> <font color=#000000 Size=2 > \r\n<a>" +
                  title + "</a> <br>\r\n<a>" + big5.encode(QString::fromUtf8("內文")) +
                  "</a> <br>\r\n</font>\r\n");
    tool->close();

    makeCurrent("gbk.htm");
    for (const char* command : {"mnuToolsHtmlToTxt", "mnuToolsHTMLCompress"}) {
        // Maps each command to the object name of its window.
        const char* name = QByteArray(command) == "mnuToolsHtmlToTxt" ? "frmHtmlToTxt" : "frmHTMLCompress";
        tool = open(command, name);
        ASSERT_NE(tool, nullptr);
        EXPECT_EQ(child<QLabel>(tool, "lblEncoding")->text(), "编码: GB18030") << command;
        tool->close();
    }
}

// Esc while a split or a join works stops it at its next check: the volumes already written
// stay whole, no partial volume, checksum or script is left, the log says how far it got;
// a cancelled join leaves no target at all.
TEST_F(ToolWindows, EscapeStopsASplitAndAJoinMidWay) {
    // Sparse, so a size the cancel always lands inside costs the disk only what is copied.
    const auto sparse = [](const QString& path, qint64 size) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.resize(size);
    };
    const QString big = work + "/big.bin";
    // 4 GiB in 16 MiB volumes (index 2, 16 << 20 bytes, as checked below) needs 4096 / 16 = 256
    // volumes, so Escape lands well before the end.
    ASSERT_TRUE(sparse(big, 4LL << 30));
    window->refreshLists();
    makeCurrent("big.bin");
    QDialog* cut = open("mnuToolsCut", "frmFileCut");
    ASSERT_NE(cut, nullptr);
    prompts.folderAnswers << dir.filePath("out");
    click(cut, "cmdBrowse(1)");
    child<QLineEdit>(cut, "txtSize")->setText("16");
    child<QComboBox>(cut, "comboSize")->setCurrentIndex(2);
    // Counted before, to show the cancel raised no prompt.
    const qsizetype promptsBefore = prompts.shown.size();
    // Clicked directly, not through click(), which would wait for the whole split.
    child<QPushButton>(cut, "cmdStart")->click();
    PW_TRY_EXPECT(box.events.size() >= 2); // a progress text: some volumes are written
    QTest::keyClick(cut, Qt::Key_Escape);
    settle();

    const QStringList written =
        QDir(dir.filePath("out")).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    ASSERT_FALSE(written.isEmpty());
    EXPECT_LT(written.size(), 256);
    for (int k = 0; k < written.size(); ++k) {
        // Names run .000, .001 and on with no gap, each a full 16 MiB.
        EXPECT_EQ(written[k], QStringLiteral("big.bin.%1").arg(k, 3, 10, QLatin1Char('0')));
        EXPECT_EQ(QFileInfo(dir.filePath("out/" + written[k])).size(), 16 << 20) << written[k].toStdString();
    }
    EXPECT_EQ(fileLog(),
              QStringList{QStringLiteral("取消 文件分卷.已生成%1/256个分卷文件.").arg(written.size())});
    EXPECT_EQ(QFileInfo(big).size(), 4LL << 30);
    EXPECT_EQ(prompts.shown.size(), promptsBefore); // no success, no error
    EXPECT_FALSE(box.isShown());
    EXPECT_TRUE(cut->isVisible());
    EXPECT_TRUE(child<QPushButton>(cut, "cmdStart")->isEnabled());
    cut->close();

    // Two 2 GiB sparse volumes for the join.
    ASSERT_TRUE(sparse(work + "/p.000", 2LL << 30));
    ASSERT_TRUE(sparse(work + "/p.001", 2LL << 30));
    QDialog* join = open("mnuToolsFileAdd", "frmFileAdd");
    ASSERT_NE(join, nullptr);
    child<QListWidget>(join, "lst")->clear();
    prompts.fileListAnswers << QStringList{work + "/p.000", work + "/p.001"};
    click(join, "cmdAddFile");
    prompts.fileAnswers << dir.filePath("empty/joined.bin");
    // One more for the save dialog that start shows before the join begins.
    const qsizetype joinPrompts = prompts.shown.size() + 1; // the save dialog
    child<QPushButton>(join, "cmdStart")->click();
    // Waits until the box shows the join caption and its latest event is a text change, so the
    // copy is under way.
    PW_TRY_EXPECT(box.caption() == "文件合并" &&
                  box.events.last().kind == pw::testing::ProgressBoxEvent::TextChanged);
    QTest::keyClick(join, Qt::Key_Escape);
    settle();
    // Neither a target nor a temporary file is left in the target folder.
    EXPECT_EQ(QDir(dir.filePath("empty")).entryList(QDir::Files | QDir::Hidden | QDir::System),
              QStringList());
    EXPECT_EQ(prompts.shown.size(), joinPrompts);
    EXPECT_FALSE(box.isShown());
    EXPECT_TRUE(join->isVisible());
}

// The text tool's load, conversion and save stop at a cancel: a cancelled load shows no lines,
// a cancelled conversion changes none, a cancelled save leaves the file as it was.
TEST_F(ToolWindows, TextToolWorkStopsAtACancel) {
    const QByteArray line = QString::fromUtf8("ＡＢｃ１２３！ 你好，世界。\r\n").toUtf8();
    const QByteArray content = line.repeated(300000); // 12 MB
    writeBytes(work + "/big.txt", content);
    makeCurrent("a.txt");
    QDialog* tool = open("mnuToolsTxtTo", "frmTxtTo");
    ASSERT_NE(tool, nullptr);
    auto* list = child<QListView>(tool, "lstFile");
    // Must follow an unwaited click while the job still runs; the assert fails if the work has
    // already finished.
    const auto cancelRunning = [&] {
        core::Job* running = core::windowJobs(window.get()).running();
        ASSERT_NE(running, nullptr);
        tool->close(); // while its work runs, the window's close cancels it instead
        settle();
        EXPECT_TRUE(tool->isVisible());
        EXPECT_TRUE(tool->isEnabled());
    };

    prompts.fileAnswers << work + "/big.txt";
    // Clicked without settle, so the load is still running when cancelRunning closes the window.
    child<QPushButton>(tool, "cmdBrowse")->click();
    cancelRunning();
    EXPECT_EQ(list->model()->rowCount(), 0);

    prompts.fileAnswers << work + "/big.txt";
    click(tool, "cmdBrowse");
    // This time the load completes.
    ASSERT_EQ(list->model()->rowCount(), 300000);
    child<QPushButton>(tool, "cmdRePlaceAll")->click();
    cancelRunning();
    // First and last rows keep their text: the cancelled conversion changed none.
    EXPECT_EQ(list->model()->index(0, 0).data().toString(), QString::fromUtf8("ＡＢｃ１２３！ 你好，世界。"));
    EXPECT_EQ(list->model()->index(299999, 0).data().toString(),
              QString::fromUtf8("ＡＢｃ１２３！ 你好，世界。"));

    // A full conversion, so the save has changed text to write.
    click(tool, "cmdRePlaceAll");
    const qsizetype promptsBefore = prompts.shown.size();
    prompts.messageAnswers << common::MessageAnswer::Ok;
    // The question is answered OK, so the save starts and is cancelled while it writes.
    child<QPushButton>(tool, "cmdSave")->click();
    cancelRunning();
    EXPECT_EQ(prompts.shown.size(), promptsBefore + 1); // the question only, no error
    EXPECT_EQ(readBytes(work + "/big.txt"), content);
    // Equal counts with and without hidden entries: no hidden temporary file stays beside the
    // text.
    EXPECT_EQ(QDir(work).entryList(QDir::Files | QDir::Hidden | QDir::System).size(),
              QDir(work).entryList(QDir::Files).size());
}

// Closing the text-to-page, page-to-text or page compression window while it works stops the
// work: no page or text appears, the page to compress stays as it was, nothing is left beside
// the targets, and the compression logs the cancel.
TEST_F(ToolWindows, ClosingAnHtmlToolWhileItWorksStopsIt) {
    // Each line is 21 bytes, so 600000 lines make 12600000 bytes.
    writeBytes(work + "/big.txt", QByteArray("some text of a line\r\n").repeated(600000)); // 12 MB
    // Each line is 36 bytes, so 350000 lines make 12600000 bytes.
    writeBytes(work + "/big.htm",
               QByteArray("  <p>a <b>line</b> of a page</p>  \r\n").repeated(350000)); // 12 MB
    const QByteArray page = readBytes(work + "/big.htm");
    window->refreshLists();
    // Listed with hidden entries, to show no output or temporary file appears.
    const QStringList before = QDir(work).entryList(QDir::Files | QDir::Hidden);
    // Starts without waiting, closes the window while the job runs, and checks nothing changed;
    // the text-to-page window's save dialog is the one extra prompt.
    const auto stopWhileWorking = [&](QDialog* tool) {
        const qsizetype shown = prompts.shown.size();
        child<QPushButton>(tool, "cmdStart")->click();
        ASSERT_NE(core::windowJobs(window.get()).running(), nullptr);
        tool->close();
        settle();
        EXPECT_TRUE(tool->isVisible());
        EXPECT_TRUE(child<QPushButton>(tool, "cmdStart")->isEnabled());
        EXPECT_EQ(prompts.shown.size(),
                  shown + (tool->objectName() == "frmTxtToHtml" ? 1 : 0)); // the save dialog
        EXPECT_EQ(QDir(work).entryList(QDir::Files | QDir::Hidden), before);
        EXPECT_FALSE(box.isShown());
        // The close only cancelled the work, so the window is hidden here before the next tool
        // opens.
        tool->hide();
    };

    makeCurrent("big.txt");
    QDialog* tool = open("mnuToolsTxtToHtml", "frmTxtToHtml");
    ASSERT_NE(tool, nullptr);
    prompts.fileAnswers << work + "/big page.htm";
    stopWhileWorking(tool);

    makeCurrent("big.htm");
    tool = open("mnuToolsHtmlToTxt", "frmHtmlToTxt");
    ASSERT_NE(tool, nullptr);
    // Set directly, so the page-to-text window opens no file dialog.
    child<QLineEdit>(tool, "txtFile(1)")->setText(work + "/big page.txt");
    stopWhileWorking(tool);

    tool = open("mnuToolsHTMLCompress", "frmHTMLCompress");
    ASSERT_NE(tool, nullptr);
    ASSERT_EQ(child<QLineEdit>(tool, "txtFile")->text(), work + "/big.htm");
    stopWhileWorking(tool);
    EXPECT_EQ(readBytes(work + "/big.htm"), page);
    // Of the three windows, only the compression logs the cancel.
    EXPECT_EQ(fileLog(), QStringList{"取消 HTML压缩."});
}
