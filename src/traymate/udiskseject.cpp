/*
 * Ejects a disc through UDisks2 over D-Bus. One GetManagedObjects call lists the service's
 * objects, and blocksOf reduces the block objects to device, drive, filesystem and mount facts.
 * The block whose device matches the canonical device path is unmounted if needed, and then its
 * drive is ejected. Any failure returns false so the caller can fall back.
 */
#include "udiskseject.h"

#include "common/filenames.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QFileInfo>
#include <QVariantMap>

namespace traymate {

namespace {

const QString kService = QStringLiteral("org.freedesktop.UDisks2");
const QString kBlock = QStringLiteral("org.freedesktop.UDisks2.Block");
const QString kFilesystem = QStringLiteral("org.freedesktop.UDisks2.Filesystem");
const QString kDrive = QStringLiteral("org.freedesktop.UDisks2.Drive");
// Listing objects should answer quickly, while unmount and eject wait up to the longer limit.
constexpr int kQueryTimeoutMs = 3000;
// The door takes its time; the design has the call wait for it.
constexpr int kEjectTimeoutMs = 30000;

// UDisks reports Device as a byte string ending in NUL; every trailing NUL is dropped so it
// compares with a plain path, for example "/dev/sr0\0" becomes "/dev/sr0".
QByteArray withoutNul(QByteArray bytes) {
    while (bytes.endsWith('\0'))
        bytes.chop(1);
    return bytes;
}

struct BlockFacts {
    QByteArray device;
    QString drive;
    bool hasFileSystem = false;
    bool mounted = false;
};

// The service's objects, read only as far as the door needs.
QHash<QString, BlockFacts> blocksOf(const QDBusMessage& reply) {
    QHash<QString, BlockFacts> blocks;
    // The first reply argument is the map of object path to a map of interface to properties, read
    // here with nested beginMap and endMap calls.
    const QDBusArgument objects = reply.arguments().constFirst().value<QDBusArgument>();
    objects.beginMap();
    while (!objects.atEnd()) {
        QDBusObjectPath path;
        BlockFacts facts;
        bool isBlock = false;
        objects.beginMapEntry();
        objects >> path;
        objects.beginMap();
        while (!objects.atEnd()) {
            QString interface;
            QVariantMap properties;
            objects.beginMapEntry();
            objects >> interface >> properties;
            objects.endMapEntry();
            if (interface == kBlock) {
                isBlock = true;
                facts.device = withoutNul(properties.value(QStringLiteral("Device")).toByteArray());
                facts.drive = properties.value(QStringLiteral("Drive")).value<QDBusObjectPath>().path();
            } else if (interface == kFilesystem) {
                facts.hasFileSystem = true;
                const QDBusArgument mountPoints =
                    properties.value(QStringLiteral("MountPoints")).value<QDBusArgument>();
                mountPoints.beginArray();
                // Any entry in MountPoints means mounted. The remaining entries are still read so
                // that endArray finds the array fully consumed.
                facts.mounted = !mountPoints.atEnd();
                while (!mountPoints.atEnd()) {
                    QByteArray point;
                    mountPoints >> point;
                }
                mountPoints.endArray();
            }
        }
        objects.endMap();
        objects.endMapEntry();
        // Objects without the Block interface, such as drives themselves, are not kept.
        if (isBlock)
            blocks.insert(path.path(), facts);
    }
    objects.endMap();
    return blocks;
}

bool succeeded(const QDBusConnection& bus, const QString& path, const QString& interface,
               const QString& method, int timeoutMs) {
    QDBusMessage call = QDBusMessage::createMethodCall(kService, path, interface, method);
    // Setting auth.no_user_interaction to false together with the interactive flag lets the
    // authorization service ask the user instead of refusing at once.
    call.setArguments({QVariantMap{{QStringLiteral("auth.no_user_interaction"), false}}});
    call.setInteractiveAuthorizationAllowed(true);
    // An error reply or a timeout both count as failure.
    return bus.call(call, QDBus::Block, timeoutMs).type() == QDBusMessage::ReplyMessage;
}

} // namespace

bool ejectThroughDiskService(const QDBusConnection& bus, const QString& devicePath) {
    if (!bus.isConnected() || devicePath.isEmpty())
        return false;
    const QDBusMessage reply =
        bus.call(QDBusMessage::createMethodCall(kService, QStringLiteral("/org/freedesktop/UDisks2"),
                                                QStringLiteral("org.freedesktop.DBus.ObjectManager"),
                                                QStringLiteral("GetManagedObjects")),
                 QDBus::Block, kQueryTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return false;
    // /dev/cdrom is a link to the device the service names.
    const QString target = QFileInfo(devicePath).canonicalFilePath();
    // canonicalFilePath is empty when the path does not exist, so the path as given is compared
    // then.
    const QByteArray wanted = pw::common::bytesFromName(target.isEmpty() ? devicePath : target);
    const QHash<QString, BlockFacts> blocks = blocksOf(reply);
    for (auto it = blocks.begin(); it != blocks.end(); ++it) {
        // A drive path of "/" or empty means the block has no drive to eject, so the search goes
        // on.
        if (it->device != wanted || it->drive.isEmpty() || it->drive == QLatin1String("/"))
            continue;
        // A mounted filesystem is unmounted first; if that is refused, the eject is not attempted.
        if (it->mounted && !succeeded(bus, it.key(), kFilesystem, QStringLiteral("Unmount"), kEjectTimeoutMs))
            return false;
        // Only the first matching block is acted on; its result ends the search.
        return succeeded(bus, it->drive, kDrive, QStringLiteral("Eject"), kEjectTimeoutMs);
    }
    return false;
}

} // namespace traymate
