// POSIX/Linux implementation of the platform file system.

#include "posixfilesystem.h"
#include "common/typenames.h"

#include "common/fileio.h"
#include "common/filenames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QStorageInfo>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <linux/limits.h>
#include <linux/magic.h>
#include <linux/msdos_fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace pw::platform {

namespace {

constexpr char kDosAttribName[] = "user.DOSATTRIB";
constexpr int kStoredBits = AttrHidden | AttrSystem | AttrArchive;

QByteArray nativePath(const QString& path) {
    return common::bytesFromName(QDir::toNativeSeparators(path));
}

OpResult errnoFailure(int err = errno) {
    return OpResult::failure(systemErrorText(err));
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : m_fd(fd) {}
    ~FileDescriptor() { reset(); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    int release() {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    void reset(int fd = -1) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd;
};

// The local wall-clock time with its offset. Qt's own local-time conversion asks the system
// for the zone file on every call, which made reading the times of many files several times
// slower than reading the files' facts; localtime_r reads the zone once.
QDateTime localTime(const struct statx_timestamp& ts) {
    const time_t seconds = static_cast<time_t>(ts.tv_sec);
    struct tm local {};
    if (!::localtime_r(&seconds, &local))
        return QDateTime::fromMSecsSinceEpoch(ts.tv_sec * 1000LL + ts.tv_nsec / 1000000);
    return QDateTime(
        QDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday),
        QTime(local.tm_hour, local.tm_min, std::min(local.tm_sec, 59), int(ts.tv_nsec / 1000000)),
        Qt::OffsetFromUTC, int(local.tm_gmtoff));
}

bool isFatVolume(const QByteArray& path) {
    struct statfs fs {};
    return ::statfs(path.constData(), &fs) == 0 && fs.f_type == MSDOS_SUPER_MAGIC;
}

int fatToAttributes(__u32 fat) {
    int a = 0;
    if (fat & ATTR_HIDDEN)
        a |= AttrHidden;
    if (fat & ATTR_SYS)
        a |= AttrSystem;
    if (fat & ATTR_ARCH)
        a |= AttrArchive;
    return a;
}

// The stored hidden, system and archive bits: FAT keeps them in the directory entry,
// other file systems in an extended attribute holding "0x" hex text.
int storedBits(const QByteArray& path, bool onFatVolume) {
    if (onFatVolume) {
        FileDescriptor fd(::open(path.constData(), O_RDONLY | O_CLOEXEC));
        __u32 fat = 0;
        if (fd.valid() && ::ioctl(fd.get(), FAT_IOCTL_GET_ATTRIBUTES, &fat) == 0)
            return fatToAttributes(fat);
        return 0;
    }
    char buffer[64];
    const ssize_t n = ::getxattr(path.constData(), kDosAttribName, buffer, sizeof buffer - 1);
    if (n <= 0)
        return 0;
    buffer[n] = '\0';
    bool ok = false;
    const int value = QByteArray(buffer, n).trimmed().toInt(&ok, 0);
    return ok ? value & kStoredBits : 0;
}

int storedBits(const QByteArray& path) {
    return storedBits(path, isFatVolume(path));
}

OpResult storeBits(const QByteArray& path, int bits) {
    if (isFatVolume(path)) {
        FileDescriptor fd(::open(path.constData(), O_RDONLY | O_CLOEXEC));
        if (!fd.valid())
            return errnoFailure();
        __u32 fat = 0;
        if (::ioctl(fd.get(), FAT_IOCTL_GET_ATTRIBUTES, &fat) != 0)
            return errnoFailure();
        fat &= ~static_cast<__u32>(ATTR_HIDDEN | ATTR_SYS | ATTR_ARCH);
        if (bits & AttrHidden)
            fat |= ATTR_HIDDEN;
        if (bits & AttrSystem)
            fat |= ATTR_SYS;
        if (bits & AttrArchive)
            fat |= ATTR_ARCH;
        if (::ioctl(fd.get(), FAT_IOCTL_SET_ATTRIBUTES, &fat) != 0)
            return errnoFailure();
        return OpResult::success();
    }
    if (bits == 0) {
        if (::removexattr(path.constData(), kDosAttribName) != 0 && errno != ENODATA && errno != ENOTSUP)
            return errnoFailure();
        return OpResult::success();
    }
    const QByteArray text = "0x" + QByteArray::number(bits, 16);
    if (::setxattr(path.constData(), kDosAttribName, text.constData(), text.size(), 0) != 0)
        return errnoFailure();
    return OpResult::success();
}

bool startsWithDot(const QString& path) {
    const QStringView name = QStringView(path).mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    return name.startsWith(QLatin1Char('.')) && name != QLatin1String(".") && name != QLatin1String("..");
}

QString parentOf(const QString& path) {
    QString p = QDir::cleanPath(path);
    if (p == QLatin1String("/") || p.isEmpty())
        return QString();
    const qsizetype slash = p.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return QString();
    return slash == 0 ? QStringLiteral("/") : p.left(slash);
}

// The attributes that the mode and the name tell, without the stored bits.
int modeAttributes(unsigned mode, const QString& path) {
    int a = 0;
    if (S_ISDIR(mode))
        a |= AttrDirectory;
    if (!(mode & S_IWUSR))
        a |= AttrReadOnly;
    if (startsWithDot(path))
        a |= AttrHidden;
    return a;
}

// Qt's type database reaches a file by the UTF-8 form of its path, which misses a name kept
// in other bytes: such a file is matched by its name and by its content read through a
// descriptor of its own.
QString typeDescription(const QString& path, unsigned mode) {
    static const QMimeDatabase mimeDatabase;
    if (!common::holdsRawBytes(path))
        return common::chineseTypeName(mimeDatabase.mimeTypeForFile(path));
    if (S_ISDIR(mode))
        return common::chineseTypeName(mimeDatabase.mimeTypeForName(QStringLiteral("inode/directory")));
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    if (S_ISREG(mode)) {
        const int fd = common::openRegularFileBytes(nativePath(path).constData(), O_RDONLY | O_NOCTTY);
        QFile file;
        if (fd >= 0 && file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
            return common::chineseTypeName(mimeDatabase.mimeTypeForFileNameAndData(name, &file));
        if (fd >= 0)
            ::close(fd);
    }
    return common::chineseTypeName(mimeDatabase.mimeTypeForFileNameAndData(name, QByteArray()));
}

unsigned statxMask(int parts) {
    return (parts & FactCreated) ? STATX_BASIC_STATS | STATX_BTIME : STATX_BASIC_STATS;
}

// The facts of one entry from its statx result. `path` may be the bare name when neither the
// type nor the names are asked for; `storedBits` is called for the attributes only.
template <typename StoredBits>
FileFacts factsFrom(const struct statx& sx, int parts, const QString& path, StoredBits&& storedBits) {
    FileFacts facts;
    if ((parts & FactCreated) && (sx.stx_mask & STATX_BTIME))
        facts.created = localTime(sx.stx_btime);
    if (parts & FactModified)
        facts.modified = localTime(sx.stx_mtime);
    if (parts & FactAccessed)
        facts.accessed = localTime(sx.stx_atime);
    facts.size = static_cast<qint64>(sx.stx_size);
    if (parts & FactType)
        facts.typeDescription = typeDescription(path, sx.stx_mode);
    if (parts & FactNames) {
        const QFileInfo info(path);
        facts.shortName = info.fileName();
        facts.shortPath = info.absoluteFilePath();
        facts.parentFolder = parentOf(info.absoluteFilePath());
    }
    if (parts & FactAttributes)
        facts.attributes = modeAttributes(sx.stx_mode, path) | storedBits();
    return facts;
}

// Entries of one open folder: statx by the entry's name relative to the folder. The stored
// attribute bits are read by path, since Linux has no call that reads an extended
// attribute relative to a folder.
class PosixFolderReader : public FolderReader {
public:
    explicit PosixFolderReader(const QString& folder)
        : m_folder(folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/')),
          m_nativeFolder(nativePath(m_folder)),
          m_fd(::open(m_nativeFolder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC)),
          m_openError(m_fd.valid() ? 0 : errno) {}

    std::optional<FileFacts> factsOf(const QString& name, int parts, QString* error) override {
        if (!m_fd.valid()) {
            if (error)
                *error = systemErrorText(m_openError);
            return std::nullopt;
        }
        const QByteArray nativeName = common::bytesFromName(name);
        struct statx sx {};
        if (name.isEmpty() || ::statx(m_fd.get(), nativeName.constData(), 0, statxMask(parts), &sx) != 0) {
            if (error)
                *error = systemErrorText(name.isEmpty() ? ENOENT : errno);
            return std::nullopt;
        }
        // Only the type and the names need the whole path; the hidden bit looks at the name.
        const bool needsPath = parts & (FactType | FactNames);
        return factsFrom(sx, parts, needsPath ? m_folder + name : name, [&] {
            if (!m_onFat)
                m_onFat = isFatVolume(m_nativeFolder);
            return storedBits(m_nativeFolder + nativeName, *m_onFat);
        });
    }

private:
    QString m_folder;
    QByteArray m_nativeFolder;
    FileDescriptor m_fd;
    int m_openError;
    std::optional<bool> m_onFat;
};

// A partial copy's name. A later copy into the folder removes what a killed run left under
// such a name, so nothing else may ever be put under one.
constexpr char kCopyMarker[] = ".pwcopy-";
// From this size a copy is written into a file without a name until it is whole.
constexpr off_t kUnnamedCopyFrom = 1 << 20;
// Walks of a tree hold a folder open per level down to here, then go by whole paths, so a
// deep tree cannot use up the process's descriptors.
constexpr int kOpenFoldersMax = 64;
// A file or folder on its way to a new letter case: the user's own, never removed.
constexpr char kCaseMarker[] = ".pwcase-";

QByteArray temporarySibling(const QByteArray& target, const char* marker) {
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray dir = slash < 0 ? QByteArray() : target.left(slash + 1);
    // Shortened so that a long target name still leaves room for the marker.
    const QByteArray name = (slash < 0 ? target : target.mid(slash + 1)).left(NAME_MAX - 24);
    return dir + "." + name + marker + QByteArray::number(QRandomGenerator::global()->generate(), 16);
}

// ".name.pwcopy-" and up to eight hex digits, as temporarySibling makes them.
bool isCopyLeftoverName(const char* name) {
    const QByteArray text(name);
    const qsizetype marker = text.lastIndexOf(kCopyMarker);
    if (!text.startsWith('.') || marker < 2)
        return false;
    const QByteArray digits = text.mid(marker + qsizetype(sizeof kCopyMarker) - 1);
    if (digits.isEmpty() || digits.size() > 8)
        return false;
    return std::all_of(digits.begin(), digits.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// A run's staging folder: the marker and up to eight hex digits.
constexpr char kStageMarker[] = ".pwstage-";

bool isStageLeftoverName(const char* name) {
    const QByteArray text(name);
    if (!text.startsWith(kStageMarker))
        return false;
    const QByteArray digits = text.mid(qsizetype(sizeof kStageMarker) - 1);
    return !digits.isEmpty() && digits.size() <= 8 && std::all_of(digits.begin(), digits.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
    });
}

// The names a staging folder gives its files.
bool isStagedName(const char* name) {
    return *name && std::all_of(name, name + std::strlen(name), [](char c) { return c >= '0' && c <= '9'; });
}

bool sameFile(const QByteArray& a, const QByteArray& b) {
    struct stat sa {
    }, sb{};
    return ::lstat(a.constData(), &sa) == 0 && ::lstat(b.constData(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

bool sameInode(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// NFS, some FUSE volumes and older kernels answer a rename with flags this way.
bool refusesRenameFlags(int err) {
    return err == EINVAL || err == ENOSYS || err == EOPNOTSUPP;
}

bool refusesHardLinks(int err) {
    return err == EPERM || err == EOPNOTSUPP || err == ENOSYS || err == EMLINK;
}

// The entries of a folder, without "." and "..".
bool listNames(const QByteArray& folder, std::vector<QByteArray>& names) {
    DIR* dir = ::opendir(folder.constData());
    if (!dir)
        return false;
    while (dirent* entry = ::readdir(dir)) {
        const char* n = entry->d_name;
        if (std::strcmp(n, ".") != 0 && std::strcmp(n, "..") != 0)
            names.emplace_back(n);
    }
    ::closedir(dir);
    return true;
}

// The path without its last name: "." for a bare relative name, empty once nothing is left.
QByteArray parentText(QByteArray path) {
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    if (path == "/" || path == "." || path.isEmpty())
        return {};
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return ".";
    return slash == 0 ? QByteArray("/") : path.left(slash);
}

// True when the folder is `path` itself or one of the folders above it. The walk goes up
// through the real parents from the nearest existing part of the path, so neither ".." nor a
// symbolic link in the text can hide that a copy would land inside its own source.
bool holdsPath(const struct stat& folder, QByteArray path) {
    FileDescriptor current(::open(path.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    while (!current.valid()) {
        path = parentText(path);
        if (path.isEmpty())
            return false;
        current.reset(::open(path.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    }
    struct stat here {};
    if (::fstat(current.get(), &here) != 0)
        return false;
    while (!sameInode(here, folder)) {
        FileDescriptor parent(::openat(current.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
        struct stat above {};
        if (!parent.valid() || ::fstat(parent.get(), &above) != 0 || sameInode(above, here))
            return false;
        current.reset(parent.release());
        here = above;
    }
    return true;
}

// What a folder walk already knows of a file it copies, so that it is not asked again.
struct KnownEntry {
    bool regular = false;      // the source, not followed, was a regular file
    bool targetAbsent = false; // nothing, not even a link, had the target's name
};

} // namespace

// A run's hidden folders for its small copies, one per target folder (a tree's copy uses the
// one of the folder it goes into), each locked while the run lives: the lock tells them from
// the leftovers of a run that was killed, which the next copy into the folder removes.
class CopyStaging {
public:
    CopyStaging() = default;
    CopyStaging(const CopyStaging&) = delete;
    CopyStaging& operator=(const CopyStaging&) = delete;
    ~CopyStaging() {
        for (auto& [folder, stage] : m_stages) {
            if (stage.fd < 0)
                continue;
            ::rmdir(stage.path.constData());
            ::close(stage.fd);
        }
    }

private:
    friend class PosixDiskOps;
    struct Stage {
        QByteArray path;
        int fd = -1;
        quint64 next = 0;
        bool unusable = false;
    };
    std::map<QByteArray, Stage> m_stages;
};

std::shared_ptr<CopyStaging> newCopyStaging() {
    return std::make_shared<CopyStaging>();
}

// The recursive and fallback work of PosixFileSystem. Every call that changes the disk goes
// through one of the gated wrappers, so a refusal reaches the middle of a walk as well.
// Temporary files and the undo of a failed move are cleaned with plain calls: those touch
// only what this code created.
class PosixDiskOps {
public:
    using Call = PosixFileSystem::Call;

    // work belongs to the call that makes these operations and outlives them.
    explicit PosixDiskOps(PosixFileSystem& fs, const WorkContext& work = noWork()) : m_fs(fs), m_work(work) {}

    // A copy of one file asked for as such may go through the run's staging folder.
    void allowStaging() { m_mayStage = true; }

    int rename(const QByteArray& from, const QByteArray& to, unsigned flags) {
        return refused(Call::Rename, flags)
                   ? -1
                   : ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), flags);
    }
    int link(const QByteArray& from, const QByteArray& to) {
        return refused(Call::Link) ? -1 : ::link(from.constData(), to.constData());
    }
    int symlink(const QByteArray& target, const QByteArray& path) {
        return refused(Call::Symlink) ? -1 : ::symlink(target.constData(), path.constData());
    }
    int unlink(const QByteArray& path) { return refused(Call::Unlink) ? -1 : ::unlink(path.constData()); }
    int mkdir(const QByteArray& path, mode_t mode) {
        return refused(Call::Mkdir) ? -1 : ::mkdir(path.constData(), mode);
    }
    int rmdir(const QByteArray& path) { return refused(Call::Rmdir) ? -1 : ::rmdir(path.constData()); }
    ssize_t write(int fd, const char* data, size_t size) {
        return refused(Call::Write) ? -1 : ::write(fd, data, size);
    }

    // Puts `from` at the free name `to`; 0 or the errno. Where the volume knows no
    // RENAME_NOREPLACE, a file is hard-linked (which fails on a taken name) and a folder is
    // renamed onto an empty folder made exclusively for it (a rename replaces only an empty
    // folder, so one filled meanwhile stops it).
    int placeNoReplace(const QByteArray& from, const QByteArray& to) {
        if (rename(from, to, RENAME_NOREPLACE) == 0)
            return 0;
        if (!refusesRenameFlags(errno))
            return errno;
        struct stat st {};
        if (::lstat(from.constData(), &st) != 0)
            return errno;
        if (S_ISDIR(st.st_mode)) {
            if (mkdir(to, 0700) != 0)
                return errno;
            if (rename(from, to, 0) != 0) {
                const int err = errno;
                ::rmdir(to.constData());
                return err;
            }
            return 0;
        }
        if (link(from, to) == 0) {
            if (unlink(from) == 0)
                return 0;
            const int err = errno;
            ::unlink(to.constData());
            return err;
        }
        if (!refusesHardLinks(errno))
            return errno;
        // No hard links either: claim the name with an empty file of our own, then put the
        // file over that, but only while the name still holds that empty file: one that
        // another program put there meanwhile is not ours to replace.
        FileDescriptor claim(::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        if (!claim.valid())
            return errno;
        struct stat claimed {};
        struct stat named {};
        if (::fstat(claim.get(), &claimed) != 0) {
            const int err = errno;
            ::unlink(to.constData());
            return err;
        }
        if (::lstat(to.constData(), &named) != 0 || named.st_dev != claimed.st_dev ||
            named.st_ino != claimed.st_ino || named.st_size != 0)
            return EEXIST;
        claim.reset();
        if (rename(from, to, 0) != 0) {
            const int err = errno;
            ::unlink(to.constData());
            return err;
        }
        return 0;
    }

    OpResult renameNoReplace(const QString& from, const QString& to) {
        const QByteArray src = nativePath(from);
        const QByteArray dst = nativePath(to);
        if (src == dst)
            return OpResult::success();
        struct stat source {};
        if (::lstat(src.constData(), &source) != 0)
            return errnoFailure();
        if (S_ISDIR(source.st_mode) && holdsPath(source, dst))
            return OpResult::failure(QObject::tr("不能将文件夹移动到它自身或它的子文件夹中"));
        const int err = placeNoReplace(src, dst);
        if (err == 0)
            return OpResult::success();
        if (err == EEXIST && from.compare(to, Qt::CaseInsensitive) == 0 && sameFile(src, dst)) {
            // A change of letter case on a volume that ignores case: go through a free name.
            const QByteArray temp = temporarySibling(src, kCaseMarker);
            if (const int first = placeNoReplace(src, temp))
                return errnoFailure(first);
            if (const int second = placeNoReplace(temp, dst)) {
                placeNoReplace(temp, src);
                return errnoFailure(second);
            }
            return OpResult::success();
        }
        if (err == EXDEV)
            return moveAcrossVolumes(src, dst);
        return errnoFailure(err);
    }

    OpResult copyFile(const QByteArray& from, const QByteArray& to, bool replace, KnownEntry known = {}) {
        if (cancelRequested())
            return errnoFailure(ECANCELED);
        if (refused(Call::Copy))
            return errnoFailure();
        struct stat source {};
        if (!known.regular) {
            if (::stat(from.constData(), &source) != 0)
                return errnoFailure();
            if (S_ISDIR(source.st_mode))
                return errnoFailure(EISDIR);
            // A pipe or device would block the copy or never end.
            if (!S_ISREG(source.st_mode))
                return errnoFailure(EOPNOTSUPP);
        }
        // Opened again only as a regular file: it may have been swapped since the stat. An
        // entry of a tree is copied as it is: one that became a link meanwhile is not followed.
        FileDescriptor in(common::openRegularFileBytes(from.constData(),
                                                       O_RDONLY | (known.regular ? O_NOFOLLOW : 0), &source));
        if (!in.valid())
            return errnoFailure(errno == EINVAL || errno == EISDIR || errno == ELOOP ? EOPNOTSUPP : errno);

        // A small file that is not to replace anything finds a taken name when it is put in
        // place, which refuses it as this look would: the look is spared for every file of a
        // batch that meets no clash.
        const bool clashFoundLate = !replace && source.st_size < kUnnamedCopyFrom;
        struct stat target {};
        if (!known.targetAbsent && !clashFoundLate && ::stat(to.constData(), &target) == 0) {
            if (sameInode(source, target))
                return OpResult::failure(QObject::tr("不能将文件复制到它自身"));
            if (OpResult r = checkReplaceable(target, replace); !r)
                return r;
        }

        // Written where no one sees it, then put in place in one step: the target is never
        // seen half-written, and a failed copy leaves an existing target untouched. Where the
        // volume can hold a file without a name, a copy that is killed leaves nothing behind.
        QByteArray folder = parentText(to);
        if (folder.isEmpty())
            folder = "/";
        sweepLeftovers(folder);
        // A small file is over in a moment and costs less under a name of its own; what a kill
        // could leave of one is swept at the next copy into its folder.
        FileDescriptor unnamed(source.st_size >= kUnnamedCopyFrom ? openUnnamed(folder) : -1);
        if (unnamed.valid()) {
            OpResult copied = copyContent(in.get(), unnamed.get(), source, from);
            int linkError = 0;
            if (copied)
                copied = linkInPlace(unnamed.get(), to, replace, &linkError);
            if (::close(unnamed.release()) != 0 && copied)
                copied = errnoFailure();
            // A volume that takes no links (nor, without /proc, this process's link of a
            // descriptor) gets the copy again under a hidden name.
            if (!refusesHardLinks(linkError))
                return copied;
            if (::lseek(in.get(), 0, SEEK_SET) != 0)
                return errnoFailure();
        }
        // Elsewhere it has a hidden name in the run's locked staging folder or, without one,
        // beside the target, locked while it is written: the lock tells a running copy from the
        // leftover of one that was killed.
        const QByteArray stageFolder = !m_treeTarget.isEmpty() ? m_treeTarget
                                       : m_mayStage            ? folder
                                                               : QByteArray();
        for (bool mayStage = !stageFolder.isEmpty();; mayStage = false) {
            QByteArray temp = mayStage ? stagedName(stageFolder) : QByteArray();
            const bool staged = !temp.isEmpty();
            if (!staged)
                temp = temporarySibling(to, kCopyMarker);
            FileDescriptor out(::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
            if (!out.valid())
                return errnoFailure();
            if (!staged)
                ::flock(out.get(), LOCK_EX | LOCK_NB);
            OpResult copied = copyContent(in.get(), out.get(), source, from);
            // Some network volumes tell of a failed write only here, before the target is touched.
            if (::close(out.release()) != 0 && copied)
                copied = errnoFailure();
            if (copied) {
                const int err = replace ? (rename(temp, to, 0) == 0 ? 0 : errno) : placeNoReplace(temp, to);
                if (err == EXDEV && staged) {
                    // A volume mounted inside the tree: the copy goes beside its target instead.
                    ::unlink(temp.constData());
                    if (::lseek(in.get(), 0, SEEK_SET) != 0)
                        return errnoFailure();
                    continue;
                }
                copied = err == 0 ? OpResult::success() : errnoFailure(err);
            }
            if (!copied) {
                ::unlink(temp.constData());
                if (clashFoundLate && ::stat(to.constData(), &target) == 0 && sameInode(source, target))
                    return OpResult::failure(QObject::tr("不能将文件复制到它自身"));
            }
            return copied;
        }
    }

    // A free name in the run's staging folder for `folder`, made at the first need; empty
    // where the run has none or the folder cannot hold one.
    QByteArray stagedName(const QByteArray& folder) {
        CopyStaging* staging = m_work.staging ? m_work.staging.get() : m_ownStaging.get();
        if (!staging)
            return {};
        CopyStaging::Stage& stage = staging->m_stages[folder];
        if (stage.unusable)
            return {};
        if (stage.fd < 0) {
            sweepLeftovers(folder);
            const QByteArray path = (folder.endsWith('/') ? folder : folder + '/') + kStageMarker +
                                    QByteArray::number(QRandomGenerator::global()->generate(), 16);
            // Made with plain calls, as the temporary files are: only this run's own.
            stage.unusable = ::mkdir(path.constData(), 0700) != 0;
            if (stage.unusable)
                return {};
            stage.fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (stage.fd < 0 || ::flock(stage.fd, LOCK_EX | LOCK_NB) != 0) {
                if (stage.fd >= 0)
                    ::close(stage.fd);
                stage.fd = -1;
                ::rmdir(path.constData());
                stage.unusable = true;
                return {};
            }
            stage.path = path;
        }
        return stage.path + '/' + QByteArray::number(++stage.next);
    }

    OpResult copyFolder(const QString& from, const QString& to, bool replace) {
        const QByteArray src = nativePath(from);
        const QByteArray dst = nativePath(to);
        struct stat source {};
        if (::stat(src.constData(), &source) != 0)
            return errnoFailure();
        if (!S_ISDIR(source.st_mode))
            return errnoFailure(ENOTDIR);
        if (holdsPath(source, dst))
            return OpResult::failure(QObject::tr("不能将文件夹复制到它自身或它的子文件夹中"));
        // The tree's small files are written in one staging folder beside it.
        m_treeTarget = parentText(dst);
        if (m_treeTarget.isEmpty())
            m_treeTarget = "/";
        if (!m_work.staging)
            m_ownStaging = std::make_unique<CopyStaging>();
        return copyDirectory(src, dst, source, replace, nullptr);
    }

    OpResult removeFile(const QByteArray& path) {
        return unlink(path) == 0 ? OpResult::success() : errnoFailure();
    }

    OpResult removeFolder(const QByteArray& path) {
        struct stat st {};
        if (::lstat(path.constData(), &st) != 0)
            return errnoFailure();
        if (S_ISLNK(st.st_mode)) {
            // A link that stands for a folder goes; the folder it points to stays.
            if (::stat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
                return errnoFailure(ENOTDIR);
            return removeFile(path);
        }
        if (!S_ISDIR(st.st_mode))
            return errnoFailure(ENOTDIR);
        if (OpResult r = refuseReadOnly(path); !r)
            return r;
        return removeTree(path, nullptr, true, true);
    }

    OpResult putInPlace(const QByteArray& temp, const QByteArray& to, bool replace) {
        if (replace)
            return rename(temp, to, 0) == 0 ? OpResult::success() : errnoFailure();
        const int err = placeNoReplace(temp, to);
        return err == 0 ? OpResult::success() : errnoFailure(err);
    }

    OpResult makeFolder(const QByteArray& path) {
        return mkdir(path, 0777) == 0 ? OpResult::success() : errnoFailure();
    }

    OpResult makeLink(const QByteArray& linkTarget, const QByteArray& path) {
        return symlink(linkTarget, path) == 0 ? OpResult::success() : errnoFailure();
    }

    OpResult scrubFile(const QByteArray& path, ScrubKind* kind) {
        if (kind)
            *kind = ScrubKind::NameOnly;
        struct stat named {};
        if (::lstat(path.constData(), &named) != 0)
            return errnoFailure();
        if (S_ISDIR(named.st_mode))
            return errnoFailure(EISDIR);
        // The data of a link's target, or of a file that other names still hold, is not
        // what the user asked to destroy: only this name goes.
        if (!S_ISREG(named.st_mode) || named.st_nlink > 1)
            return removeFile(path);
        if (!(named.st_mode & S_IWUSR)) {
            // A refused change needs no report of its own: the open below fails with the reason.
            [[maybe_unused]] const int changed = ::fchmodat(
                AT_FDCWD, path.constData(), (named.st_mode & 07777) | S_IWUSR, AT_SYMLINK_NOFOLLOW);
        }
        FileDescriptor fd(::open(path.constData(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (!fd.valid())
            return errnoFailure();
        struct stat opened {};
        if (::fstat(fd.get(), &opened) != 0)
            return errnoFailure();
        if (!sameInode(named, opened) || !S_ISREG(opened.st_mode) || opened.st_nlink > 1)
            return errnoFailure(EAGAIN); // swapped meanwhile: touch nothing
        if (OpResult r = overwrite(fd.get(), opened, path); !r)
            return r;
        if (refused(Call::Truncate) || ::ftruncate(fd.get(), 0) != 0 || ::fsync(fd.get()) != 0)
            return errnoFailure();
        fd.reset();
        // The name itself may tell something: it goes under a random one.
        const qsizetype slash = path.lastIndexOf('/');
        const QByteArray folder = slash < 0 ? QByteArray() : path.left(slash + 1);
        QByteArray hidden = folder + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
        if (placeNoReplace(path, hidden) != 0)
            hidden = path;
        if (unlink(hidden) != 0) {
            const int err = errno;
            if (hidden != path)
                placeNoReplace(hidden, path);
            return errnoFailure(err);
        }
        if (kind)
            *kind = ScrubKind::Overwritten;
        return OpResult::success();
    }

private:
    // A new file in the folder that has no name until it is linked in; -1 where the volume
    // cannot hold one (FAT, NFS, older kernels).
    int openUnnamed(const QByteArray& folder) {
        if (refused(Call::Unnamed))
            return -1;
        return ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    }

    // Gives the unnamed file the name `to`; 0 or -1 with errno. A link never replaces a name.
    int linkUnnamed(int fd, const QByteArray& to) {
        if (refused(Call::Link))
            return -1;
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
        if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, to.constData(), AT_SYMLINK_FOLLOW) == 0)
            return 0;
        if (errno != ENOENT)
            return -1;
        // Without /proc, a privileged process can still link the descriptor itself.
        return ::linkat(fd, "", AT_FDCWD, to.constData(), AT_EMPTY_PATH);
    }

    // linkError gets the errno of a link that failed, so that a refused link is told from a
    // failure once the file has its name.
    OpResult linkInPlace(int fd, const QByteArray& to, bool replace, int* linkError) {
        // A link cannot replace: with replace the name it gets is renamed over the target at once.
        const QByteArray name = replace ? temporarySibling(to, kCopyMarker) : to;
        if (linkUnnamed(fd, name) != 0) {
            *linkError = errno;
            return errnoFailure(*linkError);
        }
        if (!replace)
            return OpResult::success();
        const QByteArray& temp = name;
        if (rename(temp, to, 0) != 0) {
            const int err = errno;
            ::unlink(temp.constData());
            return errnoFailure(err);
        }
        return OpResult::success();
    }

    // Removes the partial copies that a killed run left in the folder: regular files of ours
    // under the copy marker that no running copy holds locked. Looked for once per folder in a run.
    void sweepLeftovers(const QByteArray& folder) {
        {
            const std::lock_guard<std::mutex> guard(m_fs.m_sweptLock);
            // A bound on what a long run remembers; a folder forgotten is merely looked at again.
            if (m_fs.m_swept.size() > 10000)
                m_fs.m_swept.clear();
            if (!m_fs.m_swept.insert(folder).second)
                return;
        }
        FileDescriptor dirFd(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!dirFd.valid())
            return;
        std::vector<QByteArray> names;
        FileDescriptor listed(::dup(dirFd.get()));
        DIR* dir = listed.valid() ? ::fdopendir(listed.get()) : nullptr;
        if (!dir)
            return;
        listed.release(); // closed with dir
        std::vector<QByteArray> stages;
        while (dirent* entry = ::readdir(dir)) {
            if (isCopyLeftoverName(entry->d_name))
                names.emplace_back(entry->d_name);
            else if (isStageLeftoverName(entry->d_name))
                stages.emplace_back(entry->d_name);
        }
        ::closedir(dir);
        for (const QByteArray& name : stages)
            sweepStage(dirFd.get(), name);
        for (const QByteArray& name : names) {
            FileDescriptor fd(
                ::openat(dirFd.get(), name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
            struct stat opened {};
            struct stat named {};
            if (!fd.valid() || ::fstat(fd.get(), &opened) != 0 || !S_ISREG(opened.st_mode) ||
                opened.st_uid != ::geteuid() || opened.st_nlink != 1 ||
                ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
                continue;
            if (::fstatat(dirFd.get(), name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
                sameInode(opened, named))
                ::unlinkat(dirFd.get(), name.constData(), 0);
        }
    }

    // A staging folder that no running copy holds locked: its files and then itself go. Only
    // what it holds under the names a staging folder gives is removed.
    static void sweepStage(int dirFd, const QByteArray& name) {
        FileDescriptor stage(
            ::openat(dirFd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat st {};
        if (!stage.valid() || ::fstat(stage.get(), &st) != 0 || st.st_uid != ::geteuid() ||
            ::flock(stage.get(), LOCK_EX | LOCK_NB) != 0)
            return;
        std::vector<QByteArray> files;
        FileDescriptor listed(::dup(stage.get()));
        DIR* dir = listed.valid() ? ::fdopendir(listed.get()) : nullptr;
        if (!dir)
            return;
        listed.release(); // closed with dir
        while (dirent* entry = ::readdir(dir)) {
            if (isStagedName(entry->d_name))
                files.emplace_back(entry->d_name);
        }
        ::closedir(dir);
        for (const QByteArray& file : files) {
            struct stat named {};
            if (::fstatat(stage.get(), file.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISREG(named.st_mode) && named.st_nlink == 1)
                ::unlinkat(stage.get(), file.constData(), 0);
        }
        ::unlinkat(dirFd, name.constData(), AT_REMOVEDIR);
    }

    bool refused(Call call, unsigned flags = 0) {
        const int err = m_fs.refusal(call, flags);
        if (err == 0)
            return false;
        errno = err;
        return true;
    }

    // One pass of zeros over every block the file holds, flushed to the device.
    OpResult overwrite(int fd, const struct stat& st, const QByteArray& name) {
        const ProgressHandler& progress = progressHandler();
        const QString shown = progress ? common::nameFromBytes(name) : QString();
        const qint64 block = st.st_blksize > 0 ? st.st_blksize : 4096;
        const qint64 total = (st.st_size + block - 1) / block * block;
        if (progress)
            progress(shown, 0, total);
        static const std::vector<char> zeros(1 << 20, 0);
        qint64 done = 0;
        while (done < total) {
            const size_t size = static_cast<size_t>(std::min<qint64>(total - done, zeros.size()));
            const ssize_t put = write(fd, zeros.data(), size);
            if (put < 0) {
                if (errno == EINTR)
                    continue;
                return errnoFailure();
            }
            done += put;
            if (progress)
                progress(shown, done, total);
        }
        if (::fdatasync(fd) != 0)
            return errnoFailure();
        return OpResult::success();
    }

    static OpResult checkReplaceable(const struct stat& target, bool replace) {
        if (!replace)
            return errnoFailure(EEXIST);
        if (S_ISDIR(target.st_mode))
            return errnoFailure(EISDIR);
        if (!(target.st_mode & S_IWUSR))
            return errnoFailure(EACCES);
        return OpResult::success();
    }

    // Copies bytes, permission bits, the stored attribute bits and the times from an open
    // source to an open new file. The kernel does the copying where it can: a reflink shares
    // the blocks (btrfs, xfs), copy_file_range copies inside the kernel or the storage; a
    // plain read and write loop is the fallback.
    OpResult copyContent(int in, int out, const struct stat& source, const QByteArray& name) {
        const ProgressHandler& progress = progressHandler();
        const qint64 total = source.st_size;
        const QString shown = progress ? common::nameFromBytes(name) : QString();
        if (progress)
            progress(shown, 0, total);
        // Each call is to end within a few milliseconds, so that a cancel is seen soon: a disk
        // that cannot keep up holds a writer back in proportion to what it wrote, so the
        // chunks shrink while the calls take long and grow again while they are quick.
        static constexpr size_t kMinChunk = 64 << 10;
        static constexpr size_t kMaxChunk = 8 << 20;
        constexpr size_t kBuffer = 1 << 20;
        size_t chunk = 1 << 20;
        const auto paced = [&chunk](std::chrono::steady_clock::time_point started) {
            const auto took = std::chrono::steady_clock::now() - started;
            if (took > std::chrono::milliseconds(20))
                chunk = std::max(kMinChunk, chunk / 4);
            else if (took < std::chrono::milliseconds(5))
                chunk = std::min(kMaxChunk, chunk * 2);
        };
        qint64 done = 0;
        bool finished = false;
        if (total > 0 && m_fs.m_noCloneFrom.load(std::memory_order_relaxed) != source.st_dev) {
            if (refused(Call::Write))
                return errnoFailure();
            finished = ::ioctl(out, FICLONE, in) == 0;
            // Refused by the volume itself (not for this pair of files or volumes): so it is
            // for every file on it.
            if (!finished && errno == EOPNOTSUPP)
                m_fs.m_noCloneFrom.store(source.st_dev, std::memory_order_relaxed);
            if (finished && progress)
                progress(shown, total, total);
        }
        bool inKernel = true;
        std::vector<char> buffer;
        while (!finished) {
            // The caller removes what this file got so far; one with all its bytes is finished.
            if (done < total && cancelRequested())
                return errnoFailure(ECANCELED);
            ssize_t got = 0;
            if (inKernel) {
                if (refused(Call::Write))
                    return errnoFailure();
                const auto started = std::chrono::steady_clock::now();
                got = ::copy_file_range(in, nullptr, out, nullptr, chunk, 0);
                if (got < 0 && errno == EINTR)
                    continue;
                paced(started);
                // Some volumes refuse it, and some pseudo files claim to be empty to it.
                const bool unsupported = got < 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS ||
                                                     errno == EOPNOTSUPP || errno == EBADF);
                if (done == 0 && (unsupported || got == 0)) {
                    inKernel = false;
                    continue;
                }
                if (got < 0)
                    return errnoFailure();
            } else {
                if (buffer.empty())
                    buffer.resize(kBuffer);
                const auto started = std::chrono::steady_clock::now();
                got = ::read(in, buffer.data(), std::min(chunk, kBuffer));
                if (got < 0) {
                    if (errno == EINTR)
                        continue;
                    return errnoFailure();
                }
                ssize_t put = 0;
                while (put < got) {
                    const ssize_t n = write(out, buffer.data() + put, got - put);
                    if (n < 0) {
                        if (errno == EINTR)
                            continue;
                        return errnoFailure();
                    }
                    put += n;
                }
                paced(started);
            }
            if (got == 0)
                break;
            done += got;
            if (progress)
                progress(shown, done, std::max(total, done));
            // A small file's size, all copied: the call that would find its end is spared.
            if (done == total && total < kUnnamedCopyFrom)
                break;
        }
        char attr[64];
        const ssize_t n = ::fgetxattr(in, kDosAttribName, attr, sizeof attr);
        if (n > 0)
            ::fsetxattr(out, kDosAttribName, attr, n, 0);
        ::fchmod(out, source.st_mode & 07777);
        const struct timespec times[2] = {source.st_atim, source.st_mtim};
        ::futimens(out, times);
        return OpResult::success();
    }

    OpResult copyLink(const QByteArray& from, const QByteArray& to, bool replace) {
        if (cancelRequested())
            return errnoFailure(ECANCELED);
        char target[PATH_MAX];
        const ssize_t n = ::readlink(from.constData(), target, sizeof target - 1);
        if (n < 0)
            return errnoFailure();
        struct stat existing {};
        if (::lstat(to.constData(), &existing) == 0) {
            if (OpResult r = checkReplaceable(existing, replace); !r)
                return r;
        }
        const QByteArray temp = temporarySibling(to, kCopyMarker);
        if (symlink(QByteArray(target, n), temp) != 0)
            return errnoFailure();
        OpResult placed = putInPlace(temp, to, replace);
        if (!placed)
            ::unlink(temp.constData());
        return placed;
    }

    // One entry of a tree, as it is: a link stays a link. With resume, an entry already at
    // the target that matches the source (a file of the same bytes, a link to the same place)
    // counts as copied; any other one is a clash.
    // In a folder the copy has just made (freshFolder), nothing has the target's name: the
    // look for it is spared, and nothing that appears meanwhile is replaced.
    OpResult copyEntry(const QByteArray& from, const QByteArray& to, bool replace,
                       std::vector<QByteArray>* created, bool resume = false, bool freshFolder = false) {
        struct stat st {};
        if (::lstat(from.constData(), &st) != 0)
            return errnoFailure();
        if (freshFolder)
            replace = resume = false;
        if (S_ISDIR(st.st_mode))
            return copyDirectory(from, to, st, replace, created, resume);
        struct stat existing {};
        const bool existed = !freshFolder && ::lstat(to.constData(), &existing) == 0;
        const bool absent = freshFolder || (!existed && errno == ENOENT);
        if (existed && resume)
            return sameEntryContent(from, st, to, existing) ? OpResult::success() : errnoFailure(EEXIST);
        OpResult r = S_ISLNK(st.st_mode) ? copyLink(from, to, replace)
                                         : copyFile(from, to, replace, {S_ISREG(st.st_mode), absent});
        if (r && created && !existed)
            created->push_back(to);
        return r;
    }

    OpResult copyDirectory(const QByteArray& from, const QByteArray& to, const struct stat& st, bool replace,
                           std::vector<QByteArray>* created, bool resume = false) {
        const bool made = mkdir(to, (st.st_mode & 07777) | S_IRWXU) == 0;
        if (made) {
            if (created)
                created->push_back(to);
        } else {
            if (errno != EEXIST)
                return errnoFailure();
            struct stat existing {};
            if (::stat(to.constData(), &existing) != 0 || !S_ISDIR(existing.st_mode))
                return errnoFailure(ENOTDIR);
        }
        std::vector<QByteArray> names;
        if (!listNames(from, names))
            return errnoFailure();
        for (const QByteArray& name : names) {
            if (cancelRequested())
                return errnoFailure(ECANCELED);
            OpResult r = copyEntry(from + "/" + name, to + "/" + name, replace, created, resume, made);
            if (!r)
                return r;
        }
        // A folder that was there before keeps its own permissions.
        if (made)
            ::chmod(to.constData(), st.st_mode & 07777);
        return OpResult::success();
    }

    // A folder that is read-only or holds anything read-only is not removed without being
    // forced, as on Windows: the kernel never stops root, so the attribute is checked here,
    // for the whole tree before anything of it goes.
    static OpResult refuseReadOnly(const QByteArray& folder) {
        return findReadOnly(AT_FDCWD, folder, folder, 0);
    }

    // The entry `name` of the open folder dirFd, and what it holds. Each name is looked up in
    // its own folder, not down the whole path again; `path` names the entry in a message, and
    // reaches it from a depth where no more folders are held open.
    static OpResult findReadOnly(int dirFd, const QByteArray& name, const QByteArray& path, int depth) {
        struct stat st {};
        if (::fstatat(dirFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return errnoFailure();
        if (S_ISLNK(st.st_mode))
            return OpResult::success();
        if (!(st.st_mode & S_IWUSR))
            return readOnlyFailure(path);
        if (!S_ISDIR(st.st_mode))
            return OpResult::success();
        std::vector<QByteArray> names;
        FileDescriptor folder(openFolderAt(dirFd, name));
        if (!folder.valid() || !listNamesOf(folder.get(), names))
            return errnoFailure();
        const bool deep = depth >= kOpenFoldersMax;
        if (deep)
            folder.reset();
        for (const QByteArray& child : names) {
            const QByteArray childPath = path + '/' + child;
            OpResult r = deep ? findReadOnly(AT_FDCWD, childPath, childPath, depth + 1)
                              : findReadOnly(folder.get(), child, childPath, depth + 1);
            if (!r)
                return r;
        }
        return OpResult::success();
    }

    // A folder below dirFd, opened for listing and for the *at calls on its entries; one that
    // became a link since it was looked at is not followed.
    static int openFolderAt(int dirFd, const QByteArray& name) {
        return ::openat(dirFd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    }

    // The entries of an open folder, without "." and ".."; the descriptor stays open.
    static bool listNamesOf(int folder, std::vector<QByteArray>& names) {
        FileDescriptor listed(::dup(folder));
        DIR* dir = listed.valid() ? ::fdopendir(listed.get()) : nullptr;
        if (!dir)
            return false;
        listed.release(); // closed with dir
        while (dirent* entry = ::readdir(dir)) {
            const char* n = entry->d_name;
            if (std::strcmp(n, ".") != 0 && std::strcmp(n, "..") != 0)
                names.emplace_back(n);
        }
        ::closedir(dir);
        return true;
    }

    static OpResult readOnlyFailure(const QByteArray& path) {
        return OpResult::failure(systemErrorText(EACCES) + QStringLiteral(" (只读: ") +
                                 common::shownText(common::nameFromBytes(path)) + QLatin1Char(')'));
    }

    // Counts in `removed` what is gone, so a caller can tell an untouched tree from a half-removed one.
    // keepReadOnly stops at a read-only entry that turned up after the tree was checked;
    // cancellable stops between entries at a cancel.
    OpResult removeTree(const QByteArray& path, int* removed = nullptr, bool keepReadOnly = false,
                        bool cancellable = false) {
        return removeTreeAt(AT_FDCWD, path, path, {removed, keepReadOnly, cancellable}, 0);
    }

    struct Removal {
        int* removed;
        bool keepReadOnly;
        bool cancellable;
    };

    // The entry `name` of the open folder dirFd and all it holds, as findReadOnly walks it.
    OpResult removeTreeAt(int dirFd, const QByteArray& name, const QByteArray& path, const Removal& how,
                          int depth) {
        struct stat st {};
        if (::fstatat(dirFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return errnoFailure();
        if (how.keepReadOnly && !S_ISLNK(st.st_mode) && !(st.st_mode & S_IWUSR))
            return readOnlyFailure(path);
        if (S_ISDIR(st.st_mode)) {
            std::vector<QByteArray> names;
            FileDescriptor folder(openFolderAt(dirFd, name));
            if (!folder.valid() || !listNamesOf(folder.get(), names))
                return errnoFailure();
            const bool deep = depth >= kOpenFoldersMax;
            if (deep)
                folder.reset();
            for (const QByteArray& child : names) {
                if (how.cancellable && cancelRequested())
                    return errnoFailure(ECANCELED);
                const QByteArray childPath = path + '/' + child;
                OpResult r = deep ? removeTreeAt(AT_FDCWD, childPath, childPath, how, depth + 1)
                                  : removeTreeAt(folder.get(), child, childPath, how, depth + 1);
                if (!r)
                    return r;
            }
        }
        const bool folder = S_ISDIR(st.st_mode);
        if (refused(folder ? Call::Rmdir : Call::Unlink) ||
            ::unlinkat(dirFd, name.constData(), folder ? AT_REMOVEDIR : 0) != 0)
            return errnoFailure();
        if (how.removed)
            ++*how.removed;
        return OpResult::success();
    }

    static void takeBack(const std::vector<QByteArray>& created) {
        for (auto it = created.rbegin(); it != created.rend(); ++it) {
            if (::unlink(it->constData()) != 0)
                ::rmdir(it->constData());
        }
    }

    // Whether the entry at `to` holds nothing that `from` does not: each of its entries is
    // there in the source, of the same kind. What a killed copy leaves of a file under a
    // hidden name does not count. The bytes are compared as the move goes on.
    static bool heldBySource(const QByteArray& to, const QByteArray& from) {
        struct stat target {};
        struct stat source {};
        if (::lstat(to.constData(), &target) != 0 || ::lstat(from.constData(), &source) != 0)
            return false;
        if ((target.st_mode & S_IFMT) != (source.st_mode & S_IFMT))
            return false;
        if (!S_ISDIR(target.st_mode))
            return true;
        std::vector<QByteArray> names;
        if (!listNames(to, names))
            return false;
        for (const QByteArray& name : names) {
            if (!isCopyLeftoverName(name.constData()) && !heldBySource(to + "/" + name, from + "/" + name))
                return false;
        }
        return true;
    }

    // A file with the same bytes, or a link to the same place.
    static bool sameEntryContent(const QByteArray& from, const struct stat& source, const QByteArray& to,
                                 const struct stat& target) {
        if ((source.st_mode & S_IFMT) != (target.st_mode & S_IFMT))
            return false;
        if (S_ISLNK(source.st_mode)) {
            char a[PATH_MAX];
            char b[PATH_MAX];
            const ssize_t na = ::readlink(from.constData(), a, sizeof a);
            const ssize_t nb = ::readlink(to.constData(), b, sizeof b);
            return na >= 0 && na == nb && std::memcmp(a, b, size_t(na)) == 0;
        }
        if (!S_ISREG(source.st_mode) || source.st_size != target.st_size)
            return false;
        FileDescriptor in(::open(from.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        FileDescriptor there(::open(to.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (!in.valid() || !there.valid())
            return false;
        std::vector<char> mine(1 << 20);
        std::vector<char> theirs(1 << 20);
        while (true) {
            const ssize_t got = ::read(in.get(), mine.data(), mine.size());
            if (got < 0)
                return false;
            ssize_t have = 0;
            while (have < got) {
                const ssize_t n = ::read(there.get(), theirs.data() + have, size_t(got - have));
                if (n <= 0)
                    return false;
                have += n;
            }
            if (got == 0)
                return ::read(there.get(), theirs.data(), 1) == 0;
            if (std::memcmp(mine.data(), theirs.data(), size_t(got)) != 0)
                return false;
        }
    }

    // A move to another volume: copy with exclusive creates, then remove the source. A move
    // that fails before any of the source is gone takes back what it created; once part of
    // the source is gone, the copy is kept, as it may be the only whole one. A move that was
    // broken off (the program killed) goes on where it stopped when it is asked again: the
    // target may then hold only what the source holds, and the source goes only once every
    // file of it is at the target with the same bytes.
    OpResult moveAcrossVolumes(const QByteArray& from, const QByteArray& to) {
        struct stat existing {};
        bool resume = false;
        if (::lstat(to.constData(), &existing) == 0) {
            if (!heldBySource(to, from))
                return errnoFailure(EEXIST);
            resume = true;
        } else if (errno != ENOENT) {
            return errnoFailure();
        }
        // A folder's removal would stop at what is read-only in it: found before the copy.
        struct stat source {};
        if (::lstat(from.constData(), &source) != 0)
            return errnoFailure();
        const bool folder = S_ISDIR(source.st_mode);
        if (folder) {
            if (OpResult r = refuseReadOnly(from); !r)
                return r;
        }
        std::vector<QByteArray> created;
        OpResult moved = copyEntry(from, to, false, &created, resume);
        // The copy is on the device before the only other one goes.
        if (moved) {
            const QByteArray parent = parentText(to);
            FileDescriptor target(
                ::open(parent.isEmpty() ? "/" : parent.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            if (!target.valid() || ::syncfs(target.get()) != 0)
                moved = errnoFailure();
        }
        int removed = 0;
        if (moved)
            moved = removeTree(from, &removed, folder);
        if (!moved && removed == 0)
            takeBack(created);
        return moved;
    }

    const ProgressHandler& progressHandler() const { return m_work.progress; }
    bool cancelRequested() const { return m_work.cancelRequested(); }

    static const WorkContext& noWork() {
        static const WorkContext none;
        return none;
    }

    PosixFileSystem& m_fs;
    const WorkContext& m_work;
    bool m_mayStage = false;
    QByteArray m_treeTarget;                   // the folder a tree's copy goes into
    std::unique_ptr<CopyStaging> m_ownStaging; // a tree's, where the run has none
};

bool PosixFileSystem::fileExists(const QString& path) const {
    struct stat st {};
    return !path.isEmpty() && ::stat(nativePath(path).constData(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool PosixFileSystem::folderExists(const QString& path) const {
    struct stat st {};
    return !path.isEmpty() && ::stat(nativePath(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::optional<FileFacts> PosixFileSystem::fileFacts(const QString& path, QString* error) const {
    return fileFactsOf(path, FactAllParts, error);
}

std::optional<FileFacts> PosixFileSystem::fileFactsOf(const QString& path, int parts, QString* error) const {
    const QByteArray native = nativePath(path);
    struct statx sx {};
    if (::statx(AT_FDCWD, native.constData(), 0, statxMask(parts), &sx) != 0) {
        if (error)
            *error = systemErrorText(errno);
        return std::nullopt;
    }
    return factsFrom(sx, parts, path, [&] { return storedBits(native); });
}

std::unique_ptr<FolderReader> PosixFileSystem::folderReader(const QString& folder) const {
    return std::make_unique<PosixFolderReader>(folder);
}

FolderTally PosixFileSystem::folderTally(const QString& path, const std::atomic_bool* cancel) const {
    FolderTally tally;
    qint64& total = tally.bytes;
    const QByteArray top = nativePath(path);
    std::vector<QByteArray> pending{top};
    const auto unreadable = [&](const QByteArray& folder, int err) {
        if (folder == top)
            tally.error = systemErrorText(err);
        else
            ++tally.unreadable;
    };
    while (!pending.empty()) {
        if (cancel && cancel->load(std::memory_order_relaxed))
            break;
        const QByteArray dirPath = pending.back();
        pending.pop_back();
        // The folder asked about may be reached through a link; nothing below it is.
        const int dirFd = ::open(dirPath.constData(),
                                 O_RDONLY | O_DIRECTORY | O_CLOEXEC | (dirPath == top ? 0 : O_NOFOLLOW));
        if (dirFd < 0) {
            unreadable(dirPath, errno);
            continue;
        }
        DIR* dir = ::fdopendir(dirFd);
        if (!dir) {
            unreadable(dirPath, errno);
            ::close(dirFd);
            continue;
        }
        while (dirent* entry = ::readdir(dir)) {
            const char* n = entry->d_name;
            if (n[0] == '.' && (n[1] == '\0' || (n[1] == '.' && n[2] == '\0')))
                continue;
            if (entry->d_type == DT_DIR) {
                pending.push_back(dirPath + '/' + n);
                continue;
            }
            if (entry->d_type == DT_LNK)
                continue;
            struct stat st {};
            if (::fstatat(dirFd, n, &st, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            if (S_ISDIR(st.st_mode))
                pending.push_back(dirPath + '/' + n);
            else if (S_ISREG(st.st_mode))
                total += st.st_size;
        }
        ::closedir(dir);
    }
    return tally;
}

namespace {

bool isRealVolume(const QStorageInfo& volume) {
    if (!volume.isValid() || !volume.isReady())
        return false;
    static const QList<QByteArray> pseudo = {
        "proc",   "sysfs",           "devtmpfs",    "devpts",   "cgroup",    "cgroup2",         "securityfs",
        "pstore", "debugfs",         "tracefs",     "configfs", "fusectl",   "mqueue",          "hugetlbfs",
        "bpf",    "autofs",          "binfmt_misc", "nsfs",     "efivarfs",  "rpc_pipefs",      "squashfs",
        "ramfs",  "fuse.gvfsd-fuse", "fuse.portal", "nfsd",     "selinuxfs", "overlay-internal"};
    if (pseudo.contains(volume.fileSystemType()))
        return false;
    const QString root = volume.rootPath();
    static const QStringList hiddenPrefixes = {QStringLiteral("/proc"),
                                               QStringLiteral("/sys"),
                                               QStringLiteral("/dev"),
                                               QStringLiteral("/snap"),
                                               QStringLiteral("/var/lib/docker"),
                                               QStringLiteral("/boot/efi")};
    for (const QString& prefix : hiddenPrefixes) {
        if (root == prefix || root.startsWith(prefix + QLatin1Char('/')))
            return false;
    }
    // /run holds the system's own state; only removable media mounted below it count.
    if ((root == QLatin1String("/run") || root.startsWith(QLatin1String("/run/"))) &&
        !root.startsWith(QLatin1String("/run/media/")))
        return false;
    return true;
}

DriveInfo toDriveInfo(const QStorageInfo& volume) {
    DriveInfo d;
    d.rootPath = volume.rootPath();
    d.volumeName = volume.displayName() == volume.rootPath() ? volume.name() : volume.displayName();
    d.fileSystem = QString::fromLatin1(volume.fileSystemType());
    static const QList<QByteArray> network = {"nfs", "nfs4",  "cifs",       "smbfs", "smb3",
                                              "9p",  "sshfs", "fuse.sshfs", "afs",   "ceph"};
    if (network.contains(volume.fileSystemType()))
        d.shareName = QString::fromLocal8Bit(volume.device());
    d.freeSpace = volume.bytesAvailable();
    d.totalSize = volume.bytesTotal();
    return d;
}

} // namespace

QList<DriveInfo> PosixFileSystem::drives() const {
    QList<DriveInfo> result;
    QStringList seen;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        if (!isRealVolume(volume) || seen.contains(volume.rootPath()))
            continue;
        seen.append(volume.rootPath());
        result.append(toDriveInfo(volume));
    }
    std::stable_sort(result.begin(), result.end(), [](const DriveInfo& a, const DriveInfo& b) {
        if (a.rootPath == QLatin1String("/") || b.rootPath == QLatin1String("/"))
            return a.rootPath == QLatin1String("/") && b.rootPath != QLatin1String("/");
        return a.rootPath < b.rootPath;
    });
    return result;
}

namespace {

// Qt's volume look-up resolves the path by its UTF-8 form, which misses a folder kept in other
// bytes. The walk goes up from the real path to the nearest folder Qt can reach on the same
// device; a mount point whose own name is in other bytes is found as the top of its device.
struct VolumeLookup {
    QString reachable;  // a folder on the volume that Qt can name, empty when there is none
    QByteArray rawRoot; // the volume's root, when its own name holds other bytes
};

VolumeLookup lookUpVolume(const QString& path) {
    const QByteArray native = nativePath(path);
    char* resolved = ::realpath(native.constData(), nullptr);
    if (!resolved)
        return {};
    QByteArray real(resolved);
    std::free(resolved);
    struct stat here {};
    if (::stat(real.constData(), &here) != 0)
        return {};
    while (common::holdsRawBytes(common::nameFromBytes(real))) {
        const QByteArray parent = parentText(real);
        struct stat above {};
        if (parent.isEmpty() || ::stat(parent.constData(), &above) != 0)
            return {};
        if (above.st_dev != here.st_dev)
            return {QString(), real};
        real = parent;
    }
    return {common::nameFromBytes(real), QByteArray()};
}

} // namespace

std::optional<DriveInfo> PosixFileSystem::driveOf(const QString& path) const {
    if (!common::holdsRawBytes(path)) {
        const QStorageInfo volume(path);
        if (!volume.isValid())
            return std::nullopt;
        return toDriveInfo(volume);
    }
    const VolumeLookup found = lookUpVolume(path);
    if (!found.reachable.isEmpty()) {
        const QStorageInfo volume(found.reachable);
        if (!volume.isValid())
            return std::nullopt;
        return toDriveInfo(volume);
    }
    if (found.rawRoot.isEmpty())
        return std::nullopt;
    struct statvfs vfs {};
    if (::statvfs(found.rawRoot.constData(), &vfs) != 0)
        return std::nullopt;
    DriveInfo d;
    d.rootPath = common::nameFromBytes(found.rawRoot);
    d.volumeName = d.rootPath.mid(d.rootPath.lastIndexOf(QLatin1Char('/')) + 1);
    d.freeSpace = qint64(vfs.f_bavail) * qint64(vfs.f_frsize);
    d.totalSize = qint64(vfs.f_blocks) * qint64(vfs.f_frsize);
    return d;
}

QString volumeRootOf(const QString& path) {
    if (!common::holdsRawBytes(path)) {
        const QStorageInfo volume(path);
        return volume.isValid() ? volume.rootPath() : QString();
    }
    const VolumeLookup found = lookUpVolume(path);
    if (!found.rawRoot.isEmpty())
        return common::nameFromBytes(found.rawRoot);
    return found.reachable.isEmpty() ? QString() : QStorageInfo(found.reachable).rootPath();
}

QString PosixFileSystem::specialFolder(SpecialFolder which) const {
    const auto home = QDir::homePath();
    switch (which) {
    case SpecialFolder::Windows:
        return QStringLiteral("/usr");
    case SpecialFolder::System:
        return QStringLiteral("/usr/bin");
    case SpecialFolder::Temporary:
        return QDir::tempPath();
    case SpecialFolder::MyDocuments:
        return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    case SpecialFolder::Desktop:
        return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    case SpecialFolder::StartMenu:
        return QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
    case SpecialFolder::Programs:
        return QStringLiteral("/usr/share/applications");
    case SpecialFolder::ApplicationData:
        return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    }
    return home;
}

QString PosixFileSystem::parentFolderName(const QString& path) const {
    return parentOf(path);
}

OpResult PosixFileSystem::renameNoReplace(const QString& from, const QString& to, const WorkContext& work) {
    return PosixDiskOps(*this, work).renameNoReplace(from, to);
}

OpResult PosixFileSystem::copyFile(const QString& from, const QString& to, bool replace,
                                   const WorkContext& work) {
    PosixDiskOps ops(*this, work);
    ops.allowStaging();
    return ops.copyFile(nativePath(from), nativePath(to), replace);
}

OpResult PosixFileSystem::copyFolder(const QString& from, const QString& to, bool replace,
                                     const WorkContext& work) {
    return PosixDiskOps(*this, work).copyFolder(from, to, replace);
}

OpResult PosixFileSystem::putInPlace(const QString& finished, const QString& target, bool replace) {
    return PosixDiskOps(*this).putInPlace(nativePath(finished), nativePath(target), replace);
}

int PosixFileSystem::createFile(const QString& path) {
    if (const int err = refusal(Call::Create, 0)) {
        errno = err;
        return -1;
    }
    return ::open(nativePath(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}

OpResult PosixFileSystem::removeFile(const QString& path) {
    return PosixDiskOps(*this).removeFile(nativePath(path));
}

OpResult PosixFileSystem::removeFolder(const QString& path, const WorkContext& work) {
    return PosixDiskOps(*this, work).removeFolder(nativePath(path));
}

OpResult PosixFileSystem::makeFolder(const QString& path) {
    return PosixDiskOps(*this).makeFolder(nativePath(path));
}

OpResult PosixFileSystem::makeLink(const QString& linkTarget, const QString& path) {
    return PosixDiskOps(*this).makeLink(nativePath(linkTarget), nativePath(path));
}

OpResult PosixFileSystem::scrubFile(const QString& path, ScrubKind* kind, const WorkContext& work) {
    return PosixDiskOps(*this, work).scrubFile(nativePath(path), kind);
}

std::optional<int> PosixFileSystem::attributes(const QString& path, QString* error) const {
    const QByteArray native = nativePath(path);
    struct stat st {};
    if (::stat(native.constData(), &st) != 0) {
        if (error)
            *error = systemErrorText(errno);
        return std::nullopt;
    }
    return modeAttributes(st.st_mode, path) | storedBits(native);
}

OpResult PosixFileSystem::setAttributes(const QString& path, int attrs) {
    const QByteArray native = nativePath(path);
    struct stat st {};
    if (::stat(native.constData(), &st) != 0)
        return errnoFailure();
    // Changing the stored bits needs write access, so the read-only bit comes last.
    if (!(st.st_mode & S_IWUSR) && ::chmod(native.constData(), (st.st_mode & 07777) | S_IWUSR) != 0)
        return errnoFailure();
    const OpResult stored = storeBits(native, attrs & kStoredBits);
    mode_t mode = (st.st_mode & 07777) | S_IWUSR;
    if (attrs & AttrReadOnly)
        mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
    if (::chmod(native.constData(), mode) != 0)
        return errnoFailure();
    return stored;
}

OpResult PosixFileSystem::setFileTimes(const QString& path, const std::optional<QDateTime>& /*created*/,
                                       const std::optional<QDateTime>& accessed,
                                       const std::optional<QDateTime>& modified) {
    const auto toTimespec = [](const std::optional<QDateTime>& t) {
        struct timespec ts {};
        if (!t || !t->isValid()) {
            ts.tv_nsec = UTIME_OMIT;
            return ts;
        }
        const qint64 ms = t->toMSecsSinceEpoch();
        ts.tv_sec = static_cast<time_t>(ms / 1000);
        ts.tv_nsec = static_cast<long>((ms % 1000) * 1000000);
        if (ts.tv_nsec < 0) {
            ts.tv_nsec += 1000000000;
            ts.tv_sec -= 1;
        }
        return ts;
    };
    const struct timespec times[2] = {toTimespec(accessed), toTimespec(modified)};
    if (::utimensat(AT_FDCWD, nativePath(path).constData(), times, 0) != 0)
        return errnoFailure();
    return OpResult::success();
}

int PosixFileSystem::refusal(Call, unsigned) {
    return 0;
}

FileSystem& systemFileSystem() {
    static PosixFileSystem fileSystem;
    return fileSystem;
}

} // namespace pw::platform
