#pragma once

#include "common/codepage.h"
#include "core/platform/filesystem.h"

#include <QString>

namespace pw::fileops {

// The largest count the new-folder and new-file commands accept.
constexpr int kMaxNewItems = 32767;

// The integer part of the number a text starts with, as the count boxes read it: leading
// blanks are skipped, a sign is allowed, "3.9" is 3, and text that does not start with a
// number is 0. Values beyond the int range are clamped.
int leadingInteger(const QString& text);

// The i-th of `count` new items: the name alone when exactly one is made, otherwise the
// name with " (i)"; then "." and the extension unless the extension is empty.
QString numberedName(const QString& name, int i, int count, const QString& extension = QString());

// A name this system cannot hold as one entry of a folder: empty, "." or "..", or holding a
// separator, a NUL or a line break (which no other system accepts either). Returns the
// reason, or an empty text for a valid name.
QString invalidNameReason(const QString& name);

// Makes the folders "name (1)" to "name (count)" in the folder, stopping at the first
// failure; the folders made before it stay. An existing name is such a failure.
platform::OpResult makeNumberedFolders(platform::FileSystem& fs, const QString& folder, const QString& name,
                                       int count);

enum class NewFileContent { Empty = 0, Text = 1, FromFile = 2 };

struct NewFilesRequest {
    QString folder;
    QString name;
    QString extension;
    int count = 1;
    NewFileContent content = NewFileContent::Empty;
    QString templatePath;  // Empty: the copies are made from it
    QString text;          // Text: written in the code page with CR LF after it
    QString sourcePath;    // FromFile: the copies are made from it
    QString scratchFolder; // Text: where the content is written once before it is copied
};

// Creates the numbered files. An existing file of a new name is never replaced: it stops
// the command like any other failure, and the files made before it stay.
platform::OpResult createNewFiles(platform::FileSystem& fs, const common::CodePage& codePage,
                                  const NewFilesRequest& request);

} // namespace pw::fileops
