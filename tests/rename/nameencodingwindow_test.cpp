// The name-encoding converter over a real main window and a folder of files named in raw
// GBK and Big5 bytes, offscreen, driven by object names.
#include "browser/ui/mainwindow.h"
#include "common/filenames.h"
#include "core/logwriter.h"
#include "rename/ui/batchrenamewindow.h"
#include "rename/ui/nameencodingwindow.h"
#include "rename/ui/renamecommands.h"
#include "support/accessiblenames.h"
#include "support/bytenames.h"
#include "support/faultyfilesystem.h"
#include "support/mainwindowfixture.h"
#include "support/qtwait.h"
#include "support/recordingprogressbox.h"
#include "support/testfiles.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace pw;
using namespace pw::rename;
using common::bytesFromName;
using common::nameFromBytes;

namespace {

const QByteArray kGbkChinese("\xd6\xd0\xce\xc4.txt");  // 中文.txt
const QByteArray kGbkFile("\xce\xc4\xbc\xfe.txt");     // 文件.txt
const QByteArray kBig5Chinese("\xa4\xa4\xa4\xe5.txt"); // 中文.txt
const QByteArray kGbkFolder("\xd7\xca\xc1\xcf");       // 资料

class NameEncodingWindowTest : public pw::testing::MainWindowFixture {
protected:
    void SetUp() override {
        makeFolders({"files"});
        files = dir.filePath(QStringLiteral("files"));
        session.config().AutoSaveRenConfig = core::kFalse;
        session.config().WriteLog = core::kTrue;
        openWindow(nullptr, &progress);
    }
    void TearDown() override {
        encoder.reset();
        batch.reset();
        pw::testing::removeByteTree(bytesFromName(files));
        MainWindowFixture::TearDown();
    }

    // Each file holds the bytes of its first name.
    void put(const QByteArray& name, bool folder = false) const {
        const QByteArray path = bytesFromName(files) + '/' + name;
        if (folder) {
            ASSERT_EQ(::mkdir(path.constData(), 0755), 0);
            return;
        }
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        ASSERT_GE(fd, 0);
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
    void select(const QList<QByteArray>& names) {
        ASSERT_TRUE(window->goToFolder(files));
        window->refreshLists();
        browser::FileListModel& list = window->browser().files();
        list.setSelection([](int, bool) { return false; });
        for (const QByteArray& name : names) {
            const int row = list.rowOf(nameFromBytes(name));
            ASSERT_GE(row, 0) << name.toHex().constData();
            list.setSelected(row, true);
        }
    }
    NameEncodingWindow& open(const QList<QByteArray>& names) {
        QStringList held;
        for (const QByteArray& name : names)
            held << nameFromBytes(name);
        encoder = std::make_unique<NameEncodingWindow>(*window, files, held, window.get());
        encoder->show();
        return *encoder;
    }
    template <typename T> T* child(const QString& name) const {
        T* found = encoder->findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }
    void click(const char* name) const {
        auto* b = child<QPushButton>(QString::fromLatin1(name));
        ASSERT_TRUE(b->isEnabled()) << name;
        QTest::mouseClick(b, Qt::LeftButton);
    }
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

    pw::testing::RecordingProgressBox progress;
    std::unique_ptr<NameEncodingWindow> encoder;
    std::unique_ptr<BatchRenameWindow> batch;
    QString files;
};

TEST_F(NameEncodingWindowTest, TheFileMenuOpensItOverTheSelectedFiles) {
    put(kGbkChinese);
    put("plain.txt");
    put(kGbkFile);
    select({kGbkChinese, "plain.txt"});
    installRenameCommands(*window);
    QAction* item = window->command(QStringLiteral("mnuFileNameEncoding"));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), QStringLiteral("转换文件名编码(&M)..."));
    EXPECT_TRUE(window->findChild<QMenu*>(QStringLiteral("mnuFile"))->actions().contains(item));
    ASSERT_TRUE(item->isEnabled());
    item->trigger();
    QWidget* shown = nullptr;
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
    EXPECT_EQ(rows(shown), (QStringList{"plain.txt||已是 UTF-8 名称,不变", "中文.txt|中文.txt|将转换"}));
    auto* encodings = shown->findChild<QComboBox*>(QStringLiteral("cbEncoding"));
    QStringList captions;
    for (int i = 0; i < encodings->count(); ++i)
        captions << encodings->itemText(i);
    EXPECT_EQ(captions, (QStringList{"GBK/GB18030", "Big5", "Shift_JIS"}));
    EXPECT_EQ(encodings->currentIndex(), 0);
    EXPECT_EQ(pw::testing::unnamedControls(shown), QStringList());
    shown->findChild<QPushButton*>(QStringLiteral("cmdClose"))->click();
    PW_TRY_EXPECT(!window->findChild<QWidget*>(QStringLiteral("frmNameEncoding")));
    EXPECT_EQ(holder(kGbkChinese), kGbkChinese) << "nothing is renamed before start";
}

TEST_F(NameEncodingWindowTest, EncodingAndSubFoldersChangeThePreview) {
    put(kBig5Chinese);
    put(kGbkFolder, true);
    put(kGbkFolder + '/' + kGbkFile);
    open({kBig5Chinese});
    // Read as GBK the Big5 bytes make other characters.
    ASSERT_EQ(rows(encoder.get()).size(), 1);
    EXPECT_NE(rows(encoder.get())[0].section(u'|', 1, 1), QStringLiteral("中文.txt"));
    child<QComboBox>(QStringLiteral("cbEncoding"))->setCurrentIndex(1);
    EXPECT_EQ(rows(encoder.get()).value(0).section(u'|', 1), QStringLiteral("中文.txt|将转换"));
    child<QCheckBox>(QStringLiteral("chkSubFolders"))->setChecked(true);
    EXPECT_EQ(rows(encoder.get()).size(), 3);
    child<QComboBox>(QStringLiteral("cbEncoding"))->setCurrentIndex(0);
    const QStringList withFolders = rows(encoder.get());
    ASSERT_EQ(withFolders.size(), 3);
    EXPECT_EQ(withFolders[1], QStringLiteral("资料|资料|将转换"));
    EXPECT_EQ(withFolders[2], QStringLiteral("文件.txt|文件.txt|将转换"));
    child<QCheckBox>(QStringLiteral("chkSubFolders"))->setChecked(false);
    EXPECT_EQ(rows(encoder.get()).size(), 1);
}

TEST_F(NameEncodingWindowTest, StartRenamesLogsAndUndoPutsEveryNameBack) {
    put(kGbkChinese);
    put(kGbkFile);
    put("文件.txt"); // the name the second one would take
    select({});
    open({kGbkChinese, kGbkFile});
    EXPECT_EQ(rows(encoder.get()),
              (QStringList{"中文.txt|中文.txt|将转换", "文件.txt|文件.txt|已有同名的文件"}));
    EXPECT_FALSE(child<QPushButton>(QStringLiteral("cmdUndo"))->isEnabled());
    click("cmdStart");
    EXPECT_EQ(holder("中文.txt"), kGbkChinese);
    EXPECT_EQ(holder(kGbkChinese), "<none>");
    EXPECT_EQ(holder(kGbkFile), kGbkFile);
    EXPECT_EQ(holder("文件.txt"), "文件.txt");
    EXPECT_EQ(rows(encoder.get()),
              (QStringList{"中文.txt|中文.txt|已转换", "文件.txt|文件.txt|已有同名的文件"}));
    EXPECT_TRUE(prompts.shown.isEmpty());
    EXPECT_EQ(progress.events.first().caption, QStringLiteral("转换文件名编码"));
    EXPECT_FALSE(progress.isShown());
    EXPECT_EQ(fileLog(), QStringList{QStringLiteral("成功 转换文件名编码 ") + files +
                                     QStringLiteral("/中文.txt -> 中文.txt")});
    EXPECT_EQ(encoder->names(), (QStringList{"中文.txt", nameFromBytes(kGbkFile)}));
    EXPECT_GE(window->browser().files().rowOf(QStringLiteral("中文.txt")), 0)
        << "the main list was refreshed";
    EXPECT_FALSE(child<QPushButton>(QStringLiteral("cmdStart"))->isEnabled());

    prompts.messageAnswers = {common::MessageAnswer::Cancel};
    click("cmdUndo");
    EXPECT_EQ(holder("中文.txt"), kGbkChinese);
    click("cmdUndo");
    EXPECT_EQ(prompts.shown.last().title, QStringLiteral("撤销"));
    EXPECT_EQ(prompts.shown.last().text, QStringLiteral("确定要撤销以下的操作吗?\n\n") + files +
                                             QStringLiteral("/中文.txt -> 中文.txt\n"));
    EXPECT_EQ(holder(kGbkChinese), kGbkChinese);
    EXPECT_EQ(holder("中文.txt"), "<none>");
    EXPECT_EQ(fileLog().last(),
              QStringLiteral("成功 撤销转换文件名编码 ") + files + QStringLiteral("/中文.txt -> 中文.txt"));
    EXPECT_EQ(rows(encoder.get()).first(), QStringLiteral("中文.txt|中文.txt|将转换"));
    EXPECT_FALSE(child<QPushButton>(QStringLiteral("cmdUndo"))->isEnabled());
}

TEST_F(NameEncodingWindowTest, ARenameThatFailsIsMarkedAndTheRestGoOn) {
    put(kGbkChinese);
    put(kGbkFile);
    pw::testing::FaultyFileSystem faulty;
    window->setFileSystem(&faulty);
    open({kGbkChinese, kGbkFile});
    faulty.failNth(pw::testing::FaultyFileSystem::Call::Rename, 1, EACCES);
    click("cmdStart");
    EXPECT_EQ(holder(kGbkChinese), kGbkChinese);
    EXPECT_EQ(holder("文件.txt"), kGbkFile);
    const QStringList after = rows(encoder.get());
    EXPECT_TRUE(after[0].startsWith(QStringLiteral("中文.txt|中文.txt|失败: "))) << after[0].toStdString();
    EXPECT_EQ(after[1], QStringLiteral("文件.txt|文件.txt|已转换"));
    EXPECT_EQ(prompts.messageTexts(), QStringList{QStringLiteral("列表中标为失败的文件没有被成功的重命名.")});
    const QString failure = QStringLiteral("失败 转换文件名编码 ") + files + QStringLiteral("/中文.txt ");
    EXPECT_EQ(fileLog().filter(failure).size(), 1) << fileLog().join(u'\n').toStdString();
    // A second start tries again what failed.
    click("cmdStart");
    EXPECT_EQ(holder("中文.txt"), kGbkChinese);
    EXPECT_EQ(rows(encoder.get())[0], QStringLiteral("中文.txt|中文.txt|已转换"));
}

TEST_F(NameEncodingWindowTest, TheBatchRenameWindowShowsRawNamesReadablyAndOpensTheConverterOnItsFiles) {
    put(kGbkChinese);
    put("b.txt");
    select({kGbkChinese, "b.txt"});
    batch = std::make_unique<BatchRenameWindow>(*window, nullptr, window.get());
    batch->show();
    EXPECT_EQ(batch->list().index(1, 1).data().toString(), QStringLiteral("中文.txt"));
    EXPECT_EQ(batch->list().index(1, 0).data().toString(), QStringLiteral("中文.txt"));
    auto* open = batch->findChild<QPushButton*>(QStringLiteral("cmdNameEncoding"));
    ASSERT_NE(open, nullptr);
    QTest::mouseClick(open, Qt::LeftButton);
    QWidget* converter = batch->findChild<QWidget*>(QStringLiteral("frmNameEncoding"));
    ASSERT_NE(converter, nullptr);
    PW_TRY_EXPECT(converter->isVisible());
    EXPECT_EQ(rows(converter), (QStringList{"b.txt||已是 UTF-8 名称,不变", "中文.txt|中文.txt|将转换"}));
    converter->findChild<QPushButton*>(QStringLiteral("cmdStart"))->click();
    converter->findChild<QPushButton*>(QStringLiteral("cmdClose"))->click();
    PW_TRY_EXPECT(!batch->findChild<QWidget*>(QStringLiteral("frmNameEncoding")));
    // The row follows its file to the new name.
    EXPECT_EQ(batch->list().row(1).currentName, QStringLiteral("中文.txt"));
    EXPECT_EQ(batch->list().index(1, 2).data().toString(), QString::number(kGbkChinese.size()));
    EXPECT_EQ(holder("中文.txt"), kGbkChinese);
}

} // namespace
