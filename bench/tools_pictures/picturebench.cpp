// A 50-megapixel JPEG converted to PNG, LZW TIFF, JPEG quality 75 and BMP, against the image
// library's own converter with the same options on the same file: time and peak memory of
// each as ratios, both measured as child processes in the same run.
//   tools_pictures_bench [WIDTH HEIGHT]
#include "tools/pictures/pictureconversion.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

// Wall time from spawn to reap, the child's peak resident memory as wait4 reports it (kilobytes on
// Linux), and whether it exited with status 0.
struct Run {
    double ms = 0;
    long peakKb = 0;
    bool ok = false;
};

// Spawns the command with no redirection, so the child shares this process's standard streams.
Run run(const QStringList& command) {
    std::vector<QByteArray> bytes;
    for (const QString& arg : command)
        bytes.push_back(QFile::encodeName(arg));
    std::vector<char*> argv;
    for (QByteArray& b : bytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);
    QElapsedTimer clock;
    clock.start();
    pid_t pid = 0;
    Run result;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return result;
    int status = 0;
    rusage usage{};
    // wait4 returns the resource use of this one child, so its peak memory is not mixed with other
    // children.
    if (wait4(pid, &status, 0, &usage) != pid)
        return result;
    result.ms = clock.nsecsElapsed() / 1e6;
    result.peakKb = usage.ru_maxrss;
    result.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return result;
}

// The first round is always kept, even if it failed. After that, an ok run replaces a failed one,
// and among ok runs the faster one wins. The peak memory reported is therefore that of the fastest
// run, not the largest.
Run best(const QStringList& command, int rounds = 2) {
    Run best;
    for (int i = 0; i < rounds; ++i) {
        const Run r = run(command);
        if (!best.ok || (r.ok && r.ms < best.ms))
            best = r;
    }
    return best;
}

// The child: one conversion through Pathwick's own path.
int convertOnce(const QString& source, const QString& target, int format, int quality, int compression) {
    // The child's exit code is 1 when loading fails, 2 when saving fails, and 0 on success; only
    // whether it is 0 is checked.
    QString error;
    const auto picture = pw::tools::Picture::load(source, &error);
    if (!picture)
        return 1;
    pw::tools::ConversionOptions options;
    options.format = pw::tools::PictureFormat(format);
    options.quality = quality;
    options.compression = pw::tools::TiffCompression(compression);
    return picture->save(target, options, &error) ? 0 : 2;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    // Spawned with --convert and five more arguments, the program acts as the child and does one
    // conversion.
    if (argc == 7 && QByteArray(argv[1]) == "--convert")
        return convertOnce(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                           std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6]));
    // Without the external converter there is nothing to compare with, so the program ends with
    // status 0.
    const QString convert = QStandardPaths::findExecutable(QStringLiteral("convert-im6.q16"));
    if (convert.isEmpty()) {
        std::printf("convert-im6.q16 is not installed: no baseline\n");
        return 0;
    }
    // Both sizes are read only when both are given. The default of 8660 x 5774 is 50,002,840
    // pixels.
    const int width = argc > 2 ? std::atoi(argv[1]) : 8660;
    const int height = argc > 2 ? std::atoi(argv[2]) : 5774;
    QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/bench-XXXXXX"));
    const QString source = dir.filePath(QStringLiteral("big.jpg"));
    // The source is made with the external converter: a gradient with uniform noise at quality 90,
    // so the JPEG has detail to encode.
    if (!run({convert, QStringLiteral("-size"), QStringLiteral("%1x%2").arg(width).arg(height),
              QStringLiteral("gradient:#2040a0-#f0c060"), QStringLiteral("-attenuate"), QStringLiteral("0.3"),
              QStringLiteral("+noise"), QStringLiteral("Uniform"), QStringLiteral("-quality"),
              QStringLiteral("90"), source})
             .ok) {
        std::printf("could not make the source picture\n");
        return 1;
    }
    std::printf("source: %d x %d JPEG, %.1f MB\n", width, height, QFileInfo(source).size() / 1048576.0);
    // This same program, spawned as the child with --convert.
    const QString self = QCoreApplication::applicationFilePath();
    // Options go to the external converter; format and compression go to ours as integers.
    // Compression is 1 only in the LZW row.
    struct Case {
        const char* name;
        const char* extension;
        QStringList options;
        pw::tools::PictureFormat format;
        int compression;
    } cases[] = {
        {"PNG", "png", {}, pw::tools::PictureFormat::Png, 0},
        {"TIFF LZW", "tif", {"-compress", "LZW"}, pw::tools::PictureFormat::Tiff, 1},
        {"JPEG 75", "jpg", {"-quality", "75"}, pw::tools::PictureFormat::Jpeg, 0},
        {"BMP", "bmp", {}, pw::tools::PictureFormat::Bmp, 0},
    };
    for (const Case& c : cases) {
        const QString theirs = dir.filePath(QStringLiteral("im.") + QString::fromLatin1(c.extension));
        const QString ours = dir.filePath(QStringLiteral("pw.") + QString::fromLatin1(c.extension));
        const Run base = best(QStringList{convert, source} + c.options + QStringList{theirs});
        // Quality 75 is passed to ours in every row, while the external converter is told 75 only
        // in the JPEG row.
        const Run mine =
            best({self, QStringLiteral("--convert"), source, ours, QString::number(int(c.format)),
                  QStringLiteral("75"), QString::number(c.compression)});
        // Both ratios are ours over theirs; memory is in kilobytes divided by 1024. A failed run
        // on either side is flagged after the line.
        std::printf("%-9s convert %8.0f ms %6ld MB | Pathwick %8.0f ms %6ld MB | time %.2f (<= 1.3), memory "
                    "%.2f (<= 1.5)%s\n",
                    c.name, base.ms, base.peakKb / 1024, mine.ms, mine.peakKb / 1024, mine.ms / base.ms,
                    double(mine.peakKb) / double(base.peakKb), base.ok && mine.ok ? "" : "  (a run failed)");
    }
    return 0;
}
