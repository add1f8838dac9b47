#pragma once

#include "common/codepage.h"

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QString>

namespace pw::prefs {

struct Bookmark {
    QString name;
    QString path;
    bool operator==(const Bookmark&) const = default;
};

// Favourites.fdv and exported bookmark files: the text field "Pathwick", a 16-bit signed
// count, then count (name, path) text field pairs. The count field cannot hold more than
// 32767, so only the first 32767 bookmarks are written.
QByteArray serializeBookmarks(const QList<Bookmark>& bookmarks, const common::CodePage& codePage);

// A file whose first field is not "Pathwick" yields nothing; a short or damaged one yields
// the complete records before the damage. Bytes after the last record are ignored.
QList<Bookmark> deserializeBookmarks(QIODevice& device, const common::CodePage& codePage);

enum class WhenMissing { Leave, CreateEmpty };

constexpr qint64 kBookmarkFileByteLimit = 8 << 20;

// Reads a bookmark file; an unreadable file, or anything but a regular file, yields nothing
// (and a line in the software log). With CreateEmpty, a missing file is created empty (and
// so still yields nothing). No more than the first 8 MiB are read: a real list of the most
// bookmarks the count can hold stays below that.
QList<Bookmark> readBookmarkFile(const QString& path, const common::CodePage& codePage,
                                 WhenMissing whenMissing = WhenMissing::Leave);

// Replaces the file in one step; on failure the old file stays and error says why.
bool writeBookmarkFile(const QString& path, const QList<Bookmark>& bookmarks,
                       const common::CodePage& codePage, QString* error = nullptr);

} // namespace pw::prefs
