#pragma once

#include "core/platform/filesystem.h"
#include "core/platform/volumes.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace pw::browser {

// One line of the drive list.
struct DriveEntry {
    QString text;     // what the list shows
    QString name;     // what messages call it
    QString root;     // the mount point; empty while the volume is not mounted
    QString volumeId; // the disk service's volume; empty for volumes it does not manage

    bool isMounted() const { return !root.isEmpty(); }
    bool operator==(const DriveEntry&) const = default;
};

// "music (nas)" for a network share, from the mount's source ("//nas/music", "nas:/srv/music").
QString networkShareName(const QString& source);
// The same for a folder of the desktop's network mounts ("smb-share:server=nas,share=music").
QString desktopShareName(const QString& folderName);

// The drive list: the mounted file systems first (as the file system lists them), then the
// disk service's volumes that are not among them, mounted or not, then the desktop's network
// mounts (folders below desktopSharesRoot).
QList<DriveEntry> driveEntries(const QList<platform::DriveInfo>& mounted,
                               const QList<platform::Volume>& volumes,
                               const QString& desktopSharesRoot = QString(),
                               const QStringList& desktopShares = QStringList());

// The mounted entry that holds the folder (the one with the longest root); -1 when none does.
int entryHolding(const QList<DriveEntry>& entries, const QString& folder);

} // namespace pw::browser
