/*
 * Descriptor helpers that open only regular files and retry reads and writes interrupted by
 * signals.
 */
#include "../fileio.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace pw::platform {

int openRegularFileBytes(const char* path, int flags, struct stat* facts) {
    // O_NONBLOCK keeps opening a pipe from waiting for a writer; the type is then checked on the
    // opened descriptor itself.
    const int fd = ::open(path, flags | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat own {};
    struct stat& status = facts ? *facts : own;
    if (::fstat(fd, &status) != 0) {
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
        // Only EINTR retries; 0 at the end and other errors return as they are.
        if (got >= 0 || errno != EINTR)
            return got;
    }
}

int writeAll(int fd, const void* data, size_t size) {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = ::write(fd, bytes, size);
        if (written < 0 && errno == EINTR)
            continue;
        // A write taking nothing gives EIO rather than looping; a short one continues, so 3 of 10
        // bytes leaves 7.
        if (written <= 0)
            return written < 0 ? errno : EIO;
        bytes += written;
        size -= size_t(written);
    }
    return 0;
}

} // namespace pw::platform
