// The preferences dialog driven through its object names, with scripted prompts and a
// main window that records what apply settings asked of it.
#include "core/appsession.h"
#include "core/listfiles.h"
#include "core/mainwindowaccess.h"
#include "core/startuppassword.h"
#include "prefs/ui/optionswindow.h"
#include "support/accessiblenames.h"
#include "support/growth.h"
#include "support/recordingshell.h"
#include "support/scriptedprompts.h"
#include "support/testfiles.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <tuple>

using namespace pw::common;
using namespace pw::core;
using namespace pw::prefs;
using pw::testing::logMessages;
using pw::testing::readBytes;
using pw::testing::ScriptedPrompts;
using pw::testing::writeBytes;

namespace {

// Records every applySettings mode in order. For the Preferences mode it also runs onPreferences,
// which the fixture sets to refill the dialog from the settings.
class RecordingMainWindow : public MainWindowAccess {
public:
    QList<ApplySettingsMode> applied;
    std::function<void()> onPreferences;

    QString currentFilePath() const override { return QString(); }
    QPointF windowPositionTwips() const override { return {}; }
    bool isWindowInFront() const override { return false; }
    void applySettings(ApplySettingsMode mode) override {
        applied << mode;
        if (mode == ApplySettingsMode::Preferences && onPreferences)
            onPreferences();
    }
    QString openFolder() const override { return QString(); }
    bool goToFolder(const QString&) override { return false; }
    void locateFile(const QString&) override {}
};

// Members are destroyed in reverse order, so options goes before session. The dialog was built on
// that session.
class OptionsWindowTest : public ::testing::Test {
protected:
    // The folder template keeps each test's files in its own folder under the system temp folder.
    QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/options-XXXXXX")};
    Installation installation{dir.path(), dir.path()};
    std::unique_ptr<AppSession> session;
    ScriptedPrompts prompts;
    pw::testing::RecordingShell shell;
    RecordingMainWindow mainWindow;
    std::unique_ptr<OptionsWindow> options;

    // Every test starts with a UTF-8 session and the dialog already filled and shown.
    void SetUp() override { open(CodePage::utf8()); }
    // Can be called again with another code page. The folders are made first, and the old dialog
    // is destroyed before the session it was built on is replaced.
    void open(const CodePage& codePage) {
        for (const QString& folder :
             {installation.configFolder(), installation.logFolder(), installation.tempFolder()})
            QDir().mkpath(folder);
        options.reset();
        session = std::make_unique<AppSession>(installation, codePage);
        // Defaults overwrite whatever the session loaded, so every control starts from known
        // values.
        session->config() = AppConfig::defaults();
        options = std::make_unique<OptionsWindow>(*session, prompts, shell, mainWindow);
        // When the dialog applies Preferences, the controls are refilled from the record.
        mainWindow.onPreferences = [this] { options->fillFromSettings(); };
        options->fillFromSettings();
        options->show();
    }
    template <typename T> T* child(const QString& name) const {
        T* found = options->findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }
    // QAbstractButton::click needs no mouse position, so it works whichever page of the dialog is
    // showing.
    void click(const QString& button) { child<QPushButton>(button)->click(); }
    QString typesFile() const { return installation.configPath(QStringLiteral("NewFileType.cfg")); }
    QString fileLog() const { return installation.logFolder() + QStringLiteral("/File.log"); }
};

} // namespace

TEST_F(OptionsWindowTest, EveryControlHasANameAScreenReaderCanSay) {
    EXPECT_EQ(pw::testing::unnamedControls(options.get()), QStringList());
}

// Each character stands beside its partner however many rows down: the two lists of a pair
// have the same row height whatever fonts their characters come from.
TEST_F(OptionsWindowTest, PairedListsKeepEachCharacterBesideItsPartner) {
    // Twenty full-width characters against twenty ASCII ones, and twenty Chinese punctuation marks
    // against twenty ASCII marks. The two sides come from different fonts.
    session->config().SBCChars = QStringLiteral("ＡＢＣＤＥＦＧＨＩＪＫＬＭＮＯＰ０１２３");
    session->config().DBCChars = QStringLiteral("ABCDEFGHIJKLMNOP0123");
    session->config().CHSInterpunction = QStringLiteral("，。；：？！“”‘’（）【】《》、…—～");
    session->config().ENGInterpunction = QStringLiteral(",.;:?!\"\"''()[]<>,.-~");
    options->fillFromSettings();
    ASSERT_TRUE(options->selectPage(QStringLiteral("文本字符转换")));
    for (const auto& [leftName, rightName] :
         {std::pair{"lstSBC", "lstDBC"}, {"lstCHSInterpunction", "lstENGInterpunction"}}) {
        auto* left = child<QListWidget>(QString::fromLatin1(leftName));
        auto* right = child<QListWidget>(QString::fromLatin1(rightName));
        ASSERT_EQ(left->count(), right->count());
        // At least 12 rows, so any drift in row height would add up further down the list.
        ASSERT_GE(left->count(), 12);
        for (int row = 0; row < left->count(); ++row)
            EXPECT_EQ(left->visualItemRect(left->item(row)).top(),
                      right->visualItemRect(right->item(row)).top())
                << leftName << " row " << row;
    }
}

// Each box is tied to a qint16 field of the record. The box starts matching the field, a click
// flips the field at once without closing, and a save writes what memory holds.
TEST_F(OptionsWindowTest, EachFlagIsWrittenWhenClickedAndSaved) {
    struct Flag {
        const char* box;
        // A pointer to member, applied below as config().*(field), so one loop covers every flag.
        qint16 AppConfig::*field;
    };
    const Flag flags[] = {
        {"checkAutoPlay", &AppConfig::AutoPlay},
        {"chkShowHiddenFiles", &AppConfig::ShowHiddenFiles},
        {"chkShowFolderInfo", &AppConfig::ShowFolderInfo},
        {"chkOpenExe", &AppConfig::OpenExe},
        {"checkOLECopyFile", &AppConfig::OLECopyFile},
        {"chkFileFindULCase", &AppConfig::FileFindULCase},
        {"chkDOSShellClose", &AppConfig::DOSShellClose},
        {"chkAutoSaveRenConfig", &AppConfig::AutoSaveRenConfig},
        {"checkWriteLog", &AppConfig::WriteLog},
        {"checkRunMT", &AppConfig::RunMT},
        {"chkShowTips", &AppConfig::ShowTips},
        {"chkRightExit", &AppConfig::RightExitCheck},
        {"chkSaveWindowPlace", &AppConfig::SaveWindowPlace},
    };
    for (const Flag& flag : flags) {
        SCOPED_TRACE(flag.box);
        auto* box = child<QCheckBox>(QString::fromLatin1(flag.box));
        const qint16 before = session->config().*(flag.field);
        EXPECT_EQ(box->isChecked(), before == kTrue) << "filled from the record";
        box->click();
        EXPECT_EQ(session->config().*(flag.field), before == kTrue ? kFalse : kTrue);
    }
    child<QRadioButton>(QStringLiteral("obFSLScanPart"))->click();
    EXPECT_EQ(session->config().FSLScanPart, kTrue);

    const AppConfig inMemory = session->config();
    // Config.cfg is read back with the same UTF-8 code page it was written in.
    session->saveSettings();
    QFile file(installation.configPath(QStringLiteral("Config.cfg")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const AppConfig onDisk = deserializeConfig(file, CodePage::utf8());
    for (const Flag& flag : flags)
        EXPECT_EQ(onDisk.*(flag.field), inMemory.*(flag.field)) << flag.box;
    EXPECT_EQ(onDisk.FSLScanPart, kTrue);
}

// Closing with unequal character pairs warns and keeps the dialog open. Texts read before the
// check are already in the record, while later steps have not run. After the pairs are evened up,
// Esc closes and the remaining steps run.
TEST_F(OptionsWindowTest, UnequalPairsKeepTheDialogOpenWithTheTextsTaken) {
    child<QLineEdit>(QStringLiteral("txtSearchURL"))
        ->setText(QStringLiteral("https://example.org/?q=%keyword"));
    child<QLineEdit>(QStringLiteral("txtAVName"))->setText(QStringLiteral("/opt/av"));
    // Dropping the first image type makes any early write of FileTypes[1] visible.
    delete child<QListWidget>(QStringLiteral("lstFileType1"))->takeItem(0);
    // SBC loses row 5 while DBC keeps it, so the pair no longer matches.
    delete child<QListWidget>(QStringLiteral("lstSBC"))->takeItem(5);

    click(QStringLiteral("cmdClose"));
    EXPECT_TRUE(options->isVisible());
    EXPECT_EQ(prompts.messageTexts(),
              QStringList{"全角和半角字符,中文和英文标点的个数不相等!因为这些字符是对应的."});
    EXPECT_EQ(prompts.shown.last().title, QStringLiteral("参数设置"));
    EXPECT_EQ(session->config().SearchURL, QStringLiteral("https://example.org/?q=%keyword"));
    // The antivirus path is stored with "|\"%f\"" added after it.
    EXPECT_EQ(session->config().AVCommand, QStringLiteral("/opt/av|\"%f\""));
    EXPECT_EQ(session->config().FileTypes[1], AppConfig::defaults().FileTypes[1]);
    EXPECT_TRUE(mainWindow.applied.isEmpty());
    EXPECT_FALSE(QFile::exists(typesFile())) << "nothing after the warning ran";

    // Removing the same row from DBC makes the pair equal again.
    delete child<QListWidget>(QStringLiteral("lstDBC"))->takeItem(5);
    // Esc goes through the same checks as the close button.
    QTest::keyClick(options.get(), Qt::Key_Escape);
    EXPECT_FALSE(options->isVisible());
    // The remaining image types are stored joined by semicolons.
    EXPECT_EQ(session->config().FileTypes[1], QStringLiteral("jpeg;gif;bmp;ico;wmf;emf"));
    EXPECT_EQ(session->config().SBCChars.size(), 92);
    // Only the row removed at index 5 is missing from the default DBC string.
    EXPECT_EQ(session->config().DBCChars, defaultDbcChars().remove(5, 1));
    EXPECT_EQ(mainWindow.applied.first(), ApplySettingsMode::Preferences);
    EXPECT_TRUE(QFile::exists(typesFile()));
}

// An add asks for two characters, punctuation first and its partner second, and rejects an answer
// longer than one character. Choosing a row in one list selects the same row in its partner.
TEST_F(OptionsWindowTest, CharacterPairsAreAddedEditedAndDeletedTogether) {
    auto* chs = child<QListWidget>(QStringLiteral("lstCHSInterpunction"));
    auto* eng = child<QListWidget>(QStringLiteral("lstENGInterpunction"));
    // Only one answer is queued, since "ab" is rejected before a second prompt would be shown.
    prompts.inputAnswers = {QStringLiteral("ab")};
    click(QStringLiteral("cmdInterpunctionAdd"));
    EXPECT_EQ(prompts.messageTexts(), QStringList{"只能输入一个字符!"});
    EXPECT_EQ(chs->count(), 34);

    // The new pair goes to the end, at row 34 of both lists.
    prompts.inputAnswers = {QStringLiteral("「"), QStringLiteral("<")};
    click(QStringLiteral("cmdInterpunctionAdd"));
    ASSERT_EQ(chs->count(), 35);
    EXPECT_EQ(eng->item(34)->text(), QStringLiteral("<"));

    child<QListWidget>(QStringLiteral("lstSBC"))->setCurrentRow(0);
    // Selecting in the ASCII list moves the Chinese list to the same row. The selection made in
    // lstSBC is not involved.
    eng->setCurrentRow(4);
    EXPECT_EQ(chs->currentRow(), 4) << "the partner follows";
    prompts.inputAnswers = {QStringLiteral("、"), QStringLiteral("\\")};
    click(QStringLiteral("cmdInterpunctionEdit"));
    // The last prompt starts from the current text of the ASCII row being edited.
    EXPECT_EQ(prompts.shown.last().initial, QStringLiteral("/"));
    EXPECT_EQ(eng->item(4)->text(), QStringLiteral("\\"));
    // Editing punctuation leaves the full-width and half-width lists untouched.
    EXPECT_EQ(child<QListWidget>(QStringLiteral("lstDBC"))->item(4)->text(), QStringLiteral("5"));

    prompts.messageAnswers = {MessageAnswer::Ok};
    click(QStringLiteral("cmdInterpunctionDel"));
    EXPECT_EQ(chs->count(), 34);
    EXPECT_EQ(eng->count(), 34);
    // closeDialog returns true because the pairs are equal again.
    EXPECT_TRUE(options->closeDialog());
}

// An emptied list is stored as an empty string. It gives no row when shown again, and a type added
// afterwards is stored alone, with no separator in front.
TEST_F(OptionsWindowTest, EmptiedTypeListThenPlusStoresOnlyTheNewType) {
    auto* images = child<QListWidget>(QStringLiteral("lstFileType1"));
    images->selectAll();
    click(QStringLiteral("cmdFileType1Del"));
    EXPECT_EQ(images->count(), 0);
    ASSERT_TRUE(options->closeDialog());
    EXPECT_EQ(session->config().FileTypes[1], QString());
    options->show();
    EXPECT_EQ(images->count(), 0) << "an empty text gives no row";
    prompts.inputAnswers = {QStringLiteral("png")};
    click(QStringLiteral("cmdFileType1Add"));
    ASSERT_TRUE(options->closeDialog());
    EXPECT_EQ(session->config().FileTypes[1], QStringLiteral("png"));
}

// The name is trimmed before storing, and an equal name is then rejected. The file is written in
// the session's code page, so the expected bytes differ only in how the name is encoded.
TEST_F(OptionsWindowTest, NewFileTypesAreWrittenInTheCodePage) {
    struct Case {
        const char* codePage;
        QByteArray name;
    };
    const Case cases[] = {{"GBK", QByteArray("\x04\x00\xCE\xC4\xB1\xBE", 6)},
                          {"UTF-8", QByteArray("\x06\x00\xE6\x96\x87\xE6\x9C\xAC", 8)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codePage);
        // Rebuilds the session and dialog with this code page.
        open(CodePage(c.codePage));
        prompts.inputAnswers = {QStringLiteral("  文本 ")};
        prompts.fileAnswers = {QStringLiteral("/t")};
        click(QStringLiteral("cmdNewFileTypeAdd"));
        ASSERT_EQ(session->newFileTypes().rowCount(), 1);
        // The first answer trimmed equals this one, so it counts as a duplicate and is not added.
        prompts.inputAnswers = {QStringLiteral("文本")};
        click(QStringLiteral("cmdNewFileTypeAdd"));
        EXPECT_EQ(prompts.messageTexts().last(), QStringLiteral("此类型已经存在!"));
        ASSERT_TRUE(options->closeDialog());
        EXPECT_EQ(readBytes(typesFile()), QByteArray("\x01\x00", 2) + c.name + QByteArray("\x02\x00/t", 4));
    }
}

// A read-only types file keeps its old bytes. The dialog still closes, the user sees one error
// naming the file, and System.log records a failure first.
TEST_F(OptionsWindowTest, UnwritableTypesFileStaysAsItWasAndTheUserIsTold) {
    const QByteArray old =
        serializeNewFileTypes({{QStringLiteral("old"), QStringLiteral("/o")}}, CodePage::utf8());
    writeBytes(typesFile(), old);
    QFile::setPermissions(typesFile(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    // The list is emptied so that closing has to try writing something different.
    session->newFileTypes().setTypes({});

    EXPECT_TRUE(options->closeDialog());
    EXPECT_FALSE(options->isVisible()) << "the dialog still closes";
    EXPECT_EQ(readBytes(typesFile()), old);
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_EQ(prompts.shown.first().title, QStringLiteral("错误"));
    EXPECT_TRUE(prompts.shown.first().text.contains(QStringLiteral("NewFileType.cfg")));
    EXPECT_TRUE(
        logMessages(installation.logFolder() + QStringLiteral("/System.log")).first().startsWith("失败 "));
    QFile::setPermissions(typesFile(), QFile::ReadOwner | QFile::WriteOwner);
}

// Import appends to the existing list and counts blank rows. Export ends every row with CR LF.
// With WriteLog on, successes and failures both reach File.log, with failures prefixed "失败 ".
TEST_F(OptionsWindowTest, ImportAndExportReportCountsAndFailures) {
    session->config().WriteLog = kTrue;
    const QString in = dir.filePath(QStringLiteral("in.lst"));
    // There is no final line end, and the blank middle line still counts as a keyword.
    writeBytes(in, "a.exe\r\n\r\nb.exe");
    session->fileScanList().setStringList({QStringLiteral("old")});
    prompts.fileAnswers = {in};
    child<QAction>(QStringLiteral("mnuFileScanImport"))->trigger();
    EXPECT_EQ(session->fileScanList().stringList(), (QStringList{"old", "a.exe", "", "b.exe"}));
    EXPECT_EQ(prompts.messageTexts(), QStringList{"导入成功!共计导入了 3 个关键字."});
    EXPECT_EQ(prompts.shown.first().kind, pw::testing::ShownPrompt::OpenFile);
    EXPECT_EQ(prompts.shown.first().title, QStringLiteral("导入列表"));
    EXPECT_EQ(logMessages(fileLog()), QStringList{"导入成功!共计导入了 3 个关键字."});

    const QString out = dir.filePath(QStringLiteral("out.lst"));
    prompts.fileAnswers = {out};
    child<QAction>(QStringLiteral("mnuFileScanExport"))->trigger();
    EXPECT_EQ(readBytes(out), QByteArray("old\r\na.exe\r\n\r\nb.exe\r\n"));
    EXPECT_EQ(prompts.messageTexts().last(), QStringLiteral("导出成功!共计导出了 4 个关键字."));

    // Each failure shows two prompts, the file prompt and then its error, giving four in all.
    prompts.shown.clear();
    prompts.fileAnswers = {dir.filePath(QStringLiteral("missing.lst"))};
    child<QAction>(QStringLiteral("mnuFileScanImport"))->trigger();
    prompts.fileAnswers = {dir.filePath(QStringLiteral("no/folder/out.lst"))};
    child<QAction>(QStringLiteral("mnuFileScanExport"))->trigger();
    ASSERT_EQ(prompts.shown.size(), 4);
    EXPECT_EQ(prompts.shown.at(1).title, QStringLiteral("错误"));
    EXPECT_TRUE(prompts.shown.at(1).text.startsWith(QStringLiteral("导入失败!")));
    EXPECT_EQ(prompts.shown.at(3).icon, MessageIcon::Critical);
    EXPECT_TRUE(prompts.shown.at(3).text.startsWith(QStringLiteral("导出失败!")));
    const QStringList log = logMessages(fileLog());
    ASSERT_EQ(log.size(), 4);
    EXPECT_TRUE(log.at(2).startsWith(QStringLiteral("失败 导入失败!")));
    EXPECT_TRUE(log.at(3).startsWith(QStringLiteral("失败 导出失败!")));
    // The failed import left the four rows as they were.
    EXPECT_EQ(session->fileScanList().rowCount(), 4);
}

// Add trims each answer. Edit asks once per selected row, in row order, and stops at an empty
// answer. Delete, once confirmed, removes every selected row.
TEST_F(OptionsWindowTest, KeywordsAreAddedEditedAndDeleted) {
    auto* list = child<QListView>(QStringLiteral("lstFileScanList"));
    prompts.inputAnswers = {QStringLiteral("  a.exe "), QStringLiteral("b.exe"), QStringLiteral("c.exe")};
    for (int i = 0; i < 3; ++i)
        click(QStringLiteral("cmdFileScanAdd"));
    EXPECT_EQ(session->fileScanList().stringList(), (QStringList{"a.exe", "b.exe", "c.exe"}));

    list->selectionModel()->select(session->fileScanList().index(0), QItemSelectionModel::Select);
    list->selectionModel()->select(session->fileScanList().index(2), QItemSelectionModel::Select);
    // x.exe replaces row 0. The empty answer for row 2 stops the edit, so c.exe stays.
    prompts.inputAnswers = {QStringLiteral("x.exe"), QString()};
    click(QStringLiteral("cmdFileScanEdit"));
    EXPECT_EQ(session->fileScanList().stringList(), (QStringList{"x.exe", "b.exe", "c.exe"}))
        << "an empty answer stops with the rest unchanged";

    prompts.messageAnswers = {MessageAnswer::Ok};
    // Rows 0 and 2 are still selected, so both go and only b.exe remains.
    click(QStringLiteral("cmdFileScanDel"));
    EXPECT_EQ(session->fileScanList().stringList(), QStringList{"b.exe"});
}

// Restoring asks for confirmation and then the password. A wrong password changes nothing. The
// right one returns the record, scan list and new file types to their defaults and refreshes the
// controls, but leaves the restore ticks as they were.
TEST_F(OptionsWindowTest, RestoreFromThePageAsksForThePassword) {
    session->config().StartPassword = startuppassword::hash(QStringLiteral("pw"));
    session->config().AutoPlay = kTrue;
    session->fileScanList().setStringList({QStringLiteral("a")});
    // Selecting the Restore page shows the stacked page fraOption8.
    options->selectPage(OptionsPage::Restore);
    EXPECT_EQ(child<QStackedWidget>(QStringLiteral("fraOptions"))->currentWidget()->objectName(),
              QStringLiteral("fraOption8"));
    child<QCheckBox>(QStringLiteral("chkReConfigsSel"))->click();
    // The select-all tick ticks each restore box. Box 6 is checked here as evidence.
    EXPECT_TRUE(child<QCheckBox>(QStringLiteral("chkReConfigs6"))->isChecked());

    prompts.messageAnswers = {MessageAnswer::Ok};
    // The answer differs from the password only in case, and it is rejected.
    prompts.inputAnswers = {QStringLiteral("PW")};
    click(QStringLiteral("cmdReOptions"));
    EXPECT_EQ(prompts.messageTexts(), (QStringList{"确定要还原设置吗?", "密码错误!"}));
    EXPECT_EQ(session->config().AutoPlay, kTrue);
    EXPECT_EQ(session->fileScanList().rowCount(), 1);
    EXPECT_FALSE(child<QWidget>(QStringLiteral("pbReConfigs"))->isVisible());

    prompts.shown.clear();
    prompts.messageAnswers = {MessageAnswer::Ok};
    prompts.inputAnswers = {QStringLiteral("pw")};
    click(QStringLiteral("cmdReOptions"));
    EXPECT_EQ(prompts.messageTexts(), (QStringList{"确定要还原设置吗?", "设置还原成功!"}));
    EXPECT_EQ(session->config().AutoPlay, kFalse);
    EXPECT_TRUE(session->config().StartPassword.isEmpty());
    EXPECT_EQ(session->fileScanList().rowCount(), 0);
    // Nine rows come from the default types.
    EXPECT_EQ(session->newFileTypes().rowCount(), 9);
    EXPECT_FALSE(child<QCheckBox>(QStringLiteral("checkAutoPlay"))->isChecked())
        << "controls show the record";
    EXPECT_TRUE(child<QCheckBox>(QStringLiteral("chkReConfigs3"))->isChecked()) << "the ticks stay";
}

// Only log restoring is ticked, so both log files are emptied while the record and the scan list
// keep their values. Tick 0 is cleared after the clear runs.
TEST_F(OptionsWindowTest, ClearingTheLogsRestoresOnlyTheLogs) {
    session->config().WriteLog = kTrue;
    // WriteLog is on, so these two writes give one entry to each of the logs checked empty below.
    session->log().write(QStringLiteral("x"), LogKind::FileOperation);
    session->log().write(QStringLiteral("y"), LogKind::Software);
    session->config().AutoPlay = kTrue;
    session->fileScanList().setStringList({QStringLiteral("a")});
    child<QCheckBox>(QStringLiteral("chkReConfigs0"))->click();
    child<QCheckBox>(QStringLiteral("chkReConfigs1"))->click();
    prompts.messageAnswers = {MessageAnswer::Ok};
    click(QStringLiteral("cmdClearLog"));
    EXPECT_EQ(prompts.messageTexts(), (QStringList{"确定要还原设置吗?", "设置还原成功!"}));
    EXPECT_TRUE(readBytes(fileLog()).isEmpty());
    EXPECT_TRUE(readBytes(installation.logFolder() + QStringLiteral("/System.log")).isEmpty());
    EXPECT_EQ(session->config().AutoPlay, kTrue);
    EXPECT_EQ(session->fileScanList().rowCount(), 1);
    EXPECT_FALSE(child<QCheckBox>(QStringLiteral("chkReConfigs0"))->isChecked());
}

// With no password set, two answers set one. Once one is set, a wrong first answer stops with a
// message and leaves the stored hash as it was.
TEST_F(OptionsWindowTest, PasswordButtonAndAntivirusBrowse) {
    prompts.inputAnswers = {QStringLiteral("k"), QStringLiteral("k")};
    click(QStringLiteral("cmdSetPassword"));
    EXPECT_TRUE(startuppassword::matches(session->config().StartPassword, QStringLiteral("k")));
    prompts.inputAnswers = {QStringLiteral("wrong")};
    click(QStringLiteral("cmdSetPassword"));
    EXPECT_EQ(prompts.messageTexts(), QStringList{"旧密码错误!"});
    EXPECT_TRUE(startuppassword::matches(session->config().StartPassword, QStringLiteral("k")));

    auto* name = child<QLineEdit>(QStringLiteral("txtAVName"));
    name->setText(QStringLiteral("/kept"));
    // No file answer is queued, so the browse ends cancelled and the box keeps its text.
    click(QStringLiteral("cmdAVBrowse"));
    EXPECT_EQ(name->text(), QStringLiteral("/kept")) << "cancel changes nothing";
    prompts.fileAnswers = {QStringLiteral("/opt/av/scan.exe")};
    click(QStringLiteral("cmdAVBrowse"));
    EXPECT_EQ(name->text(), QStringLiteral("/opt/av/scan.exe"));
    EXPECT_EQ(prompts.shown.last().title, QStringLiteral("浏览文件"));
}

// A page is found by its list entry or caption. Leading spaces and a "(!)" suffix still match,
// while a partial caption gives no page.
TEST(OptionsPages, FoundByEntryOrCaption) {
    const struct {
        const char* name;
        std::optional<OptionsPage> page;
    } cases[] = {{"安全设置", OptionsPage::Security},         {"  新建文件类型", OptionsPage::NewFileTypes},
                 {"新建文件类型", OptionsPage::NewFileTypes}, {"文件扫描(!)", OptionsPage::FileScan},
                 {"还原默认", OptionsPage::Restore},          {"安全", std::nullopt}};
    for (const auto& c : cases)
        EXPECT_EQ(OptionsWindow::pageNamed(QString::fromUtf8(c.name)), c.page) << c.name;
}

// The file list's type icons: on by default, kept beside the settings record so Config.cfg keeps
// its layout, and read back at the next start.
TEST_F(OptionsWindowTest, FileIconsFlagIsKeptInItsOwnFile) {
    // The flag is on by default.
    auto* box = child<QCheckBox>(QStringLiteral("chkShowFileIcons"));
    EXPECT_TRUE(box->isChecked());
    EXPECT_EQ(box->text(), QStringLiteral("在文件列表中显示文件图标"));
    const QByteArray recordBefore = serializeConfig(session->config(), CodePage::utf8());
    box->click();
    EXPECT_FALSE(session->desktop().showFileIcons);
    // Toggling the flag must leave the settings record's bytes unchanged.
    EXPECT_EQ(serializeConfig(session->config(), CodePage::utf8()), recordBefore);
    session->saveSettings();
    // The flag is saved as one line ending in CR LF.
    EXPECT_EQ(pw::testing::readBytes(installation.configPath(QStringLiteral("Desktop.cfg"))),
              "ShowFileIcons=0\r\n");

    AppSession next(installation, CodePage::utf8());
    next.loadSettings();
    EXPECT_FALSE(next.desktop().showFileIcons);

    // Anything else in the file is no reason to lose the default or the flag.
    struct Case {
        QByteArray text;
        bool shown;
    };
    // Spaces around the key and value are tolerated, and a last line without a line end is still
    // read. A value that is not a number, or unreadable bytes, keep the default of shown.
    const Case cases[] = {{"", true},
                          {"ShowFileIcons=1\n", true},
                          {"  ShowFileIcons = 0  \r\n", false},
                          {"ShowFileIcons=maybe\n", true},
                          {"Other=0\nShowFileIcons=0", false},
                          {QByteArray(100, '\xff'), true}};
    for (const Case& c : cases)
        EXPECT_EQ(pw::core::DesktopSettings::fromText(c.text).showFileIcons, c.shown) << c.text.toStdString();
}

// Compares 20000 lines with 200000 lines. A time ratio within the linear limit means the cost
// grows no faster than the list.
TEST_F(OptionsWindowTest, KeywordImportAndDeleteGrowLinearlyWithTheList) {
    options->selectPage(OptionsPage::FileScan);
    auto* list = child<QListView>(QStringLiteral("lstFileScanList"));
    const auto writeLines = [&](int count) {
        const QString path = dir.filePath(QStringLiteral("k%1.lst").arg(count));
        QByteArray bytes;
        for (int i = 0; i < count; ++i)
            bytes += "keyword-" + QByteArray::number(i) + ".exe\r\n";
        writeBytes(path, bytes);
        return path;
    };
    const QString small = writeLines(20000), large = writeLines(200000);
    const auto import = [&](const QString& path) {
        session->fileScanList().setStringList({});
        // Views react to the cleared list here, so that work is not counted in the import time.
        QApplication::processEvents();
        prompts.fileAnswers = {path};
        child<QAction>(QStringLiteral("mnuFileScanImport"))->trigger();
        QApplication::processEvents();
    };
    const double importRatio = pw::test::growthRatio([&] { import(small); }, [&] { import(large); }, 5);
    EXPECT_LE(importRatio, pw::test::kLinearGrowthLimit);
    EXPECT_EQ(session->fileScanList().rowCount(), 200000);

    // Every other row of the first half selected, then deleted; the list is imported afresh
    // before each round, outside the time taken.
    const auto deleteHalf = [&](int count) {
        QItemSelection rows;
        // Selects rows 0, 2 and so on up to count/2. For 20000 rows that is 5000 rows, rows 0 to
        // 9998.
        for (int row = 0; row < count / 2; row += 2)
            rows.select(session->fileScanList().index(row), session->fileScanList().index(row));
        list->selectionModel()->select(rows, QItemSelectionModel::ClearAndSelect);
        prompts.messageAnswers = {MessageAnswer::Ok};
        click(QStringLiteral("cmdFileScanDel"));
        QApplication::processEvents();
    };
    double smallBest = 1e300, largeBest = 1e300;
    for (int round = 0; round < 3; ++round) {
        for (const auto& [path, count, best] :
             {std::tuple{small, 2000, &smallBest}, {large, 20000, &largeBest}}) {
            // mid(0, 0) empties the list before the fresh import.
            session->fileScanList().setStringList(session->fileScanList().stringList().mid(0, 0));
            prompts.fileAnswers = {path};
            child<QAction>(QStringLiteral("mnuFileScanImport"))->trigger();
            // Cut to count rows. The import and this cut happen before timing starts.
            session->fileScanList().setStringList(session->fileScanList().stringList().mid(0, count));
            QApplication::processEvents();
            const double start = pw::test::processSeconds();
            deleteHalf(count);
            *best = std::min(*best, pw::test::processSeconds() - start);
        }
    }
    EXPECT_LE(largeBest / smallBest, pw::test::kLinearGrowthLimit);
    ASSERT_EQ(session->fileScanList().rowCount(), 20000 - 5000);
    // The even rows below 10000 were deleted, leaving keyword-1 to keyword-9999 at positions 0 to
    // 4999. Position 5000 is therefore keyword-10000, the first row left untouched.
    EXPECT_EQ(session->fileScanList().stringList().at(0), QStringLiteral("keyword-1.exe"));
    EXPECT_EQ(session->fileScanList().stringList().at(5000), QStringLiteral("keyword-10000.exe"));
}
