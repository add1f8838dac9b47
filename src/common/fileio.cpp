/*
 * Thin POSIX file wrappers that retry after EINTR. openRegularFileBytes opens without blocking,
 * checks the type of the file actually opened through fstat, and then restores blocking mode.
 * putAll loops over short writes for both writeAll and writeAt.
 */
#include "fileio.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace pw::common {

int openRegularFileBytes(const char* path, int flags, struct stat* facts) {
    const int fd = ::open(path, flags | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat own {};
    struct stat& status = facts ? *facts : own;
    if (::fstat(fd, &status) != 0) {
        // close may overwrite errno, so the fstat failure's errno is restored afterwards.
        const int reason = errno;
        ::close(fd);
        errno = reason;
        return -1;
    }
    if (!S_ISREG(status.st_mode)) {
        ::close(fd);
        errno = S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
        return -1;
    }
    // Reads and writes of a regular file never wait anyway; cleared so it behaves as usual.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

ssize_t readSome(int fd, void* data, size_t size) {
    for (;;) {
        const ssize_t got = ::read(fd, data, size);
        // Only EINTR is retried. End of file (0) and any other error go straight back to the
        // caller.
        if (got >= 0 || errno != EINTR)
            return got;
    }
}

namespace {

// put(bytes, count, done) writes once, as write(2) does, after the done bytes already written.
template <typename Put> int putAll(const void* data, size_t size, Put put) {
    const char* bytes = static_cast<const char*>(data);
    for (size_t done = 0; done < size;) {
        // done is passed so writeAt can place each retry at offset + done.
        const ssize_t written = put(bytes + done, size - done, done);
        if (written < 0 && errno == EINTR)
            continue;
        // A write that reports 0 bytes would loop for ever, so it ends the loop as EIO.
        if (written <= 0)
            return written < 0 ? errno : EIO;
        done += size_t(written);
    }
    return 0;
}

} // namespace

int writeAll(int fd, const void* data, size_t size) {
    return putAll(data, size,
                  [fd](const char* bytes, size_t count, size_t) { return ::write(fd, bytes, count); });
}

ssize_t readAt(int fd, void* data, size_t size, off_t offset) {
    char* bytes = static_cast<char*>(data);
    size_t done = 0;
    while (done < size) {
        const ssize_t got = ::pread(fd, bytes + done, size - done, offset + off_t(done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return -1;
        // A read of 0 bytes marks the end of the file, so the count returned is short only there.
        if (got == 0)
            break;
        done += size_t(got);
    }
    return ssize_t(done);
}

int writeAt(int fd, const void* data, size_t size, off_t offset) {
    return putAll(data, size, [fd, offset](const char* bytes, size_t count, size_t done) {
        return ::pwrite(fd, bytes, count, offset + off_t(done));
    });
}

} // namespace pw::common
