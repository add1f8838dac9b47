// The information report of 10,000 files against what it cannot avoid: the raw stat loop
// over the same files plus writing as many bytes as the report holds, measured in the same run.
//   reports_bench [FILES]
#include "core/platform/filesystem.h"
#include "fileops/filereports.h"
#include "support/benchsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using pw::bench::bestMs;

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 10000;
    QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/bench-XXXXXX"));
    QDir(dir.path()).mkdir(QStringLiteral("files"));
    const QString folder = dir.filePath(QStringLiteral("files"));
    // Eight extensions, used in turn by i % 8.
    const char* extensions[] = {"txt", "doc", "jpg", "mp3", "exe", "zip", "htm", "dat"};
    std::vector<QString> names;
    for (int i = 0; i < count; ++i) {
        // Names start with a non-ASCII prefix; i=9 gets extensions[1], "doc".
        const QString name = QStringLiteral("文件_%1.%2").arg(i).arg(QString::fromLatin1(extensions[i % 8]));
        QFile file(folder + QLatin1Char('/') + name);
        file.open(QIODevice::WriteOnly);
        // Sizes run from 0 to 3999 bytes (i % 4000), so file 0 is empty.
        file.write(QByteArray(i % 4000, 'x'));
        names.push_back(name);
    }
    pw::fileops::ReportContext context;
    context.folder = folder;
    const QString report = dir.filePath(QStringLiteral("report.txt"));
    const pw::fileops::ReportFacts fs(pw::platform::systemFileSystem());

    // Warm the caches the report will meet as well.
    (void)pw::fileops::writeInformationReport(report, context, names, fs, nullptr);
    // The baseline writes exactly as many bytes as this warm-up report came to.
    const qint64 reportBytes = QFileInfo(report).size();

    // Sums stat sizes, bytes written and report results, and is printed as the checksum, so the
    // measured work has a visible result.
    long sink = 0;
    const auto statLoop = [&] {
        for (const QString& name : names) {
            struct stat info {};
            if (::stat(QFile::encodeName(folder + QLatin1Char('/') + name).constData(), &info) == 0)
                sink += info.st_size;
        }
    };
    const QByteArray bytes(reportBytes, 'r');
    const QByteArray raw = QFile::encodeName(dir.filePath(QStringLiteral("raw.txt")));
    const auto writeOnly = [&] {
        // Writes in 64 KiB pieces and then fsyncs, so the baseline includes flushing to disk.
        const int fd = ::open(raw.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        for (qint64 at = 0; at < bytes.size(); at += 65536)
            sink += ::write(fd, bytes.constData() + at, std::min<qint64>(65536, bytes.size() - at));
        ::fsync(fd);
        ::close(fd);
    };
    // The first count / 2 names; for an odd count such as 10,001, that is 5,000.
    const std::vector<QString> firstHalf(names.begin(), names.begin() + count / 2);
    const auto fullReport = [&] {
        sink += pw::fileops::writeInformationReport(report, context, names, fs, nullptr) ? 1 : 0;
    };
    const auto halfReport = [&] {
        sink += pw::fileops::writeInformationReport(report, context, firstHalf, fs, nullptr) ? 1 : 0;
    };
    // The best of each, measured in turns so that a busy machine slows all of them alike.
    double statMs = 1e300, writeMs = 1e300, reportMs = 1e300, half = 1e300;
    // Seven rounds, each running all four once in turn, keeping the least time of each.
    for (int round = 0; round < 7; ++round) {
        statMs = std::min(statMs, bestMs(statLoop, 1));
        writeMs = std::min(writeMs, bestMs(writeOnly, 1));
        reportMs = std::min(reportMs, bestMs(fullReport, 1));
        half = std::min(half, bestMs(halfReport, 1));
    }

    // The baseline is the stat loop plus the plain write, the two parts of the report's work that
    // it treats as unavoidable.
    const double baseline = statMs + writeMs;
    std::printf("files: %d, report %lld bytes (checksum %ld)\n", count, static_cast<long long>(reportBytes),
                sink);
    std::printf("raw stat loop + write of the same bytes: %8.1f ms  (baseline 1.00)\n", baseline);
    std::printf("information report:                      %8.1f ms  ratio %.2f\n", reportMs,
                reportMs / baseline);
    // Linear growth gives a full/half ratio near 2: 80 ms for all files against 40 ms for half.
    std::printf("report of half the files:                %8.1f ms  (full/half %.2f, linear is 2)\n", half,
                reportMs / half);
    return 0;
}
