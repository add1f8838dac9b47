/*
 * Maps a code-page name to encoding and decoding, treating names that mean UTF-8 or plain ASCII,
 * and names no Qt encoder knows, as UTF-8. encode first replaces lone surrogates and then uses
 * either Qt's UTF-8 conversion or a converter built from the stored name; decode and streamDecoder
 * choose the same way. system() takes the name from the C library's current locale codeset.
 * isValidUtf8 checks bytes with one stateless decode.
 */
#include "codepage.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <clocale>
#include <langinfo.h>

namespace pw::core {

namespace {

// Uppercases the name and drops '-' and '_', so "utf-8", "Utf_8" and "us-ascii" all match; an
// empty name counts as UTF-8 too, and ASCII names qualify because ASCII is a subset of UTF-8.
bool namesUtf8(const QByteArray& name) {
    const QByteArray n = name.toUpper().replace("-", "").replace("_", "");
    return n.isEmpty() || n == "UTF8" || n == "ANSIX3.41968" || n == "ASCII" || n == "USASCII" ||
           n == "POSIX" || n == "C";
}

// Lone surrogates cannot be written in any code page; they become "?" like any other
// character the code page lacks.
QString withoutLoneSurrogates(const QString& text) {
    // out stays null until the first lone surrogate. Only then is it filled with text.left(i), so
    // text without one comes back unchanged and uncopied. Example: "a", U+D800, "b" gives out =
    // "a" at i=1, then "?", then "b", so "a?b".
    QString out;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < n && text.at(i + 1).isLowSurrogate()) {
            if (!out.isNull()) {
                out.append(c);
                out.append(text.at(i + 1));
            }
            // Skips the low half of the pair just handled.
            ++i;
        } else if (c.isSurrogate()) {
            if (out.isNull())
                out = text.left(i);
            out.append(QLatin1Char('?'));
        } else if (!out.isNull()) {
            out.append(c);
        }
    }
    return out.isNull() ? text : out;
}

} // namespace

// Falls back to UTF-8 when the name is not UTF-8-like and no QStringEncoder can be built for it;
// whenever m_isUtf8 is set, m_name reads "UTF-8".
CodePage::CodePage(const QByteArray& name) : m_name(name), m_isUtf8(namesUtf8(name)) {
    if (!m_isUtf8 && !QStringEncoder(name.constData()).isValid()) {
        m_name = "UTF-8";
        m_isUtf8 = true;
    }
    if (m_isUtf8)
        m_name = "UTF-8";
}

CodePage CodePage::system() {
    // nl_langinfo reports the codeset of the current LC_CTYPE locale; a null result is treated as
    // UTF-8.
    const char* codeset = nl_langinfo(CODESET);
    return CodePage(codeset ? QByteArray(codeset) : QByteArray("UTF-8"));
}

QByteArray CodePage::encode(const QString& text) const {
    const QString clean = withoutLoneSurrogates(text);
    if (m_isUtf8)
        return clean.toUtf8();
    QStringEncoder encoder(m_name.constData());
    return encoder.encode(clean);
}

QString CodePage::decode(const QByteArray& bytes) const {
    if (m_isUtf8)
        return QString::fromUtf8(bytes);
    QStringDecoder decoder(m_name.constData());
    return decoder.decode(bytes);
}

QStringDecoder CodePage::streamDecoder() const {
    return m_isUtf8 ? QStringDecoder(QStringDecoder::Utf8) : QStringDecoder(m_name.constData());
}

bool isValidUtf8(const QByteArray& bytes) {
    // Stateless keeps nothing for a later call, so a multi-byte sequence cut off at the end counts
    // as an error.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    (void)decoder.decode(bytes);
    return !decoder.hasError();
}

} // namespace pw::core
