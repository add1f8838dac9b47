// The information panel's texts, computed from real files without a window.
#include "browser/fileinformation.h"
#include "core/platform/posix/posixfilesystem.h"
#include "rawnames.h"
#include "support/tabletags.h"
#include "support/testfiles.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pw;
using namespace pw::browser;

namespace {

using pw::testing::TableTags;

// dateTimeText without a locale uses the interface locale, which is Chinese whatever the process
// locale is. It gives year/month/day and a 24-hour time.
TEST(FileInformationTexts, DatesAreWrittenTheChineseWayUnderAnyLocale) {
    // The tests run under the C locale, which writes "13 Dec 2026".
    EXPECT_EQ(interfaceLocale().language(), QLocale::Chinese);
    EXPECT_EQ(dateTimeText(QDateTime(QDate(2026, 12, 13), QTime(9, 5, 7))),
              QStringLiteral("2026/12/13 09:05:07"));
}

// Each unit is 1024 of the one below, and a value moves up only at the exact power. So 1048575
// bytes is 1023.999 KB, rounded to 1024.00 KB. 5000000000 bytes is 4.6566 GB, rounded to 4.66 GB.
TEST(FileInformationTexts, SizesHaveTwoDecimalsAndNoStrayPoint) {
    const std::pair<qint64, const char*> cases[] = {
        {0, "0 字节"},
        {1023, "1023 字节"},
        {1024, "1.00 KB"},
        {1536, "1.50 KB"},
        {1100, "1.07 KB"},
        {1048575, "1024.00 KB"},
        {1048576, "1.00 MB"},
        {1073741823, "1024.00 MB"},
        {3221225472LL, "3.00 GB"},
        {5000000000LL, "4.66 GB"},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(sizeText(bytes), QString::fromUtf8(text)) << bytes;
    // 1610612736 = 1.5 × 1073741824, so folder sizes use the same two-decimal GB text.
    EXPECT_EQ(folderSizeText(1610612736), QStringLiteral("1.50 GB"));
    // decimalText rounds to the given places and writes no point when nothing follows it. 2.96
    // becomes 3, and 0.05 rounds up to 0.1.
    EXPECT_EQ(decimalText(2.96, 1), QStringLiteral("3"));
    EXPECT_EQ(decimalText(0.05, 1), QStringLiteral("0.1"));
    // Digits are grouped in threes with commas; fewer than four digits get no comma.
    EXPECT_EQ(groupedNumber(1536), QStringLiteral("1,536"));
    EXPECT_EQ(groupedNumber(1234567), QStringLiteral("1,234,567"));
    EXPECT_EQ(groupedNumber(999), QStringLiteral("999"));
}

TEST(FileInformationTexts, DateTimeTextsWriteTheTimeAsTheLocaleDoes) {
    // The written-out time must match the locale's own formatter, in 12- and 24-hour
    // locales, those whose AM/PM text comes first, and those with other digits.
    const char* locales[] = {"C",     "zh_CN", "zh_TW", "zh_HK", "en_US", "en_GB", "de_DE",
                             "ko_KR", "ja_JP", "ar_EG", "fa_IR", "hi_IN", "bg_BG"};
    const QTime times[] = {QTime(0, 0, 0),  QTime(0, 5, 9),   QTime(9, 5, 7),   QTime(11, 59, 59),
                           QTime(12, 0, 0), QTime(13, 7, 30), QTime(23, 59, 59)};
    for (const char* name : locales) {
        const QLocale locale{QString::fromLatin1(name)};
        // Long time formats may contain the time-zone field t. The expected text removes it and
        // trims the space it leaves, which DateTimeTexts must match.
        QString format = locale.timeFormat(QLocale::LongFormat);
        format.remove(QLatin1Char('t'));
        // Built once per locale and used for every date and time below.
        DateTimeTexts texts(locale);
        for (const QDate date : {QDate(2024, 2, 29), QDate(1999, 12, 31)}) {
            for (const QTime time : times) {
                const QString expected = locale.toString(date, QLocale::ShortFormat) + QLatin1Char(' ') +
                                         locale.toString(time, format.trimmed());
                EXPECT_EQ(texts.text(QDateTime(date, time)), expected) << name << " " << qPrintable(expected);
            }
        }
        // An invalid date-time is written as an empty string.
        EXPECT_EQ(texts.text(QDateTime()), QString());
    }
}

// The test pairs bits with words: 1 read-only, 2 hidden, 4 system, 32 archive, 2048 compressed and
// 16384 encrypted. 16 + 8 give no text and no box.
TEST(FileInformationTexts, AttributeTextsAndBoxes) {
    struct Case {
        int attributes;
        const char* text;
        AttributeBoxes boxes;
    };
    const Case cases[] = {
        {0, "普通", {}},
        {32, "存档,", {.archive = true}},
        {35, "存档,隐藏,只读", {.archive = true, .readOnly = true, .hidden = true}},
        {39, "存档,系统,隐藏,只读", {true, true, true, true}},
        {1, "只读", {.readOnly = true}},
        {6, "系统,隐藏,", {.hidden = true, .system = true}},
        {16 + 8, "", {}},
        {2048 + 1, "压缩,只读", {.readOnly = true}},
        {16384 + 32, "加密,存档,", {.archive = true}},
    };
    for (const Case& c : cases) {
        // Every box starts ticked, so each case also shows that attributeText clears the boxes
        // whose bit is missing.
        AttributeBoxes boxes{true, true, true, true};
        // Words come in a fixed order with read-only last. 35 = 32 + 2 + 1 gives archive, hidden,
        // read-only; 6 = 4 + 2 gives system, hidden followed by a comma.
        EXPECT_EQ(attributeText(c.attributes, &boxes), QString::fromUtf8(c.text)) << c.attributes;
        EXPECT_EQ(boxes, c.boxes) << c.attributes;
    }
}

TEST(FileInformationTexts, SearchAddressEncodesTheNameEverywhereItGoes) {
    // Every %keyword is replaced. Space, & and # are percent-encoded so the name cannot end the
    // query value or start a fragment.
    EXPECT_EQ(searchAddress(QStringLiteral("http://s.example/?q=%keyword&again=%keyword"),
                            QStringLiteral("a b&c#.txt")),
              QStringLiteral("http://s.example/?q=a%20b%26c%23.txt&again=a%20b%26c%23.txt"));
    EXPECT_EQ(searchAddress(QStringLiteral("http://s.example/?q=%keyword"), QStringLiteral("歌.mp3")),
              QStringLiteral("http://s.example/?q=%E6%AD%8C.mp3"));
    // An address without %keyword comes back unchanged.
    EXPECT_EQ(searchAddress(QStringLiteral("http://s.example/"), QStringLiteral("x")),
              QStringLiteral("http://s.example/"));
}

TEST(FileInformationTexts, DriveAndFolderSummaries) {
    platform::DriveInfo drive;
    drive.volumeName = QStringLiteral("data");
    drive.freeSpace = 1572864;
    drive.totalSize = 10485760;
    drive.fileSystem = QStringLiteral("ext4");
    // 1572864 bytes free is 1.5 MB and 10485760 bytes total is 10 MB, with at most one decimal.
    // With no share name, the summary says there is none.
    EXPECT_EQ(driveSummary(drive),
              QStringLiteral("[data] 1.5 MB 在 10 MB 中可用  文件系统:ext4  网络共享名:没有共享"));
    drive.shareName = QStringLiteral("//server/share");
    EXPECT_TRUE(driveSummary(drive).endsWith(QStringLiteral("网络共享名://server/share")));
    // A plain byte count gives the size text followed by the exact bytes in brackets.
    EXPECT_EQ(folderSummary(QStringLiteral("/home/u/Music"), QStringLiteral("Music"), 1536),
              QStringLiteral("文件夹名称:Music  8.3 短名:Music  大小:1.50 KB (1536 字节)"));

    // A folder that could not be read is not "0 字节".
    pw::platform::FolderTally unreadable;
    unreadable.error = QStringLiteral("Permission denied");
    EXPECT_EQ(folderSummary(QStringLiteral("/root"), QStringLiteral("root"), unreadable),
              QStringLiteral("文件夹名称:root  8.3 短名:root  大小:无法读取(Permission denied)"));
    // When some subfolders cannot be read, the readable bytes are shown with a note of how many
    // folders were left out.
    pw::platform::FolderTally partly;
    partly.bytes = 1536;
    partly.unreadable = 2;
    EXPECT_EQ(
        folderSummary(QStringLiteral("/home/u/Music"), QStringLiteral("Music"), partly),
        QStringLiteral(
            "文件夹名称:Music  8.3 短名:Music  大小:1.50 KB (1536 字节) (另有 2 个文件夹无法读取,没有计入)"));
}

// Each test writes real files into a temporary folder and reads them through the POSIX file
// system. Tags come from a table keyed by path, and texts use the Chinese locale.
class DescribeFileTest : public ::testing::Test {
protected:
    // Writes size bytes of 'x' and returns the full path.
    QString file(const char* name, qint64 size) {
        const QString path = dir.filePath(QString::fromUtf8(name));
        pw::testing::writeBytes(path, QByteArray(size, 'x'));
        return path;
    }
    QTemporaryDir dir;
    platform::PosixFileSystem fs;
    TableTags tags;
    const QLocale locale{QLocale::Chinese, QLocale::China};
};

TEST_F(DescribeFileTest, GeneralTextRecordAndStatusLine) {
    const QString path = file("Report.TXT", 1536);
    const FileInformation info = describeFile(path, QStringLiteral("Report.TXT"), fs, tags, locale);
    EXPECT_EQ(info.record.path, path);
    EXPECT_EQ(info.record.extension, QStringLiteral("txt"));
    EXPECT_EQ(info.record.size, 1536);
    EXPECT_EQ(info.record.sizeText, QStringLiteral("1.50 KB"));
    EXPECT_EQ(info.record.attributeText, QStringLiteral("普通"));
    const QStringList lines = info.generalText.split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 11);
    EXPECT_EQ(lines[0], QString());
    EXPECT_EQ(lines[1], QStringLiteral("  文件名称:Report.TXT"));
    EXPECT_EQ(lines[2], QStringLiteral("  文件路径:") + path);
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral("  文件类型:")));
    EXPECT_EQ(lines[4], QStringLiteral("  文件大小:1.50 KB(1,536 字节)"));
    EXPECT_EQ(lines[5], QString());
    EXPECT_EQ(lines[7], QStringLiteral("  修改日期:") + dateTimeText(info.record.modified, locale));
    EXPECT_TRUE(lines[7].endsWith(info.record.modified.toString(QStringLiteral("HH:mm:ss"))));
    EXPECT_EQ(lines[10], QStringLiteral("  文件属性:普通"));
    EXPECT_TRUE(info.statusText.startsWith(QStringLiteral("文件名称:Report.TXT  文件类型:")));
    EXPECT_TRUE(info.statusText.endsWith(QStringLiteral("  大小:1.50 KB  修改日期:") +
                                         dateTimeText(info.record.modified, locale) +
                                         QStringLiteral("  属性:普通")));
    // Report.TXT gets the note that it has no ID3 information instead of tag labels.
    EXPECT_EQ(info.id3Text, QStringLiteral("\r\n  这个文件没有ID3信息"));
    EXPECT_EQ(info.extensionCaption, QStringLiteral("txt 扩展名信息"));
    EXPECT_TRUE(info.hasExtension);
}

TEST_F(DescribeFileTest, Id3TextForMp3FilesOfAnyCase) {
    // The extension is upper case yet still read as MP3, and genre 255 is shown as None.
    const QString tagged = file("Song.MP3", 300);
    tags.tags.insert(tagged, {QStringLiteral("标题"), QStringLiteral("Artist"), QStringLiteral("Album"),
                              QStringLiteral("1999"), QStringLiteral("Note"), 255});
    const FileInformation info = describeFile(tagged, QStringLiteral("Song.MP3"), fs, tags, locale);
    EXPECT_EQ(info.id3Text,
              QStringLiteral("\r\n  歌曲名称:标题\r\n  艺术家:Artist\r\n  唱片标题:Album\r\n  年代:1999"
                             "\r\n  流派:None\r\n  备注:Note"));
    ASSERT_TRUE(info.tag.has_value());

    // No tag at all: the labels with nothing after them.
    const FileInformation bare =
        describeFile(file("bare.mp3", 0), QStringLiteral("bare.mp3"), fs, tags, locale);
    EXPECT_EQ(bare.id3Text,
              QStringLiteral("\r\n  歌曲名称:\r\n  艺术家:\r\n  唱片标题:\r\n  年代:\r\n  流派:\r\n  备注:"));
    EXPECT_EQ(bare.record.sizeText, QStringLiteral("0 字节"));
}

TEST_F(DescribeFileTest, VanishedAndExtensionlessFilesDescribeWhatCanBeRead) {
    // gone.mp3 is never written, yet describing it succeeds with zero size, default attribute text
    // and an empty creation date.
    const QString gone = dir.filePath(QStringLiteral("gone.mp3"));
    const FileInformation info = describeFile(gone, QStringLiteral("gone.mp3"), fs, tags, locale);
    EXPECT_EQ(info.record.attributeText, QStringLiteral("普通"));
    EXPECT_EQ(info.record.size, 0);
    EXPECT_TRUE(info.generalText.contains(QStringLiteral("\r\n  创建日期:\r\n")));
    EXPECT_FALSE(info.tag.has_value());

    // Makefile has no dot, so it has no extension and the caption says so.
    const FileInformation plain =
        describeFile(file("Makefile", 10), QStringLiteral("Makefile"), fs, tags, locale);
    EXPECT_FALSE(plain.hasExtension);
    EXPECT_EQ(plain.extensionCaption, QStringLiteral("此文件没有扩展名"));
}

TEST_F(DescribeFileTest, NamesKeptInGbkAreReadAndShownDecoded) {
    const QString folder = pw::testing::makeRawFolder(dir.path(), pw::testing::kGbkWenjian);
    ASSERT_FALSE(folder.isEmpty());
    const pw::testing::RemovedAtEnd cleanup{folder};
    const QString path = pw::testing::makeRawFile(folder, pw::testing::kGbkZhongwen + ".txt", "12345");
    // name is the decoded form used for display, while path keeps the stored bytes.
    const QString name = pw::common::nameFromBytes(pw::testing::kGbkZhongwen + ".txt");
    const FileInformation info = describeFile(path, name, fs, tags, locale);
    EXPECT_EQ(info.record.path, path) << "the commands act on the stored path";
    EXPECT_EQ(info.record.size, 5);
    EXPECT_TRUE(info.record.modified.isValid());
    const QStringList lines = info.generalText.split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 11);
    const QString shownPath = dir.path() + QStringLiteral("/文件/中文.txt");
    EXPECT_EQ(lines[1], QStringLiteral("  文件名称:中文.txt"));
    EXPECT_EQ(lines[2], QStringLiteral("  文件路径:") + shownPath);
    EXPECT_TRUE(info.statusText.startsWith(QStringLiteral("文件名称:中文.txt  文件类型:")));
    // 5 bytes is below 1024, so both the size text and the bracketed count are in bytes.
    EXPECT_EQ(folderSummary(folder, pw::common::nameFromBytes(pw::testing::kGbkWenjian), 5),
              QStringLiteral("文件夹名称:文件  8.3 短名:文件  大小:5 字节 (5 字节)"));
    // With no information lines, the saved header still names the folder and the file by their
    // shown forms.
    const QStringList saved = savedInformationLines(QDateTime::currentDateTime(), folder, path, {}, locale);
    EXPECT_EQ(saved.at(1), QStringLiteral("文件夹 ") + dir.path() + QStringLiteral("/文件 的文件信息"));
    EXPECT_EQ(saved.at(3), QStringLiteral("文件 ") + shownPath + QStringLiteral(" 的信息:"));
}

// Each tab sits under its heading, with a blank line after the heading and between the tabs, and
// the text ends with CRLF.
TEST(FileInformationTexts, InformationTextHoldsExactlyTheTwoTabs) {
    EXPECT_EQ(informationText(QStringLiteral("\r\n  G"), QStringLiteral("\r\n  I")),
              QStringLiteral("\r\n常规:\r\n\r\n  G\r\n\r\nID3:\r\n\r\n  I\r\n"));
}

} // namespace
