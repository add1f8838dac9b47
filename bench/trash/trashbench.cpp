// "移到回收站" of many files through the file command, as ratios to `gio trash` on the same
// files and to a raw loop that writes each info file and renames the file, in the same run.
// The trash is a scratch one (XDG_DATA_HOME is set below the bench folder).
//   trash_bench [FILES]
#include "common/prompts.h"
#include "core/appconfig.h"
#include "core/jobs/job.h"
#include "core/logwriter.h"
#include "core/progressbox.h"
#include "fileops/filecommands.h"
#include "support/benchfileopshost.h"
#include "support/benchprompts.h"
#include "support/benchsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

using namespace pw;

namespace {

using bench::BenchHost;
using bench::SilentBox;

QStringList makeFiles(const QString& folder, int files) {
    QDir().mkpath(folder);
    QStringList paths;
    for (int i = 0; i < files; ++i) {
        const QString path = folder + QStringLiteral("/f%1.txt").arg(i);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write("x");
        paths << path;
    }
    return paths;
}

// The least any trash must do per file: claim its info file, write it, move the file in.
void rawTrash(const QStringList& paths, const QString& trash) {
    for (const QString& path : paths) {
        const QByteArray name = QFile::encodeName(QFileInfo(path).fileName());
        const QByteArray info = QFile::encodeName(trash) + "/info/" + name + ".trashinfo";
        const int fd = ::open(info.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        const QByteArray record = "[Trash Info]\nPath=" + QFile::encodeName(path).toPercentEncoding("/") +
                                  "\nDeletionDate=2026-01-01T00:00:00\n";
        if (fd < 0 || ::write(fd, record.constData(), size_t(record.size())) != record.size())
            std::printf("raw loop FAILED\n");
        ::close(fd);
        // No-replace, as the trash itself must never replace an item.
        ::renameat2(AT_FDCWD, QFile::encodeName(path).constData(), AT_FDCWD,
                    (QFile::encodeName(trash) + "/files/" + name).constData(), RENAME_NOREPLACE);
    }
}

int trashed(const QString& trash) {
    return int(QDir(trash + QStringLiteral("/files")).entryList(QDir::Files).size());
}

void report(const char* what, double ours, double theirs, double limit) {
    const double ratio = ours / theirs;
    std::printf("%-40s ours %8.1f ms  baseline %8.1f ms  ratio %.2f (limit %.1f)%s\n", what, ours, theirs,
                ratio, limit, ratio <= limit ? "" : "  OVER");
}

} // namespace

int main(int argc, char* argv[]) {
    QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/trash-bench-XXXXXX"));
    // Ours and gio's both go to this trash, on the same volume as the files.
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath(QStringLiteral("data"))));
    QCoreApplication app(argc, argv);
    const int files = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int rounds = 5;
    const QString trash =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Trash");
    BenchHost host(dir.path(), true);
    fileops::FileCommands commands(host);

    const auto emptyTrash = [&] {
        QDir(trash).removeRecursively();
        QDir().mkpath(trash + QStringLiteral("/files"));
        QDir().mkpath(trash + QStringLiteral("/info"));
    };
    double ours = 1e300, gio = 1e300, raw = 1e300;
    for (int i = 0; i < rounds; ++i) {
        const QStringList mine = makeFiles(dir.filePath(QStringLiteral("mine%1").arg(i)), files);
        const QStringList theirs = makeFiles(dir.filePath(QStringLiteral("gio%1").arg(i)), files);
        const QStringList plain = makeFiles(dir.filePath(QStringLiteral("raw%1").arg(i)), files);
        emptyTrash();
        ours = std::min(ours, bench::bestMs(
                                  [&] {
                                      host.selected = mine;
                                      commands.trashFiles();
                                      host.queue.waitIdle();
                                  },
                                  1));
        if (trashed(trash) != files)
            std::printf("ours MISSING: %d of %d in the trash\n", trashed(trash), files);
        emptyTrash();
        gio = std::min(
            gio, bench::bestMs(
                     [&] { QProcess::execute(QStringLiteral("gio"), QStringList{"trash"} + theirs); }, 1));
        if (trashed(trash) != files)
            std::printf("gio MISSING: %d of %d in the trash\n", trashed(trash), files);
        emptyTrash();
        raw = std::min(raw, bench::bestMs([&] { rawTrash(plain, trash); }, 1));
    }
    report(qPrintable(QStringLiteral("trash %1 files vs gio trash").arg(files)), ours, gio, 2.0);
    // The command also writes a log line and shows progress for each item; the raw loop does neither.
    report(qPrintable(QStringLiteral("trash %1 files vs a raw loop").arg(files)), ours, raw, 8.0);
    return 0;
}
