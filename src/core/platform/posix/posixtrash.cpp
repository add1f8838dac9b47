#include "core/platform/trash.h"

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

} // namespace

QByteArray trashInfoPath(const QString& path) {
    return common::bytesFromName(path).toPercentEncoding("/");
}

TrashBin::TrashBin(QString homeTrash, FileSystem& fs) : m_homeTrash(std::move(homeTrash)), m_fs(fs) {}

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

OpResult TrashBin::moveToTrash(const QString& path, QString* trashedAs, const QDateTime& when) {
    const QString source = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QString error;
    const std::optional<Place> place = placeFor(source, &error);
    if (!place)
        return OpResult::failure(error);
    const QString files = QDir(place->folder).filePath(QStringLiteral("files"));
    const QString info = QDir(place->folder).filePath(QStringLiteral("info"));
    if (!makeOwnFolder(files, &error) || !makeOwnFolder(info, &error))
        return OpResult::failure(error);

    const QString recorded =
        place->pathBase.isEmpty() ? source : QDir(place->pathBase).relativeFilePath(source);
    const QByteArray record = "[Trash Info]\nPath=" + trashInfoPath(recorded) + "\nDeletionDate=" +
                              when.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toLatin1() + "\n";
    // The info file is claimed first, exclusively: its name is the trashed item's name, so
    // two trashings (from two programs) never pick the same one.
    const QString name = QFileInfo(source).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    for (int n = 1; n < 10000; ++n) {
        const QString candidate =
            n == 1    ? name
            : dot > 0 ? QStringLiteral("%1.%2%3").arg(name.left(dot)).arg(n).arg(name.mid(dot))
                      : QStringLiteral("%1.%2").arg(name).arg(n);
        const QString infoPath = QDir(info).filePath(candidate + QStringLiteral(".trashinfo"));
        const QString target = QDir(files).filePath(candidate);
        const int fd = ::open(common::bytesFromName(infoPath).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return OpResult::failure(common::shownText(infoPath) + QLatin1Char(' ') + systemReason(errno));
        }
        const bool written = common::writeAll(fd, record.constData(), size_t(record.size())) == 0;
        const int writeError = errno;
        ::close(fd);
        if (!written) {
            ::unlink(common::bytesFromName(infoPath).constData());
            return OpResult::failure(common::shownText(infoPath) + QLatin1Char(' ') +
                                     systemReason(writeError));
        }
        struct stat st {};
        if (::lstat(common::bytesFromName(target).constData(), &st) == 0) {
            // Left by a program that wrote no info file: keep it, take the next name.
            ::unlink(common::bytesFromName(infoPath).constData());
            continue;
        }
        const OpResult moved = m_fs.renameNoReplace(source, target);
        if (!moved) {
            ::unlink(common::bytesFromName(infoPath).constData());
            return moved;
        }
        if (trashedAs)
            *trashedAs = target;
        return OpResult::success();
    }
    return OpResult::failure(QStringLiteral("回收站中同名的项目太多"));
}

} // namespace pw::platform
