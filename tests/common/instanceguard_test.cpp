/*
 * Tests InstanceGuard, a lock file that tells a new instance whether another one is running. A
 * guard is built on a lock path and registered, then asked through otherInstanceRunning() and, for
 * a fresh answer, otherInstanceRunningNow(). Destruction or release() gives the lock up, and a
 * process that dies holding it no longer counts. lockPathFor builds the path in XDG_RUNTIME_DIR
 * from the program name, the user id and displayKey(), so separate programs and separate displays
 * get separate locks. ScopedEnvironment sets the variables these depend on for one scope.
 */
#include "common/instanceguard.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

#include <csignal>

#include <sys/wait.h>
#include <unistd.h>

using pw::common::InstanceGuard;

namespace {

// Sets a variable (empty text unsets it) for one scope.
class ScopedEnvironment {
public:
    // Records whether the variable was set, and its value, before changing it, so the destructor
    // can restore an unset variable as unset.
    ScopedEnvironment(const char* name, const QByteArray& value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name)) {
        if (value.isEmpty())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    // Nested scopes on one name undo in reverse order, so each restores the value the enclosing
    // scope had set.
    ~ScopedEnvironment() {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    // Kept as a pointer, so the name must outlive the object; every use passes a literal.
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

TEST(InstanceGuard, SeesOtherInstancesUntilTheyEnd) {
    QTemporaryDir dir;
    const QString lock = dir.filePath(QStringLiteral("program.instance"));
    // Held in a unique_ptr so it can be destroyed midway, at reset().
    auto first = std::make_unique<InstanceGuard>(lock);
    first->registerInstance();
    EXPECT_FALSE(first->otherInstanceRunning());

    InstanceGuard second(lock);
    second.registerInstance();
    EXPECT_TRUE(second.otherInstanceRunning());
    EXPECT_TRUE(second.otherInstanceRunningNow());
    // The first guard found no other instance when it registered. otherInstanceRunningNow asks
    // again and sees the second.
    EXPECT_TRUE(first->otherInstanceRunningNow());

    first.reset();
    // Destroying the first guard gives up its hold.
    EXPECT_FALSE(second.otherInstanceRunningNow());
    InstanceGuard third(lock);
    third.registerInstance();
    EXPECT_TRUE(third.otherInstanceRunning()) << "the second one still runs";
}

TEST(InstanceGuard, ReleaseLetsTheNextInstanceStartAtOnce) {
    QTemporaryDir dir;
    const QString lock = dir.filePath(QStringLiteral("program.instance"));
    InstanceGuard first(lock);
    first.registerInstance();
    // release() gives up the lock while the guard object still exists.
    first.release();

    InstanceGuard next(lock);
    next.registerInstance();
    EXPECT_FALSE(next.otherInstanceRunning());
}

// Another process, as a second start of the program would be: it holds the lock until it
// is told to stop, or dies holding it.
TEST(InstanceGuard, AnotherProcessCountsWhileItLivesAndNotAfterItIsKilled) {
    QTemporaryDir dir;
    const QString lock = dir.filePath(QStringLiteral("program.instance"));
    // The pipe makes the parent wait until the child has registered, so the checks below never run
    // before the child holds the lock.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child registers, reports 'y' if it saw no other instance, then pause() waits for a
    // signal. _exit leaves without running the destructors and handlers copied from the test
    // process.
    if (child == 0) {
        InstanceGuard guard(lock);
        guard.registerInstance();
        const char ok = guard.otherInstanceRunning() ? 'n' : 'y';
        (void)!::write(ready[1], &ok, 1);
        ::pause();
        ::_exit(0);
    }
    // The child never ends by itself; whatever this test finds, it goes.
    struct Reaper {
        pid_t pid;
        // Kills and reaps the child whenever the test leaves this scope, including an ASSERT's
        // early return. Setting pid to 0 disarms it.
        ~Reaper() {
            if (pid > 0) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, nullptr, 0);
            }
        }
    } reaper{child};
    char answer = 0;
    ASSERT_EQ(::read(ready[0], &answer, 1), 1);
    ::close(ready[0]);
    ::close(ready[1]);
    EXPECT_EQ(answer, 'y') << "the child was the first instance";

    {
        // Inner scope, so this guard is gone before the child is killed and only the child's lock
        // is left.
        InstanceGuard here(lock);
        here.registerInstance();
        EXPECT_TRUE(here.otherInstanceRunning());
    }

    ::kill(child, SIGKILL);
    // Waiting for the child ensures it has ended before the lock is checked again.
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    reaper.pid = 0;
    // The file still exists, so the lock is judged by more than the file being there.
    ASSERT_TRUE(QFile::exists(lock)) << "the lock file stays behind, as after a crash";
    InstanceGuard after(lock);
    after.registerInstance();
    EXPECT_FALSE(after.otherInstanceRunning());
}

TEST(InstanceGuard, EachProgramHasItsOwnLockInTheUsersRuntimeFolder) {
    QTemporaryDir dir;
    // Owner-only access, like a real per-user runtime folder.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const ScopedEnvironment runtime("XDG_RUNTIME_DIR", QFile::encodeName(dir.path()));
    // Wayland is unset so that DISPLAY ":7" alone decides the key "_7".
    const ScopedEnvironment wayland("WAYLAND_DISPLAY", {});
    const ScopedEnvironment x11("DISPLAY", ":7");
    const QString traymate = InstanceGuard::lockPathFor(QStringLiteral("Traymate"));
    const QString pathwick = InstanceGuard::lockPathFor(QStringLiteral("Pathwick"));

    // Path form: lower-case program name, user id and display key, then .instance, in the runtime
    // folder.
    EXPECT_EQ(traymate, dir.filePath(QStringLiteral("traymate-%1-_7.instance").arg(::getuid())));
    EXPECT_EQ(pathwick, dir.filePath(QStringLiteral("pathwick-%1-_7.instance").arg(::getuid())));

    // A running Traymate does not make the main program think it is running already.
    InstanceGuard tray(traymate);
    tray.registerInstance();
    InstanceGuard main(pathwick);
    main.registerInstance();
    EXPECT_FALSE(main.otherInstanceRunning());
}

// Two desktop sessions of one user (two displays) each run their own instance; one display
// written two ways is one session.
TEST(InstanceGuard, OneInstancePerDisplay) {
    struct Case {
        const char* wayland;
        const char* x11;
        const char* key;
    };
    // ":0" and ":0.0" give one key, so a screen number does not split a session. A Wayland name
    // wins over DISPLAY, and no display gives "nodisplay". ':' and '/' become '_', so a DISPLAY
    // holding slashes cannot lead the lock path out of the runtime folder.
    const Case cases[] = {
        {"", ":0", "_0"},
        {"", ":0.0", "_0"},
        {"", ":1", "_1"},
        {"", "localhost:10.0", "localhost_10"},
        {"wayland-0", ":0", "wayland-0"},
        {"", "", "nodisplay"},
        {"", "../../etc/x:3", ".._.._etc_x_3"},
    };
    for (const Case& c : cases) {
        // An empty text unsets the variable, as ScopedEnvironment does.
        const ScopedEnvironment wayland("WAYLAND_DISPLAY", c.wayland);
        const ScopedEnvironment x11("DISPLAY", c.x11);
        EXPECT_EQ(InstanceGuard::displayKey(), QString::fromLatin1(c.key)) << c.wayland << " " << c.x11;
    }

    QTemporaryDir dir;
    const ScopedEnvironment runtime("XDG_RUNTIME_DIR", QFile::encodeName(dir.path()));
    const ScopedEnvironment wayland("WAYLAND_DISPLAY", {});
    QString first;
    {
        const ScopedEnvironment x11("DISPLAY", ":0");
        first = InstanceGuard::lockPathFor(QStringLiteral("Pathwick"));
    }
    const ScopedEnvironment x11("DISPLAY", ":1");
    InstanceGuard onFirst(first);
    onFirst.registerInstance();
    InstanceGuard onSecond(InstanceGuard::lockPathFor(QStringLiteral("Pathwick")));
    onSecond.registerInstance();
    EXPECT_FALSE(onSecond.otherInstanceRunning());
}

} // namespace
