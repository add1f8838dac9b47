/*
 * Checks that nameFromBytes turns any file-name bytes into a QString that bytesFromName turns back
 * into exactly those bytes, and that showName gives readable text with a NameForm. Valid UTF-8
 * becomes ordinary text. Other bytes stay inside the string as raw bytes, which holdsRawBytes
 * detects, and showName then reads them as GBK where the table expects that, or with replacement
 * characters. decodeNameAs reads those raw bytes in an encoding the caller names.
 */
#include "common/filenames.h"

#include <gtest/gtest.h>

using namespace pw::common;

namespace {

QByteArray hex(const char* digits) {
    return QByteArray::fromHex(digits);
}

// One row of the table: the raw name, the form showName must report, and the text it must show.
// Rows whose shown text is null check only the form.
struct NameCase {
    const char* label;
    QByteArray bytes;
    NameForm form;
    QString shown;
};

const QString kReplacement(QChar::ReplacementCharacter);

// Rows run from plain ASCII and UTF-8, through GBK names and GBK mixed with UTF-8, to bytes that
// neither reading accepts and UTF-8 shapes a strict decoder refuses, such as overlong, surrogate
// or cut-short sequences.
const NameCase NameCases[] = {
    {"ascii", "plain.txt", NameForm::Plain, "plain.txt"},
    {"utf8Han", hex("e4b8ade696872e747874"), NameForm::Plain, QString::fromUtf8("中文.txt")},
    {"utf8Astral", hex("f09f98802e747874"), NameForm::Plain, QString::fromUtf8("😀.txt")},
    {"gbkHan", QByteArray("gbk_") + hex("d6d0cec4") + ".txt", NameForm::Gbk,
     QString::fromUtf8("gbk_中文.txt")},
    {"gbkThenUtf8Ending", hex("d6d0cec4") + hex("e4b8ad"), NameForm::Gbk, QString::fromUtf8("中文中")},
    {"gbkHoldingAUtf8Pair", hex("cec4bcfe"), NameForm::Gbk, QString::fromUtf8("文件")},
    {"astralThenByte", hex("f0908280") + hex("ff"), NameForm::Undecodable,
     QString::fromUtf8("\xf0\x90\x82\x80") + kReplacement},
    {"latin1Cafe", hex("636166e9"), NameForm::Undecodable, QString("caf") + kReplacement},
    {"overlongSlash", hex("c0af") + "x", NameForm::Gbk, {}},
    {"encodedSurrogate", hex("eda080"), NameForm::Undecodable, kReplacement + kReplacement + kReplacement},
    {"truncatedUtf8", hex("e4b8"), NameForm::Gbk, {}},
    {"aboveUnicode", hex("f4908080"), NameForm::Undecodable, {}},
    {"loneContinuation", hex("80"), NameForm::Undecodable, kReplacement},
    // U+FEFF is a character of the name: dropped, the name would lead to another file.
    {"byteOrderMarkFirst", hex("efbbbf") + "a.txt", NameForm::Plain, QString(QChar(0xFEFF)) + "a.txt"},
    {"byteOrderMarkAfterAByte", hex("81efbbbf") + "A", NameForm::Gbk, {}},
};

class NameTable : public ::testing::TestWithParam<NameCase> {};

TEST_P(NameTable, RoundTripsAndShows) {
    const NameCase& c = GetParam();
    const QString name = nameFromBytes(c.bytes);
    // The round trip must hold for every row, whatever form and text it has.
    EXPECT_EQ(bytesFromName(name), c.bytes);
    // Any form but Plain means the string carries raw bytes rather than decoded text.
    EXPECT_EQ(holdsRawBytes(name), c.form != NameForm::Plain);
    const ShownName shown = showName(name);
    EXPECT_EQ(shown.form, c.form);
    if (!c.shown.isNull()) {
        EXPECT_EQ(shown.text, c.shown);
    }
    EXPECT_FALSE(holdsRawBytes(shown.text)) << "what is shown never carries a raw byte";
}

// Each row's label becomes its test name, so labels must be distinct and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Names, NameTable, ::testing::ValuesIn(NameCases),
                         [](const auto& info) { return std::string(info.param.label); });

// Zero and '/' are left out because no single name component can hold them.
TEST(FileNames, EveryByteValueRoundTrips) {
    QByteArray all;
    for (int b = 1; b < 256; ++b)
        if (b != '/')
            all += char(b);
    EXPECT_EQ(bytesFromName(nameFromBytes(all)), all);
    // Each high byte is tried again, alone between two ASCII letters, since a byte can behave
    // differently inside a run of others. ASSERT stops at the first failure and prints the byte.
    for (int b = 0x80; b < 256; ++b) {
        const QByteArray one = QByteArray("a") + char(b) + "z";
        ASSERT_EQ(bytesFromName(nameFromBytes(one)), one) << b;
    }
}

TEST(FileNames, RawBytesAndRealTextStayApart) {
    // GBK bytes for 中文 and the UTF-8 name 中文 show alike but are two names.
    const QString gbk = nameFromBytes(hex("d6d0cec4"));
    const QString utf8 = QString::fromUtf8("中文");
    // Distinct strings keep two distinct files apart even though their shown text is equal.
    EXPECT_NE(gbk, utf8);
    EXPECT_EQ(showName(gbk).text, utf8);
    // A pair of real surrogates next to an escape keeps both.
    const QByteArray mixed = hex("f09f9880") + hex("ff");
    EXPECT_EQ(bytesFromName(nameFromBytes(mixed)), mixed);
}

// The path mixes a UTF-8 part, a GBK part and an unreadable part. Each is shown on its own, and
// the whole is reported Undecodable because one part is.
TEST(FileNames, PathsShowPartByPart) {
    const QString path = QString::fromUtf8("/home/用户/") + nameFromBytes(hex("d6d0cec4")) + "/" +
                         nameFromBytes(hex("636166e9"));
    const ShownName shown = showName(path);
    EXPECT_EQ(shown.text, QString::fromUtf8("/home/用户/中文/caf") + kReplacement);
    EXPECT_EQ(shown.form, NameForm::Undecodable);
    EXPECT_EQ(bytesFromName(path), QByteArray("/home/") + QString::fromUtf8("用户").toUtf8() + "/" +
                                       hex("d6d0cec4") + "/" + hex("636166e9"));
}

TEST(FileNames, DecodesInAChosenEncoding) {
    const QString gbk = nameFromBytes(hex("d6d0cec42e747874"));
    EXPECT_EQ(decodeNameAs(gbk, "GB18030"), QString::fromUtf8("中文.txt"));
    const QString big5 = nameFromBytes(hex("a4a4a4e5"));
    EXPECT_EQ(decodeNameAs(big5, "Big5"), QString::fromUtf8("中文"));
    const QString sjis = nameFromBytes(hex("93fa967b"));
    EXPECT_EQ(decodeNameAs(sjis, "Shift_JIS"), QString::fromUtf8("日本"));
    // An empty result means no conversion: either there are no raw bytes to read, or they are not
    // valid in the chosen encoding.
    EXPECT_TRUE(decodeNameAs(QStringLiteral("plain"), "GB18030").isEmpty()) << "nothing to convert";
    EXPECT_TRUE(decodeNameAs(nameFromBytes(hex("636166e9")), "GB18030").isEmpty()) << "cut sequence";
}

} // namespace
