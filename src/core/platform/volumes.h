#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

namespace pw::platform {

enum class VolumeKind { Fixed, Removable, Card, Optical, DiskImage };

// A volume the system's disk service offers to the user, mounted or not.
struct Volume {
    QString id;         // the service's name for the block device that holds the file system
    QString name;       // what the drive list calls it: its label, or its kind and size
    QString device;     // "/dev/sdb1"
    QString mountPoint; // empty while it is not mounted
    QString driveId;    // the service's name for the drive it sits on; empty for none
    VolumeKind kind = VolumeKind::Fixed;
    qint64 size = 0;
    bool locked = false; // encrypted, and its passphrase has not been given yet
    bool canEject = false;
    bool canPowerOff = false;

    bool isMounted() const { return !mountPoint.isEmpty(); }
    bool operator==(const Volume&) const = default;
};

// How a mount, unlock, unmount, eject or power-off ended.
struct VolumeOutcome {
    bool ok = false;
    QString mountPoint; // a mount: where the volume is now
    QString unlockedId; // an unlock: the volume that holds the opened file system
    QString reason;     // a failure: why, in Chinese, with the service's own words
    QString errorName;  // a failure: the service's error name
};
using VolumeDone = std::function<void(const VolumeOutcome&)>;

// The system's disk service. Every call answers later through its callback, on the thread
// that made it, so a slow service never holds a window.
class VolumeService : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~VolumeService() override;

    // Connects to the service and asks for its volumes; the answer comes later.
    virtual void start() = 0;
    // False until the service has answered, and when there is none.
    virtual bool isAvailable() const = 0;
    virtual QList<Volume> volumes() const = 0;

    virtual void mount(const QString& id, VolumeDone done) = 0;
    // Opens an encrypted volume; the outcome names the volume that then holds its files.
    virtual void unlock(const QString& id, const QString& passphrase, VolumeDone done) = 0;
    // Unmounts the volume, and locks it again when it was an opened encrypted one.
    virtual void unmount(const QString& id, VolumeDone done) = 0;
    // Unmount every volume of the volume's drive, then eject its medium or power it off.
    virtual void eject(const QString& id, VolumeDone done) = 0;
    virtual void powerOff(const QString& id, VolumeDone done) = 0;

signals:
    // The volumes changed: added, removed, mounted or unmounted.
    void volumesChanged();
    // The service came or went.
    void availabilityChanged(bool available);
};

// "16 GB", "512 MB": sizes as drive makers state them, in powers of 1000.
QString volumeSizeText(qint64 bytes);

// The drive list's name of a volume: its label when it has one, otherwise its kind and size
// ("U盘 (16 GB)"), with its partition number from the second partition on.
QString volumeName(const QString& label, VolumeKind kind, qint64 size, int partitionNumber, bool encrypted);

} // namespace pw::platform
