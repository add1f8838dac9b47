#pragma once

#include "common/codepage.h"

#include <QString>
#include <QStringList>

namespace pw::prefs {

// The scan keyword list as a file: one keyword per line.
struct KeywordFileResult {
    bool ok = false;
    QStringList rows;
    QString error; // the reason when ok is false
};

// Every line becomes a row unchanged, empty lines included. Lines may end in CR LF, LF or
// CR; a last line without a line end still counts. The text is UTF-8 when the bytes are
// valid UTF-8 (a byte order mark is dropped), else the code page.
KeywordFileResult importKeywordFile(const QString& path, const common::CodePage& codePage);
QStringList splitKeywordText(const QString& text);

// One line per row, CR LF after each, in the code page; replaces the file as one step.
bool exportKeywordFile(const QString& path, const QStringList& rows, const common::CodePage& codePage,
                       QString* error);

// The keywords the scan compares names with. An empty keyword would be contained in every
// name, so empty rows stay in the list but never take part in a scan.
QStringList scanKeywords(const QStringList& rows);

} // namespace pw::prefs
