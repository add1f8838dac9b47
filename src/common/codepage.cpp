#include "codepage.h"

#include "filenames.h"

#include "documentencoding.h"

#include <QStringEncoder>

#include <langinfo.h>

namespace pw::common {

namespace {

bool namesUtf8(const QByteArray& name) {
    const QByteArray n = name.toUpper().replace("-", "").replace("_", "");
    return n.isEmpty() || n == "UTF8" || n == "ANSIX3.41968" || n == "ASCII" || n == "USASCII" ||
           n == "POSIX" || n == "C";
}

// Exposes how many characters the encoder could not write, which tells one character that
// did not fit from one that did.
class CountingEncoder : public QStringEncoder {
public:
    using QStringEncoder::QStringEncoder;
    qsizetype invalidCount() const { return state.invalidChars; }
};

bool hasLoneSurrogate(QStringView text) {
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < n && text[i + 1].isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            return true;
    }
    return false;
}

// Codecs substitute in their own way (ICU's windows-1252 writes 0x1A, others U+FFFD), so a
// text that did not fit is redone one character at a time with a plain "?" where one fails.
QByteArray encodeByCharacter(QStringView text, const QByteArray& codePage) {
    QByteArray bytes;
    bytes.reserve(text.size());
    CountingEncoder one(codePage.constData(), QStringEncoder::Flag::Stateless);
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = text[i];
        qsizetype length = 1;
        if (c.isHighSurrogate() && i + 1 < n && text[i + 1].isLowSurrogate()) {
            length = 2;
        } else if (c.isSurrogate()) {
            bytes += '?';
            ++i;
            continue;
        }
        const qsizetype before = one.invalidCount();
        const QByteArray piece = one.encode(text.mid(i, length));
        bytes += one.invalidCount() == before ? piece : QByteArray("?");
        i += length;
    }
    return bytes;
}

// Lone surrogates that are not a name's raw bytes become "?", as the other code pages write them.
QString withoutStraySurrogates(QStringView text) {
    QString out = text.toString();
    const qsizetype n = out.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = out[i];
        if (c.isHighSurrogate() && i + 1 < n && out[i + 1].isLowSurrogate())
            ++i;
        else if (c.isSurrogate() && !(c.unicode() >= 0xDC80 && c.unicode() <= 0xDCFF))
            out[i] = QLatin1Char('?');
    }
    return out;
}

} // namespace

CodePage::CodePage(const QByteArray& name) : m_name(name), m_isUtf8(namesUtf8(name)) {
    if (!m_isUtf8 &&
        (!QStringEncoder(name.constData()).isValid() || !QStringDecoder(name.constData()).isValid()))
        m_isUtf8 = true;
    if (m_isUtf8)
        m_name = "UTF-8";
}

CodePage CodePage::system() {
    const char* codeset = nl_langinfo(CODESET);
    return CodePage(codeset ? QByteArray(codeset) : QByteArray("UTF-8"));
}

QByteArray CodePage::encode(QStringView text) const {
    if (m_isUtf8) {
        if (!hasLoneSurrogate(text))
            return text.toUtf8();
        // A name's raw bytes go back as those bytes, so a stored path leads to its file again.
        return bytesFromName(withoutStraySurrogates(text));
    }
    QStringEncoder whole(m_name.constData(), QStringEncoder::Flag::Stateless);
    QByteArray bytes = whole.encode(text);
    if (!whole.hasError())
        return bytes;
    return encodeByCharacter(text, m_name);
}

QString CodePage::decode(QByteArrayView bytes) const {
    if (m_isUtf8)
        return nameFromBytes(bytes);
    QStringDecoder decoder(m_name.constData(), QStringDecoder::Flag::Stateless);
    return decoder.decode(bytes);
}

QStringDecoder CodePage::streamDecoder() const {
    return m_isUtf8 ? QStringDecoder(QStringDecoder::Utf8) : QStringDecoder(m_name.constData());
}

QString CodePage::decodeDocument(QByteArrayView bytes) const {
    return decodeDocumentAs(bytes, *this).text;
}

bool isValidUtf8(QByteArrayView bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode() only converts once its result is turned into a string.
    const QString text = decoder.decode(bytes);
    return !decoder.hasError();
}

} // namespace pw::common
