/*
 * Checks whether bytes are well-formed UTF-8, and decodes and encodes a document as either UTF-8
 * or its code page. It also converts code-page text so that bytes the code page cannot read
 * survive a round trip. decodeKeepingBytes tries the whole input first and falls back to one
 * character at a time. Each byte no character accounts for becomes U+DC00 + byte, and
 * encodeKeepingBytes writes those escapes back as the original bytes. Both functions must be given
 * the same code page.
 */
#include "textencoding.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <cstring>

namespace pw::tools {

namespace {

// Continuation bytes have the form 10xxxxxx.
inline bool isContinuation(unsigned char b) {
    return (b & 0xC0) == 0x80;
}

// Decodes one code point in a codec of its own; empty when the bytes are not exactly one
// character that encodes back to the same bytes.
QString oneCharacter(QByteArrayView piece, const common::CodePage& codePage) {
    // A fresh stateless decoder per piece means no state carries over from an earlier piece.
    QStringDecoder decoder(codePage.name().constData(), QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(piece);
    // More than two units cannot be one code point, and a lone replacement character means the
    // decoder substituted for bad input.
    if (decoder.hasError() || text.isEmpty() || text.size() > 2 || text == QChar(QChar::ReplacementCharacter))
        return {};
    if (text.size() == 2 && !(text[0].isHighSurrogate() && text[1].isLowSurrogate()))
        return {};
    QStringEncoder encoder(codePage.name().constData(), QStringEncoder::Flag::Stateless);
    const QByteArray back = encoder.encode(text);
    // The round trip rejects a piece that decodes to text that would be written back as different
    // bytes.
    if (encoder.hasError() || back != piece.toByteArray())
        return {};
    return text;
}

bool isEscape(QChar c) {
    // The escape range: U+DC00 + byte covers bytes 0x00 to 0xFF.
    return c.unicode() >= 0xDC00 && c.unicode() <= 0xDCFF;
}

} // namespace

qsizetype utf8ValidPrefix(QByteArrayView bytes, bool* invalid) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    if (invalid)
        *invalid = false;
    while (i < n) {
        // Fast path: when none of eight bytes has its top bit set, all eight are ASCII.
        if (i + 8 <= n) {
            quint64 word;
            std::memcpy(&word, p + i, 8);
            if (!(word & 0x8080808080808080ull)) {
                i += 8;
                continue;
            }
        }
        const unsigned char b = p[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        int length = 0;
        unsigned char low = 0x80, high = 0xBF;
        // The limits on the second byte exclude overlong forms (E0, F0), surrogates (ED) and code
        // points above U+10FFFF (F4). Lead bytes C0, C1 and F5 to FF are never valid.
        if (b >= 0xC2 && b <= 0xDF) {
            length = 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            length = 3;
            if (b == 0xE0)
                low = 0xA0;
            else if (b == 0xED)
                high = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4;
            if (b == 0xF0)
                low = 0x90;
            else if (b == 0xF4)
                high = 0x8F;
        } else {
            if (invalid)
                *invalid = true;
            return i;
        }
        for (int k = 1; k < length; ++k) {
            // A sequence cut off at the end of the data stops the scan with invalid left false, so
            // the caller can wait for more bytes.
            if (i + k >= n)
                return i; // cut short: the rest may follow
            const unsigned char c = p[i + k];
            // Only the second byte has a narrowed range; later bytes need only be continuation
            // bytes.
            if (k == 1 ? (c < low || c > high) : !isContinuation(c)) {
                if (invalid)
                    *invalid = true;
                return i;
            }
        }
        i += length;
    }
    return i;
}

bool isWellFormedUtf8(QByteArrayView bytes) {
    bool invalid = false;
    // A cut-off tail also makes the prefix shorter than the input, so it also counts as not
    // well-formed.
    return utf8ValidPrefix(bytes, &invalid) == bytes.size();
}

QString DocumentEncoding::decode(QByteArrayView bytes) const {
    return utf8 ? QString::fromUtf8(bytes) : codePage.decode(bytes);
}

QByteArray DocumentEncoding::encode(QStringView text) const {
    return utf8 ? text.toUtf8() : codePage.encode(text);
}

QByteArray DocumentEncoding::charsetName() const {
    if (utf8)
        return "utf-8";
    const QByteArray name = codePage.name().toLower();
    // The GBK family of names is reported as gb2312.
    if (name == "gbk" || name == "gb2312" || name == "cp936" || name == "windows-936")
        return "gb2312";
    return name;
}

QString decodeKeepingBytes(QByteArrayView bytes, const common::CodePage& codePage) {
    {
        QStringDecoder whole(codePage.name().constData(), QStringDecoder::Flag::Stateless);
        const QString text = whole.decode(bytes);
        // Fast path: the whole input is returned as is when it decodes cleanly and encodes back to
        // the same bytes.
        if (!whole.hasError() && codePage.encode(text) == bytes.toByteArray())
            return text;
    }
    QString text;
    text.reserve(bytes.size());
    qsizetype i = 0;
    while (i < bytes.size()) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b < 0x80) {
            // Plain ASCII stands for itself in every code page the program writes.
            text += QLatin1Char(char(b));
            ++i;
            continue;
        }
        QString piece;
        qsizetype length = 1;
        // Lengths 1 to 4 are tried shortest first. For a two-byte character, length 1 fails,
        // length 2 succeeds, and i advances by 2.
        for (; length <= 4 && i + length <= bytes.size(); ++length) {
            piece = oneCharacter(bytes.sliced(i, length), codePage);
            if (!piece.isEmpty())
                break;
        }
        if (piece.isEmpty()) {
            // For example, an unreadable byte 0x9F becomes U+DC9F.
            text += QChar(0xDC00 + b);
            ++i;
        } else {
            text += piece;
            i += length;
        }
    }
    return text;
}

QByteArray encodeKeepingBytes(QStringView text, const common::CodePage& codePage) {
    QByteArray bytes;
    qsizetype runStart = 0;
    // The loop runs one step past the end so that the final run gets encoded.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool end = i == text.size();
        if (!end && !isEscape(text[i]))
            continue;
        // A low surrogate right after a high one is half of a real character.
        if (!end && i > 0 && text[i - 1].isHighSurrogate())
            continue;
        if (i > runStart)
            bytes += codePage.encode(text.mid(runStart, i - runStart));
        if (!end)
            bytes += char(text[i].unicode() - 0xDC00);
        runStart = i + 1;
    }
    return bytes;
}

} // namespace pw::tools
