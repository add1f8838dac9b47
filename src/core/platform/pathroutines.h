#pragma once

#include <QString>
#include <QStringView>

#include "core/platform/filesystem.h"

// Small path rules shared by the browser, the file commands and the tools.
namespace pw::platform {

// For a text with a separator, what follows the last one; for a bare name, the name
// without its last extension (the whole name when it has no ".").
QString namePart(const QString& text);
// The text after the last "." of a name, lower-cased; empty when the name has no ".".
QString extensionOf(QStringView name);
// Whether one of the ";"-separated entries of the list equals the extension, ignoring case.
bool extensionInList(const QString& extension, const QString& list);

// The last component of a path ("" for the root).
QString lastComponent(const QString& path);
// The folder that holds the path; the root holds itself.
QString folderPart(const QString& path);

// The process's working folder, byte for byte.
QString currentFolder();

// Whether the folder holds a file (not a folder) of this name, ignoring letter case, hidden
// files included. Returns the name as the folder spells it.
bool fileExistsIgnoringCase(const QString& path, QString* actualName = nullptr);

} // namespace pw::platform
