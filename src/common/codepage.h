#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>
#include <QStringView>

namespace pw::common {

// The system's ANSI code page: every file the programs write is in it. On Linux it is the
// charset of the locale; a C/POSIX locale, and any charset the converters do not know,
// counts as UTF-8. Characters the code page cannot hold are written as "?".
class CodePage {
public:
    explicit CodePage(const QByteArray& name);

    static CodePage utf8() { return CodePage("UTF-8"); }
    // Reads the locale's charset; call once at start-up, after setlocale(LC_ALL, "").
    static CodePage system();

    QByteArray name() const { return m_name; }
    bool isUtf8() const { return m_isUtf8; }

    QByteArray encode(QStringView text) const;
    QString decode(QByteArrayView bytes) const;
    // A decoder that keeps its state between pieces, for text read in chunks.
    QStringDecoder streamDecoder() const;

    // A user's own document, with this code page as the locale's: see decodeDocumentAs().
    QString decodeDocument(QByteArrayView bytes) const;

private:
    QByteArray m_name;
    bool m_isUtf8 = true;
};

// True when the bytes are well-formed UTF-8 (a leading byte order mark is allowed).
bool isValidUtf8(QByteArrayView bytes);

} // namespace pw::common
