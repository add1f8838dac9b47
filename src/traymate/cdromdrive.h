#pragma once

#include "opticaldrive.h"

#include <QString>

namespace traymate {

// The system's optical drive, moved with the CD-ROM ioctls.
class CdromDrive : public OpticalDrive {
public:
    explicit CdromDrive(QString deviceDir = QStringLiteral("/dev"));

    void openDoor() override;
    void closeDoor() override;

    // /dev/cdrom when it exists, else the lowest-numbered srN; empty when
    // there is no optical drive. Looked up per command, as drives come and go.
    QString devicePath() const;

private:
    void send(unsigned long request);

    QString m_deviceDir;
};

} // namespace traymate
