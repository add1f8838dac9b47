#pragma once

#include <QByteArray>
#include <QString>
#include <QStringDecoder>

namespace pw::core {

// The system's ANSI code page: every file the program writes is in it. On Linux it is
// the charset of the locale; a C/POSIX locale counts as UTF-8. Characters the code page
// cannot hold are written as "?".
class CodePage {
public:
    explicit CodePage(const QByteArray& name);

    static CodePage utf8() { return CodePage("UTF-8"); }
    // Reads the locale once; call after setlocale(LC_ALL, "").
    static CodePage system();

    QByteArray name() const { return m_name; }
    bool isUtf8() const { return m_isUtf8; }

    QByteArray encode(const QString& text) const;
    QString decode(const QByteArray& bytes) const;
    // A decoder that keeps its state between pieces, for text read in chunks.
    QStringDecoder streamDecoder() const;

private:
    QByteArray m_name;
    bool m_isUtf8 = true;
};

// True when the bytes are well-formed UTF-8 (a leading byte order mark is allowed).
bool isValidUtf8(const QByteArray& bytes);

} // namespace pw::core
