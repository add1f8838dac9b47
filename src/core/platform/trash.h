#pragma once

#include "filesystem.h"

#include <QDateTime>
#include <QString>

namespace pw::platform {

// The desktop's trash (the freedesktop.org trash layout): what is moved there can be
// restored by any file manager, since its .trashinfo keeps the original path and the time.
class TrashBin {
public:
    // homeTrash: the user's own trash folder ($XDG_DATA_HOME/Trash); renames go through fs, so
    // nothing in the trash is ever replaced. A move to another volume's trash copies, reporting
    // to work and stopping at its cancel.
    TrashBin(QString homeTrash, FileSystem& fs, WorkContext work = {});
    virtual ~TrashBin() = default;

    // Moves a file, link or folder to the trash of its volume: the home trash when it lies on
    // the home trash's volume, else the volume's own ($top/.Trash/$uid or $top/.Trash-$uid).
    // A volume that has or allows no trash is a failure with the reason; nothing is deleted.
    // The info file is written before the item moves, and nothing in the trash is replaced.
    // A name too long to take ".trashinfo" is kept in the trash under a shortened name; its
    // info file holds the full original path. trashedAs: where it went.
    OpResult moveToTrash(const QString& path, QString* trashedAs = nullptr,
                         const QDateTime& when = QDateTime::currentDateTime());

protected:
    struct Volume {
        quint64 device = 0;
        QString top; // its mount point
    };
    // Tests stand in another volume here.
    virtual std::optional<Volume> volumeOf(const QString& path) const;

private:
    struct Place {
        QString folder;   // holds files/ and info/
        QString pathBase; // what the info file's Path is relative to; empty: absolute
    };
    std::optional<Place> placeFor(const QString& path, QString* error) const;
    // The place for items of this folder, found and made ready once per folder.
    std::optional<Place> readyPlaceFor(const QString& folder, const QString& path, QString* error);

    QString m_homeTrash;
    FileSystem& m_fs;
    WorkContext m_work;
    QString m_lastFolder;
    std::optional<Place> m_lastPlace;
};

// The Path line of a .trashinfo: the path's bytes percent-encoded, "/" kept.
QByteArray trashInfoPath(const QString& path);

// The name an item called name takes in the trash on its n-th try (1, 2, ...): the name, then
// "stem.n.ext"; shortened, at a character, so that the name with ".trashinfo" fits a file name.
QByteArray trashNameCandidate(const QByteArray& name, int n);

} // namespace pw::platform
