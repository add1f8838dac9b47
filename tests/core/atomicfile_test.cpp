// A replacement the disk cannot hold fails with the system's own reason and keeps the old file.
#include "common/filenames.h"
#include "core/atomicfile.h"
#include "core/platform/filesystem.h"
#include "support/testfiles.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace pw;
using pw::testing::readBytes;
using pw::testing::writeBytes;

namespace {

// Runs the replacement in a child process on a 64 KiB tmpfs of its own mount namespace, so
// the disk is really full. Nothing when the system lets the test mount nothing.
std::optional<std::pair<bool, QString>> replaceOnFullDisk(const QString& folder, const QByteArray& content) {
    int channel[2];
    if (::pipe(channel) != 0)
        return std::nullopt;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        const QByteArray where = QFile::encodeName(folder);
        bool mounted = ::unshare(CLONE_NEWNS) == 0;
        if (!mounted && ::unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0) {
            const QByteArray uid = "0 " + QByteArray::number(::getuid()) + " 1";
            writeBytes(QStringLiteral("/proc/self/setgroups"), "deny");
            writeBytes(QStringLiteral("/proc/self/uid_map"), uid);
            mounted = true;
        }
        mounted = mounted && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                  ::mount("pwfull", where.constData(), "tmpfs", 0, "size=64k") == 0;
        QByteArray answer = "-";
        if (mounted) {
            writeBytes(folder + QStringLiteral("/Config.cfg"), "old");
            QString error;
            const bool ok =
                core::writeFileAtomically(folder + QStringLiteral("/Config.cfg"), content, &error);
            const bool kept = readBytes(folder + QStringLiteral("/Config.cfg")) == "old" &&
                              QDir(folder).entryList(QDir::Files | QDir::Hidden).size() == 1;
            answer = QByteArray(ok ? "1" : "0") + (kept ? "k" : "x") + error.toUtf8();
        }
        (void)!::write(channel[1], answer.constData(), size_t(answer.size()));
        ::_exit(0);
    }
    ::close(channel[1]);
    QByteArray answer;
    char buffer[512];
    for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;)
        answer.append(buffer, n);
    ::close(channel[0]);
    ::waitpid(child, nullptr, 0);
    if (answer.size() < 2)
        return std::nullopt;
    if (answer[1] != 'k')
        ADD_FAILURE() << "the old file was not kept whole, or a scratch file was left";
    return std::make_pair(answer[0] == '1', QString::fromUtf8(answer.mid(2)));
}

} // namespace

TEST(AtomicFile, AFileNamedInGbkBytesIsReplacedKeepingItsPermissions) {
    QTemporaryDir dir;
    const QByteArray bytes = QFile::encodeName(dir.path()) + "/gbk_\xd6\xd0\xce\xc4.cfg";
    const int fd = ::open(bytes.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0640);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "old", 3), 3);
    ::close(fd);
    QString error;
    ASSERT_TRUE(core::writeFileAtomically(common::nameFromBytes(bytes), "new content", &error))
        << error.toStdString();
    struct stat st {};
    ASSERT_EQ(::stat(bytes.constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(st.st_size, 11);
    // Nothing else is left in the folder.
    int entries = 0;
    DIR* folder = ::opendir(QFile::encodeName(dir.path()).constData());
    ASSERT_TRUE(folder);
    while (const dirent* entry = ::readdir(folder))
        entries += entry->d_name[0] != '.';
    ::closedir(folder);
    EXPECT_EQ(entries, 1);
    ::unlink(bytes.constData());
}

TEST(AtomicFile, AFullDiskGivesTheSystemsReasonAndKeepsTheOldFile) {
    QTemporaryDir dir;
    const auto result = replaceOnFullDisk(dir.path(), QByteArray(200 * 1024, 'x'));
    if (!result)
        GTEST_SKIP() << "no tmpfs can be mounted here";
    EXPECT_FALSE(result->first);
    EXPECT_EQ(result->second, platform::systemErrorText(ENOSPC));
}

TEST(AtomicFile, AFileSizeLimitGivesTheSystemsReasonAndKeepsTheOldFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Config.cfg"));
    writeBytes(path, "old");
    QString error;
    bool ok = true;
    {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit saved{};
        getrlimit(RLIMIT_FSIZE, &saved);
        rlimit limit = saved;
        limit.rlim_cur = 64 * 1024;
        setrlimit(RLIMIT_FSIZE, &limit);
        ok = core::writeFileAtomically(path, QByteArray(200 * 1024, 'x'), &error);
        setrlimit(RLIMIT_FSIZE, &saved);
    }
    EXPECT_FALSE(ok);
    EXPECT_EQ(error, platform::systemErrorText(EFBIG));
    EXPECT_EQ(readBytes(path), "old");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Config.cfg"});
}
