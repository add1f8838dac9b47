// A file replaced whole: in one step, keeping its permissions and links, refusing what may not
// be replaced, in place only where the caller allows it. A replacement the disk cannot hold
// fails with the system's own reason and keeps the old file.
#include "common/atomicfile.h"
#include "common/filenames.h"
#include "core/platform/filesystem.h"
#include "core/platform/posix/posixfilesystem.h"
#include "support/faultyfilesystem.h"
#include "support/testfiles.h"

#include <QDir>
#include <QTemporaryDir>

#include <functional>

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

using Call = platform::PosixFileSystem::Call;

// Lists every entry, hidden and system ones included, sorted so that comparisons do not depend on
// directory order and a leftover dot-named scratch file shows up.
QStringList entries(const QString& folder) {
    QStringList names =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

// Returns the permission bits, setuid, setgid and sticky included, masked with 07777; it returns 0
// when stat fails, for example when the file is missing.
unsigned modeOf(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Returns the inode number, or 0 when the path does not exist. An unchanged inode after a write
// shows the file was written in place rather than replaced.
ino_t inodeOf(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

// Runs the replacement in a child process on a 64 KiB tmpfs of its own mount namespace, so
// the disk is really full. Nothing when the system lets the test mount nothing.
std::optional<std::pair<bool, QString>> replaceOnFullDisk(const QString& folder, const QByteArray& content) {
    // The child reports through this pipe, since its mount namespace and its result exist only in
    // that process.
    int channel[2];
    if (::pipe(channel) != 0)
        return std::nullopt;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        const QByteArray where = QFile::encodeName(folder);
        // First tries a private mount namespace directly. Without that privilege, it tries a new
        // user namespace whose mapped root may mount inside it.
        bool mounted = ::unshare(CLONE_NEWNS) == 0;
        if (!mounted && ::unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0) {
            // The uid_map line maps id 0 inside the namespace to the current uid outside it, a
            // range of one id.
            const QByteArray uid = "0 " + QByteArray::number(::getuid()) + " 1";
            writeBytes(QStringLiteral("/proc/self/setgroups"), "deny");
            writeBytes(QStringLiteral("/proc/self/uid_map"), uid);
            mounted = true;
        }
        // Making / recursively private keeps the new mount from reaching the parent's namespace;
        // then a 64 KiB tmpfs is mounted over the test folder.
        mounted = mounted && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                  ::mount("pwfull", where.constData(), "tmpfs", 0, "size=64k") == 0;
        // "-" means nothing could be mounted. Otherwise the answer is '1' or '0' for the write's
        // result, then 'k' or 'x' for whether the old file survived alone, then the error text in
        // UTF-8.
        QByteArray answer = "-";
        if (mounted) {
            writeBytes(folder + QStringLiteral("/Config.cfg"), "old");
            QString error;
            const bool ok =
                common::writeFileAtomically(folder + QStringLiteral("/Config.cfg"), content, &error);
            const bool kept = readBytes(folder + QStringLiteral("/Config.cfg")) == "old" &&
                              QDir(folder).entryList(QDir::Files | QDir::Hidden).size() == 1;
            answer = QByteArray(ok ? "1" : "0") + (kept ? "k" : "x") + error.toUtf8();
        }
        (void)!::write(channel[1], answer.constData(), size_t(answer.size()));
        ::_exit(0);
    }
    ::close(channel[1]);
    // Reads until end of file, which comes once the child exits and its write end closes.
    QByteArray answer;
    char buffer[512];
    for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;)
        answer.append(buffer, n);
    ::close(channel[0]);
    ::waitpid(child, nullptr, 0);
    // Fewer than two bytes, as with the "-" answer or a child that wrote nothing, means no full
    // disk could be set up, so the caller skips.
    if (answer.size() < 2)
        return std::nullopt;
    if (answer[1] != 'k')
        ADD_FAILURE() << "the old file was not kept whole, or a scratch file was left";
    // For example an answer of "0k" followed by a reason gives false paired with that reason.
    return std::make_pair(answer[0] == '1', QString::fromUtf8(answer.mid(2)));
}

} // namespace

TEST(AtomicFile, AFileNamedInGbkBytesIsReplacedKeepingItsPermissions) {
    QTemporaryDir dir;
    // The name's bytes are given directly, and nameFromBytes must lead the writer back to these
    // same bytes; the file is created with mode 0640.
    const QByteArray bytes = QFile::encodeName(dir.path()) + "/gbk_\xd6\xd0\xce\xc4.cfg";
    const int fd = ::open(bytes.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0640);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "old", 3), 3);
    ::close(fd);
    QString error;
    ASSERT_TRUE(common::writeFileAtomically(common::nameFromBytes(bytes), "new content", &error))
        << error.toStdString();
    struct stat st {};
    ASSERT_EQ(::stat(bytes.constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    // 11 is the length of "new content", so the whole replacement arrived.
    EXPECT_EQ(st.st_size, 11);
    // Nothing else is left in the folder.
    int entries = 0;
    // Reads the folder by bytes and counts names that do not start with a dot.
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
    // 200 KiB cannot fit on the 64 KiB tmpfs.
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
        // Ignoring SIGXFSZ makes a write past the size limit fail with EFBIG instead of killing
        // the process.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit saved{};
        getrlimit(RLIMIT_FSIZE, &saved);
        rlimit limit = saved;
        // A 64 KiB soft limit is well under the 200 KiB written; the saved limits are restored
        // right after the write.
        limit.rlim_cur = 64 * 1024;
        setrlimit(RLIMIT_FSIZE, &limit);
        ok = common::writeFileAtomically(path, QByteArray(200 * 1024, 'x'), &error);
        setrlimit(RLIMIT_FSIZE, &saved);
    }
    EXPECT_FALSE(ok);
    EXPECT_EQ(error, platform::systemErrorText(EFBIG));
    EXPECT_EQ(readBytes(path), "old");
    // Only the original file remains, so the scratch file was removed after the failure.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Config.cfg"});
}

TEST(AtomicFile, TheOldFileStaysWholeUntilTheNewOneTakesItsNameInOneStep) {
    // refused names the file-system call that fails every time with errorNumber; steps is what is
    // done with the writer; kept is the content expected afterwards.
    struct Case {
        const char* name;
        std::optional<Call> refused;
        std::function<bool(common::AtomicFileWriter&)> steps;
        QByteArray kept;
        int errorNumber;
    };
    // Runs open, then a write of "new", then the given last step, stopping at the first step that
    // returns false.
    const auto writeThen = [](std::function<bool(common::AtomicFileWriter&)> last) {
        return
            [last](common::AtomicFileWriter& file) { return file.open() && file.write("new") && last(file); };
    };
    // Commit after cancel fails with EBADF and keeps the old file; a writer dropped without commit
    // keeps it with no error; a refused rename gives EIO; a refused create gives ENOSPC.
    const std::vector<Case> cases = {
        {"committed", {}, writeThen([](auto& file) { return file.commit(); }), "new", 0},
        {"cancelled",
         {},
         writeThen([](auto& file) {
             file.cancel();
             return file.commit();
         }),
         "old",
         EBADF},
        {"dropped uncommitted", {}, writeThen([](auto&) { return false; }), "old", 0},
        {"rename refused", Call::Rename, writeThen([](auto& file) { return file.commit(); }), "old", EIO},
        {"hidden file refused", Call::Create, writeThen([](auto& file) { return file.commit(); }), "old",
         ENOSPC},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("file"));
        writeBytes(path, "old");
        pw::testing::FaultyFileSystem fileSystem;
        if (c.refused)
            fileSystem.failAll(*c.refused, c.errorNumber);
        QString error;
        {
            common::AtomicFileWriter file(path, common::InPlace::Refused, fileSystem);
            // steps returns true only in the case where the new content reaches the file.
            EXPECT_EQ(c.steps(file), c.kept == "new");
            // The error is read inside the block, before the writer is destroyed.
            error = file.errorString();
        }
        EXPECT_EQ(readBytes(path), c.kept);
        EXPECT_EQ(error, c.errorNumber ? platform::systemErrorText(c.errorNumber) : QString());
        // After the writer is destroyed only "file" remains, so no scratch file survives a commit,
        // a cancel, a drop or a failure.
        EXPECT_EQ(entries(dir.path()), QStringList{"file"});
    }
}

TEST(AtomicFile, ContentWrittenAroundTheBufferArrivesWholeAndInOrder) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big"));
    // Two large pieces, 1536 KiB and 900 KiB, sit between two short ones.
    const QByteArray pieces[] = {"head", QByteArray(1536 << 10, 'b'), QByteArray(900 << 10, 'c'), "tail"};
    common::AtomicFileWriter file(path);
    ASSERT_TRUE(file.open());
    for (const QByteArray& piece : pieces)
        ASSERT_TRUE(file.write(piece));
    // What is written through the descriptor comes after what was buffered.
    ASSERT_EQ(::write(file.fd(), "!", 1), 1);
    ASSERT_TRUE(file.commit()) << file.errorString().toStdString();
    // Expected bytes: the four pieces in order, then the "!" written through the descriptor.
    EXPECT_EQ(readBytes(path), pieces[0] + pieces[1] + pieces[2] + pieces[3] + "!");
}

TEST(AtomicFile, AnExistingFileKeepsItsPermissionsAndANewOneGetsThoseOfAnyNewFile) {
    struct Case {
        // existing is the mode of a file already there, or none when the write must create the
        // file.
        std::optional<unsigned> existing;
        mode_t umask;
        unsigned expected;
    };
    // Existing modes are kept whatever the umask. A new file gets 0666 less the umask: 027 gives
    // 0640, 002 gives 0664, and 077 gives 0600.
    const Case cases[] = {
        {0640, 022, 0640}, {0600, 022, 0600}, {0755, 077, 0755}, {0604, 0, 0604},
        {{}, 027, 0640},   {{}, 002, 0664},   {{}, 077, 0600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::oct << c.existing.value_or(0) << " umask " << c.umask);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("file"));
        if (c.existing) {
            writeBytes(path, "old");
            ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), *c.existing), 0);
        }
        // The umask is process-wide, so it is set only around the one write and restored right
        // after.
        const mode_t saved = ::umask(c.umask);
        QString error;
        const bool ok = common::writeFileAtomically(path, "new", &error);
        ::umask(saved);
        ASSERT_TRUE(ok) << error.toStdString();
        EXPECT_EQ(modeOf(path), c.expected);
    }
}

TEST(AtomicFile, ALinkStaysALinkAndTheFileItLeadsToGetsTheContent) {
    struct Case {
        const char* name;
        QString linkText;   // relative to the folder, or absolute when it starts with "/"
        const char* target; // the file the content must reach, in the folder
        bool targetExists;
    };
    // "/" stands for the target's absolute path, "sub/../target" passes through a subfolder, and
    // "made" names a file the write must create.
    const Case cases[] = {
        {"absolute link", "/", "target", true},
        {"relative link", "sub/../target", "target", true},
        {"link to nothing yet", "made", "made", false},
        {"absolute link to nothing yet", "/", "made", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        QDir(dir.path()).mkdir(QStringLiteral("sub"));
        const QString target = dir.filePath(QString::fromLatin1(c.target));
        if (c.targetExists)
            writeBytes(target, "old");
        // In the "/" cases the link holds the target's absolute path.
        const QString linkText = c.linkText == "/" ? target : c.linkText;
        const QString link = dir.filePath(QStringLiteral("link"));
        ASSERT_EQ(::symlink(QFile::encodeName(linkText).constData(), QFile::encodeName(link).constData()), 0);
        QString error;
        ASSERT_TRUE(common::writeFileAtomically(link, "new", &error)) << error.toStdString();
        EXPECT_EQ(readBytes(target), "new");
        // The link still resolves to the same target, so the writer replaced the file behind the
        // link, not the link itself.
        EXPECT_EQ(QFile::symLinkTarget(link), QFileInfo(target).absoluteFilePath());
        struct stat named {};
        ASSERT_EQ(::lstat(QFile::encodeName(link).constData(), &named), 0);
        EXPECT_TRUE(S_ISLNK(named.st_mode));
        QStringList expected{QString::fromLatin1(c.target), "link", "sub"};
        expected.sort();
        // Only the target, the link and sub remain: no scratch file and no second copy.
        EXPECT_EQ(entries(dir.path()), expected);
    }
}

TEST(AtomicFile, AReadOnlyFileOrAFolderUnderTheNameIsRefusedWithTheSystemsReason) {
    struct Case {
        const char* name;
        std::function<void(const QString& path)> make;
        int errorNumber;
    };
    // Mode 0444 gives write permission to no one.
    const auto readOnly = [](const QString& path) {
        writeBytes(path, "old");
        ::chmod(QFile::encodeName(path).constData(), 0444);
    };
    const Case cases[] = {
        {"read-only file", readOnly, EACCES},
        {"link to a read-only file",
         [&](const QString& path) {
             // The link's relative text "file.real" resolves inside the temporary folder.
             readOnly(path + QStringLiteral(".real"));
             EXPECT_EQ(::symlink("file.real", QFile::encodeName(path).constData()), 0);
         },
         EACCES},
        {"folder", [](const QString& path) { QDir().mkdir(path); }, EISDIR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("file"));
        c.make(path);
        const QStringList before = entries(dir.path());
        QString error;
        EXPECT_FALSE(common::writeFileAtomically(path, "new", &error));
        EXPECT_EQ(error, platform::systemErrorText(c.errorNumber));
        // The write neither adds nor removes any entry in the folder.
        EXPECT_EQ(entries(dir.path()), before);
        // Only the read-only cases have file bytes to check; the folder case has none.
        if (c.errorNumber == EACCES) {
            EXPECT_EQ(readBytes(path), "old");
        }
    }
}

TEST(AtomicFile, AFolderThatTakesNoNewFileIsWrittenInPlaceOnlyWhereTheCallerAllows) {
    struct Case {
        const char* name;
        common::InPlace inPlace;
        std::optional<QByteArray> old;
        bool ok;
        QByteArray after;
    };
    // "allowed" writes into the existing file. "refused" keeps the file and fails. With no file at
    // all, there is nothing to write in place, so that case fails too.
    const Case cases[] = {
        {"allowed", common::InPlace::Allowed, QByteArray("old content"), true, "new"},
        {"refused", common::InPlace::Refused, QByteArray("old content"), false, "old content"},
        {"allowed but no file to write", common::InPlace::Allowed, {}, false, "<none>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("page.htm"));
        if (c.old) {
            writeBytes(path, *c.old);
            ::chmod(QFile::encodeName(path).constData(), 0640);
        }
        // The inode is 0 when there is no file; otherwise it is the existing file's inode, which
        // an in-place write keeps.
        const ino_t inode = inodeOf(path);
        pw::testing::FaultyFileSystem closedFolder;
        // Every create fails with EACCES, as in a folder that takes no new file.
        closedFolder.failAll(Call::Create, EACCES);
        common::AtomicFileWriter file(path, c.inPlace, closedFolder);
        EXPECT_EQ(file.open() && file.write("new") && file.commit(), c.ok);
        // Each failure reports EACCES, the reason from the refused create.
        EXPECT_EQ(file.errorString(), c.ok ? QString() : platform::systemErrorText(EACCES));
        EXPECT_EQ(QFile::exists(path) ? readBytes(path) : QByteArray("<none>"), c.after);
        EXPECT_EQ(inodeOf(path), inode);
        if (c.old) {
            EXPECT_EQ(modeOf(path), 0640u);
        }
    }
}

TEST(AtomicFile, AFileInAFolderClosedByItsPermissionsIsWrittenInPlaceWhenAllowed) {
    // The superuser ignores folder permissions, so for root this case is covered only by the
    // refusing file system.
    if (::geteuid() == 0)
        GTEST_SKIP() << "the superuser writes into any folder; the refusing file system covers this";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("page.htm"));
    writeBytes(path, "old content");
    ::chmod(QFile::encodeName(dir.path()).constData(), 0555);
    QString refused;
    QString allowed;
    // The default refuses in-place writing, so this call fails; the next call passes
    // InPlace::Allowed and writes into the existing file.
    EXPECT_FALSE(common::writeFileAtomically(path, "new", &refused));
    EXPECT_TRUE(common::writeFileAtomically(path, "new", &allowed, common::InPlace::Allowed));
    ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
    EXPECT_EQ(refused, platform::systemErrorText(EACCES));
    EXPECT_EQ(allowed, QString());
    // The content changed even though the folder took no new file.
    EXPECT_EQ(readBytes(path), "new");
}
