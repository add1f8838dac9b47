#include "atomicfile.h"

#include "common/filenames.h"
#include "platform/fileio.h"
#include "platform/filesystem.h"

#include <QRandomGenerator>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <linux/limits.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pw::core {

bool isReadOnlyFile(const QString& path) {
    const std::optional<int> attributes = platform::attributes(path);
    return attributes && (*attributes & platform::AttrReadOnly) && !(*attributes & platform::AttrDirectory);
}

namespace {

// The reasons come from errno, in the system's words.
bool fail(QString* error, int errorNumber) {
    if (error)
        *error = platform::systemErrorText(errorNumber != 0 ? errorNumber : EIO);
    return false;
}

} // namespace

AtomicFileWriter::AtomicFileWriter(QString path) : m_path(std::move(path)) {}

AtomicFileWriter::~AtomicFileWriter() {
    cancel();
}

bool AtomicFileWriter::open(QString* error) {
    // Checked here rather than left to the system: the superuser may write anything.
    if (isReadOnlyFile(m_path))
        return fail(error, EACCES);
    QByteArray target = common::bytesFromName(m_path);
    // A link keeps standing: the file it leads to gets the new content.
    struct stat named {};
    if (::lstat(target.constData(), &named) == 0 && S_ISLNK(named.st_mode)) {
        if (char* resolved = ::realpath(target.constData(), nullptr)) {
            target = resolved;
            std::free(resolved);
            m_path = common::nameFromBytes(target);
        }
    }
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray() : target.left(slash + 1);
    // Shortened so that a long name still leaves room for the marker.
    const QByteArray name = (slash < 0 ? target : target.mid(slash + 1)).left(NAME_MAX - 24);
    struct stat existing {};
    const bool existed = ::stat(target.constData(), &existing) == 0 && S_ISREG(existing.st_mode);
    for (int attempt = 0; attempt < 100; ++attempt) {
        m_temp =
            folder + '.' + name + ".pwsave-" + QByteArray::number(QRandomGenerator::global()->generate(), 16);
        // 0666 under the umask: the permissions of a newly made file.
        m_fd = ::open(m_temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (m_fd >= 0 || errno != EEXIST)
            break;
    }
    if (m_fd < 0) {
        const int reason = errno;
        m_temp.clear();
        return fail(error, reason);
    }
    if (existed)
        ::fchmod(m_fd, existing.st_mode & 07777);
    return true;
}

bool AtomicFileWriter::write(const char* data, qsizetype size, QString* error) {
    if (m_fd < 0)
        return fail(error, EBADF);
    if (const int reason = platform::writeAll(m_fd, data, size_t(size))) {
        cancel();
        return fail(error, reason);
    }
    return true;
}

bool AtomicFileWriter::commit(QString* error) {
    if (m_fd < 0)
        return fail(error, EBADF);
    // Some file systems tell of a full disk only when the data reaches it.
    if (::fsync(m_fd) != 0 && errno != EINVAL && errno != EROFS) {
        const int reason = errno;
        cancel();
        return fail(error, reason);
    }
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0) {
        const int reason = errno;
        ::unlink(m_temp.constData());
        m_temp.clear();
        return fail(error, reason);
    }
    const platform::OpResult placed =
        platform::systemFileSystem().putInPlace(common::nameFromBytes(m_temp), m_path, true);
    if (!placed) {
        ::unlink(m_temp.constData());
        m_temp.clear();
        if (error)
            *error = placed.error;
        return false;
    }
    m_temp.clear();
    return true;
}

void AtomicFileWriter::cancel() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temp.isEmpty()) {
        ::unlink(m_temp.constData());
        m_temp.clear();
    }
}

bool writeFileAtomically(const QString& path, const QByteArray& content, QString* error) {
    AtomicFileWriter file(path);
    return file.open(error) && file.write(content.constData(), content.size(), error) && file.commit(error);
}

} // namespace pw::core
