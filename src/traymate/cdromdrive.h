#pragma once

#include "opticaldrive.h"

#include <QDBusConnection>
#include <QString>

#include <optional>

namespace traymate {

// The system's optical drive. The door opens through the system's disk service where there
// is one (it unmounts the disc first), else with the CD-ROM ioctls, which also close it.
class CdromDrive : public OpticalDrive {
public:
    explicit CdromDrive(QString deviceDir = QStringLiteral("/dev"));
    // The disk service on this bus rather than on the system bus.
    CdromDrive(QString deviceDir, const QDBusConnection& serviceBus);

    void openDoor() override;
    void closeDoor() override;

    // /dev/cdrom when it exists, else the lowest-numbered srN; empty when
    // there is no optical drive. Looked up per command, as drives come and go.
    QString devicePath() const;

private:
    void send(unsigned long request);

    QString m_deviceDir;
    std::optional<QDBusConnection> m_serviceBus;
};

} // namespace traymate
