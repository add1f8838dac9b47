// The name-encoding converter against the raw system calls over the same names, measured in
// the same run, offscreen:
//   nameencoding_bench [NAMES] [LOG] [preview|start]
// NAMES names (10,000 unless given), every tenth already UTF-8, the rest in GBK bytes; LOG 0
// turns the file log off (it is on by default, as in the program); the last argument measures
// one of the two alone (under a profiler, say), the preview with more rounds and its parts,
// the start with the times of its first and last renames. Each figure is the best of paired
// rounds, ours and the raw loop in turn, so that a busy machine slows both alike, beside the
// median of the rounds' ratios and the ratio of the CPU times; a figure over its limit is
// flagged OVER.
//  - preview: the window's list of every name with its new name and state, against one
//    readdir pass that decodes each name from GB18030 (aim: at most 3x, under 100 ms);
//  - start: from the click until the window answers again with every row marked, the undo
//    history kept as in the program, against a loop of renameat2 calls on the same names
//    (aim: at most 2x, and the window answering within 1 s of the last rename).
#include "browser/ui/mainwindow.h"
#include "common/filenames.h"
#include "core/appsession.h"
#include "core/jobs/job.h"
#include "core/platform/folderlisting.h"
#include "core/platform/posix/posixfilesystem.h"
#include "history/undohistory.h"
#include "rename/ui/nameencodingwindow.h"
#include "support/benchsupport.h"
#include "support/recordingshell.h"
#include "support/scriptedprompts.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPushButton>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <atomic>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

using namespace pw;

namespace {

const QByteArray kGbk("\xd5\xd5\xc6\xac_"); // 照片_

QByteArray nameAt(int i) {
    return (i % 10 ? kGbk : QByteArray("photo_")) + QByteArray::number(i) + ".jpg";
}

// Makes the names in a fresh folder below base; returns the folder.
QByteArray makeNames(const QByteArray& base, const char* folder, int count) {
    const QByteArray path = base + '/' + folder;
    ::mkdir(path.constData(), 0755);
    for (int i = 0; i < count; ++i) {
        const int fd = ::open((path + '/' + nameAt(i)).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0)
            ::close(fd);
    }
    return path;
}

// The least a preview must do: read the folder and decode each name.
int rawListAndDecode(const QByteArray& folder) {
    DIR* dir = ::opendir(folder.constData());
    if (!dir)
        return 0;
    QStringDecoder decoder("GB18030", QStringDecoder::Flag::Stateless);
    int decoded = 0;
    while (const dirent* entry = ::readdir(dir)) {
        decoder.resetState();
        const QString name = decoder.decode(QByteArrayView(entry->d_name));
        decoded += name.isEmpty() ? 0 : 1;
    }
    ::closedir(dir);
    return decoded;
}

// The least a start must do: one no-replace rename per name, the new names worked out before.
int rawRenames(const QByteArray& folder, int count) {
    std::vector<std::pair<QByteArray, QByteArray>> moves;
    for (int i = 0; i < count; ++i) {
        if (i % 10 == 0)
            continue;
        QStringDecoder decoder("GB18030", QStringDecoder::Flag::Stateless);
        const QString to = decoder.decode(nameAt(i));
        moves.emplace_back(folder + '/' + nameAt(i), folder + '/' + to.toUtf8());
    }
    int done = 0;
    for (const auto& [from, to] : moves)
        done += ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0;
    return done;
}

// The real file system, noting when its last rename began.
class TimedFileSystem : public platform::PosixFileSystem {
public:
    QElapsedTimer clock;
    std::atomic<qint64> firstRenameNs{-1};
    std::atomic<qint64> lastRenameNs{0};

protected:
    int refusal(Call call, unsigned) override {
        if (call == Call::Rename) {
            lastRenameNs = clock.nsecsElapsed();
            qint64 unset = -1;
            firstRenameNs.compare_exchange_strong(unset, lastRenameNs);
        }
        return 0;
    }
};

double threadCpuMs() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

void removeTree(const QByteArray& folder) {
    DIR* dir = ::opendir(folder.constData());
    if (!dir)
        return;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            ::unlink((folder + '/' + name).constData());
    }
    ::closedir(dir);
    ::rmdir(folder.constData());
}

// One start of the real window over fresh names, from the click until the window answers
// again with every row marked; returns the time and, in answerMs, how long after the last
// rename the window answered, in cpuMs the CPU time of the whole program meanwhile.
double timedStart(browser::MainWindow& window, TimedFileSystem& fileSystem, const QByteArray& base,
                  const QStringList& names, double& answerMs, bool timeline, double& cpuMs) {
    const int count = int(names.size());
    const QByteArray folder = makeNames(base, "start", count);
    ::sync();
    rename::NameEncodingWindow converter(window, common::nameFromBytes(folder), names, &window);
    converter.show();
    auto* start = converter.findChild<QPushButton*>(QStringLiteral("cmdStart"));
    fileSystem.firstRenameNs = -1;
    const double cpuBefore = bench::cpuMs(RUSAGE_SELF);
    fileSystem.clock.start();
    QTest::mouseClick(start, Qt::LeftButton);
    if (core::Job* job = converter.job()) {
        QEventLoop loop;
        QObject::connect(job, &core::Job::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
        loop.exec();
    }
    const qint64 doneNs = fileSystem.clock.nsecsElapsed();
    cpuMs = bench::cpuMs(RUSAGE_SELF) - cpuBefore;
    answerMs = (doneNs - fileSystem.lastRenameNs) / 1e6;
    if (timeline)
        std::printf("  first rename %.1f ms after the click, last at %.1f ms, answering at %.1f ms\n",
                    fileSystem.firstRenameNs / 1e6, fileSystem.lastRenameNs / 1e6, doneNs / 1e6);
    auto* list = converter.findChild<QTreeView*>(QStringLiteral("lstvNameEncoding"));
    int converted = 0;
    for (int row = 0; row < list->model()->rowCount(); ++row)
        converted += list->model()->index(row, 2).data().toString() == QStringLiteral("已转换");
    if (converted != count - count / 10)
        std::printf("only %d of %d names converted\n", converted, count - count / 10);
    converter.close();
    removeTree(folder);
    return doneNs / 1e6;
}

double timedRawRenames(const QByteArray& base, int count, double& cpuMs) {
    const QByteArray folder = makeNames(base, "raw", count);
    ::sync();
    QElapsedTimer timer;
    timer.start();
    const double cpuBefore = bench::cpuMs(RUSAGE_SELF);
    rawRenames(folder, count);
    cpuMs = bench::cpuMs(RUSAGE_SELF) - cpuBefore;
    const double ms = timer.nsecsElapsed() / 1e6;
    removeTree(folder);
    return ms;
}

} // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 10000;
    const QByteArray only = argc > 3 ? QByteArray(argv[3]) : QByteArray();
    QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/bench-XXXXXX"));
    for (const char* folder : {"inst/Config", "inst/Log", "inst/Temp"})
        QDir(dir.path()).mkpath(QString::fromLatin1(folder));
    core::AppSession session(core::Installation(dir.filePath("inst"), dir.filePath("inst")),
                             common::CodePage::utf8());
    session.config().WriteLog = argc > 2 && std::atoi(argv[2]) == 0 ? core::kFalse : core::kTrue;
    pw::testing::ScriptedPrompts prompts;
    pw::testing::RecordingShell shell;
    browser::MainWindow window(session, prompts, shell);
    session.setMainWindow(&window);
    TimedFileSystem fileSystem;
    window.setFileSystem(&fileSystem);
    const QByteArray base = common::bytesFromName(dir.path());

    QStringList names;
    for (int i = 0; i < count; ++i)
        names << common::nameFromBytes(nameAt(i));
    std::printf("load average %.2f on %ld cores at the start; %d names\n", bench::loadAverage(),
                ::sysconf(_SC_NPROCESSORS_ONLN), count);

    if (only.isEmpty() || only == "preview") {
        const QByteArray listed = makeNames(base, "preview", count);
        rename::NameEncodingWindow previewing(window, common::nameFromBytes(listed), names, &window);
        bench::PairedFigure preview;
        const int rounds = only.isEmpty() ? 50 : 200;
        // Both run on this thread alone, so its CPU time is a figure the neighbours move less.
        for (int round = 0; round < rounds; ++round) {
            QElapsedTimer timer;
            timer.start();
            double cpu = threadCpuMs();
            previewing.preview();
            const double oursMs = timer.nsecsElapsed() / 1e6, oursCpu = threadCpuMs() - cpu;
            timer.start();
            cpu = threadCpuMs();
            rawListAndDecode(listed);
            preview.add(oursMs, timer.nsecsElapsed() / 1e6, oursCpu, threadCpuMs() - cpu);
        }
        preview.print("converter preview", "raw readdir+decode", 3.0);
        if (only == "preview") { // where the time goes
            const QString folderName = common::nameFromBytes(listed);
            rename::EntrySet set;
            const double gatherMs =
                bench::bestMs([&] { set = rename::gatherEntries(folderName, names, false); }, 50);
            std::vector<rename::NameConversion> rows;
            const double planMs =
                bench::bestMs([&] { rows = rename::planConversion(set, rename::NameEncoding::Gb18030); }, 50);
            const double listMs = bench::bestMs([&] { platform::listFolder(folderName, true); }, 50);
            const double rawMs = bench::bestMs([&] { rawListAndDecode(listed); }, 50);
            std::printf(
                "best of 50: listing %.2f ms, gathering (listing included) %.2f ms, planning %.2f ms, "
                "raw loop %.2f ms\n",
                listMs, gatherMs, planMs, rawMs);
        }
        removeTree(listed);
    }

    if (only.isEmpty() || only == "start") {
        // The program keeps an undo history, which every start writes ahead to and flushes to
        // the disk; measured without it too, to tell the converter's own share.
        history::UndoHistory undoHistory(dir.filePath(QStringLiteral("UndoHistory.txt")));
        for (const bool withHistory : {true, false}) {
            history::setActiveHistory(withHistory ? &undoHistory : nullptr);
            // Three rounds, each on fresh names: the raw loop, then the window.
            bench::PairedFigure start;
            double answerMs = 1e300;
            for (int round = 0; round < 3; ++round) {
                double rawCpu = 0, oursCpu = 0;
                const double rawMs = timedRawRenames(base, count, rawCpu);
                double answered = 0;
                const double oursMs =
                    timedStart(window, fileSystem, base, names, answered, only == "start", oursCpu);
                answerMs = std::min(answerMs, answered);
                start.add(oursMs, rawMs, oursCpu, rawCpu);
            }
            start.print(withHistory ? "converter start until it answers"
                                    : "the same without the undo history",
                        "raw renameat2 loop", 2.0);
            std::printf("window answering %.1f ms after the last rename (limit 1000 ms)%s\n", answerMs,
                        answerMs > 1000 ? "  OVER" : "");
        }
        history::setActiveHistory(nullptr);
    }
    return 0;
}
