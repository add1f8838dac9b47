// The name-encoding converter's preview against the raw folder walk over the same files,
// measured in the same run:
//   nameencoding_bench [FILES]
// FILES names (10,000 unless given), every tenth already UTF-8, the rest in GBK bytes.
#include "common/filenames.h"
#include "rename/nameencoding.h"
#include "support/benchsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

using namespace pw;

using pw::bench::pairedBestMs;

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 10000;
    QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/bench-XXXXXX"));
    const QByteArray folder = common::bytesFromName(dir.path());
    const QByteArray gbk("\xd5\xd5\xc6\xac_"); // 照片_
    QStringList names;
    names.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QByteArray name = (i % 10 ? gbk : QByteArray("photo_")) + QByteArray::number(i) + ".jpg";
        const int fd = ::open((folder + '/' + name).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0)
            ::close(fd);
        names << common::nameFromBytes(name);
    }

    std::size_t converting = 0;
    const auto preview = [&] {
        const auto rows = rename::planConversion(rename::gatherEntries(dir.path(), names, false),
                                                 rename::NameEncoding::Gb18030);
        converting =
            std::size_t(std::count_if(rows.begin(), rows.end(), [](const rename::NameConversion& row) {
                return row.state == rename::ConversionState::Converts;
            }));
    };
    const auto [walk, previewMs] = pairedBestMs([&] { pw::bench::rawWalk(folder); }, preview);
    std::printf("raw walk (readdir + stat), %d files: %.1f ms\n", count, walk);
    std::printf(
        "converter preview, %d names (%zu to convert): %.1f ms = %.2fx the raw walk (aim: under 100 ms "
        "per 10,000)\n",
        count, converting, previewMs, previewMs / walk);
    const rename::EntrySet set = rename::gatherEntries(dir.path(), names, false);
    const double planMs =
        pw::bench::bestMs([&] { rename::planConversion(set, rename::NameEncoding::Gb18030); });
    std::printf("of which decoding and marking: %.1f ms\n", planMs);
    // The temporary folder removes only names it can spell in UTF-8.
    for (const QString& name : std::as_const(names))
        ::unlink((folder + '/' + common::bytesFromName(name)).constData());
    return 0;
}
