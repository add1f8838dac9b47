#include "../regularfile.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace pw::platform {

int openRegularFileBytes(const char* path, int flags, struct stat* facts) {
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

} // namespace pw::platform
