/*
 * Builds the drive list and the names it shows. Share names are taken apart from CIFS and NFS
 * mount sources, or from the desktop's mount folder names. Mounted file systems, disk-service
 * volumes and desktop mounts are merged into one list. entryHolding then picks the entry whose
 * root most closely contains a folder. The helpers in the anonymous namespace are plain string
 * routines used by these steps.
 */
#include "drivelist.h"

#include <QUrl>

#include <algorithm>

namespace pw::browser {

namespace {

QString shareWithHost(const QString& share, const QString& host) {
    if (host.isEmpty())
        return share;
    if (share.isEmpty())
        return host;
    return QStringLiteral("%1 (%2)").arg(share, host);
}

QString lastPart(QString path) {
    // Trailing slashes go first, so "/srv/music/" yields "music". A lone "/" is kept and returned
    // whole, because nothing follows its slash.
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    const QString part = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    return part.isEmpty() ? path : part;
}

bool holds(const QString& root, const QString& folder) {
    if (root.isEmpty())
        return false;
    // Apart from "/", a root needs a "/" boundary, so "/mnt/a" does not hold "/mnt/ab".
    if (folder == root || root == QLatin1String("/"))
        return true;
    return folder.startsWith(root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/'));
}

} // namespace

QString networkShareName(const QString& source) {
    if (source.startsWith(QLatin1String("//"))) { // CIFS: //host/share/folder
        const QString rest = source.mid(2);
        const int slash = rest.indexOf(QLatin1Char('/'));
        if (slash < 0)
            return rest;
        // For "//nas/music", rest is "nas/music", the host is "nas" and the last part of "/music"
        // is "music", giving "music (nas)". "//nas" with no further slash returns "nas".
        return shareWithHost(lastPart(rest.mid(slash)), rest.left(slash));
    }
    // The last ":/" is used, so colons inside a bracketed IPv6 host come before it. The brackets
    // are then stripped from the host. A source with ":/" at position 0 has no host and is
    // returned unchanged.
    const int colon = source.lastIndexOf(QLatin1String(":/")); // NFS: host:/export, [v6]:/export
    if (colon > 0) {
        QString host = source.left(colon);
        if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
            host = host.mid(1, host.size() - 2);
        return shareWithHost(lastPart(source.mid(colon + 1)), host);
    }
    return source;
}

QString desktopShareName(const QString& folderName) {
    const int colon = folderName.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return folderName;
    QString host;
    QString share;
    for (const QString& pair : folderName.mid(colon + 1).split(QLatin1Char(','))) {
        const int equals = pair.indexOf(QLatin1Char('='));
        if (equals < 0)
            continue;
        const QString key = pair.left(equals);
        const QString value = QUrl::fromPercentEncoding(pair.mid(equals + 1).toUtf8());
        if (key == QLatin1String("server") || key == QLatin1String("host"))
            host = value;
        else if (key == QLatin1String("share") || key == QLatin1String("volume"))
            share = value;
        else if (key == QLatin1String("prefix") && share.isEmpty())
            share = lastPart(value);
    }
    // With no usable share, the scheme before the colon names the place: "sftp:host=srv" gives
    // "sftp (srv)".
    if (share.isEmpty() || share == QLatin1String("/")) {
        share = folderName.left(colon); // the kind of place: sftp, ftp, dav
        if (share.endsWith(QLatin1String("-share")))
            share.chop(6);
    }
    return shareWithHost(share, host);
}

QList<DriveEntry> driveEntries(const QList<platform::DriveInfo>& mounted,
                               const QList<platform::Volume>& volumes, const QString& desktopSharesRoot,
                               const QStringList& desktopShares) {
    QList<DriveEntry> entries;
    for (const platform::DriveInfo& drive : mounted) {
        DriveEntry entry;
        entry.root = drive.rootPath;
        if (!drive.shareName.isEmpty()) {
            entry.name = networkShareName(drive.shareName);
            entry.text = entry.name;
        } else {
            entry.name = drive.volumeName.isEmpty() ? drive.rootPath : drive.volumeName;
            entry.text = drive.volumeName.isEmpty()
                             ? drive.rootPath
                             : QStringLiteral("%1 [%2]").arg(drive.rootPath, drive.volumeName);
        }
        entries.append(entry);
    }
    for (const platform::Volume& volume : volumes) {
        if (volume.isMounted()) {
            auto same = std::find_if(entries.begin(), entries.end(),
                                     [&volume](const DriveEntry& e) { return e.root == volume.mountPoint; });
            // A mounted volume whose mount point equals a listed root updates that entry instead
            // of adding a second line. Only the first entry with that root is changed.
            if (same != entries.end()) {
                same->volumeId = volume.id;
                same->name = volume.name;
                same->text = QStringLiteral("%1 [%2]").arg(volume.mountPoint, volume.name);
                continue;
            }
            entries.append({QStringLiteral("%1 [%2]").arg(volume.mountPoint, volume.name), volume.name,
                            volume.mountPoint, volume.id});
        } else {
            entries.append(
                {QStringLiteral("%1 [未挂载]").arg(volume.name), volume.name, QString(), volume.id});
        }
    }
    for (const QString& folder : desktopShares) {
        const QString root = desktopSharesRoot + QLatin1Char('/') + folder;
        const QString name = desktopShareName(folder);
        entries.append({name, name, root, QString()});
    }
    return entries;
}

int entryHolding(const QList<DriveEntry>& entries, const QString& folder) {
    int best = -1;
    for (int i = 0; i < entries.size(); ++i) {
        // Only a strictly longer root replaces the best, so among equal roots the earliest entry
        // wins.
        if (holds(entries.at(i).root, folder) &&
            (best < 0 || entries.at(i).root.size() > entries.at(best).root.size()))
            best = i;
    }
    return best;
}

} // namespace pw::browser
