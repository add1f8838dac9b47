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

} // namespace

QByteArray toReferences(QStringView text) {
    const ReferenceTable& table = referenceTable();
    const char16_t* units = text.utf16();
    const qsizetype count = text.size();

    // Megabytes of text go through here: size the result once, then fill it in place.
    qsizetype length = 0;
    for (qsizetype i = 0; i < count; ++i)
        length += table.length[units[i]];

    // The last eight-byte copy may run up to four bytes past the end; leave it room.
    QByteArray result(length + 8, Qt::Uninitialized);
    char* out = result.data();
    for (qsizetype i = 0; i < count; ++i) {
        const char16_t unit = units[i];
        std::memcpy(out, table.text[unit].data(), 8);
        out += table.length[unit];
    }
    result.truncate(length);
    return result;
}

QByteArray convertText(QStringView text, OutputForm form) {
    QByteArray refs = toReferences(text);
    if (form == OutputForm::References)
        return refs;

    static const QByteArray mailto = toReferences(u"mailto:");
    const QByteArray prefix = form == OutputForm::MailLink ? mailto : QByteArray();
    QByteArray link;
    link.reserve(2 * refs.size() + prefix.size() + 16);
    link += "<a href=\"";
    link += prefix;
    link += refs;
    link += "\">";
    link += refs;
    link += "</a>";
    return link;
}

} // namespace entitor
