#include "core/platform/trash.h"
#include "core/platform/trashcontents.h"

#include "common/fileio.h"
#include "common/filenames.h"
#include "common/systemerrors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pw::platform {

namespace {

QString systemReason(int error) {
    return common::systemErrorText(error);
}

// A trash folder of ours: a real folder (no link) that we own and only we may enter.
bool makeOwnFolder(const QString& path, QString* error) {
    const QByteArray bytes = common::bytesFromName(path);
    if (::mkdir(bytes.constData(), 0700) != 0 && errno != EEXIST) {
        *error = common::shownText(path) + QLatin1Char(' ') + systemReason(errno);
        return false;
    }
    struct stat st {};
    if (::lstat(bytes.constData(), &st) != 0) {
        *error = common::shownText(path) + QLatin1Char(' ') + systemReason(errno);
        return false;
    }
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) {
        *error = common::shownText(path) + QStringLiteral(" 不是可用的回收站文件夹");
        return false;
    }
    return true;
}

// The longest file name, in bytes, on the volumes we write to.
constexpr qsizetype kLongestName = 255;
const QByteArray kInfoSuffix = QByteArrayLiteral(".trashinfo");

// Where a cut of bytes may fall: not inside a UTF-8 character.
qsizetype characterBoundary(const QByteArray& bytes, qsizetype at) {
    while (at > 0 && (quint8(bytes.at(at)) & 0xC0) == 0x80)
        --at;
    return at;
}

} // namespace

QByteArray trashNameCandidate(const QByteArray& name, int n) {
    const qsizetype dot = name.lastIndexOf('.');
    // A long "extension" is part of the name, not a type to keep.
    const bool hasType = dot > 0 && name.size() - dot <= 32;
    QByteArray stem = hasType ? name.left(dot) : name;
    const QByteArray type = hasType ? name.mid(dot) : QByteArray();
    const QByteArray number = n > 1 ? "." + QByteArray::number(n) : QByteArray();
    const qsizetype room = kLongestName - kInfoSuffix.size() - number.size() - type.size();
    if (stem.size() > room)
        stem.truncate(characterBoundary(stem, room));
    return stem + number + type;
}

QByteArray trashInfoPath(const QString& path) {
    return common::bytesFromName(path).toPercentEncoding("/");
}

TrashBin::TrashBin(QString homeTrash, FileSystem& fs, WorkContext work)
    : m_homeTrash(std::move(homeTrash)), m_fs(fs), m_work(std::move(work)) {}

std::optional<TrashBin::Volume> TrashBin::volumeOf(const QString& path) const {
    struct stat st {};
    if (::lstat(common::bytesFromName(path).constData(), &st) != 0)
        return std::nullopt;
    return Volume{static_cast<quint64>(st.st_dev), volumeRootOf(QFileInfo(path).absolutePath())};
}

std::optional<TrashBin::Place> TrashBin::placeFor(const QString& path, QString* error) const {
    const std::optional<Volume> volume = volumeOf(path);
    if (!volume) {
        *error = systemReason(errno ? errno : ENOENT);
        return std::nullopt;
    }
    QDir().mkpath(QFileInfo(m_homeTrash).absolutePath());
    if (!makeOwnFolder(m_homeTrash, error))
        return std::nullopt;
    const std::optional<Volume> home = volumeOf(m_homeTrash);
    if (home && home->device == volume->device)
        return Place{m_homeTrash, QString()};

    // The volume's own trash: an administrator's shared .Trash (a sticky folder, no link) with
    // a folder per user, else one of the user's own at the top of the volume.
    const QString top = volume->top;
    const QString uid = QString::number(::getuid());
    const QString shared = QDir(top).filePath(QStringLiteral(".Trash"));
    struct stat st {};
    if (::lstat(common::bytesFromName(shared).constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
        (st.st_mode & S_ISVTX)) {
        QString ignored;
        const QString mine = QDir(shared).filePath(uid);
        if (makeOwnFolder(mine, &ignored))
            return Place{mine, top};
    }
    const QString own = QDir(top).filePath(QStringLiteral(".Trash-") + uid);
    QString reason;
    if (makeOwnFolder(own, &reason))
        return Place{own, top};
    *error = QStringLiteral("这个卷没有可用的回收站: ") + reason;
    return std::nullopt;
}

std::optional<TrashBin::Place> TrashBin::readyPlaceFor(const QString& folder, const QString& path,
                                                       QString* error) {
    if (m_lastPlace && folder == m_lastFolder)
        return m_lastPlace;
    m_lastPlace.reset();
    std::optional<Place> place = placeFor(path, error);
    if (!place)
        return std::nullopt;
    if (!makeOwnFolder(QDir(place->folder).filePath(QStringLiteral("files")), error) ||
        !makeOwnFolder(QDir(place->folder).filePath(QStringLiteral("info")), error))
        return std::nullopt;
    m_lastFolder = folder;
    m_lastPlace = place;
    return place;
}

OpResult TrashBin::moveToTrash(const QString& path, QString* trashedAs, const QDateTime& when) {
    const QString source = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QString folder = QFileInfo(source).path();
    struct stat item {};
    if (::lstat(common::bytesFromName(source).constData(), &item) != 0)
        return OpResult::failure(systemReason(errno));
    QString error;
    std::optional<Place> place = readyPlaceFor(folder, source, &error);
    if (!place)
        return OpResult::failure(error);
    const QByteArray files =
        common::bytesFromName(QDir(place->folder).filePath(QStringLiteral("files"))) + '/';
    const QByteArray info = common::bytesFromName(QDir(place->folder).filePath(QStringLiteral("info"))) + '/';

    const QString recorded =
        place->pathBase.isEmpty() ? source : QDir(place->pathBase).relativeFilePath(source);
    const QByteArray record = "[Trash Info]\nPath=" + trashInfoPath(recorded) + "\nDeletionDate=" +
                              when.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toLatin1() + "\n";
    // The info file is claimed first, exclusively: its name is the trashed item's name, so
    // two trashings (from two programs) never pick the same one.
    const QByteArray name = common::bytesFromName(QFileInfo(source).fileName());
    bool retried = false;
    for (int n = 1; n < 10000; ++n) {
        const QByteArray candidate = trashNameCandidate(name, n);
        const QByteArray infoPath = info + candidate + kInfoSuffix;
        const QByteArray target = files + candidate;
        const int fd = ::open(infoPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            // The trash was taken away since it was made ready: make it again, once.
            if (errno == ENOENT && !retried) {
                retried = true;
                m_lastPlace.reset();
                if (!readyPlaceFor(folder, source, &error))
                    return OpResult::failure(error);
                --n;
                continue;
            }
            return OpResult::failure(common::shownText(common::nameFromBytes(infoPath)) + QLatin1Char(' ') +
                                     systemReason(errno));
        }
        const bool written = common::writeAll(fd, record.constData(), size_t(record.size())) == 0;
        const int writeError = errno;
        ::close(fd);
        if (!written) {
            ::unlink(infoPath.constData());
            return OpResult::failure(common::shownText(common::nameFromBytes(infoPath)) + QLatin1Char(' ') +
                                     systemReason(writeError));
        }
        struct stat st {};
        if (::lstat(target.constData(), &st) == 0) {
            // Left by a program that wrote no info file: keep it, take the next name.
            ::unlink(infoPath.constData());
            continue;
        }
        const QString targetName = common::nameFromBytes(target);
        const OpResult moved = m_fs.renameNoReplace(source, targetName, m_work);
        if (!moved) {
            ::unlink(infoPath.constData());
            return moved;
        }
        // A folder's size is kept beside the trash, so that a view of the trash need not walk it.
        if (S_ISDIR(item.st_mode))
            noteTrashedFolderSize(place->folder, common::nameFromBytes(candidate),
                                  m_fs.folderTally(targetName).bytes);
        if (trashedAs)
            *trashedAs = targetName;
        return OpResult::success();
    }
    return OpResult::failure(QStringLiteral("回收站中同名的项目太多"));
}

} // namespace pw::platform
