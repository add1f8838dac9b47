#pragma once

#include "filesystem.h"

#include <QByteArrayView>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <optional>
#include <vector>

namespace pw::platform {

// One trash folder (it holds files/ and info/) of the freedesktop.org trash layout.
struct TrashPlace {
    QString folder;
    // The volume's top for a volume's trash: the info files' Path lines are relative to it and
    // nothing of this trash is restored outside it. Empty for the home trash (absolute paths).
    QString top;
    bool operator==(const TrashPlace&) const = default;
};

// The user's trashes that exist: the home trash first, then on each volume top the shared
// $top/.Trash/$uid (only when .Trash is a sticky folder, not a link) and $top/.Trash-$uid,
// each a real folder the user owns. Nothing is made.
QList<TrashPlace> userTrashPlaces(const QString& homeTrash, const QStringList& volumeTops);

// What a .trashinfo says, checked for the trash it lies in.
struct TrashInfoRecord {
    QString originalPath; // absolute and clean; empty when the info gives no usable one
    QDateTime deleted;    // invalid when missing or unreadable
    QString problem;      // why the item cannot be restored (Chinese); empty when it can
};
// Reads an info file's text; top as in TrashPlace. A Path with "." or ".." parts, a
// relative Path in the home trash or one outside the volume is refused.
TrashInfoRecord parseTrashInfo(QByteArrayView text, const QString& top);

// The most an info file may hold: a Path of the longest path, percent-encoded, fits.
constexpr qint64 kTrashInfoLimit = 64 * 1024;

struct TrashItem {
    TrashPlace place;
    QString name; // in files/; its info file is info/NAME.trashinfo
    QString originalPath;
    QDateTime deleted;
    qint64 size = -1; // bytes (a folder's: all files below it); -1 when unknown
    bool isFolder = false;
    bool hasFile = true;
    bool hasInfo = true;
    QString problem; // why it cannot be restored; empty when it can

    QString filePath() const;
    QString infoPath() const;
    // The folder it came from; empty when unknown.
    QString originalFolder() const;
    bool canRestore() const { return problem.isEmpty(); }
};

struct TrashListing {
    std::vector<TrashItem> items;
    QStringList failures; // trashes that could not be read, each with its reason
    bool cancelled = false;
};

// Every item of the trashes, info files read bounded, in the order of the places then the
// info folder. A file without an info file and an info file without its file are listed too
// (they cannot be restored, only deleted). Folder sizes come from the trash's directorysizes
// when it is current, else from a walk, which is then kept there. progress(done, total)
// after each trash folder's items are read; cancel stops between items.
TrashListing listTrash(const QList<TrashPlace>& places, FileSystem& fs,
                       const std::atomic_bool* cancel = nullptr,
                       const std::function<void(qint64 done, qint64 total)>& progress = {});

enum class RestoreResult { Restored, NameTaken, Failed };
struct RestoreOutcome {
    RestoreResult result = RestoreResult::Failed;
    QString reason;     // a failure's, in Chinese
    QString restoredTo; // where it went
};
// Puts the item back in its original folder (made again when missing) under its original
// name, or under newName (a name alone) when the original is taken. Never replaces: a taken
// name is NameTaken and nothing moves. The info file goes once the item is back; the info
// file is read again first, and an item whose info changed since it was listed stays.
RestoreOutcome restoreFromTrash(const TrashItem& item, FileSystem& fs, const QString& newName = QString());

// Removes the item for good: its file or folder (links are removed, not followed), then its
// info file. A folder's removal stops at work's cancel.
OpResult deleteFromTrash(const TrashItem& item, FileSystem& fs, const WorkContext& work = {});

// ---- directorysizes: the trash's cache of its folders' sizes ----
struct DirectorySize {
    qint64 size = 0;
    qint64 infoMtime = 0; // seconds; the entry holds while the info file keeps this time
};
// Read bounded; unreadable lines are dropped.
QHash<QString, DirectorySize> readDirectorySizes(const QString& trashFolder);
// Written whole under a temporary name, then put in place.
bool writeDirectorySizes(const QString& trashFolder, const QHash<QString, DirectorySize>& sizes);
// Adds a folder just moved into the trash under name (its info file written).
void noteTrashedFolderSize(const QString& trashFolder, const QString& name, qint64 size);
// Drops the entries of folders no longer in the trash, after restores and deletes.
void dropGoneDirectorySizes(const QString& trashFolder);

} // namespace pw::platform
