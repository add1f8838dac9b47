#pragma once

#include "codepage.h"

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QString>
#include <QStringList>

namespace pw::core {

// Text lists: one entry per line, CR LF after each, code-page text, no header.
// A last line without a line break is still an entry; an empty line is an empty entry.
QByteArray serializeTextList(const QStringList& entries, const CodePage& codePage);
// Streams the file line by line, so a huge history never needs one huge buffer.
QStringList readTextListFile(QIODevice& device, const CodePage& codePage);

struct NewFileType {
    QString name;
    QString templatePath; // "%APP_PATH%" stands for the installation folder
    bool operator==(const NewFileType&) const = default;
};

// NewFileType.cfg: a 16-bit signed count, then that many (name, template path) text pairs.
QByteArray serializeNewFileTypes(const QList<NewFileType>& types, const CodePage& codePage);
// Yields the records that are really present, whatever the count claims.
QList<NewFileType> deserializeNewFileTypes(QIODevice& device, const CodePage& codePage);

// The nine types the restore of the new-file types puts back, with paths in the native
// form ("%APP_PATH%/FileModel/text.txt").
QList<NewFileType> defaultNewFileTypes();

// The template file a stored template path names: every "%APP_PATH%" becomes the
// installation folder. A path written with backslashes that names nothing is tried with
// native separators, so types saved by earlier builds still find their templates. When
// neither exists the path as written is returned (the caller reports the missing file).
QString expandTemplatePath(const QString& stored, const QString& installFolder);

} // namespace pw::core
