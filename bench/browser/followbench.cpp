// Following a huge folder while another process keeps changing it: the share of the time the
// window spends showing re-reads, and its longest stall (limit 50 ms, a tick's lateness) also
// as a ratio to one re-read of the folder, measured in the same run. Runs offscreen.
//   browser_follow_bench [FILES]   (default 1,000,000)
#include "browser/folderbrowser.h"
#include "core/appconfig.h"
#include "core/logwriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 1000000;
    QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/bench-XXXXXX"));
    const QString folder = dir.filePath(QStringLiteral("huge"));
    QDir().mkpath(folder);
    for (int i = 0; i < count; ++i) {
        const QByteArray name = QFile::encodeName(folder) + "/f" + QByteArray::number(i);
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT, 0644);
        if (fd >= 0)
            ::close(fd);
    }
    pw::core::AppConfig config;
    QTemporaryDir logs;
    pw::core::LogWriter log(logs.path(), pw::common::CodePage::utf8(), config);
    pw::browser::FolderBrowser browser(log);
    browser.goToFolder(folder);

    // One read, from the call until the lists show it.
    QElapsedTimer clock;
    clock.start();
    {
        QEventLoop shown;
        QObject::connect(&browser, &pw::browser::FolderBrowser::diskFollowed, &shown, &QEventLoop::quit);
        browser.followDisk();
        shown.exec();
    }
    const double oneRead = double(clock.elapsed());

    // Reads now run beside the window: what the window itself spends is the turn that shows one.
    qint64 readMs = 0;
    int reads = 0;
    QElapsedTimer readClock;
    QObject::connect(&browser, &pw::browser::FolderBrowser::aboutToFollowDisk, [&] { readClock.start(); });
    QObject::connect(&browser, &pw::browser::FolderBrowser::diskFollowed, [&](int) {
        readMs += readClock.elapsed();
        ++reads;
    });
    // A 10 ms tick stands for the window's events: the longest gap between ticks is its stall.
    qint64 lastTick = 0, longestGap = 0, longestAt = 0;
    QElapsedTimer run;
    QTimer tick;
    tick.setInterval(10);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = run.elapsed();
        if (now - lastTick > longestGap) {
            longestGap = now - lastTick;
            longestAt = now;
        }
        lastTick = now;
    });
    // Long enough for a few reads to be shown, however long one takes.
    const int seconds = std::max(10, int(3 * oneRead / 1000));
    QProcess writer;
    writer.setWorkingDirectory(folder);
    writer.start(QStringLiteral("/bin/sh"),
                 {QStringLiteral("-c"), QStringLiteral("end=$(($(date +%s) + %1)); i=0; "
                                                       "while [ $(date +%s) -lt $end ]; do "
                                                       ": > new$i; i=$((i+1)); sleep 0.01; done")
                                            .arg(seconds)});
    run.start();
    tick.start();
    QTimer::singleShot(1000 * (seconds + 1), &app, &QCoreApplication::quit);
    app.exec();
    std::printf("folder of %d entries, one re-read %.0f ms\n", count, oneRead);
    const qint64 stall = longestGap - tick.interval();
    std::printf(
        "%d s of changes: %d re-reads, window busy %.2f of the time, longest stall %lld ms = %.2f x one "
        "re-read (limit 50 ms)%s\n",
        seconds, reads, double(readMs) / double(run.elapsed()), static_cast<long long>(stall),
        double(stall) / oneRead, stall > 50 ? "  OVER" : "");
    std::printf("longest stall ended %.1f s into the run\n", double(longestAt) / 1000.0);
    QFile load(QStringLiteral("/proc/loadavg"));
    if (load.open(QIODevice::ReadOnly))
        std::printf("load %s\n", load.readLine().trimmed().constData());
    return 0;
}
