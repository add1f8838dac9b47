#include "atomicfile.h"

#include "platform/filesystem.h"

#include <QSaveFile>

#include <cerrno>
#include <unistd.h>

namespace pw::core {

bool isReadOnlyFile(const QString& path) {
    const std::optional<int> attributes = platform::attributes(path);
    return attributes && (*attributes & platform::AttrReadOnly) && !(*attributes & platform::AttrDirectory);
}

bool writeFileAtomically(const QString& path, const QByteArray& content, QString* error) {
    // Checked here rather than left to the system: the superuser may write anything, and
    // the replacing rename never looks at the file's own permissions.
    if (isReadOnlyFile(path)) {
        if (error)
            *error = platform::systemErrorText(EACCES);
        return false;
    }
    // The reasons come from errno, in the system's words: QSaveFile reports a write the disk
    // cut short (no space left, quota, file size limit) as "Unknown error".
    const auto fail = [error](int errorNumber, const QString& fallback) {
        if (error)
            *error = errorNumber != 0 ? platform::systemErrorText(errorNumber) : fallback;
        return false;
    };
    QSaveFile file(path);
    // Never fall back to writing in place (as QSaveFile may where the folder is not
    // writable): that is exactly the half-written file this routine exists to prevent.
    file.setDirectWriteFallback(false);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fail(errno, file.errorString());
    // Written straight to the descriptor so that errno is the write's own.
    const int fd = file.handle();
    const char* data = content.constData();
    qint64 left = content.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            const int reason = written < 0 ? errno : EIO;
            file.cancelWriting();
            return fail(reason, {});
        }
        data += written;
        left -= written;
    }
    // Some file systems tell of a full disk only when the data reaches it.
    if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) {
        const int reason = errno;
        file.cancelWriting();
        return fail(reason, {});
    }
    errno = 0;
    if (!file.commit())
        return fail(errno, file.errorString());
    return true;
}

} // namespace pw::core
