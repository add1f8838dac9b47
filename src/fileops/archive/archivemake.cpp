/*
 * Writes a new archive from a list of files and folders. makeArchive builds a Maker whose run()
 * creates a hidden, randomly named file beside the requested output, configures a libarchive
 * writer for the chosen kind, and walks each source through addPath and addFolderContents using
 * folder descriptors instead of full paths. An error or a cancellation is recorded in the Maker's
 * report and ends the walk. The written file is closed and synced, and only then moved to the
 * output name without replacing anything; on any failure it is removed instead.
 */
#include "archivemake.h"

#include "archivereader.h"

#include "common/fileio.h"
#include "common/filenames.h"
#include "common/systemerrors.h"

#include <QFileInfo>
#include <QRandomGenerator>

#include <archive.h>
#include <archive_entry.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pw::fileops {

// A value outside the four kinds gives an empty suffix.
QString archiveSuffix(ArchiveKind kind) {
    switch (kind) {
    case ArchiveKind::Zip:
        return QStringLiteral(".zip");
    case ArchiveKind::SevenZip:
        return QStringLiteral(".7z");
    case ArchiveKind::TarGz:
        return QStringLiteral(".tar.gz");
    case ArchiveKind::TarXz:
        return QStringLiteral(".tar.xz");
    }
    return {};
}

namespace {

// The name as it goes into the archive: UTF-8, a name kept in other bytes as its shown form.
QByteArray storedName(const QByteArray& raw) {
    // Bytes the file-name rule keeps whole go in unchanged; only a name holding raw bytes is
    // replaced by its shown form in UTF-8, matching the zip header charset set in configure.
    const QString name = common::nameFromBytes(raw);
    return common::holdsRawBytes(name) ? common::showName(name).text.toUtf8() : raw;
}

// State for one makeArchive call; the request, the cancel flag and the progress callback are
// borrowed and must outlive it. The 256 KiB buffer (1 << 18 bytes) is reused for every file's
// data.
class Maker {
public:
    Maker(const MakeRequest& request, const std::atomic_bool* cancel, const ExtractProgress& progress)
        : m_request(request), m_cancel(cancel), m_progress(progress), m_buffer(1 << 18, '\0') {}
    ~Maker() {
        if (m_archive)
            archive_write_free(m_archive);
    }

    MakeReport run();

private:
    bool configure();
    // False when the work must stop (m_report says why).
    bool addPath(int folder, const QByteArray& name, const QByteArray& stored);
    bool addFolderContents(int folder, const QByteArray& stored);
    // Once set, the report's cancelled flag stays set, so later calls return true even if the
    // shared flag is cleared.
    bool cancelled() {
        if (m_cancel && m_cancel->load(std::memory_order_relaxed))
            m_report.cancelled = true;
        return m_report.cancelled;
    }
    bool fail(const QString& error) {
        m_report.error = error;
        return false;
    }

    const MakeRequest& m_request;
    const std::atomic_bool* m_cancel;
    const ExtractProgress& m_progress;
    Utf8NameLocale m_locale;
    struct archive* m_archive = nullptr;
    archive_entry* m_entry = nullptr;
    QByteArray m_buffer;
    MakeReport m_report;
    std::int64_t m_bytes = 0;
};

bool Maker::configure() {
    m_archive = archive_write_new();
    // Levels outside 0..9 are clamped, so 12 becomes 9 and -1 becomes 0; level 0 means store for
    // zip and 7z.
    const int level = std::clamp(m_request.level, 0, 9);
    const QByteArray levelText = QByteArray::number(level);
    int r = ARCHIVE_OK;
    QByteArray options;
    switch (m_request.kind) {
    case ArchiveKind::Zip:
        r = archive_write_set_format_zip(m_archive);
        options = "zip:hdrcharset=UTF-8";
        options += level == 0 ? QByteArray(",zip:compression=store") : ",zip:compression-level=" + levelText;
        break;
    case ArchiveKind::SevenZip:
        r = archive_write_set_format_7zip(m_archive);
        options = level == 0 ? QByteArray("7zip:compression=store") : "7zip:compression-level=" + levelText;
        break;
    case ArchiveKind::TarGz:
        r = archive_write_set_format_pax_restricted(m_archive);
        if (r == ARCHIVE_OK)
            r = archive_write_add_filter_gzip(m_archive);
        // gzip gets at least level 1, so a request for level 0 gives "gzip:compression-level=1"
        // and still compresses.
        options = "gzip:compression-level=" + QByteArray::number(std::max(level, 1));
        break;
    case ArchiveKind::TarXz:
        r = archive_write_set_format_pax_restricted(m_archive);
        if (r == ARCHIVE_OK)
            r = archive_write_add_filter_xz(m_archive);
        options = "xz:compression-level=" + levelText;
        break;
    }
    if (r == ARCHIVE_OK)
        r = archive_write_set_options(m_archive, options.constData());
    if (r != ARCHIVE_OK) {
        const char* text = archive_error_string(m_archive);
        return fail(QStringLiteral("无法建立压缩文件: ") + QString::fromUtf8(text ? text : ""));
    }
    return true;
}

MakeReport Maker::run() {
    const QFileInfo output(m_request.output);
    const QByteArray folderBytes = common::bytesFromName(output.absolutePath());
    const QByteArray outputName = common::bytesFromName(output.fileName());
    // The existence check, the temporary file, the rename and the clean-up all go through this one
    // folder descriptor.
    const int outFolder = ::open(folderBytes.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (outFolder < 0) {
        fail(QStringLiteral("无法打开文件夹 %1: %2")
                 .arg(output.absolutePath(), common::systemErrorText(errno)));
        return m_report;
    }
    struct stat existing {};
    // Links are not followed, so even a dangling symlink at the output name counts as existing and
    // stops the work.
    if (::fstatat(outFolder, outputName.constData(), &existing, AT_SYMLINK_NOFOLLOW) == 0) {
        ::close(outFolder);
        fail(QStringLiteral("%1 已经存在").arg(m_request.output));
        return m_report;
    }
    QByteArray temp;
    int fd = -1;
    // Up to 16 random base-36 names are tried; O_EXCL makes each attempt create a new file, only a
    // clash (EEXIST) leads to another try, and any other error ends the loop.
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temp = ".pw-pack-" + QByteArray::number(QRandomGenerator::global()->generate64(), 36) + ".part";
        fd = ::openat(outFolder, temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        fail(QStringLiteral("无法写入 %1: %2").arg(m_request.output, common::systemErrorText(errno)));
        ::close(outFolder);
        return m_report;
    }
    bool ok = configure() && archive_write_open_fd(m_archive, fd) == ARCHIVE_OK;
    if (!ok && m_report.error.isEmpty())
        fail(QStringLiteral("无法写入 %1: %2")
                 .arg(m_request.output, QString::fromUtf8(archive_error_string(m_archive))));
    // One entry object is cleared and reused for every path written, and it is freed after the
    // loop whether or not the work succeeded.
    m_entry = archive_entry_new();
    for (const QString& source : m_request.sources) {
        if (!ok)
            break;
        const QFileInfo info(source);
        // Each source is opened through its parent folder and stored under its own name at the
        // archive's top, so /home/a/docs becomes "docs" and its files "docs/...".
        const QByteArray parentBytes = common::bytesFromName(info.absolutePath());
        const int parent = ::open(parentBytes.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (parent < 0) {
            ok = fail(QStringLiteral("无法读取 %1: %2").arg(source, common::systemErrorText(errno)));
            break;
        }
        const QByteArray name = common::bytesFromName(info.fileName());
        ok = addPath(parent, name, storedName(name));
        ::close(parent);
    }
    archive_entry_free(m_entry);
    m_entry = nullptr;
    // Closing the writer, syncing and closing the descriptor come in this order, so the data is on
    // disk before the output name appears; a close error counts only when nothing failed before.
    if (ok && archive_write_close(m_archive) != ARCHIVE_OK)
        ok = fail(QStringLiteral("无法写入 %1: %2")
                      .arg(m_request.output, QString::fromUtf8(archive_error_string(m_archive))));
    if (ok && ::fsync(fd) != 0)
        ok = fail(QStringLiteral("无法写入 %1: %2").arg(m_request.output, common::systemErrorText(errno)));
    if (::close(fd) != 0 && ok)
        ok = fail(QStringLiteral("无法写入 %1: %2").arg(m_request.output, common::systemErrorText(errno)));
    if (ok) {
        // RENAME_NOREPLACE fails instead of overwriting a file that appeared at the output name
        // meanwhile. Where the flag is rejected with EINVAL, a hard link takes its place, which
        // also refuses an existing name, and the temporary name is then removed.
        int r = ::renameat2(outFolder, temp.constData(), outFolder, outputName.constData(), RENAME_NOREPLACE);
        if (r != 0 && errno == EINVAL) {
            r = ::linkat(outFolder, temp.constData(), outFolder, outputName.constData(), 0);
            if (r == 0)
                ::unlinkat(outFolder, temp.constData(), 0);
        }
        if (r != 0)
            ok =
                fail(QStringLiteral("无法写入 %1: %2").arg(m_request.output, common::systemErrorText(errno)));
    }
    // Any failure or cancellation removes the temporary file, so no partial archive is left at the
    // output's folder.
    if (!ok)
        ::unlinkat(outFolder, temp.constData(), 0);
    ::close(outFolder);
    return m_report;
}

bool Maker::addPath(int folder, const QByteArray& name, const QByteArray& stored) {
    // Checked before each path, so a cancelled walk stops at the next file or folder.
    if (cancelled())
        return false;
    struct stat facts {};
    if (::fstatat(folder, name.constData(), &facts, AT_SYMLINK_NOFOLLOW) != 0)
        return fail(QStringLiteral("无法读取 %1: %2")
                        .arg(common::nameFromBytes(stored), common::systemErrorText(errno)));
    // Anything but regular files, folders and symlinks, such as devices, pipes and sockets, is
    // left out without an error.
    if (!S_ISREG(facts.st_mode) && !S_ISDIR(facts.st_mode) && !S_ISLNK(facts.st_mode))
        return true;
    archive_entry_clear(m_entry);
    archive_entry_copy_pathname(m_entry, stored.constData());
    archive_entry_copy_stat(m_entry, &facts);
    // Owner and group names are left empty; the numeric ids, mode and times come from the stat.
    archive_entry_set_uname(m_entry, "");
    archive_entry_set_gname(m_entry, "");
    if (S_ISLNK(facts.st_mode)) {
        QByteArray target(PATH_MAX, '\0');
        const ssize_t length = ::readlinkat(folder, name.constData(), target.data(), target.size());
        if (length < 0)
            return fail(QStringLiteral("无法读取 %1: %2")
                            .arg(common::nameFromBytes(stored), common::systemErrorText(errno)));
        target.truncate(length);
        archive_entry_copy_symlink(m_entry, target.constData());
    }
    int fd = -1;
    if (S_ISREG(facts.st_mode)) {
        // Opened without following links or blocking and checked again with fstat, so a file
        // swapped for a link, pipe or device after fstatat is refused with EINVAL; the header size
        // comes from this second stat.
        fd = ::openat(folder, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        struct stat opened {};
        if (fd < 0 || ::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
            const int error = fd < 0 ? errno : EINVAL;
            if (fd >= 0)
                ::close(fd);
            return fail(QStringLiteral("无法读取 %1: %2")
                            .arg(common::nameFromBytes(stored), common::systemErrorText(error)));
        }
        archive_entry_set_size(m_entry, opened.st_size);
    }
    // Warnings from the header write are accepted; only results worse than ARCHIVE_WARN stop the
    // work.
    if (archive_write_header(m_archive, m_entry) < ARCHIVE_WARN) {
        if (fd >= 0)
            ::close(fd);
        return fail(QStringLiteral("无法写入 %1: %2")
                        .arg(m_request.output, QString::fromUtf8(archive_error_string(m_archive))));
    }
    ++m_report.entries;
    // Progress is reported once per entry, before its data, with the running byte total of all
    // files.
    if (m_progress)
        m_progress(common::nameFromBytes(stored), m_bytes, 0);
    if (fd >= 0) {
        std::int64_t left = facts.st_size;
        for (;;) {
            const ssize_t got = common::readSome(fd, m_buffer.data(), size_t(m_buffer.size()));
            if (got < 0) {
                const int error = errno;
                ::close(fd);
                return fail(QStringLiteral("无法读取 %1: %2")
                                .arg(common::nameFromBytes(stored), common::systemErrorText(error)));
            }
            // Ends at end of file or once the stat size has been written; a read error has already
            // been handled above.
            if (got == 0 || left <= 0)
                break;
            // A file that grew while read goes in at the size its header gave.
            const ssize_t use = ssize_t(std::min<std::int64_t>(got, left));
            if (archive_write_data(m_archive, m_buffer.constData(), size_t(use)) < 0) {
                ::close(fd);
                return fail(QStringLiteral("无法写入 %1: %2")
                                .arg(m_request.output, QString::fromUtf8(archive_error_string(m_archive))));
            }
            left -= use;
            m_bytes += use;
            // Also checked after each buffer, so a large file stops midway.
            if (cancelled()) {
                ::close(fd);
                return false;
            }
        }
        ::close(fd);
        return true;
    }
    if (S_ISDIR(facts.st_mode)) {
        // O_NOFOLLOW refuses a folder replaced by a symlink after the stat; the descriptor is
        // handed to addFolderContents, which closes it.
        const int sub = ::openat(folder, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (sub < 0)
            return fail(QStringLiteral("无法读取 %1: %2")
                            .arg(common::nameFromBytes(stored), common::systemErrorText(errno)));
        const bool ok = addFolderContents(sub, stored);
        return ok;
    }
    return true;
}

// Takes the descriptor of the folder and closes it.
bool Maker::addFolderContents(int folder, const QByteArray& stored) {
    // On success the descriptor belongs to dir and closedir closes it; on failure it is closed
    // here.
    DIR* dir = ::fdopendir(folder);
    if (!dir) {
        ::close(folder);
        return fail(QStringLiteral("无法读取 %1: %2")
                        .arg(common::nameFromBytes(stored), common::systemErrorText(errno)));
    }
    // All names are read first and sorted bytewise, so a folder's entries go in the same order
    // whatever order readdir gives.
    std::vector<QByteArray> names;
    while (const dirent* e = ::readdir(dir)) {
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            names.emplace_back(e->d_name);
    }
    std::sort(names.begin(), names.end());
    bool ok = true;
    for (const QByteArray& name : names) {
        // Children are opened relative to this folder's descriptor; each stored path is the
        // folder's stored path, a slash and the child's stored name.
        ok = addPath(::dirfd(dir), name, stored + '/' + storedName(name));
        if (!ok)
            break;
    }
    ::closedir(dir);
    return ok;
}

} // namespace

MakeReport makeArchive(const MakeRequest& request, const std::atomic_bool* cancel,
                       const ExtractProgress& progress) {
    Maker maker(request, cancel, progress);
    return maker.run();
}

} // namespace pw::fileops
