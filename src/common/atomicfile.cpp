#include "common/atomicfile.h"

#include "fileio.h"
#include "filenames.h"
#include "systemerrors.h"

#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/limits.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pw::common {

namespace {

constexpr qsizetype kWriteBuffer = 1 << 20;

// The file a name leads to: a link's target, also one that does not exist yet.
QByteArray fileBehind(const QByteArray& name) {
    struct stat named {};
    if (::lstat(name.constData(), &named) != 0 || !S_ISLNK(named.st_mode))
        return name;
    if (char* resolved = ::realpath(name.constData(), nullptr)) {
        QByteArray target(resolved);
        std::free(resolved);
        return target;
    }
    QByteArray target(PATH_MAX, '\0');
    const ssize_t length = ::readlink(name.constData(), target.data(), size_t(target.size()));
    if (length <= 0 || length >= target.size())
        return name;
    target.truncate(length);
    const qsizetype slash = name.lastIndexOf('/');
    return target.startsWith('/') || slash < 0 ? target : name.left(slash + 1) + target;
}

class SystemWriteSteps : public WriteSteps {
public:
    int createFile(const QString& path) override {
        return ::open(bytesFromName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    }
    QString replaceWithFinished(const QString& finished, const QString& target) override {
        // Replacing is the point here: the target is the file being written, and a refusal
        // (read-only file, folder) was made before the hidden file was.
        if (std::rename(bytesFromName(finished).constData(), bytesFromName(target).constData()) != 0)
            return systemErrorText(errno);
        return {};
    }
};

} // namespace

WriteSteps& systemWriteSteps() {
    static SystemWriteSteps steps;
    return steps;
}

AtomicFileWriter::AtomicFileWriter(QString path, InPlace inPlace, WriteSteps& steps)
    : m_path(std::move(path)), m_inPlace(inPlace), m_steps(steps) {}

AtomicFileWriter::~AtomicFileWriter() {
    cancel();
}

bool AtomicFileWriter::fail(int errorNumber) {
    cancel();
    if (m_error.isEmpty())
        m_error = systemErrorText(errorNumber != 0 ? errorNumber : EIO);
    return false;
}

bool AtomicFileWriter::open() {
    cancel();
    m_error.clear();
    m_target = fileBehind(bytesFromName(m_path));
    struct stat existing {};
    const bool existed = ::stat(m_target.constData(), &existing) == 0;
    if (existed && S_ISDIR(existing.st_mode))
        return fail(EISDIR);
    // Checked here rather than left to the system: the superuser may write anything, and
    // the replacing rename would not look at the file's permissions.
    if (existed && !(existing.st_mode & S_IWUSR))
        return fail(EACCES);

    const qsizetype slash = m_target.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray() : m_target.left(slash + 1);
    // Shortened so that a long name still leaves room for the marker.
    const QByteArray name = m_target.mid(slash + 1).left(NAME_MAX - 24);
    for (int attempt = 0; attempt < 100; ++attempt) {
        m_temp =
            folder + '.' + name + ".pwsave-" + QByteArray::number(QRandomGenerator::global()->generate(), 16);
        m_fd = m_steps.createFile(nameFromBytes(m_temp));
        if (m_fd >= 0 || errno != EEXIST)
            break;
    }
    if (m_fd < 0) {
        const int reason = errno;
        m_temp.clear();
        return existed && S_ISREG(existing.st_mode) ? openInPlace(reason) : fail(reason);
    }
    m_replaces = existed;
    if (existed && S_ISREG(existing.st_mode))
        ::fchmod(m_fd, existing.st_mode & 07777);
    return true;
}

bool AtomicFileWriter::openInPlace(int createError) {
    if (m_inPlace != InPlace::Allowed || (createError != EACCES && createError != EPERM))
        return fail(createError);
    // Not truncated yet: a write given up before any block went out leaves the file whole.
    m_fd = openRegularFileBytes(m_target.constData(), O_WRONLY);
    m_replaces = true;
    return m_fd >= 0 || fail(errno);
}

bool AtomicFileWriter::flush() {
    if (m_buffer.isEmpty())
        return true;
    if (const int reason = writeAll(m_fd, m_buffer.constData(), size_t(m_buffer.size())))
        return fail(reason);
    m_buffer.clear();
    return true;
}

bool AtomicFileWriter::write(QByteArrayView bytes) {
    if (m_fd < 0)
        return fail(EBADF);
    if (m_buffer.size() + bytes.size() > kWriteBuffer && !flush())
        return false;
    if (bytes.size() < kWriteBuffer) {
        m_buffer.append(bytes.data(), bytes.size());
        return true;
    }
    if (const int reason = writeAll(m_fd, bytes.data(), size_t(bytes.size())))
        return fail(reason);
    return true;
}

int AtomicFileWriter::fd() {
    return m_fd >= 0 && flush() ? m_fd : -1;
}

bool AtomicFileWriter::commit() {
    if (m_fd < 0)
        return fail(EBADF);
    if (!flush())
        return false;
    if (m_temp.isEmpty()) {
        const off_t end = ::lseek(m_fd, 0, SEEK_CUR);
        if (end < 0 || ::ftruncate(m_fd, end) != 0)
            return fail(errno);
    }
    // The data reaches the disk before the name moves, so that a crash cannot leave an old
    // file replaced by an empty one; some file systems also tell of a full disk only then. A
    // new name has nothing to lose and goes without: a split into thousands of volumes
    // would wait on each.
    if (m_replaces && ::fsync(m_fd) != 0 && errno != EINVAL && errno != EROFS)
        return fail(errno);
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0)
        return fail(errno);
    if (m_temp.isEmpty())
        return true;
    const QString refused = m_steps.replaceWithFinished(nameFromBytes(m_temp), nameFromBytes(m_target));
    if (!refused.isEmpty()) {
        m_error = refused;
        cancel();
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
    m_buffer.clear();
}

bool writeFileAtomically(const QString& path, const QByteArray& content, QString* error, InPlace inPlace) {
    AtomicFileWriter file(path, inPlace);
    if (file.open() && file.write(content) && file.commit())
        return true;
    if (error)
        *error = file.errorString();
    return false;
}

} // namespace pw::common
