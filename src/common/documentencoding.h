#pragma once

#include "codepage.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringDecoder>

#include <memory>
#include <optional>
#include <vector>

// What a user's document is written in. Old Chinese documents are GBK; a UTF-8 desktop must
// still read them, and write them back in GBK.
namespace pw::common {

// Length of the longest prefix of complete, well-formed UTF-8 sequences. invalid is set when
// the scan stopped at a malformed sequence rather than at one the data cuts short.
qsizetype utf8ValidPrefix(QByteArrayView bytes, bool* invalid);
bool isWellFormedUtf8(QByteArrayView bytes);
bool startsWithUtf8Mark(QByteArrayView bytes);

// Whether bytes given in pieces are well-formed UTF-8 as a whole.
class Utf8Check {
public:
    void add(QByteArrayView piece);
    bool finish() const { return !m_failed && m_carry.isEmpty(); }
    bool failed() const { return m_failed; }

private:
    QByteArray m_carry; // a sequence the piece cut short
    bool m_failed = false;
};

// Whether bytes given in pieces decode in a code page without a fault. Pieces are decoded up
// to their last byte below '0', which no character of GB18030, GBK, Big5, Shift_JIS or the
// EUC code pages uses inside itself, so no character is ever cut in two.
class CleanDecodeCheck {
public:
    explicit CleanDecodeCheck(const CodePage& codePage);
    // A converter of Qt 6.4 moved elsewhere no longer counts the faults it meets.
    CleanDecodeCheck(CleanDecodeCheck&&) = delete;
    CleanDecodeCheck& operator=(CleanDecodeCheck&&) = delete;
    void add(QByteArrayView piece);
    bool finish();
    bool failed() const { return m_failed; }
    const CodePage& codePage() const { return m_codePage; }

private:
    void decode(QByteArrayView bytes);

    CodePage m_codePage;
    QStringDecoder m_decoder;
    QByteArray m_carry;
    std::vector<QChar> m_buffer;
    bool m_failed = false;
};

// The code pages tried, in order, on a document that is not UTF-8: the locale's own when it
// is not UTF-8 (its users' documents are in it), then GB18030.
QList<CodePage> fallbackEncodings(const CodePage& locale);

// UTF-8 when the bytes are valid UTF-8 or start with a UTF-8 byte order mark; otherwise the
// first of fallbackEncodings() that reads them without a fault; otherwise the locale's.
CodePage detectDocumentEncoding(QByteArrayView bytes, const CodePage& locale);

// The same decision for a document read in pieces, too large to hold: one pass tells UTF-8,
// and a document that is not UTF-8 is read a second time for the code pages.
class DocumentSniffer {
public:
    explicit DocumentSniffer(const CodePage& locale) : m_locale(locale) {}
    void add(QByteArrayView piece);
    // After the last piece of a pass: true when the encoding is known, false when the
    // document's bytes are wanted once more from the start.
    bool finishPass();
    const CodePage& encoding() const { return m_encoding; }

private:
    CodePage m_locale;
    CodePage m_encoding = CodePage::utf8();
    int m_pass = 0;
    QByteArray m_start; // the first bytes, for the byte order mark
    Utf8Check m_utf8;
    std::vector<std::unique_ptr<CleanDecodeCheck>> m_checks;
};

// The most of a document the programs read to show or to convert: the documents shipped take
// a few kilobytes, and a text of megabytes is more than any of their windows is for. A
// larger document is read up to here.
inline constexpr qint64 kLargestDocument = 4 << 20;

// Where a document read no further than limit bytes may end: after the last line break, else
// after the last byte below '0' (inside no character of UTF-8 or the Chinese and Japanese
// code pages), of the last 64 KiB; a UTF-16 document keeps whole code units.
qsizetype documentCutAt(QByteArrayView bytes, qsizetype limit);

struct DocumentText {
    QString text;
    CodePage encoding = CodePage::utf8();
};
// The text in the encoding chosen, or in the one detected when none is. A UTF-8 byte order
// mark is not part of text read as UTF-8.
DocumentText decodeDocumentAs(QByteArrayView bytes, const CodePage& locale,
                              const std::optional<CodePage>& chosen = std::nullopt);

// What a window offers to read a document in instead: UTF-8, GB18030, Big5, Shift_JIS, and
// the locale's code page when it is none of these.
QList<CodePage> documentEncodingChoices(const CodePage& locale);
// "编码: GB18030"
QString documentEncodingText(const CodePage& encoding);

} // namespace pw::common
