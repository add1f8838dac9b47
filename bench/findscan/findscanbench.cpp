// Find and scan over a folder of 100,000 files, as ratios to the raw readdir + stat walk of
// the same folder measured in the same run.
//   findscan_bench [FILES]
#include "browser/filelistmodel.h"
#include "core/platform/folderlisting.h"
#include "support/benchsupport.h"
#include "viewer/filefind.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using pw::bench::bestMs;
using pw::bench::rawWalk;

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 100000;
    QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/bench-XXXXXX"));
    const QByteArray folder = QFile::encodeName(dir.path());
    // The stem follows i % 8 and the extension (i / 8) % 8, so all 64 pairs occur: i = 9 gives
    // Report_9.doc.
    const char* stems[] = {"photo", "Report", "setup", "readme", "track", "backup", "INVOICE", "notes"};
    const char* extensions[] = {"jpg", "doc", "exe", "txt", "mp3", "bak", "pdf", "ini"};
    std::vector<QString> names;
    for (int i = 0; i < count; ++i) {
        const QByteArray name =
            QByteArray(stems[i % 8]) + "_" + QByteArray::number(i) + "." + extensions[(i / 8) % 8];
        // Each file is created empty and closed at once, so only names and directory entries cost
        // anything.
        const int fd = ::open((folder + "/" + name).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ::close(fd);
        names.push_back(QString::fromLatin1(name));
    }
    // The model is given the names in sorted order.
    std::sort(names.begin(), names.end());
    pw::browser::FileListModel files;
    files.setFiles(names, pw::browser::FileMask(QStringLiteral("*.*")));

    QStringList keywords;
    for (int i = 0; i < 50; ++i)
        keywords << QStringLiteral("virus%1").arg(i);
    // Two of the 50 keywords are replaced so some names can match; SETUP differs in case from the
    // setup stem.
    keywords[3] = QStringLiteral("SETUP");
    keywords[7] = QStringLiteral("autorun.inf");

    // Every result is added into sink and printed as the checksum, so none of the timed calls is
    // left unused.
    int sink = 0;
    const double walk = bestMs([&] { sink += rawWalk(folder); });
    const double findInsensitive =
        bestMs([&] { sink += pw::viewer::selectNamesContaining(files, QStringLiteral("READ"), false); });
    const double findSensitive =
        bestMs([&] { sink += pw::viewer::selectNamesContaining(files, QStringLiteral("read"), true); });
    const double scanContains =
        bestMs([&] { sink += pw::viewer::scanNamesContaining(names, keywords).size(); });
    // This figure times the folder listing as well as the scan, so it reads the folder just as the
    // raw walk does.
    const double scanEquals = bestMs([&] {
        std::vector<QString> all;
        for (pw::platform::FolderEntry& entry : pw::platform::listFolder(dir.path(), true).entries)
            all.push_back(std::move(entry.name));
        sink += pw::viewer::scanNamesEqual(all, keywords).size();
    });

    std::printf("files: %d (checksum %d)\n", count, sink);
    // Every later ratio divides by this walk's time.
    std::printf("raw readdir+stat walk:            %8.1f ms  (baseline 1.00)\n", walk);
    std::printf("find, ignoring case:              %8.1f ms  ratio %.2f\n", findInsensitive,
                findInsensitive / walk);
    std::printf("find, exact case:                 %8.1f ms  ratio %.2f\n", findSensitive,
                findSensitive / walk);
    std::printf("scan, contains, 50 keywords:      %8.1f ms  ratio %.2f\n", scanContains,
                scanContains / walk);
    std::printf("scan, names, 50 keywords + list:  %8.1f ms  ratio %.2f\n", scanEquals, scanEquals / walk);
    return 0;
}
