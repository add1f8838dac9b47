#pragma once

#include "common/codepage.h"

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QString>
#include <QStringList>

namespace pw::core {

// Text lists: one entry per line, CR LF after each, code-page text, no header.
// A last line without a line break is still an entry; an empty line is an empty entry.
QByteArray serializeTextList(const QStringList& entries, const common::CodePage& codePage);
// Streams the file line by line, so a huge history never needs one huge buffer. Reading
// stops after entryLimit entries or byteLimit bytes; cut then tells that the data held more.
QStringList readTextListFile(QIODevice& device, const common::CodePage& codePage, qsizetype entryLimit = -1,
                             qint64 byteLimit = -1, bool* cut = nullptr);

// A list holds its first 10,000 entries and its first 1 MiB: a real history or keyword
// list stays far below both, and a planted or damaged file past them would hold up the
// start for minutes.
constexpr qsizetype kListEntryLimit = 10000;
constexpr qint64 kListByteLimit = 1 << 20;
// NewFileType.cfg is read no further than 1 MiB (a real table takes a few hundred bytes).
constexpr qint64 kNewFileTypesByteLimit = 1 << 20;

// The stored files at start-up: read only when they are regular files (never waiting on a
// FIFO or device planted under their names) and within the bounds above. A file that cannot
// be read gives nothing; that, and what a bound left out, go to the software log.
QStringList loadTextListFile(const QString& path, const common::CodePage& codePage);

struct NewFileType {
    QString name;
    QString templatePath; // "%APP_PATH%" stands for the installation folder
    bool operator==(const NewFileType&) const = default;
};

// NewFileType.cfg: a 16-bit signed count, then that many (name, template path) text pairs.
QByteArray serializeNewFileTypes(const QList<NewFileType>& types, const common::CodePage& codePage);
// Yields the records that are really present, whatever the count claims.
QList<NewFileType> deserializeNewFileTypes(QIODevice& device, const common::CodePage& codePage);
QList<NewFileType> loadNewFileTypesFile(const QString& path, const common::CodePage& codePage);

// The nine types the restore of the new-file types puts back, with paths in the native
// form ("%APP_PATH%/FileModel/text.txt").
QList<NewFileType> defaultNewFileTypes();

// The template file a stored template path names: every "%APP_PATH%" becomes the
// installation folder. A path written with backslashes that names nothing is tried with
// native separators, so types saved by earlier builds still find their templates. When
// neither exists the path as written is returned (the caller reports the missing file).
QString expandTemplatePath(const QString& stored, const QString& installFolder);

} // namespace pw::core
