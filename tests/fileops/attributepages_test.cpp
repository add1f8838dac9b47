// The "属性" pages in the real main window: attributes, names, dates and ID3 tags on files.
#include "browser/ui/fileinfopanel.h"
#include "browser/ui/mainwindow.h"
#include "core/taglibmediatags.h"
#include "core/ui/jobrunner.h"
#include "fileops/ui/attributepages.h"
#include "support/accessiblenames.h"
#include "support/faultyfilesystem.h"
#include "support/gatedfilesystem.h"
#include "support/mainwindowfixture.h"
#include "support/qtwait.h"
#include "support/recordingprogressbox.h"
#include "support/squeezedcontrols.h"
#include "support/testfiles.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyleFactory>
#include <QTabWidget>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace pw;
using common::MessageAnswer;
using core::Id3v1Tag;
using pw::testing::readBytes;
using pw::testing::writeBytes;

namespace {

// The real tags, whose n-th write from the gate's setting waits until let go.
class GatedTags : public core::TagLibMediaTags {
public:
    // The gate counts every write through this object. The default of -1 never matches, because
    // the count starts at 1.
    void gateAt(int n) { m_gate = n; }
    bool write(const QString& path, const Id3v1Tag& tag, QString* error = nullptr) const override {
        // The n-th write raises reached and spins until letGo, which holds a job at a known file
        // while the test acts.
        if (++m_writes == m_gate) {
            reached = true;
            while (!letGo)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return TagLibMediaTags::write(path, tag, error);
    }
    // reached is mutable because write is const.
    mutable std::atomic_bool reached{false};
    std::atomic_bool letGo{false};

private:
    mutable std::atomic_int m_writes{0};
    std::atomic_int m_gate{-1};
};

// Every test runs twice, once for each code page given to the fixture.
class AttributePagesTest : public pw::testing::MainWindowFixture,
                           public ::testing::WithParamInterface<const char*> {
protected:
    AttributePagesTest() : MainWindowFixture(common::CodePage(GetParam())) {}

    void SetUp() override {
        makeFolders({"files"});
        files = dir.filePath(QStringLiteral("files"));
        // Logging is switched on so that tests can read the lines the commands write through
        // fileLog.
        session.config().WriteLog = core::kTrue;
    }
    // Each file's content starts with its own name followed by 200 bytes of 0x01. After a rename,
    // the leading bytes show which file a name now holds; "2.txt" is therefore 205 bytes long.
    void open(const QStringList& names) {
        for (const QString& name : names)
            writeBytes(path(name), name.toUtf8() + QByteArray(200, '\x01'));
        openWindow(&fs, &progress);
        // The panel uses the gated tags, so tests can pause and read ID3 writes.
        panel = browser::installFileInformation(*window, tags);
        fileops::installAttributePages(*window, *panel);
        ASSERT_TRUE(window->goToFolder(files));
    }
    QString path(const QString& name) const { return files + QLatin1Char('/') + name; }
    void select(const QStringList& names, const QString& current) {
        browser::FileListModel& list = window->browser().files();
        list.setSelection([&](int row, bool) { return names.contains(list.name(row)); });
        // The current row is cleared first, so setting it again counts as a change even when
        // current was already the current row.
        window->browser().setCurrentRow(-1);
        window->browser().setCurrentRow(list.rowOf(current));
    }
    template <typename T> T* child(const QString& name) const {
        T* found = window->findChild<T*>(name);
        // A missing control is reported with its object name, but null is still returned.
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }
    // Clicks and waits for the work the click started beside the window.
    void click(const char* name) const {
        child<QPushButton>(QString::fromLatin1(name))->click();
        // The wait lets work that the click started beside the window finish before the checks.
        PW_TRY_EXPECT(!core::windowJobs(window.get()).isBusy());
    }
    // Only files on disk, sorted by name, independent of the list's order.
    QStringList folderNames() const { return QDir(files).entryList(QDir::Files, QDir::Name); }

    pw::testing::FaultyFileSystem fs;
    pw::testing::RecordingProgressBox progress;
    // The tags are declared before panel, which holds a pointer into the window built from them.
    GatedTags tags;
    browser::FileInfoPanel* panel = nullptr;
    QString files;
};

INSTANTIATE_TEST_SUITE_P(CodePages, AttributePagesTest, ::testing::Values("UTF-8", "GBK"));

TEST_P(AttributePagesTest, EveryControlHasANameAScreenReaderCanSay) {
    open({QStringLiteral("a.mp3")});
    EXPECT_EQ(pw::testing::unnamedControls(window.get()), QStringList());
}

// The Fusion style with a dark palette and a font half as large again: the date and time
// boxes, the find box's grey hint and every other control keep the height their text needs.
TEST_P(AttributePagesTest, NothingIsSqueezedInAnotherStyleAndALargerFont) {
    // The application's font, palette and style are saved first, so they can be put back at the
    // end.
    const QFont font = QApplication::font();
    const QPalette palette = QApplication::palette();
    const QString style = QApplication::style()->name();
    QFont larger = font;
    larger.setPointSizeF(font.pointSizeF() * 1.5);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QPalette dark = QApplication::style()->standardPalette();
    for (const auto role : {QPalette::Window, QPalette::Button, QPalette::Base})
        dark.setColor(role, QColor(0x30, 0x30, 0x30));
    for (const auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        dark.setColor(role, QColor(0xe0, 0xe0, 0xe0));
    QApplication::setPalette(dark);
    QApplication::setFont(larger);

    open({QStringLiteral("a.mp3")});
    window->show();
    // The second tab is shown, so the controls on that page are laid out before being measured.
    window->findChild<QTabWidget*>(QStringLiteral("tbsFileFun"))->setCurrentIndex(1);
    QApplication::processEvents();
    EXPECT_EQ(pw::testing::squeezedControls(window.get()), QStringList());

    // The window is destroyed before the look is restored, so later tests start with the saved
    // font, palette and style.
    window.reset();
    QApplication::setFont(font);
    QApplication::setPalette(palette);
    QApplication::setStyle(QStyleFactory::create(style));
}

TEST_P(AttributePagesTest, BoxesAndNumberFollowTheFileAndTheUser) {
    open({QStringLiteral("a.txt"), QStringLiteral("b.txt")});
    // 35 is 32 plus 3, so the first three boxes are checked and the last is not.
    ASSERT_TRUE(fs.setAttributes(path(QStringLiteral("b.txt")), 35));
    select({QStringLiteral("b.txt")}, QStringLiteral("b.txt"));
    auto* number = child<QLineEdit>(QStringLiteral("txtFileAttrNum"));
    QCheckBox* boxes[4];
    for (int i = 0; i < 4; ++i)
        boxes[i] = child<QCheckBox>(QStringLiteral("chkFileAttr%1").arg(i));
    EXPECT_EQ(child<QLineEdit>(QStringLiteral("txtFileName"))->text(), QStringLiteral("b.txt"));
    EXPECT_TRUE(boxes[0]->isChecked() && boxes[1]->isChecked() && boxes[2]->isChecked());
    EXPECT_FALSE(boxes[3]->isChecked());
    EXPECT_EQ(number->text(), QStringLiteral("35"));

    select({QStringLiteral("a.txt")}, QStringLiteral("a.txt"));
    EXPECT_EQ(number->text(), QStringLiteral("0"));
    // The boxes add up in the number field: boxes two and three give 3, and the first and last add
    // 32 and 4 for 39.
    boxes[1]->click();
    boxes[2]->click();
    EXPECT_EQ(number->text(), QStringLiteral("3"));
    boxes[0]->click();
    boxes[3]->click();
    EXPECT_EQ(number->text(), QStringLiteral("39"));

    // Typed key by key the number stands as typed; it is corrected when focus leaves.
    for (const auto& [typed, kept] : std::initializer_list<std::pair<const char*, const char*>>{
             {"x", "0"}, {"1.5", "1"}, {"-", "0"}, {"-3", "-3"}, {"3.", "3"}}) {
        number->clear();
        QTest::keyClicks(number, QString::fromLatin1(typed));
        EXPECT_EQ(number->text(), QString::fromLatin1(typed));
        QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
        // The focus-out is sent straight to the box, which applies the correction without moving
        // real focus.
        QCoreApplication::sendEvent(number, &leave);
        EXPECT_EQ(number->text(), QString::fromLatin1(kept)) << typed;
    }
    // Applied without leaving the box, the typed number is taken corrected.
    number->clear();
    // "1.9" is taken as 1 when applied, and the low three bits of the stored attributes equal 1.
    QTest::keyClicks(number, QStringLiteral("1.9"));
    click("cmdFileSetInfo");
    EXPECT_EQ(number->text(), QStringLiteral("1"));
    EXPECT_EQ(fs.attributes(path(QStringLiteral("a.txt"))).value_or(0) & 7, 1);
    // A number this large is refused with an error message.
    number->setText(QStringLiteral("99999"));
    click("cmdFileSetInfo");
    EXPECT_EQ(prompts.shown.last().text, QStringLiteral("错误的属性值!"));

    // Keeping the name turns off the name field and its paste-from-clipboard button.
    child<QCheckBox>(QStringLiteral("chkDoNotReFileName"))->click();
    EXPECT_FALSE(child<QLineEdit>(QStringLiteral("txtFileName"))->isEnabled());
    EXPECT_FALSE(child<QPushButton>(QStringLiteral("cmdFileNameFromClipBoard"))->isEnabled());

    // "批量重命名(&M)" loads the batch rename window over the main window.
    QString opened;
    // The batch rename window is modal and would block the click. The timer polls every 20 ms,
    // records the modal window's object name and closes it.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&opened] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            opened = modal->objectName();
            modal->close();
        }
    });
    closer.start(20);
    click("cmdReFileNames");
    PW_TRY_EXPECT_EQ(opened, QStringLiteral("frmReFileNames"));
}

TEST_P(AttributePagesTest, SingleFileIsRenamedAndGetsTheNumber) {
    open({QStringLiteral("a.txt"), QStringLiteral("taken.txt")});
    select({QStringLiteral("a.txt")}, QStringLiteral("a.txt"));
    auto* name = child<QLineEdit>(QStringLiteral("txtFileName"));
    auto* number = child<QLineEdit>(QStringLiteral("txtFileAttrNum"));

    // Names with a forbidden character or no name at all are refused, and both files keep their
    // names.
    name->setText(QStringLiteral("a?b.txt"));
    click("cmdFileSetInfo");
    EXPECT_EQ(prompts.shown.last().text,
              QStringLiteral("文件名不能包含下列任何字符之一:\n\r\n\r\\  /  :  *  ?  \"  <  >  |"));
    name->clear();
    click("cmdFileSetInfo");
    EXPECT_EQ(prompts.shown.last().text, QStringLiteral("请输入文件名!"));
    EXPECT_EQ(folderNames(), (QStringList{"a.txt", "taken.txt"}));

    // Onto an existing name: refused, both files as they were, flags kept.
    ASSERT_TRUE(fs.setAttributes(path(QStringLiteral("a.txt")), 32));
    select({QStringLiteral("a.txt")}, QStringLiteral("a.txt"));
    name->setText(QStringLiteral("taken.txt"));
    number->setText(QStringLiteral("1"));
    click("cmdFileSetInfo");
    EXPECT_TRUE(prompts.shown.last().text.startsWith(QStringLiteral("设置失败!\n")));
    EXPECT_EQ(readBytes(path(QStringLiteral("taken.txt"))).left(9), QByteArray("taken.txt"));
    EXPECT_EQ(fs.attributes(path(QStringLiteral("a.txt"))), 32);
    EXPECT_EQ(fileLog().last(), QStringLiteral("错误 文件属性修改."));

    // A flag the file system cannot keep is a refused change too.
    name->setText(QStringLiteral("a.txt"));
    // 16 is refused by the file system here, so the attributes still read 32.
    number->setText(QStringLiteral("16"));
    click("cmdFileSetInfo");
    EXPECT_TRUE(prompts.shown.last().text.startsWith(QStringLiteral("设置失败!\n")));
    EXPECT_EQ(fs.attributes(path(QStringLiteral("a.txt"))), 32);

    name->setText(QStringLiteral("新名字.txt"));
    number->setText(QStringLiteral("1"));
    // A valid new name with number 1 renames the file, sets its flags, and moves the current row
    // to the new name.
    click("cmdFileSetInfo");
    EXPECT_EQ(folderNames(), (QStringList{"taken.txt", "新名字.txt"}));
    EXPECT_EQ(fs.attributes(path(QStringLiteral("新名字.txt"))), 1);
    EXPECT_EQ(fileLog().last(), QStringLiteral("完成 文件属性修改."));
    EXPECT_EQ(window->browser().currentName(), QStringLiteral("新名字.txt"));
}

TEST_P(AttributePagesTest, SeveralFilesAreNumberedInListOrderAndStopAtAnExistingName) {
    open({QStringLiteral("x1.MP3"), QStringLiteral("x2.mp3"), QStringLiteral("x3.mp3")});
    select({QStringLiteral("x1.MP3"), QStringLiteral("x2.mp3"), QStringLiteral("x3.mp3")},
           QStringLiteral("x1.MP3"));
    // Three files are numbered in list order, and the lowercased extension comes from the typed
    // name.
    child<QLineEdit>(QStringLiteral("txtFileName"))->setText(QStringLiteral("Song.MP3"));
    prompts.messageAnswers = {MessageAnswer::Ok};
    click("cmdFileSetInfo");
    EXPECT_EQ(prompts.shown.first().text,
              QStringLiteral("选择了多个文件,将进行按照文件顺序进行编号.继续吗?"));
    EXPECT_EQ(folderNames(), (QStringList{"Song (1).mp3", "Song (2).mp3", "Song (3).mp3"}));
    // Song (2).mp3 begins with "x2.mp3", so it is the second file in the list.
    EXPECT_EQ(readBytes(path(QStringLiteral("Song (2).mp3"))).left(6), QByteArray("x2.mp3"));
    EXPECT_EQ(fileLog().last(), QStringLiteral("完成 文件属性修改."));

    // "Song (2).mp3" already there and not selected: the command stops at it.
    writeBytes(path(QStringLiteral("p.mp3")), "p");
    writeBytes(path(QStringLiteral("q.mp3")), "q");
    writeBytes(path(QStringLiteral("r.mp3")), "r");
    // The list is refreshed after each change on disk so that it matches the folder.
    window->refreshLists();
    // Only Song (2).mp3 remains. p becomes Song (1).mp3, but q would need the name already taken,
    // so the run stops there and leaves q and r alone.
    QFile::rename(path(QStringLiteral("Song (1).mp3")), path(QStringLiteral("z1.mp3")));
    QFile::rename(path(QStringLiteral("Song (3).mp3")), path(QStringLiteral("z3.mp3")));
    window->refreshLists();
    select({QStringLiteral("p.mp3"), QStringLiteral("q.mp3"), QStringLiteral("r.mp3")},
           QStringLiteral("p.mp3"));
    child<QLineEdit>(QStringLiteral("txtFileName"))->setText(QStringLiteral("Song.mp3"));
    prompts.shown.clear();
    prompts.messageAnswers = {MessageAnswer::Ok};
    click("cmdFileSetInfo");
    // Two messages are shown: the numbering question and the failure.
    ASSERT_EQ(prompts.shown.size(), 2);
    EXPECT_TRUE(prompts.shown[1].text.startsWith(QStringLiteral("设置失败!\n")));
    EXPECT_EQ(readBytes(path(QStringLiteral("Song (2).mp3"))).left(6), QByteArray("x2.mp3"));
    EXPECT_EQ(readBytes(path(QStringLiteral("Song (1).mp3"))), QByteArray("p"));
    EXPECT_EQ(readBytes(path(QStringLiteral("q.mp3"))), QByteArray("q"));
    EXPECT_EQ(readBytes(path(QStringLiteral("r.mp3"))), QByteArray("r"));
    EXPECT_EQ(fileLog().last(), QStringLiteral("错误 文件属性修改."));

    // Cancel changes nothing.
    select({QStringLiteral("q.mp3"), QStringLiteral("r.mp3")}, QStringLiteral("q.mp3"));
    // Answering the numbering question with Cancel leaves every file in place.
    prompts.messageAnswers = {MessageAnswer::Cancel};
    click("cmdFileSetInfo");
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("q.mp3"))));
}

TEST_P(AttributePagesTest, DatesAreWrittenAndReadBack) {
    open({QStringLiteral("a.txt"), QStringLiteral("b.txt")});
    select({QStringLiteral("a.txt")}, QStringLiteral("a.txt"));
    const QDateTime modified(QDate(2001, 2, 3), QTime(4, 5, 6), Qt::LocalTime);
    const QDateTime accessed(QDate(2002, 7, 8), QTime(21, 22, 23), Qt::LocalTime);
    child<QDateEdit>(QStringLiteral("dtpFileDate1"))->setDate(modified.date());
    child<QTimeEdit>(QStringLiteral("dtpFileTime1"))->setTime(modified.time());
    child<QDateEdit>(QStringLiteral("dtpFileDate2"))->setDate(accessed.date());
    child<QTimeEdit>(QStringLiteral("dtpFileTime2"))->setTime(accessed.time());
    // Applying the dates shows a progress box captioned 文件日期修改 and closes it, and both times read
    // back exactly as set.
    click("cmdFileDate");
    EXPECT_EQ(prompts.shown.last().text, QStringLiteral("设置成功!"));
    EXPECT_EQ(progress.events.first().caption, QStringLiteral("文件日期修改"));
    EXPECT_FALSE(progress.isShown());
    std::optional<platform::FileFacts> facts = fs.fileFacts(path(QStringLiteral("a.txt")));
    ASSERT_TRUE(facts.has_value());
    EXPECT_EQ(facts->modified, modified);
    EXPECT_EQ(facts->accessed, accessed);
    EXPECT_EQ(fileLog().last(), QStringLiteral("完成 文件日期修改."));

    // "全部相同": every row takes row 0, over both selected files once confirmed.
    child<QCheckBox>(QStringLiteral("chkFileDateSame"))->click();
    EXPECT_FALSE(child<QDateEdit>(QStringLiteral("dtpFileDate2"))->isEnabled());
    const QDateTime same(QDate(1999, 12, 31), QTime(23, 59, 58), Qt::LocalTime);
    child<QDateEdit>(QStringLiteral("dtpFileDate0"))->setDate(same.date());
    child<QTimeEdit>(QStringLiteral("dtpFileTime0"))->setTime(same.time());
    // Row 0 is set again once b.txt is current, so the value applied is the one chosen here
    // whatever the selection loaded.
    select({QStringLiteral("a.txt"), QStringLiteral("b.txt")}, QStringLiteral("b.txt"));
    child<QDateEdit>(QStringLiteral("dtpFileDate0"))->setDate(same.date());
    child<QTimeEdit>(QStringLiteral("dtpFileTime0"))->setTime(same.time());
    prompts.shown.clear();
    prompts.messageAnswers = {MessageAnswer::Ok};
    click("cmdFileDate");
    // Several selected files are confirmed once, and both then take row 0 for modified and
    // accessed alike.
    EXPECT_EQ(prompts.shown.first().text, QStringLiteral("你选择了多个文件,是否继续?"));
    for (const char* name : {"a.txt", "b.txt"}) {
        facts = fs.fileFacts(path(QString::fromLatin1(name)));
        EXPECT_EQ(facts->modified, same) << name;
        EXPECT_EQ(facts->accessed, same) << name;
    }

    // A file that vanished is reported, not passed over.
    QFile::remove(path(QStringLiteral("b.txt")));
    prompts.messageAnswers = {MessageAnswer::Ok};
    click("cmdFileDate");
    EXPECT_TRUE(prompts.shown.last().text.startsWith(QStringLiteral("修改失败!\n")));
    EXPECT_EQ(fileLog().last(), QStringLiteral("错误 文件日期修改."));
}

TEST_P(AttributePagesTest, RenameCommandNeverReplaces) {
    open({QStringLiteral("a.txt"), QStringLiteral("b.txt")});
    select({QStringLiteral("a.txt")}, QStringLiteral("a.txt"));
    // The prompt starts with the current name, and renaming onto an existing file is refused,
    // leaving b.txt as it was.
    prompts.inputAnswers = {QStringLiteral("b.txt")};
    window->command(QStringLiteral("mnuFileReName"))->trigger();
    EXPECT_EQ(prompts.shown.first().initial, QStringLiteral("a.txt"));
    EXPECT_TRUE(prompts.shown.last().text.startsWith(QStringLiteral("重命名失败!\n")));
    EXPECT_EQ(readBytes(path(QStringLiteral("b.txt"))).left(5), QByteArray("b.txt"));
    EXPECT_TRUE(fileLog().last().startsWith(QStringLiteral("失败 文件重命名 ")));

    // Spaces around the typed name are trimmed, and the current row follows the renamed file.
    prompts.inputAnswers = {QStringLiteral("  c.txt  ")};
    window->command(QStringLiteral("mnuFileReName"))->trigger();
    EXPECT_EQ(folderNames(), (QStringList{"b.txt", "c.txt"}));
    EXPECT_EQ(fileLog().last(), QStringLiteral("成功 文件重命名"));
    EXPECT_EQ(window->browser().currentName(), QStringLiteral("c.txt"));

    // With a current row but no selection, the command refuses with a message.
    select({}, QStringLiteral("c.txt"));
    window->command(QStringLiteral("mnuFileReName"))->trigger();
    EXPECT_EQ(prompts.shown.last().text, QStringLiteral("没有选中任何文件!"));
}

TEST_P(AttributePagesTest, Id3RoundTripThroughTheTab) {
    open({QStringLiteral("Song.MP3"), QStringLiteral("other.mp3")});
    // other.mp3 gets genre 200, which no list entry carries.
    ASSERT_TRUE(tags.write(path(QStringLiteral("other.mp3")), {QStringLiteral("O"), {}, {}, {}, {}, 200}));
    select({QStringLiteral("Song.MP3")}, QStringLiteral("Song.MP3"));
    auto* genre = child<QComboBox>(QStringLiteral("cbFileAttrID3"));
    // The list holds 149 entries, and entry 148 is written as genre 255.
    EXPECT_EQ(genre->count(), 149);
    const QString texts[4] = {QStringLiteral("晴天"), QStringLiteral("周杰伦"), QStringLiteral("叶惠美"),
                              QStringLiteral("2003")};
    for (int i = 0; i < 4; ++i)
        child<QLineEdit>(QStringLiteral("txtFileAttrID3%1").arg(i))->setText(texts[i]);
    child<QPlainTextEdit>(QStringLiteral("txtFileAttrID34"))->setPlainText(QStringLiteral("一首歌"));
    genre->setCurrentIndex(148);
    click("cmdID3Set");
    const QString songPath = path(QStringLiteral("Song.MP3"));
    EXPECT_EQ(prompts.shown.last().text,
              QStringLiteral("文件 ") + songPath + QStringLiteral(" ID3信息设置成功!"));
    EXPECT_EQ(fileLog().last(), QStringLiteral("文件 ") + songPath + QStringLiteral(" ID3信息设置成功"));
    EXPECT_EQ(tags.read(songPath), std::optional<Id3v1Tag>({texts[0], texts[1], texts[2], texts[3],
                                                            QStringLiteral("一首歌"), 255}));

    // A genre byte no entry carries leaves the list where it was; "重置" reads the file again.
    genre->setCurrentIndex(13);
    select({QStringLiteral("other.mp3")}, QStringLiteral("other.mp3"));
    EXPECT_EQ(genre->currentIndex(), 13);
    EXPECT_EQ(child<QLineEdit>(QStringLiteral("txtFileAttrID30"))->text(), QStringLiteral("O"));
    select({QStringLiteral("Song.MP3")}, QStringLiteral("Song.MP3"));
    child<QLineEdit>(QStringLiteral("txtFileAttrID30"))->setText(QStringLiteral("edited"));
    // Reset rereads Song.MP3, replacing the edited title, and genre 255 shows as None again.
    click("cmdID3Reset");
    EXPECT_EQ(child<QLineEdit>(QStringLiteral("txtFileAttrID30"))->text(), texts[0]);
    EXPECT_EQ(genre->currentText(), QStringLiteral("None"));
    EXPECT_TRUE(
        child<QLabel>(QStringLiteral("lblFileInfo1"))->text().contains(QStringLiteral("  流派:None")));
}

TEST_P(AttributePagesTest, BatchTaggingAsksAboutOtherFilesAndReportsRefusedWrites) {
    open({QStringLiteral("1.mp3"), QStringLiteral("2.txt"), QStringLiteral("3.MP3"), QStringLiteral("4.doc"),
          QStringLiteral("5.mp3")});
    select({QStringLiteral("1.mp3"), QStringLiteral("2.txt"), QStringLiteral("3.MP3"),
            QStringLiteral("4.doc"), QStringLiteral("5.mp3")},
           QStringLiteral("1.mp3"));
    // Entry 17 is written as genre 17.
    child<QLineEdit>(QStringLiteral("txtFileAttrID30"))->setText(QStringLiteral("Same"));
    child<QComboBox>(QStringLiteral("cbFileAttrID3"))->setCurrentIndex(17);
    // Retry asks again about 2.txt, and Ignore moves past 2.txt and then 4.doc. That gives three
    // not-MP3 messages before the success summary.
    prompts.messageAnswers = {MessageAnswer::Retry, MessageAnswer::Ignore, MessageAnswer::Ignore};
    click("cmdID3SetAll");
    EXPECT_EQ(prompts.messageTexts(), (QStringList{"文件 2.txt 不是MP3文件.", "文件 2.txt 不是MP3文件.",
                                                   "文件 4.doc 不是MP3文件.", "ID3信息批量设置成功!"}));
    for (const char* name : {"1.mp3", "3.MP3", "5.mp3"}) {
        const std::optional<Id3v1Tag> tag = tags.read(path(QString::fromLatin1(name)));
        ASSERT_TRUE(tag.has_value()) << name;
        EXPECT_EQ(tag->title, QStringLiteral("Same"));
        EXPECT_EQ(tag->genre, 17);
    }
    // 205 bytes is the original content, so the text file was not written to.
    EXPECT_EQ(readBytes(path(QStringLiteral("2.txt"))).size(), 205);

    // A read-only file: refused, named, unchanged; the others are written and counted.
    const QByteArray before = readBytes(path(QStringLiteral("3.MP3")));
    // With attributes set to 1, the write is refused. The summary counts 1.mp3 as done and names
    // 3.MP3 with its reason, and 3.MP3 keeps its bytes.
    ASSERT_TRUE(fs.setAttributes(path(QStringLiteral("3.MP3")), 1));
    select({QStringLiteral("1.mp3"), QStringLiteral("3.MP3")}, QStringLiteral("3.MP3"));
    child<QLineEdit>(QStringLiteral("txtFileAttrID30"))->setText(QStringLiteral("Changed"));
    prompts.shown.clear();
    click("cmdID3SetAll");
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_EQ(prompts.shown[0].title, QStringLiteral("错误"));
    EXPECT_TRUE(prompts.shown[0].text.startsWith(
        QStringLiteral("1 个文件的ID3信息设置成功, 下列文件设置失败:\n3.MP3: ")));
    EXPECT_EQ(readBytes(path(QStringLiteral("3.MP3"))), before);
    EXPECT_EQ(tags.read(path(QStringLiteral("1.mp3")))->title, QStringLiteral("Changed"));

    // The current file alone: an error box with the reason and a failure line, no success.
    click("cmdID3Set");
    EXPECT_EQ(prompts.shown.last().title, QStringLiteral("错误"));
    EXPECT_TRUE(prompts.shown.last().text.contains(QStringLiteral(" ID3信息设置失败!\n")));
    EXPECT_TRUE(fileLog().last().startsWith(QStringLiteral("失败 文件 ") + path(QStringLiteral("3.MP3"))));
    EXPECT_EQ(readBytes(path(QStringLiteral("3.MP3"))), before);

    // Nothing but other files: no summary.
    select({QStringLiteral("2.txt")}, QStringLiteral("2.txt"));
    prompts.shown.clear();
    prompts.messageAnswers = {MessageAnswer::Ignore};
    click("cmdID3SetAll");
    EXPECT_EQ(prompts.shown.size(), 1);
    // The single-file command on a non-MP3 file refuses with its own message.
    click("cmdID3Set");
    EXPECT_EQ(prompts.shown.last().text, QStringLiteral("请选择一个MP3文件!"));
}

// 应用属性 over several files runs beside the window, its button waiting; 取消 stops it
// before the next file: the files numbered so far keep their new names, the rest their own.
TEST_P(AttributePagesTest, ApplyingAttributesRunsBesideTheWindowAndStopsAtACancel) {
    const QStringList names{QStringLiteral("1.txt"), QStringLiteral("2.txt"), QStringLiteral("3.txt"),
                            QStringLiteral("4.txt")};
    open(names);
    select(names, QStringLiteral("1.txt"));
    // The gated file system pauses the second rename. It is local to the test, so the window is
    // pointed back at fs before it goes out of scope.
    pw::testing::GatedFileSystem gated;
    window->setFileSystem(&gated);
    gated.gateAt(pw::testing::GatedFileSystem::Call::Rename, 2);
    child<QLineEdit>(QStringLiteral("txtFileName"))->setText(QStringLiteral("x.txt"));
    // A single Ok answers the question about numbering several files.
    prompts.messageAnswers = {MessageAnswer::Ok}; // numbering the files: go on
    child<QPushButton>(QStringLiteral("cmdFileSetInfo"))->click();
    PW_TRY_EXPECT(gated.reached);
    // While the job runs, the apply button is off but the window stays enabled.
    EXPECT_FALSE(child<QPushButton>(QStringLiteral("cmdFileSetInfo"))->isEnabled());
    EXPECT_TRUE(window->isEnabled());
    // The cancel is set while the second rename is held. That rename then finishes, so x (1) and x
    // (2) exist, and 3.txt and 4.txt keep their names.
    core::windowJobs(window.get()).running()->cancel();
    gated.letGo = true;
    PW_TRY_EXPECT(!core::windowJobs(window.get()).isBusy());
    EXPECT_TRUE(child<QPushButton>(QStringLiteral("cmdFileSetInfo"))->isEnabled());
    EXPECT_EQ(folderNames(), (QStringList{"3.txt", "4.txt", "x (1).txt", "x (2).txt"}));
    EXPECT_EQ(fileLog().last(), QStringLiteral("取消 文件属性修改."));
    window->setFileSystem(&fs);
}

// 修改日期 stops before the next file at a cancel, and the log says so.
TEST_P(AttributePagesTest, ACancelledDateChangeStopsBeforeTheNextFile) {
    open({QStringLiteral("a.txt"), QStringLiteral("b.txt")});
    // The flag is already set, so applyFileDates stops before the first file. The date stays, only
    // the cancel line is logged and no progress box stays shown.
    const std::atomic_bool cancelled{true};
    QStringList lines;
    // The seams bundle the file system, prompts, a log sink that collects lines here, the progress
    // box and the cancel flag.
    const fileops::AttributeSeams seams{
        fs, prompts, [&](const QString& line, core::LogKind) { lines << line; }, progress, &cancelled};
    const QDateTime when(QDate(2001, 2, 3), QTime(4, 5, 6), Qt::LocalTime);
    const std::optional<platform::FileFacts> before = fs.fileFacts(path(QStringLiteral("a.txt")));
    ASSERT_TRUE(before.has_value());
    EXPECT_FALSE(fileops::applyFileDates({when, when, when},
                                         {files, QStringLiteral("a.txt"), {QStringLiteral("a.txt")}}, seams));
    EXPECT_EQ(fs.fileFacts(path(QStringLiteral("a.txt")))->modified, before->modified);
    EXPECT_EQ(lines, QStringList{"取消 文件日期修改."});
    EXPECT_FALSE(progress.isShown());
}

// A cancel (the box's 取消) during a batch stops it before the next file: the files tagged so far
// keep their tags, the rest stay as they were, no summary comes, and the log says how far it got.
TEST_P(AttributePagesTest, ACancelledBatchStopsBeforeTheNextFile) {
    const QStringList names{QStringLiteral("1.mp3"), QStringLiteral("2.mp3"), QStringLiteral("3.mp3"),
                            QStringLiteral("4.mp3")};
    open(names);
    select(names, QStringLiteral("1.mp3"));
    child<QLineEdit>(QStringLiteral("txtFileAttrID30"))->setText(QStringLiteral("Same"));
    const QByteArray untouched = readBytes(path(QStringLiteral("3.mp3")));
    prompts.shown.clear();
    // The second tag write is held until letGo. A cancel made meanwhile lets that write finish, so
    // 2.mp3 is tagged.
    tags.gateAt(2);
    child<QPushButton>(QStringLiteral("cmdID3SetAll"))->click();
    PW_TRY_EXPECT(tags.reached);
    EXPECT_FALSE(child<QPushButton>(QStringLiteral("cmdID3SetAll"))->isEnabled());
    core::windowJobs(window.get()).running()->cancel();
    tags.letGo = true;
    PW_TRY_EXPECT(!core::windowJobs(window.get()).isBusy());
    EXPECT_TRUE(child<QPushButton>(QStringLiteral("cmdID3SetAll"))->isEnabled());
    EXPECT_EQ(tags.read(path(QStringLiteral("1.mp3")))->title, QStringLiteral("Same"));
    EXPECT_EQ(tags.read(path(QStringLiteral("2.mp3")))->title, QStringLiteral("Same"));
    EXPECT_EQ(readBytes(path(QStringLiteral("3.mp3"))), untouched);
    // 3.mp3 keeps its bytes and 4.mp3 has no tag, so no write happened after the cancel. The log
    // reports 2 of 4.
    EXPECT_FALSE(tags.read(path(QStringLiteral("4.mp3"))).has_value());
    EXPECT_TRUE(prompts.shown.isEmpty());
    EXPECT_EQ(fileLog().last(), QStringLiteral("取消 ID3信息批量设置 已设置 2/4 个文件"));
    EXPECT_FALSE(progress.isShown());
}

} // namespace
