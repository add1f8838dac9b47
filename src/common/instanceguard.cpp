#include "instanceguard.h"

#include "common/filenames.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace pw::common {

// Every running instance holds a shared lock on one file; an exclusive lock can be taken
// only when no other instance holds one.
InstanceGuard::InstanceGuard(QString lockPath) : m_lockPath(std::move(lockPath)) {}

InstanceGuard::~InstanceGuard() {
    release();
}

QString InstanceGuard::defaultLockPath() {
    return lockPathFor(QCoreApplication::applicationName());
}

QString InstanceGuard::lockPathFor(const QString& program) {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    const QString name = program.isEmpty() ? QStringLiteral("program") : program.toLower();
    return folder + QStringLiteral("/%1-%2-%3.instance").arg(name).arg(::getuid()).arg(displayKey());
}

QString InstanceGuard::displayKey() {
    QString display = qEnvironmentVariable("WAYLAND_DISPLAY");
    if (display.isEmpty()) {
        display = qEnvironmentVariable("DISPLAY");
        // ":0" and ":0.0" are one display.
        static const QRegularExpression screenNumber(QStringLiteral("(:\\d+)\\.\\d+$"));
        display.replace(screenNumber, QStringLiteral("\\1"));
    }
    if (display.isEmpty())
        return QStringLiteral("nodisplay");
    for (QChar& c : display) {
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('.') && c != QLatin1Char('-'))
            c = QLatin1Char('_');
    }
    return display;
}

void InstanceGuard::registerInstance() {
    if (m_fd >= 0)
        return;
    m_fd = ::open(common::bytesFromName(m_lockPath).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_fd < 0)
        return;
    m_otherRunning = ::flock(m_fd, LOCK_EX | LOCK_NB) != 0;
    ::flock(m_fd, LOCK_SH);
}

bool InstanceGuard::otherInstanceRunningNow() const {
    if (m_fd < 0)
        return false;
    // A second description of the same file competes with our own shared lock like a
    // stranger would, so release ours while asking.
    const int probe = ::open(common::bytesFromName(m_lockPath).constData(), O_RDWR | O_CLOEXEC);
    if (probe < 0)
        return false;
    ::flock(m_fd, LOCK_UN);
    const bool others = ::flock(probe, LOCK_EX | LOCK_NB) != 0;
    ::close(probe);
    ::flock(m_fd, LOCK_SH);
    return others;
}

void InstanceGuard::release() {
    if (m_fd < 0)
        return;
    ::close(m_fd);
    m_fd = -1;
}

} // namespace pw::common
