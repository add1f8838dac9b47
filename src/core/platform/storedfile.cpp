/*
 * Opens, reads and appends stored files only when they are regular files, so a FIFO or device
 * under a stored name cannot stall the program. It also sends lines about unreadable or oversized
 * files to one replaceable reporter. readRegularFile and openRegularFile both go through
 * openRegularDescriptor, while appendToRegularFile opens on its own. The reporter globals are
 * shared by every thread and guarded by one mutex.
 */
#include "storedfile.h"

#include "common/fileio.h"
#include "filesystem.h"

#include "common/filenames.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace pw::platform {

namespace {

std::mutex g_reporterLock;
std::function<void(const QString&)> g_reporter;
const void* g_reporterOwner = nullptr;

} // namespace

int openRegularDescriptor(const QString& path, QString* error, qint64* size) {
    // errno is left telling why, for callers that tell a missing file from the rest.
    const auto fail = [error](int reason, const QString& text) {
        if (error)
            *error = text.isEmpty() ? systemErrorText(reason) : text;
        errno = reason;
        return -1;
    };
    struct stat facts {};
    const int fd = common::openRegularFileBytes(common::bytesFromName(path).constData(), O_RDONLY, &facts);
    if (fd < 0) {
        const int reason = errno;
        // EINVAL from the open helper means something that is neither a folder nor a regular file,
        // which gets its own text; every other reason uses the system's wording.
        return fail(reason, reason == EINVAL ? QStringLiteral("不是普通文件") : QString());
    }
    if (size)
        *size = facts.st_size;
    return fd;
}

bool openRegularFile(QFile& file, QString* error) {
    const int fd = openRegularDescriptor(file.fileName(), error);
    if (fd < 0)
        return false;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        if (error)
            *error = file.errorString();
        ::close(fd);
        return false;
    }
    return true;
}

BoundedRead readRegularFile(const QString& path, qint64 limit) {
    BoundedRead result;
    const int fd = openRegularDescriptor(path, &result.error, &result.size);
    if (fd < 0) {
        // errno still holds the reason left by openRegularDescriptor, so a missing file is told
        // apart from one that could not be opened.
        result.missing = errno == ENOENT;
        return result;
    }
    // One byte past the bound tells a file that reaches it from one that goes on.
    const qint64 wanted = qMin(result.size, limit) + 1;
    // The buffer is the length seen at open plus one, and at least one byte: size 10 with limit
    // 100 gives 11 bytes, and size 500 gives 101.
    result.bytes.resize(qsizetype(qMax<qint64>(wanted, 1)));
    qint64 got = 0;
    while (got < limit + 1) {
        if (got == result.bytes.size())
            result.bytes.resize(qsizetype(qMin<qint64>(got + (64 << 10), limit + 1))); // grew meanwhile
        const ssize_t n = common::readSome(fd, result.bytes.data() + got, size_t(result.bytes.size() - got));
        if (n < 0) {
            result.error = systemErrorText(errno);
            ::close(fd);
            result.bytes.clear();
            return result;
        }
        if (n == 0)
            break;
        got += n;
    }
    ::close(fd);
    // With limit 100, reading 101 bytes sets cut and keeps 100, while reading 10 bytes keeps all
    // 10.
    result.cut = got > limit;
    result.bytes.truncate(qsizetype(qMin(got, limit)));
    result.ok = true;
    return result;
}

bool appendToRegularFile(const QString& path, const QByteArray& bytes) {
    // O_NONBLOCK keeps the open of a FIFO from waiting for a reader; it is cleared below once the
    // file is known to be regular.
    const int fd = ::open(common::bytesFromName(path).constData(),
                          O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    struct stat facts {};
    bool ok = ::fstat(fd, &facts) == 0 && S_ISREG(facts.st_mode);
    if (ok)
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // One write for all the bytes keeps appended lines of two processes whole.
    ok = ok && common::writeAll(fd, bytes.constData(), size_t(bytes.size())) == 0;
    ::close(fd);
    return ok;
}

void setStoredFileReporter(const void* owner, std::function<void(const QString&)> reporter) {
    const std::lock_guard<std::mutex> hold(g_reporterLock);
    g_reporterOwner = owner;
    g_reporter = std::move(reporter);
}

// Only the owner that set the reporter can clear it, so an older owner going away does not remove
// a newer owner's reporter.
void clearStoredFileReporter(const void* owner) {
    const std::lock_guard<std::mutex> hold(g_reporterLock);
    if (g_reporterOwner != owner)
        return;
    g_reporterOwner = nullptr;
    g_reporter = nullptr;
}

// The reporter runs while the lock is held, so it must not report, set or clear a reporter itself.
void reportStoredFile(const QString& line) {
    const std::lock_guard<std::mutex> hold(g_reporterLock);
    if (g_reporter)
        g_reporter(line);
}

void reportUnreadable(const QString& path, const QString& reason) {
    reportStoredFile(QStringLiteral("错误 不能读取 ") + QDir::toNativeSeparators(path) +
                     QStringLiteral(": ") + reason);
}

void reportUnreadable(const QString& path, const BoundedRead& read) {
    if (!read.missing)
        reportUnreadable(path, read.error);
}

void reportCut(const QString& path, const QString& whatWasKept) {
    reportStoredFile(QStringLiteral("错误 ") + QDir::toNativeSeparators(path) + QStringLiteral(" 过大,") +
                     whatWasKept);
}

} // namespace pw::platform
