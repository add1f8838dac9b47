#include "tools/textencodings/textencoding.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <array>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace pw::tools {

namespace {

bool isEscape(QChar c) {
    return c.unicode() >= 0xDC00 && c.unicode() <= 0xDCFF;
}

} // namespace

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
    if (name == "gbk" || name == "gb2312" || name == "cp936" || name == "windows-936")
        return "gb2312";
    return name;
}

namespace {

// Converters that tell how many characters they could not convert, so one pair serves a
// whole file instead of a pair set up per character.
class CountingDecoder : public QStringDecoder {
public:
    using QStringDecoder::QStringDecoder;
    qsizetype invalidCount() const { return state.invalidChars; }
};

class CountingEncoder : public QStringEncoder {
public:
    using QStringEncoder::QStringEncoder;
    qsizetype invalidCount() const { return state.invalidChars; }
};

constexpr quint8 kUnknown = 0xFF;
// A decoding window grows while its characters keep step with its bytes and starts small
// again where they lose it; 16 bytes always hold a whole character, so a window's cut end
// is told apart.
constexpr qsizetype kSmallWindow = 16;
constexpr qsizetype kLargeWindow = 64 * 1024;

} // namespace

struct ByteKeepingCodec::Converters {
    explicit Converters(const QByteArray& name)
        : decoder(name.constData(), QStringDecoder::Flag::Stateless),
          encoder(name.constData(), QStringEncoder::Flag::Stateless), bmpLength(0x10000, kUnknown),
          bmpBytes(0x10000) {}

    CountingDecoder decoder;
    CountingEncoder encoder;
    // What the code page writes for each character met so far: 0 for nothing it can write.
    std::vector<quint8> bmpLength;
    std::vector<std::array<char, 4>> bmpBytes;
    std::unordered_map<char32_t, QByteArray> beyondBmp;
};

ByteKeepingCodec::ByteKeepingCodec(const common::CodePage& codePage)
    : m_codePage(codePage), m_converters(std::make_unique<Converters>(codePage.name())) {}

ByteKeepingCodec::~ByteKeepingCodec() = default;

QByteArrayView ByteKeepingCodec::bytesOf(char32_t c) {
    Converters& k = *m_converters;
    const auto learn = [&k](char32_t code) {
        const qsizetype before = k.encoder.invalidCount();
        const QByteArray bytes = k.encoder.encode(QString::fromUcs4(&code, 1));
        return k.encoder.invalidCount() == before ? bytes : QByteArray();
    };
    if (c < 0x10000) {
        quint8& length = k.bmpLength[c];
        if (length == kUnknown) {
            const QByteArray bytes = learn(c);
            // Longer forms come only from code pages that shift state; they are not kept.
            length = bytes.size() <= 4 ? quint8(bytes.size()) : 0;
            std::memcpy(k.bmpBytes[c].data(), bytes.constData(), length);
        }
        return QByteArrayView(k.bmpBytes[c].data(), length);
    }
    auto found = k.beyondBmp.find(c);
    if (found == k.beyondBmp.end())
        found = k.beyondBmp.emplace(c, learn(c)).first;
    return found->second;
}

QString ByteKeepingCodec::decode(QByteArrayView bytes) {
    Converters& k = *m_converters;
    {
        // Most lines decode whole and encode back to the same bytes.
        const qsizetype strayBefore = k.decoder.invalidCount();
        const QString text = k.decoder.decode(bytes);
        if (k.decoder.invalidCount() == strayBefore) {
            const qsizetype before = k.encoder.invalidCount();
            const QByteArray back = k.encoder.encode(text);
            if (k.encoder.invalidCount() == before && back == bytes)
                return text;
        }
    }
    return decodeSlowly(bytes);
}

// Decodes a window, then walks its characters along the bytes, keeping each character whose
// own bytes are the ones at hand. A character that does not match stands for a stray byte:
// the byte is kept as an escape and the walk goes on if the next character matches the next
// byte; otherwise the rest is decoded afresh from there. Every step moves on by a byte at
// least, and no byte is decoded more than a few times.
QString ByteKeepingCodec::decodeSlowly(QByteArrayView bytes) {
    Converters& k = *m_converters;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    // No byte gives more than one UTF-16 unit: a character of one byte is one unit, an
    // escape is one unit, and a pair of units takes four bytes.
    QString out(n, Qt::Uninitialized);
    QChar* written = out.data();
    const auto escape = [&written](unsigned char b) { *written++ = QChar(0xDC00 + b); };
    qsizetype pos = 0;
    qsizetype window = kSmallWindow;
    while (pos < n) {
        const qsizetype end = std::min(n, pos + window);
        const QString text = k.decoder.decode(QByteArrayView(data + pos, end - pos));
        const QChar* units = text.constData();
        const qsizetype count = text.size();
        qsizetype cursor = pos;
        bool realigning = false;
        bool broke = false;
        for (qsizetype i = 0; i < count;) {
            char32_t c = units[i].unicode();
            qsizetype width = 1;
            if (units[i].isHighSurrogate() && i + 1 < count && units[i + 1].isLowSurrogate()) {
                c = QChar::surrogateToUcs4(units[i], units[i + 1]);
                width = 2;
            }
            const QByteArrayView own = bytesOf(c);
            const qsizetype length = own.size();
            // A pair of units from fewer than two bytes would outgrow the room kept for them.
            bool same = length >= width && length <= end - cursor;
            for (qsizetype j = 0; same && j < length; ++j)
                same = data[cursor + j] == static_cast<unsigned char>(own[j]);
            if (same) {
                *written++ = units[i];
                if (width == 2)
                    *written++ = units[i + 1];
                cursor += length;
                i += width;
                realigning = false;
                continue;
            }
            // Lost step with the characters, or a character the window's end may have cut.
            if (realigning || (end < n && end - cursor < 4)) {
                broke = true;
                break;
            }
            escape(data[cursor++]);
            i += width;
            realigning = true;
        }
        if (cursor == pos) {
            // Nothing matched: at the very end the bytes are stray; otherwise the window
            // held only part of a character.
            if (end < n && text.isEmpty()) {
                window *= 2;
                continue;
            }
            escape(data[cursor++]);
            broke = true;
        }
        window = broke ? kSmallWindow : std::min(window * 2, kLargeWindow);
        pos = cursor;
    }
    out.truncate(written - out.constData());
    return out;
}

QByteArray ByteKeepingCodec::encode(QStringView text) {
    Converters& k = *m_converters;
    QByteArray bytes;
    bytes.reserve(text.size());
    const auto encodeRun = [&](QStringView run) {
        if (run.isEmpty())
            return;
        const qsizetype before = k.encoder.invalidCount();
        const QByteArray whole = k.encoder.encode(run);
        if (k.encoder.invalidCount() == before) {
            bytes += whole;
            return;
        }
        // Character by character, with "?" for one the code page cannot hold.
        for (qsizetype i = 0; i < run.size();) {
            char32_t c = run[i].unicode();
            qsizetype units = 1;
            if (run[i].isHighSurrogate() && i + 1 < run.size() && run[i + 1].isLowSurrogate()) {
                c = QChar::surrogateToUcs4(run[i], run[i + 1]);
                units = 2;
            }
            const QByteArrayView own = run[i].isSurrogate() && units == 1 ? QByteArrayView() : bytesOf(c);
            if (own.isEmpty())
                bytes += '?';
            else
                bytes.append(own.data(), own.size());
            i += units;
        }
    };
    qsizetype runStart = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!isEscape(text[i]))
            continue;
        // A low surrogate right after a high one is half of a real character.
        if (i > 0 && text[i - 1].isHighSurrogate())
            continue;
        encodeRun(text.mid(runStart, i - runStart));
        bytes += char(text[i].unicode() - 0xDC00);
        runStart = i + 1;
    }
    encodeRun(text.mid(runStart));
    return bytes;
}

QString decodeKeepingBytes(QByteArrayView bytes, const common::CodePage& codePage) {
    return ByteKeepingCodec(codePage).decode(bytes);
}

QByteArray encodeKeepingBytes(QStringView text, const common::CodePage& codePage) {
    return ByteKeepingCodec(codePage).encode(text);
}

} // namespace pw::tools
