/*
 * Decides what encoding a document's bytes are in and decodes them: UTF-8 when they start with a
 * byte order mark or are well-formed UTF-8, else the first code page from fallbackEncodings() that
 * decodes them with no error, else the locale's. detectDocumentEncoding makes that decision over a
 * buffer held whole. DocumentSniffer makes the same decision over pieces, in passes: a Utf8Check
 * in the first pass, then one CleanDecodeCheck per fallback code page on a second reading.
 * decodeDocumentAs applies the result, and documentCutAt picks where a document read only up to a
 * limit may end.
 */
#include "documentencoding.h"

#include <cstring>

namespace pw::common {

namespace {

inline bool isContinuation(unsigned char b) {
    return (b & 0xC0) == 0x80;
}

// Large enough that the decoder's set-up does not count, small enough to keep its output
// buffer small.
constexpr qsizetype kWindow = 1 << 20;

bool sameName(const CodePage& a, const CodePage& b) {
    return a.name().compare(b.name(), Qt::CaseInsensitive) == 0;
}

} // namespace

qsizetype utf8ValidPrefix(QByteArrayView bytes, bool* invalid) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    if (invalid)
        *invalid = false;
    while (i < n) {
        if (i + 8 <= n) {
            quint64 word;
            std::memcpy(&word, p + i, 8);
            // When no byte of the word has its top bit set, all eight bytes are ASCII and are
            // skipped at once; memcpy avoids an unaligned load.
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
        // low and high bound only the second byte: E0 needs A0 or more and F0 needs 90 or more,
        // which rules out overlong forms; ED stops at 9F, which rules out surrogates; F4 stops at
        // 8F, which keeps code points at or below U+10FFFF.
        unsigned char low = 0x80, high = 0xBF;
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
            // Bytes 80..C1 and F5..FF cannot start a sequence: they are continuation bytes,
            // overlong leads or beyond U+10FFFF.
            if (invalid)
                *invalid = true;
            return i;
        }
        for (int k = 1; k < length; ++k) {
            if (i + k >= n)
                return i; // cut short: the rest may follow
            const unsigned char c = p[i + k];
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
    // A sequence cut short at the end also leaves the prefix shorter than the size, so it fails
    // too, even though invalid stays false.
    return utf8ValidPrefix(bytes, &invalid) == bytes.size();
}

bool startsWithUtf8Mark(QByteArrayView bytes) {
    return bytes.size() >= 3 && std::memcmp(bytes.data(), "\xEF\xBB\xBF", 3) == 0;
}

void Utf8Check::add(QByteArrayView piece) {
    if (m_failed || piece.isEmpty())
        return;
    bool invalid = false;
    // Example: the carry holds E4 and the piece is B8 AD 41. more = min(3, 4 - 1) = 3, so joined
    // is E4 B8 AD 41 and good = 4. The piece is then sliced from 4 - 1 = 3, which leaves only 41
    // for the scan below.
    if (!m_carry.isEmpty()) {
        // At most three bytes wait; the sequence they start ends within three more.
        const qsizetype more = std::min<qsizetype>(piece.size(), 4 - m_carry.size());
        const QByteArray joined = m_carry + piece.first(more).toByteArray();
        const qsizetype good = utf8ValidPrefix(joined, &invalid);
        if (invalid) {
            m_failed = true;
            return;
        }
        // good not reaching past the carry means the carried character is still incomplete. That
        // is fine only while the whole piece has been used up; otherwise the joined bytes could
        // not complete it.
        if (good <= m_carry.size()) {
            if (more == piece.size()) {
                m_carry = joined;
                return;
            }
            m_failed = true; // four bytes and still no whole character
            return;
        }
        piece = piece.sliced(good - m_carry.size());
        m_carry.clear();
    }
    const qsizetype good = utf8ValidPrefix(piece, &invalid);
    if (invalid)
        m_failed = true;
    else
        m_carry = piece.sliced(good).toByteArray();
}

CleanDecodeCheck::CleanDecodeCheck(const CodePage& codePage)
    : m_codePage(codePage),
      m_decoder(codePage.isUtf8()
                    ? QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless)
                    : QStringDecoder(codePage.name().constData(), QStringDecoder::Flag::Stateless)) {}

void CleanDecodeCheck::decode(QByteArrayView bytes) {
    // The input is split into windows of at most kWindow bytes. Each window is cut back to just
    // after its last byte below 0x30, so it ends between characters, because the stateless decoder
    // carries nothing over. With no such byte in the window, it is stretched forward past the next
    // one instead.
    for (qsizetype at = 0; at < bytes.size() && !m_failed;) {
        qsizetype end = std::min(bytes.size(), at + kWindow);
        if (end < bytes.size()) {
            qsizetype cut = end;
            while (cut > at && uchar(bytes[cut - 1]) >= 0x30)
                --cut;
            if (cut > at) {
                end = cut;
            } else {
                while (end < bytes.size() && uchar(bytes[end]) >= 0x30)
                    ++end;
                end = std::min(bytes.size(), end + 1);
            }
        }
        const QByteArrayView window = bytes.sliced(at, end - at);
        // Only the error flag matters: the buffer just has to be large enough for requiredSpace,
        // and its output is overwritten by every window.
        m_buffer.resize(size_t(m_decoder.requiredSpace(window.size())));
        m_decoder.appendToBuffer(m_buffer.data(), window);
        m_failed = m_decoder.hasError();
        at = end;
    }
}

void CleanDecodeCheck::add(QByteArrayView piece) {
    if (m_failed || piece.isEmpty())
        return;
    // The tail after the last byte below '0' may be a character cut in two. It is held in m_carry
    // and decoded with the start of the next piece, or by finish(). A piece with no such byte is
    // carried whole.
    qsizetype cut = piece.size();
    while (cut > 0 && uchar(piece[cut - 1]) >= 0x30)
        --cut;
    if (cut == 0) {
        m_carry.append(piece);
        return;
    }
    if (m_carry.isEmpty()) {
        decode(piece.first(cut));
    } else {
        m_carry.append(piece.first(cut));
        decode(m_carry);
        m_carry.clear();
    }
    m_carry.append(piece.sliced(cut));
}

bool CleanDecodeCheck::finish() {
    // The bytes still held in m_carry are decoded here, so finish() has to follow the last add().
    if (!m_failed && !m_carry.isEmpty()) {
        decode(m_carry);
        m_carry.clear();
    }
    return !m_failed;
}

QList<CodePage> fallbackEncodings(const CodePage& locale) {
    const CodePage gb18030("GB18030");
    QList<CodePage> order;
    // A UTF-8 locale adds nothing here, because UTF-8 is tested before these code pages. A GB18030
    // locale is not listed twice.
    if (!locale.isUtf8() && !sameName(locale, gb18030))
        order << locale;
    order << gb18030;
    return order;
}

CodePage detectDocumentEncoding(QByteArrayView bytes, const CodePage& locale) {
    if (startsWithUtf8Mark(bytes) || isWellFormedUtf8(bytes))
        return CodePage::utf8();
    for (const CodePage& codePage : fallbackEncodings(locale)) {
        CleanDecodeCheck check(codePage);
        check.add(bytes);
        if (check.finish())
            return codePage;
    }
    return locale;
}

// Pass 0 keeps the first three bytes for the mark check and feeds the UTF-8 check. Pass 1 feeds
// every fallback check. After that, pieces are ignored.
void DocumentSniffer::add(QByteArrayView piece) {
    if (m_pass == 0) {
        if (m_start.size() < 3)
            m_start.append(piece.first(std::min<qsizetype>(piece.size(), 3 - m_start.size())));
        m_utf8.add(piece);
    } else if (m_pass == 1) {
        for (const auto& check : m_checks)
            check->add(piece);
    }
}

bool DocumentSniffer::finishPass() {
    if (m_pass == 0) {
        // Pass 0 ends with the answer UTF-8, or it builds the checks and asks for the bytes again.
        // Pass 1 takes the first check that finished cleanly, in fallback order, and falls back to
        // the locale when none did.
        if (startsWithUtf8Mark(m_start) || m_utf8.finish()) {
            m_pass = 2;
            return true;
        }
        for (const CodePage& codePage : fallbackEncodings(m_locale))
            m_checks.push_back(std::make_unique<CleanDecodeCheck>(codePage));
        m_pass = 1;
        return false;
    }
    if (m_pass == 1) {
        m_encoding = m_locale;
        for (const auto& check : m_checks) {
            if (check->finish()) {
                m_encoding = check->codePage();
                break;
            }
        }
        m_checks.clear();
        m_pass = 2;
    }
    return true;
}

DocumentText decodeDocumentAs(QByteArrayView bytes, const CodePage& locale,
                              const std::optional<CodePage>& chosen) {
    DocumentText document;
    // An encoding the user chose replaces detection entirely, even when the bytes do not suit it.
    document.encoding = chosen ? *chosen : detectDocumentEncoding(bytes, locale);
    if (document.encoding.isUtf8()) {
        if (startsWithUtf8Mark(bytes))
            bytes = bytes.sliced(3);
        document.text = QString::fromUtf8(bytes);
    } else {
        document.text = document.encoding.decode(bytes);
    }
    return document;
}

QList<CodePage> documentEncodingChoices(const CodePage& locale) {
    QList<CodePage> choices = {CodePage::utf8(), CodePage("GB18030"), CodePage("Big5"),
                               CodePage("Shift_JIS")};
    bool known = false;
    // Names are compared ignoring case, so a locale of "utf-8" does not add a second UTF-8 entry;
    // any other locale is offered last.
    for (const CodePage& choice : choices)
        known = known || sameName(choice, locale);
    if (!known)
        choices << locale;
    return choices;
}

QString documentEncodingText(const CodePage& encoding) {
    return QStringLiteral("编码: ") + QString::fromLatin1(encoding.name());
}

qsizetype documentCutAt(QByteArrayView bytes, qsizetype limit) {
    if (bytes.size() <= limit)
        return bytes.size();
    const bool utf16 = bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
    // Only the last 64 KiB before limit is searched, clamped at 0 for a small limit. When nothing
    // suitable is found there, the cut stays at limit.
    const qsizetype floor = qMax<qsizetype>(0, limit - 64 * 1024);
    qsizetype cut = limit;
    for (qsizetype i = limit - 1; i >= floor; --i) {
        if (bytes[i] == '\n') {
            cut = i + 1;
            break;
        }
    }
    // Bytes below '0' occur inside UTF-16 code units, so only a line break is looked for in
    // UTF-16.
    if (cut == limit && !utf16) {
        for (qsizetype i = limit - 1; i >= floor; --i) {
            if (quint8(bytes[i]) < '0') {
                cut = i + 1;
                break;
            }
        }
    }
    // Example: in UTF-16LE a line break is 0A 00 with 0A at an even index i. The cut i + 1 is odd,
    // so it moves up to i + 2, which keeps the 00. A cut left at limit that is odd moves down by
    // one instead.
    if (utf16 && cut % 2)
        cut += cut < limit ? 1 : -1;
    return cut;
}

} // namespace pw::common
