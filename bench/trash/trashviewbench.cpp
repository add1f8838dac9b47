// Opening a trash of many items in the trash view (every info file read and checked, each
// item's facts, the rows sorted newest first and a screenful of their texts), as a ratio to a raw readdir of
// its info/ that reads and parses each info file, in the same run.
//   trash_view_bench [ITEMS]
#include "browser/trashmodel.h"
#include "core/platform/posix/posixfilesystem.h"
#include "core/platform/trashcontents.h"
#include "support/benchsupport.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

using namespace pw;

namespace {

// The least a view must do: list info/, read each file, take its Path and DeletionDate.
int rawOpen(const QByteArray& infoFolder) {
    int parsed = 0;
    DIR* dir = ::opendir(infoFolder.constData());
    const int dirFd = ::dirfd(dir);
    char buffer[8192];
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        const int fd = ::openat(dirFd, entry->d_name, O_RDONLY | O_CLOEXEC);
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        ::close(fd);
        const QByteArray text = QByteArray::fromRawData(buffer, n > 0 ? int(n) : 0);
        QByteArray path, date;
        for (const QByteArray& line : text.split('\n')) {
            if (line.startsWith("Path="))
                path = QByteArray::fromPercentEncoding(line.mid(5));
            else if (line.startsWith("DeletionDate="))
                date = line.mid(13);
        }
        if (!path.isEmpty() && QDateTime::fromString(QString::fromLatin1(date), Qt::ISODate).isValid())
            ++parsed;
    }
    ::closedir(dir);
    return parsed;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const int items = argc > 1 ? std::atoi(argv[1]) : 10000;
    QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/trash-view-bench-XXXXXX"));
    const QString trash = dir.filePath(QStringLiteral("Trash"));
    QDir().mkpath(trash + QStringLiteral("/files"));
    QDir().mkpath(trash + QStringLiteral("/info"));
    for (int i = 0; i < items; ++i) {
        const QByteArray name = "file " + QByteArray::number(i) + ".txt";
        QFile file(trash + QStringLiteral("/files/") + QString::fromLatin1(name));
        file.open(QIODevice::WriteOnly);
        file.write("x");
        QFile info(trash + QStringLiteral("/info/") + QString::fromLatin1(name) +
                   QStringLiteral(".trashinfo"));
        info.open(QIODevice::WriteOnly);
        info.write("[Trash Info]\nPath=" +
                   QFile::encodeName(dir.filePath(QStringLiteral("docs/"))).toPercentEncoding("/") +
                   name.toPercentEncoding() + "\nDeletionDate=2026-12-13T09:05:07\n");
    }
    platform::PosixFileSystem fs;
    const QList<platform::TrashPlace> places{{trash, QString()}};
    const QByteArray infoFolder = QFile::encodeName(trash + QStringLiteral("/info"));
    int listed = 0, parsed = 0;
    double ours = 1e300, raw = 1e300;
    for (int round = 0; round < 5; ++round) {
        raw = std::min(raw, bench::bestMs([&] { parsed = rawOpen(infoFolder); }, 1));
        ours = std::min(ours, bench::bestMs(
                                  [&] {
                                      browser::TrashModel model;
                                      model.setItems(platform::listTrash(places, fs).items);
                                      // As the view shows it: newest first, a screenful of rows.
                                      model.sort(browser::TrashModel::DateColumn, Qt::DescendingOrder);
                                      for (int row = 0; row < std::min(40, model.rowCount()); ++row)
                                          for (int column = 0; column < browser::TrashModel::ColumnCount;
                                               ++column)
                                              model.index(row, column).data();
                                      listed = model.rowCount();
                                  },
                                  1));
    }
    if (listed != items || parsed != items)
        std::printf("MISSING: listed %d, parsed %d of %d\n", listed, parsed, items);
    const double ratio = ours / raw;
    const double limit = 2.0;
    std::printf("open a trash of %d items vs raw readdir+parse  ours %8.1f ms  baseline %8.1f ms  ratio %.2f "
                "(limit %.1f)%s\n",
                items, ours, raw, ratio, limit, ratio <= limit ? "" : "  OVER");
    return 0;
}
