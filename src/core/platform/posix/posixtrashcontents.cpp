/*
 * Reads and maintains the per-user trash folders, each holding a files/ folder of trashed items,
 * an info/ folder of matching .trashinfo records and a directorysizes cache. userTrashPlaces finds
 * the usable trash folders. listTrash pairs each info record with its file through descriptors
 * held open on both folders, parsing records with parseTrashInfo and taking folder sizes from the
 * cache or from a walk. restoreFromTrash and deleteFromTrash then act on a listed TrashItem;
 * restore reads the record again and refuses if it no longer matches the listing. The
 * directorysizes file is shared by listing, trashing (noteTrashedFolderSize) and pruning, and each
 * update reads it, changes it and rewrites it whole.
 */
#include "core/platform/trashcontents.h"

#include "common/atomicfile.h"
#include "common/fileio.h"
#include "common/filenames.h"
#include "common/systemerrors.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pw::platform {

namespace {

const QByteArray kInfoSuffix = QByteArrayLiteral(".trashinfo");
// The leading slash lets each name be appended straight to a trash folder path.
const QString kFiles = QStringLiteral("/files");
const QString kInfo = QStringLiteral("/info");
const QString kSizesName = QStringLiteral("/directorysizes");
// A directorysizes entry is a size, a time and a percent-encoded name of at most 255 bytes.
constexpr qint64 kSizesLimit = 16 * 1024 * 1024;

QByteArray native(const QString& path) {
    return common::bytesFromName(path);
}

// A real folder (not a link) owned by the user.
bool isOwnFolder(const QString& path) {
    struct stat st {};
    return ::lstat(native(path).constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid();
}

// At most limit bytes of a file; nullopt when it cannot be read or is longer (tooLong set).
// The open never waits (a FIFO or a device under an info file's name) and follows no link;
// one read takes a whole info file of the usual size.
std::optional<QByteArray> readBounded(int dirFd, const char* name, qint64 limit, bool* tooLong) {
    *tooLong = false;
    const int fd = ::openat(dirFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return std::nullopt;
    char first[4096];
    ssize_t n = common::readSome(fd, first, sizeof first);
    if (n < 0) {
        // errno is saved across close so listTrash can still tell a vanished info file (ENOENT)
        // from an unreadable one.
        const int error = errno;
        ::close(fd);
        errno = error;
        return std::nullopt;
    }
    QByteArray bytes(first, qsizetype(n));
    // A short read of a regular file is its end; a full one may have more behind it.
    while (n == ssize_t(sizeof first) && bytes.size() <= limit) {
        n = common::readSome(fd, first, sizeof first);
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        // The loop stops once more than limit bytes are held, so at most one block past limit is
        // read: with a limit of 8192, a 10000-byte file is read as 4096, 8192, then 10000 bytes
        // and reported too long.
        bytes.append(first, qsizetype(n));
    }
    ::close(fd);
    if (bytes.size() > limit) {
        *tooLong = true;
        return std::nullopt;
    }
    return bytes;
}

// A relative path would be taken from the current directory; callers pass folders of trash places.
std::optional<QByteArray> readBoundedPath(const QString& path, qint64 limit, bool* tooLong) {
    return readBounded(AT_FDCWD, native(path).constData(), limit, tooLong);
}

// "2026-12-13T09:05:07", local time, as the trash writes it; seconds may carry a fraction.
QDateTime parseDeletionDate(QByteArrayView text) {
    const auto number = [&text](qsizetype at, qsizetype digits, int* out) {
        int value = 0;
        for (qsizetype i = at; i < at + digits; ++i) {
            const char c = text[i];
            if (c < '0' || c > '9')
                return false;
            value = value * 10 + (c - '0');
        }
        *out = value;
        return true;
    };
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    // The length check comes first, so number only indexes within text; anything after the
    // nineteenth character, such as fractional seconds, is ignored.
    if (text.size() < 19 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
        text[16] != ':' || !number(0, 4, &y) || !number(5, 2, &mo) || !number(8, 2, &d) ||
        !number(11, 2, &h) || !number(14, 2, &mi) || !number(17, 2, &s))
        return {};
    const QDate date(y, mo, d);
    const QTime time(h, mi, s);
    // QDate and QTime reject out-of-range fields such as month 13, day 30 of February or hour 24,
    // giving a null result.
    if (!date.isValid() || !time.isValid())
        return {};
    // The local time zone's offset, looked up once an hour of the day: each look-up reads the
    // zone file's facts again, which costs more than the rest of an item.
    thread_local QHash<qint64, int> offsets;
    // thread_local keeps the cache unlocked per thread; clearing past 4096 hours bounds its
    // memory.
    if (offsets.size() > 4096)
        offsets.clear();
    // The key counts hours since the Julian epoch, so 09:05:07 and 09:59:00 of one day share one
    // look-up while 10:00 of that day needs another.
    const qint64 hour = date.toJulianDay() * 24 + h;
    auto offset = offsets.constFind(hour);
    if (offset == offsets.cend())
        offset = offsets.insert(hour, QDateTime(date, QTime(h, 0)).offsetFromUtc());
    // The result carries the looked-up offset itself, taken at the top of the hour, rather than
    // the local zone.
    return QDateTime(date, time, Qt::OffsetFromUTC, *offset);
}

// Each name of the open folder but "." and "..", read through a descriptor of its own.
void eachName(int folderFd, const std::function<void(const char*)>& take) {
    // fdopendir takes over the descriptor it is given and closedir closes it, so working on a
    // duplicate keeps folderFd open for the caller's later fstatat and openat calls.
    const int dupFd = ::dup(folderFd);
    DIR* dir = dupFd >= 0 ? ::fdopendir(dupFd) : nullptr;
    if (!dir) {
        if (dupFd >= 0)
            ::close(dupFd);
        return;
    }
    ::rewinddir(dir);
    // The duplicate shares its read position with folderFd, so without the rewind a second walk of
    // the same folder, as listTrash makes of files/, would find no entries.
    while (const dirent* entry = ::readdir(dir)) {
        const char* n = entry->d_name;
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0)))
            continue;
        take(n);
    }
    ::closedir(dir);
}

// Returns -1 when the info file cannot be stat'ed; noteTrashedFolderSize then stores nothing.
qint64 infoMtime(const QString& infoPath) {
    struct stat st {};
    if (::stat(native(infoPath).constData(), &st) != 0)
        return -1;
    return qint64(st.st_mtime);
}

// Leaves path in place: how many bytes a folder holds.
qint64 walkedSize(FileSystem& fs, const QString& path, const std::atomic_bool* cancel) {
    return fs.folderTally(path, cancel).bytes;
}

} // namespace

QString TrashItem::filePath() const {
    return place.folder + kFiles + QLatin1Char('/') + name;
}

QString TrashItem::infoPath() const {
    return place.folder + kInfo + QLatin1Char('/') + name + QString::fromLatin1(kInfoSuffix);
}

// "/home/a/x.txt" gives "/home/a", "/x" gives "/" (slash at index 0), and an item with no known
// origin gives an empty string.
QString TrashItem::originalFolder() const {
    if (originalPath.isEmpty())
        return {};
    const qsizetype slash = originalPath.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : originalPath.left(slash);
}

// Places are deduplicated by canonical path, so a trash reachable twice, by a link or by two
// listed tops, is listed once under the first folder found, the home trash first; a folder whose
// canonical path cannot be found is left out.
QList<TrashPlace> userTrashPlaces(const QString& homeTrash, const QStringList& volumeTops) {
    QList<TrashPlace> places;
    QSet<QString> seen;
    const auto add = [&](const QString& folder, const QString& top) {
        const QString real = QFileInfo(folder).canonicalFilePath();
        if (real.isEmpty() || seen.contains(real))
            return;
        seen.insert(real);
        places.append(TrashPlace{folder, top});
    };
    // The home trash gets an empty top, so parseTrashInfo accepts only absolute paths from its
    // records.
    if (isOwnFolder(homeTrash))
        add(homeTrash, QString());
    const QString uid = QString::number(::getuid());
    for (const QString& top : volumeTops) {
        // Dropping a trailing slash keeps built paths single-slashed: "/mnt/usb/" gives
        // "/mnt/usb/.Trash", and "/" gives "/.Trash".
        const QString base = top.endsWith(QLatin1Char('/')) ? top.chopped(1) : top;
        const QString shared = base + QStringLiteral("/.Trash");
        struct stat st {};
        // A shared trash that is a link, or not sticky, could hand our files to someone else.
        if (::lstat(native(shared).constData(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)) {
            const QString mine = shared + QLatin1Char('/') + uid;
            if (isOwnFolder(mine))
                add(mine, top);
        }
        const QString own = base + QStringLiteral("/.Trash-") + uid;
        if (isOwnFolder(own))
            add(own, top);
    }
    return places;
}

// Reads the record line by line, taking keys only inside a [Trash Info] group; the first Path and
// the first DeletionDate win, and later duplicates are ignored.
TrashInfoRecord parseTrashInfo(QByteArrayView text, const QString& top) {
    TrashInfoRecord record;
    bool inGroup = false, sawGroup = false, sawPath = false, sawDate = false;
    QByteArray rawPath;
    qsizetype at = 0;
    while (at < text.size()) {
        qsizetype end = text.indexOf('\n', at);
        if (end < 0)
            end = text.size();
        QByteArrayView line = text.sliced(at, end - at);
        at = end + 1;
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        if (line.startsWith('[')) {
            // Any other header ends the group; a later [Trash Info] header starts taking keys
            // again.
            inGroup = line == "[Trash Info]";
            sawGroup = sawGroup || inGroup;
            continue;
        }
        if (!inGroup)
            continue;
        if (!sawPath && line.startsWith("Path=")) {
            sawPath = true;
            rawPath = QByteArray::fromPercentEncoding(line.sliced(5).toByteArray());
        } else if (!sawDate && line.startsWith("DeletionDate=")) {
            sawDate = true;
            // An unparseable date leaves deleted null without setting a problem.
            record.deleted = parseDeletionDate(line.sliced(13));
        }
    }
    if (!sawGroup) {
        record.problem = QStringLiteral("信息文件不是回收站信息");
        return record;
    }
    if (!sawPath || rawPath.isEmpty()) {
        record.problem = QStringLiteral("信息文件中没有原位置");
        return record;
    }
    const QByteArray& decoded = rawPath;
    // A NUL byte would cut the path short once it is passed to system calls.
    if (decoded.contains('\0')) {
        record.problem = QStringLiteral("原位置无效");
        return record;
    }
    const bool absolute = decoded.startsWith('/');
    if (!absolute && top.isEmpty()) {
        record.problem = QStringLiteral("原位置不是完整路径");
        return record;
    }
    QByteArray clean;
    clean.reserve(decoded.size() + 1);
    // Rebuilds the path from its non-empty parts, each prefixed with a slash, so "//a///b" becomes
    // "/a/b" and the relative "a/b" becomes "/a/b" ready to append to the volume top; "." and ".."
    // are refused, not resolved.
    for (qsizetype at = 0; at < decoded.size();) {
        qsizetype end = decoded.indexOf('/', at);
        if (end < 0)
            end = decoded.size();
        const QByteArrayView part(decoded.constData() + at, end - at);
        at = end + 1;
        if (part.isEmpty())
            continue;
        if (part == "." || part == "..") {
            record.problem = QStringLiteral("原位置含有“.”或“..”");
            return record;
        }
        clean.append('/').append(part);
    }
    // Only a path made wholly of slashes, such as "///", ends up empty here.
    if (clean.isEmpty()) {
        record.problem = QStringLiteral("原位置无效");
        return record;
    }
    QString path;
    if (absolute) {
        path = common::nameFromBytes(clean);
        // A volume's trash holds only what came from that volume.
        const QString base = top.endsWith(QLatin1Char('/')) ? top.chopped(1) : top;
        // The trailing slash in the test keeps "/mnt/usbx/f" out of the "/mnt/usb" volume; for the
        // home trash (empty top) and for the top "/" (empty base) any absolute path passes.
        if (!top.isEmpty() && !base.isEmpty() && !path.startsWith(base + QLatin1Char('/'))) {
            record.problem = QStringLiteral("原位置不在这个卷上");
            return record;
        }
    } else {
        const QString base = top.endsWith(QLatin1Char('/')) ? top.chopped(1) : top;
        // With top "/mnt/usb" and Path=docs/a.txt, clean is "/docs/a.txt" and the result
        // "/mnt/usb/docs/a.txt".
        path = base + common::nameFromBytes(clean);
    }
    record.originalPath = path;
    return record;
}

TrashListing listTrash(const QList<TrashPlace>& places, FileSystem& fs, const std::atomic_bool* cancel,
                       const std::function<void(qint64, qint64)>& progress) {
    TrashListing listing;
    const auto cancelled = [cancel] { return cancel && cancel->load(std::memory_order_relaxed); };
    qint64 done = 0;
    for (const TrashPlace& place : places) {
        const QByteArray filesPath = native(place.folder + kFiles);
        const QByteArray infoPath = native(place.folder + kInfo);
        const int filesFd = ::open(filesPath.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const int infoFd = ::open(infoPath.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        // A place with neither folder is taken as empty and skipped; only an errno other than
        // ENOENT, which here is the one left by the info/ open, is reported as a failure.
        if (filesFd < 0 && infoFd < 0) {
            if (errno != ENOENT)
                listing.failures << common::shownText(place.folder) + QLatin1Char(' ') +
                                        common::systemErrorText(errno);
            continue;
        }
        // How many entries files/ holds: when each has its info file, no name needs keeping.
        qint64 fileCount = 0;
        if (filesFd >= 0)
            eachName(filesFd, [&fileCount](const char*) { ++fileCount; });
        // The cache is read once per place and used by every folder item in it.
        const QHash<QString, DirectorySize> cached = readDirectorySizes(place.folder);
        QHash<QString, DirectorySize> walked;
        // infoName: the item's info file, whose time tells whether a kept folder size holds.
        const auto addFacts = [&](TrashItem& item, const QByteArray& name, const QByteArray& infoName) {
            struct stat st {};
            if (filesFd < 0 || ::fstatat(filesFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
                item.hasFile = false;
                return;
            }
            item.isFolder = S_ISDIR(st.st_mode);
            if (!item.isFolder) {
                item.size = qint64(st.st_size);
                return;
            }
            struct stat info {};
            const bool hasTime = !infoName.isEmpty() && infoFd >= 0 &&
                                 ::fstatat(infoFd, infoName.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0;
            const auto hit = cached.constFind(item.name);
            // A kept size is used only when the info file's current modification time equals the
            // one stored with it; otherwise the folder is walked.
            if (hasTime && hit != cached.cend() && hit->infoMtime == qint64(info.st_mtime)) {
                item.size = hit->size;
                return;
            }
            item.size = walkedSize(fs, item.filePath(), cancel);
            // A walk stopped by cancel may return a partial size, so its result is not stored.
            if (hasTime && !cancelled())
                walked.insert(item.name, DirectorySize{item.size, qint64(info.st_mtime)});
        };
        std::vector<TrashItem> items;
        qint64 matched = 0;
        if (infoFd >= 0) {
            // A duplicate again, so infoFd stays open for the openat and fstatat calls made
            // relative to it while the folder is read.
            const int dupFd = ::dup(infoFd);
            DIR* dir = dupFd >= 0 ? ::fdopendir(dupFd) : nullptr;
            if (!dir && dupFd >= 0)
                ::close(dupFd);
            while (dir && !cancelled()) {
                const dirent* entry = ::readdir(dir);
                if (!entry)
                    break;
                const QByteArray infoName(entry->d_name);
                // Skips names without the suffix and the bare ".trashinfo", which would give an
                // empty item name.
                if (!infoName.endsWith(kInfoSuffix) || infoName.size() == kInfoSuffix.size())
                    continue;
                const QByteArray name = infoName.chopped(kInfoSuffix.size());
                // "..trashinfo" would name the files folder itself, "...trashinfo" the trash.
                if (name == "." || name == "..")
                    continue;
                TrashItem item;
                item.place = place;
                item.name = common::nameFromBytes(name);
                bool tooLong = false;
                const std::optional<QByteArray> text =
                    readBounded(infoFd, infoName.constData(), kTrashInfoLimit, &tooLong);
                if (!text) {
                    if (!tooLong && errno == ENOENT)
                        continue; // gone since the folder was read
                    item.problem =
                        tooLong ? QStringLiteral("信息文件过大") : QStringLiteral("信息文件不能读取");
                } else {
                    TrashInfoRecord record = parseTrashInfo(*text, place.top);
                    item.originalPath = std::move(record.originalPath);
                    item.deleted = record.deleted;
                    item.problem = std::move(record.problem);
                }
                // When the info file could not be read, an empty info name means no kept size is
                // trusted or stored for this item.
                addFacts(item, name, text ? infoName : QByteArray());
                // matched counts only records whose file exists: with five entries in files/ and
                // four matched records, the second pass below runs to find the unmatched entry.
                matched += item.hasFile ? 1 : 0;
                if (!item.hasFile && item.problem.isEmpty())
                    item.problem = QStringLiteral("回收站中没有这个项目的文件");
                items.push_back(std::move(item));
            }
            if (dir)
                ::closedir(dir);
        }
        // What no info file describes: another program's leftovers, or an interrupted trashing.
        if (filesFd >= 0 && fileCount > matched && !cancelled()) {
            eachName(filesFd, [&](const char* entry) {
                const QByteArray name(entry);
                struct stat st {};
                // An entry with an info file of its name was already listed by the first pass,
                // whether or not that file could be read.
                if (infoFd >= 0 &&
                    ::fstatat(infoFd, (name + kInfoSuffix).constData(), &st, AT_SYMLINK_NOFOLLOW) == 0)
                    return;
                TrashItem item;
                item.place = place;
                item.name = common::nameFromBytes(name);
                item.hasInfo = false;
                item.problem = QStringLiteral("没有信息文件, 不知道原位置");
                addFacts(item, name, QByteArray());
                items.push_back(std::move(item));
            });
        }
        if (filesFd >= 0)
            ::close(filesFd);
        if (infoFd >= 0)
            ::close(infoFd);
        // Freshly walked sizes replace kept ones of the same name; entries of items no longer
        // present are left for dropGoneDirectorySizes.
        if (!walked.isEmpty() && !cancelled()) {
            QHash<QString, DirectorySize> sizes = cached;
            sizes.insert(walked);
            writeDirectorySizes(place.folder, sizes);
        }
        done += qint64(items.size());
        listing.items.insert(listing.items.end(), std::make_move_iterator(items.begin()),
                             std::make_move_iterator(items.end()));
        // The total passed is 0; the count reported is of items listed so far, once per place.
        if (progress)
            progress(done, 0);
        if (cancelled())
            break;
    }
    listing.cancelled = cancelled();
    return listing;
}

namespace {

// Makes the missing folders of path, each as a new folder would be made; an existing part
// that is no folder stops it.
OpResult makeFolderPath(const QString& path) {
    const QByteArray bytes = native(path);
    // Starting past the leading slash makes the first prefix tried "/a" for "/a/b", then "/a/b".
    qsizetype at = 1;
    while (at <= bytes.size()) {
        qsizetype slash = bytes.indexOf('/', at);
        if (slash < 0)
            slash = bytes.size();
        const QByteArray part = bytes.left(slash);
        at = slash + 1;
        struct stat st {};
        // stat follows links, so an existing link to a folder counts as a folder and is gone
        // through.
        if (::stat(part.constData(), &st) == 0) {
            if (!S_ISDIR(st.st_mode))
                return OpResult::failure(common::shownText(common::nameFromBytes(part)) +
                                         QStringLiteral(" 不是文件夹"));
            continue;
        }
        // EEXIST is accepted so a folder made meanwhile by someone else does not fail the restore.
        if (::mkdir(part.constData(), 0777) != 0 && errno != EEXIST)
            return OpResult::failure(common::shownText(common::nameFromBytes(part)) + QLatin1Char(' ') +
                                     common::systemErrorText(errno));
    }
    return OpResult::success();
}

QByteArray realPathOf(const QByteArray& path) {
    // With a null buffer, realpath allocates the result, which is released with free below.
    char* resolved = ::realpath(path.constData(), nullptr);
    if (!resolved)
        return {};
    QByteArray real(resolved);
    std::free(resolved);
    return real;
}

// Whether folder (or, while it is missing, its nearest existing folder above) lies on top's
// volume once links are followed.
bool staysOnVolume(const QString& folder, const QString& top) {
    const QByteArray realTop = realPathOf(native(top));
    QByteArray at = native(folder);
    QByteArray real;
    while (!at.isEmpty()) {
        // For a missing folder such as "/mnt/usb/new/sub", this climbs to "/mnt/usb/new" and then
        // "/mnt/usb" until some part resolves.
        real = realPathOf(at);
        if (!real.isEmpty())
            break;
        const qsizetype slash = at.lastIndexOf('/');
        at = slash <= 0 ? QByteArray("/") : at.left(slash);
        if (at == "/") {
            real = "/";
            break;
        }
    }
    if (realTop.isEmpty() || real.isEmpty())
        return false;
    // Comparing with a trailing slash keeps "/mnt/usb2" from counting as inside "/mnt/usb"; a top
    // resolving to "/" holds everything.
    return real == realTop || realTop == "/" || real.startsWith(realTop + '/');
}

bool existsOrIsLink(const QString& path) {
    struct stat st {};
    // lstat makes a dangling link count as taken, so it is never replaced.
    return ::lstat(native(path).constData(), &st) == 0;
}

} // namespace

RestoreOutcome restoreFromTrash(const TrashItem& item, FileSystem& fs, const QString& newName) {
    RestoreOutcome outcome;
    if (!item.canRestore()) {
        outcome.reason = item.problem;
        return outcome;
    }
    // The info file decides where the item goes: read again, it must still say what was listed.
    bool tooLong = false;
    const std::optional<QByteArray> text = readBoundedPath(item.infoPath(), kTrashInfoLimit, &tooLong);
    const TrashInfoRecord record = text ? parseTrashInfo(*text, item.place.top) : TrashInfoRecord{};
    // A record rewritten or replaced since the listing, or one now naming another place, stops the
    // restore.
    if (!text || !record.problem.isEmpty() || record.originalPath != item.originalPath) {
        outcome.reason = QStringLiteral("回收站中的这个项目已改变, 请刷新后再试");
        return outcome;
    }
    const QString folder = item.originalFolder();
    QString target = item.originalPath;
    if (!newName.isEmpty()) {
        if (newName.contains(QLatin1Char('/')) || newName == QLatin1String(".") ||
            newName == QLatin1String("..") || newName.contains(QChar(0))) {
            outcome.reason = QStringLiteral("名称无效");
            return outcome;
        }
        // For the folder "/", this gives "/name" rather than "//name".
        target = (folder == QLatin1String("/") ? QString() : folder) + QLatin1Char('/') + newName;
    }
    if (existsOrIsLink(target)) {
        outcome.result = RestoreResult::NameTaken;
        outcome.restoredTo = target;
        return outcome;
    }
    // What a volume's trash holds goes back onto that volume: a link on the way (the volume is
    // not the user's alone) must not lead it elsewhere.
    if (!item.place.top.isEmpty() && !staysOnVolume(folder, item.place.top)) {
        outcome.reason = QStringLiteral("原位置经链接通往这个卷以外");
        return outcome;
    }
    const OpResult made = makeFolderPath(folder);
    if (!made) {
        outcome.reason = QStringLiteral("不能建立原文件夹: ") + made.error;
        return outcome;
    }
    // Checked again now that the folder exists and resolves itself, catching a link put on the way
    // while the folders were made.
    if (!item.place.top.isEmpty() && !staysOnVolume(folder, item.place.top)) {
        outcome.reason = QStringLiteral("原位置经链接通往这个卷以外");
        return outcome;
    }
    // The no-replace rename keeps a name taken after the existence check from being overwritten.
    const OpResult moved = fs.renameNoReplace(item.filePath(), target);
    if (!moved) {
        // Taken meanwhile by another program: nothing moved, ask again.
        if (existsOrIsLink(target) && existsOrIsLink(item.filePath())) {
            outcome.result = RestoreResult::NameTaken;
            outcome.restoredTo = target;
            return outcome;
        }
        outcome.reason = moved.error;
        return outcome;
    }
    ::unlink(native(item.infoPath()).constData());
    outcome.result = RestoreResult::Restored;
    outcome.restoredTo = target;
    return outcome;
}

// lstat keeps a link in files/ from being treated as its target folder; a file already gone is
// skipped and its info file still removed.
OpResult deleteFromTrash(const TrashItem& item, FileSystem& fs, const WorkContext& work) {
    if (item.hasFile) {
        struct stat st {};
        const QString path = item.filePath();
        if (::lstat(native(path).constData(), &st) == 0) {
            const OpResult removed = S_ISDIR(st.st_mode) ? fs.removeFolder(path, work) : fs.removeFile(path);
            if (!removed)
                return removed;
        }
    }
    // An info file already gone counts as removed.
    if (item.hasInfo && ::unlink(native(item.infoPath()).constData()) != 0 && errno != ENOENT)
        return OpResult::failure(common::systemErrorText(errno));
    return OpResult::success();
}

QHash<QString, DirectorySize> readDirectorySizes(const QString& trashFolder) {
    QHash<QString, DirectorySize> sizes;
    bool tooLong = false;
    // A missing, unreadable or oversized cache yields an empty table.
    const std::optional<QByteArray> text = readBoundedPath(trashFolder + kSizesName, kSizesLimit, &tooLong);
    if (!text)
        return sizes;
    // Each line is "size time name" with the name percent-encoded: "12345 67890 My%20Docs" gives
    // the entry "My Docs"; malformed lines and names holding '/' or NUL are skipped.
    for (const QByteArray& line : text->split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() != 3)
            continue;
        bool sizeOk = false, timeOk = false;
        const qint64 size = parts[0].toLongLong(&sizeOk);
        const qint64 mtime = parts[1].toLongLong(&timeOk);
        const QByteArray name = QByteArray::fromPercentEncoding(parts[2]);
        if (!sizeOk || !timeOk || size < 0 || name.isEmpty() || name.contains('/') || name.contains('\0'))
            continue;
        sizes.insert(common::nameFromBytes(name), DirectorySize{size, mtime});
    }
    return sizes;
}

bool writeDirectorySizes(const QString& trashFolder, const QHash<QString, DirectorySize>& sizes) {
    QByteArray text;
    // The whole table is rewritten each time, in hash order, so line order is not kept between
    // writes.
    for (auto it = sizes.cbegin(); it != sizes.cend(); ++it)
        text += QByteArray::number(it->size) + ' ' + QByteArray::number(it->infoMtime) + ' ' +
                common::bytesFromName(it.key()).toPercentEncoding() + '\n';
    common::AtomicFileWriter writer(trashFolder + kSizesName);
    // Returns false if opening, writing or committing fails; a failed step skips the ones after
    // it.
    return writer.open() && writer.write(text) && writer.commit();
}

void noteTrashedFolderSize(const QString& trashFolder, const QString& name, qint64 size) {
    // The size is stored with the info file's current modification time, the same time listTrash
    // compares before trusting it.
    const qint64 mtime =
        infoMtime(trashFolder + kInfo + QLatin1Char('/') + name + QString::fromLatin1(kInfoSuffix));
    if (mtime < 0)
        return;
    // The table is read, changed and rewritten with no lock, so a concurrent update of the same
    // trash can be lost.
    QHash<QString, DirectorySize> sizes = readDirectorySizes(trashFolder);
    sizes.insert(name, DirectorySize{size, mtime});
    writeDirectorySizes(trashFolder, sizes);
}

void dropGoneDirectorySizes(const QString& trashFolder) {
    QHash<QString, DirectorySize> sizes = readDirectorySizes(trashFolder);
    bool changed = false;
    for (auto it = sizes.begin(); it != sizes.end();) {
        // lstat is used, so an entry whose files/ item is a dangling link is kept.
        if (!existsOrIsLink(trashFolder + kFiles + QLatin1Char('/') + it.key())) {
            it = sizes.erase(it);
            changed = true;
        } else {
            ++it;
        }
    }
    // The file is rewritten only when an entry was dropped.
    if (changed)
        writeDirectorySizes(trashFolder, sizes);
}

} // namespace pw::platform
