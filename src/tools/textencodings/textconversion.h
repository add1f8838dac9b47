#pragma once

#include "tools/textencodings/textencoding.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <atomic>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace pw::tools {

// A conversion of single characters. The table form pairs source element j with target
// element j and applies the pairs one after the other, so the first pair of a repeated
// source wins and a character an earlier pair produced is replaced again by a later pair
// whose source it is. Computed once per character, it then costs one look-up.
class CharacterMap {
public:
    static CharacterMap fromTables(QStringView source, QStringView target);
    static CharacterMap upperCase();
    static CharacterMap lowerCase();

    char32_t map(char32_t c) const {
        if (c < 0x80)
            return m_ascii[c];
        return mapOther(c);
    }
    // Converts a line of text.
    QString convert(QStringView line) const;
    // Converts UTF-8 bytes; malformed bytes are copied as they are. Returns false (out
    // untouched) when nothing changes.
    bool convertUtf8(QByteArrayView line, QByteArray& out) const;

private:
    enum class Kind { Table, Upper, Lower };
    char32_t mapOther(char32_t c) const;

    Kind m_kind = Kind::Table;
    std::array<char32_t, 128> m_ascii{};
    std::vector<char32_t> m_bmp; // whole plane 0, present when a source lies beyond ASCII
    std::unordered_map<char32_t, char32_t> m_beyondBmp;
};

// The six conversions of the text tool, in the order of its option buttons.
enum class TextConversion { SbcToDbc, DbcToSbc, ChsToEng, EngToChs, LowerToUpper, UpperToLower };

struct CharacterTables {
    QString sbc; // full-width
    QString dbc; // half-width
    QString chsInterpunction;
    QString engInterpunction;
};
CharacterMap characterMapFor(TextConversion conversion, const CharacterTables& tables);

// A text file as a list of lines: a line ends at CR or CR LF (an LF alone is part of the
// line). The lines keep their bytes: a line no conversion changed is written back exactly
// as it was read, and a changed one in the encoding it was read in.
// A cancel flag, when given, is polled every few MiB of a load or save and every few thousand
// lines of a conversion; a cancelled load leaves no lines, a cancelled save no file, and a
// cancelled conversion has changed some rows (the caller works on a copy).
class TextLines {
public:
    // The encoding is the one chosen, or the one the bytes show (see decodeDocumentAs), decided
    // once for the whole file.
    bool load(const QString& path, const common::CodePage& locale, QString* error = nullptr,
              const std::optional<common::CodePage>& chosen = std::nullopt,
              const std::atomic_bool* cancel = nullptr);
    void clear();

    qsizetype count() const { return qsizetype(m_lines.size()); }
    QString text(qsizetype row) const;
    QByteArray bytes(qsizetype row) const { return m_lines.at(size_t(row)); }
    const DocumentEncoding& encoding() const { return m_encoding; }

    // Converts the rows given (all rows for convertAll); returns how many changed.
    qsizetype convert(const std::vector<qsizetype>& rows, const CharacterMap& map,
                      const std::atomic_bool* cancel = nullptr);
    qsizetype convertAll(const CharacterMap& map, const std::atomic_bool* cancel = nullptr);

    // Every line with CR LF, under a temporary name renamed into place when complete.
    bool save(const QString& path, QString* error = nullptr, const std::atomic_bool* cancel = nullptr) const;

private:
    bool convertRow(size_t row, const CharacterMap& map);

    QByteArray m_content; // the file as read; unchanged lines point into it
    std::vector<QByteArray> m_lines;
    DocumentEncoding m_encoding;
    bool m_byteOrderMark = false;
    QByteArray m_scratch; // room for a converted line before it is copied at its own size
    std::shared_ptr<ByteKeepingCodec> m_codec; // for a code-page file, set up at its first conversion
};

} // namespace pw::tools
