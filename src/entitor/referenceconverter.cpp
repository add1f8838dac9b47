#include "referenceconverter.h"

namespace entitor {

namespace {

constexpr int digitCount(char16_t unit)
{
    return unit < 10 ? 1 : unit < 100 ? 2 : unit < 1000 ? 3 : unit < 10000 ? 4 : 5;
}

} // namespace

QString toReferences(QStringView text)
{
    // Megabytes of text go through here: size the result exactly once, then fill it in place.
    qsizetype length = 0;
    for (QChar c : text)
        length += 3 + digitCount(c.unicode());

    QString result(length, Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(result.data());
    for (QChar c : text) {
        char16_t unit = c.unicode();
        const int digits = digitCount(unit);
        *out++ = u'&';
        *out++ = u'#';
        for (int i = digits - 1; i >= 0; --i) {
            out[i] = char16_t(u'0' + unit % 10);
            unit /= 10;
        }
        out += digits;
        *out++ = u';';
    }
    return result;
}

QString convertText(QStringView text, OutputForm form)
{
    QString refs = toReferences(text);
    if (form == OutputForm::References)
        return refs;

    static const QString mailto = toReferences(u"mailto:");
    const QString prefix = form == OutputForm::MailLink ? mailto : QString();
    QString link;
    link.reserve(2 * refs.size() + prefix.size() + 16);
    link += u"<a href=\"";
    link += prefix;
    link += refs;
    link += u"\">";
    link += refs;
    link += u"</a>";
    return link;
}

} // namespace entitor
