// Converting names in GBK, Big5 and Shift_JIS bytes to UTF-8 on real files whose names are
// written as raw bytes: what each name becomes, what is marked and left alone, and that no
// file is replaced or lost, whatever rename fails.
#include "common/filenames.h"
#include "core/platform/filesystem.h"
#include "rename/nameencoding.h"
#include "support/bytenames.h"
#include "support/faultyfilesystem.h"

#include "core/appconfig.h"
#include "core/logwriter.h"

#include <QFile>
#include <QMap>
#include <QTemporaryDir>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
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
    const QStringList selected{nameFromBytes(kGbkFile + ".txt"), nameFromBytes(kGbkFolder),
                               QStringLiteral("gone.txt")};

    // Without sub-folders the selected folder is listed all the same, without what it holds.
    EXPECT_EQ(planConversion(gatherEntries(held(), selected, false), NameEncoding::Gb18030).size(), 2u);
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
            planConversion(gatherEntries(held(), {nameFromBytes(kGbkFolder)}, true), NameEncoding::Gb18030);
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

struct ReadingCase {
    const char* what;
    QByteArray name;
    NameEncoding encoding;
    QString newName; // empty: not checked
    ConversionState state;
    ConversionDoubt doubt;
    QString otherReading; // one of the readings its tooltip offers, empty where none
};

// Bytes of another encoding read in the chosen one make characters that names do not hold,
// or read more cleanly in that other encoding: such rows are marked and left unticked, with
// the other readings at hand; real names of the chosen encoding stay ticked.
TEST_F(NameEncodingTest, UnlikelyReadingsAreMarkedUntickedAndNotRenamed) {
    const QByteArray mueller("M\xfcller.txt");
    const QByteArray nihongo("\x82\xc9\x82\xd9\x82\xf1\x82\xb2.txt"); // にほんご in Shift_JIS
    const QByteArray fanti("\xc1\x63\xc5\xe9.txt");                   // 繁體 in Big5
    const QByteArray nihao("\xc4\xe3\xba\xc3.txt");                   // 你好 in GBK, clean in Big5 too
    const QByteArray xin("\xf6\xce\xd4\xb4.txt");                     // 鑫源: a second-level character
    const QByteArray tongxunlu("\xcd\xa8\xd1\xb6\xc2\xbc.txt");       // 通讯录, valid UTF-8 by accident
    using S = ConversionState;
    using D = ConversionDoubt;
    const ReadingCase cases[] = {
        {"GBK", kGbkChinese + ".txt", NameEncoding::Gb18030, "中文.txt", S::Converts, D::None, {}},
        {"GBK that Big5 reads too", nihao, NameEncoding::Gb18030, "你好.txt", S::Converts, D::None, {}},
        {"GBK, second level", xin, NameEncoding::Gb18030, "鑫源.txt", S::Converts, D::None, {}},
        {"GBK folder", kGbkFolder, NameEncoding::Gb18030, "资料", S::Converts, D::None, {}},
        {"Latin-1 as GBK", mueller, NameEncoding::Gb18030, "M黮ler.txt", S::Converts, D::OtherEncoding,
         "Latin-1: Müller.txt"},
        {"Shift_JIS as GBK", nihongo, NameEncoding::Gb18030, "偵傎傫偛.txt", S::Converts, D::OtherEncoding,
         "Shift_JIS: にほんご.txt"},
        {"Big5 as GBK", fanti, NameEncoding::Gb18030, "羉砰.txt", S::Converts, D::OtherEncoding,
         "Big5: 繁體.txt"},
        {"Big5", fanti, NameEncoding::Big5, "繁體.txt", S::Converts, D::None, {}},
        {"GBK as Big5",
         kGbkChinese + ".txt",
         NameEncoding::Big5,
         {},
         S::Converts,
         D::OtherEncoding,
         "GBK: 中文.txt"},
        {"Shift_JIS", nihongo, NameEncoding::ShiftJis, "にほんご.txt", S::Converts, D::None, {}},
        {"GBK as Shift_JIS",
         kGbkChinese + ".txt",
         NameEncoding::ShiftJis,
         {},
         S::Converts,
         D::OtherEncoding,
         "GBK: 中文.txt"},
        {"Latin-1", mueller, NameEncoding::Latin1, "Müller.txt", S::Converts, D::None, {}},
        {"GBK as Latin-1",
         kGbkChinese + ".txt",
         NameEncoding::Latin1,
         {},
         S::Converts,
         D::OtherEncoding,
         "GBK: 中文.txt"},
        {"undecodable, other readings offered",
         QByteArray("caf\xe9.txt"),
         NameEncoding::Gb18030,
         {},
         S::Undecodable,
         D::None,
         "Latin-1: café.txt"},
        {"UTF-8 by accident",
         tongxunlu,
         NameEncoding::Gb18030,
         "通讯录.txt",
         S::Converts,
         D::AlsoDecodes,
         {}},
        {"real UTF-8, accented",
         QByteArray("caf\xc3\xa9.txt"),
         NameEncoding::Gb18030,
         {},
         S::AlreadyUtf8,
         D::None,
         {}},
        {"real UTF-8, Chinese",
         QByteArray("中文.txt"),
         NameEncoding::Gb18030,
         {},
         S::AlreadyUtf8,
         D::None,
         {}},
    };
    int n = 0;
    for (const ReadingCase& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray folder = QByteArray::number(++n);
        put(folder, true);
        put(folder + '/' + c.name);
        std::vector<NameConversion> rows =
            planConversion(gatherEntries(held(folder), {nameFromBytes(c.name)}, false), c.encoding);
        ASSERT_EQ(rows.size(), 1u);
        const NameConversion& row = rows[0];
        EXPECT_EQ(row.state, c.state);
        EXPECT_EQ(row.doubt, c.doubt);
        if (!c.newName.isEmpty()) {
            EXPECT_EQ(row.newName, c.newName);
        }
        EXPECT_EQ(row.ticked, c.state == S::Converts && c.doubt == D::None);
        if (c.otherReading.isEmpty()) {
            EXPECT_EQ(row.otherReadings, QStringList());
        } else {
            EXPECT_TRUE(row.otherReadings.contains(c.otherReading))
                << row.otherReadings.join(u'|').toStdString();
        }
        const QString tip = stateToolTip(row, c.encoding);
        EXPECT_TRUE(tip.startsWith(stateText(row, c.encoding)));
        if (!c.otherReading.isEmpty()) {
            EXPECT_TRUE(tip.contains(c.otherReading)) << tip.toStdString();
        }
        if (c.doubt == D::OtherEncoding) {
            EXPECT_EQ(stateText(row, c.encoding),
                      QStringLiteral("可能不是 %1 编码").arg(encodingShortName(c.encoding)));
        }
        if (c.doubt == D::AlsoDecodes) {
            EXPECT_EQ(stateText(row, c.encoding), QStringLiteral("也可按 GBK 解码为 通讯录.txt"));
        }

        // Unticked, nothing moves; ticked by the user, the row converts like any other.
        const QByteArray asItWas = folder + '/' + c.name;
        const ConversionRun untouched = runConversion(platform::systemFileSystem(), rows);
        EXPECT_EQ(untouched.done.size(), row.ticked ? 1u : 0u);
        const QByteArray afterFirst = row.ticked ? folder + '/' + row.newName.toUtf8() : asItWas;
        EXPECT_EQ(tree(), (QMap<QByteArray, QByteArray>{{folder, "<dir>"}, {afterFirst, asItWas}}));
        if (!row.ticked && c.state == S::Converts) {
            rows[0].ticked = true;
            EXPECT_EQ(runConversion(platform::systemFileSystem(), rows).done.size(), 1u);
            EXPECT_EQ(tree().value(folder + '/' + rows[0].newName.toUtf8()), asItWas);
        }
        pw::testing::removeByteTree(root() + '/' + folder);
    }
}

// The selected entries are listed whatever the sub-folder box says, folders too; the box adds
// what the selected folders hold, and nothing of folders that were not selected.
TEST_F(NameEncodingTest, SelectedFoldersAreListedAndOnlyTheirContentsFollowTheBox) {
    put(kGbkFolder, true);
    put(kGbkFolder + '/' + kGbkChinese);
    put(kGbkSub, true); // not selected
    put(kGbkSub + '/' + kGbkDeep);
    put(kGbkFile + ".txt");
    const QStringList selected{nameFromBytes(kGbkFolder), nameFromBytes(kGbkFile + ".txt")};
    const auto listed = [&](bool subFolders) {
        QStringList names;
        for (const NameConversion& row :
             planConversion(gatherEntries(held(), selected, subFolders), NameEncoding::Gb18030))
            names << QString::number(row.entry.depth) + u' ' + row.newName;
        return names;
    };
    EXPECT_EQ(listed(false), (QStringList{"0 资料", "0 文件.txt"}));
    EXPECT_EQ(listed(true), (QStringList{"0 资料", "1 中文", "0 文件.txt"}));
}

// A log line names the old name in its escaped bytes beside its shown form, since the shown
// form of a GBK name reads like the new one.
TEST_F(NameEncodingTest, LogLinesCarryTheOldNamesBytes) {
    EXPECT_EQ(escapedBytes(nameFromBytes(kGbkChinese + ".txt")), QStringLiteral("\\xD6\\xD0\\xCE\\xC4.txt"));
    EXPECT_EQ(escapedBytes(QStringLiteral("a\\b c")), QStringLiteral("a\\x5Cb c"));
    EXPECT_EQ(escapedBytes(QStringLiteral("通")), QStringLiteral("\\xE9\\x80\\x9A"));
    const RenameStep step{QStringLiteral("/tmp/x"), nameFromBytes(kGbkChinese + ".txt"),
                          QStringLiteral("中文.txt")};
    EXPECT_EQ(doneLogLine(step),
              QStringLiteral("成功 转换文件名编码 /tmp/x/中文.txt (\\xD6\\xD0\\xCE\\xC4.txt) -> 中文.txt"));
    EXPECT_EQ(
        undoneLogLine(step),
        QStringLiteral("成功 撤销转换文件名编码 /tmp/x/中文.txt -> 中文.txt (\\xD6\\xD0\\xCE\\xC4.txt)"));
    EXPECT_EQ(failedLogLine({QStringLiteral("/tmp/x"), step.before}, QStringLiteral("原因")),
              QStringLiteral("失败 转换文件名编码 /tmp/x/中文.txt (\\xD6\\xD0\\xCE\\xC4.txt) 原因"));
}

// A start writes thousands of lines, so their shown paths are made with the folder kept from
// line to line: each must still read as the path reads everywhere else, whatever the folder
// before it and whatever the name's bytes.
TEST(NameEncodingLogTest, EachLineShowsThePathAsTheProgramShowsIt) {
    const QString gbkFolder = nameFromBytes("/tmp/" + kGbkFolder);
    const struct {
        QString folder;
        QByteArray name;
    } cases[] = {
        {gbkFolder, kGbkChinese + ".txt"},
        {gbkFolder, "\xaa\xa1.txt"},                // private use in GB18030: decoded in parts
        {QStringLiteral("/tmp/x"), "\xff\xfe.txt"}, // no reading at all
        {QStringLiteral("/"), kGbkFile},
        {gbkFolder + QLatin1Char('/'), "plain.txt"},
        {QStringLiteral("/tmp/x"), "\xe4\xb8\xad" + kGbkZhong + "\xf0\x9f\x98\x80"}, // UTF-8, GBK, emoji
        {gbkFolder, kGbkChinese + ".txt"},
    };
    for (const auto& c : cases) {
        const RenameStep step{c.folder, nameFromBytes(c.name), QStringLiteral("新.txt")};
        const QString shown = common::shownText(platform::joinPath(c.folder, step.before));
        EXPECT_EQ(doneLogLine(step), QStringLiteral("成功 转换文件名编码 ") + shown + QStringLiteral(" (") +
                                         escapedBytes(step.before) + QStringLiteral(") -> 新.txt"))
            << c.name.toHex().constData();
        EXPECT_EQ(failedLogLine({c.folder, step.before}, QStringLiteral("原因")),
                  QStringLiteral("失败 转换文件名编码 ") + shown + QStringLiteral(" (") +
                      escapedBytes(step.before) + QStringLiteral(") 原因"));
    }
}

// A run killed half-way has logged every rename it did: each line is written as its rename
// is done.
TEST_F(NameEncodingTest, ARunKilledHalfWayHasLoggedWhatItRenamed) {
    const QByteArray names[] = {kGbkChinese, kGbkFile, kGbkSub, kGbkDeep, kGbkZhong + "x"};
    QStringList held;
    for (const QByteArray& name : names) {
        put(name);
        held << nameFromBytes(name);
    }
    const std::vector<NameConversion> rows =
        planConversion(gatherEntries(this->held(), held, false), NameEncoding::Gb18030);
    QTemporaryDir logs;
    core::AppConfig config = core::AppConfig::defaults();
    config.WriteLog = core::kTrue;
    const common::CodePage codePage = common::CodePage::utf8();
    const core::LogWriter log(logs.path(), codePage, config);

    // The third rename kills the process.
    class Killing : public pw::testing::FaultyFileSystem {
    protected:
        int refusal(Call call, unsigned flags) override {
            if (call == Call::Rename && ++renames == 3)
                ::_exit(0);
            return FaultyFileSystem::refusal(call, flags);
        }
        int renames = 0;
    };
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        Killing fs;
        core::LogLines lines(log, core::LogKind::FileOperation);
        RunHooks hooks;
        hooks.onDone = [&](int, const RenameStep& step) { lines.write(doneLogLine(step)); };
        runConversion(fs, rows, hooks);
        ::_exit(1); // never reached: the third rename ends the run
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const auto logLines = [&] {
        QFile file(log.fileLogPath());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        QList<QByteArray> lines = file.readAll().split('\n');
        lines.removeLast(); // after the last line end
        return lines;
    };
    QList<QByteArray> lines = logLines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].contains("] 成功 转换文件名编码 ")) << lines[0].constData();
    EXPECT_TRUE(lines[0].endsWith("(\\xD6\\xD0\\xCE\\xC4) -> 中文\r")) << lines[0].constData();
    EXPECT_TRUE(lines[1].endsWith("(\\xCE\\xC4\\xBC\\xFE) -> 文件\r")) << lines[1].constData();
    // Lines written in a run that ends as it should land the same way, and the log is left
    // read-only again.
    {
        core::LogLines more(log, core::LogKind::FileOperation);
        more.write(QStringLiteral("成功 第三行"));
        more.write(QStringLiteral("成功 第四行"));
    }
    lines = logLines();
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines[3].startsWith("[")) << lines[3].constData();
    EXPECT_TRUE(lines[3].endsWith("] 成功 第四行\r")) << lines[3].constData();
    EXPECT_EQ(platform::systemFileSystem().attributes(log.fileLogPath()).value_or(-1) &
                  platform::AttrReadOnly,
              platform::AttrReadOnly);
    EXPECT_EQ(tree().size(), 5);
}

} // namespace

TEST(FolderNamesTest, FindsEachNameItsLastPlaceAndNoOther) {
    FolderNames names;
    // Grown a step at a time, and raw bytes and names that differ in one unit side by side.
    for (int i = 0; i < 5000; ++i)
        names.insert(common::nameFromBytes("\xd5\xd5\xc6\xac_" + QByteArray::number(i)), i);
    names.insert(QStringLiteral("a.txt"), 7);
    names.insert(QStringLiteral("A.txt"), 8);
    names.insert(QStringLiteral("a.txt"), 9);
    EXPECT_EQ(names.size(), 5002);
    for (int i = 0; i < 5000; i += 499)
        EXPECT_EQ(names.find(common::nameFromBytes("\xd5\xd5\xc6\xac_" + QByteArray::number(i))), i);
    EXPECT_EQ(names.find(QStringLiteral("a.txt")), 9) << "a name given again takes the new place";
    EXPECT_EQ(names.find(QStringLiteral("A.txt")), 8);
    EXPECT_FALSE(names.contains(QStringLiteral("b.txt")));
    EXPECT_FALSE(names.contains(common::nameFromBytes("\xd5\xd5\xc6\xac_5000")));
    EXPECT_FALSE(FolderNames().contains(QStringLiteral("a.txt")));
}
