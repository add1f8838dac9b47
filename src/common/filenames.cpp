#include "filenames.h"

#include <QStringDecoder>

namespace pw::common {

namespace {

constexpr char16_t kEscapeBase = 0xDC00; // + byte 0x80..0xFF

bool isEscape(char16_t c) {
    return c >= 0xDC80 && c <= 0xDCFF;
}

// The second half of a real surrogate pair can fall in the escapes' range.
bool isEscapeAt(QStringView text, qsizetype i) {
    return isEscape(text[i].unicode()) && !(i > 0 && QChar::isHighSurrogate(text[i - 1].unicode()));
}

// Length of the well-formed UTF-8 sequence at p (RFC 3629: no overlong forms, no surrogates,
// nothing above U+10FFFF), or 0 when the byte there starts none.
int sequenceLength(const unsigned char* p, const unsigned char* end) {
    const unsigned char b = p[0];
    if (b < 0x80)
        return 1;
    auto continuation = [&](int i, unsigned char low = 0x80, unsigned char high = 0xBF) {
        return p + i < end && p[i] >= low && p[i] <= high;
    };
    if (b >= 0xC2 && b <= 0xDF)
        return continuation(1) ? 2 : 0;
    if (b == 0xE0)
        return continuation(1, 0xA0) && continuation(2) ? 3 : 0;
    if ((b >= 0xE1 && b <= 0xEC) || b == 0xEE || b == 0xEF)
        return continuation(1) && continuation(2) ? 3 : 0;
    if (b == 0xED)
        return continuation(1, 0x80, 0x9F) && continuation(2) ? 3 : 0;
    if (b == 0xF0)
        return continuation(1, 0x90) && continuation(2) && continuation(3) ? 4 : 0;
    if (b >= 0xF1 && b <= 0xF3)
        return continuation(1) && continuation(2) && continuation(3) ? 4 : 0;
    if (b == 0xF4)
        return continuation(1, 0x80, 0x8F) && continuation(2) && continuation(3) ? 4 : 0;
    return 0;
}

// Offset of the first byte that is not part of well-formed UTF-8, or the length when all are.
qsizetype firstInvalid(QByteArrayView bytes) {
    const auto* begin = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* end = begin + bytes.size();
    const auto* p = begin;
    while (p < end) {
        if (*p < 0x80) {
            ++p;
            continue;
        }
        const int length = sequenceLength(p, end);
        if (length == 0)
            return p - begin;
        p += length;
    }
    return bytes.size();
}

bool decodesAsGb18030(QStringView run, QString& out) {
    QStringDecoder gb18030("GB18030", QStringDecoder::Flag::Stateless);
    if (!gb18030.isValid())
        return false;
    const QString decoded = gb18030.decode(bytesFromName(run));
    if (gb18030.hasError() || decoded.contains(QChar::ReplacementCharacter))
        return false;
    out += decoded;
    return true;
}

// One path part with raw bytes, shown: decoded whole as GB18030 when it reads cleanly (GBK
// bytes often happen to hold valid UTF-8 pairs, so the whole part is tried first); else
// real characters beyond ASCII stay as they are (a GBK name that was later given a UTF-8
// ending) and the stretches between them are decoded on their own.
NameForm showPart(QStringView part, QString& out) {
    if (decodesAsGb18030(part, out))
        return NameForm::Gbk;
    QString shown;
    bool clean = true;
    qsizetype runStart = 0;
    const qsizetype n = part.size();
    for (qsizetype i = 0; i <= n && clean; ++i) {
        const bool end = i == n;
        if (!end && (part[i].unicode() < 0x80 || isEscapeAt(part, i)))
            continue;
        const QStringView run = part.sliced(runStart, i - runStart);
        if (holdsRawBytes(run))
            clean = decodesAsGb18030(run, shown);
        else
            shown += run;
        if (!end)
            shown += part[i];
        runStart = i + 1;
    }
    if (clean) {
        out += shown;
        return NameForm::Gbk;
    }
    for (qsizetype i = 0; i < n; ++i)
        out += isEscapeAt(part, i) ? QChar(QChar::ReplacementCharacter) : part[i];
    return NameForm::Undecodable;
}

// Valid UTF-8 as text. QString::fromUtf8 drops a byte order mark at the start, but in a name
// U+FEFF is a character like any other: dropped, the name would lead to another file.
QString utf8Name(QByteArrayView bytes) {
    if (!bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(bytes);
}

} // namespace

QString nameFromBytes(QByteArrayView bytes) {
    qsizetype bad = firstInvalid(bytes);
    if (bad == bytes.size())
        return utf8Name(bytes);
    QString name = utf8Name(bytes.first(bad));
    name.reserve(bytes.size()); // never more units than bytes
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + bad;
    const auto* end = reinterpret_cast<const unsigned char*>(bytes.data()) + bytes.size();
    while (p < end) {
        if (*p < 0x80) {
            name += QChar(*p++);
            continue;
        }
        const int length = sequenceLength(p, end);
        if (length == 0) {
            name += QChar(char16_t(kEscapeBase + *p++));
            continue;
        }
        // By hand, as one sequence alone may be a byte order mark (see utf8Name).
        char32_t code = length == 2 ? (p[0] & 0x1F) : length == 3 ? (p[0] & 0x0F) : (p[0] & 0x07);
        for (int k = 1; k < length; ++k)
            code = (code << 6) | (p[k] & 0x3F);
        if (QChar::requiresSurrogates(code)) {
            name += QChar(QChar::highSurrogate(code));
            name += QChar(QChar::lowSurrogate(code));
        } else {
            name += QChar(char16_t(code));
        }
        p += length;
    }
    return name;
}

QByteArray bytesFromName(QStringView name) {
    if (!holdsRawBytes(name))
        return name.toUtf8();
    QByteArray bytes;
    bytes.reserve(name.size() * 3);
    qsizetype start = 0;
    const qsizetype n = name.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = name[i].unicode();
        if (!isEscape(c) || (i > 0 && QChar::isHighSurrogate(name[i - 1].unicode())))
            continue;
        bytes += name.sliced(start, i - start).toUtf8();
        bytes += char(c - kEscapeBase);
        start = i + 1;
    }
    bytes += name.sliced(start).toUtf8();
    return bytes;
}

bool holdsRawBytes(QStringView name) {
    const qsizetype n = name.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = name[i].unicode();
        if (c < 0xD800 || c > 0xDFFF)
            continue;
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(name[i + 1].unicode())) {
            ++i;
            continue;
        }
        if (isEscape(c))
            return true;
    }
    return false;
}

ShownName showName(QStringView name) {
    ShownName shown;
    if (!holdsRawBytes(name)) {
        shown.text = name.toString();
        return shown;
    }
    shown.text.reserve(name.size());
    qsizetype start = 0;
    while (start <= name.size()) {
        qsizetype slash = name.indexOf(u'/', start);
        if (slash < 0)
            slash = name.size();
        const QStringView part = name.sliced(start, slash - start);
        if (holdsRawBytes(part)) {
            const NameForm form = showPart(part, shown.text);
            if (form == NameForm::Undecodable || shown.form == NameForm::Plain)
                shown.form = form;
        } else {
            shown.text += part;
        }
        if (slash < name.size())
            shown.text += u'/';
        start = slash + 1;
    }
    return shown;
}

QString decodeNameAs(QStringView name, const char* encoding) {
    QStringDecoder decoder(encoding, QStringDecoder::Flag::Stateless);
    if (!decoder.isValid())
        return {};
    const QByteArray bytes = bytesFromName(name);
    QString decoded = decoder.decode(bytes);
    if (decoder.hasError() || decoded.contains(QChar::ReplacementCharacter) || decoded == name)
        return {};
    return decoded;
}

} // namespace pw::common
