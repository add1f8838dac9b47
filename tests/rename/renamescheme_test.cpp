// The scheme record byte for byte, under GBK and UTF-8, and what damaged files give.
#include "rename/renamescheme.h"
#include "support/bytenames.h"
#include "support/testfiles.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pw;
using namespace pw::rename;

namespace {

// The GBK code page shared by the scheme tests.
const common::CodePage gbk("GBK");

TEST(Scheme, DefaultRecordIsThirtyTwoBytes) {
    // Layout shown by these bytes: name rule and extension rule, each a 16-bit little-endian byte
    // count and its bytes; empty find and replace texts (count 0); case 0, start 1, increment 1
    // and digits index 0 as 16-bit values; then the counted eight-byte signature. 5 + 5 + 2 + 2 +
    // 8 + 10 = 32.
    const QByteArray expected(
        "\x03\x00[N]\x03\x00[E]\x00\x00\x00\x00\x00\x00\x01\x00\x01\x00\x00\x00\x08\x00Pathwick", 32);
    EXPECT_EQ(encodeScheme(SchemeRecord{}, gbk), expected);
    // All default texts are ASCII, so both code pages give the same bytes.
    EXPECT_EQ(encodeScheme(SchemeRecord{}, common::CodePage::utf8()), expected);
}

TEST(Scheme, TextsAreCountedInBytesOfTheCodePage) {
    SchemeRecord record;
    record.nameRule = QStringLiteral("新[C]");
    record.findText = QStringLiteral("a");
    record.replaceText = QStringLiteral("€");
    record.caseIndex = 3;
    record.counterStart = -5;
    record.counterIncrement = 100;
    record.digitsIndex = 9;
    const QByteArray bytes = encodeScheme(record, gbk);
    // 新 takes two bytes in GBK, so the count is 2 + 3 = 5.
    EXPECT_EQ(bytes.left(7), QByteArray("\x05\x00\xD0\xC2[C]", 7));
    // 18 bytes of numbers and signature, text bytes 5 + 3 + 1 + 1 (€ one byte here), and 8 for the
    // four counts.
    EXPECT_EQ(bytes.size(), 18 + 5 + 3 + 1 + 1 + 8);
    // Case 3, start −5 as FB FF, increment 100 as 64 00, digits index 9, each 16-bit
    // little-endian.
    EXPECT_EQ(bytes.mid(bytes.size() - 18, 8), QByteArray("\x03\x00\xFB\xFF\x64\x00\x09\x00", 8));
    for (const common::CodePage& page : {gbk, common::CodePage::utf8()})
        EXPECT_EQ(decodeScheme(encodeScheme(record, page), page), record) << page.name().constData();
    // Under UTF-8 新 is three bytes, so the count becomes 6.
    EXPECT_EQ(encodeScheme(record, common::CodePage::utf8()).left(2), QByteArray("\x06\x00", 2));
    // What the code page cannot hold is stored as "?".
    record.replaceText = QStringLiteral("\U0001F600");
    EXPECT_EQ(decodeScheme(encodeScheme(record, gbk), gbk)->replaceText, QStringLiteral("?"));
}

TEST(Scheme, CountersOutsideSixteenBitsAreStoredAsZero) {
    const std::pair<qint64, qint16> cases[] = {
        {32767, 32767}, {32768, 0}, {-32768, -32768}, {-32769, 0}, {99999, 0}};
    for (auto [value, stored] : cases)
        EXPECT_EQ(schemeCounter(value), stored) << value;
}

TEST(Scheme, RefusesEveryRecordThatDoesNotEndInTheSignature) {
    const QByteArray good = encodeScheme(SchemeRecord{}, gbk);
    QByteArray foreign = good;
    foreign[foreign.size() - 1] = 'X';
    const QByteArray cases[] = {
        QByteArray(),
        good.left(good.size() - 1),
        good.left(5),
        foreign,
        QByteArray("\xFF\xFF", 2), // a count with nothing behind it
        QByteArray(200, '\x7F'),
    };
    // Refused: empty input, a record one byte short, a stub, a wrong last signature byte, a count
    // of 65535 with no bytes behind it and a count of 0x7F7F over 200 bytes.
    for (const QByteArray& bytes : cases)
        EXPECT_FALSE(decodeScheme(bytes, gbk).has_value()) << bytes.toHex().left(40).constData();
    // Bytes after the signature are ignored.
    EXPECT_EQ(decodeScheme(good + QByteArray("leftover of a longer scheme"), gbk), SchemeRecord{});
}

TEST(Scheme, FilesAreReplacedWholeAndMissingOnesCreatedEmptyWhenAsked) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ReFileName.cfg"));
    // Without the create flag a missing file stays missing; with it an empty file is made, which
    // still decodes to nothing.
    EXPECT_FALSE(loadSchemeFile(path, gbk, false).has_value());
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_FALSE(loadSchemeFile(path, gbk, true).has_value());
    ASSERT_TRUE(QFile::exists(path));
    EXPECT_EQ(QFile(path).size(), 0);

    pw::testing::writeBytes(path, QByteArray(5000, 'z'));
    SchemeRecord record;
    record.nameRule = QStringLiteral("[N]_[C]");
    ASSERT_TRUE(saveSchemeFile(path, record, gbk));
    // The 5000 old bytes are gone: the file holds exactly the new record, not the record followed
    // by a leftover tail.
    EXPECT_EQ(pw::testing::readBytes(path), encodeScheme(record, gbk));
    EXPECT_EQ(loadSchemeFile(path, gbk, false), record);

    // A huge file that starts with a record loads; one that does not is refused.
    QFile huge(dir.filePath(QStringLiteral("huge")));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    huge.write(QByteArray("\xFF\xFF", 2));
    huge.resize(64 * 1024 * 1024);
    huge.close();
    // Its first count claims 65535 bytes that hold no record, so the file is refused whatever its
    // size.
    EXPECT_FALSE(loadSchemeFile(huge.fileName(), gbk, false).has_value());
    EXPECT_FALSE(loadSchemeFile(dir.path(), gbk, false).has_value()) << "a folder is no scheme";
}

// A scheme the user keeps under a name in GBK or Latin-1 bytes loads.
TEST(Scheme, LoadsFromAFileWhoseNameIsNotUtf8) {
    pw::testing::ByteTempDir dir;
    SchemeRecord record;
    record.nameRule = QStringLiteral("[N]_[C]");
    for (const QByteArray& name : {pw::testing::gbkName(), pw::testing::latin1Name()}) {
        const QByteArray path = pw::testing::bytePath(dir.path(), name);
        ASSERT_TRUE(pw::testing::writeByteFile(path, encodeScheme(record, gbk)));
        // nameFromBytes turns the raw path into a QString that loadSchemeFile must map back to the
        // same bytes.
        EXPECT_EQ(loadSchemeFile(common::nameFromBytes(path), gbk, true), record) << name.toHex().constData();
        // Still one entry: with the create flag set, loading found the file rather than making a
        // second one under other bytes.
        EXPECT_EQ(pw::testing::byteEntries(dir.path()).size(), 1);
        // Removed so the next name starts in an empty folder.
        ASSERT_EQ(::unlink(path.constData()), 0);
    }
}

} // namespace
