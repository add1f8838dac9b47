// Opening a folder of 100,000 files and the selection commands over it, as ratios to the
// raw readdir + stat walk of the same folder measured in the same run. Runs offscreen.
//   browser_bench [FILES]
//   browser_bench --open FILES...   only the open, at each size: paired rounds of the raw walk
//                                   and the open (PW_BENCH_ROUNDS, at least 3) with the load
//                                   and the CPU times (limit 1.5x the walk)
#include "browser/folderbrowser.h"
#include "browser/ui/filelistview.h"
#include "core/logwriter.h"
#include "core/platform/filesystem.h"
#include "support/benchsupport.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QItemSelectionModel>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using pw::bench::bestMs;
using pw::bench::peakRssMb;
using pw::bench::rawWalk;

namespace {

QByteArray loadAverage() {
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? file.readLine().trimmed() : QByteArray("unknown");
}

// The open against the raw walk at each size, the folders made one at a time.
int openOnly(const std::vector<int>& sizes) {
    QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/bench-XXXXXX"));
    pw::core::AppConfig config;
    pw::core::LogWriter log(dir.path(), pw::common::CodePage::utf8(), config);
    pw::browser::FolderBrowser browser(log);
    pw::browser::FileListView view(browser);
    view.resize(280, 400);
    view.show();
    QObject::connect(&browser, &pw::browser::FolderBrowser::currentChanged, &view,
                     &pw::browser::FileListView::followCurrentRow);
    for (const int count : sizes) {
        const QString folder = dir.filePath(QStringLiteral("big%1").arg(count));
        QDir().mkpath(folder);
        const char* types[] = {"txt", "jpg", "mp3", "doc", "tmp"};
        const QByteArray native = QFile::encodeName(folder);
        for (int i = 0; i < count; ++i) {
            const QByteArray name = native + QStringLiteral("/文件_%1.%2")
                                                 .arg(i, 7, 10, QLatin1Char('0'))
                                                 .arg(QLatin1String(types[i % 5]))
                                                 .toUtf8();
            const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            if (fd >= 0)
                ::close(fd);
        }
        rawWalk(native); // both start from a warm cache
        // Paired rounds, each side first in turn; the CPU time (this process's, all threads) is
        // less moved by the neighbours than the wall time.
        const int rounds = std::max(3, qEnvironmentVariableIntValue("PW_BENCH_ROUNDS"));
        pw::bench::PairedFigure figure;
        for (int round = 1; round <= rounds; ++round) {
            const QByteArray loadBefore = loadAverage();
            int rawFiles = 0;
            double rawMs = 0, rawCpu = 0, openMs = 0, openCpu = 0;
            const auto raw = [&] {
                const double cpu = pw::bench::cpuMs(RUSAGE_SELF);
                rawMs = bestMs([&] { rawFiles = rawWalk(native); }, 1);
                rawCpu = pw::bench::cpuMs(RUSAGE_SELF) - cpu;
            };
            const auto open = [&] {
                browser.goToFolder(dir.path());
                QApplication::processEvents();
                const double cpu = pw::bench::cpuMs(RUSAGE_SELF);
                QElapsedTimer t;
                t.start();
                browser.goToFolder(folder);
                QApplication::processEvents();
                openMs = t.nsecsElapsed() / 1e6;
                openCpu = pw::bench::cpuMs(RUSAGE_SELF) - cpu;
            };
            if (round % 2) {
                raw();
                open();
            } else {
                open();
                raw();
            }
            figure.add(openMs, rawMs, openCpu, rawCpu);
            const double ratio = openMs / rawMs;
            std::printf("%d files, round %d: open %.0f ms (cpu %.0f), raw readdir+stat %.0f ms (cpu %.0f), "
                        "ratio %.2f, "
                        "cpu %.2f%s; load %s\n",
                        count, round, openMs, openCpu, rawMs, rawCpu, ratio, openCpu / rawCpu,
                        browser.files().count() == rawFiles ? "" : "  MISMATCH", loadBefore.constData());
        }
        figure.print(qPrintable(QStringLiteral("open of %1 files").arg(count)), "readdir+stat", 1.5);
        browser.goToFolder(dir.path());
        pw::platform::systemFileSystem().removeFolder(folder);
    }
    std::printf("peak memory: %ld MB\n", peakRssMb());
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    // Offscreen unless asked otherwise: under X with a screen reader bus the selection
    // commands are measured with the bridge listening.
    if (qgetenv("QT_QPA_PLATFORM").isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "--open") == 0) {
        std::vector<int> sizes;
        for (int i = 2; i < argc; ++i)
            sizes.push_back(std::atoi(argv[i]));
        return openOnly(sizes);
    }
    const int count = argc > 1 ? std::atoi(argv[1]) : 100000;

    QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/bench-XXXXXX"));
    const QString folder = dir.filePath(QStringLiteral("big"));
    QDir().mkpath(folder);
    const char* types[] = {"txt", "jpg", "mp3", "doc", "tmp"};
    for (int i = 0; i < count; ++i) {
        QFile file(
            folder +
            QStringLiteral("/文件_%1.%2").arg(i, 6, 10, QLatin1Char('0')).arg(QLatin1String(types[i % 5])));
        file.open(QIODevice::WriteOnly);
    }
    // The same folder with every tenth name in GBK bytes, as files from older systems come.
    const QString gbkFolder = dir.filePath(QStringLiteral("big-gbk"));
    QDir().mkpath(gbkFolder);
    const QByteArray gbkWenjian = QByteArray::fromHex("cec4bcfe"); // 文件
    for (int i = 0; i < count; ++i) {
        const QByteArray tail = QStringLiteral("_%1.%2")
                                    .arg(i, 6, 10, QLatin1Char('0'))
                                    .arg(QLatin1String(types[i % 5]))
                                    .toUtf8();
        const QByteArray name = (i % 10 == 0 ? gbkWenjian : QByteArrayLiteral("文件")) + tail;
        const int fd =
            ::open((QFile::encodeName(gbkFolder) + '/' + name).constData(), O_WRONLY | O_CREAT, 0644);
        if (fd >= 0)
            ::close(fd);
    }
    const long rssBefore = peakRssMb();

    pw::core::AppConfig config;
    pw::core::LogWriter log(dir.path(), pw::common::CodePage::utf8(), config);
    pw::browser::FolderBrowser browser(log);
    pw::browser::FileListView view(browser);
    view.resize(280, 400);
    view.show();
    QObject::connect(&browser, &pw::browser::FolderBrowser::currentChanged, &view,
                     &pw::browser::FileListView::followCurrentRow);

    const QByteArray native = QFile::encodeName(folder);
    int rawFiles = 0;
    const double rawMs = bestMs([&] { rawFiles = rawWalk(native); });
    // Each round goes elsewhere first, so the open is a real folder change each time; the
    // time includes the view's layout and the paint of the first rows.
    double openOnlyMs = 1e300;
    for (int i = 0; i < 5; ++i) {
        browser.goToFolder(dir.path());
        QApplication::processEvents();
        QElapsedTimer t;
        t.start();
        browser.goToFolder(folder);
        QApplication::processEvents();
        openOnlyMs = std::min(openOnlyMs, t.nsecsElapsed() / 1e6);
    }
    std::printf("open folder of %d files: %.1f ms, raw readdir+stat %.1f ms, ratio %.2f (%s)\n", count,
                openOnlyMs, rawMs, openOnlyMs / rawMs,
                browser.files().count() == rawFiles && browser.currentRow() == 0 ? "ok" : "MISMATCH");
    std::printf("per entry: %.2f us\n", openOnlyMs * 1000.0 / count);

    // In turns, so that a busy machine slows both alike.
    const auto openOnce = [&](const QString& target) {
        browser.goToFolder(dir.path());
        QApplication::processEvents();
        QElapsedTimer t;
        t.start();
        browser.goToFolder(target);
        QApplication::processEvents();
        return t.nsecsElapsed() / 1e6;
    };
    double utf8Ms = 1e300, gbkMs = 1e300;
    for (int i = 0; i < 9; ++i) {
        utf8Ms = std::min(utf8Ms, openOnce(folder));
        gbkMs = std::min(gbkMs, openOnce(gbkFolder));
    }
    const double gbkRawMs = bestMs([&] { rawWalk(QFile::encodeName(gbkFolder)); });
    std::printf("open folder with 10%% GBK names: %.1f ms, UTF-8 names %.1f ms, ratio %.2f (limit 1.10); "
                "ratio to its raw walk %.2f (%s)\n",
                gbkMs, utf8Ms, gbkMs / utf8Ms, gbkMs / gbkRawMs,
                browser.files().count() == count &&
                        browser.files().shownName(0) == QStringLiteral("文件_000000.txt")
                    ? "ok"
                    : "MISMATCH");

    const auto command = [&](const char* name, auto&& run) {
        const double ms = bestMs([&] {
            run();
            QApplication::processEvents();
        });
        std::printf("%-22s %6.1f ms (limit 50)%s\n", name, ms, ms < 50 ? "" : "  OVER");
    };
    command("select all", [&] { browser.selectAll(); });
    command("invert selection", [&] { browser.invertSelection(); });
    command("same extension", [&] { browser.selectSameExtension(); });
    command("type mask *.TXT;*.mp3", [&] { browser.selectTypes(QStringLiteral("*.TXT;*.mp3"), true); });
    command("filter *.jpg", [&] { browser.setPattern(QStringLiteral("*.jpg")); });
    browser.setPattern(QStringLiteral("*.*"));

    // Screen readers read the flags through the list's own accessible interface. The other
    // way would be a Qt selection model kept in step with the flags, one range per run of
    // selected rows; both timed from a fresh start each round, so every round changes rows.
    std::printf("screen reader bridge %s\n", QAccessible::isActive() ? "active" : "inactive");
    QItemSelectionModel mirror(&browser.files());
    const auto keepInStep = [&] {
        QItemSelection ranges;
        const pw::browser::FileListModel& files = browser.files();
        for (int row = 0; row < files.count();) {
            if (!files.isSelected(row)) {
                ++row;
                continue;
            }
            const int first = row;
            while (row < files.count() && files.isSelected(row))
                ++row;
            ranges.select(files.index(first), files.index(row - 1));
        }
        mirror.select(ranges, QItemSelectionModel::ClearAndSelect);
    };
    const auto fromFresh = [&](const char* name, auto&& setup, auto&& run) {
        double flagsMs = 1e300, mirrorMs = 1e300;
        for (int round = 0; round < 5; ++round) {
            setup();
            QApplication::processEvents();
            flagsMs = std::min(flagsMs, bestMs(
                                            [&] {
                                                run();
                                                QApplication::processEvents();
                                            },
                                            1));
            setup();
            keepInStep();
            QApplication::processEvents();
            mirrorMs = std::min(mirrorMs, bestMs(
                                              [&] {
                                                  run();
                                                  keepInStep();
                                                  QApplication::processEvents();
                                              },
                                              1));
        }
        std::printf("%-22s %6.1f ms flags and accessible interface, %6.1f ms with a kept selection model "
                    "(ratio %.1f; %d rows in %lld ranges)\n",
                    name, flagsMs, mirrorMs, mirrorMs / std::max(flagsMs, 0.01),
                    browser.files().selectedCount(), static_cast<long long>(mirror.selection().size()));
    };
    fromFresh(
        "select all", [&] { browser.selectNone(); }, [&] { browser.selectAll(); });
    // Every fifth row selected, then inverted: 20,000 runs of four rows.
    fromFresh(
        "invert selection",
        [&] {
            browser.selectNone();
            browser.selectTypes(QStringLiteral("*.txt"), true);
        },
        [&] { browser.invertSelection(); });
    fromFresh(
        "select none", [&] { browser.selectAll(); }, [&] { browser.selectNone(); });

    std::printf("peak memory: %ld MB (%ld MB before the browser; %d files)\n", peakRssMb(), rssBefore, count);
    // The temporary folder's own removal cannot reach names that are not UTF-8.
    pw::platform::systemFileSystem().removeFolder(gbkFolder);
    return 0;
}
