/*
 * Tests CodePage and document decoding through tables that gtest expands into one named test per
 * row. Encoding turns characters the code page lacks into '?'. Locale names that are empty,
 * unknown or ASCII count as UTF-8. decode() always uses the code page, while decodeDocument()
 * prefers valid UTF-8. A stream decoder keeps a character cut between chunks. Document detection
 * is checked on whole byte strings and on pieces fed to a DocumentSniffer, and one test checks
 * that detection time grows in line with document size.
 */
#include "common/codepage.h"
#include "common/documentencoding.h"

#include <gtest/gtest.h>

#include <ctime>
#include <iostream>

using pw::common::CodePage;

namespace {

// Lets the tables hold byte values that are not readable text.
QByteArray hex(const char* digits) {
    return QByteArray::fromHex(digits);
}

// name becomes the test's name, codePage goes to the CodePage constructor, and bytes is the exact
// expected output.
struct EncodeCase {
    const char* name;
    const char* codePage;
    QString text;
    QByteArray bytes;
};

// A character outside the BMP becomes a single '?', not one per surrogate. An ASCII locale name
// writes UTF-8, as the next test requires of such names.
const EncodeCase EncodeCases[] = {
    {"gbkCountsBytes", "GBK", QString::fromUtf8("新[C]"), hex("d0c25b435d")},
    {"gbkEuroSign", "GBK", QString::fromUtf8("€"), hex("80")},
    {"gbkOutsideBmp", "GBK", QString::fromUtf8("a😀b"), "a?b"},
    {"gbkLoneSurrogate", "GBK", QString(QChar(0xDC00)) + QLatin1Char('x'), "?x"},
    // ICU's own substitute here is 0x1A, which is not what the user should find in the file.
    {"cp1252Han", "windows-1252", QString::fromUtf8("x中"), "x?"},
    {"latin1", "ISO-8859-1", QString::fromUtf8("é€名"), "\xe9??"},
    {"utf8", "UTF-8", QString::fromUtf8("新😀"), QString::fromUtf8("新😀").toUtf8()},
    {"utf8LoneSurrogate", "UTF-8", QString(QChar(0xD800)) + QLatin1Char('x'), "?x"},
    {"asciiLocaleIsUtf8", "ANSI_X3.4-1968", QString::fromUtf8("中"), hex("e4b8ad")},
};

class Encode : public testing::TestWithParam<EncodeCase> {};

TEST_P(Encode, WritesTheCodePageWithQuestionMarks) {
    const EncodeCase& c = GetParam();
    // Compared as hex so that a failure prints readable bytes.
    EXPECT_EQ(CodePage(c.codePage).encode(c.text).toHex(), c.bytes.toHex());
}

// The row's name becomes the test's name, so names must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Table, Encode, testing::ValuesIn(EncodeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Empty, unknown and ASCII names fall back to UTF-8 and report "UTF-8". Other names are kept
// exactly as given, such as lowercase "gb18030".
TEST(CodePageName, LocaleNamesThatMeanUtf8) {
    const struct {
        const char* locale;
        bool utf8;
    } cases[] = {{"UTF-8", true}, {"utf8", true},     {"ANSI_X3.4-1968", true},
                 {"POSIX", true}, {"", true},         {"no-such-charset", true},
                 {"GBK", false},  {"gb18030", false}, {"ISO-8859-1", false}};
    for (const auto& c : cases) {
        const CodePage cp(c.locale);
        EXPECT_EQ(cp.isUtf8(), c.utf8) << c.locale;
        if (c.utf8)
            EXPECT_EQ(cp.name(), "UTF-8") << c.locale;
        else
            EXPECT_EQ(cp.name(), QByteArray(c.locale));
    }
}

struct DecodeCase {
    const char* name;
    const char* codePage;
    QByteArray bytes;
    QString plain;    // decode(): always the code page
    QString document; // decodeDocument(): UTF-8 first
};

// With a byte order mark, decodeDocument drops the mark while decode reads its bytes as GBK
// characters. Neither removes \r.
const DecodeCase DecodeCases[] = {
    {"gbkText", "GBK", hex("d6d0cec4"), QString::fromUtf8("中文"), QString::fromUtf8("中文")},
    // The same bytes are "éè" in UTF-8 and "茅猫" in GBK: a document that is valid UTF-8 is read as such.
    {"utf8InGbkLocale", "GBK", hex("c3a9c3a8"), QString::fromUtf8("茅猫"), QString::fromUtf8("éè")},
    {"utf8ByteOrderMark", "GBK", hex("efbbbf61"), QString::fromUtf8("锘縜"), QStringLiteral("a")},
    // A UTF-8 sequence cut off at the end is not valid UTF-8.
    {"truncatedUtf8", "GBK", hex("61e4b8"), QString::fromUtf8("a涓"), QString::fromUtf8("a涓")},
    {"crlfKept", "GBK", "a\r\nb", QStringLiteral("a\r\nb"), QStringLiteral("a\r\nb")},
    {"utf8Locale", "UTF-8", hex("e4b8ad"), QString::fromUtf8("中"), QString::fromUtf8("中")},
};

class Decode : public testing::TestWithParam<DecodeCase> {};

TEST_P(Decode, ReadsTheCodePageOrTheDocumentsOwnUtf8) {
    const DecodeCase& c = GetParam();
    const CodePage cp(c.codePage);
    EXPECT_EQ(cp.decode(c.bytes), c.plain);
    EXPECT_EQ(cp.decodeDocument(c.bytes), c.document);
}

INSTANTIATE_TEST_SUITE_P(Table, Decode, testing::ValuesIn(DecodeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// "新文件" is three two-byte GBK characters, six bytes. A cut after three bytes splits the second
// one, and the decoder must hold its first byte until the next chunk.
TEST(CodePageStream, CharacterSplitBetweenChunksDecodesWhole) {
    const QByteArray bytes = CodePage("GBK").encode(QString::fromUtf8("新文件"));
    QStringDecoder decoder = CodePage("GBK").streamDecoder();
    QString text = decoder.decode(bytes.left(3));
    text += decoder.decode(bytes.mid(3));
    EXPECT_EQ(text, QString::fromUtf8("新文件"));
}

// A byte order mark and the empty string both count as valid; a sequence cut off at the end does
// not.
TEST(ValidUtf8, TellsUtf8FromOtherBytes) {
    EXPECT_TRUE(pw::common::isValidUtf8(hex("e4b8ad")));
    EXPECT_TRUE(pw::common::isValidUtf8(hex("efbbbf61")));
    EXPECT_TRUE(pw::common::isValidUtf8(QByteArray()));
    EXPECT_FALSE(pw::common::isValidUtf8(hex("d6d0")));
    EXPECT_FALSE(pw::common::isValidUtf8(hex("61e4b8"))) << "cut off at the end";
}

} // namespace

namespace {

using pw::common::decodeDocumentAs;
using pw::common::detectDocumentEncoding;

// The same documents as bytes in each encoding.
const QString kChinese = QString::fromUtf8("中文文档，第一行\r\n第二行");
// Holds characters outside the BMP, which GB18030 encodes and the locale's GBK cannot, as the
// gb18030InAGbkLocale row relies on.
const QString kFourByte = QString::fromUtf8("字𠀀€") + QString::fromUcs4(U"\U00020001", 1);
const QString kTraditional = QString::fromUtf8("繁體中文");

// locale is the user's code page; chosen, when set, is the encoding the user picked; encoding is
// the name expected back.
struct DocumentCase {
    const char* name;
    QByteArray bytes;
    const char* locale;
    const char* chosen; // nullptr: detected
    const char* encoding;
    QString text;
};

// Built on first call, so the CodePage encodes in the rows run then rather than during static
// initialisation. Plain ASCII is reported as UTF-8 even in a GBK locale, and GBK bytes are
// reported as GB18030. Bytes that are invalid in every candidate fall back to the locale.
const QList<DocumentCase>& documentCases() {
    static const QList<DocumentCase> cases = {
        {"utf8", kChinese.toUtf8(), "UTF-8", nullptr, "UTF-8", kChinese},
        {"utf8Mark", "\xEF\xBB\xBF" + kChinese.toUtf8(), "UTF-8", nullptr, "UTF-8", kChinese},
        {"ascii", "plain\r\n", "GBK", nullptr, "UTF-8", QStringLiteral("plain\r\n")},
        {"gbk", CodePage("GBK").encode(kChinese), "UTF-8", nullptr, "GB18030", kChinese},
        {"gb18030FourByte", CodePage("GB18030").encode(kFourByte), "UTF-8", nullptr, "GB18030", kFourByte},
        // Big5 bytes read as GB18030 too, as other characters: only the user can tell.
        {"big5Detected", CodePage("Big5").encode(kTraditional), "UTF-8", nullptr, "GB18030",
         CodePage("GB18030").decode(CodePage("Big5").encode(kTraditional))},
        {"big5Chosen", CodePage("Big5").encode(kTraditional), "UTF-8", "Big5", "Big5", kTraditional},
        {"big5Locale", CodePage("Big5").encode(kTraditional), "Big5", nullptr, "Big5", kTraditional},
        // The locale's GBK cannot read GB18030's four-byte characters; GB18030 can.
        {"gb18030InAGbkLocale", CodePage("GB18030").encode(kFourByte), "GBK", nullptr, "GB18030", kFourByte},
        {"shiftJisChosen", CodePage("Shift_JIS").encode(QString::fromUtf8("日本語")), "UTF-8", "Shift_JIS",
         "Shift_JIS", QString::fromUtf8("日本語")},
        // A character cut off at the end is a fault like any other.
        {"gbkCutAtTheEnd", CodePage("GBK").encode(QString::fromUtf8("中文")).chopped(1), "UTF-8", nullptr,
         "UTF-8", QString::fromUtf8(CodePage("GBK").encode(QString::fromUtf8("中文")).chopped(1))},
        {"invalidInAllIsTheLocales", hex("ff41d6d0"), "GBK", nullptr, "GBK",
         CodePage("GBK").decode(hex("ff41d6d0"))},
        // A single-byte locale reads everything: its users' documents are in it.
        {"latin1Locale", hex("e974e9"), "ISO-8859-1", nullptr, "ISO-8859-1",
         QString::fromLatin1("\xe9t\xe9")},
        {"invalidInAllUtf8Locale", hex("80ff41"), "UTF-8", nullptr, "UTF-8",
         QString::fromUtf8(hex("80ff41"))},
        {"utf8ChosenForGbk", hex("d6d0"), "UTF-8", "UTF-8", "UTF-8", QString::fromUtf8(hex("d6d0"))},
    };
    return cases;
}

class Document : public testing::TestWithParam<DocumentCase> {};

TEST_P(Document, IsReadInTheEncodingItIsWrittenInOrTheOneChosen) {
    const DocumentCase& c = GetParam();
    const CodePage locale(c.locale);
    // A null chosen leaves detection to the code.
    const std::optional<CodePage> chosen = c.chosen ? std::optional(CodePage(c.chosen)) : std::nullopt;
    const pw::common::DocumentText read = decodeDocumentAs(c.bytes, locale, chosen);
    EXPECT_EQ(read.encoding.name(), QByteArray(c.encoding));
    EXPECT_EQ(read.text, c.text);
    // Only detected rows are checked against detectDocumentEncoding, locale.decodeDocument and the
    // streaming sniffer, which must all agree with decodeDocumentAs.
    if (!chosen) {
        EXPECT_EQ(detectDocumentEncoding(c.bytes, locale).name(), QByteArray(c.encoding));
        EXPECT_EQ(locale.decodeDocument(c.bytes), c.text);
        // Given in pieces of any size, a piece cutting characters anywhere.
        for (qsizetype size : {1, 2, 3, 5}) {
            pw::common::DocumentSniffer sniffer(locale);
            bool settled = false;
            // finishPass() tells whether the sniffer has decided. If not, the same bytes are fed
            // again from the start, and the test allows at most two passes.
            for (int pass = 0; pass < 2 && !settled; ++pass) {
                for (qsizetype at = 0; at < c.bytes.size(); at += size)
                    sniffer.add(QByteArrayView(c.bytes).sliced(at, std::min(size, c.bytes.size() - at)));
                settled = sniffer.finishPass();
            }
            EXPECT_TRUE(settled);
            EXPECT_EQ(sniffer.encoding().name(), QByteArray(c.encoding)) << size;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Table, Document, testing::ValuesIn(documentCases()),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

namespace {

// CPU time of this thread only, in milliseconds, so waiting and other threads do not count.
double threadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// GBK text in lines, with one stretch of over a megabyte that has no byte below '0' (where a
// piece is cut), so the pieces must grow to hold it.
QByteArray gbkDocument(qsizetype size) {
    const CodePage gbk("GBK");
    const QByteArray line = gbk.encode(QString::fromUtf8("中文文档的一行，有标点和数字123。\r\n"));
    // Inserted halfway through the document, so detection meets it after ordinary lines.
    const QByteArray dense = gbk.encode(QString::fromUtf8("汉字")).repeated(300000);
    QByteArray bytes;
    // Reserving size plus the dense stretch keeps appends from reallocating, since the result ends
    // at or just past size.
    bytes.reserve(size + dense.size());
    while (bytes.size() < size / 2)
        bytes += line;
    bytes += dense;
    while (bytes.size() < size)
        bytes += line;
    return bytes;
}

TEST(DocumentDecoding, TakesTimeInProportionToTheBytes) {
    const CodePage locale = CodePage::utf8();
    // 20 MiB against 5 MiB: four times the bytes.
    const QByteArray large = gbkDocument(20 << 20);
    const QByteArray small = gbkDocument(5 << 20);
    double smallMs = threadCpuMs();
    const pw::common::DocumentText smallText = decodeDocumentAs(small, locale);
    smallMs = threadCpuMs() - smallMs;
    double largeMs = threadCpuMs();
    const pw::common::DocumentText largeText = decodeDocumentAs(large, locale);
    largeMs = threadCpuMs() - largeMs;
    EXPECT_EQ(largeText.encoding.name(), "GB18030");
    EXPECT_EQ(smallText.encoding.name(), "GB18030");
    // Same length as a plain GB18030 decode and no replacement characters: detection read every
    // byte as GB18030.
    EXPECT_EQ(largeText.text.size(), CodePage("GB18030").decode(large).size());
    EXPECT_FALSE(largeText.text.contains(QChar::ReplacementCharacter));
    // Linear growth would take about 4 times as long and quadratic growth about 16 times; the
    // bound of 8 times plus 50 ms sits between them.
    EXPECT_LT(largeMs, 8 * smallMs + 50) << "5 MB " << smallMs << " ms, 20 MB " << largeMs << " ms";
    // Timed for the printed comparison only; no expectation depends on it.
    double plainMs = threadCpuMs();
    (void)CodePage("GB18030").decode(large).size();
    plainMs = threadCpuMs() - plainMs;
    const double megabytes = double(large.size()) / (1 << 20);
    std::cout << "detecting and decoding " << megabytes << " MB of GBK: " << largeMs << " ms, "
              << megabytes / (largeMs / 1000) << " MB/s; a plain GB18030 decode " << plainMs << " ms\n";
}

} // namespace
