// Converting names in GBK, Big5 and Shift_JIS bytes to UTF-8 on real files whose names are
// written as raw bytes: what each name becomes, what is marked and left alone, and that no
// file is replaced or lost, whatever rename fails.
#include "common/filenames.h"
#include "core/platform/filesystem.h"
#include "rename/nameencoding.h"
#include "support/bytenames.h"
#include "support/faultyfilesystem.h"

#include <QMap>
#include <QTemporaryDir>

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

const QByteArray kGbkChinese("\xd6\xd0\xce\xc4");  // 中文
const QByteArray kGbkFile("\xce\xc4\xbc\xfe");     // 文件
const QByteArray kGbkFolder("\xd7\xca\xc1\xcf");   // 资料
const QByteArray kGbkSub("\xd7\xd3");              // 子
const QByteArray kGbkDeep("\xc9\xee");             // 深
const QByteArray kBig5Chinese("\xa4\xa4\xa4\xe5"); // 中文
const QByteArray kSjisJapan("\x93\xfa\x96\x7b");   // 日本
const QByteArray kGbkZhong("\xd6\xd0");            // 中

// Each file holds the bytes of the name it was made with, so a test can follow it; folders
// show as "<dir>" and links as "<link>".
class NameEncodingTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    // The temporary folder removes only names it can spell in UTF-8.
    void TearDown() override { pw::testing::removeByteTree(root()); }

    QByteArray root() const { return bytesFromName(dir.path()); }
    // Makes the entry at the byte path below the root; returns its folder and name as held.
    void put(const QByteArray& relative, bool folder = false) const {
        const QByteArray path = root() + '/' + relative;
        if (folder) {
            ASSERT_EQ(::mkdir(path.constData(), 0755), 0) << relative.toHex().constData();
            return;
        }
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        ASSERT_GE(fd, 0) << relative.toHex().constData();
        ASSERT_EQ(::write(fd, relative.constData(), size_t(relative.size())), relative.size());
        ::close(fd);
    }
    QString held(const QByteArray& relative = {}) const {
        return nameFromBytes(relative.isEmpty() ? root() : root() + '/' + relative);
    }
    QMap<QByteArray, QByteArray> tree() const {
        QMap<QByteArray, QByteArray> found;
        read(QByteArray(), found);
        return found;
    }

    QTemporaryDir dir;

private:
    static QByteArray contents(const QByteArray& path) {
        QByteArray bytes(1024, '\0');
        const int fd = ::open(path.constData(), O_RDONLY);
        const ssize_t got = fd < 0 ? -1 : ::read(fd, bytes.data(), size_t(bytes.size()));
        if (fd >= 0)
            ::close(fd);
        bytes.resize(got < 0 ? 0 : got);
        return bytes;
    }
    void read(const QByteArray& relative, QMap<QByteArray, QByteArray>& found) const {
        const QByteArray folder = relative.isEmpty() ? root() : root() + '/' + relative;
        DIR* d = ::opendir(folder.constData());
        ASSERT_NE(d, nullptr);
        while (const dirent* e = ::readdir(d)) {
            const QByteArray name(e->d_name);
            if (name == "." || name == "..")
                continue;
            const QByteArray entry = relative.isEmpty() ? name : relative + '/' + name;
            struct stat st {};
            ::lstat((folder + '/' + name).constData(), &st);
            if (S_ISLNK(st.st_mode)) {
                found.insert(entry, "<link>");
            } else if (S_ISDIR(st.st_mode)) {
                found.insert(entry, "<dir>");
                read(entry, found);
            } else {
                found.insert(entry, contents(folder + '/' + name));
            }
        }
        ::closedir(d);
    }
};

struct ConversionCase {
    const char* what;
    QByteArray name;
    NameEncoding encoding;
    QString expected; // the new name, empty where none
    ConversionState state;
};

TEST_F(NameEncodingTest, EachNameConvertsOrIsMarkedAndTheDiskFollows) {
    const QByteArray longGbk = kGbkZhong.repeated(127) + "a"; // 255 bytes, 382 in UTF-8
    const QByteArray fullGbk = kGbkZhong.repeated(85);        // 170 bytes, 255 in UTF-8
    const ConversionCase cases[] = {
        {"GBK", kGbkChinese + ".txt", NameEncoding::Gb18030, QStringLiteral("中文.txt"),
         ConversionState::Converts},
        {"Big5", kBig5Chinese + ".txt", NameEncoding::Big5, QStringLiteral("中文.txt"),
         ConversionState::Converts},
        {"Shift_JIS", kSjisJapan + ".txt", NameEncoding::ShiftJis, QStringLiteral("日本.txt"),
         ConversionState::Converts},
        {"already UTF-8", QByteArray("中文.txt"), NameEncoding::Gb18030, QString(),
         ConversionState::AlreadyUtf8},
        {"already UTF-8, any encoding", QByteArray("日本.txt"), NameEncoding::ShiftJis, QString(),
         ConversionState::AlreadyUtf8},
        {"stray byte",
         QByteArray("\x80"
                    "abc"),
         NameEncoding::Gb18030, QString(), ConversionState::Undecodable},
        {"Latin-1", QByteArray("caf\xe9.txt"), NameEncoding::Gb18030, QString(),
         ConversionState::Undecodable},
        {"Big5 user area", QByteArray("\xff\xff.txt"), NameEncoding::Big5, QString(),
         ConversionState::Undecodable},
        {"GBK user area", QByteArray("\xaa\xa1.txt"), NameEncoding::Gb18030, QString(),
         ConversionState::Undecodable},
        {"C1 control", QByteArray("\x80.txt"), NameEncoding::Big5, QString(), ConversionState::Undecodable},
        {"grows past 255 bytes", longGbk, NameEncoding::Gb18030, QString::fromUtf8("中").repeated(127) + u'a',
         ConversionState::TooLong},
        {"grows to 255 bytes", fullGbk, NameEncoding::Gb18030, QString::fromUtf8("中").repeated(85),
         ConversionState::Converts},
    };
    int n = 0;
    for (const ConversionCase& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray folder = QByteArray::number(++n);
        put(folder, true);
        put(folder + '/' + c.name);
        const QString name = nameFromBytes(c.name);
        EXPECT_EQ(convertedName(name, c.encoding),
                  c.state == ConversionState::Undecodable || c.state == ConversionState::AlreadyUtf8
                      ? QString()
                      : c.expected);
        const std::vector<NameConversion> rows =
            planConversion(gatherEntries(held(folder), {name}, false), c.encoding);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].state, c.state);
        EXPECT_EQ(rows[0].newName, c.expected);
        EXPECT_EQ(rows[0].shownName, common::shownText(name));

        const ConversionRun run = runConversion(platform::systemFileSystem(), rows);
        const QByteArray arrived = c.state == ConversionState::Converts ? c.expected.toUtf8() : c.name;
        EXPECT_EQ(tree(), (QMap<QByteArray, QByteArray>{{folder, "<dir>"},
                                                        {folder + '/' + arrived, folder + '/' + c.name}}));
        EXPECT_EQ(run.done.size(), c.state == ConversionState::Converts ? 1u : 0u);
        ::unlink((root() + '/' + folder + '/' + arrived).constData());
        ::rmdir((root() + '/' + folder).constData());
    }
}

TEST_F(NameEncodingTest, ClashesAreMarkedBeforeStartAndNothingIsReplaced) {
    put("中文.txt");
    put(kGbkChinese + ".txt"); // reads as the UTF-8 name beside it
    put(kGbkFile + ".txt");
    put("\xed\x40.txt"); // two Shift_JIS codes of one character
    put("\xfa\x5c.txt");
    const QStringList gbk{nameFromBytes(kGbkChinese + ".txt"), nameFromBytes(kGbkFile + ".txt")};
    const QStringList sjis{nameFromBytes("\xed\x40.txt"), nameFromBytes("\xfa\x5c.txt")};
    const auto before = tree();

    std::vector<NameConversion> rows =
        planConversion(gatherEntries(held(), sjis, false), NameEncoding::ShiftJis);
    ASSERT_EQ(rows.size(), 2u);
    for (const NameConversion& row : rows) {
        EXPECT_EQ(row.newName, QStringLiteral("纊.txt"));
        EXPECT_EQ(row.state, ConversionState::SameAsOtherRow);
    }
    EXPECT_EQ(rows[0].otherRow, 1);
    EXPECT_EQ(rows[1].otherRow, 0);
    EXPECT_EQ(stateText(rows[1], NameEncoding::ShiftJis), QStringLiteral("与第 1 行的新名称相同"));
    EXPECT_TRUE(runConversion(platform::systemFileSystem(), rows).done.empty());
    EXPECT_EQ(tree(), before);

    rows = planConversion(gatherEntries(held(), gbk, false), NameEncoding::Gb18030);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].newName, QStringLiteral("中文.txt"));
    EXPECT_EQ(rows[0].state, ConversionState::ExistingEntry);
    EXPECT_EQ(stateText(rows[0], NameEncoding::Gb18030), QStringLiteral("已有同名的文件"));
    EXPECT_EQ(rows[1].state, ConversionState::Converts);
    // A name that appears between preview and start is not replaced either.
    put("文件.txt");
    const ConversionRun run = runConversion(platform::systemFileSystem(), rows);
    EXPECT_TRUE(run.done.empty());
    EXPECT_TRUE(run.failures.contains(1));
    auto expected = before;
    expected.insert("文件.txt", "文件.txt");
    EXPECT_EQ(tree(), expected);
}

// Selected files of the folder and, with sub-folders, every folder below it with all it
// holds: children arrive before their folders are renamed, and undo brings back every byte.
TEST_F(NameEncodingTest, FoldersConvertRecursivelyAndUndoRestoresEveryByte) {
    QTemporaryDir elsewhere;
    const QByteArray outside = bytesFromName(elsewhere.path()) + '/' + kGbkChinese;
    const int fd = ::open(outside.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
    put(kGbkFile + ".txt");
    put("other\xb1\xf0.txt"); // not selected: stays
    put(kGbkFolder, true);
    put(kGbkFolder + '/' + kGbkChinese + ".txt");
    put(kGbkFolder + '/' + kGbkSub, true);
    put(kGbkFolder + '/' + kGbkSub + '/' + kGbkDeep + ".txt");
    ASSERT_EQ(::symlink(bytesFromName(elsewhere.path()).constData(),
                        (root() + '/' + kGbkFolder + "/link").constData()),
              0);
    const auto before = tree();
    const QStringList selected{nameFromBytes(kGbkFile + ".txt"), QStringLiteral("gone.txt")};

    EXPECT_EQ(planConversion(gatherEntries(held(), selected, false), NameEncoding::Gb18030).size(), 1u);
    const std::vector<NameConversion> rows =
        planConversion(gatherEntries(held(), selected, true), NameEncoding::Gb18030);
    QStringList shown;
    for (const NameConversion& row : rows)
        shown << QString::number(row.entry.depth) + u' ' + row.shownName + u' ' + row.newName;
    EXPECT_EQ(shown, (QStringList{"0 文件.txt 文件.txt", "0 资料 资料", "1 link ", "1 中文.txt 中文.txt",
                                  "1 子 子", "2 深.txt 深.txt"}));

    pw::testing::FaultyFileSystem fs;
    ConversionRun run = runConversion(fs, rows);
    EXPECT_TRUE(run.failures.isEmpty());
    EXPECT_EQ(tree(), (QMap<QByteArray, QByteArray>{
                          {"文件.txt", kGbkFile + ".txt"},
                          {"other\xb1\xf0.txt", "other\xb1\xf0.txt"},
                          {"资料", "<dir>"},
                          {"资料/link", "<link>"},
                          {"资料/中文.txt", kGbkFolder + '/' + kGbkChinese + ".txt"},
                          {"资料/子", "<dir>"},
                          {"资料/子/深.txt", kGbkFolder + '/' + kGbkSub + '/' + kGbkDeep + ".txt"},
                      }));
    struct stat st {};
    EXPECT_EQ(::lstat(outside.constData(), &st), 0); // the link led out of the tree: not entered
    EXPECT_EQ(pathAfter(held(kGbkFolder + '/' + kGbkSub), run.done), held("资料/子"));

    std::vector<RenameStep> record = run.done;
    EXPECT_TRUE(undoConversion(fs, record).empty());
    EXPECT_TRUE(record.empty());
    EXPECT_EQ(tree(), before);
    pw::testing::removeByteTree(bytesFromName(elsewhere.path()));
}

// Whichever rename fails, every file ends under its old name or its new one, and undo takes
// back all it can, keeping what it could not undo for another try.
TEST_F(NameEncodingTest, AFailureMidBatchLeavesEveryFileUnderItsOldOrNewName) {
    put(kGbkFolder, true);
    const std::pair<QByteArray, QByteArray> names[] = {
        {kGbkChinese, "中文"}, {kGbkFile, "文件"}, {kGbkSub, "子"}, {kGbkDeep, "深"}};
    for (const auto& [name, converted] : names)
        put(kGbkFolder + '/' + name);
    const auto before = tree();
    for (int failing = 1; failing <= 5; ++failing) {
        SCOPED_TRACE(failing);
        // With sub-folders the folder itself is renamed last: the fifth rename.
        const std::vector<NameConversion> rows =
            planConversion(gatherEntries(held(), {}, true), NameEncoding::Gb18030);
        ASSERT_EQ(rows.size(), 5u);
        pw::testing::FaultyFileSystem fs;
        fs.failNth(pw::testing::FaultyFileSystem::Call::Rename, failing, EIO);
        ConversionRun run = runConversion(fs, rows);
        EXPECT_EQ(run.failures.size(), 1);
        EXPECT_EQ(run.done.size(), 4u);
        const auto after = tree();
        EXPECT_EQ(after.size(), before.size());
        EXPECT_EQ(after.value(failing == 5 ? kGbkFolder : QByteArray("资料")), QByteArray("<dir>"));
        for (const auto& [name, converted] : names) {
            const QList<QByteArray> at = after.keys(kGbkFolder + '/' + name);
            ASSERT_EQ(at.size(), 1) << name.toHex().constData();
            const QByteArray arrived = at[0].mid(at[0].indexOf('/') + 1);
            EXPECT_TRUE(arrived == name || arrived == converted) << arrived.toHex().constData();
        }

        // The newest rename cannot be taken back; all before it still are.
        std::vector<RenameStep> record = run.done;
        fs.failNth(pw::testing::FaultyFileSystem::Call::Rename, 1, EBUSY);
        const std::vector<UndoFailure> failures = undoConversion(fs, record);
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_EQ(failures[0].step.after, run.done.back().after);
        EXPECT_FALSE(failures[0].error.isEmpty());
        ASSERT_EQ(record.size(), 1u);
        EXPECT_EQ(tree().size(), before.size());
        EXPECT_TRUE(undoConversion(fs, record).empty());
        EXPECT_EQ(tree(), before);
    }
}

} // namespace
