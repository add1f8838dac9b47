// Following a huge folder while another process keeps changing it: the share of the time the
// window spends re-reading, and its longest stall as a ratio to one re-read of the folder,
// measured in the same run. Runs offscreen.
//   browser_follow_bench [FILES]   (default 1,000,000)
#include "browser/folderbrowser.h"
#include "core/appconfig.h"
#include "core/logwriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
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

    QElapsedTimer clock;
    clock.start();
    browser.followDisk();
    const double oneRead = double(clock.elapsed());

    qint64 readMs = 0;
    int reads = 0;
    QElapsedTimer readClock;
    QObject::connect(&browser, &pw::browser::FolderBrowser::aboutToFollowDisk, [&] { readClock.start(); });
    QObject::connect(&browser, &pw::browser::FolderBrowser::diskFollowed, [&](int) {
        readMs += readClock.elapsed();
        ++reads;
    });
    // A 10 ms tick stands for the window's events: the longest gap between ticks is its stall.
    qint64 lastTick = 0, longestGap = 0;
    QElapsedTimer run;
    QTimer tick;
    tick.setInterval(10);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = run.elapsed();
        longestGap = std::max(longestGap, now - lastTick);
        lastTick = now;
    });
    QProcess writer;
    writer.setWorkingDirectory(folder);
    writer.start(QStringLiteral("/bin/sh"),
                 {QStringLiteral("-c"), QStringLiteral("end=$(($(date +%s) + 10)); i=0; "
                                                       "while [ $(date +%s) -lt $end ]; do "
                                                       ": > new$i; i=$((i+1)); sleep 0.01; done")});
    run.start();
    tick.start();
    QTimer::singleShot(11000, &app, &QCoreApplication::quit);
    app.exec();
    std::printf("folder of %d entries, one re-read %.0f ms\n", count, oneRead);
    std::printf("10 s of changes: %d re-reads, busy %.2f of the time, longest stall %.2f x one re-read\n",
                reads, double(readMs) / double(run.elapsed()), double(longestGap) / oneRead);
    return 0;
}
