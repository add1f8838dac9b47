// The binary and text formats of the program's own files, under GBK and UTF-8.
#include "common/codepage.h"
#include "common/filenames.h"
#include "core/appconfig.h"
#include "core/binaryio.h"
#include "core/listfiles.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pw::common;
using namespace pw::core;

namespace {

// hex turns hex text into bytes, so expected file contents can be written byte by byte.
QByteArray hex(const char* text) {
    return QByteArray::fromHex(text);
}

// QBuffer needs a non-const array, so readList reads from a copy through a read-only buffer, with
// the default bounds.
QStringList readList(const QByteArray& bytes, const CodePage& cp) {
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    return readTextListFile(buffer, cp);
}

// readTypes reads new-file types the same way, from a copy of the bytes in a read-only buffer.
QList<NewFileType> readTypes(const QByteArray& bytes, const CodePage& cp) {
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    return deserializeNewFileTypes(buffer, cp);
}

} // namespace

// BinaryWriter writes little-endian fields. Text is a 2-byte count of its encoded bytes followed
// by those bytes, so "新[C]" under GBK counts 2 + 3 = 5 and begins 05 00. The int16 -1 becomes ff
// ff.
TEST(BinaryFields, LittleEndianLayout) {
    const CodePage gbk("GBK");
    BinaryWriter w(gbk);
    w.writeText(QString::fromUtf8("新[C]"));
    w.writeInt16(-1);
    w.writeInt16(0);
    w.writeFloat(-20000.0f);
    EXPECT_EQ(w.bytes(), hex("0500d0c25b435d"
                             "ffff"
                             "0000"
                             "00409cc6"));
}

// The leading count asks for more bytes than the three that follow. readText then fails and leaves
// its output untouched, and every later read fails as well.
TEST(BinaryFields, CountBeyondTheDataIsAShortFile) {
    const CodePage utf8 = CodePage::utf8();
    QByteArray data = hex("ffff") + "abc";
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    BinaryReader r(buffer, utf8);
    QString text = QStringLiteral("unchanged");
    EXPECT_FALSE(r.readText(text));
    EXPECT_EQ(text, QStringLiteral("unchanged"));
    qint16 flag = 7;
    EXPECT_FALSE(r.readInt16(flag)) << "a reader that failed stays failed";
}

// With every text empty, the record is 64 zero bytes: the fixed fields plus the zero counts of the
// texts.
TEST(AppConfigFile, EmptyRecordIsSixtyFourBytes) {
    const QByteArray bytes = serializeConfig(AppConfig::empty(), CodePage::utf8());
    ASSERT_EQ(bytes.size(), 64);
    EXPECT_EQ(bytes, QByteArray(56, '\0') + QByteArray(8, '\0'));
}

// For both code pages the defaults must read back equal, and writing them again must give
// identical bytes. The size must equal 64 plus the encoded length of the 13 texts, so a text adds
// nothing beyond its own bytes.
TEST(AppConfigFile, DefaultsRoundTripByteForByte) {
    for (const char* name : {"GBK", "UTF-8"}) {
        const CodePage cp(name);
        const AppConfig defaults = AppConfig::defaults();
        const QByteArray bytes = serializeConfig(defaults, cp);
        const AppConfig back = deserializeConfig(bytes, cp);
        EXPECT_EQ(back, defaults) << name;
        EXPECT_EQ(serializeConfig(back, cp), bytes) << name;

        qsizetype textBytes = 0;
        for (const QString& t :
             {defaults.AVCommand, defaults.StartPassword, defaults.SBCChars, defaults.DBCChars,
              defaults.CHSInterpunction, defaults.ENGInterpunction, defaults.LastFile, defaults.SearchURL,
              defaults.FileTypes[0], defaults.FileTypes[1], defaults.FileTypes[2], defaults.FileTypes[3],
              defaults.OpenByOthersCmd})
            textBytes += cp.encode(t).size();
        EXPECT_EQ(bytes.size(), 64 + textBytes) << name;
        // AVCommand |"%f", then AutoPlay false, then an empty password.
        EXPECT_TRUE(bytes.startsWith(hex("05007c222566220000"
                                         "0000")))
            << name;
        // The last 8 bytes are two equal 4-byte fields, the same bytes the writer test produced
        // for -20000.0f.
        EXPECT_EQ(bytes.right(8), hex("00409cc6"
                                      "00409cc6"))
            << name;
    }
}

// DBCChars and SBCChars are parallel 93-character strings: the same index maps a character to its
// full-width form. CHSInterpunction and ENGInterpunction are parallel 34-character strings,
// checked below at the 1-based positions of the pairs table.
TEST(AppConfigDefaults, CharacterTables) {
    const AppConfig d = AppConfig::defaults();
    ASSERT_EQ(d.DBCChars.size(), 93);
    ASSERT_EQ(d.SBCChars.size(), 93);
    ASSERT_EQ(d.CHSInterpunction.size(), 34);
    ASSERT_EQ(d.ENGInterpunction.size(), 34);
    EXPECT_EQ(d.SBCChars.at(d.DBCChars.indexOf(QLatin1Char('$'))), QChar(0xFFE5));
    EXPECT_EQ(d.SBCChars.at(d.DBCChars.indexOf(QLatin1Char('A'))), QChar(0xFF21));
    EXPECT_EQ(d.SBCChars.at(d.DBCChars.indexOf(QLatin1Char('/'))), QChar(0xFF0F));
    EXPECT_TRUE(d.DBCChars.startsWith(QStringLiteral("1234567890~`!@#$%^&*()_-+=AaBb")));
    EXPECT_TRUE(d.DBCChars.endsWith(QStringLiteral("Zz[]{}|\\:;'<>,.?/")));
    const struct {
        int position;
        const char* chinese;
        char english;
    } pairs[] = {{1, "，", ','}, {9, "‘", '\''}, {10, "’", '\''}, {11, "“", '"'}, {17, "÷", '\\'},
                 {18, "§", '|'}, {24, "·", '`'}, {28, "￥", '$'}, {30, "…", '^'}, {34, "）", ')'}};
    for (const auto& p : pairs) {
        // position - 1 turns the 1-based table positions into string indexes.
        EXPECT_EQ(d.CHSInterpunction.at(p.position - 1), QString::fromUtf8(p.chinese).at(0)) << p.position;
        EXPECT_EQ(d.ENGInterpunction.at(p.position - 1), QLatin1Char(p.english)) << p.position;
    }
    // FileTypes[2] holds 18 items separated by ';'.
    EXPECT_EQ(d.FileTypes[2].split(QLatin1Char(';')).size(), 18);
    EXPECT_TRUE(d.SearchURL.contains(QStringLiteral("%keyword")));
}

// The emoji cannot be written in GBK and returns as a single '?', although QString holds it as two
// code units. The Chinese folder name survives unchanged.
TEST(AppConfigFile, TextOutsideTheCodePageComesBackAsQuestionMarks) {
    const CodePage gbk("GBK");
    AppConfig c = AppConfig::defaults();
    c.LastFile = QString::fromUtf8("/home/用户/😀.txt");
    EXPECT_EQ(deserializeConfig(serializeConfig(c, gbk), gbk).LastFile,
              QString::fromUtf8("/home/用户/?.txt"));
}

// 70000 characters exceed a 16-bit count, so the text is cut to 65535 bytes, which is 65535
// characters here since every character is ASCII. The count stays consistent with the bytes
// written, so the fields after it still line up.
TEST(AppConfigFile, OverlongTextIsCutAndTheFieldsAfterItStillRead) {
    const CodePage utf8 = CodePage::utf8();
    AppConfig c = AppConfig::defaults();
    c.LastFile = QString(70000, QLatin1Char('x'));
    const AppConfig back = deserializeConfig(serializeConfig(c, utf8), utf8);
    EXPECT_EQ(back.LastFile.size(), 65535);
    EXPECT_EQ(back.SearchURL, c.SearchURL);
    EXPECT_EQ(back.WindowTop, c.WindowTop);
}

// The record is read after being cut at every possible length. AVCommand appears only once its
// count and text are complete, from 7 bytes on. WindowTop matches only for the whole record, so no
// partial record yields it.
TEST(AppConfigFile, EveryTruncationReadsTheCompleteFieldsAndNoMore) {
    const CodePage utf8 = CodePage::utf8();
    AppConfig full = AppConfig::defaults();
    full.LastFile = QStringLiteral("/tmp/a.txt");
    const QByteArray bytes = serializeConfig(full, utf8);
    for (qsizetype cut = 0; cut <= bytes.size(); ++cut) {
        const AppConfig partial = deserializeConfig(bytes.left(cut), utf8);
        if (cut < 7)
            EXPECT_TRUE(partial.AVCommand.isEmpty()) << cut;
        else
            EXPECT_EQ(partial.AVCommand, full.AVCommand) << cut;
        EXPECT_EQ(partial.WindowTop == full.WindowTop, cut == bytes.size()) << cut;
    }
}

// The test runs 3000 rounds of 0 to 599 random bytes from a fixed seed, so a failure repeats.
// Every third round forces an ff ff count up front. The bound allows at most one type per four
// input bytes, so a huge count cannot create records from nothing.
TEST(StoredFormats, RandomInputNeverCrashesOrHangs) {
    const CodePage gbk("GBK");
    QRandomGenerator rng(20261212);
    for (int round = 0; round < 3000; ++round) {
        QByteArray junk(rng.bounded(0, 600), Qt::Uninitialized);
        for (char& b : junk)
            b = static_cast<char>(rng.bounded(256));
        if (round % 3 == 0 && junk.size() >= 2)
            junk[0] = junk[1] = '\xff'; // a huge count up front
        (void)deserializeConfig(junk, gbk);
        (void)readList(junk, gbk);
        const auto types = readTypes(junk, gbk);
        EXPECT_LE(types.size(), junk.size() / 4);
    }
}

// CRLF, LF and a lone CR each end an entry. A final break adds no empty entry, but an empty line
// between breaks does. Empty input gives no entries, and text such as "&&" is kept as written.
TEST(TextListFile, LineRules) {
    const CodePage utf8 = CodePage::utf8();
    struct Case {
        QByteArray bytes;
        QStringList entries;
    };
    const Case cases[] = {
        {"", {}},
        {"a\r\n", {"a"}},
        {"a\r\nb", {"a", "b"}},
        {"a\r\n\r\n", {"a", ""}},
        {"\r\n", {""}},
        {"a\nb\r\nc\rd", {"a", "b", "c", "d"}},
        {"cd /tmp && ls\r\n", {"cd /tmp && ls"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(readList(c.bytes, utf8), c.entries) << c.bytes.toStdString();
}

// The first line is one byte short of 64 KiB, so its CR and LF fall on either side of the 64 KiB
// mark. The pair must still count as one break, not an extra empty entry.
TEST(TextListFile, LineBreakSplitAcrossReadChunks) {
    const CodePage utf8 = CodePage::utf8();
    const QByteArray first(64 * 1024 - 1, 'x');
    const QStringList entries = readList(first + "\r\nsecond\r\n", utf8);
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries.at(0).size(), first.size());
    EXPECT_EQ(entries.at(1), QStringLiteral("second"));
}

// serializeTextList ends every entry, the last one included, with CRLF. An empty entry survives
// the round trip, and the emoji, which GBK cannot hold, becomes '?'.
TEST(TextListFile, RoundTripUnderGbkWithSubstitution) {
    const CodePage gbk("GBK");
    const QStringList entries = {QString::fromUtf8("中文目录"), QString(), QString::fromUtf8("emoji😀")};
    const QByteArray bytes = serializeTextList(entries, gbk);
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    EXPECT_EQ(readList(bytes, gbk),
              (QStringList{QString::fromUtf8("中文目录"), QString(), QStringLiteral("emoji?")}));
}

// A current file or address whose name is kept in GBK bytes must lead back to it after a
// restart: under UTF-8 the stored text keeps the name's exact bytes.
TEST(StoredNames, RawBytesOfANameSurviveTheConfigAndTheListsUnderUtf8) {
    // nameFromBytes keeps bytes that are not valid UTF-8 in a QString that bytesFromName turns
    // back into exactly those bytes. Under UTF-8, the config and the lists must write those bytes
    // unchanged.
    const CodePage utf8 = CodePage::utf8();
    const QString gbkFolder = pw::common::nameFromBytes(hex("2f746d702fd6d0cec4"));
    AppConfig c = AppConfig::defaults();
    c.LastFile = gbkFolder + pw::common::nameFromBytes(hex("2f636166e92e747874"));
    const AppConfig back = deserializeConfig(serializeConfig(c, utf8), utf8);
    EXPECT_EQ(pw::common::bytesFromName(back.LastFile), hex("2f746d702fd6d0cec42f636166e92e747874"));

    // Enough lines that read chunks cut through some of them.
    QStringList entries;
    // 40000 entries make the list long enough that read chunks cut through some lines.
    for (int i = 0; i < 40000; ++i)
        entries << gbkFolder + QStringLiteral("/%1").arg(i);
    entries << QString::fromUtf8("/home/用户") << QString(QChar(0xD800)) + QLatin1Char('x');
    const QByteArray bytes = serializeTextList(entries, utf8);
    // The first entry is written as the folder's original bytes, then "/0" and CRLF.
    EXPECT_TRUE(bytes.startsWith(hex("2f746d702fd6d0cec42f300d0a")));
    QStringList expected = entries;
    expected.last() = QStringLiteral("?x"); // a stray surrogate is no name's byte
    EXPECT_EQ(readList(bytes, utf8), expected);
}

TEST(TextListFile, FolderNamesInOtherBytesRoundTripExactly) {
    const CodePage utf8 = CodePage::utf8();
    // The name ends in raw bytes that are not valid UTF-8; they must be written as they are and
    // read back into the same string.
    const QString gbk = pw::common::nameFromBytes("/home/u/gbk_\xd6\xd0\xce\xc4");
    // A character cut by the end of a read chunk is read whole.
    const QString longName = QString(256 * 1024 - 1, QLatin1Char('a')) + QStringLiteral("中");
    const QStringList entries = {gbk, QStringLiteral("/home/u/中文"), longName};
    const QByteArray bytes = serializeTextList(entries, utf8);
    EXPECT_TRUE(bytes.startsWith("/home/u/gbk_\xd6\xd0\xce\xc4\r\n"));
    EXPECT_EQ(readList(bytes, utf8), entries);
}

// The defaults round-trip under GBK. The damaged files below must give an empty list or only
// complete records, never invented ones.
TEST(NewFileTypeFile, CountsAndRecords) {
    const CodePage gbk("GBK");
    const QByteArray defaults = serializeNewFileTypes(defaultNewFileTypes(), gbk);
    EXPECT_EQ(readTypes(defaults, gbk), defaultNewFileTypes());

    // Count 0, a negative count, a missing file and a count beyond the records present.
    EXPECT_TRUE(readTypes(hex("0000"), gbk).isEmpty());
    EXPECT_TRUE(readTypes(hex("ffff") + defaults.mid(2), gbk).isEmpty());
    EXPECT_TRUE(readTypes(QByteArray(), gbk).isEmpty());
    QByteArray claimsMore = defaults;
    claimsMore[0] = char(0xff);
    // This raises the count to 32767. Reading stops at the end of the data and returns exactly the
    // default records.
    claimsMore[1] = char(0x7f);
    EXPECT_EQ(readTypes(claimsMore, gbk), defaultNewFileTypes());
    // A record cut in the middle of its path is not returned half.
    EXPECT_EQ(readTypes(defaults.left(defaults.size() - 1), gbk).size(), 8);
}

// PW_INSTALL_ROOT comes from the build. Every default template path must expand to an existing
// file inside that folder.
TEST(NewFileTemplates, EveryDefaultTypeFindsItsTemplateInTheBuiltInstallation) {
    const QString installFolder = QStringLiteral(PW_INSTALL_ROOT);
    for (const NewFileType& type : defaultNewFileTypes()) {
        const QString path = expandTemplatePath(type.templatePath, installFolder);
        EXPECT_TRUE(QFileInfo(path).isFile())
            << type.templatePath.toStdString() << " -> " << path.toStdString();
        EXPECT_TRUE(path.startsWith(installFolder + QLatin1Char('/'))) << path.toStdString();
    }
}

// expandTemplatePath puts inst in place of %APP_PATH%. The path as written is used if it exists;
// otherwise backslashes in the stored part become '/' if that finds a file; otherwise the written
// form is returned.
TEST(NewFileTemplates, PathsWrittenWithBackslashesStillFindTheirFile) {
    QTemporaryDir dir;
    // An installation folder whose own name holds a backslash: only the stored part is converted.
    const QString inst = dir.filePath(QStringLiteral("in\\st"));
    // Both both/x.txt and a file literally named "both\x.txt" exist, so the written form must win
    // when both could match.
    for (const char* file : {"FileModel/a.txt", "both/x.txt", "both\\x.txt"}) {
        const QString path = inst + QLatin1Char('/') + QString::fromLatin1(file);
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << file;
    }
    struct Case {
        const char* stored;
        QString expected;
    };
    const Case cases[] = {
        {"%APP_PATH%\\FileModel\\a.txt", inst + QStringLiteral("/FileModel/a.txt")},
        {"%APP_PATH%/FileModel/a.txt", inst + QStringLiteral("/FileModel/a.txt")},
        {"%APP_PATH%/both\\x.txt", inst + QStringLiteral("/both\\x.txt")}, // that name exists as written
        {"%APP_PATH%\\FileModel\\gone.txt", inst + QStringLiteral("\\FileModel\\gone.txt")},
        {"/no/token/here.txt", QStringLiteral("/no/token/here.txt")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(expandTemplatePath(QString::fromLatin1(c.stored), inst), c.expected) << c.stored;
}
