#pragma once

#include <QLockFile>
#include <QString>

namespace traymate {

// One running Traymate per user: the first instance holds a lock file for as
// long as it runs. A lock left behind by a crashed instance is taken over.
class InstanceGuard {
public:
    explicit InstanceGuard(const QString& lockPath);

    // The per-user lock in the runtime folder ($XDG_RUNTIME_DIR).
    static QString defaultLockPath();

    // False when another living instance holds the lock.
    bool tryAcquire();
    void release();

private:
    QLockFile m_lock;
};

} // namespace traymate
