// The texts and bytes of information reports, file lists and playlists.
#include "common/typenames.h"
#include "fileops/filereports.h"
#include "support/growth.h"
#include "support/tabletags.h"
#include "support/testfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

using namespace pw;
using namespace pw::fileops;
using pw::testing::readBytes;
using pw::testing::writeBytes;

namespace {

// Real files, with the facts a test cannot set (birth time, type text, attribute bits) pinned.
class PinnedFacts : public fileops::ReportFacts {
public:
    PinnedFacts() : ReportFacts(platform::systemFileSystem()) {}
    // Asks the real reader first and overwrites only the times, the type text and the attribute
    // bits. A missing file keeps its std::nullopt, so missing names behave as they do with the
    // real reader.
    std::optional<platform::FileFacts> facts(const QString& folder, const QString& name) const override {
        std::optional<platform::FileFacts> facts = ReportFacts::facts(folder, name);
        if (facts) {
            facts->created = QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5));
            facts->modified = QDateTime(QDate(2024, 2, 3), QTime(14, 5, 6));
            facts->accessed = QDateTime(QDate(2024, 3, 4), QTime(23, 59, 59));
            facts->typeDescription = QStringLiteral("类型");
            // Names ending in ".mp3" get archive plus read-only, and every other file gets archive
            // only. The expected report shows these as "存档,只读" for song.mp3 and "存档," for a.txt
            // and z.
            facts->attributes = name.endsWith(QLatin1String(".mp3"))
                                    ? platform::AttrArchive | platform::AttrReadOnly
                                    : platform::AttrArchive;
        }
        return facts;
    }
};

// The one tagged file of these tests.
void addSongTag(pw::testing::TableTags& tags, const QString& path) {
    // Tags are keyed by the full path. The padded title " 歌 " and genre 17 are chosen so the
    // report shows the trimmed title and the genre name "Rock".
    tags.tags.insert(path,
                     core::Id3v1Tag{QStringLiteral(" 歌 "), QStringLiteral("Artist"), QStringLiteral("Album"),
                                    QStringLiteral("1999"), QStringLiteral("note"), 17});
}

// Holds three files in "music": a.txt of 1536 bytes, song.mp3 of 10 bytes and z of 0 bytes. The
// context pins "now", a Chinese locale and the GBK code page, so every report byte can be
// predicted.
class ReportFiles : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // SetUp writes the three test files into this folder, so it is made before they are.
        QDir(dir.path()).mkpath(QStringLiteral("music"));
        writeBytes(folder + QStringLiteral("/a.txt"), QByteArray(1536, 'a'));
        writeBytes(folder + QStringLiteral("/song.mp3"), QByteArray(10, 's'));
        writeBytes(folder + QStringLiteral("/z"), QByteArray());
        context.folder = folder;
        // This fixed time becomes the header text "2026/12/13 09:08:07" checked by the tests.
        context.now = QDateTime(QDate(2026, 12, 13), QTime(9, 8, 7));
        context.locale = QLocale(QLocale::Chinese, QLocale::China);
        context.codePage = common::CodePage("GBK");
        addSongTag(tags, folder + QStringLiteral("/song.mp3"));
    }
    // Expected texts are encoded with the same code page the writer is given, so reports are
    // compared byte for byte and not as decoded text.
    QByteArray gbk(const QString& text) const { return context.codePage.encode(text); }

    QTemporaryDir dir;
    // Members are initialized in declaration order, so dir already exists when folder and target
    // are built from it.
    QString folder = dir.filePath(QStringLiteral("music"));
    // The target sits beside "music", not inside it, so writing a report never adds a file to the
    // folder being listed.
    QString target = dir.filePath(QStringLiteral("out.txt"));
    ReportContext context;
    PinnedFacts fs;
    pw::testing::TableTags tags;
};

} // namespace

// Below 1024 the size is whole bytes, and from 1024 it is KB with two decimals; MB starts at
// exactly 1048576, so 1048575 stays "1024.00 KB". For example, 1127/1024 = 1.1006 gives "1.10 KB",
// and 5347738/1048576 = 5.1000004 gives "5.10 MB".
TEST(ReportTexts, SizeAndAttributeTexts) {
    const struct {
        qint64 bytes;
        const char* text;
    } sizes[] = {{0, "0 字节"},           {1023, "1023 字节"},  {1024, "1.00 KB"},
                 {1536, "1.50 KB"},       {1127, "1.10 KB"},    {1049, "1.02 KB"},
                 {1048575, "1024.00 KB"}, {1048576, "1.00 MB"}, {5347738, "5.10 MB"}};
    for (const auto& s : sizes)
        EXPECT_EQ(sizeText(s.bytes), QString::fromUtf8(s.text)) << s.bytes;
    // Commas group every three digits from the right, and numbers under 1000 have none.
    EXPECT_EQ(groupedNumber(1536), QStringLiteral("1,536"));
    EXPECT_EQ(groupedNumber(999), QStringLiteral("999"));
    EXPECT_EQ(groupedNumber(1234567), QStringLiteral("1,234,567"));

    // The table fixes the order of the names and the commas. Every name except read-only is
    // followed by a comma, and read-only comes last with none. Bits 16 and 64 add no name, and 0
    // has its own word.
    const struct {
        int attributes;
        const char* text;
    } attributes[] = {{0, "普通"}, {32, "存档,"},     {32 | 2 | 1, "存档,隐藏,只读"},
                      {1, "只读"}, {16 | 4, "系统,"}, {16384 | 2048 | 64 | 32, "加密,压缩,存档,"}};
    for (const auto& a : attributes)
        EXPECT_EQ(attributeText(a.attributes), QString::fromUtf8(a.text)) << a.attributes;
}

// The ID3 section depends only on the extension, and the check ignores case. An ".MP3" with no
// stored tag still gets every label with empty values, while a ".wav" gets the single no-ID3 line.
TEST(ReportTexts, Id3TextOnlyForMp3) {
    pw::testing::TableTags tags;
    addSongTag(tags, QStringLiteral("/m/song.mp3"));
    EXPECT_EQ(id3InfoText(QStringLiteral("/m/a.wav"), &tags), QStringLiteral("\r\n  这个文件没有ID3信息"));
    EXPECT_EQ(id3InfoText(QStringLiteral("/m/song.mp3"), &tags),
              QStringLiteral("\r\n  歌曲名称:歌\r\n  艺术家:Artist\r\n  唱片标题:Album\r\n  年代:1999\r\n"
                             "  流派:Rock\r\n  备注:note"));
    // Without a tag the fields are empty, the genre too.
    EXPECT_EQ(id3InfoText(QStringLiteral("/m/OTHER.MP3"), &tags),
              QStringLiteral("\r\n  歌曲名称:\r\n  艺术家:\r\n  唱片标题:\r\n  年代:\r\n  流派:\r\n  备注:"));
}

// The report is a header line, then a folder line, then one block per name in the given order.
// Only the mp3 block is followed by its ID3 section. The size is sizeText plus the grouped byte
// count in parentheses, for example 1536 gives "1.50 KB(1,536 字节)".
TEST_F(ReportFiles, InformationReportOfThreeFilesOneAnMp3) {
    ASSERT_TRUE(writeInformationReport(target, context, {"a.txt", "song.mp3", "z"}, fs, &tags));
    const QString header =
        QStringLiteral("Pathwick 生成此文件在 ") + dateTimeText(context.now, context.locale);
    EXPECT_EQ(header, QStringLiteral("Pathwick 生成此文件在 2026/12/13 09:08:07"));
    const auto block = [&](const QString& name, const QString& size, const QString& attributes) {
        return QStringLiteral("\r\n------------------------------\r\n\r\n文件 ") + name +
               QStringLiteral(" 的信息:\r\n\r\n基本信息\r\n\r\n  文件名称:") + name +
               QStringLiteral("\r\n  文件路径:") + folder + QLatin1Char('/') + name +
               QStringLiteral("\r\n  文件类型:类型\r\n  文件大小:") + size +
               QStringLiteral("\r\n\r\n  创建日期:2024/1/2 03:04:05\r\n  修改日期:2024/2/3 14:05:06\r\n"
                              "  访问日期:2024/3/4 23:59:59\r\n\r\n  文件属性:") +
               attributes + QStringLiteral("\r\n");
    };
    const QString expected =
        header + QStringLiteral("\r\n文件夹 ") + folder + QStringLiteral(" 的文件信息\r\n") +
        block(QStringLiteral("a.txt"), QStringLiteral("1.50 KB(1,536 字节)"), QStringLiteral("存档,")) +
        block(QStringLiteral("song.mp3"), QStringLiteral("10 字节(10 字节)"), QStringLiteral("存档,只读")) +
        QStringLiteral(
            "\r\nID3信息\r\n\r\n  歌曲名称:歌\r\n  艺术家:Artist\r\n  唱片标题:Album\r\n  年代:1999\r\n"
            "  流派:Rock\r\n  备注:note\r\n") +
        block(QStringLiteral("z"), QStringLiteral("0 字节(0 字节)"), QStringLiteral("存档,"));
    // The hex comparison comes first so a failure shows where the bytes differ; the next line is
    // the exact check.
    EXPECT_EQ(QString::fromUtf8(readBytes(target).toHex(' ')), QString::fromUtf8(gbk(expected).toHex(' ')));
    EXPECT_EQ(readBytes(target), gbk(expected));
}

// The emoji has no GBK form and comes out as one "?", while "笑" survives. The four cases cover
// bare names, full paths, a header followed by a blank line, and a header with the folder line.
TEST_F(ReportFiles, FileListsWithAndWithoutHeaderAndPaths) {
    const std::vector<QString> names{QStringLiteral("a.txt"), QStringLiteral("笑😀.txt")};
    const QString header = QStringLiteral("Pathwick 生成此文件在 2026/12/13 09:08:07\r\n");
    const struct {
        bool fullPaths, withHeader, folderLine;
        QString expected;
    } cases[] = {
        {false, false, false, QStringLiteral("a.txt\r\n笑?.txt\r\n")},
        {true, false, true, folder + QStringLiteral("/a.txt\r\n") + folder + QStringLiteral("/笑?.txt\r\n")},
        {false, true, false, header + QStringLiteral("\r\na.txt\r\n笑?.txt\r\n")},
        {true, true, true,
         header + QStringLiteral("文件夹 ") + folder + QStringLiteral(" 的文件列表\r\n\r\n") + folder +
             QStringLiteral("/a.txt\r\n") + folder + QStringLiteral("/笑?.txt\r\n")},
    };
    for (const auto& c : cases) {
        // The same target is rewritten in each case, and each expectation covers the whole file,
        // so every write must replace the earlier content completely.
        ASSERT_TRUE(writeFileList(target, context, names, {c.fullPaths, c.withHeader, c.folderLine}));
        EXPECT_EQ(readBytes(target), gbk(c.expected)) << c.fullPaths << c.withHeader << c.folderLine;
    }
}

// Only names whose extension appears in the media list are kept, compared without case. They are
// grouped in the list's order (mp3 before wma), keeping input order within a group. "d.txt" and
// the dotless "mp3" are dropped.
TEST_F(ReportFiles, PlaylistGroupedByTheMediaTypeOrder) {
    const QString media =
        QStringLiteral("mid;midi;mp1;mp2;mp3;mp4;rm;ra;ram;rmvb;wav;wma;wmv;asf;avi;dat;mpeg;mpg");
    const QStringList order = playlistNames({"a.wma", "b.mp3", "c.MP3", "d.txt", "mp3"}, media);
    EXPECT_EQ(order, (QStringList{"b.mp3", "c.MP3", "a.wma"}));

    // With the folder "/", the playlist paths come out as "/b.mp3", with no doubled slash.
    context.folder = QStringLiteral("/");
    ASSERT_TRUE(writePlaylist(target, context, order));
    EXPECT_EQ(readBytes(target),
              QByteArrayLiteral("#EXTM3U\r\n#EXTINF:0,b.mp3\r\n/b.mp3\r\n#EXTINF:0,c.MP3\r\n"
                                "/c.MP3\r\n#EXTINF:0,a.wma\r\n/a.wma\r\n"));
}

// 2000 report blocks run far past the 100000-byte limit, so the write fails part way through. The
// old target must stay byte for byte, and no other file may be left in the directory.
TEST_F(ReportFiles, AWriteThatFailsHalfWayLeavesTheOldFileWhole) {
    writeBytes(target, QByteArrayLiteral("old report"));
    std::vector<QString> many(2000, QStringLiteral("a.txt"));
    // The file size limit makes the system refuse the write part of the way through.
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    // When a process exceeds RLIMIT_FSIZE it receives SIGXFSZ, which kills it by default. Ignoring
    // the signal makes the write fail with an error instead.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 100000;
    setrlimit(RLIMIT_FSIZE, &small);
    const platform::OpResult written = writeInformationReport(target, context, many, fs, &tags);
    // The limit and the handler are restored before any expectation runs, so test output is not
    // cut short by the limit.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);

    EXPECT_FALSE(written);
    EXPECT_FALSE(written.error.isEmpty());
    EXPECT_EQ(readBytes(target), QByteArrayLiteral("old report"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"out.txt"});
}

// An owner-read-only target is refused and keeps "keep". A playlist whose parent folders do not
// exist is refused too.
TEST_F(ReportFiles, ReadOnlyOrMissingTargetsAreRefused) {
    writeBytes(target, QByteArrayLiteral("keep"));
    QFile::setPermissions(target, QFile::ReadOwner);
    EXPECT_FALSE(writeFileList(target, context, {QStringLiteral("a.txt")}, {}));
    EXPECT_EQ(readBytes(target), QByteArrayLiteral("keep"));
    EXPECT_FALSE(writePlaylist(dir.filePath(QStringLiteral("no/such/list.m3u")), context, {"a", "b"}));
}

// With the real reader, size and times come from the file, and attribute bits set through the file
// system read back unchanged. The type text comes from the MIME type of the extension. A name that
// does not exist gives std::nullopt.
TEST_F(ReportFiles, FactsComeFromTheFileAndTheTypeFromTheExtension) {
    const fileops::ReportFacts real(platform::systemFileSystem());
    ASSERT_TRUE(platform::systemFileSystem().setAttributes(folder + QStringLiteral("/a.txt"),
                                                           platform::AttrHidden | platform::AttrArchive));
    const std::optional<platform::FileFacts> facts = real.facts(folder, QStringLiteral("a.txt"));
    ASSERT_TRUE(facts);
    EXPECT_EQ(facts->size, 1536);
    EXPECT_EQ(facts->modified, QFileInfo(folder + QStringLiteral("/a.txt")).lastModified());
    EXPECT_EQ(facts->accessed, QFileInfo(folder + QStringLiteral("/a.txt")).lastRead());
    EXPECT_EQ(facts->attributes, platform::AttrHidden | platform::AttrArchive);
    EXPECT_EQ(facts->typeDescription,
              common::chineseTypeName(QMimeDatabase().mimeTypeForName(QStringLiteral("text/plain"))));
    EXPECT_EQ(real.facts(folder, QStringLiteral("b.TXT")), std::nullopt);
    // The reader follows the folder asked for.
    QDir(folder).mkdir(QStringLiteral("sub"));
    writeBytes(folder + QStringLiteral("/sub/a.txt"), QByteArray(7, 'x'));
    // The same name read in "sub" gives 7 bytes and in the folder itself 1536, so the folder
    // argument decides which file is read.
    EXPECT_EQ(real.facts(folder + QStringLiteral("/sub"), QStringLiteral("a.txt"))->size, 7);
    EXPECT_EQ(real.facts(folder, QStringLiteral("a.txt"))->size, 1536);
}

// false lowers and true raises the case. Chinese characters, digits, blanks and underscores pass
// through unchanged.
TEST(ReportTexts, NameCaseConvertsLettersOnly) {
    EXPECT_EQ(caseConvertedName(QStringLiteral("README.TXT"), false), QStringLiteral("readme.txt"));
    EXPECT_EQ(caseConvertedName(QStringLiteral("文档 1.doc"), true), QStringLiteral("文档 1.DOC"));
    EXPECT_EQ(caseConvertedName(QStringLiteral("123_"), true), QStringLiteral("123_"));
}

// 20000 files cycle through four extensions with sizes 0 to 99 bytes. /dev/shm is used when
// present so disk speed matters less. growthRatio compares five timed runs over 2000 and over
// 20000 names, and the ratio must stay within the linear limit.
TEST(InformationReport, TenTimesTheFilesTakeAboutTenTimesAsLong) {
    QTemporaryDir dir(
        (QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath()) +
        QStringLiteral("/pw-report-XXXXXX"));
    const char* extensions[] = {"txt", "mp3", "jpg", "doc"};
    std::vector<QString> names;
    for (int i = 0; i < 20000; ++i) {
        names.push_back(QStringLiteral("文件_%1.%2").arg(i).arg(QLatin1String(extensions[i % 4])));
        writeBytes(dir.filePath(names.back()), QByteArray(i % 100, 'x'));
    }
    const std::vector<QString> tenth(names.begin(), names.begin() + 2000);
    ReportContext context;
    context.folder = dir.path();
    const ReportFacts facts(platform::systemFileSystem());
    const QString target = dir.filePath(QStringLiteral("report.txt"));
    const double ratio = pw::test::growthRatio(
        [&] { EXPECT_TRUE(writeInformationReport(target, context, tenth, facts, nullptr)); },
        [&] { EXPECT_TRUE(writeInformationReport(target, context, names, facts, nullptr)); }, 5);
    EXPECT_LE(ratio, pw::test::kLinearGrowthLimit);
}
