#pragma once

#include <QString>

namespace pw::core {

// Tells whether another instance of the program runs for the same user, and marks this
// one as running. The lock belongs to the process: a crashed or killed instance frees it.
class InstanceGuard {
public:
    // lockPath: a per-user file, by default in the user's runtime folder.
    explicit InstanceGuard(QString lockPath = defaultLockPath());
    ~InstanceGuard();
    InstanceGuard(const InstanceGuard&) = delete;
    InstanceGuard& operator=(const InstanceGuard&) = delete;

    // Checks for others and then registers this instance. Call once.
    void registerInstance();
    // Whether another instance was running when this one registered.
    bool otherInstanceRunning() const { return m_otherRunning; }
    // Asks again now (another instance may have started or ended since).
    bool otherInstanceRunningNow() const;

    static QString defaultLockPath();

private:
    QString m_lockPath;
    int m_fd = -1;
    bool m_otherRunning = false;
};

} // namespace pw::core
