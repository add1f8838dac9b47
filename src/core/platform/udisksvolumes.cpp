/*
 * Keeps a copy of the UDisks2 service's objects (object path to interface to properties), turns
 * that copy into a sorted list of volumes, and carries out mount, unlock, unmount, eject and
 * power-off through the service. start() subscribes to the object manager's added and removed
 * signals and to every property change, then asks for all managed objects. The reply replaces the
 * copy and marks the service available, and later signals merge into it. Bursts of changes are
 * gathered by a short single-shot timer before the list is rebuilt, and volumesChanged is emitted
 * only when the list differs. Each action is a chain of bus calls, each one sent after the
 * previous one succeeds.
 */
#include "udisksvolumes.h"

#include "common/filenames.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>

#include <algorithm>

namespace pw::platform {

namespace {

// These are the names of the service, its object manager and the interfaces read. kNoObject is the
// bus's path for no object, which UDisks2 gives in place of a missing drive or backing device.
const QString kService = QStringLiteral("org.freedesktop.UDisks2");
const QString kManagerPath = QStringLiteral("/org/freedesktop/UDisks2");
const QString kObjectManager = QStringLiteral("org.freedesktop.DBus.ObjectManager");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kBlock = QStringLiteral("org.freedesktop.UDisks2.Block");
const QString kFilesystem = QStringLiteral("org.freedesktop.UDisks2.Filesystem");
const QString kEncrypted = QStringLiteral("org.freedesktop.UDisks2.Encrypted");
const QString kPartition = QStringLiteral("org.freedesktop.UDisks2.Partition");
const QString kLoop = QStringLiteral("org.freedesktop.UDisks2.Loop");
const QString kDrive = QStringLiteral("org.freedesktop.UDisks2.Drive");
const QString kNoObject = QStringLiteral("/");

// A byte string of the service ("ay"), which ends with a NUL.
QByteArray bytesOf(const QVariant& value) {
    // Every trailing NUL is dropped, so "/dev/sdb1" followed by a NUL becomes "/dev/sdb1".
    QByteArray bytes = value.toByteArray();
    while (bytes.endsWith('\0'))
        bytes.chop(1);
    return bytes;
}

// Values the bus hands over in its own wrapping become plain values, so that they can be read
// any number of times later.
QVariant plainValue(const QVariant& value) {
    // Object paths become their text, so that they compare with the keys of the object copy.
    if (value.metaType() == QMetaType::fromType<QDBusObjectPath>())
        return value.value<QDBusObjectPath>().path();
    if (value.metaType() != QMetaType::fromType<QDBusArgument>())
        return value;
    const QDBusArgument arg = value.value<QDBusArgument>();
    const QString signature = arg.currentSignature();
    // A list of byte strings, such as a file system's mount points, becomes a QByteArrayList,
    // which is what the volume list later reads MountPoints as.
    if (signature == QLatin1String("aay")) {
        QByteArrayList list;
        arg.beginArray();
        while (!arg.atEnd()) {
            QByteArray bytes;
            arg >> bytes;
            list.append(bytes);
        }
        arg.endArray();
        return QVariant::fromValue(list);
    }
    // A list of object paths becomes a list of their texts.
    if (signature == QLatin1String("ao")) {
        QStringList list;
        arg.beginArray();
        while (!arg.atEnd()) {
            QDBusObjectPath path;
            arg >> path;
            list.append(path.path());
        }
        arg.endArray();
        return list;
    }
    return {}; // nothing the volume list reads
}

QVariantMap plainProperties(const QVariantMap& properties) {
    QVariantMap plain;
    for (auto it = properties.begin(); it != properties.end(); ++it) {
        const QVariant value = plainValue(it.value());
        // Values that plainValue cannot turn into plain ones are left out of the map altogether.
        if (value.isValid())
            plain.insert(it.key(), value);
    }
    return plain;
}

QVariantMap readProperties(const QDBusArgument& arg) {
    QVariantMap properties;
    arg >> properties;
    return plainProperties(properties);
}

// Reads an interface-to-properties map, making each property map plain as it is read.
QHash<QString, QVariantMap> readInterfaces(const QDBusArgument& arg) {
    QHash<QString, QVariantMap> interfaces;
    arg.beginMap();
    while (!arg.atEnd()) {
        QString name;
        arg.beginMapEntry();
        arg >> name;
        interfaces.insert(name, readProperties(arg));
        arg.endMapEntry();
    }
    arg.endMap();
    return interfaces;
}

// A missing or empty path counts as no object, so both compare equal to kNoObject.
QString pathOf(const QVariant& value) {
    const QString path = value.toString();
    return path.isEmpty() ? kNoObject : path;
}

// The drive of a block: its own, or for an opened encrypted volume that of the block it opens.
QString driveOfBlock(const UDisksObjects& objects, const QString& path) {
    const QVariantMap block = objects.value(path).value(kBlock);
    const QString drive = pathOf(block.value(QStringLiteral("Drive")));
    if (drive != kNoObject)
        return drive;
    const QString backing = pathOf(block.value(QStringLiteral("CryptoBackingDevice")));
    // Only one step back is taken, and a block that names itself as its backing device is not
    // followed.
    if (backing != kNoObject && backing != path)
        return pathOf(objects.value(backing).value(kBlock).value(QStringLiteral("Drive")));
    return kNoObject;
}

// The checks run in order and the first match wins. A loop device is a disk image whatever its
// drive, and no drive means fixed. Optical comes before card, and card before removable, so a USB
// reader holding SD media is a card and a USB optical drive is optical.
VolumeKind kindOf(const QHash<QString, QVariantMap>& blockObject, const QVariantMap& drive) {
    if (blockObject.contains(kLoop))
        return VolumeKind::DiskImage;
    if (drive.isEmpty())
        return VolumeKind::Fixed;
    const QString media = drive.value(QStringLiteral("Media")).toString();
    const QStringList compatible = drive.value(QStringLiteral("MediaCompatibility")).toStringList();
    const bool optical = drive.value(QStringLiteral("Optical")).toBool() ||
                         media.startsWith(QLatin1String("optical")) ||
                         std::any_of(compatible.begin(), compatible.end(),
                                     [](const QString& m) { return m.startsWith(QLatin1String("optical")); });
    if (optical)
        return VolumeKind::Optical;
    const QString bus = drive.value(QStringLiteral("ConnectionBus")).toString();
    if (bus == QLatin1String("sdio") || media.startsWith(QLatin1String("flash_sd")) ||
        media.startsWith(QLatin1String("flash_mmc")))
        return VolumeKind::Card;
    if (bus == QLatin1String("usb") || drive.value(QStringLiteral("Removable")).toBool() ||
        drive.value(QStringLiteral("MediaRemovable")).toBool())
        return VolumeKind::Removable;
    return VolumeKind::Fixed;
}

VolumeOutcome success() {
    VolumeOutcome outcome;
    outcome.ok = true;
    return outcome;
}

// reason is the readable text from udisksReason, and ok stays false.
VolumeOutcome failure(const QString& errorName, const QString& message) {
    VolumeOutcome outcome;
    outcome.errorName = errorName;
    outcome.reason = udisksReason(errorName, message);
    return outcome;
}

QVariantMap callOptions() {
    // The system may ask for the user's password (polkit) before it agrees.
    return {{QStringLiteral("auth.no_user_interaction"), false}};
}

QDBusMessage methodCall(const QString& path, const QString& interface, const QString& method,
                        const QVariantList& arguments) {
    QDBusMessage message = QDBusMessage::createMethodCall(kService, path, interface, method);
    message.setArguments(arguments);
    // Like the auth.no_user_interaction option, this lets the service ask for authorization, so a
    // call may wait on the user.
    message.setInteractiveAuthorizationAllowed(true);
    return message;
}

} // namespace

// Each object with a Block interface becomes at most one volume: either a file system, or an
// encrypted container that is not open, which is shown as locked. Blocks with neither a file
// system nor encryption are left out. Containers already opened are also left out, since they are
// shown through their cleartext block instead.
QList<Volume> udisksVolumesOf(const UDisksObjects& objects) {
    QList<Volume> volumes;
    for (auto it = objects.begin(); it != objects.end(); ++it) {
        const QString& path = it.key();
        const QHash<QString, QVariantMap>& object = it.value();
        if (!object.contains(kBlock))
            continue;
        const QVariantMap& block = object[kBlock];
        const QString backing = pathOf(block.value(QStringLiteral("CryptoBackingDevice")));
        // An opened encrypted volume keeps the hints of the block it opens.
        const QVariantMap& hints = backing != kNoObject && objects.value(backing).contains(kBlock)
                                       ? objects[backing][kBlock]
                                       : block;
        // HintIgnore on the cleartext block hides it too, even when its backing block's hints do
        // not.
        if (hints.value(QStringLiteral("HintIgnore")).toBool() ||
            hints.value(QStringLiteral("HintSystem")).toBool() ||
            block.value(QStringLiteral("HintIgnore")).toBool())
            continue;

        const bool fileSystem = object.contains(kFilesystem);
        bool locked = false;
        if (!fileSystem) {
            if (!object.contains(kEncrypted))
                continue;
            // Shown once opened through the volume that holds its files.
            const bool opened = std::any_of(objects.begin(), objects.end(), [&path](const auto& other) {
                return pathOf(other.value(kBlock).value(QStringLiteral("CryptoBackingDevice"))) == path;
            });
            if (opened)
                continue;
            locked = true;
        }

        Volume volume;
        volume.id = path;
        // PreferredDevice is used when it is present and not empty; otherwise Device is used.
        volume.device = common::nameFromBytes(
            bytesOf(block.value(QStringLiteral("PreferredDevice"), block.value(QStringLiteral("Device")))));
        if (volume.device.isEmpty())
            volume.device = common::nameFromBytes(bytesOf(block.value(QStringLiteral("Device"))));
        // driveId stays unset when the block has no drive or the drive object lacks the Drive
        // interface; canEject and canPowerOff are then false.
        const QString driveId = driveOfBlock(objects, path);
        const QVariantMap drive = objects.value(driveId).value(kDrive);
        if (driveId != kNoObject && !drive.isEmpty())
            volume.driveId = driveId;
        // For an opened encrypted volume, the backing block's Loop and Partition interfaces decide
        // the kind and the partition number.
        const QHash<QString, QVariantMap>& kindObject =
            backing != kNoObject && objects.contains(backing) ? objects[backing] : object;
        volume.kind = kindOf(kindObject, drive);
        volume.size = block.value(QStringLiteral("Size")).toLongLong();
        volume.locked = locked;
        volume.canEject = drive.value(QStringLiteral("Ejectable")).toBool();
        volume.canPowerOff = drive.value(QStringLiteral("CanPowerOff")).toBool();
        if (fileSystem) {
            const QByteArrayList mountPoints =
                object[kFilesystem].value(QStringLiteral("MountPoints")).value<QByteArrayList>();
            // Only the first mount point is kept.
            if (!mountPoints.isEmpty())
                volume.mountPoint = common::nameFromBytes(bytesOf(mountPoints.first()));
        }
        // The file system's label comes first, then the HintName of the hints block.
        QString label = block.value(QStringLiteral("IdLabel")).toString();
        if (label.isEmpty())
            label = hints.value(QStringLiteral("HintName")).toString();
        const int partition = kindObject.value(kPartition).value(QStringLiteral("Number")).toInt();
        // The last argument is true for a locked container and for any opened encrypted volume.
        volume.name = volumeName(label, volume.kind, volume.size, partition, locked || backing != kNoObject);
        volumes.append(volume);
    }
    // Hash order is not stable, so volumes are sorted by device, with ties broken by object path;
    // this also lets update compare two lists directly.
    std::sort(volumes.begin(), volumes.end(), [](const Volume& a, const Volume& b) {
        return a.device != b.device ? a.device < b.device : a.id < b.id;
    });
    return volumes;
}

// Turns a bus error into text. A known name gets its fixed lead, an unknown one gets a general
// lead, and the service's message follows after a colon. An empty errorName returns the message
// alone, which is how failures found before any call pass their own text.
QString udisksReason(const QString& errorName, const QString& message) {
    static const QHash<QString, QString> known = {
        {QStringLiteral("org.freedesktop.UDisks2.Error.DeviceBusy"), QStringLiteral("设备正被其他程序使用")},
        {QStringLiteral("org.freedesktop.UDisks2.Error.NotAuthorized"), QStringLiteral("没有权限")},
        {QStringLiteral("org.freedesktop.UDisks2.Error.NotAuthorizedCanObtain"), QStringLiteral("没有权限")},
        {QStringLiteral("org.freedesktop.UDisks2.Error.NotAuthorizedDismissed"),
         QStringLiteral("授权已取消")},
        {QStringLiteral("org.freedesktop.UDisks2.Error.Cancelled"), QStringLiteral("操作已取消")},
        {QStringLiteral("org.freedesktop.UDisks2.Error.AlreadyMounted"), QStringLiteral("卷已经挂载")},
        {QStringLiteral("org.freedesktop.UDisks2.Error.NotMounted"), QStringLiteral("卷没有挂载")},
        {QStringLiteral("org.freedesktop.UDisks2.Error.NotSupported"), QStringLiteral("不支持此操作")},
        {QStringLiteral("org.freedesktop.UDisks2.Error.Timedout"), QStringLiteral("磁盘服务超时")},
        {QStringLiteral("org.freedesktop.DBus.Error.NoReply"), QStringLiteral("磁盘服务没有响应")},
        {QStringLiteral("org.freedesktop.DBus.Error.Timeout"), QStringLiteral("磁盘服务没有响应")},
        {QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown"),
         QStringLiteral("磁盘服务 UDisks2 不可用")},
        {QStringLiteral("org.freedesktop.DBus.Error.UnknownObject"), QStringLiteral("卷已不存在")},
        {QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"), QStringLiteral("这个卷不支持此操作")},
        {QStringLiteral("org.freedesktop.DBus.Error.Disconnected"), QStringLiteral("无法连接系统总线")},
    };
    if (errorName.isEmpty())
        return message;
    const QString lead = known.value(errorName, QStringLiteral("磁盘服务报告错误"));
    return message.isEmpty() ? lead : QStringLiteral("%1: %2").arg(lead, message);
}

UDisksVolumes::UDisksVolumes(const QDBusConnection& bus, std::function<void(const QString&)> log,
                             QObject* parent)
    : VolumeService(parent), m_bus(bus), m_log(std::move(log)) {
    m_updateTimer.setSingleShot(true);
    // Signals come in bursts (a stick brings a drive, a partition table and its partitions):
    // one list change per burst.
    m_updateTimer.setInterval(30);
    connect(&m_updateTimer, &QTimer::timeout, this, &UDisksVolumes::update);
}

UDisksVolumes::~UDisksVolumes() = default;

// Needed before any action, since without it the object copy stays empty. With no bus connection
// it logs once and returns, leaving the service unavailable.
void UDisksVolumes::start() {
    if (!m_bus.isConnected()) {
        const QString reason = m_bus.lastError().message();
        logUnavailable(reason.isEmpty() ? QStringLiteral("无法连接系统总线") : reason);
        return;
    }
    // Signals are matched before the first query is sent, but the handlers ignore them until a
    // reply has made the copy available.
    m_bus.connect(kService, kManagerPath, kObjectManager, QStringLiteral("InterfacesAdded"), this,
                  SLOT(interfacesAdded(QDBusMessage)));
    m_bus.connect(kService, kManagerPath, kObjectManager, QStringLiteral("InterfacesRemoved"), this,
                  SLOT(interfacesRemoved(QDBusMessage)));
    // Every object's property changes: an empty path matches them all.
    m_bus.connect(kService, QString(), kProperties, QStringLiteral("PropertiesChanged"), this,
                  SLOT(propertiesChanged(QDBusMessage)));
    m_watcher = new QDBusServiceWatcher(
        kService, m_bus,
        QDBusServiceWatcher::WatchForRegistration | QDBusServiceWatcher::WatchForUnregistration, this);
    connect(m_watcher, &QDBusServiceWatcher::serviceRegistered, this, &UDisksVolumes::query);
    // Bumping the generation makes any query still on its way drop its reply. The list empties at
    // once, without waiting for the timer.
    connect(m_watcher, &QDBusServiceWatcher::serviceUnregistered, this, [this] {
        ++m_queryGeneration;
        m_objects.clear();
        setAvailable(false);
        update();
    });
    query();
}

void UDisksVolumes::query() {
    // Each query takes a new generation, and so does the service going away. For example, if the
    // service restarts while generation 1 is pending, query 2 is sent and the reply to 1 is
    // ignored.
    const int generation = ++m_queryGeneration;
    const QDBusMessage call = QDBusMessage::createMethodCall(kService, kManagerPath, kObjectManager,
                                                             QStringLiteral("GetManagedObjects"));
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, m_queryTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, generation](QDBusPendingCallWatcher* w) {
                w->deleteLater();
                if (generation != m_queryGeneration)
                    return;
                const QDBusMessage reply = w->reply();
                // A failed or empty reply is logged at most once and leaves both the copy and the
                // availability as they were.
                if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
                    logUnavailable(udisksReason(reply.errorName(), reply.errorMessage()));
                    return;
                }
                UDisksObjects objects;
                // The reply is a map of object path to interfaces, and it replaces the copy whole.
                const QDBusArgument arg = reply.arguments().constFirst().value<QDBusArgument>();
                arg.beginMap();
                while (!arg.atEnd()) {
                    QDBusObjectPath path;
                    arg.beginMapEntry();
                    arg >> path;
                    objects.insert(path.path(), readInterfaces(arg));
                    arg.endMapEntry();
                }
                arg.endMap();
                m_objects = std::move(objects);
                setAvailable(true);
                update();
            });
}

void UDisksVolumes::logUnavailable(const QString& reason) {
    // Once the flag is set, later reasons are not logged.
    if (m_loggedUnavailable)
        return;
    m_loggedUnavailable = true;
    if (m_log)
        m_log(QStringLiteral("错误 磁盘服务 UDisks2 不可用, 驱动器列表只列出已挂载的卷: %1").arg(reason));
}

void UDisksVolumes::setAvailable(bool available) {
    // availabilityChanged is emitted only for a real change.
    if (available == m_available)
        return;
    m_available = available;
    emit availabilityChanged(available);
}

void UDisksVolumes::interfacesAdded(const QDBusMessage& message) {
    const QList<QVariant> args = message.arguments();
    // Signals that arrive before the first full reply are dropped, since that reply brings the
    // whole state anyway.
    if (args.size() < 2 || !m_available)
        return;
    const QString path = args.at(0).value<QDBusObjectPath>().path();
    const QHash<QString, QVariantMap> interfaces = readInterfaces(args.at(1).value<QDBusArgument>());
    // A new path gets an empty object, and interfaces already known are replaced whole by the new
    // properties.
    QHash<QString, QVariantMap>& object = m_objects[path];
    for (auto it = interfaces.begin(); it != interfaces.end(); ++it)
        object.insert(it.key(), it.value());
    scheduleUpdate();
}

void UDisksVolumes::interfacesRemoved(const QDBusMessage& message) {
    const QList<QVariant> args = message.arguments();
    if (args.size() < 2 || !m_available)
        return;
    const QString path = args.at(0).value<QDBusObjectPath>().path();
    auto found = m_objects.find(path);
    if (found == m_objects.end())
        return;
    // Only the named interfaces are removed, and the object itself is dropped once none remain.
    for (const QString& interface : args.at(1).toStringList())
        found->remove(interface);
    if (found->isEmpty())
        m_objects.erase(found);
    scheduleUpdate();
}

void UDisksVolumes::propertiesChanged(const QDBusMessage& message) {
    const QList<QVariant> args = message.arguments();
    if (args.size() < 2 || !m_available)
        return;
    // The subscription covers every object path, so the message's own path picks the object;
    // properties of unknown objects or interfaces are ignored.
    auto found = m_objects.find(message.path());
    if (found == m_objects.end())
        return;
    const QString interface = args.at(0).toString();
    if (!found->contains(interface))
        return;
    QVariantMap changed;
    args.at(1).value<QDBusArgument>() >> changed;
    QVariantMap& properties = (*found)[interface];
    // Changed values are made plain, with values of other types dropped, before they overwrite the
    // stored ones; properties that did not change stay as they were.
    changed = plainProperties(changed);
    for (auto it = changed.begin(); it != changed.end(); ++it)
        properties.insert(it.key(), it.value());
    scheduleUpdate();
}

void UDisksVolumes::scheduleUpdate() {
    // A running timer is left alone, so a burst is handled 30 ms after its first signal rather
    // than its last.
    if (!m_updateTimer.isActive())
        m_updateTimer.start();
}

void UDisksVolumes::update() {
    // Stops any pending timer, since this also runs directly after a query reply or after the
    // service goes away.
    m_updateTimer.stop();
    QList<Volume> volumes = udisksVolumesOf(m_objects);
    // Nothing is emitted when the rebuilt list equals the last one.
    if (volumes == m_volumes)
        return;
    m_volumes = std::move(volumes);
    emit volumesChanged();
}

void UDisksVolumes::mount(const QString& id, VolumeDone done) {
    runSteps({methodCall(id, kFilesystem, QStringLiteral("Mount"), {callOptions()})}, std::move(done),
             [](const QDBusMessage& reply, VolumeOutcome& outcome) {
                 // Mount answers with the path it mounted at.
                 if (!reply.arguments().isEmpty())
                     outcome.mountPoint = reply.arguments().constFirst().toString();
             });
}

void UDisksVolumes::unlock(const QString& id, const QString& passphrase, VolumeDone done) {
    runSteps({methodCall(id, kEncrypted, QStringLiteral("Unlock"), {passphrase, callOptions()})},
             std::move(done), [](const QDBusMessage& reply, VolumeOutcome& outcome) {
                 // Unlock answers with the object path of the opened cleartext block, which
                 // becomes a volume of its own.
                 if (!reply.arguments().isEmpty())
                     outcome.unlockedId = reply.arguments().constFirst().value<QDBusObjectPath>().path();
             });
}

void UDisksVolumes::unmount(const QString& id, VolumeDone done) {
    QList<QDBusMessage> steps{methodCall(id, kFilesystem, QStringLiteral("Unmount"), {callOptions()})};
    // For an opened encrypted volume, its container is locked after the unmount succeeds; if the
    // unmount fails, the container stays open.
    const QString backing =
        pathOf(m_objects.value(id).value(kBlock).value(QStringLiteral("CryptoBackingDevice")));
    if (backing != kNoObject)
        steps.append(methodCall(backing, kEncrypted, QStringLiteral("Lock"), {callOptions()}));
    runSteps(steps, std::move(done));
}

QString UDisksVolumes::driveOfVolume(const QString& id) const {
    const QString drive = driveOfBlock(m_objects, id);
    // Empty when there is no drive or its object lacks the Drive interface, which includes the
    // no-object path.
    return m_objects.value(drive).contains(kDrive) ? drive : QString();
}

// Covers every block on the drive: mounted file systems are unmounted and opened encrypted
// containers are locked. All unmounts come before all locks, so a container's cleartext file
// system is unmounted before the container is locked.
QList<QDBusMessage> UDisksVolumes::releaseDriveSteps(const QString& driveId) const {
    QList<QDBusMessage> unmounts;
    QList<QDBusMessage> locks;
    for (auto it = m_objects.begin(); it != m_objects.end(); ++it) {
        if (!it->contains(kBlock) || driveOfBlock(m_objects, it.key()) != driveId)
            continue;
        if (it->contains(kFilesystem) &&
            !it->value(kFilesystem).value(QStringLiteral("MountPoints")).value<QByteArrayList>().isEmpty())
            unmounts.append(methodCall(it.key(), kFilesystem, QStringLiteral("Unmount"), {callOptions()}));
        const QString path = it.key();
        const bool opened =
            it->contains(kEncrypted) &&
            std::any_of(m_objects.begin(), m_objects.end(), [&path](const auto& other) {
                return pathOf(other.value(kBlock).value(QStringLiteral("CryptoBackingDevice"))) == path;
            });
        if (opened)
            locks.append(methodCall(path, kEncrypted, QStringLiteral("Lock"), {callOptions()}));
    }
    return unmounts + locks;
}

void UDisksVolumes::eject(const QString& id, VolumeDone done) {
    const QString drive = driveOfVolume(id);
    // A volume with no known drive fails at once, without any bus call.
    if (drive.isEmpty()) {
        done(failure(QString(), QStringLiteral("这个卷不在可以弹出的驱动器上")));
        return;
    }
    // Eject is sent only after every release step has succeeded.
    runSteps(releaseDriveSteps(drive) +
                 QList<QDBusMessage>{methodCall(drive, kDrive, QStringLiteral("Eject"), {callOptions()})},
             std::move(done));
}

void UDisksVolumes::powerOff(const QString& id, VolumeDone done) {
    const QString drive = driveOfVolume(id);
    if (drive.isEmpty()) {
        done(failure(QString(), QStringLiteral("这个卷不在可以安全移除的驱动器上")));
        return;
    }
    // Like eject, power-off follows the release steps and is never sent once one of them has
    // failed.
    runSteps(releaseDriveSteps(drive) +
                 QList<QDBusMessage>{methodCall(drive, kDrive, QStringLiteral("PowerOff"), {callOptions()})},
             std::move(done));
}

// Sends the first step and carries the rest into the reply's handler, so the calls run one at a
// time in list order. The first failing reply ends the chain with its error, and later steps are
// never sent. An empty list succeeds at once, before this returns. finish sees only the last
// reply.
void UDisksVolumes::runSteps(QList<QDBusMessage> steps, VolumeDone done,
                             std::function<void(const QDBusMessage&, VolumeOutcome&)> finish) {
    if (steps.isEmpty()) {
        done(success());
        return;
    }
    const QDBusMessage step = steps.takeFirst();
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(step, kActionTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, steps = std::move(steps), done = std::move(done),
             finish = std::move(finish)](QDBusPendingCallWatcher* w) mutable {
                // The watcher is deleted later because this handler runs inside its finished
                // signal.
                w->deleteLater();
                const QDBusMessage reply = w->reply();
                if (reply.type() != QDBusMessage::ReplyMessage) {
                    done(failure(reply.errorName(), reply.errorMessage()));
                    return;
                }
                if (!steps.isEmpty()) {
                    runSteps(std::move(steps), std::move(done), std::move(finish));
                    return;
                }
                VolumeOutcome outcome = success();
                if (finish)
                    finish(reply, outcome);
                done(outcome);
            });
}

} // namespace pw::platform
