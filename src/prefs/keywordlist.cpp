/*
 * Reads and writes the scan keyword list as a text file and turns its rows into the keywords a
 * scan uses. Import opens only a regular file, decodes it with the code page's document rules and
 * splits it with splitKeywordText. Export serialises the rows and replaces the file atomically,
 * and scanKeywords drops the empty rows.
 */
#include "keywordlist.h"

#include "common/atomicfile.h"
#include "core/listfiles.h"
#include "core/platform/storedfile.h"

#include <QFile>
#include <QFileInfo>

namespace pw::prefs {

// Cuts at each CR, LF or CR LF. For example, "a\r\nb\n\nc" gives a, b, an empty row and c, while
// "a\n" gives only a, since the final break leaves start equal to size. Empty text gives no rows.
QStringList splitKeywordText(const QString& text) {
    QStringList rows;
    qsizetype start = 0;
    const qsizetype size = text.size();
    const QChar* data = text.constData();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = data[i];
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        rows.append(text.mid(start, i - start));
        if (c == QLatin1Char('\r') && i + 1 < size && data[i + 1] == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    if (start < size)
        rows.append(text.mid(start));
    return rows;
}

KeywordFileResult importKeywordFile(const QString& path, const common::CodePage& codePage) {
    KeywordFileResult result;
    // By the name's exact bytes, and a regular file only: a FIFO or device would block the
    // window for good.
    QFile file(path);
    if (!platform::openRegularFile(file, &result.error))
        return result;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        result.error = file.errorString();
        return result;
    }
    result.rows = splitKeywordText(codePage.decodeDocument(bytes));
    result.ok = true;
    return result;
}

bool exportKeywordFile(const QString& path, const QStringList& rows, const common::CodePage& codePage,
                       QString* error) {
    return common::writeFileAtomically(path, core::serializeTextList(rows, codePage), error);
}

QStringList scanKeywords(const QStringList& rows) {
    QStringList keywords;
    keywords.reserve(rows.size());
    for (const QString& row : rows) {
        if (!row.isEmpty())
            keywords.append(row);
    }
    return keywords;
}

} // namespace pw::prefs
