/*
 * Writes a file under a temporary hidden name in the same folder as its destination, and moves it
 * over the destination only on commit. A call to open resolves links, picks the permission bits
 * and creates the temporary file. Calls to write collect data in a 1 MiB buffer. A call to commit
 * flushes the buffer, sets the mode, closes the file and puts it in place. A call to discard, or
 * the destructor, closes and removes whatever is still temporary. Each failure leaves its text in
 * m_error.
 */
#include "replacingfile.h"

#include "core/platform/fileio.h"
#include "core/platform/filesystem.h"
#include "core/platform/storedfile.h"

#include "common/filenames.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pw::tools {

namespace {

// Data that would push the buffer past this size flushes it first, and a piece at least this large
// bypasses the buffer entirely.
constexpr qsizetype kWriteBuffer = 1 << 20;

// The creation mask, read without changing it (umask() would race with other threads).
mode_t processUmask() {
    // Computed once per process. It falls back to 022 when the status file or its "Umask:" line is
    // missing, and the value is parsed as octal.
    static const mode_t mask = [] {
        FILE* status = std::fopen("/proc/self/status", "r");
        mode_t found = 022;
        if (status) {
            char line[256];
            while (std::fgets(line, sizeof line, status)) {
                unsigned value = 0;
                if (std::sscanf(line, "Umask: %o", &value) == 1) {
                    found = static_cast<mode_t>(value);
                    break;
                }
            }
            std::fclose(status);
        }
        return found;
    }();
    return mask;
}

} // namespace

ReplacingFile::~ReplacingFile() {
    // An object destroyed before commit removes its temporary file.
    discard();
}

bool ReplacingFile::fail(int errorNumber) {
    // Returns false so that callers can write `return fail(e)`.
    m_error = platform::systemErrorText(errorNumber);
    return false;
}

bool ReplacingFile::open(const QString& finalPath) {
    // Reopening drops any temporary file left by an earlier open.
    discard();
    m_error.clear();
    // A link is followed: the file it names is replaced, the link stays.
    m_finalPath = finalPath;
    m_finalName = common::bytesFromName(finalPath);
    struct stat link {};
    if (::lstat(m_finalName.constData(), &link) == 0 && S_ISLNK(link.st_mode)) {
        // realpath resolves the whole chain. When it fails, as for a dangling link, readlink
        // follows one level, and a relative target is joined to the link's folder: "dir/link"
        // pointing to "x" becomes "dir/x". If readlink fails or its target fills the buffer, the
        // link's own path stays in use.
        if (char* resolved = ::realpath(m_finalName.constData(), nullptr)) {
            m_finalName = resolved;
            std::free(resolved);
        } else {
            // A link to nothing yet: the file is made where it points.
            QByteArray target(4096, '\0');
            const ssize_t length = ::readlink(m_finalName.constData(), target.data(), size_t(target.size()));
            if (length > 0 && length < target.size()) {
                target.truncate(length);
                const qsizetype slash = m_finalName.lastIndexOf('/');
                m_finalName =
                    target.startsWith('/') || slash < 0 ? target : m_finalName.left(slash + 1) + target;
            }
        }
    }
    // Mode for a new file. For example, a umask of 022 gives 0644.
    m_mode = 0666 & ~processUmask();

    struct stat st {};
    if (::stat(m_finalName.constData(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return fail(EISDIR);
        // Only the owner's write bit is checked, not the caller's actual access.
        if (!(st.st_mode & S_IWUSR))
            return fail(EACCES);
        // An existing file keeps its special and permission bits, masked to 07777.
        m_mode = st.st_mode & 07777;
    }
    const qsizetype slash = m_finalName.lastIndexOf('/');
    // With no slash, the folder is "."; with a slash at 0, the folder is empty, so the temporary
    // name becomes "/.name…" at the root.
    const QByteArray folder = slash < 0    ? QByteArray(".")
                              : slash == 0 ? QByteArray()
                                           : m_finalName.left(slash);
    const QByteArray name = m_finalName.mid(slash + 1);
    // The name is cut to 200 bytes so that the suffix still fits; mkostemp replaces the XXXXXX in
    // place.
    m_tempName = folder + "/." + name.left(200) + ".pwpart-XXXXXX";
    m_fd = ::mkostemp(m_tempName.data(), O_CLOEXEC);
    if (m_fd < 0) {
        // errno is saved before clear() can change it.
        const int e = errno;
        m_tempName.clear();
        return fail(e);
    }
    m_buffer.reserve(kWriteBuffer);
    return true;
}

bool ReplacingFile::flush() {
    if (m_buffer.isEmpty())
        return true;
    // writeAll returns an errno value, or 0 on success; on failure the buffer is kept.
    if (const int reason = platform::writeAll(m_fd, m_buffer.constData(), size_t(m_buffer.size())))
        return fail(reason);
    m_buffer.clear();
    return true;
}

bool ReplacingFile::write(QByteArrayView bytes) {
    if (m_fd < 0)
        return fail(EBADF);
    // For example, 900 KiB buffered plus 200 KiB arriving is more than 1 MiB, so the 900 KiB is
    // written first and the 200 KiB is buffered.
    if (m_buffer.size() + bytes.size() > kWriteBuffer && !flush())
        return false;
    if (bytes.size() >= kWriteBuffer) {
        if (const int reason = platform::writeAll(m_fd, bytes.data(), size_t(bytes.size())))
            return fail(reason);
        return true;
    }
    m_buffer.append(bytes.data(), bytes.size());
    return true;
}

bool ReplacingFile::commit() {
    if (m_fd < 0)
        return fail(EBADF);
    if (!flush()) {
        // A failed flush removes the whole temporary file; m_error survives because discard does
        // not touch it.
        discard();
        return false;
    }
    ::fchmod(m_fd, m_mode);
    const int fd = m_fd;
    // The descriptor is marked closed before close(), so discard never closes it a second time.
    m_fd = -1;
    if (::close(fd) != 0) {
        const int e = errno;
        ::unlink(m_tempName.constData());
        m_tempName.clear();
        return fail(e);
    }
    const platform::OpResult placed = platform::systemFileSystem().putInPlace(
        common::nameFromBytes(m_tempName), common::nameFromBytes(m_finalName), /*replace=*/true);
    if (!placed) {
        ::unlink(m_tempName.constData());
        m_tempName.clear();
        m_error = placed.error;
        return false;
    }
    // Cleared so that a later discard or the destructor does not unlink the file now at its final
    // name.
    m_tempName.clear();
    return true;
}

void ReplacingFile::discard() {
    // Each step checks and resets its own state, so repeated calls do nothing more; m_error is
    // left as it was.
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_tempName.isEmpty()) {
        ::unlink(m_tempName.constData());
        m_tempName.clear();
    }
    m_buffer.clear();
}

} // namespace pw::tools
