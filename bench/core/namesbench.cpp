// Listing a folder of 100,000 files where every tenth name is in GBK bytes, as a ratio to the
// same folder with UTF-8 names, and both as ratios to the raw readdir + stat walk: the names
// kept in other bytes must cost no more to list and to read the facts of.
//   names_bench [FILES]
#include "common/filenames.h"
#include "core/platform/filesystem.h"
#include "core/platform/folderlisting.h"
#include "support/benchsupport.h"

#include <QDir>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

using pw::bench::pairedBestMs;
using pw::bench::rawWalk;

namespace {

void makeFolder(const QByteArray& folder, int count, bool withGbk) {
    ::mkdir(folder.constData(), 0755);
    QStringEncoder gbk("GB18030");
    const char* types[] = {"txt", "jpg", "mp3", "doc", "tmp"};
    for (int i = 0; i < count; ++i) {
        const QString name =
            QStringLiteral("文件_%1.%2").arg(i, 6, 10, QLatin1Char('0')).arg(QLatin1String(types[i % 5]));
        const QByteArray bytes = withGbk && i % 10 == 0 ? QByteArray(gbk.encode(name)) : name.toUtf8();
        const int fd = ::open((folder + '/' + bytes).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ::close(fd);
    }
}

// The listing the browser makes, then the facts a report or the information panel reads of
// every entry through one reader of the folder.
int listWithFacts(const QString& folder) {
    const pw::platform::FolderListing listing = pw::platform::listFolder(folder, true);
    const std::unique_ptr<pw::platform::FolderReader> reader =
        pw::platform::systemFileSystem().folderReader(folder);
    int read = 0;
    for (const pw::platform::FolderEntry& entry : listing.entries)
        read += reader
                    ->factsOf(entry.name,
                              pw::platform::FactTimes | pw::platform::FactSize | pw::platform::FactAttributes)
                    .has_value();
    return read;
}

} // namespace

int main(int argc, char* argv[]) {
    const int count = argc > 1 ? std::atoi(argv[1]) : 100000;
    QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/names-bench-XXXXXX"));
    const QString utf8 = dir.filePath(QStringLiteral("utf8"));
    const QString mixed = dir.filePath(QStringLiteral("gbk"));
    makeFolder(utf8.toUtf8(), count, false);
    makeFolder(mixed.toUtf8(), count, true);

    int listed = 0, rawFiles = 0;
    const auto [rawUtf8, rawMixed] =
        pairedBestMs([&] { rawFiles = rawWalk(utf8.toUtf8()); }, [&] { rawFiles = rawWalk(mixed.toUtf8()); });
    const auto [listUtf8, listMixed] =
        pairedBestMs([&] { listed = int(pw::platform::listFolder(utf8, true).entries.size()); },
                     [&] { listed = int(pw::platform::listFolder(mixed, true).entries.size()); });
    const bool listOk = listed == count;
    int readUtf8 = 0, readMixed = 0;
    const auto [factsUtf8, factsMixed] =
        pairedBestMs([&] { readUtf8 = listWithFacts(utf8); }, [&] { readMixed = listWithFacts(mixed); });
    std::printf("raw readdir+stat, %d files: UTF-8 %.1f ms, 10%% GBK %.1f ms\n", count, rawUtf8, rawMixed);
    std::printf("listing: UTF-8 %.1f ms, 10%% GBK %.1f ms, ratio %.2f (target <= 1.1)%s\n", listUtf8,
                listMixed, listMixed / listUtf8, listOk ? "" : "  MISMATCH");
    std::printf("listing + facts: UTF-8 %.1f ms, 10%% GBK %.1f ms, ratio %.2f (target <= 1.1); "
                "to the raw walk %.2f and %.2f%s\n",
                factsUtf8, factsMixed, factsMixed / factsUtf8, factsUtf8 / rawUtf8, factsMixed / rawMixed,
                readUtf8 == count && readMixed == count ? "" : "  MISMATCH");
    // QTemporaryDir cannot name the GBK files to remove them.
    pw::platform::systemFileSystem().removeFolder(mixed);
    return 0;
}
