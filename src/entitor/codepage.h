#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace entitor {

// The system's ANSI code page: the locale's charset, with an ASCII-only (C/POSIX) locale
// counting as UTF-8 and anything the converters cannot handle falling back to UTF-8.
QByteArray systemCodePage();

// A code page name usable by the converters, or "UTF-8".
QByteArray usableCodePage(const QByteArray& name);

// Characters the code page cannot hold become "?".
QByteArray encodeText(QStringView text, const QByteArray& codePage);

// UTF-8 when the bytes are valid UTF-8 (a BOM is dropped), otherwise the code page.
QString decodeText(QByteArrayView bytes, const QByteArray& codePage);

} // namespace entitor
