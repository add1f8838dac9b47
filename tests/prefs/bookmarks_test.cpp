// Favourites.fdv: bytes under GBK and UTF-8, damaged and hostile input, the file steps.
#include "prefs/bookmarks.h"
#include "support/bytenames.h"
#include "support/testfiles.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace pw::prefs;
using pw::common::CodePage;
using pw::testing::readBytes;
using pw::testing::writeBytes;

namespace {

// Expected file contents are written as hex text and turned into bytes here.
QByteArray hex(const char* text) {
    return QByteArray::fromHex(text);
}

// The header is the signature as a field: its length 8 in two bytes, low first, then the eight
// letters.
const QByteArray kHeader = hex("0800") + "Pathwick";

// QBuffer needs an array it can modify, so it reads a copy.
QList<Bookmark> fromBytes(const QByteArray& bytes, const CodePage& cp) {
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    return deserializeBookmarks(buffer, cp);
}

// A field as the file stores it: a 16-bit length, low byte first, then the bytes; field("tmp") is
// 3, 0, then the three letters.
QByteArray field(const QByteArray& encoded) {
    const auto n = static_cast<quint16>(encoded.size());
    return QByteArray(1, char(n & 0xFF)) + char(n >> 8) + encoded;
}

} // namespace

TEST(BookmarkFile, BytesUnderEachCodePage) {
    const QList<Bookmark> two = {{QString::fromUtf8("文档"), QString::fromUtf8("/home/新")},
                                 {QStringLiteral("tmp"), QStringLiteral("/tmp")}};
    struct Case {
        const char* codePage;
        QList<Bookmark> bookmarks;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"GBK", {}, kHeader + hex("0000")},
        {"UTF-8", {}, kHeader + hex("0000")},
        {"GBK", two,
         kHeader + hex("0200") + hex("0400cec4b5b5") + hex("0800") + "/home/" + hex("d0c2") + hex("0300") +
             "tmp" + hex("0400") + "/tmp"},
        {"UTF-8", two,
         kHeader + hex("0200") + hex("0600e69687e6a1a3") + hex("0900") + "/home/" + hex("e696b0") +
             hex("0300") + "tmp" + hex("0400") + "/tmp"},
        {"GBK", {{QString(), QString()}}, kHeader + hex("0100") + hex("0000") + hex("0000")},
    };
    // Each case is checked both ways: the list writes to exactly these bytes and the bytes read
    // back to the list.
    for (const Case& c : cases) {
        const CodePage cp(c.codePage);
        const QByteArray bytes = serializeBookmarks(c.bookmarks, cp);
        EXPECT_EQ(bytes.toHex(), c.bytes.toHex()) << c.codePage;
        EXPECT_EQ(fromBytes(bytes, cp), c.bookmarks) << c.codePage;
    }
    // An empty list takes 12 bytes: 10 of header and 2 of count.
    EXPECT_EQ(serializeBookmarks({}, CodePage::utf8()).size(), 12);
}

// A folder named in bytes that are not UTF-8 (GBK from an older system, Latin-1) keeps its
// bookmark: the path field holds the name's bytes, and reading gives the same path back, so
// the bookmark reopens that folder.
TEST(BookmarkFile, FoldersNamedInRawBytesRoundTrip) {
    pw::testing::ByteTempDir dir;
    // bytePath joins the raw name bytes to the folder path, so mkdir creates folders under those
    // exact bytes.
    const QByteArray gbk = pw::testing::bytePath(dir.path(), hex("d6d0cec4"));
    const QByteArray latin1 = pw::testing::bytePath(dir.path(), hex("636166e9"));
    for (const QByteArray& folder : {gbk, latin1})
        ASSERT_EQ(::mkdir(folder.constData(), 0755), 0);
    const QList<Bookmark> raw = {{QString::fromUtf8("旧"), pw::common::nameFromBytes(gbk)},
                                 {QStringLiteral("cafe"), pw::common::nameFromBytes(latin1)}};
    for (const char* codePage : {"UTF-8", "GBK"}) {
        SCOPED_TRACE(codePage);
        const CodePage cp(codePage);
        const QByteArray bytes = serializeBookmarks(raw, cp);
        // The path field must hold the folder's own bytes under either code page.
        EXPECT_TRUE(bytes.contains(field(gbk))) << bytes.toHex().constData();
        EXPECT_TRUE(bytes.contains(field(latin1)));
        EXPECT_EQ(fromBytes(bytes, cp), raw);
    }
    // Under GBK the same bytes are text when no folder of that raw name exists.
    const QByteArray text = kHeader + hex("0100") + field("x") + field("/nowhere/" + hex("d6d0cec4"));
    EXPECT_EQ(fromBytes(text, CodePage("GBK")).value(0).path, QString::fromUtf8("/nowhere/中文"));
}

TEST(BookmarkFile, DamagedAndForeignInputYieldsTheCompleteRecords) {
    const CodePage utf8 = CodePage::utf8();
    const QByteArray one = field("a") + field("/a");
    const QByteArray two = field("b") + field("/b");
    const Bookmark a{QStringLiteral("a"), QStringLiteral("/a")};
    const Bookmark b{QStringLiteral("b"), QStringLiteral("/b")};
    struct Case {
        const char* what;
        QByteArray bytes;
        QList<Bookmark> expected;
    };
    // Only whole records are kept: the count caps how many are read, missing or cut records end
    // the list early, and a negative count or a wrong signature gives none.
    const Case cases[] = {
        {"empty file", QByteArray(), {}},
        {"signature only", kHeader, {}},
        {"other signature", field("pathwick") + hex("0100") + one, {}},
        {"shorter signature", field("Pathwic") + hex("0100") + one, {}},
        {"signature count beyond the data", hex("ff7f") + "Pathwick", {}},
        {"count says fewer than present", kHeader + hex("0100") + one + two, {a}},
        {"count says more than present", kHeader + hex("0300") + one + two, {a, b}},
        {"huge count, one record", kHeader + hex("ff7f") + one, {a}},
        {"negative count", kHeader + hex("ffff") + one, {}},
        {"path cut short", kHeader + hex("0200") + one + field("b") + hex("0200") + "/", {a}},
        {"name without path", kHeader + hex("0200") + one + field("b"), {a}},
        {"name length beyond the data", kHeader + hex("0100") + hex("ffff") + "abc", {}},
        {"trailing garbage", kHeader + hex("0100") + one + "junk", {a}},
    };
    // All cases are read under UTF-8.
    for (const Case& c : cases)
        EXPECT_EQ(fromBytes(c.bytes, utf8), c.expected) << c.what;
}

TEST(BookmarkFile, RandomTailsNeverCrashOrHang) {
    // A fixed seed makes every run see the same 300 tails.
    QRandomGenerator rng(7031);
    for (int round = 0; round < 300; ++round) {
        QByteArray tail(rng.bounded(0, 200), Qt::Uninitialized);
        for (char& ch : tail)
            ch = static_cast<char>(rng.bounded(256));
        for (const char* cp : {"GBK", "UTF-8"}) {
            const QList<Bookmark> read = fromBytes(kHeader + tail, CodePage(cp));
            // A record is at least two fields with a 2-byte length each, so at least 4 bytes; more
            // records than tail.size() / 4 would mean reading past the data, e.g. a 10-byte tail
            // allows 2 at most.
            EXPECT_LE(read.size() * 4, tail.size());
        }
    }
}

TEST(BookmarkFile, MoreThanTheCountCanHoldKeepsTheFirst32767) {
    // 40000 is beyond the 32767 that a signed 16-bit count can hold.
    QList<Bookmark> many(40000, Bookmark{QStringLiteral("n"), QStringLiteral("/p")});
    // Index 32766 is the 32767th record, the last that fits under the count.
    many[32766].name = QStringLiteral("last kept");
    const QList<Bookmark> read = fromBytes(serializeBookmarks(many, CodePage::utf8()), CodePage::utf8());
    ASSERT_EQ(read.size(), 32767);
    EXPECT_EQ(read.last().name, QStringLiteral("last kept"));
}

TEST(BookmarkFile, FileStepsCreateReplaceAndRefuse) {
    QTemporaryDir dir;
    const CodePage gbk("GBK");
    const QString fixed = dir.filePath(QStringLiteral("Favourites.fdv"));
    const QString other = dir.filePath(QStringLiteral("elsewhere.fdv"));

    // Without WhenMissing, reading a missing file gives an empty list.
    EXPECT_TRUE(readBookmarkFile(other, gbk).isEmpty());
    EXPECT_FALSE(QFile::exists(other)) << "an import of a missing file must not create it";

    // CreateEmpty leaves a zero-byte file, not one with a header.
    EXPECT_TRUE(readBookmarkFile(fixed, gbk, WhenMissing::CreateEmpty).isEmpty());
    ASSERT_TRUE(QFile::exists(fixed));
    EXPECT_EQ(QFileInfo(fixed).size(), 0);

    // An older, longer file: the exact-bytes check below shows the write shortened it instead of
    // overwriting only its start.
    writeBytes(fixed, "an older and much longer file than the new one will be");
    const QList<Bookmark> list = {{QString::fromUtf8("下载"), QStringLiteral("/srv/下载")}};
    ASSERT_TRUE(writeBookmarkFile(fixed, list, gbk));
    EXPECT_EQ(readBytes(fixed), serializeBookmarks(list, gbk));
    EXPECT_EQ(readBookmarkFile(fixed, gbk, WhenMissing::CreateEmpty), list);

    QString error;
    // A folder that does not exist fails the write and fills in the error text.
    EXPECT_FALSE(writeBookmarkFile(dir.filePath(QStringLiteral("no/such/folder/x.fdv")), list, gbk, &error));
    EXPECT_FALSE(error.isEmpty());

    const QString fifo = dir.filePath(QStringLiteral("pipe.fdv"));
    // A FIFO with no writer would block an ordinary open for reading.
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_TRUE(readBookmarkFile(fifo, gbk).isEmpty()) << "returns at once instead of waiting for a writer";
}
