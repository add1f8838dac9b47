/*
 * Table-driven tests pin how entitor::encodeText, decodeText and usableCodePage map between
 * QString text and bytes in a named code page. Encoding cases expect each character the code page
 * cannot hold, including a lone surrogate or one outside the BMP, to become a single '?', and an
 * ASCII-only locale name to be written as UTF-8. Decoding cases expect bytes that are valid UTF-8
 * to be read as UTF-8 even when the code page is GBK, a UTF-8 BOM to be dropped and CR LF kept,
 * with all other bytes read in the given code page.
 */
#include "codepage.h"
#include "qtprinters.h"

#include <gtest/gtest.h>

namespace {

struct EncodeCase {
    const char* name;
    QString text;
    QByteArray codePage;
    QByteArray expected;
};

// Lets gtest print a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const EncodeCase& c, std::ostream* os) {
    *os << c.name;
}

const EncodeCase EncodeCases[] = {
    {"gbkHan", QStringLiteral("a中"), "GBK", "a\xd6\xd0"},
    {"gbkOutsideBmp", QString::fromUcs4(U"a\U0001F600b"), "GBK", "a?b"},
    {"cp1252Han", QStringLiteral("x中"), "windows-1252", "x?"},
    {"latin1", QStringLiteral("é€"), "ISO-8859-1", "\xe9?"},
    {"utf8Han", QStringLiteral("中"), "UTF-8", "\xe4\xb8\xad"},
    {"utf8LoneSurrogate", QString(QChar(0xD800)) + u'z', "UTF-8", "?z"},
    {"asciiLocaleIsUtf8", QStringLiteral("中"), "ANSI_X3.4-1968", "\xe4\xb8\xad"},
};

class EncodeText : public testing::TestWithParam<EncodeCase> {};

TEST_P(EncodeText, WritesCodePageWithQuestionMarks) {
    // Both sides are compared as hex so that a mismatch prints readable digits instead of raw
    // bytes.
    EXPECT_EQ(entitor::encodeText(GetParam().text, GetParam().codePage).toHex(), GetParam().expected.toHex());
}

// The lambda names each instance after its case, giving test names such as
// Table/EncodeText.WritesCodePageWithQuestionMarks/gbkHan.
INSTANTIATE_TEST_SUITE_P(Table, EncodeText, testing::ValuesIn(EncodeCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct DecodeCase {
    const char* name;
    QByteArray bytes;
    QByteArray codePage;
    QString expected;
};

void PrintTo(const DecodeCase& c, std::ostream* os) {
    *os << c.name;
}

const DecodeCase DecodeCases[] = {
    {"gbkFile", "\xd6\xd0\xce\xc4", "GBK", QStringLiteral("中文")},
    {"validUtf8WinsOverGbk", "\xe4\xb8\xad\xe6\x96\x87", "GBK", QStringLiteral("中文")},
    {"utf8Bom",
     "\xef\xbb\xbf"
     "a",
     "GBK", QStringLiteral("a")},
    // A UTF-8 sequence cut off at the end is not valid UTF-8.
    {"truncatedUtf8", "a\xe4\xb8", "GBK", QStringLiteral("a涓")},
    {"crlfKept", "a\r\nb", "GBK", QStringLiteral("a\r\nb")},
};

class DecodeText : public testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeText, ReadsUtf8ElseCodePage) {
    EXPECT_EQ(entitor::decodeText(GetParam().bytes, GetParam().codePage), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, DecodeText, testing::ValuesIn(DecodeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(UsableCodePage, FallsBackToUtf8) {
    EXPECT_EQ(entitor::usableCodePage("GBK"), "GBK");
    // An ASCII-only locale code page is treated like an empty or unknown name: each falls back to
    // UTF-8.
    EXPECT_EQ(entitor::usableCodePage("ANSI_X3.4-1968"), "UTF-8");
    EXPECT_EQ(entitor::usableCodePage(""), "UTF-8");
    EXPECT_EQ(entitor::usableCodePage("no-such-charset"), "UTF-8");
}

} // namespace
