/*
 * Extracts chosen entries of an archive into a target folder, and separately tests an archive by
 * reading all its data. extractArchive hands the request to an Extractor. Its run() opens the
 * target, selects entries by inner folder and item list, and makes a folder, file, symbolic link
 * or hard link for each one. Every folder is reached with openat without following links. Files
 * are written unnamed or under a hidden name and then placed without replacing anything unless the
 * user agrees. Unpacked bytes are counted against a bound; passing it removes everything the run
 * made. PasswordAsk serves both paths.
 */
#include "archiveextract.h"

#include "archivereader.h"

#include "common/fileio.h"
#include "common/filenames.h"
#include "common/systemerrors.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>

#include <archive.h>
#include <archive_entry.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace pw::fileops {

namespace {

// The creation mask, read without changing it (umask() would, for every thread at once).
mode_t currentUmask() {
    // Reads this process's Umask line, which is octal: "Umask:\t0022" gives 022.
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    return mode_t(mask);
            }
        }
    }
    // Falls back to 022 when the file cannot be read or has no readable Umask line.
    return 022;
}

// Asks for the password of an encrypted entry through the program's prompts. libarchive
// calls it again for the same entry after a wrong password.
struct PasswordAsk {
    common::UserPrompts* prompts = nullptr;
    QString entryName;
    // Callers reset this to 0 for each entry; after the first ask, the text says the password was
    // wrong.
    int asked = 0;
    // Set once any password has been answered, so entryDataError can read a checksum failure as a
    // wrong password.
    bool given = false;
    // Never cleared: once set, every later call returns null without asking, for the object's
    // whole life.
    bool refused = false;
    // The bytes handed to libarchive must outlive the callback, so they stay here until the next
    // answer.
    QByteArray current;

    // Returning null tells libarchive that no password is given.
    static const char* callback(struct archive*, void* data) {
        auto* self = static_cast<PasswordAsk*>(data);
        if (self->refused)
            return nullptr;
        const QString text = self->asked == 0 ? QStringLiteral("“%1”已加密,请输入密码:")
                                              : QStringLiteral("密码错误。“%1”已加密,请重新输入密码:");
        ++self->asked;
        const std::optional<QString> answer =
            self->prompts->input(QStringLiteral("输入密码"), text.arg(self->entryName), QString(), true);
        // An empty answer counts as a refusal, the same as cancelling.
        if (!answer || answer->isEmpty()) {
            self->refused = true;
            return nullptr;
        }
        self->given = true;
        self->current = answer->toUtf8();
        return self->current.constData();
    }
};

// Picks a message for an entry's data error. A refusal comes first. After a password was given,
// libarchive text mentioning passphrase or CRC means a wrong password or damage. Otherwise a
// passphrase mention means one is needed, and anything else is damage, with libarchive's text when
// there is some.
QString entryDataError(struct archive* a, const PasswordAsk& password) {
    if (password.refused)
        return QStringLiteral("没有输入密码");
    const char* text = archive_error_string(a);
    const QByteArray reason = text ? QByteArray(text) : QByteArray();
    if (password.given && (reason.contains("passphrase") || reason.contains("CRC") || reason.contains("crc")))
        return QStringLiteral("密码错误或数据已损坏");
    // Leaving off the first letter matches both "passphrase" and "Passphrase".
    if (reason.contains("assphrase"))
        return QStringLiteral("需要密码");
    return reason.isEmpty() ? QStringLiteral("数据已损坏")
                            : QStringLiteral("数据已损坏: ") + QString::fromUtf8(reason);
}

// True when prefix matches the first elements of parts one by one; an empty prefix matches any
// list. ["a","b"] starts with ["a"] but not with ["b"].
bool startsWith(const QStringList& parts, const QStringList& prefix) {
    if (parts.size() < prefix.size())
        return false;
    for (qsizetype i = 0; i < prefix.size(); ++i) {
        if (parts[i] != prefix[i])
            return false;
    }
    return true;
}

// Joins parts with '/' into name bytes relative to the target, e.g. ["d","f"] gives d/f. This form
// is the key in m_made, m_files and m_refusedLinks.
QByteArray joinedBytes(const QStringList& parts) {
    QByteArray out;
    for (const QString& part : parts) {
        if (!out.isEmpty())
            out += '/';
        out += common::bytesFromName(part);
    }
    return out;
}

// One extraction run. It holds the target descriptor, a cached parent folder, the count against
// the bound and the list of what it made. run() is called once, and the destructor closes the
// descriptors it still holds.
class Extractor {
public:
    Extractor(const ExtractRequest& request, common::UserPrompts& prompts, const std::atomic_bool* cancel,
              const ExtractProgress& progress, const ExtractLimits& limits)
        : m_request(request), m_prompts(prompts), m_cancel(cancel), m_progress(progress), m_limits(limits),
          m_reader(request.archivePath) {
        // The password callback reaches the prompts through this pointer.
        m_password.prompts = &prompts;
    }

    ~Extractor() {
        closeParent();
        if (m_targetFd >= 0)
            ::close(m_targetFd);
    }

    ExtractReport run();

private:
    enum class Outcome { Done, Skipped, Stop };

    // Either the shared flag or the request's own stop function ends the run; the flag is only a
    // signal, so a relaxed load is enough.
    bool cancelled() const {
        return (m_cancel && m_cancel->load(std::memory_order_relaxed)) ||
               (m_request.stopAsked && m_request.stopAsked());
    }
    bool selects(const QStringList& parts, QStringList& relative) const;
    Outcome extractEntry(archive_entry* entry, const QStringList& relative, const QString& shown);
    int openParent(const QStringList& folder, QString* refusal);
    void closeParent();
    Outcome writeFile(archive_entry* entry, int parent, const QStringList& relative, const QString& shown);
    Outcome place(int parent, const QByteArray& temp, const QStringList& relative, const QString& shown);
    QByteArray tempName(int parent, int* fd);
    void refuse(const QString& shown, const QString& reason) {
        m_report.refused.append(shown + QStringLiteral(": ") + reason);
    }
    void stopForBomb(const QString& why);
    void rollBack();
    void tell(const QString& item);

    // The request and the progress function are held by reference and must outlive the extractor,
    // as they do in extractArchive.
    const ExtractRequest& m_request;
    common::UserPrompts& m_prompts;
    const std::atomic_bool* m_cancel;
    const ExtractProgress& m_progress;
    ExtractLimits m_limits;
    ArchiveReader m_reader;
    PasswordAsk m_password;
    ExtractReport m_report;

    // Descriptor of the target folder; every path below is opened relative to it.
    int m_targetFd = -1;
    mode_t m_umask = 022;
    // Parts of the archive folder extracted from. Entries outside it are skipped; the rest are
    // placed relative to it.
    QStringList m_inner;
    // Selected items as parts relative to m_inner; empty means everything below m_inner.
    std::vector<QStringList> m_items;
    // Most bytes the run may unpack: the smaller of the free space and the archive size times the
    // ratio.
    std::int64_t m_bound = 0;
    // Which of the two set the bound, for the stop message.
    bool m_boundIsSpace = false;
    std::int64_t m_unpacked = 0;
    // Sum of the raw entry name lengths, checked against kMaxNameBytes.
    std::int64_t m_nameBytes = 0;
    // What this run made, relative to the target, so that a bomb can be taken back.
    std::vector<std::pair<QByteArray, bool>> m_made; // path, is a folder
    // Files this run wrote, in joinedBytes form; only these may be the source of a hard link.
    QSet<QByteArray> m_files;                        // regular files written, for hard links
    QSet<QByteArray> m_refusedLinks;                 // links not made: nothing goes below them
    // Whether unnamed files can be named through /proc/self/fd. It is set false after the first
    // O_TMPFILE failure, so later files go straight to hidden names.
    bool m_unnamedFiles = ::access("/proc/self/fd", X_OK) == 0;
    // The last folder opened and its descriptor, so entries in the same folder reuse it;
    // m_parentValid says the cache holds one.
    QStringList m_parentParts;
    int m_parentFd = -1;
    bool m_parentValid = false;
};

// Sets up the target, the selection, the reader and the bound, then takes the entries in archive
// order. It returns early with the report on a cancel, a bomb or any Stop outcome.
ExtractReport Extractor::run() {
    m_targetFd =
        ::open(common::bytesFromName(m_request.target).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_targetFd < 0) {
        m_report.stopped =
            QStringLiteral("无法打开目标文件夹 %1: %2").arg(m_request.target, common::systemErrorText(errno));
        return m_report;
    }
    // Read once per run and applied by hand to each file's mode.
    m_umask = currentUmask();
    if (!m_request.innerFolder.isEmpty())
        m_inner = entryPath(m_request.innerFolder).parts;
    // Items whose path entryPath refuses are dropped without a message.
    for (const QString& item : m_request.items) {
        const EntryPath path = entryPath(item);
        if (path.refusal.isEmpty())
            m_items.push_back(path.parts);
    }
    // Items were asked for but none is usable, so nothing is extracted and the report stays empty.
    if (!m_request.items.isEmpty() && m_items.empty())
        return m_report;

    // Set before open, so the callback is in place for the first encrypted data.
    m_reader.setPassphraseCallback(&PasswordAsk::callback, &m_password);
    if (!m_reader.open()) {
        m_report.stopped = m_reader.errorText();
        return m_report;
    }
    // A negative freeSpace asks for the target volume's own figure: available blocks times
    // fragment size. When fstatvfs fails, space counts as unlimited.
    std::int64_t space = m_limits.freeSpace;
    if (space < 0) {
        struct statvfs volume {};
        space = fstatvfs(m_targetFd, &volume) == 0
                    ? std::int64_t(volume.f_bavail) * std::int64_t(volume.f_frsize)
                    : std::numeric_limits<std::int64_t>::max();
    }
    // At least one byte, so an empty archive still allows ratio bytes. A 10 MiB archive with ratio
    // 100 gives 1000 MiB; with 500 MiB free the bound is 500 MiB, and m_boundIsSpace is true.
    const std::int64_t byRatio = std::max<std::int64_t>(m_reader.archiveSize(), 1) * m_limits.ratio;
    m_bound = std::min(space, byRatio);
    m_boundIsSpace = space < byRatio;

    StoredNames names;
    bool started = false;
    archive_entry* entry = nullptr;
    int r;
    // The loop runs while next gives 1; after it, a negative value is reported as an error.
    while ((r = m_reader.next(&entry)) == 1) {
        // names.start runs once, on the first entry read.
        if (!started) {
            started = true;
            names.start(m_reader);
        }
        if (cancelled()) {
            m_report.cancelled = true;
            return m_report;
        }
        const ZipDirectoryEntry* zip = names.zipEntry(entry);
        const QByteArrayView raw = names.rawName(entry, zip);
        // Counted for every entry, refused or not, before any other check.
        m_nameBytes += raw.size();
        if (m_nameBytes > kMaxNameBytes) {
            stopForBomb(QStringLiteral("条目名称合计超过 1 GiB"));
            return m_report;
        }
        const common::ShownName shownName = showEntryName(raw, m_request.encoding);
        // A name no encoding reads is written as its own bytes, so that two such names stay two.
        const QString written =
            shownName.form == common::NameForm::Undecodable ? common::nameFromBytes(raw) : shownName.text;
        const EntryPath path = entryPath(written);
        // A refused name is reported only when the whole archive is extracted; with an inner
        // folder or items it is skipped without a message.
        if (!path.refusal.isEmpty()) {
            if (m_inner.isEmpty() && m_items.empty())
                refuse(shownName.text, path.refusal);
            continue;
        }
        QStringList relative;
        if (!selects(path.parts, relative))
            continue;
        // The password prompt names the entry whose data is read next.
        m_password.entryName = shownName.text;
        tell(shownName.text);
        // Skipped entries let the loop go on; only Stop ends it.
        if (extractEntry(entry, relative, shownName.text) == Outcome::Stop)
            return m_report;
    }
    // A read error stops the run with the reader's text; everything made so far stays.
    if (r < 0)
        m_report.stopped = m_reader.errorText();
    return m_report;
}

// An entry is chosen when it lies strictly below m_inner and, when items are given, its relative
// path starts with one of them. With inner ["a"] and items ["b"], "a/b/c" is chosen with relative
// ["b","c"]; "a" and "a/x" are not.
bool Extractor::selects(const QStringList& parts, QStringList& relative) const {
    if (!startsWith(parts, m_inner) || parts.size() == m_inner.size())
        return false;
    relative = parts.mid(m_inner.size());
    if (m_items.empty())
        return true;
    for (const QStringList& item : m_items) {
        if (startsWith(relative, item))
            return true;
    }
    return false;
}

// Filter index -1 is the last filter, the one reading the archive file itself, so its byte count
// compares with archiveSize.
void Extractor::tell(const QString& item) {
    if (m_progress)
        m_progress(item, archive_filter_bytes(m_reader.handle(), -1), m_reader.archiveSize());
}

// The target descriptor doubles as the parent for top-level entries and is never closed here; the
// cache is cleared either way.
void Extractor::closeParent() {
    if (m_parentFd >= 0 && m_parentFd != m_targetFd)
        ::close(m_parentFd);
    m_parentFd = -1;
    m_parentValid = false;
}

// The folder, made where missing, reached from the target without following any link: a
// link in the way (one the archive made earlier included) refuses the entry.
int Extractor::openParent(const QStringList& folder, QString* refusal) {
    // Same folder as the last call: the open descriptor is reused.
    if (m_parentValid && folder == m_parentParts)
        return m_parentFd;
    closeParent();
    int fd = m_targetFd;
    QStringList done;
    // Each step opens one name below the last descriptor with O_NOFOLLOW, so a symbolic link or a
    // file on the path fails with ELOOP or ENOTDIR instead of being followed.
    for (const QString& part : folder) {
        const QByteArray name = common::bytesFromName(part);
        done.append(part);
        int next = ::openat(fd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        // A missing folder is made with 0777, which the umask narrows, and recorded for rollBack.
        // It is then opened again, so a folder another process made in between still opens.
        if (next < 0 && errno == ENOENT) {
            if (::mkdirat(fd, name.constData(), 0777) == 0)
                m_made.emplace_back(joinedBytes(done), true);
            next = ::openat(fd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        }
        // Saved before close, which may change errno.
        const int error = errno;
        // Only descriptors this loop opened are closed; the target's stays open.
        if (fd != m_targetFd)
            ::close(fd);
        if (next < 0) {
            *refusal =
                error == ELOOP || error == ENOTDIR
                    ? QStringLiteral("路径经过链接或文件“%1”,可能指向目标文件夹之外").arg(done.join(u'/'))
                    : QStringLiteral("无法建立文件夹 %1: %2")
                          .arg(done.join(u'/'), common::systemErrorText(error));
            return -1;
        }
        fd = next;
    }
    // A fully opened path becomes the cached parent.
    m_parentParts = folder;
    m_parentFd = fd;
    m_parentValid = true;
    return fd;
}

// Makes a hidden name ".pw-unpack-<random base 36>.part". With fd null, only the name is returned
// and the caller makes the entry. Otherwise the file is created exclusively with mode 0600, and a
// taken name is retried up to 16 times. An empty result means all 16 were taken.
QByteArray Extractor::tempName(int parent, int* fd) {
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QByteArray name =
            ".pw-unpack-" + QByteArray::number(QRandomGenerator::global()->generate64(), 36) + ".part";
        if (!fd)
            return name;
        *fd = ::openat(parent, name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        // Any error but EEXIST ends the tries; the caller sees *fd < 0 with errno still set.
        if (*fd >= 0 || errno != EEXIST)
            return name;
    }
    return {};
}

// Sorts an entry into a folder, a hard link, a symbolic link or a regular file. Type 0 is taken as
// a regular file, and devices, pipes and sockets are refused.
Extractor::Outcome Extractor::extractEntry(archive_entry* entry, const QStringList& relative,
                                           const QString& shown) {
    const mode_t type = archive_entry_filetype(entry);
    const char* hardlink = archive_entry_hardlink(entry);
    QString refusal;
    // An entry below a refused link is refused too; every proper prefix of its path is checked.
    // After the link "a/l" is refused, "a/l/x" matches at depth 2.
    for (qsizetype depth = 1; depth < relative.size() && !m_refusedLinks.isEmpty(); ++depth) {
        if (m_refusedLinks.contains(joinedBytes(relative.mid(0, depth)))) {
            refuse(shown, QStringLiteral("位于未创建的链接“%1”之下").arg(relative.mid(0, depth).join(u'/')));
            return Outcome::Skipped;
        }
    }
    // A folder is only made and opened, which also leaves it as the cached parent; one that
    // already existed still counts as made.
    if (!hardlink && type == AE_IFDIR) {
        if (openParent(relative, &refusal) < 0) {
            refuse(shown, refusal);
            return Outcome::Skipped;
        }
        ++m_report.made;
        return Outcome::Done;
    }
    if (!hardlink && type != AE_IFREG && type != AE_IFLNK && type != 0) {
        refuse(shown, QStringLiteral("设备文件、管道或套接字,未创建"));
        return Outcome::Skipped;
    }
    const int parent = openParent(relative.mid(0, relative.size() - 1), &refusal);
    if (parent < 0) {
        refuse(shown, refusal);
        return Outcome::Skipped;
    }
    if (hardlink) {
        // The source name goes through the same decoding and selection, and must be a file this
        // run wrote.
        const EntryPath source = entryPath(showEntryName(QByteArrayView(hardlink), m_request.encoding).text);
        QStringList sourceRelative;
        if (!source.refusal.isEmpty() || !selects(source.parts, sourceRelative) ||
            !m_files.contains(joinedBytes(sourceRelative))) {
            refuse(shown, QStringLiteral("硬链接的目标不在解压出的文件中"));
            return Outcome::Skipped;
        }
        // The link is made under a hidden name first, so place() decides what happens to an
        // existing file at the real name.
        const QByteArray temp = tempName(parent, nullptr);
        if (::linkat(m_targetFd, joinedBytes(sourceRelative).constData(), parent, temp.constData(), 0) != 0) {
            refuse(shown, common::systemErrorText(errno));
            return Outcome::Skipped;
        }
        return place(parent, temp, relative, shown);
    }
    if (type == AE_IFLNK) {
        const char* target = archive_entry_symlink(entry);
        const QString link =
            target ? showEntryName(QByteArrayView(target), m_request.encoding).text : QString();
        // Only ".." parts before the first name, and no more of them than the link's folder
        // is deep: every link made then points inside the target, so a later one that goes
        // through it does too.
        bool inside = !link.isEmpty() && !link.startsWith(u'/') && !link.contains(QChar(0));
        qsizetype ups = 0;
        bool named = false;
        for (const QStringView part : QStringView(link).split(u'/')) {
            if (!inside)
                break;
            if (part == u"..") {
                // A link at "a/b/l" has a relative size of 3, so "../../x" with two ups is
                // allowed. "../../../x" and "x/../../y" are not.
                inside = !named && ++ups <= relative.size() - 1;
            } else if (!part.isEmpty() && part != u".") {
                named = true;
            }
        }
        if (!inside) {
            // Recorded so no later entry is written through a path below this name.
            m_refusedLinks.insert(joinedBytes(relative));
            refuse(shown, QStringLiteral("链接指向目标文件夹之外: %1").arg(link));
            return Outcome::Skipped;
        }
        QByteArray temp;
        // symlinkat has no exclusive mode of its own, so a taken hidden name is retried up to 16
        // times; any other error refuses the entry.
        for (int attempt = 0; attempt < 16; ++attempt) {
            temp = tempName(parent, nullptr);
            if (::symlinkat(common::bytesFromName(link).constData(), parent, temp.constData()) == 0)
                break;
            if (errno != EEXIST) {
                refuse(shown, common::systemErrorText(errno));
                return Outcome::Skipped;
            }
        }
        return place(parent, temp, relative, shown);
    }
    return writeFile(entry, parent, relative, shown);
}

// Writes a regular file's data block by block, then sets its size, mode and time, and names it
// directly or through place().
Extractor::Outcome Extractor::writeFile(archive_entry* entry, int parent, const QStringList& relative,
                                        const QString& shown) {
    // An entry without a size counts as 0 here, so only the running count can stop it.
    const std::int64_t declared = archive_entry_size_is_set(entry) ? archive_entry_size(entry) : 0;
    // Comparing with what is left of the bound, rather than adding, keeps a huge declared size
    // from overflowing the sum.
    if (declared > m_bound - m_unpacked) {
        stopForBomb(QStringLiteral("“%1”声称的大小为 %2 字节").arg(shown).arg(declared));
        return Outcome::Stop;
    }
    // The file is written without a name where the volume allows it (nothing to clean up after
    // a failure, and one step less to name it), else under a hidden name in its folder.
    int fd = m_unnamedFiles ? ::openat(parent, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600) : -1;
    QByteArray temp;
    // O_TMPFILE failed, so this file and every later one use hidden names.
    if (fd < 0) {
        m_unnamedFiles = false;
        temp = tempName(parent, &fd);
    }
    if (fd < 0) {
        m_report.stopped = QStringLiteral("无法写入 %1: %2").arg(shown, common::systemErrorText(errno));
        return Outcome::Stop;
    }
    // Closes the file and removes its hidden name if it has one; an unnamed file goes away with
    // its descriptor.
    auto discard = [&] {
        ::close(fd);
        if (!temp.isEmpty())
            ::unlinkat(parent, temp.constData(), 0);
    };
    struct archive* a = m_reader.handle();
    // Each entry starts with the first-time password text.
    m_password.asked = 0;
    std::int64_t end = 0;
    std::int64_t sinceTold = 0;
    for (;;) {
        const void* block = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        // Each block comes with its offset, so sparse data lands at its own position.
        const int r = archive_read_data_block(a, &block, &size, &offset);
        if (r == ARCHIVE_EOF)
            break;
        // A warning from the data is a check sum that does not match.
        if (r < ARCHIVE_OK) {
            discard();
            const QString reason = entryDataError(a, m_password);
            // refused stays set, so every later encrypted entry would fail too; the whole run
            // stops here.
            if (m_password.refused) {
                m_report.stopped = QStringLiteral("“%1”已加密,没有输入密码,解压已停止。").arg(shown);
                return Outcome::Stop;
            }
            // After a fatal error the archive cannot be read further, so the run stops; a lesser
            // error skips only this entry.
            if (r == ARCHIVE_FATAL) {
                m_report.stopped = QStringLiteral("“%1”: %2").arg(shown, reason);
                return Outcome::Stop;
            }
            refuse(shown, reason);
            return Outcome::Skipped;
        }
        // Counted before writing, so a block that crosses the bound is never written and the run
        // is rolled back.
        m_unpacked += std::int64_t(size);
        if (m_unpacked > m_bound) {
            discard();
            stopForBomb(QStringLiteral("解压“%1”时").arg(shown));
            return Outcome::Stop;
        }
        if (size > 0) {
            // writeAt returns 0 on success, else an errno value.
            if (const int error = common::writeAt(fd, block, size, off_t(offset))) {
                discard();
                m_report.stopped =
                    QStringLiteral("无法写入 %1: %2").arg(shown, common::systemErrorText(error));
                return Outcome::Stop;
            }
        }
        // The furthest byte written, for the sparse-tail check below.
        end = std::max<std::int64_t>(end, offset + std::int64_t(size));
        sinceTold += std::int64_t(size);
        // Progress every 4 MiB (4 << 20 = 4194304 bytes) of data, besides the report before each
        // entry.
        if (sinceTold >= 4 << 20) {
            sinceTold = 0;
            tell(shown);
        }
        if (cancelled()) {
            discard();
            m_report.cancelled = true;
            return Outcome::Stop;
        }
    }
    // A sparse file ends in a hole that no block wrote.
    if (declared > end && ::ftruncate(fd, off_t(declared)) != 0) {
        const int error = errno;
        discard();
        m_report.stopped = QStringLiteral("无法写入 %1: %2").arg(shown, common::systemErrorText(error));
        return Outcome::Stop;
    }
    // Permission bits only, with 0666 when none are given. The owner always gets read and write (|
    // 0600), and the umask is applied by hand. 0444 with umask 022 gives 0644.
    mode_t mode = mode_t(archive_entry_perm(entry)) & 0777;
    if (mode == 0)
        mode = 0666;
    ::fchmod(fd, (mode | 0600) & ~m_umask);
    // Access and modification time both get the entry's modification time.
    if (archive_entry_mtime_is_set(entry)) {
        const struct timespec times[2] = {{archive_entry_mtime(entry), archive_entry_mtime_nsec(entry)},
                                          {archive_entry_mtime(entry), archive_entry_mtime_nsec(entry)}};
        ::futimens(fd, times);
    }
    if (temp.isEmpty()) {
        // Named straight away when the name is free; else under a hidden name first, to go
        // through the question of place().
        const QByteArray proc = "/proc/self/fd/" + QByteArray::number(fd);
        const QByteArray name = common::bytesFromName(relative.last());
        if (::linkat(AT_FDCWD, proc.constData(), parent, name.constData(), AT_SYMLINK_FOLLOW) == 0) {
            ::close(fd);
            // Recorded both for rollBack and as a hard-link source.
            m_made.emplace_back(joinedBytes(relative), false);
            m_files.insert(m_made.back().first);
            ++m_report.made;
            return Outcome::Done;
        }
        int error = errno;
        // On a taken name, the file is linked under a hidden name instead, retried while hidden
        // names collide, up to 16 times.
        for (int attempt = 0; attempt < 16 && error == EEXIST; ++attempt) {
            temp = tempName(parent, nullptr);
            error = ::linkat(AT_FDCWD, proc.constData(), parent, temp.constData(), AT_SYMLINK_FOLLOW) == 0
                        ? 0
                        : errno;
        }
        // temp is cleared so discard only closes the descriptor; no name exists to remove.
        if (error != 0) {
            temp.clear();
            discard();
            m_report.stopped = QStringLiteral("无法写入 %1: %2").arg(shown, common::systemErrorText(error));
            return Outcome::Stop;
        }
    }
    // close can report a write failure held back until then, so the file is dropped.
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlinkat(parent, temp.constData(), 0);
        m_report.stopped = QStringLiteral("无法写入 %1: %2").arg(shown, common::systemErrorText(error));
        return Outcome::Stop;
    }
    const Outcome placed = place(parent, temp, relative, shown);
    // Only a file that got its name can be a hard link's source.
    if (placed == Outcome::Done)
        m_files.insert(joinedBytes(relative));
    return placed;
}

// Gives the finished file its name: never over an existing one unless the user says so, and
// never over a folder.
Extractor::Outcome Extractor::place(int parent, const QByteArray& temp, const QStringList& relative,
                                    const QString& shown) {
    const QByteArray name = common::bytesFromName(relative.last());
    // RENAME_NOREPLACE fails with EEXIST instead of replacing whatever holds the name.
    int r = ::renameat2(parent, temp.constData(), parent, name.constData(), RENAME_NOREPLACE);
    if (r != 0 && errno == EINVAL) {
        // A file system without the no-replace rename: a hard link cannot replace either.
        r = ::linkat(parent, temp.constData(), parent, name.constData(), 0);
        if (r == 0)
            ::unlinkat(parent, temp.constData(), 0);
    }
    if (r == 0) {
        m_made.emplace_back(joinedBytes(relative), false);
        ++m_report.made;
        return Outcome::Done;
    }
    const int error = errno;
    // Any failure other than a taken name drops the file and skips the entry.
    if (error != EEXIST) {
        ::unlinkat(parent, temp.constData(), 0);
        refuse(shown, common::systemErrorText(error));
        return Outcome::Skipped;
    }
    // A symbolic link at the name is not followed, so only a real folder blocks the name outright.
    struct stat existing {};
    if (::fstatat(parent, name.constData(), &existing, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISDIR(existing.st_mode)) {
        ::unlinkat(parent, temp.constData(), 0);
        refuse(shown, QStringLiteral("目标位置已有同名的文件夹"));
        return Outcome::Skipped;
    }
    const QString targetPath = m_request.target + u'/' + relative.join(u'/');
    // Cancel is the default answer.
    const common::MessageAnswer answer = m_prompts.question(
        QStringLiteral("解压缩"),
        QStringLiteral("文件重名,覆盖吗?\n要复制的文件:%1\n此目录重名的文件:%2")
            .arg(m_request.archivePath + u'/' + shown, common::shownText(targetPath)),
        common::MessageIcon::Question, common::MessageButtons::OkCancel, common::MessageAnswer::Cancel);
    // After Ok, a plain renameat replaces the existing file.
    if (answer != common::MessageAnswer::Ok ||
        ::renameat(parent, temp.constData(), parent, name.constData()) != 0) {
        // Only an Ok followed by a failed rename has an error to report; declining is a plain
        // skip.
        const int renameError = answer == common::MessageAnswer::Ok ? errno : 0;
        ::unlinkat(parent, temp.constData(), 0);
        if (renameError) {
            refuse(shown, common::systemErrorText(renameError));
            return Outcome::Skipped;
        }
        // A cancel raised while the question was open ends the run.
        if (cancelled()) {
            m_report.cancelled = true;
            return Outcome::Stop;
        }
        return Outcome::Skipped;
    }
    ++m_report.made;
    return Outcome::Done;
}

// The name-size case gets its own message with no bound; every other cause says which bound was
// passed. Both remove everything the run made.
void Extractor::stopForBomb(const QString& why) {
    const QString bound = m_boundIsSpace ? QStringLiteral("超过目标磁盘的剩余空间")
                                         : QStringLiteral("超过压缩文件大小的 %1 倍").arg(m_limits.ratio);
    if (why.startsWith(QStringLiteral("条目名称")))
        m_report.stopped =
            QStringLiteral("解压已停止: %1,这可能是恶意构造的压缩文件。已删除本次解压出的内容。").arg(why);
    else
        m_report.stopped =
            QStringLiteral(
                "解压已停止: "
                "%1解压出的数据将%2,这可能是恶意构造的压缩文件(压缩炸弹)。已删除本次解压出的内容。")
                .arg(why, bound);
    rollBack();
}

// Removes in reverse order, so files go before their folders. Folders that existed before the run
// are not in m_made and stay, and a folder that still holds other content fails AT_REMOVEDIR and
// stays too.
void Extractor::rollBack() {
    closeParent();
    for (auto it = m_made.rbegin(); it != m_made.rend(); ++it)
        ::unlinkat(m_targetFd, it->first.constData(), it->second ? AT_REMOVEDIR : 0);
    m_made.clear();
    m_report.made = 0;
}

} // namespace

// One Extractor per call; its descriptors are closed when it goes out of scope.
ExtractReport extractArchive(const ExtractRequest& request, common::UserPrompts& prompts,
                             const std::atomic_bool* cancel, const ExtractProgress& progress,
                             const ExtractLimits& limits) {
    Extractor extractor(request, prompts, cancel, progress, limits);
    return extractor.run();
}

// Reads every entry's data to its end without writing anything. Damaged entries are listed; a
// refused password or a fatal error stops the check, and any lesser error moves on to the next
// entry.
ArchiveCheck checkArchive(const QString& archivePath, common::UserPrompts& prompts, NameEncoding encoding,
                          const std::atomic_bool* cancel, const ExtractProgress& progress) {
    ArchiveCheck check;
    ArchiveReader reader(archivePath);
    PasswordAsk password;
    password.prompts = &prompts;
    reader.setPassphraseCallback(&PasswordAsk::callback, &password);
    if (!reader.open()) {
        check.stopped = reader.errorText();
        return check;
    }
    StoredNames names;
    bool started = false;
    archive_entry* entry = nullptr;
    int r;
    while ((r = reader.next(&entry)) == 1) {
        if (!started) {
            started = true;
            names.start(reader);
        }
        const ZipDirectoryEntry* zip = names.zipEntry(entry);
        const QString shown = showEntryName(names.rawName(entry, zip), encoding).text;
        ++check.entries;
        password.entryName = shown;
        // Each entry starts with the first-time password text.
        password.asked = 0;
        if (progress)
            progress(shown, archive_filter_bytes(reader.handle(), -1), reader.archiveSize());
        for (;;) {
            const void* block = nullptr;
            size_t size = 0;
            la_int64_t offset = 0;
            const int d = archive_read_data_block(reader.handle(), &block, &size, &offset);
            if (d == ARCHIVE_EOF)
                break;
            if (d < ARCHIVE_OK) {
                if (password.refused) {
                    check.stopped = QStringLiteral("“%1”已加密,没有输入密码,测试已停止。").arg(shown);
                    return check;
                }
                check.damaged.append(shown + QStringLiteral(": ") +
                                     entryDataError(reader.handle(), password));
                if (d == ARCHIVE_FATAL) {
                    check.stopped = reader.archiveError(QStringLiteral("压缩文件已损坏或不完整"));
                    return check;
                }
                break;
            }
            // Cancel is checked after every block, so a large entry can be stopped midway.
            if (cancel && cancel->load(std::memory_order_relaxed)) {
                check.cancelled = true;
                return check;
            }
        }
    }
    // A header read error stops the check and says how many entries were read.
    if (r < 0)
        check.stopped =
            QStringLiteral("读到第 %1 个条目后停止。%2").arg(check.entries).arg(reader.errorText());
    return check;
}

} // namespace pw::fileops
