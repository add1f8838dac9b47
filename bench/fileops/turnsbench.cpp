// The longest turn of the main window's event loop while long work runs beside it (a copy of
// one big file, a delete of many selected files, a folder size of a big tree), and how soon a
// press of the progress box's "取消" stops a big copy. Runs offscreen.
//   fileops_turns_bench [BIG_MIB] [DELETE_FILES] [SIZE_FILES]
#include "browser/ui/fileinfopanel.h"
#include "browser/ui/mainwindow.h"
#include "core/appsession.h"
#include "core/ui/infobox.h"
#include "core/ui/jobrunner.h"
#include "fileops/ui/filecommandsui.h"
#include "support/benchsupport.h"
#include "support/recordingshell.h"
#include "support/scriptedprompts.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

using namespace pw;
using pw::bench::makeFile;

namespace {

// Notes the longest gap between ticks of a 1 ms timer: no tick can come while a turn of the
// event loop is busy.
class TurnProbe {
public:
    TurnProbe() {
        m_timer.setInterval(1);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout,
                         [this] { m_worst = std::max(m_worst, m_clock.restart()); });
    }
    void start() {
        m_worst = 0;
        m_clock.start();
        m_timer.start();
    }
    qint64 stop() {
        m_timer.stop();
        return std::max(m_worst, m_clock.elapsed());
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_worst = 0;
};

void runUntil(const std::function<bool()>& done) {
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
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

    QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/turns-bench-XXXXXX"));
    for (const char* folder : {"inst/Config", "inst/Log", "inst/Temp", "big", "copies", "many", "tree"})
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
    std::printf("copy of one %lld MiB file: %lld ms, longest turn %lld ms\n", bigMib, clock.elapsed(),
                copyTurn);
    QFile::remove(dir.filePath("copies/big.bin"));
    ::sync();

    // A file with holes, read as zeros: its copy writes every byte and takes long enough to be
    // cancelled whatever the page cache holds.
    QFile sparse(big + "/sparse.bin");
    sparse.open(QIODevice::WriteOnly);
    sparse.resize(4 * bigMib << 20);
    sparse.close();
    window.refreshLists();
    browser::FileListModel& files = window.browser().files();
    files.setSelection([&](int row, bool) { return files.name(row) == QStringLiteral("sparse.bin"); });
    auto* box = dynamic_cast<core::QtProgressBox*>(&window.progressBox());
    prompts.folderAnswers = {dir.filePath("copies")};
    window.command(QStringLiteral("mnuFileCopy"))->trigger();
    runUntil([&] { return (box && box->window()) || !jobs.isBusy(); });
    if (!jobs.isBusy()) {
        std::printf("cancel: the copy ended before its box appeared\n");
        return 1;
    }
    QTest::qWait(300);
    clock.restart();
    box->window()->findChild<QPushButton*>(QStringLiteral("cmdCancel"))->click();
    runUntil([&] { return !jobs.isBusy(); });
    std::printf("cancel of that copy: stopped %lld ms after the press; target left: %s\n", clock.elapsed(),
                QDir(dir.filePath("copies")).isEmpty() ? "no" : "YES");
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
    std::printf("delete of %d selected files: %lld ms, longest turn %lld ms, left %lld\n", deleteFiles,
                clock.elapsed(), deleteTurn, (long long)QDir(many).entryList(QDir::Files).size());

    // The size of a big tree for the status line.
    const QString tree = dir.filePath("tree");
    makeFiles(tree, sizeFiles, 1000);
    bool shown = false;
    QObject::connect(panel, &browser::FileInfoPanel::folderSummaryShown, [&] { shown = true; });
    ::sync();
    clock.restart();
    probe.start();
    emit window.folderClicked(tree);
    runUntil([&] { return shown; });
    const qint64 sizeTurn = probe.stop();
    std::printf("folder size of %d files: %lld ms, longest turn %lld ms\n", sizeFiles, clock.elapsed(),
                sizeTurn);
    std::printf("status: %s\n", qPrintable(window.statusText()));
    return 0;
}
