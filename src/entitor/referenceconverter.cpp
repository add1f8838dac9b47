#include "referenceconverter.h"

#include <array>
#include <cstring>

namespace entitor {

namespace {

// Every code unit's reference, padded to eight bytes, with its real length. Copying eight
// bytes and stepping by the length keeps the loop free of branches on the digit count, which
// Chinese and ASCII mixed together would otherwise mispredict on nearly every character.
struct ReferenceTable {
    std::array<char, 8> text[65536];
    unsigned char length[65536];

    ReferenceTable() {
        for (unsigned unit = 0; unit < 65536; ++unit) {
            char digits[8];
            int count = 0;
            unsigned value = unit;
            do {
                digits[count++] = char('0' + value % 10);
                value /= 10;
            } while (value != 0);
            std::array<char, 8>& ref = text[unit];
            ref.fill('\0');
            int n = 0;
            ref[n++] = '&';
            ref[n++] = '#';
            while (count > 0)
                ref[n++] = digits[--count];
            ref[n++] = ';';
            length[unit] = static_cast<unsigned char>(n);
        }
    }
};

const ReferenceTable& referenceTable() {
    static const ReferenceTable table;
    return table;
}

qsizetype referencesLength(QStringView text) {
    const ReferenceTable& table = referenceTable();
    const char16_t* units = text.utf16();
    qsizetype length = 0;
    for (qsizetype i = 0; i < text.size(); ++i)
        length += table.length[units[i]];
    return length;
}

// Writes the references of text at out, which has room for their length and eight bytes more:
// the last eight-byte copy may run up to four bytes past the end.
void writeReferences(QStringView text, char* out) {
    const ReferenceTable& table = referenceTable();
    const char16_t* units = text.utf16();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = units[i];
        std::memcpy(out, table.text[unit].data(), 8);
        out += table.length[unit];
    }
}

} // namespace

QByteArray toReferences(QStringView text) {
    // Megabytes of text go through here: size the result once, then fill it in place.
    const qsizetype length = referencesLength(text);
    QByteArray result(length + 8, Qt::Uninitialized);
    writeReferences(text, result.data());
    result.truncate(length);
    return result;
}

QByteArray convertText(QStringView text, OutputForm form) {
    if (form == OutputForm::References)
        return toReferences(text);
    // The link holds the references twice: made once in place and copied, in one buffer of
    // the final size, so no second result is ever held beside it.
    static const QByteArray mailto = toReferences(u"mailto:");
    const QByteArray open = "<a href=\"" + (form == OutputForm::MailLink ? mailto : QByteArray());
    const QByteArray middle = "\">";
    const QByteArray close = "</a>";
    const qsizetype refs = referencesLength(text);
    const qsizetype length = open.size() + refs + middle.size() + refs + close.size();
    QByteArray link(length + 8, Qt::Uninitialized);
    char* out = link.data();
    std::memcpy(out, open.constData(), size_t(open.size()));
    out += open.size();
    char* first = out;
    writeReferences(text, first);
    out += refs;
    std::memcpy(out, middle.constData(), size_t(middle.size()));
    out += middle.size();
    std::memcpy(out, first, size_t(refs));
    out += refs;
    std::memcpy(out, close.constData(), size_t(close.size()));
    link.truncate(length);
    return link;
}

} // namespace entitor
