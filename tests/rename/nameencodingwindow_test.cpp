// The name-encoding converter over a real main window and a folder of files named in raw
// GBK and Big5 bytes, offscreen, driven by object names.
#include "browser/ui/mainwindow.h"
#include "common/filenames.h"
#include "core/jobs/job.h"
#include "core/logwriter.h"
#include "core/platform/posix/posixfilesystem.h"
#include "core/ui/jobrunner.h"
#include "rename/ui/batchrenamewindow.h"
#include "rename/ui/nameencodingwindow.h"
#include "rename/ui/renamecommands.h"
#include "support/accessiblenames.h"
#include "support/bytenames.h"
#include "support/faultyfilesystem.h"
#include "support/gatedfilesystem.h"
#include "support/mainwindowfixture.h"
#include "support/qtwait.h"
#include "support/recordingprogressbox.h"
#include "support/testfiles.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace pw;
using namespace pw::rename;
using common::bytesFromName;
using common::nameFromBytes;

namespace {

// Each constant holds the raw bytes of a name as it would sit on disk, not UTF-8, so the converter
// has something to decode; kGbkChinese and kBig5Chinese carry the same characters in two
// encodings, which lets the encoding box decide which reading is right.
const QByteArray kGbkChinese("\xd6\xd0\xce\xc4.txt");  // 中文.txt
const QByteArray kGbkFile("\xce\xc4\xbc\xfe.txt");     // 文件.txt
const QByteArray kBig5Chinese("\xa4\xa4\xa4\xe5.txt"); // 中文.txt
const QByteArray kGbkFolder("\xd7\xca\xc1\xcf");       // 资料

// The box's 取消, as the user would press it.
class CancellingProgressBox : public pw::testing::RecordingProgressBox {
public:
    // Keeps the cancel callback instead of calling it, so a test can press 取消 at the moment it
    // picks; the delay argument is ignored and the box is recorded as shown at once through the
    // base class's show.
    void showDelayed(const QString& text, const QString& caption, int,
                     std::function<void()> onCancel) override {
        cancel = std::move(onCancel);
        show(text, caption);
    }
    // Stays empty until a job first shows the box, so a test can poll it to learn that the job has
    // reached that point.
    std::function<void()> cancel;
};

// Each test gets a fresh "files" folder, a main window whose jobs report to the cancelling box,
// and helpers that make raw-byte entries, read back what a name holds and drive the converter by
// object name.
class NameEncodingWindowTest : public pw::testing::MainWindowFixture {
protected:
    void SetUp() override {
        makeFolders({"files"});
        files = dir.filePath(QStringLiteral("files"));
        // Logging is turned on so that fileLog() can be compared with the lines each rename
        // writes; auto-saving the rename settings is off so one test leaves nothing for the next.
        session.config().AutoSaveRenConfig = core::kFalse;
        session.config().WriteLog = core::kTrue;
        openWindow(nullptr, &progress);
    }
    void TearDown() override {
        // Both windows have the main window as Qt parent, so they are destroyed here, before the
        // base teardown takes the main window down with its children.
        encoder.reset();
        batch.reset();
        // Removed through its byte path, since the entries inside are named in raw bytes rather
        // than UTF-8.
        pw::testing::removeByteTree(bytesFromName(files));
        MainWindowFixture::TearDown();
    }

    // Each file holds the bytes of its first name.
    void put(const QByteArray& name, bool folder = false) const {
        // The path is joined as bytes, so the name reaches the file system exactly as given, with
        // no re-encoding.
        const QByteArray path = bytesFromName(files) + '/' + name;
        if (folder) {
            // An ASSERT in a void helper only leaves put; the test goes on but the failure is
            // recorded.
            ASSERT_EQ(::mkdir(path.constData(), 0755), 0);
            return;
        }
        // O_EXCL makes put fail on a name that already exists, so a test cannot reuse an entry by
        // mistake.
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        ASSERT_GE(fd, 0);
        // The content is the first name, so holder(newName) == oldBytes later proves which file
        // ended up under which name.
        ASSERT_EQ(::write(fd, name.constData(), size_t(name.size())), name.size());
        ::close(fd);
    }
    QByteArray holder(const QByteArray& name) const {
        QByteArray bytes(512, '\0');
        const int fd = ::open((bytesFromName(files) + '/' + name).constData(), O_RDONLY);
        if (fd < 0)
            return "<none>";
        bytes.resize(std::max<ssize_t>(0, ::read(fd, bytes.data(), size_t(bytes.size()))));
        ::close(fd);
        return bytes;
    }
    // Moves the main window to the folder, clears every row by a predicate that answers false for
    // each, then selects the given names; an empty list leaves the main list showing the folder
    // with nothing selected.
    void select(const QList<QByteArray>& names) {
        ASSERT_TRUE(window->goToFolder(files));
        window->refreshLists();
        browser::FileListModel& list = window->browser().files();
        list.setSelection([](int, bool) { return false; });
        for (const QByteArray& name : names) {
            // Rows are looked up by the nameFromBytes form, the same form the list holds for
            // raw-byte names; the hex in the message shows which bytes were not found.
            const int row = list.rowOf(nameFromBytes(name));
            ASSERT_GE(row, 0) << name.toHex().constData();
            list.setSelected(row, true);
        }
    }
    // Builds the converter straight over the names, without the menu; the reference stays valid
    // until encoder is reset.
    NameEncodingWindow& open(const QList<QByteArray>& names) {
        QStringList held;
        for (const QByteArray& name : names)
            held << nameFromBytes(name);
        encoder = std::make_unique<NameEncodingWindow>(*window, files, held, window.get());
        encoder->show();
        return *encoder;
    }
    template <typename T> T* child(const QString& name) const {
        // EXPECT rather than ASSERT, so a missing control is reported and null returned; a caller
        // that uses it then fails at that point.
        T* found = encoder->findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }
    // Clicks and waits for the work the click started beside the window.
    void click(const char* name) const {
        auto* b = child<QPushButton>(QString::fromLatin1(name));
        // A click on a disabled button is ignored by Qt, so without this check a test would pass
        // while nothing ran.
        ASSERT_TRUE(b->isEnabled()) << name;
        QTest::mouseClick(b, Qt::LeftButton);
        settle();
    }
    // Work started from the converter is checked through core::windowJobs of the main window, so
    // settle returns only when that runner is idle.
    void settle() const { PW_TRY_EXPECT(!core::windowJobs(window.get()).isBusy()); }
    QAbstractItemModel* model() const {
        return child<QTreeView>(QStringLiteral("lstvNameEncoding"))->model();
    }
    void tick(int row, bool on) const {
        // Changes the tick through the model as the check box would, and asserts that the model
        // accepted the change.
        ASSERT_TRUE(
            model()->setData(model()->index(row, 0), on ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole));
    }
    Qt::CheckState tickOf(int row) const {
        return Qt::CheckState(model()->index(row, 0).data(Qt::CheckStateRole).toInt());
    }
    // Gives old|new|status for columns 0 to 2 of each row; column 3, the location, is left out so
    // the texts do not depend on the temporary path. An empty new name shows as "||", as in
    // "plain.txt||已是 UTF-8 名称,不变". Static and given a widget, so it also reads converters not
    // built by open(); with no list found it returns an empty list.
    static QStringList rows(QWidget* shown) {
        auto* list = shown->findChild<QTreeView*>(QStringLiteral("lstvNameEncoding"));
        QStringList texts;
        for (int r = 0; list && r < list->model()->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < 3; ++c)
                cells << list->model()->index(r, c).data().toString();
            texts << cells.join(QLatin1Char('|'));
        }
        return texts;
    }

    // Given to openWindow in SetUp, so it sees every progress box the main window's jobs show.
    CancellingProgressBox progress;
    // Set only when a test builds the window itself; windows opened from a menu or button are
    // found with findChild instead.
    std::unique_ptr<NameEncodingWindow> encoder;
    std::unique_ptr<BatchRenameWindow> batch;
    QString files;
};

// Two of three files are selected, so the third, kGbkFile, must not appear in the converter.
TEST_F(NameEncodingWindowTest, TheFileMenuOpensItOverTheSelectedFiles) {
    put(kGbkChinese);
    put("plain.txt");
    put(kGbkFile);
    select({kGbkChinese, "plain.txt"});
    // The menu command exists only once installRenameCommands has run on the window.
    installRenameCommands(*window);
    QAction* item = window->command(QStringLiteral("mnuFileNameEncoding"));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), QStringLiteral("转换文件名编码(&M)..."));
    EXPECT_TRUE(window->findChild<QMenu*>(QStringLiteral("mnuFile"))->actions().contains(item));
    ASSERT_TRUE(item->isEnabled());
    item->trigger();
    QWidget* shown = nullptr;
    // Polled rather than checked once, so the test does not rely on the window appearing in the
    // same turn of the event loop as trigger().
    PW_TRY_EXPECT((shown = window->findChild<QWidget*>(QStringLiteral("frmNameEncoding"))) &&
                  shown->isVisible());
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->windowTitle(), QStringLiteral("转换文件名编码"));
    EXPECT_TRUE(shown->isModal());
    auto* list = shown->findChild<QTreeView*>(QStringLiteral("lstvNameEncoding"));
    QStringList headers;
    for (int c = 0; c < 4; ++c)
        headers << list->model()->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(headers, (QStringList{"旧名称", "新名称", "状态", "位置"}));
    // A name that is already valid UTF-8 gets no new name and a status saying it stays; only the
    // raw-byte one is to be converted.
    EXPECT_EQ(rows(shown), (QStringList{"plain.txt||已是 UTF-8 名称,不变", "中文.txt|中文.txt|将转换"}));
    auto* encodings = shown->findChild<QComboBox*>(QStringLiteral("cbEncoding"));
    QStringList captions;
    for (int i = 0; i < encodings->count(); ++i)
        captions << encodings->itemText(i);
    EXPECT_EQ(captions, (QStringList{"GBK/GB18030", "Big5", "Shift_JIS", "Latin-1"}));
    EXPECT_EQ(encodings->currentIndex(), 0);
    // Every control carries a name, which is what lets these tests find and drive each of them.
    EXPECT_EQ(pw::testing::unnamedControls(shown), QStringList());
    shown->findChild<QPushButton*>(QStringLiteral("cmdClose"))->click();
    PW_TRY_EXPECT(!window->findChild<QWidget*>(QStringLiteral("frmNameEncoding")));
    // Closing without starting leaves the disk as it was.
    EXPECT_EQ(holder(kGbkChinese), kGbkChinese) << "nothing is renamed before start";
}

TEST_F(NameEncodingWindowTest, EncodingAndSubFoldersChangeThePreview) {
    put(kBig5Chinese);
    put(kGbkFolder, true);
    put(kGbkFolder + '/' + kGbkFile);
    // The preview is rebuilt when the encoding or the sub-folder box changes, with no start in
    // between.
    open({kBig5Chinese, kGbkFolder});
    // Read as GBK the Big5 bytes make other characters.
    ASSERT_EQ(rows(encoder.get()).size(), 2);
    EXPECT_NE(rows(encoder.get())[0].section(u'|', 1, 1), QStringLiteral("中文.txt"));
    // Index 1 is Big5 in the caption order checked in the first test.
    child<QComboBox>(QStringLiteral("cbEncoding"))->setCurrentIndex(1);
    EXPECT_EQ(rows(encoder.get()).value(0).section(u'|', 1), QStringLiteral("中文.txt|将转换"));
    // With sub-folders on, the file inside the GBK folder joins as a third row.
    child<QCheckBox>(QStringLiteral("chkSubFolders"))->setChecked(true);
    EXPECT_EQ(rows(encoder.get()).size(), 3);
    // Back to GBK, both the folder and its inner file read correctly.
    child<QComboBox>(QStringLiteral("cbEncoding"))->setCurrentIndex(0);
    const QStringList withFolders = rows(encoder.get());
    ASSERT_EQ(withFolders.size(), 3);
    EXPECT_EQ(withFolders[1], QStringLiteral("资料|资料|将转换"));
    EXPECT_EQ(withFolders[2], QStringLiteral("文件.txt|文件.txt|将转换"));
    child<QCheckBox>(QStringLiteral("chkSubFolders"))->setChecked(false);
    EXPECT_EQ(rows(encoder.get()).size(), 2);
}

TEST_F(NameEncodingWindowTest, StartRenamesLogsAndUndoPutsEveryNameBack) {
    put(kGbkChinese);
    put(kGbkFile);
    // A UTF-8 file already holds the name kGbkFile would take, so that row is marked as a clash
    // and left alone.
    put("文件.txt"); // the name the second one would take
    // Only moves the main window to the folder, so the refresh of its list can be checked after
    // the start.
    select({});
    open({kGbkChinese, kGbkFile});
    EXPECT_EQ(rows(encoder.get()),
              (QStringList{"中文.txt|中文.txt|将转换", "文件.txt|文件.txt|已有同名的文件"}));
    EXPECT_FALSE(child<QPushButton>(QStringLiteral("cmdUndo"))->isEnabled());
    click("cmdStart");
    // The new name holds the old bytes and the old name is gone: the file was moved, not copied.
    EXPECT_EQ(holder("中文.txt"), kGbkChinese);
    EXPECT_EQ(holder(kGbkChinese), "<none>");
    EXPECT_EQ(holder(kGbkFile), kGbkFile);
    EXPECT_EQ(holder("文件.txt"), "文件.txt");
    EXPECT_EQ(rows(encoder.get()),
              (QStringList{"中文.txt|中文.txt|已转换", "文件.txt|文件.txt|已有同名的文件"}));
    // A run where every ticked row succeeds shows no message box, even with a clashing row left
    // over.
    EXPECT_TRUE(prompts.shown.isEmpty());
    EXPECT_EQ(progress.events.first().caption, QStringLiteral("转换文件名编码"));
    EXPECT_FALSE(progress.isShown());
    // One line per converted file: the new full path, the old name with its bytes as \x escapes,
    // and the new name; the clashing row writes nothing.
    EXPECT_EQ(fileLog(), QStringList{QStringLiteral("成功 转换文件名编码 ") + files +
                                     QStringLiteral("/中文.txt (\\xD6\\xD0\\xCE\\xC4.txt) -> 中文.txt")});
    // names() follows the rename: the first entry is now UTF-8, the second still the raw name.
    EXPECT_EQ(encoder->names(), (QStringList{"中文.txt", nameFromBytes(kGbkFile)}));
    EXPECT_GE(window->browser().files().rowOf(QStringLiteral("中文.txt")), 0)
        << "the main list was refreshed";
    EXPECT_FALSE(child<QPushButton>(QStringLiteral("cmdStart"))->isEnabled());

    // The queued Cancel answers the first undo's confirmation, so the file stays converted; the
    // second undo has no queued answer and goes ahead, as the checks below show.
    prompts.messageAnswers = {common::MessageAnswer::Cancel};
    click("cmdUndo");
    EXPECT_EQ(holder("中文.txt"), kGbkChinese);
    click("cmdUndo");
    EXPECT_EQ(prompts.shown.last().title, QStringLiteral("撤销"));
    // The confirmation lists each move to be undone as full new path -> new name.
    EXPECT_EQ(prompts.shown.last().text, QStringLiteral("确定要撤销以下的操作吗?\n\n") + files +
                                             QStringLiteral("/中文.txt -> 中文.txt\n"));
    EXPECT_EQ(holder(kGbkChinese), kGbkChinese);
    EXPECT_EQ(holder("中文.txt"), "<none>");
    EXPECT_EQ(fileLog().last(), QStringLiteral("成功 撤销转换文件名编码 ") + files +
                                    QStringLiteral("/中文.txt -> 中文.txt (\\xD6\\xD0\\xCE\\xC4.txt)"));
    // After the undo the row is back to "将转换" and, with nothing left to undo, the undo button is
    // off.
    EXPECT_EQ(rows(encoder.get()).first(), QStringLiteral("中文.txt|中文.txt|将转换"));
    EXPECT_FALSE(child<QPushButton>(QStringLiteral("cmdUndo"))->isEnabled());
}

TEST_F(NameEncodingWindowTest, ARenameThatFailsIsMarkedAndTheRestGoOn) {
    put(kGbkChinese);
    put(kGbkFile);
    pw::testing::FaultyFileSystem faulty;
    window->setFileSystem(&faulty);
    open({kGbkChinese, kGbkFile});
    // Only the first rename fails, which is the kGbkChinese row, so that file stays while the
    // second one converts.
    faulty.failNth(pw::testing::FaultyFileSystem::Call::Rename, 1, EACCES);
    click("cmdStart");
    EXPECT_EQ(holder(kGbkChinese), kGbkChinese);
    EXPECT_EQ(holder("文件.txt"), kGbkFile);
    const QStringList after = rows(encoder.get());
    EXPECT_TRUE(after[0].startsWith(QStringLiteral("中文.txt|中文.txt|失败: "))) << after[0].toStdString();
    EXPECT_EQ(after[1], QStringLiteral("文件.txt|文件.txt|已转换"));
    // A run with failures ends with one summary message, not one per file.
    EXPECT_EQ(prompts.messageTexts(), QStringList{QStringLiteral("列表中标为失败的文件没有被成功的重命名.")});
    const QString failure = QStringLiteral("失败 转换文件名编码 ") + files +
                            QStringLiteral("/中文.txt (\\xD6\\xD0\\xCE\\xC4.txt) ");
    // Exactly one failure line, with the reason after the trailing space of the prefix.
    EXPECT_EQ(fileLog().filter(failure).size(), 1) << fileLog().join(u'\n').toStdString();
    // A second start tries again what failed.
    click("cmdStart");
    // The retry succeeds, since only the first rename call was set to fail.
    EXPECT_EQ(holder("中文.txt"), kGbkChinese);
    EXPECT_EQ(rows(encoder.get())[0], QStringLiteral("中文.txt|中文.txt|已转换"));
}

TEST_F(NameEncodingWindowTest, TheBatchRenameWindowShowsRawNamesReadablyAndOpensTheConverterOnItsFiles) {
    put(kGbkChinese);
    put("b.txt");
    select({kGbkChinese, "b.txt"});
    // The batch window takes the main window's selection, so its row 1 is the raw-byte file, shown
    // readably in both name columns.
    batch = std::make_unique<BatchRenameWindow>(*window, nullptr, window.get());
    batch->show();
    EXPECT_EQ(batch->list().index(1, 1).data().toString(), QStringLiteral("中文.txt"));
    EXPECT_EQ(batch->list().index(1, 0).data().toString(), QStringLiteral("中文.txt"));
    auto* open = batch->findChild<QPushButton*>(QStringLiteral("cmdNameEncoding"));
    ASSERT_NE(open, nullptr);
    QTest::mouseClick(open, Qt::LeftButton);
    // The converter opened from the batch window is its child, so it is looked up there and not on
    // the main window.
    QWidget* converter = batch->findChild<QWidget*>(QStringLiteral("frmNameEncoding"));
    ASSERT_NE(converter, nullptr);
    PW_TRY_EXPECT(converter->isVisible());
    EXPECT_EQ(rows(converter), (QStringList{"b.txt||已是 UTF-8 名称,不变", "中文.txt|中文.txt|将转换"}));
    converter->findChild<QPushButton*>(QStringLiteral("cmdStart"))->click();
    // The click runs the renames on the main window's jobs, so the test waits for them before
    // closing.
    settle();
    converter->findChild<QPushButton*>(QStringLiteral("cmdClose"))->click();
    PW_TRY_EXPECT(!batch->findChild<QWidget*>(QStringLiteral("frmNameEncoding")));
    // The row follows its file to the new name.
    EXPECT_EQ(batch->list().row(1).currentName, QStringLiteral("中文.txt"));
    EXPECT_EQ(batch->list().index(1, 2).data().toString(), QString::number(kGbkChinese.size()));
    EXPECT_EQ(holder("中文.txt"), kGbkChinese);
}

// Rows whose reading is unlikely are unticked, say why, and offer the other readings; only
// ticked rows are renamed, and a row the user ticks is renamed like any other.
TEST_F(NameEncodingWindowTest, OnlyTickedRowsAreRenamedAndDoubtfulOnesStartUnticked) {
    // A Latin-1 name, whose GBK reading gives other characters, and a GBK name whose bytes also
    // read as UTF-8: both are doubtful.
    const QByteArray mueller("M\xfcller.txt");
    const QByteArray tongxunlu("\xcd\xa8\xd1\xb6\xc2\xbc.txt"); // 通讯录 in GBK, valid UTF-8 too
    put(kGbkChinese);
    put(mueller);
    put(tongxunlu);
    open({kGbkChinese, mueller, tongxunlu});
    // Each doubtful row says why in its status; the third row's old name is its UTF-8 reading and
    // its new name the GBK one.
    EXPECT_EQ(rows(encoder.get()),
              (QStringList{"中文.txt|中文.txt|将转换", "M黮ler.txt|M黮ler.txt|可能不是 GBK 编码",
                           QStringLiteral("ͨѶ¼.txt|通讯录.txt|也可按 GBK 解码为 通讯录.txt")}));
    EXPECT_EQ(tickOf(0), Qt::Checked);
    EXPECT_EQ(tickOf(1), Qt::Unchecked);
    EXPECT_EQ(tickOf(2), Qt::Unchecked);
    // The status tooltip lists the readings under other encodings, here the Latin-1 one.
    EXPECT_TRUE(model()
                    ->index(1, 2)
                    .data(Qt::ToolTipRole)
                    .toString()
                    .contains(QStringLiteral("Latin-1: Müller.txt")));
    EXPECT_TRUE(model()->flags(model()->index(1, 0)) & Qt::ItemIsUserCheckable);

    tick(0, false);
    // With every row unticked there is nothing to start.
    EXPECT_FALSE(child<QPushButton>(QStringLiteral("cmdStart"))->isEnabled()) << "nothing ticked";
    tick(0, true);
    tick(2, true);
    click("cmdStart");
    EXPECT_EQ(holder("中文.txt"), kGbkChinese);
    EXPECT_EQ(holder("通讯录.txt"), tongxunlu);
    // An unticked row is not touched, and after the start its row still shows the same doubt.
    EXPECT_EQ(holder(mueller), mueller) << "left as it was";
    EXPECT_EQ(rows(encoder.get())[1], QStringLiteral("M黮ler.txt|M黮ler.txt|可能不是 GBK 编码"));
    // A converted row can no longer be ticked, so a later start leaves it alone.
    EXPECT_FALSE(model()->flags(model()->index(0, 0)) & Qt::ItemIsUserCheckable) << "already converted";

    // The user knows better: ticked, the Latin-1 name converts as GBK all the same.
    tick(1, true);
    click("cmdStart");
    // The new name is the GBK reading shown in the preview, not the Latin-1 one.
    EXPECT_EQ(holder("M黮ler.txt"), mueller);
}

// A folder highlighted in the folder list is listed itself, with or without its contents.
TEST_F(NameEncodingWindowTest, AHighlightedFolderIsListedWhateverTheSubFolderBox) {
    put(kGbkFolder, true);
    put(kGbkFolder + '/' + kGbkFile);
    put("other", true);
    put("other/" + kGbkChinese);
    put("plain.txt");
    // Only the plain file is selected; the GBK folder is listed only because it is highlighted.
    select({"plain.txt"});
    installRenameCommands(*window);
    // "FileDir" is the main window's folder list; the loop makes the GBK folder's row current
    // there.
    auto* folderList = window->findChild<QListView*>(QStringLiteral("FileDir"));
    ASSERT_NE(folderList, nullptr);
    const browser::FolderListModel& folders = window->browser().folders();
    const QString highlighted = files + u'/' + nameFromBytes(kGbkFolder);
    for (int row = 0; row < folders.count(); ++row)
        if (folders.path(row) == highlighted)
            folderList->setCurrentIndex(folderList->model()->index(row, 0));
    ASSERT_EQ(window->highlightedFolder(), highlighted);
    window->command(QStringLiteral("mnuFileNameEncoding"))->trigger();
    QWidget* shown = nullptr;
    PW_TRY_EXPECT((shown = window->findChild<QWidget*>(QStringLiteral("frmNameEncoding"))) &&
                  shown->isVisible());
    ASSERT_NE(shown, nullptr);
    // The highlighted folder comes first with the selected file; "other" is neither selected nor
    // highlighted, so it and its contents never appear.
    EXPECT_EQ(rows(shown), (QStringList{"资料|资料|将转换", "plain.txt||已是 UTF-8 名称,不变"}));
    shown->findChild<QCheckBox*>(QStringLiteral("chkSubFolders"))->setChecked(true);
    EXPECT_EQ(rows(shown), (QStringList{"资料|资料|将转换", "文件.txt|文件.txt|将转换",
                                        "plain.txt||已是 UTF-8 名称,不变"}));
    shown->close();
}

// The undo's failure box says for each item why it failed.
TEST_F(NameEncodingWindowTest, TheUndoFailureBoxGivesEachReason) {
    put(kGbkChinese);
    put(kGbkFile);
    pw::testing::FaultyFileSystem faulty;
    window->setFileSystem(&faulty);
    open({kGbkChinese, kGbkFile});
    // The start runs with no faults, so both files convert and the undo has two moves.
    click("cmdStart");
    ASSERT_EQ(holder("中文.txt"), kGbkChinese);
    // The undo's two renames fail with different errors, so each reason can be matched to its own
    // line.
    faulty.failNth(pw::testing::FaultyFileSystem::Call::Rename, 1, EBUSY);
    faulty.failNth(pw::testing::FaultyFileSystem::Call::Rename, 2, EACCES);
    prompts.messageAnswers = {common::MessageAnswer::Ok};
    click("cmdUndo");
    ASSERT_FALSE(prompts.shown.isEmpty());
    const QString text = prompts.shown.last().text;
    EXPECT_TRUE(text.startsWith(QStringLiteral("以下操作没有执行成功:\n"))) << text.toStdString();
    // A failed undo line reads full path <- new name (system error text).
    EXPECT_TRUE(text.contains(files + QStringLiteral("/文件.txt <- 文件.txt (") +
                              platform::systemErrorText(EBUSY) + u')'))
        << text.toStdString();
    EXPECT_TRUE(text.contains(files + QStringLiteral("/中文.txt <- 中文.txt (") +
                              platform::systemErrorText(EACCES) + u')'))
        << text.toStdString();
}

// The renames run beside the window, each logged as it is done; 取消 stops them before the
// next file and the list shows what happened.
TEST_F(NameEncodingWindowTest, StartRunsBesideTheWindowLogsAsItGoesAndStopsAtCancel) {
    CancellingProgressBox& box = progress;
    QList<QByteArray> names;
    for (int i = 0; i < 10; ++i) {
        // Ten names built from kGbkChinese's bytes without its last four bytes, ".txt", plus a
        // digit and ".txt" again, so they convert to 中文0.txt to 中文9.txt.
        names << kGbkChinese.chopped(4) + QByteArray::number(i) + ".txt";
        put(names.last());
    }
    pw::testing::GatedFileSystem gated;
    window->setFileSystem(&gated);
    open(names);
    // The fourth rename call is held for up to three seconds; timedOut reports whether it was let
    // go only by that timeout.
    gated.gateAt(pw::testing::GatedFileSystem::Call::Rename, 4, std::chrono::seconds(3));
    QTest::mouseClick(child<QPushButton>(QStringLiteral("cmdStart")), Qt::LeftButton);
    // Waits until the fourth rename is held, with three renames already done.
    PW_TRY_EXPECT(gated.reached);
    EXPECT_FALSE(gated.timedOut) << "the click waited for the renames";
    // The window is disabled while the job runs, so the user cannot change rows under it.
    EXPECT_FALSE(encoder->isEnabled());
    PW_TRY_EXPECT(box.cancel != nullptr);
    ASSERT_TRUE(box.cancel);
    EXPECT_EQ(box.caption(), QStringLiteral("转换文件名编码"));
    // Three lines already: each rename is logged as it finishes, not at the end.
    EXPECT_EQ(fileLog().size(), 3);
    // 取消 is pressed while the fourth rename is held, then the gate lets it go.
    box.cancel();
    gated.letGo = true;
    settle();
    EXPECT_FALSE(gated.timedOut);
    EXPECT_TRUE(encoder->isEnabled());
    EXPECT_FALSE(box.isShown());
    int renamed = 0;
    for (int i = 0; i < 10; ++i)
        renamed += holder(QStringLiteral("中文%1.txt").arg(i).toUtf8()) == names[i] ? 1 : 0;
    // The rename in progress finishes: four files converted, the other six untouched.
    EXPECT_EQ(renamed, 4) << "the rename in hand finishes, the rest wait";
    EXPECT_EQ(fileLog().size(), 4);
    // The undo record, the log and the list all agree on the four done.
    EXPECT_EQ(encoder->undoRecord().size(), 4u);
    EXPECT_EQ(rows(encoder.get()).filter(QStringLiteral("已转换")).size(), 4);
    // Start stays enabled, since six rows are still to be converted.
    EXPECT_TRUE(child<QPushButton>(QStringLiteral("cmdStart"))->isEnabled()) << "the rest can still go";
    EXPECT_TRUE(prompts.shown.isEmpty());
}

// Every text of the window shows a name in GBK bytes, and a folder named so, readably.
TEST_F(NameEncodingWindowTest, NamesInGbkBytesAreShownReadablyEverywhere) {
    put(kGbkFolder, true);
    put(kGbkFolder + '/' + kGbkChinese);
    const QString inner = files + u'/' + nameFromBytes(kGbkFolder);
    // Opened on a folder whose own name is raw GBK bytes, so the title, summary and location
    // column all have to show it readably.
    encoder = std::make_unique<NameEncodingWindow>(*window, inner, QStringList{nameFromBytes(kGbkChinese)},
                                                   window.get());
    encoder->show();
    // Collects every text the window shows: title, summary, then each cell and tooltip of the row;
    // after start and undo, the progress, message and log texts are added.
    QStringList texts{encoder->windowTitle(), child<QLabel>(QStringLiteral("lblSummary"))->text()};
    for (int c = 0; c < 4; ++c) {
        texts << model()->index(0, c).data().toString();
        texts << model()->index(0, c).data(Qt::ToolTipRole).toString();
    }
    EXPECT_EQ(model()->index(0, 3).data().toString(), files + QStringLiteral("/资料"));
    click("cmdStart");
    prompts.messageAnswers = {common::MessageAnswer::Ok};
    click("cmdUndo");
    texts << progress.shownTexts() << prompts.messageTexts() << fileLog();
    for (const QString& text : texts) {
        // Neither the replacement character nor any text that still holds raw bytes may appear.
        EXPECT_FALSE(text.contains(QChar::ReplacementCharacter)) << text.toStdString();
        EXPECT_FALSE(common::holdsRawBytes(text)) << text.toStdString();
    }
}

// Converting and previewing take time in step with the number of names: ten times the names,
// at most twelve times the time, until the window answers.
TEST_F(NameEncodingWindowTest, StartAndPreviewGrowInStepWithTheNames) {
    // Makes count empty files in a new sub-folder, named from kGbkFile's stem plus an index, and
    // returns their names in the form the converter takes.
    const auto makeNames = [&](const QByteArray& folder, int count) {
        put(folder, true);
        QStringList held;
        for (int i = 0; i < count; ++i) {
            const QByteArray name = kGbkFile.chopped(4) + QByteArray::number(i) + ".txt";
            const int fd = ::open((bytesFromName(files) + '/' + folder + '/' + name).constData(),
                                  O_WRONLY | O_CREAT | O_EXCL, 0644);
            ::close(fd);
            held << nameFromBytes(name);
        }
        return held;
    };
    struct Times {
        double previewMs;
        double startMs;
    };
    int round = 0;
    // Each round uses a fresh folder, n1, n2 and so on, so no run meets names an earlier one
    // converted.
    const auto measure = [&](int count) {
        const QByteArray folder = "n" + QByteArray::number(++round);
        const QStringList held = makeNames(folder, count);
        encoder = std::make_unique<NameEncodingWindow>(*window, files + u'/' + QString::fromLatin1(folder),
                                                       held, window.get());
        // Time spent working, by every thread of the process: what a busy machine's other work
        // takes from the wall clock does not count.
        const auto cpuMs = [] {
            timespec now{};
            ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
            return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
        };
        // Preview is rerun five times and the least time kept, since it changes nothing on disk.
        double previewMs = 1e9; // the preview changes nothing: the best of a few
        for (int i = 0; i < 5; ++i) {
            const double before = cpuMs();
            encoder->preview();
            previewMs = std::min(previewMs, cpuMs() - before);
        }
        const double before = cpuMs();
        encoder->start();
        // When start hands the work to a job, the test waits on a local loop for its finished
        // signal; the queued quit is delivered through that loop's own event processing.
        if (core::Job* job = encoder->job()) {
            QEventLoop loop;
            QObject::connect(job, &core::Job::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
            loop.exec();
        }
        const double startMs = cpuMs() - before;
        // Every row converted, so the time covers the whole batch.
        EXPECT_EQ(rows(encoder.get()).filter(QStringLiteral("已转换")).size(), count);
        encoder.reset();
        return Times{previewMs, startMs};
    };
    // Logging is turned off so writes to the log file do not weigh on the timing.
    session.config().WriteLog = core::kFalse;
    Times small{1e9, 1e9}, large{1e9, 1e9};
    // Two rounds of each size, keeping the least time of each, to damp noise.
    for (int i = 0; i < 2; ++i) {
        const Times s = measure(300), l = measure(3000);
        small = {std::min(small.previewMs, s.previewMs), std::min(small.startMs, s.startMs)};
        large = {std::min(large.previewMs, l.previewMs), std::min(large.startMs, l.startMs)};
    }
    // The floors keep a tiny small-run time from swelling the ratio: 0.2 ms against 3 ms gives 3 /
    // 0.5 = 6, not 15.
    EXPECT_LE(large.previewMs / std::max(small.previewMs, 0.5), 12.0)
        << small.previewMs << " ms, " << large.previewMs << " ms";
    EXPECT_LE(large.startMs / std::max(small.startMs, 1.0), 12.0)
        << small.startMs << " ms, " << large.startMs << " ms";
}

} // namespace
