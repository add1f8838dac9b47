#pragma once

#include "volumes.h"

#include <QDBusConnection>
#include <QHash>
#include <QTimer>
#include <QVariantMap>

#include <functional>

class QDBusMessage;
class QDBusServiceWatcher;

namespace pw::platform {

// What UDisks2 publishes: object path -> interface -> properties. Lists of byte strings
// (mount points) are kept as QByteArrayList, object paths as text.
using UDisksObjects = QHash<QString, QHash<QString, QVariantMap>>;

// The volumes among the service's objects that a user should see: file systems and locked
// encrypted volumes that the service does not mark as hidden or as the system's own.
QList<Volume> udisksVolumesOf(const UDisksObjects& objects);

// The service's error in Chinese, with its own words after it.
QString udisksReason(const QString& errorName, const QString& message);

// The volumes of UDisks2 on a bus (the system bus for the program, a private one for tests).
// Everything is asked asynchronously; the list follows the service's signals.
class UDisksVolumes : public VolumeService {
    Q_OBJECT
public:
    static constexpr int kQueryTimeoutMs = 5000;
    // Long enough for the user to answer the system's password question on a mount.
    static constexpr int kActionTimeoutMs = 5 * 60 * 1000;

    // log receives one line when the service cannot be reached.
    UDisksVolumes(const QDBusConnection& bus, std::function<void(const QString&)> log,
                  QObject* parent = nullptr);
    ~UDisksVolumes() override;

    void start() override;
    // How long the first question may take before the service counts as absent.
    void setQueryTimeout(int ms) { m_queryTimeoutMs = ms; }

    bool isAvailable() const override { return m_available; }
    QList<Volume> volumes() const override { return m_volumes; }

    void mount(const QString& id, VolumeDone done) override;
    void unlock(const QString& id, const QString& passphrase, VolumeDone done) override;
    void unmount(const QString& id, VolumeDone done) override;
    void eject(const QString& id, VolumeDone done) override;
    void powerOff(const QString& id, VolumeDone done) override;

private slots:
    void interfacesAdded(const QDBusMessage& message);
    void interfacesRemoved(const QDBusMessage& message);
    void propertiesChanged(const QDBusMessage& message);

private:
    void query();
    void scheduleUpdate();
    void update();
    void setAvailable(bool available);
    void logUnavailable(const QString& reason);
    // The calls that leave every file system of the volume's drive unmounted and locked.
    QList<QDBusMessage> releaseDriveSteps(const QString& driveId) const;
    QString driveOfVolume(const QString& id) const;
    void runSteps(QList<QDBusMessage> steps, VolumeDone done,
                  std::function<void(const QDBusMessage&, VolumeOutcome&)> finish = {});

    QDBusConnection m_bus;
    std::function<void(const QString&)> m_log;
    QDBusServiceWatcher* m_watcher = nullptr;
    UDisksObjects m_objects;
    QList<Volume> m_volumes;
    QTimer m_updateTimer;
    bool m_available = false;
    bool m_loggedUnavailable = false;
    int m_queryGeneration = 0;
    int m_queryTimeoutMs = kQueryTimeoutMs;
};

} // namespace pw::platform
