#include "instanceguard.h"

#include <QDir>
#include <QStandardPaths>

namespace traymate {

InstanceGuard::InstanceGuard(const QString& lockPath) : m_lock(lockPath) {
    // A running instance keeps its lock however long it runs; only a lock
    // whose process is gone counts as stale.
    m_lock.setStaleLockTime(0);
}

QString InstanceGuard::defaultLockPath() {
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    return QDir(dir).filePath(QStringLiteral("Traymate.lock"));
}

bool InstanceGuard::tryAcquire() {
    return m_lock.isLocked() || m_lock.tryLock(0);
}

void InstanceGuard::release() {
    m_lock.unlock();
}

} // namespace traymate
