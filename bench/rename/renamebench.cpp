// Batch rename preview and start against the raw system calls over the same files, measured
// in the same run:
//   rename_bench [FILES] [BIG_ROWS]
// Preview without file facts is also timed for BIG_ROWS rows.
#include "core/platform/filesystem.h"
#include "rename/renamebatch.h"
#include "rename/renamerules.h"
#include "support/benchsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace pw;

using pw::bench::bestMs;
using pw::bench::pairedBestMs;

namespace {

// Makes count files named with a six-digit, zero-padded index (i=42 gives IMG_000042.jpg), each i
// % 10 bytes long, so the size token sees sizes from 0 to 9. A name is returned even when its file
// could not be created.
QStringList makeFiles(const QString& folder, int count) {
    QDir().mkpath(folder);
    QStringList names;
    names.reserve(count);
    // The folder is encoded once; the names are pure ASCII, so appending them as UTF-8 gives the
    // same bytes.
    const QByteArray base = QFile::encodeName(folder) + '/';
    for (int i = 0; i < count; ++i) {
        const QString name = QStringLiteral("IMG_%1.jpg").arg(i, 6, 10, QLatin1Char('0'));
        const int fd = ::open((base + name.toUtf8()).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            if (::write(fd, "0123456789", size_t(i % 10)) < 0)
                std::perror("write");
            ::close(fd);
        }
        names << name;
    }
    return names;
}

// What the window does on every change: expand every row, read the folder, mark clashes.
int preview(const rename::RuleSet& rules, const QString& folder, const QStringList& names) {
    // The expander is built on every call, so each timed preview includes its setup.
    const rename::NameExpander expander(rules, platform::systemFileSystem(), nullptr);
    // Returns the number of marks, so the preview's result is used.
    return int(rename::previewRenames(expander, folder, names).marks.size());
}

// The least any preview with date or size tokens must do: one stat per file by its path.
int rawStat(const QString& folder, const QStringList& names) {
    int ok = 0;
    for (const QString& name : names) {
        // Builds and encodes the full path for each file, as a preview reading facts by path
        // would, then makes one stat call.
        struct stat st {};
        ok += ::stat(QFile::encodeName(folder + QLatin1Char('/') + name).constData(), &st) == 0;
    }
    return ok;
}

int rawRenames(const QString& folder, const QStringList& from, const QStringList& to) {
    int ok = 0;
    for (qsizetype i = 0; i < from.size(); ++i) {
        // RENAME_NOREPLACE makes a call fail rather than overwrite an existing target; ok counts
        // only the renames that succeed.
        ok += ::renameat2(AT_FDCWD, QFile::encodeName(folder + QLatin1Char('/') + from[i]).constData(),
                          AT_FDCWD, QFile::encodeName(folder + QLatin1Char('/') + to[i]).constData(),
                          RENAME_NOREPLACE) == 0;
    }
    return ok;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 10000;
    // BIG_ROWS 0 or less skips the large preview; it defaults to 100,000 rows.
    const int bigRows = argc > 2 ? std::atoi(argv[2]) : 100000;
    QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/bench-XXXXXX"));
    const QString folder = dir.filePath(QStringLiteral("files"));
    const QStringList names = makeFiles(folder, count);

    const auto statLoop = [&] { rawStat(folder, names); };
    rename::RuleSet plain;
    plain.nameRule = QStringLiteral("[N] ([C])");
    // The first value is the stat loop's time and the second the preview's; the ratio printed
    // below compares them.
    const auto [stat, plainMs] = pairedBestMs(statLoop, [&] { preview(plain, folder, names); });
    std::printf("raw stat loop, %d files: %.1f ms\n", count, stat);
    std::printf(
        "preview \"[N] ([C])\", %d rows: %.1f ms (%.2fx the stat loop; aim: under 30 ms per 10,000)\n", count,
        plainMs, plainMs / stat);

    rename::RuleSet dated;
    // The same files as the first preview, with date and size tokens added to the rule, so its
    // ratio shows what reading file facts costs over the plain rule.
    dated.nameRule = QStringLiteral("[N] [D.MY]-[D.MM]-[D.MD] [S.A]");
    const auto [stat2, datedMs] = pairedBestMs(statLoop, [&] { preview(dated, folder, names); });
    std::printf("preview with date and size tokens: %.1f ms = %.2fx the stat loop (aim: 2x)\n", datedMs,
                datedMs / stat2);

    rename::RuleSet typed;
    typed.nameRule = QStringLiteral("[N] [O.T]");
    const auto [stat3, typedMs] = pairedBestMs(
        statLoop, [&] { preview(typed, folder, names); }, 3);
    std::printf("preview with the type token: %.1f ms = %.2fx the stat loop\n", typedMs, typedMs / stat3);

    // Start: rename every file to a new name and back, against the raw no-replace loop.
    QStringList renamed;
    // Every target is the old name with "r_" in front, so no target clashes with a source.
    for (const QString& n : names)
        renamed << QStringLiteral("r_") + n;
    std::vector<rename::Move> forward, back;
    for (qsizetype i = 0; i < names.size(); ++i) {
        forward.push_back({names[i], renamed[i]});
        back.push_back({renamed[i], names[i]});
    }
    // Each round goes names to renamed (raw), back (batch), forward (batch), back (raw), so every
    // step finds its sources present and the round ends where it began. Each step is timed once,
    // and the least over three rounds is kept.
    double raw = 1e300, batch = 1e300;
    for (int round = 0; round < 3; ++round) {
        raw = std::min(raw, bestMs([&] { rawRenames(folder, names, renamed); }, 1));
        batch = std::min(batch,
                         bestMs([&] { rename::runRenames(platform::systemFileSystem(), folder, back); }, 1));
        batch = std::min(
            batch, bestMs([&] { rename::runRenames(platform::systemFileSystem(), folder, forward); }, 1));
        raw = std::min(raw, bestMs([&] { rawRenames(folder, renamed, names); }, 1));
    }
    std::printf("start, %d files: %.1f ms = %.2fx the raw no-replace rename loop (%.1f ms; aim: 1.5x)\n",
                count, batch, batch / raw, raw);

    if (bigRows > 0) {
        const QString bigFolder = dir.filePath(QStringLiteral("big"));
        // A separate folder, so the large preview does not also list the files above.
        const QStringList bigNames = makeFiles(bigFolder, bigRows);
        const auto [bigStat, bigMs] = pairedBestMs([&] { rawStat(bigFolder, bigNames); },
                                                   [&] { preview(plain, bigFolder, bigNames); }, 3);
        std::printf(
            "preview \"[N] ([C])\", %d rows: %.1f ms (%.2fx the stat loop; aim: under 300 ms per 100,000)\n",
            bigRows, bigMs, bigMs / bigStat);
    }
    return 0;
}
