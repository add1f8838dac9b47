// Folder listing on POSIX: readdir's type field decides file or folder, so a folder of
// 100,000 plain files costs no stat at all; links and file systems without type fields
// fall back to one stat per entry.

#include "../filesystem.h"
#include "../folderlisting.h"

#include "common/filenames.h"

#include <QFile>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <linux/msdos_fs.h>
#include <memory>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <thread>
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

// user.DOSATTRIB of the entry `name` of the open folder, looked up in that folder alone as a
// stat of it is (getxattrat, Linux 6.13); -1 with ENOSYS where the kernel has no such call,
// which the caller then asks by the whole path.
ssize_t storedAttributeAt(int dirFd, const char* name, char* value, size_t size) {
#if defined(__x86_64__) || defined(__aarch64__)
    static std::atomic_bool missing{false};
    if (!missing.load(std::memory_order_relaxed)) {
        struct {
            __u64 value;
            __u32 size;
            __u32 flags;
        } args{reinterpret_cast<__u64>(value), __u32(size), 0};
        constexpr long kGetxattrat = 464;
        const long got = ::syscall(kGetxattrat, dirFd, name, 0, "user.DOSATTRIB", &args, sizeof args);
        // A sandbox may refuse a call it does not know with EPERM.
        if (got >= 0 || (errno != ENOSYS && errno != EPERM))
            return got;
        missing.store(true, std::memory_order_relaxed);
    }
#else
    (void)dirFd, (void)name, (void)value, (void)size;
#endif
    errno = ENOSYS;
    return -1;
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
    char value[32];
    ssize_t size = storedAttributeAt(dirFd, name, value, sizeof value - 1);
    if (size < 0 && errno == ENOSYS) {
        const QByteArray full = folder + '/' + name;
        size = ::getxattr(full.constData(), "user.DOSATTRIB", value, sizeof value - 1);
    }
    if (size <= 0)
        return false;
    value[size] = '\0';
    return std::strtol(value, nullptr, 0) & kHiddenBit;
}

// The entries as read, kept as their bytes in blocks until their number is known: one byte
// of flags (folder, hidden), the name, a NUL. The blocks are let go one by one as the names are made,
// so the raw bytes and the names are never held whole side by side.
class RawEntries {
public:
    void add(const char* name, bool isFolder) {
        const size_t length = std::strlen(name);
        if (m_blocks.empty() || m_blocks.back().used + length + 2 > m_blocks.back().size) {
            const size_t size = std::max(kBlockSize, length + 2);
            m_blocks.push_back({std::make_unique_for_overwrite<char[]>(size), size, 0});
        }
        Block& block = m_blocks.back();
        char* at = block.bytes.get() + block.used;
        at[0] = isFolder ? kFolder : 0;
        std::memcpy(at + 1, name, length + 1);
        block.used += length + 2;
        ++(isFolder ? m_folders : m_files);
    }
    size_t files() const { return m_files; }
    size_t folders() const { return m_folders; }

    // Marks the entries for which hidden(name) holds; drain leaves them out. A big folder is
    // checked by two threads, each taking every other block: a check is a system call that
    // looks the name up, as long as reading the entry was.
    template <typename Hidden> void markHidden(Hidden&& hidden) {
        const auto check = [&](size_t first, size_t& files, size_t& folders) {
            for (size_t b = first; b < m_blocks.size(); b += 2) {
                char* at = m_blocks[b].bytes.get();
                char* end = at + m_blocks[b].used;
                while (at < end) {
                    const char* name = at + 1;
                    const size_t length = std::strlen(name);
                    if (hidden(name)) {
                        ++((at[0] & kFolder) ? folders : files);
                        at[0] |= kHidden;
                    }
                    at += length + 2;
                }
            }
        };
        size_t files[2] = {}, folders[2] = {};
        if (m_blocks.size() > 1) {
            std::thread second([&] { check(1, files[1], folders[1]); });
            check(0, files[0], folders[0]);
            second.join();
        } else {
            check(0, files[0], folders[0]);
        }
        m_files -= files[0] + files[1];
        m_folders -= folders[0] + folders[1];
    }

    // Calls take(name, isFolder) for each entry in the order read, and empties the blocks.
    template <typename Take> void drain(Take&& take) {
        for (Block& block : m_blocks) {
            const char* at = block.bytes.get();
            const char* end = at + block.used;
            while (at < end) {
                const char flags = at[0];
                const char* name = at + 1;
                const size_t length = std::strlen(name);
                if (!(flags & kHidden))
                    take(common::nameFromBytes(QByteArrayView(name, qsizetype(length))),
                         (flags & kFolder) != 0);
                at = name + length + 1;
            }
            block.bytes.reset();
        }
        m_blocks.clear();
        m_files = m_folders = 0;
    }

private:
    static constexpr size_t kBlockSize = 256 * 1024;
    static constexpr char kFolder = 1;
    static constexpr char kHidden = 2;
    struct Block {
        std::unique_ptr<char[]> bytes;
        size_t size;
        size_t used;
    };
    std::vector<Block> m_blocks;
    size_t m_files = 0;
    size_t m_folders = 0;
};

// One pass over the folder into raw; false with the reason in error when it cannot be read.
bool readEntries(const QString& path, bool includeHidden, RawEntries& raw, QString& error,
                 bool& caseIgnored) {
    const QByteArray nativePath = common::bytesFromName(path);
    const int dirFd = ::open(nativePath.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) {
        error = systemErrorText(errno);
        return false;
    }
    DirStream dir(::fdopendir(dirFd));
    if (!dir.get()) {
        error = systemErrorText(errno);
        ::close(dirFd);
        return false;
    }
    const bool fat = !includeHidden && isFatVolume(dirFd);
    caseIgnored = ignoresLetterCase(dirFd);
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
        raw.add(name, isFolder);
        errno = 0;
    }
    if (errno != 0) {
        error = systemErrorText(errno);
        return false;
    }
    if (!includeHidden)
        raw.markHidden([&](const char* name) { return hasStoredHiddenBit(dirFd, nativePath, name, fat); });
    return true;
}

} // namespace

FolderListing listFolder(const QString& path, bool includeHidden) {
    FolderListing listing;
    RawEntries raw;
    if (!readEntries(path, includeHidden, raw, listing.error, listing.ignoresLetterCase))
        return listing;
    listing.entries.reserve(raw.files() + raw.folders());
    raw.drain([&](QString&& name, bool isFolder) { listing.entries.push_back({std::move(name), isFolder}); });
    listing.ok = true;
    return listing;
}

SplitFolderListing listFolderSplit(const QString& path, bool includeHidden) {
    SplitFolderListing listing;
    RawEntries raw;
    if (!readEntries(path, includeHidden, raw, listing.error, listing.ignoresLetterCase))
        return listing;
    listing.files.reserve(raw.files());
    listing.folders.reserve(raw.folders());
    raw.drain([&](QString&& name, bool isFolder) {
        (isFolder ? listing.folders : listing.files).push_back(std::move(name));
    });
    listing.ok = true;
    return listing;
}

} // namespace pw::platform
