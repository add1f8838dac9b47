// Folder listing on POSIX: readdir's type field decides file or folder, so a folder of
// 100,000 plain files costs no stat at all; links and file systems without type fields
// fall back to one stat per entry.

#include "../filesystem.h"
#include "../folderlisting.h"

#include "common/filenames.h"

#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <linux/msdos_fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace pw::platform {

namespace {

constexpr int kHiddenBit = 2;

class DirStream {
public:
    explicit DirStream(DIR* dir) : m_dir(dir) {}
    ~DirStream() {
        if (m_dir)
            ::closedir(m_dir);
    }
    DirStream(const DirStream&) = delete;
    DirStream& operator=(const DirStream&) = delete;
    DIR* get() const { return m_dir; }

private:
    DIR* m_dir;
};

bool isFatVolume(int dirFd) {
    struct statfs info {};
    return ::fstatfs(dirFd, &info) == 0 && info.f_type == MSDOS_SUPER_MAGIC;
}

bool ignoresLetterCase(int dirFd) {
    struct statfs info {};
    if (::fstatfs(dirFd, &info) == 0) {
        switch (static_cast<unsigned long>(info.f_type)) {
        case MSDOS_SUPER_MAGIC:
        case EXFAT_SUPER_MAGIC:
        case CIFS_SUPER_MAGIC:
        case SMB2_SUPER_MAGIC:
            return true;
        default:
            break;
        }
    }
    int flags = 0;
    return ::ioctl(dirFd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_CASEFOLD_FL);
}

// The hidden bit kept beside the name: user.DOSATTRIB ("0x22") or the FAT attribute byte.
bool hasStoredHiddenBit(int dirFd, const QByteArray& folder, const char* name, bool fat) {
    if (fat) {
        const int fd = ::openat(dirFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return false;
        __u32 attributes = 0;
        const bool hidden =
            ::ioctl(fd, FAT_IOCTL_GET_ATTRIBUTES, &attributes) == 0 && (attributes & ATTR_HIDDEN);
        ::close(fd);
        return hidden;
    }
    const QByteArray full = folder + '/' + name;
    char value[32];
    const ssize_t size = ::getxattr(full.constData(), "user.DOSATTRIB", value, sizeof value - 1);
    if (size <= 0)
        return false;
    value[size] = '\0';
    return std::strtol(value, nullptr, 0) & kHiddenBit;
}

} // namespace

FolderListing listFolder(const QString& path, bool includeHidden) {
    FolderListing listing;
    const QByteArray nativePath = common::bytesFromName(path);
    const int dirFd = ::open(nativePath.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) {
        listing.error = systemErrorText(errno);
        return listing;
    }
    DirStream dir(::fdopendir(dirFd));
    if (!dir.get()) {
        listing.error = systemErrorText(errno);
        ::close(dirFd);
        return listing;
    }
    const bool fat = !includeHidden && isFatVolume(dirFd);
    listing.ignoresLetterCase = ignoresLetterCase(dirFd);
    errno = 0;
    while (const dirent* entry = ::readdir(dir.get())) {
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        if (!includeHidden && name[0] == '.')
            continue;
        bool isFolder = entry->d_type == DT_DIR;
        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
            struct stat info {};
            isFolder = ::fstatat(dirFd, name, &info, 0) == 0 && S_ISDIR(info.st_mode);
        }
        if (!includeHidden && hasStoredHiddenBit(dirFd, nativePath, name, fat))
            continue;
        listing.entries.push_back({common::nameFromBytes(name), isFolder});
        errno = 0;
    }
    if (errno != 0) {
        listing.error = systemErrorText(errno);
        return listing;
    }
    listing.ok = true;
    return listing;
}

} // namespace pw::platform
