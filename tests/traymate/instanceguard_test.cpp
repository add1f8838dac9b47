/*
 * Tests InstanceGuard, which lets one holder at a time own a lock file. A second guard on the same
 * path is refused until the first releases. A lock left by a process that died is taken over. The
 * default path lies in XDG_RUNTIME_DIR.
 */
#include "instanceguard.h"

#include <QLockFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

using namespace traymate;

namespace {

TEST(InstanceGuard, SecondInstanceIsRefusedUntilTheFirstEnds) {
    QTemporaryDir dir;
    const QString path = dir.filePath("Traymate.lock");
    InstanceGuard first(path);
    InstanceGuard second(path);

    ASSERT_TRUE(first.tryAcquire());
    EXPECT_FALSE(second.tryAcquire());
    EXPECT_TRUE(first.tryAcquire()); // asking again keeps what it has

    first.release();
    EXPECT_TRUE(second.tryAcquire());
    EXPECT_FALSE(first.tryAcquire());
}

TEST(InstanceGuard, LockOfACrashedInstanceIsTakenOver) {
    QTemporaryDir dir;
    const QString path = dir.filePath("Traymate.lock");
    // The child takes the lock with QLockFile directly and leaves through _exit without unlocking,
    // so a lock file remains whose owner process no longer exists.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        QLockFile lock(path);
        _exit(lock.tryLock(0) ? 0 : 1);
        // no unlock: the process dies holding it, as after a crash
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_TRUE(QFile::exists(path));

    InstanceGuard guard(path);
    EXPECT_TRUE(guard.tryAcquire());
}

TEST(InstanceGuard, DefaultLockIsInTheUsersRuntimeFolder) {
    QTemporaryDir dir;
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray old = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir.path()));
    const QString path = InstanceGuard::defaultLockPath();
    // The old value is put back straight after the call, so the rest of the run sees the
    // environment as it was.
    qputenv("XDG_RUNTIME_DIR", old);
    EXPECT_EQ(path, dir.filePath("Traymate.lock"));
}

} // namespace
