// The longest turn of the main window's event loop while long work runs beside it (a paste of
// many files into the open folder, a copy of one big file, a delete of many selected files, a
// folder size of a big tree), how soon a press of the progress box's "取消" stops a big copy,
// and the paste's time beside cp -a of the same files. Runs offscreen.
//   fileops_turns_bench [BIG_MIB] [DELETE_FILES] [SIZE_FILES] [PASTE_FILES]
// PW_BENCH_ROUNDS sets the paste's and the cancel's rounds (at least 3).
#include "browser/ui/fileinfopanel.h"
#include "browser/ui/mainwindow.h"
#include "core/appsession.h"
#include "core/ui/infobox.h"
#include "core/ui/jobrunner.h"
#include "fileops/fileclipboard.h"
#include "fileops/ui/filecommandsui.h"
#include "support/benchsupport.h"
#include "support/recordingshell.h"
#include "support/scriptedprompts.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <ctime>
#include <sys/resource.h>
#include <unistd.h>

using namespace pw;
using pw::bench::makeFile;

namespace {

// Notes the longest gap between ticks of a 1 ms timer: no tick can come while a turn of the
// event loop is busy. On a loaded machine a gap also holds the time the thread waited for a
// core, so the window thread's own CPU time is noted too: the most it used between two ticks
// is what its longest turn cost it.
class TurnProbe {
public:
    TurnProbe() {
        m_timer.setInterval(1);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
    }
    void start() {
        m_worst = 0;
        m_worstCpu = 0;
        m_worstEndedAt = 0;
        m_clock.start();
        m_since.start();
        m_cpuAtTick = threadCpuMs();
        m_timer.start();
    }
    qint64 stop() {
        m_timer.stop();
        tick();
        return m_worst;
    }
    qint64 elapsed() const { return m_since.elapsed(); }
    // When the longest turn ended, in milliseconds from start(): which part of the work it was.
    qint64 worstEndedAt() const { return m_worstEndedAt; }
    // The most CPU time the window's thread used between two ticks.
    double worstCpuMs() const { return m_worstCpu; }

private:
    static double threadCpuMs() {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
    }
    void tick() {
        const qint64 gap = m_clock.restart();
        const double cpu = threadCpuMs();
        m_worstCpu = std::max(m_worstCpu, cpu - m_cpuAtTick);
        m_cpuAtTick = cpu;
        if (gap > m_worst) {
            m_worst = gap;
            m_worstEndedAt = m_since.elapsed();
        }
    }

    QTimer m_timer;
    QElapsedTimer m_clock;
    QElapsedTimer m_since;
    qint64 m_worst = 0;
    double m_worstCpu = 0;
    double m_cpuAtTick = 0;
    qint64 m_worstEndedAt = 0;
};

constexpr qint64 kTurnLimitMs = 50;
constexpr qint64 kCancelLimitMs = 100;

// "longest turn 12 ms (cpu 3.1 ms)", OVER past the limit.
QString turnText(qint64 ms, double cpuMs) {
    return QStringLiteral("longest turn %1 ms (its thread's most CPU in one turn %2 ms)%3")
        .arg(ms)
        .arg(cpuMs, 0, 'f', 1)
        .arg(ms <= kTurnLimitMs ? QString() : QStringLiteral("  OVER"));
}

// Runs the loop as the window's own would, sleeping while nothing comes: a loop that polls
// would take a core from the work it waits for.
void runUntil(const std::function<bool()>& done) {
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void makeFiles(const QString& folder, int count, int perFolder) {
    for (int i = 0; i < count; ++i) {
        const QString sub = perFolder > 0 ? folder + QStringLiteral("/d%1").arg(i / perFolder) : folder;
        if (perFolder > 0 && i % perFolder == 0)
            QDir().mkpath(sub);
        QFile file(sub + QStringLiteral("/f%1.dat").arg(i));
        file.open(QIODevice::WriteOnly);
        file.write(QByteArray(100 + i % 900, 'x'));
    }
}

} // namespace

int main(int argc, char* argv[]) {
    if (qgetenv("QT_QPA_PLATFORM").isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    const qint64 bigMib = argc > 1 ? std::atoll(argv[1]) : 1024;
    const int deleteFiles = argc > 2 ? std::atoi(argv[2]) : 20000;
    const int sizeFiles = argc > 3 ? std::atoi(argv[3]) : 100000;
    const int pasteFiles = argc > 4 ? std::atoi(argv[4]) : 10000;
    const int rounds = std::max(3, qEnvironmentVariableIntValue("PW_BENCH_ROUNDS"));
    std::printf("load average %.2f on %ld cores at the start; limits: longest turn %lld ms, cancel %lld ms\n",
                bench::loadAverage(), sysconf(_SC_NPROCESSORS_ONLN), kTurnLimitMs, kCancelLimitMs);

    QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/turns-bench-XXXXXX"));
    for (const char* folder :
         {"inst/Config", "inst/Log", "inst/Temp", "big", "copies", "many", "tree", "flat"})
        QDir(dir.path()).mkpath(QString::fromLatin1(folder));
    core::AppSession session(core::Installation(dir.filePath("inst"), dir.filePath("inst")),
                             common::CodePage::utf8());
    session.config().WriteLog = core::kTrue;
    session.config().ShowFolderInfo = core::kTrue;
    pw::testing::ScriptedPrompts prompts;
    pw::testing::RecordingShell shell;
    browser::MainWindow window(session, prompts, shell);
    session.setMainWindow(&window);
    window.applySettings(core::ApplySettingsMode::RefreshLists);
    fileops::installFileCommands(window);
    browser::FileInfoPanel* panel = browser::installFileInformation(window);
    window.show();
    core::JobQueue& jobs = core::windowJobs(&window);
    TurnProbe probe;
    const auto selectAll = [&] {
        browser::FileListModel& files = window.browser().files();
        files.setSelection([](int, bool) { return true; });
    };

    // Many files pasted into the open folder, beside cp -a of the same files; the first round
    // is given on its own, as it meets a cold window (no type icons, no list of that size yet).
    const QString flat = dir.filePath("flat");
    makeFiles(flat, pasteFiles, 0);
    QStringList pasteSources;
    for (const QString& name : QDir(flat).entryList(QDir::Files))
        pasteSources << flat + QLatin1Char('/') + name;
    ::sync();
    bench::PairedFigure paste;
    qint64 pasteTurn = 0;
    double pasteCpu = 0;
    for (int i = 0; i < rounds; ++i) {
        const QString pasted = dir.filePath(QStringLiteral("pasted%1").arg(i));
        const QString copied = dir.filePath(QStringLiteral("copied%1").arg(i));
        QDir().mkpath(pasted);
        const auto ours = [&] {
            window.goToFolder(pasted);
            QGuiApplication::clipboard()->setMimeData(
                fileops::fileClipboardData(pasteSources, fileops::TransferMode::Copy).release());
            QCoreApplication::processEvents();
            browser::FileListModel& list = window.browser().files();
            const double cpu = bench::cpuMs(RUSAGE_SELF);
            QElapsedTimer wall;
            wall.start();
            probe.start();
            window.command(QStringLiteral("mnuFilePaste"))->trigger();
            // Done once the work is over and the list shows every file.
            runUntil([&] { return !jobs.isBusy(); });
            const double workMs = wall.nsecsElapsed() / 1e6;
            runUntil([&] { return list.rowCount() >= pasteFiles; });
            const double listMs = wall.nsecsElapsed() / 1e6;
            const double cpuUsed = bench::cpuMs(RUSAGE_SELF) - cpu;
            // The window's own reading of the changed folder comes once the work has let go of it.
            QTest::qWait(300);
            const qint64 turn = probe.stop();
            std::printf("  (paste round %d: work over at %.1f ms, the list shows all at %.1f ms; longest "
                        "turn %lld ms, "
                        "ended at %lld ms)\n",
                        i + 1, workMs, listMs, turn, probe.worstEndedAt());
            pasteTurn = std::max(pasteTurn, turn);
            pasteCpu = std::max(pasteCpu, probe.worstCpuMs());
            return std::pair<double, double>(listMs, cpuUsed);
        };
        const auto cp = [&] {
            const double cpu = bench::cpuMs(RUSAGE_CHILDREN);
            QElapsedTimer wall;
            wall.start();
            QProcess::execute("cp", {"-a", flat + "/.", copied});
            return std::pair<double, double>(wall.nsecsElapsed() / 1e6, bench::cpuMs(RUSAGE_CHILDREN) - cpu);
        };
        std::pair<double, double> a, b;
        if (i % 2) {
            a = ours();
            b = cp();
        } else {
            b = cp();
            a = ours();
        }
        if (i == 0)
            std::printf("paste of %d files, first round: %.1f ms, cp -a %.1f ms, ratio %.2f\n", pasteFiles,
                        a.first, b.first, a.first / b.first);
        paste.add(a.first, b.first, a.second, b.second);
        if (QDir(pasted).entryList(QDir::Files).size() != pasteFiles)
            std::printf("paste MISSING FILES\n");
        window.goToFolder(flat);
        QDir(pasted).removeRecursively();
        QDir(copied).removeRecursively();
        ::sync();
    }
    paste.print(qPrintable(QStringLiteral("paste of %1 files, to a shown list").arg(pasteFiles)), "cp -a",
                1.5);
    std::printf("paste of %d files: %s\n", pasteFiles, qPrintable(turnText(pasteTurn, pasteCpu)));

    // One big file copied, then copied again and cancelled with the box's button.
    const QString big = dir.filePath("big");
    makeFile(big + "/big.bin", bigMib);
    window.goToFolder(big);
    selectAll();
    prompts.folderAnswers = {dir.filePath("copies")};
    QElapsedTimer clock;
    clock.start();
    probe.start();
    window.command(QStringLiteral("mnuFileCopy"))->trigger();
    runUntil([&] { return !jobs.isBusy(); });
    const qint64 copyTurn = probe.stop();
    std::printf("copy of one %lld MiB file: %lld ms, %s\n", bigMib, clock.elapsed(),
                qPrintable(turnText(copyTurn, probe.worstCpuMs())));
    QFile::remove(dir.filePath("copies/big.bin"));
    ::sync();

    // A file with holes, read as zeros: its copy writes every byte and takes long enough to be
    // cancelled whatever the page cache holds.
    QFile sparse(big + "/sparse.bin");
    sparse.open(QIODevice::WriteOnly);
    sparse.resize(4 * bigMib << 20);
    sparse.close();
    browser::FileListModel& files = window.browser().files();
    auto* box = dynamic_cast<core::QtProgressBox*>(&window.progressBox());
    qint64 worstCancel = 0;
    qint64 cancelTurn = 0;
    double cancelCpu = 0;
    for (int i = 0; i < rounds; ++i) {
        window.refreshLists();
        files.setSelection([&](int row, bool) { return files.name(row) == QStringLiteral("sparse.bin"); });
        prompts.folderAnswers = {dir.filePath("copies")};
        probe.start();
        window.command(QStringLiteral("mnuFileCopy"))->trigger();
        runUntil([&] { return (box && box->window()) || !jobs.isBusy(); });
        if (!jobs.isBusy()) {
            std::printf("cancel: the copy ended before its box appeared\n");
            return 1;
        }
        const qint64 shownAt = probe.elapsed();
        QTest::qWait(300);
        const qint64 pressedAt = probe.elapsed();
        clock.restart();
        box->window()->findChild<QPushButton*>(QStringLiteral("cmdCancel"))->click();
        runUntil([&] { return !jobs.isBusy(); });
        const qint64 stopped = clock.elapsed();
        const qint64 turn = probe.stop();
        cancelTurn = std::max(cancelTurn, turn);
        cancelCpu = std::max(cancelCpu, probe.worstCpuMs());
        worstCancel = std::max(worstCancel, stopped);
        std::printf(
            "cancel of that copy, round %d: stopped %lld ms after the press; target left: %s; longest turn "
            "%lld ms, ended at %lld ms (box shown at %lld, pressed at %lld)\n",
            i + 1, stopped, QDir(dir.filePath("copies")).isEmpty() ? "no" : "YES", turn, probe.worstEndedAt(),
            shownAt, pressedAt);
    }
    std::printf("cancel: slowest of %d rounds %lld ms (limit %lld)%s; %s\n", rounds, worstCancel,
                kCancelLimitMs, worstCancel <= kCancelLimitMs ? "" : "  OVER",
                qPrintable(turnText(cancelTurn, cancelCpu)));
    QFile::remove(big + "/sparse.bin");

    // Many selected files deleted, each logged and shown in the box.
    const QString many = dir.filePath("many");
    makeFiles(many, deleteFiles, 0);
    window.goToFolder(many);
    selectAll();
    prompts.messageAnswers = {common::MessageAnswer::Ok};
    clock.restart();
    probe.start();
    window.command(QStringLiteral("mnuFileDel"))->trigger();
    runUntil([&] { return !jobs.isBusy(); });
    const qint64 deleteTurn = probe.stop();
    std::printf("delete of %d selected files: %lld ms, %s, left %lld\n", deleteFiles, clock.elapsed(),
                qPrintable(turnText(deleteTurn, probe.worstCpuMs())),
                (long long)QDir(many).entryList(QDir::Files).size());

    // The size of a big tree for the status line.
    const QString tree = dir.filePath("tree");
    makeFiles(tree, sizeFiles, 1000);
    bool shown = false;
    QObject::connect(panel, &browser::FileInfoPanel::folderSummaryShown, [&] { shown = true; });
    ::sync();
    clock.restart();
    probe.start();
    emit window.folderClicked(tree);
    runUntil([&] { return shown || clock.elapsed() > 120000; });
    if (!shown)
        std::printf("folder size: no summary within 120 s\n");
    const qint64 sizeTurn = probe.stop();
    std::printf("folder size of %d files: %lld ms, %s\n", sizeFiles, clock.elapsed(),
                qPrintable(turnText(sizeTurn, probe.worstCpuMs())));
    std::printf("status: %s\n", qPrintable(window.statusText()));
    std::printf("load average %.2f at the end\n", bench::loadAverage());
    return 0;
}
