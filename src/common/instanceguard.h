#pragma once

#include <QString>

namespace pw::common {

// Tells whether another instance of a program runs for the same user, and marks this one
// as running. The lock belongs to the process: a crashed or killed instance frees it at once.
// Several instances may hold it together (the main program can be told to allow that); a
// program that allows only one ends when otherInstanceRunning() says so.
class InstanceGuard {
public:
    // lockPath: a per-user file; by default the running program's own, see defaultLockPath().
    explicit InstanceGuard(QString lockPath = defaultLockPath());
    ~InstanceGuard();
    InstanceGuard(const InstanceGuard&) = delete;
    InstanceGuard& operator=(const InstanceGuard&) = delete;

    // Checks for others and then registers this instance; while registered, calling it again
    // changes nothing.
    void registerInstance();
    // Whether another instance was running when this one registered.
    bool otherInstanceRunning() const { return m_otherRunning; }
    // Asks again now (another instance may have started or ended since).
    bool otherInstanceRunningNow() const;
    QString lockPath() const { return m_lockPath; }
    // This instance no longer counts as running, so a new one may start before this process ends.
    void release();

    // The lock of the program named by QCoreApplication::applicationName().
    static QString defaultLockPath();
    // In the user's runtime folder (else the temporary folder), one per program, user and
    // display, so two desktop sessions of one user each run their own instance.
    static QString lockPathFor(const QString& program);
    // The display this process shows its windows on, as a file-name part: the Wayland display
    // when there is one, else the X display without its screen number, else "nodisplay".
    static QString displayKey();

private:
    QString m_lockPath;
    int m_fd = -1;
    bool m_otherRunning = false;
};

} // namespace pw::common
