/*
 * Drives an optical drive's door through its device node, which devicePath() looks up again on
 * every command. openDoor tries the disk service first, on the bus given at construction or else
 * the system bus, and falls back to the CDROMEJECT ioctl. closeDoor always uses the CDROMCLOSETRAY
 * ioctl. When no drive is found, or the device cannot be opened, the command does nothing and
 * reports nothing.
 */
#include "cdromdrive.h"

#include "common/filenames.h"
#include "udiskseject.h"

#include <QDir>
#include <QFileInfo>

#include <fcntl.h>
#include <linux/cdrom.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <limits>

namespace traymate {

CdromDrive::CdromDrive(QString deviceDir) : m_deviceDir(std::move(deviceDir)) {}

CdromDrive::CdromDrive(QString deviceDir, const QDBusConnection& serviceBus)
    : m_deviceDir(std::move(deviceDir)), m_serviceBus(serviceBus) {}

void CdromDrive::openDoor() {
    const QString path = devicePath();
    if (path.isEmpty())
        return;
    // A true result from the service ends the request; on false the ioctl eject is tried.
    if (ejectThroughDiskService(m_serviceBus ? *m_serviceBus : QDBusConnection::systemBus(), path))
        return;
    send(CDROMEJECT);
}

void CdromDrive::closeDoor() {
    send(CDROMCLOSETRAY);
}

QString CdromDrive::devicePath() const {
    const QDir dir(m_deviceDir);
    const QString link = dir.filePath(QStringLiteral("cdrom"));
    if (QFileInfo::exists(link))
        return link;

    QString best;
    int bestNumber = std::numeric_limits<int>::max();
    // QDir::System is needed because device nodes are not regular files. Names are compared by the
    // number after "sr", so sr2 beats sr10, and a name such as "srx" fails toInt and is skipped.
    const QStringList names = dir.entryList({QStringLiteral("sr*")}, QDir::System | QDir::Files);
    for (const QString& name : names) {
        bool ok = false;
        const int number = name.mid(2).toInt(&ok);
        if (ok && number >= 0 && number < bestNumber) {
            bestNumber = number;
            best = dir.filePath(name);
        }
    }
    return best;
}

void CdromDrive::send(unsigned long request) {
    const QString path = devicePath();
    if (path.isEmpty())
        return;
    // O_NONBLOCK lets the device open without a disc in it.
    const int fd = ::open(pw::common::bytesFromName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    ::ioctl(fd, request, 0);
    ::close(fd);
}

} // namespace traymate
