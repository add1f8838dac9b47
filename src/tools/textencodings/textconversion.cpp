/*
 * Turns single characters of text into others: full-width and half-width forms, Chinese and
 * English punctuation, or upper and lower case. It also holds a text file as byte lines that can
 * be converted and saved again. CharacterMap computes each character's result ahead of time in an
 * ASCII array, a whole-plane table and a map for characters beyond the Basic Multilingual Plane
 * (BMP). It converts either QString text or UTF-8 bytes directly. TextLines loads the file's
 * bytes, picks one encoding and splits the bytes into lines that point into the loaded buffer. It
 * converts chosen rows, through UTF-8 or ByteKeepingCodec, and saves every line with CR LF through
 * AtomicFileWriter. A given cancel flag is polled by load, convert and save.
 */
#include "tools/textencodings/textconversion.h"

#include "common/atomicfile.h"
#include "common/fileio.h"
#include "common/systemerrors.h"
#include "core/jobs/cancelflag.h"
#include "core/platform/storedfile.h"

#include <QChar>
#include <QList>

#include <algorithm>
#include <cstring>
#include <unistd.h>

namespace pw::tools {

namespace {

char* putUtf8(char* out, char32_t c) {
    // Writes 1 to 4 bytes and returns the position after them; the caller must leave room.
    if (c < 0x80) {
        *out++ = char(c);
    } else if (c < 0x800) {
        *out++ = char(0xC0 | (c >> 6));
        *out++ = char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *out++ = char(0xE0 | (c >> 12));
        *out++ = char(0x80 | ((c >> 6) & 0x3F));
        *out++ = char(0x80 | (c & 0x3F));
    } else {
        *out++ = char(0xF0 | (c >> 18));
        *out++ = char(0x80 | ((c >> 12) & 0x3F));
        *out++ = char(0x80 | ((c >> 6) & 0x3F));
        *out++ = char(0x80 | (c & 0x3F));
    }
    return out;
}

// The well-formed sequence at p (n bytes left): its code point and length, or length 0.
inline int decodeUtf8(const unsigned char* p, qsizetype n, char32_t& c) {
    // Uses the same byte limits as utf8ValidPrefix, and returns 0 for a cut-off sequence too. For
    // example, E2 82 AC gives c = 2, then 0x82, then 0x20AC, with length 3.
    const unsigned char b = p[0];
    int length;
    unsigned char low = 0x80, high = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
        length = 2;
        c = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        length = 3;
        c = b & 0x0F;
        low = b == 0xE0 ? 0xA0 : 0x80;
        high = b == 0xED ? 0x9F : 0xBF;
    } else if (b >= 0xF0 && b <= 0xF4) {
        length = 4;
        c = b & 0x07;
        low = b == 0xF0 ? 0x90 : 0x80;
        high = b == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (n < length)
        return 0;
    for (int k = 1; k < length; ++k) {
        const unsigned char t = p[k];
        if (k == 1 ? (t < low || t > high) : (t & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (t & 0x3F);
    }
    return length;
}

} // namespace

CharacterMap CharacterMap::fromTables(QStringView source, QStringView target) {
    CharacterMap map;
    // Characters that no pair names map to themselves.
    for (char32_t c = 0; c < 0x80; ++c)
        map.m_ascii[c] = c;
    const QList<uint> from = source.toUcs4();
    const QList<uint> to = target.toUcs4();
    // Extra elements of the longer table are ignored.
    const qsizetype pairs = std::min(from.size(), to.size());
    // Runs every pair in order. With pairs a→b and b→c, a gives c; with a→b and a→d, a gives b.
    auto chain = [&](char32_t c) {
        for (qsizetype j = 0; j < pairs; ++j)
            if (c == from[j])
                c = to[j];
        return c;
    };
    for (qsizetype j = 0; j < pairs; ++j) {
        const char32_t c = from[j];
        const char32_t result = chain(c);
        if (c < 0x80) {
            map.m_ascii[c] = result;
        } else if (c < 0x10000) {
            // The 65536-entry table is allocated, as identity, only when a source character lies
            // beyond ASCII.
            if (map.m_bmp.empty()) {
                map.m_bmp.resize(0x10000);
                for (char32_t k = 0; k < 0x10000; ++k)
                    map.m_bmp[k] = k;
            }
            map.m_bmp[c] = result;
        } else {
            map.m_beyondBmp[c] = result;
        }
    }
    return map;
}

CharacterMap CharacterMap::upperCase() {
    CharacterMap map;
    map.m_kind = Kind::Upper;
    for (char32_t c = 0; c < 0x80; ++c)
        map.m_ascii[c] = c >= 'a' && c <= 'z' ? c - 32 : c;
    // The first plane looked up once here rather than once per character of the file.
    map.m_bmp.resize(0x10000);
    for (char32_t c = 0; c < 0x10000; ++c)
        map.m_bmp[c] = QChar::isSurrogate(c) ? c : QChar::toUpper(c);
    return map;
}

CharacterMap CharacterMap::lowerCase() {
    CharacterMap map;
    map.m_kind = Kind::Lower;
    for (char32_t c = 0; c < 0x80; ++c)
        map.m_ascii[c] = c >= 'A' && c <= 'Z' ? c + 32 : c;
    map.m_bmp.resize(0x10000);
    for (char32_t c = 0; c < 0x10000; ++c)
        map.m_bmp[c] = QChar::isSurrogate(c) ? c : QChar::toLower(c);
    return map;
}

char32_t CharacterMap::mapOther(char32_t c) const {
    // A case map always has the plane table, so a case change calls QChar per character only
    // beyond the BMP; a table map with no plane table leaves BMP characters unchanged.
    if (c < 0x10000 && !m_bmp.empty())
        return m_bmp[c];
    switch (m_kind) {
    case Kind::Upper:
        return QChar::toUpper(c);
    case Kind::Lower:
        return QChar::toLower(c);
    case Kind::Table:
        break;
    }
    if (c < 0x10000)
        return m_bmp.empty() ? c : m_bmp[c];
    const auto found = m_beyondBmp.find(c);
    return found == m_beyondBmp.end() ? c : found->second;
}

QString CharacterMap::convert(QStringView line) const {
    QString out;
    out.reserve(line.size());
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        // A valid surrogate pair is mapped as one code point.
        if (c.isHighSurrogate() && i + 1 < line.size() && line[i + 1].isLowSurrogate()) {
            const char32_t mapped = map(QChar::surrogateToUcs4(c, line[i + 1]));
            out += QString::fromUcs4(&mapped, 1);
            ++i;
        } else if (c.isSurrogate()) {
            out += c; // a kept byte, or half of nothing: left alone
        } else {
            const char32_t mapped = map(c.unicode());
            // A result beyond the BMP needs a pair of units.
            if (mapped < 0x10000)
                out += QChar(char16_t(mapped));
            else
                out += QString::fromUcs4(&mapped, 1);
        }
    }
    return out;
}

bool CharacterMap::convertUtf8(QByteArrayView line, QByteArray& out) const {
    const auto* p = reinterpret_cast<const unsigned char*>(line.data());
    const qsizetype n = line.size();
    // Find the first character that changes; most lines of most conversions have none.
    qsizetype i = 0;
    char32_t c = 0;
    int length = 0;
    // The first pass only looks for a change, so a line that converts to itself costs no copy.
    for (; i < n; i += length) {
        if (p[i] < 0x80) {
            c = p[i];
            length = 1;
        } else if ((length = decodeUtf8(p + i, n - i, c)) == 0) {
            length = 1; // malformed: the byte stays as it is
            continue;
        }
        if (map(c) != c)
            break;
    }
    if (i == n)
        return false;
    // A character grows to at most four bytes.
    out.resize(n * 4);
    char* dst = out.data();
    // The unchanged prefix is copied in one go.
    std::memcpy(dst, line.data(), size_t(i));
    dst += i;
    while (i < n) {
        const unsigned char b = p[i];
        if (b < 0x80) {
            const char32_t m = m_ascii[b];
            // An ASCII byte whose result is still ASCII is copied as one byte; a non-ASCII result
            // falls through to be encoded as UTF-8.
            if (m < 0x80) {
                *dst++ = char(m);
                ++i;
                continue;
            }
            c = b;
            length = 1;
        } else if ((length = decodeUtf8(p + i, n - i, c)) == 0) {
            *dst++ = char(b);
            ++i;
            continue;
        }
        const char32_t m = map(c);
        if (m == c) {
            std::memcpy(dst, p + i, size_t(length));
            dst += length;
        } else {
            dst = putUtf8(dst, m);
        }
        i += length;
    }
    // The output is cut down to the bytes actually written.
    out.truncate(dst - out.data());
    return true;
}

CharacterMap characterMapFor(TextConversion conversion, const CharacterTables& tables) {
    switch (conversion) {
    // Each pair of opposite conversions uses the same two tables, swapped.
    case TextConversion::SbcToDbc:
        return CharacterMap::fromTables(tables.sbc, tables.dbc);
    case TextConversion::DbcToSbc:
        return CharacterMap::fromTables(tables.dbc, tables.sbc);
    case TextConversion::ChsToEng:
        return CharacterMap::fromTables(tables.chsInterpunction, tables.engInterpunction);
    case TextConversion::EngToChs:
        return CharacterMap::fromTables(tables.engInterpunction, tables.chsInterpunction);
    case TextConversion::LowerToUpper:
        return CharacterMap::upperCase();
    case TextConversion::UpperToLower:
        return CharacterMap::lowerCase();
    }
    // A value outside the enumeration gets a map that changes nothing.
    return CharacterMap::fromTables({}, {});
}

void TextLines::clear() {
    m_lines.clear();
    m_encoding = {};
    m_content.clear();
    m_byteOrderMark = false;
    m_codec.reset();
}

namespace {
// Reads happen in chunks of at most 4 MiB, with a cancel check before each. Conversions check the
// flag every 4096 rows.
constexpr qint64 kCancelCheckBytes = 4 << 20;
constexpr size_t kCancelCheckRows = 4096;
} // namespace

bool TextLines::load(const QString& path, const common::CodePage& locale, QString* error,
                     const std::optional<common::CodePage>& chosen, const std::atomic_bool* cancel) {
    clear();
    qint64 size = 0;
    // The size reported at open presizes the buffer.
    const int fd = platform::openRegularDescriptor(path, error, &size);
    if (fd < 0)
        return false;
    QByteArray content;
    content.resize(qsizetype(size));
    qint64 got = 0;
    for (;;) {
        // When the buffer is full, it grows by 64 KiB and reading continues until read returns 0.
        // A file that shrank is cut down to the bytes actually read.
        if (got == content.size())
            content.resize(content.size() + (64 << 10)); // the file grew meanwhile
        // A cancelled load leaves the object cleared.
        if (core::cancelRequested(cancel)) {
            ::close(fd);
            return false;
        }
        const qint64 n = common::readSome(fd, content.data() + got,
                                          size_t(std::min(content.size() - got, kCancelCheckBytes)));
        if (n < 0) {
            if (error)
                *error = common::systemErrorText(errno);
            ::close(fd);
            return false;
        }
        if (n == 0)
            break;
        got += n;
    }
    ::close(fd);
    content.truncate(qsizetype(got));
    // Lines are fromRawData views into m_content, so m_content must stay unchanged while any line
    // still points into it.
    m_content = content;

    const char* data = m_content.constData();
    const qsizetype n = m_content.size();
    qsizetype start = 0;
    // A chosen code page overrides detection.
    m_encoding = DocumentEncoding::of(chosen ? *chosen : common::detectDocumentEncoding(m_content, locale));
    // Read in another encoding, the mark is bytes of the first line like any others.
    m_byteOrderMark = m_encoding.utf8 && common::startsWithUtf8Mark(m_content);
    if (m_byteOrderMark)
        start = 3;

    m_lines.reserve(size_t(n / 40 + 1));
    while (start < n) {
        // A line ends at a CR, and a CR followed by LF counts as one ending; an LF alone stays
        // inside the line. For example, "a\r\nb\rc" gives "a", "b", "c". A trailing CR adds no
        // empty line, and an empty file gives no lines.
        const void* cr = std::memchr(data + start, '\r', size_t(n - start));
        const qsizetype end = cr ? static_cast<const char*>(cr) - data : n;
        m_lines.push_back(QByteArray::fromRawData(data + start, end - start));
        start = end + 1;
        if (cr && start < n && data[start] == '\n')
            ++start;
    }
    return true;
}

QString TextLines::text(qsizetype row) const {
    return m_encoding.decode(m_lines.at(size_t(row)));
}

bool TextLines::convertRow(size_t row, const CharacterMap& map) {
    QByteArray& line = m_lines[row];
    if (m_encoding.utf8) {
        // A line that does not change keeps pointing into m_content.
        if (!map.convertUtf8(line, m_scratch))
            return false;
        // Copied at its exact size so that m_scratch, sized at four times the input, can be reused
        // for the next row.
        line = QByteArray(m_scratch.constData(), m_scratch.size());
        return true;
    }
    if (!m_codec)
        m_codec = std::make_shared<ByteKeepingCodec>(m_encoding.codePage);
    const QString text = m_codec->decode(line);
    const QString converted = map.convert(text);
    // Text that does not change leaves the line's bytes exactly as they were read.
    if (converted == text)
        return false;
    line = m_codec->encode(converted);
    return true;
}

qsizetype TextLines::convert(const std::vector<qsizetype>& rows, const CharacterMap& map,
                             const std::atomic_bool* cancel) {
    qsizetype changed = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        // The check also runs at row 0, so a flag already set stops the conversion before any row
        // changes.
        if (i % kCancelCheckRows == 0 && core::cancelRequested(cancel))
            break;
        const qsizetype row = rows[i];
        // Row numbers out of range are skipped without counting.
        if (row >= 0 && row < count() && convertRow(size_t(row), map))
            ++changed;
    }
    return changed;
}

qsizetype TextLines::convertAll(const CharacterMap& map, const std::atomic_bool* cancel) {
    qsizetype changed = 0;
    for (size_t row = 0; row < m_lines.size(); ++row) {
        if (row % kCancelCheckRows == 0 && core::cancelRequested(cancel))
            break;
        if (convertRow(row, map))
            ++changed;
    }
    return changed;
}

bool TextLines::save(const QString& path, QString* error, const std::atomic_bool* cancel) const {
    common::AtomicFileWriter file(path);
    bool ok = file.open();
    // The byte order mark is written back only if it was found at load.
    if (ok && m_byteOrderMark)
        ok = file.write("\xEF\xBB\xBF");
    qint64 sinceCheck = 0;
    for (size_t row = 0; ok && row < m_lines.size(); ++row) {
        // Adds 2 for the CR LF written after each line.
        sinceCheck += m_lines[row].size() + 2;
        if (sinceCheck >= kCancelCheckBytes) {
            sinceCheck = 0;
            if (core::cancelRequested(cancel)) {
                file.cancel();
                return false;
            }
        }
        ok = file.write(m_lines[row]) && file.write("\r\n");
    }
    // A final check covers a cancel that arrives after the last periodic check; the file is then
    // not put in place.
    if (ok && core::cancelRequested(cancel)) {
        file.cancel();
        return false;
    }
    if (ok)
        ok = file.commit();
    if (!ok && error)
        *error = file.errorString();
    return ok;
}

} // namespace pw::tools
