/*
 * Checks entitor::convertText and entitor::toReferences against byte strings of decimal references
 * of the form "&#N;". The Cases table drives a parameterized suite with one test per row, and each
 * test is named after its row. A second test sweeps every 16-bit code unit in a single string.
 */
#include "referenceconverter.h"
#include "support/qtprinters.h"

#include <gtest/gtest.h>

using entitor::OutputForm;

namespace {

struct Case {
    const char* name;
    QString text;
    OutputForm form;
    QByteArray expected;
};

// Makes gtest print a failing row by its name rather than by the raw bytes of its fields.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

const QByteArray HiRefs("&#72;&#105;");
const QByteArray Mailto("&#109;&#97;&#105;&#108;&#116;&#111;&#58;");
const QByteArray AddressRefs("&#97;&#64;&#98;&#46;&#99;&#110;");

// The rows cover the widths of the numbers: 0, 9 and 99 against 100, 9999 against 10000, and 65535
// at the top. A character outside the BMP comes out as its two UTF-16 units, 55357 and 56832, not
// as one reference. A lone low surrogate is still written as its own unit.
const Case Cases[] = {
    {"letter", QStringLiteral("A"), OutputForm::References, QByteArray("&#65;")},
    {"crlf", QStringLiteral("\r\n"), OutputForm::References, QByteArray("&#13;&#10;")},
    {"han", QStringLiteral("中"), OutputForm::References, QByteArray("&#20013;")},
    {"above7fff", QString(QChar(0x9F20)), OutputForm::References, QByteArray("&#40736;")},
    {"outsideBmp", QString::fromUcs4(U"\U0001F600"), OutputForm::References, QByteArray("&#55357;&#56832;")},
    {"digitEdges",
     QString(QChar(0)) + QChar(9) + QChar(99) + QChar(100) + QChar(9999) + QChar(10000) + QChar(0xFFFF),
     OutputForm::References, QByteArray("&#0;&#9;&#99;&#100;&#9999;&#10000;&#65535;")},
    {"loneSurrogate", QString(QChar(0xDC00)), OutputForm::References, QByteArray("&#56320;")},
    {"webLink", QStringLiteral("Hi"), OutputForm::WebLink, "<a href=\"" + HiRefs + "\">" + HiRefs + "</a>"},
    {"mailLink", QStringLiteral("a@b.cn"), OutputForm::MailLink,
     "<a href=\"" + Mailto + AddressRefs + "\">" + AddressRefs + "</a>"},
};

class ConvertText : public testing::TestWithParam<Case> {};

TEST_P(ConvertText, GivesExpectedReferences) {
    EXPECT_EQ(entitor::convertText(GetParam().text, GetParam().form), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, ConvertText, testing::ValuesIn(Cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ToReferences, EveryCodeUnitMatchesItsDecimalValue) {
    QString all;
    QByteArray expected;
    // Counting down from 0xFFFF puts every low surrogate before every high one. No high unit is
    // ever followed by a low one, so each of the 65536 units must become a reference of its own.
    for (int unit = 0xFFFF; unit >= 0; --unit) {
        all += QChar(char16_t(unit));
        expected += "&#" + QByteArray::number(unit) + ';';
    }
    EXPECT_EQ(entitor::toReferences(all), expected);
}

} // namespace
