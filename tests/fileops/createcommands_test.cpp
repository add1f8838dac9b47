// New folders, new files, reports, lists, playlists and name case through the main window.
#include "browser/ui/mainwindow.h"
#include "common/systemerrors.h"
#include "core/platform/filesystem.h"
#include "core/taglibmediatags.h"
#include "core/ui/jobrunner.h"
#include "fileops/ui/createcommands.h"
#include "support/accessiblenames.h"
#include "support/mainwindowfixture.h"
#include "support/qtwait.h"
#include "support/tabletags.h"
#include "support/testfiles.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>

using namespace pw;
using pw::testing::logMessages;
using pw::testing::readBytes;
using pw::testing::writeBytes;

namespace {

// Fixture for the create commands. Folder "f" gets four files, and inst/FileModel gets one
// template. Two new-file types are set: one whose template exists and one whose template is never
// written. The window is then opened on "f", and the commands are installed with a fixed Chinese
// locale and clock, so generated names and report headers come out the same on every run.
class CreateCommandsTest : public pw::testing::MainWindowFixture {
protected:
    void SetUp() override {
        // The %APP_PATH%/FileModel/text.txt type resolves to the template written here; the
        // new-files test reads "TEMPLATE" back from a created file.
        makeFolders({"inst/FileModel", "f"});
        writeBytes(dir.filePath(QStringLiteral("inst/FileModel/text.txt")), QByteArrayLiteral("TEMPLATE"));
        // Each file holds its own name as content, so a later read can tell which file a name now
        // points at, as the case and batch-copy tests do.
        for (const char* name : {"a.wma", "b.mp3", "c.mp3", "README.TXT"})
            writeBytes(at(QString::fromLatin1(name)), QByteArray(name));
        session.config() = core::AppConfig::defaults();
        // Logging is switched on so that fileLog() and softwareLog() record the outcome lines the
        // tests compare.
        session.config().WriteLog = core::kTrue;
        // The second type's gone.XYZ is never created, which drives the missing-template test; its
        // upper-case extension shows as "xyz" in the dialog.
        session.newFileTypes().setTypes(
            {{QStringLiteral("文本文档"), QStringLiteral("%APP_PATH%/FileModel/text.txt")},
             {QStringLiteral("缺失"), QStringLiteral("%APP_PATH%/FileModel/gone.XYZ")}});
        openWindow();
        ASSERT_TRUE(window->goToFolder(folder));
        // The locale and clock are set on the returned commands before any trigger, so every
        // report and list header reads 2026/12/13 09:08:07.
        commands = fileops::installCreateCommands(*window);
        commands->locale = QLocale(QLocale::Chinese, QLocale::China);
        commands->clock = [] { return QDateTime(QDate(2026, 12, 13), QTime(9, 8, 7)); };
    }

    QString at(const QString& name) const { return folder + QLatin1Char('/') + name; }
    // The assertion names the action on failure, and a disabled action fails as well. Settling
    // afterwards makes the command's background job finish before the test reads files or logs.
    void trigger(const char* name) {
        QAction* action = window->command(QString::fromLatin1(name));
        ASSERT_TRUE(action && action->isEnabled()) << name;
        action->trigger();
        settle();
    }
    // Waits for the work a command started beside the window.
    void settle() { PW_TRY_EXPECT(!core::windowJobs(window.get()).isBusy()); }
    // Replaces the whole selection: a row is selected exactly when its name is listed, so
    // select({}) clears it.
    void select(const QStringList& names) {
        browser::FileListModel& files = window->browser().files();
        files.setSelection([&](int row, bool) { return names.contains(files.name(row)); });
    }
    // Sorted by name with dot entries left out; upper-case names come first here, which is why
    // "README.TXT" leads the listing.
    QStringList entries() const {
        return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
    }
    // Rows after openRow() are the subfolders listed under the open folder; comparing their paths
    // shows whether the folder list was refreshed.
    QStringList shownFolders() const {
        const browser::FolderListModel& folders = window->browser().folders();
        QStringList paths;
        for (int row = folders.openRow() + 1; row < folders.count(); ++row)
            paths << folders.path(row);
        return paths;
    }
    // Runs the new-files window with `fill`, which sets it up and may press its buttons.
    void newFiles(const std::function<void(QDialog&)>& fill) {
        // The callback must be set before the trigger, because the command runs the dialog
        // synchronously and hands it to fill, which may click OK from inside.
        commands->runDialog = fill;
        trigger("mnuFileNew");
    }
    // EXPECT rather than ASSERT, so that a missing control is reported by name while the callback
    // keeps going.
    template <typename T> static T* child(QDialog& dialog, const char* name) {
        T* found = dialog.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    QString folder = dir.filePath(QStringLiteral("f"));
    fileops::CreateCommands* commands = nullptr;
};

} // namespace

// Three triggers use up the three queued answers in order: a padded name, the same name again, and
// nullopt, which cancels.
TEST_F(CreateCommandsTest, NewFolderTrimsTheNameAndRefusesAnExistingOne) {
    prompts.inputAnswers = {QStringLiteral("  新建文件夹 "), QStringLiteral("新建文件夹"), std::nullopt};
    trigger("mnuFolderNewFolder");
    EXPECT_TRUE(QFileInfo(at(QStringLiteral("新建文件夹"))).isDir());
    EXPECT_EQ(prompts.shown.at(0).title, QStringLiteral("新建文件夹"));
    EXPECT_EQ(prompts.shown.at(0).text, QStringLiteral("请输入文件夹名称:"));
    EXPECT_EQ(prompts.shown.at(0).initial, QStringLiteral("新建文件夹"));
    EXPECT_EQ(shownFolders(), QStringList{at(QStringLiteral("新建文件夹"))}) << "the lists were refreshed";

    // A file is put inside the folder so the failed second attempt can be shown to have left the
    // existing folder and its contents alone.
    writeBytes(at(QStringLiteral("新建文件夹/keep")), "x");
    trigger("mnuFolderNewFolder");
    EXPECT_EQ(prompts.messageTexts().last(),
              QStringLiteral("创建失败!\n") + platform::systemErrorText(EEXIST));
    EXPECT_EQ(prompts.shown.last().title, QStringLiteral("错误"));
    EXPECT_TRUE(QFileInfo::exists(at(QStringLiteral("新建文件夹/keep"))));
    trigger("mnuFolderNewFolder"); // cancelled: nothing happens
    // Only two lines are logged; the cancelled third run writes nothing.
    EXPECT_EQ(fileLog(),
              (QStringList{"完成 新建文件夹", "错误 新建文件夹 " + pw::common::withBothSystemErrors(
                                                                       platform::systemErrorText(EEXIST))}));
    // Only the error reaches the software log; the successful creation appears in the file log
    // alone.
    EXPECT_EQ(softwareLog().filter(QStringLiteral("新建文件夹")),
              QStringList{"错误 新建文件夹 " +
                          pw::common::withBothSystemErrors(platform::systemErrorText(EEXIST))});
}

// The first run asks for a count of "1" and is refused with a warning. The second run answers
// "2个", and the trailing text is dropped, giving folders (1) and (2).
TEST_F(CreateCommandsTest, NumberedFoldersNeedACountAboveOneAndStopAtAnExistingName) {
    prompts.inputAnswers = {QStringLiteral("新建文件夹"), QStringLiteral("1"), QStringLiteral("新建文件夹"),
                            QStringLiteral("2个")};
    trigger("mnuFolderNewFolders");
    EXPECT_EQ(prompts.shown.last().text, QStringLiteral("请创建1个以上文件夹!"));
    EXPECT_EQ(prompts.shown.last().icon, common::MessageIcon::Warning);
    trigger("mnuFolderNewFolders");
    // Prompts so far are name, count, warning, name, count; the count prompt at index 4 offers "2"
    // as its default.
    EXPECT_EQ(prompts.shown.at(4).initial, QStringLiteral("2"));
    EXPECT_EQ(entries().filter(QStringLiteral("新建文件夹")),
              (QStringList{"新建文件夹 (1)", "新建文件夹 (2)"}));
    EXPECT_EQ(shownFolders(),
              (QStringList{at(QStringLiteral("新建文件夹 (1)")), at(QStringLiteral("新建文件夹 (2)"))}));

    // Asking for three more starts again at (1), which exists, so creation stops there with EEXIST
    // and (3) is never made.
    prompts.inputAnswers = {QStringLiteral("新建文件夹"), QStringLiteral("3")};
    trigger("mnuFolderNewFolders");
    EXPECT_EQ(prompts.messageTexts().last(),
              QStringLiteral("创建失败!\n") + platform::systemErrorText(EEXIST));
    EXPECT_FALSE(QFileInfo::exists(at(QStringLiteral("新建文件夹 (3)"))));
    EXPECT_EQ(fileLog(), (QStringList{"完成 批量新建文件夹",
                                      "错误 批量新建文件夹 " + pw::common::withBothSystemErrors(
                                                                   platform::systemErrorText(EEXIST))}));
}

TEST_F(CreateCommandsTest, NewFilesWindowControlsFollowTheTypeModeAndCount) {
    newFiles([&](QDialog& d) {
        // An empty list means every control in the dialog carries an accessible name.
        EXPECT_EQ(pw::testing::unnamedControls(&d), QStringList());
        // The path box is read by its own name even once it holds a path.
        EXPECT_EQ(child<QLineEdit>(d, "txtFromFile")->accessibleName(), QStringLiteral("导入文件的路径"));
        auto* type = child<QComboBox>(d, "cbFileType");
        EXPECT_EQ(type->count(), 2);
        // The default name is "新建 " followed by the type name, and the extension comes from the
        // template's. The extension box stays disabled until chkExtName is checked.
        EXPECT_EQ(child<QLineEdit>(d, "txtName")->text(), QStringLiteral("新建 文本文档"));
        auto* extension = child<QLineEdit>(d, "txtExtName");
        EXPECT_EQ(extension->text(), QStringLiteral("txt"));
        EXPECT_FALSE(extension->isEnabled());
        type->setCurrentIndex(1);
        EXPECT_EQ(child<QLineEdit>(d, "txtName")->text(), QStringLiteral("新建 缺失"));
        EXPECT_EQ(extension->text(), QStringLiteral("xyz"));
        child<QCheckBox>(d, "chkExtName")->setChecked(true);
        EXPECT_TRUE(extension->isEnabled());
        EXPECT_FALSE(child<QPushButton>(d, "cmdExtMenuFileType")->isEnabled())
            << "no preferences dialog to open";

        // Typed key by key the count stands as typed; it is corrected when focus leaves.
        auto* count = child<QLineEdit>(d, "txtCount");
        // Focus-out corrections, traced: "12abc" keeps its leading digits as 12, "abc" and "-"
        // become 0, "99999" is capped at 32767, "007" loses its zeros to 7, "-3" becomes 0 and
        // "2.5" is cut to 2.
        const struct {
            const char* typed;
            const char* shown;
        } counts[] = {{"12abc", "12"}, {"abc", "0"}, {"99999", "32767"}, {"007", "7"},
                      {"-3", "0"},     {"2.5", "2"}, {"-", "0"}};
        for (const auto& c : counts) {
            count->clear();
            QTest::keyClicks(count, QString::fromUtf8(c.typed));
            EXPECT_EQ(count->text(), QString::fromUtf8(c.typed));
            // Sending FocusOut straight to the box triggers the correction without moving real
            // focus.
            QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
            QCoreApplication::sendEvent(count, &leave);
            EXPECT_EQ(count->text(), QString::fromUtf8(c.shown)) << c.typed;
        }

        auto* content = child<QPlainTextEdit>(d, "txtFile");
        EXPECT_FALSE(content->isEnabled());
        // Mode obFile1 enables the content box and disables the type frame; obFile2 then disables
        // the content box as well.
        child<QRadioButton>(d, "obFile1")->click();
        EXPECT_TRUE(content->isEnabled());
        EXPECT_FALSE(child<QWidget>(d, "fraFileType")->isEnabled());
        // Focus-in clears the hint text, and focus-out with nothing typed puts it back. An
        // untouched hint is what gets written into the files in the numbered test.
        QFocusEvent in(QEvent::FocusIn), out(QEvent::FocusOut);
        QCoreApplication::sendEvent(content, &in);
        EXPECT_EQ(content->toPlainText(), QString());
        QCoreApplication::sendEvent(content, &out);
        EXPECT_EQ(content->toPlainText(), QStringLiteral("在此输入文件内容"));
        child<QRadioButton>(d, "obFile2")->click();
        EXPECT_FALSE(content->isEnabled());
        EXPECT_FALSE(child<QWidget>(d, "fraFileType")->isEnabled());

        // The first browse is answered with an empty path, which leaves the box empty; the second
        // answer fills it in.
        prompts.fileAnswers = {QString(), at(QStringLiteral("a.wma"))};
        child<QPushButton>(d, "cmdBrowse")->click();
        EXPECT_EQ(child<QLineEdit>(d, "txtFromFile")->text(), QString());
        child<QPushButton>(d, "cmdBrowse")->click();
        EXPECT_EQ(child<QLineEdit>(d, "txtFromFile")->text(), at(QStringLiteral("a.wma")));
        EXPECT_EQ(prompts.shown.last().title, QStringLiteral("浏览文件"));
    });
}

TEST_F(CreateCommandsTest, TypeButtonOpensThePreferencesPageAndRefillsTheTypes) {
    QStringList pages;
    // The page callback stands in for the user editing types: it replaces the list, and the dialog
    // must reload from it afterwards.
    commands->showPreferencesPage = [&](const QString& page) {
        pages << page;
        session.newFileTypes().setTypes(
            {{QStringLiteral("网页"), QStringLiteral("%APP_PATH%/FileModel/page.HTML")}});
    };
    newFiles([&](QDialog& d) {
        auto* type = child<QComboBox>(d, "cbFileType");
        type->setCurrentIndex(1);
        auto* button = child<QPushButton>(d, "cmdExtMenuFileType");
        ASSERT_TRUE(button->isEnabled());
        EXPECT_EQ(button->toolTip(), QStringLiteral("更多选项"));
        button->click();
        // After the click the combo holds only the new type, and the name and extension are
        // recomputed; "page.HTML" becomes "html".
        EXPECT_EQ(type->count(), 1);
        EXPECT_EQ(type->currentText(), QStringLiteral("网页"));
        EXPECT_EQ(child<QLineEdit>(d, "txtName")->text(), QStringLiteral("新建 网页"));
        EXPECT_EQ(child<QLineEdit>(d, "txtExtName")->text(), QStringLiteral("html"));
    });
    // The page name is passed through exactly, including its two leading spaces.
    EXPECT_EQ(pages, QStringList{"  新建文件类型"});
}

TEST_F(CreateCommandsTest, NewFilesAreNumberedOnlyWhenSeveralAreMade) {
    // Clicking OK inside the callback accepts the dialog; a single file gets no " (n)" suffix and
    // is a byte copy of the template.
    newFiles([&](QDialog& d) {
        child<QPushButton>(d, "cmdOK")->click();
        EXPECT_EQ(d.result(), QDialog::Accepted);
    });
    EXPECT_EQ(readBytes(at(QStringLiteral("新建 文本文档.txt"))), QByteArrayLiteral("TEMPLATE"));
    EXPECT_EQ(prompts.shown.last().title, QStringLiteral("新建文件"));
    EXPECT_EQ(prompts.shown.last().text, QStringLiteral("文件创建成功!"));
    EXPECT_NE(window->browser().files().rowOf(QStringLiteral("新建 文本文档.txt")), -1)
        << "the lists were refreshed";

    // Clearing the enabled extension box gives names with no extension. Count 3 numbers them (1)
    // to (3), and each holds the hint text followed by two CRLFs.
    newFiles([&](QDialog& d) {
        child<QCheckBox>(d, "chkExtName")->setChecked(true);
        child<QLineEdit>(d, "txtExtName")->clear();
        child<QLineEdit>(d, "txtCount")->setText(QStringLiteral("3"));
        child<QRadioButton>(d, "obFile1")->click();
        child<QPushButton>(d, "cmdOK")->click();
    });
    for (const char* name : {"新建 文本文档 (1)", "新建 文本文档 (2)", "新建 文本文档 (3)"})
        EXPECT_EQ(readBytes(at(QString::fromUtf8(name))), QByteArray("在此输入文件内容\r\n\r\n")) << name;
    // Each run logs how many files it created.
    EXPECT_EQ(fileLog(), (QStringList{"完成 文件新建,创建了 1 个文件", "完成 文件新建,创建了 3 个文件"}));
}

TEST_F(CreateCommandsTest, AMissingTemplateBlocksEveryModeAndTheWindowStaysOpen) {
    // Every mode, including the two that do not copy the template, is refused while the selected
    // type's template is missing.
    for (const char* mode : {"obFile0", "obFile1", "obFile2"}) {
        newFiles([&](QDialog& d) {
            child<QComboBox>(d, "cbFileType")->setCurrentIndex(1);
            child<QRadioButton>(d, mode)->click();
            child<QPushButton>(d, "cmdOK")->click();
            // The dialog is not accepted, so it stays open for another choice.
            EXPECT_NE(d.result(), QDialog::Accepted) << mode;
        });
        EXPECT_EQ(prompts.shown.last().title, QStringLiteral("错误"));
        EXPECT_EQ(prompts.shown.last().text, QStringLiteral("没有找到模板文件!"));
    }
    // One log line per refused attempt, and the folder listing shows nothing was created.
    EXPECT_EQ(fileLog(), QStringList(3, QStringLiteral("新建文件 没有找到模板文件.")));
    EXPECT_EQ(entries(), (QStringList{"README.TXT", "a.wma", "b.mp3", "c.mp3"}));
}

TEST_F(CreateCommandsTest, NewFilesNeverReplaceAnExistingFile) {
    // Name (2) is taken in advance so that the batch of three meets it part-way.
    writeBytes(at(QStringLiteral("新建 文本文档 (2).txt")), QByteArrayLiteral("precious"));
    newFiles([&](QDialog& d) {
        child<QLineEdit>(d, "txtCount")->setText(QStringLiteral("3"));
        child<QRadioButton>(d, "obFile2")->click();
        child<QPushButton>(d, "cmdOK")->click();
        // Pressing OK in obFile2 without a chosen source file gives a warning and leaves the
        // dialog open.
        EXPECT_EQ(prompts.shown.last().title, QStringLiteral("批量文件新建"));
        EXPECT_EQ(prompts.shown.last().text, QStringLiteral("请选择一个文件!"));
        prompts.fileAnswers = {at(QStringLiteral("a.wma"))};
        child<QPushButton>(d, "cmdBrowse")->click();
        child<QPushButton>(d, "cmdOK")->click();
        EXPECT_NE(d.result(), QDialog::Accepted);
    });
    // The batch stops at the taken name with EEXIST. File (1) already holds the copied a.wma
    // bytes, and the existing (2) keeps its content.
    EXPECT_EQ(prompts.shown.last().title, QStringLiteral("文件批量新建"));
    EXPECT_EQ(prompts.shown.last().text, QStringLiteral("创建失败!\n") + platform::systemErrorText(EEXIST));
    EXPECT_EQ(readBytes(at(QStringLiteral("新建 文本文档 (2).txt"))), QByteArrayLiteral("precious"));
    EXPECT_EQ(readBytes(at(QStringLiteral("新建 文本文档 (1).txt"))), QByteArrayLiteral("a.wma"));
    // The log keeps the system's English text after the Chinese one.
    const QString line = QStringLiteral("错误 文件批量新建 ") +
                         pw::common::withBothSystemErrors(platform::systemErrorText(EEXIST));
    // Only the error is logged; the copy of file (1) adds no success line.
    EXPECT_EQ(fileLog(), QStringList{line});
    EXPECT_TRUE(softwareLog().contains(line));
}

TEST_F(CreateCommandsTest, InformationReportOfTheSelectionOrOfAllFiles) {
    // With nothing selected the command only shows a message, so no save dialog is used.
    select({});
    trigger("mnuFileSaveInfo");
    EXPECT_EQ(prompts.shown.last().title, QStringLiteral("没有文件"));
    EXPECT_EQ(prompts.shown.last().text, QStringLiteral("没有选中任何文件!"));

    const QString report = dir.filePath(QStringLiteral("report.txt"));
    core::Id3v1Tag tag;
    tag.title = QStringLiteral("Song");
    // Genre 17 is Rock in the ID3v1 genre list, which the report is expected to print by name.
    tag.genre = 17;
    ASSERT_TRUE(core::TagLibMediaTags().write(at(QStringLiteral("c.mp3")), tag));
    select({QStringLiteral("a.wma"), QStringLiteral("c.mp3")});
    prompts.fileAnswers = {report};
    trigger("mnuFileSaveInfo");
    EXPECT_EQ(prompts.shown.at(1).title, QStringLiteral("保存文件信息"));
    EXPECT_EQ(prompts.shown.last().text, QStringLiteral("保存成功!"));
    const QString text = QString::fromUtf8(readBytes(report));
    EXPECT_TRUE(text.startsWith(QStringLiteral("Pathwick 生成此文件在 2026/12/13 09:08:07\r\n文件夹 ") +
                                folder + QStringLiteral(" 的文件信息\r\n")));
    // The report has one separator per file, and only c.mp3 carries a tag, so a single ID3 section
    // appears.
    EXPECT_EQ(text.count(QStringLiteral("------------------------------")), 2);
    EXPECT_EQ(text.count(QStringLiteral("ID3信息")), 1);
    EXPECT_TRUE(text.contains(QStringLiteral("\r\n  歌曲名称:Song\r\n  艺术家:\r\n")))
        << "the tag is read from the file";
    EXPECT_TRUE(text.contains(QStringLiteral("\r\n  流派:Rock\r\n")));
    EXPECT_EQ(window->browser().currentName(), QStringLiteral("c.mp3")) << "the report ends on its last file";

    // The folder report replaces the old file rather than appending to it: four files give four
    // separators, not six.
    prompts.fileAnswers = {report};
    trigger("mnuFolderSaveFileInfo");
    EXPECT_EQ(QString::fromUtf8(readBytes(report)).count(QStringLiteral("------------------------------")),
              4);

    // A path inside a missing folder makes the save fail; that failure is logged as an error in
    // both logs.
    prompts.fileAnswers = {dir.filePath(QStringLiteral("missing/report.txt"))};
    trigger("mnuFolderSaveFileInfo");
    EXPECT_EQ(prompts.shown.last().title, QStringLiteral("错误"));
    EXPECT_TRUE(prompts.shown.last().text.startsWith(QStringLiteral("保存失败!\n")));
    EXPECT_EQ(fileLog(), (QStringList{"完成 保存文件信息.", "完成 保存文件信息.", "错误 保存文件信息."}));
    EXPECT_TRUE(softwareLog().contains(QStringLiteral("错误 保存文件信息.")));
}

// A cancel between two files of a report leaves no report, and an older one of that name as
// it was; the log says it was cancelled, and no message comes.
TEST_F(CreateCommandsTest, ACancelledReportLeavesTheOldOneAsItWas) {
    // Twenty extra files keep the report running long enough for the cancel to land between two
    // files.
    for (int i = 0; i < 20; ++i)
        writeBytes(at(QStringLiteral("s%1.mp3").arg(i, 2, 10, QLatin1Char('0'))), "x");
    window->refreshLists();
    const QString report = dir.filePath(QStringLiteral("report.txt"));
    writeBytes(report, "an older report");
    pw::testing::TableTags tags;
    tags.gateAt(5);
    commands->mediaTags = &tags;
    prompts.fileAnswers = {report};
    // Triggered directly instead of through trigger(), which would wait for the job to end before
    // the cancel could be sent.
    window->command(QStringLiteral("mnuFolderSaveFileInfo"))->trigger();
    // The test waits until the tag reader has been reached, cancels the running job, then sets
    // letGo so the job can notice the cancel.
    PW_TRY_EXPECT(tags.reached);
    core::windowJobs(window.get()).running()->cancel(); // as the box's 取消 does
    tags.letGo = true;
    settle();
    EXPECT_EQ(readBytes(report), QByteArrayLiteral("an older report"));
    // The listing includes hidden files, so it also shows that no partial report was left beside
    // the old one.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"report.txt"});
    EXPECT_EQ(prompts.shown.size(), 1); // the save dialog
    EXPECT_EQ(fileLog(), QStringList{"取消 保存文件信息."});
}

TEST_F(CreateCommandsTest, FileListsFollowTheFilterAndTheAnswer) {
    const QString lst = dir.filePath(QStringLiteral("names.lst")),
                  txt = dir.filePath(QStringLiteral("names.txt"));
    select({QStringLiteral("b.mp3"), QStringLiteral("README.TXT")});
    prompts.fileAnswers = {lst};
    // The queued answer goes to the full-path question shown after the save dialog; "No" writes
    // bare names.
    prompts.messageAnswers = {common::MessageAnswer::No};
    trigger("mnuFileSaveFileList");
    // The .lst file gets names only and no header.
    EXPECT_EQ(readBytes(lst), QByteArrayLiteral("b.mp3\r\nREADME.TXT\r\n"));
    EXPECT_EQ(prompts.shown.at(1).text,
              QStringLiteral("是否保存文件完整的路径?\n点击\"是\"保存完整路径,点击\"否\"只保存文件名字."));
    EXPECT_EQ(prompts.shown.at(1).buttons, common::MessageButtons::YesNo);

    prompts.fileAnswers = {txt};
    prompts.messageAnswers = {common::MessageAnswer::Yes};
    trigger("mnuFolderSaveFileNameList");
    // The folder list answered "Yes": a header naming the folder, a blank line, then the full path
    // of every file in name order.
    QByteArray expected =
        "Pathwick 生成此文件在 2026/12/13 09:08:07\r\n文件夹 " + folder.toUtf8() + " 的文件列表\r\n\r\n";
    for (const char* name : {"a.wma", "b.mp3", "c.mp3", "README.TXT"})
        expected += folder.toUtf8() + '/' + name + "\r\n";
    EXPECT_EQ(readBytes(txt), expected);

    prompts.fileAnswers = {txt};
    prompts.messageAnswers = {common::MessageAnswer::No};
    trigger("mnuFileSaveFileList");
    // The selection list to a .txt file gets the dated header without a folder line, then the bare
    // names.
    EXPECT_EQ(readBytes(txt),
              QByteArrayLiteral("Pathwick 生成此文件在 2026/12/13 09:08:07\r\n\r\nb.mp3\r\nREADME.TXT\r\n"));
    EXPECT_EQ(prompts.shown.last().text, QStringLiteral("生成文件列表成功!"));
    EXPECT_EQ(fileLog(), (QStringList{"完成 生成文件列表.", "完成 生成文件夹列表.", "完成 生成文件列表."}));
}

TEST_F(CreateCommandsTest, PlaylistInTheMediaTypeOrderNeedsTwoFiles) {
    const QString m3u = dir.filePath(QStringLiteral("list.m3u"));
    // A single selected file is refused with a message, and no save dialog is shown.
    select({QStringLiteral("b.mp3")});
    trigger("mnuToolsCreatePlayList");
    EXPECT_EQ(prompts.shown.last().text, QStringLiteral("没有文件生成播放列表!\n请选择一个以上的音频文件."));
    EXPECT_EQ(prompts.shown.size(), 1);

    select({QStringLiteral("a.wma"), QStringLiteral("b.mp3"), QStringLiteral("c.mp3"),
            QStringLiteral("README.TXT")});
    prompts.fileAnswers = {m3u};
    trigger("mnuToolsCreatePlayList");
    const QByteArray f = folder.toUtf8();
    // README.TXT is left out, mp3 files come before the wma, and each entry has an #EXTINF
    // duration of 0.
    EXPECT_EQ(readBytes(m3u), "#EXTM3U\r\n#EXTINF:0,b.mp3\r\n" + f + "/b.mp3\r\n#EXTINF:0,c.mp3\r\n" + f +
                                  "/c.mp3\r\n#EXTINF:0,a.wma\r\n" + f + "/a.wma\r\n");
    EXPECT_EQ(prompts.shown.last().title, QStringLiteral("生成播放列表"));
    EXPECT_EQ(prompts.shown.last().kind, pw::testing::ShownPrompt::SaveFile);
}

TEST_F(CreateCommandsTest, NameCaseChangesOnlyTheNameAndNeverOverwrites) {
    writeBytes(at(QStringLiteral("MiXed.Mp3")), "m");
    window->refreshLists();
    select({QStringLiteral("README.TXT"), QStringLiteral("MiXed.Mp3")});
    // The queued Cancel ends the first run with names unchanged; the second run has no answer left
    // and lowers both names.
    prompts.messageAnswers = {common::MessageAnswer::Cancel};
    trigger("mnuToolsNameToCase0");
    EXPECT_TRUE(entries().contains(QStringLiteral("README.TXT")));
    trigger("mnuToolsNameToCase0");
    EXPECT_EQ(entries(), (QStringList{"a.wma", "b.mp3", "c.mp3", "mixed.mp3", "readme.txt"}));
    EXPECT_EQ(prompts.shown.last().title, QStringLiteral("文件名大小写转换"));

    // README.TXT is created again so that upper-casing readme.txt would meet a taken name.
    writeBytes(at(QStringLiteral("README.TXT")), "upper");
    window->refreshLists();
    select({QStringLiteral("readme.txt"), QStringLiteral("b.mp3")});
    trigger("mnuToolsNameToCase1");
    // The clash is skipped, so both files keep their contents while b.mp3 still becomes B.MP3; no
    // case change is logged.
    EXPECT_EQ(readBytes(at(QStringLiteral("README.TXT"))), QByteArrayLiteral("upper"));
    EXPECT_EQ(readBytes(at(QStringLiteral("readme.txt"))), QByteArrayLiteral("README.TXT"));
    EXPECT_TRUE(entries().contains(QStringLiteral("B.MP3")));
    EXPECT_TRUE(fileLog().isEmpty());
}
