// The undo history's cost: a copy, a move (through the file commands) and a batch rename of
// many files with the history written ahead, as ratios to the same work without it; the undo
// of a move as a ratio to the move; and the bookkeeping alone, per step. All in one run, the
// two sides of each figure in paired rounds, taking turns at going first.
//   history_bench [FILES]          PW_BENCH_ROUNDS=N (at least 3, default 5)
#include "common/filenames.h"
#include "core/jobs/job.h"
#include "fileops/filecommands.h"
#include "history/undo.h"
#include "history/undohistory.h"
#include "rename/renamebatch.h"
#include "support/benchfileopshost.h"
#include "support/benchsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

#include <sys/resource.h>
#include <unistd.h>

using namespace pw;

namespace {

using bench::BenchHost;

void makeFiles(const QString& folder, int files, QStringList* paths = nullptr) {
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    for (int i = 0; i < files; ++i) {
        const QString path = folder + QStringLiteral("/f%1.txt").arg(i);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write("x");
        if (paths)
            *paths << path;
    }
}

int countIn(const QString& folder) {
    return int(QDir(folder).entryList(QDir::Files).size());
}

struct Timed {
    double wallMs = 0;
    double cpuMs = 0;
};

// The work's wall time and the CPU time of every thread of the process.
Timed timed(const std::function<void()>& work) {
    const double cpu = bench::cpuMs(RUSAGE_SELF);
    QElapsedTimer t;
    t.start();
    work();
    return {t.nsecsElapsed() / 1e6, bench::cpuMs(RUSAGE_SELF) - cpu};
}

// One round of each side, in turns: prepare (untimed, its dirt written out before the
// clock starts) and the work, with the history and without.
void pairedRound(int round, bench::PairedFigure& figure, const std::function<void()>& prepare,
                 const std::function<void(bool withHistory)>& work) {
    Timed with, without;
    for (const bool withHistory : {round % 2 == 0, round % 2 != 0}) {
        prepare();
        ::sync();
        (withHistory ? with : without) = timed([&] { work(withHistory); });
    }
    figure.add(with.wallMs, without.wallMs, with.cpuMs, without.cpuMs);
}

} // namespace

int main(int argc, char* argv[]) {
    QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/history-bench-XXXXXX"));
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath(QStringLiteral("data"))));
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    const int files = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int rounds = std::max(3, qEnvironmentVariableIntValue("PW_BENCH_ROUNDS") ?: 5);
    std::printf("load average %.2f on %ld cores at the start; %d files, %d paired rounds each\n",
                bench::loadAverage(), sysconf(_SC_NPROCESSORS_ONLN), files, rounds);
    BenchHost host(dir.path());
    fileops::FileCommands commands(host);
    history::UndoHistory undoHistory(dir.filePath(QStringLiteral("UndoHistory.txt")));
    const QString src = dir.filePath(QStringLiteral("src"));
    const QString dst = dir.filePath(QStringLiteral("dst"));
    host.answers.folder = dst;

    const auto prepareCopyOrMove = [&] {
        host.selected.clear();
        makeFiles(src, files, &host.selected);
        QDir(dst).removeRecursively();
        QDir().mkpath(dst);
    };
    // One command through the file commands, with or without the history.
    const auto fileCommand = [&](void (fileops::FileCommands::*which)(), const char* name) {
        return [&, which, name](bool withHistory) {
            history::setActiveHistory(withHistory ? &undoHistory : nullptr);
            (commands.*which)();
            host.queue.waitIdle();
            history::setActiveHistory(nullptr);
            if (countIn(dst) != files)
                std::printf("%s MISSING: %d of %d\n", name, countIn(dst), files);
        };
    };
    const double limit = 1.05;
    const bool only = qEnvironmentVariableIsSet("PW_BENCH_ONLY");
    const QByteArray which = qgetenv("PW_BENCH_ONLY");
    const auto wanted = [&](const char* name) { return !only || which == name; };
    if (wanted("copy")) {
        bench::PairedFigure copy;
        for (int r = 0; r < rounds; ++r)
            pairedRound(r, copy, prepareCopyOrMove, fileCommand(&fileops::FileCommands::copyFiles, "copy"));
        copy.print("copy, history vs none", "none", limit);
    }
    if (wanted("move")) {
        bench::PairedFigure move;
        for (int r = 0; r < rounds; ++r)
            pairedRound(r, move, prepareCopyOrMove, fileCommand(&fileops::FileCommands::moveFiles, "move"));
        move.print("move, history vs none", "none", limit);
    }

    // Batch rename: every file gets a new name in its folder.
    std::vector<rename::Move> moves;
    for (int k = 0; k < files; ++k)
        moves.push_back({QStringLiteral("f%1.txt").arg(k), QStringLiteral("g%1.txt").arg(k)});
    if (wanted("rename")) {
        bench::PairedFigure renames;
        for (int r = 0; r < rounds; ++r)
            pairedRound(
                r, renames, [&] { makeFiles(src, files); },
                [&](bool withHistory) {
                    history::CommandRecord record(QStringLiteral("批量重命名"),
                                                  withHistory ? &undoHistory : nullptr);
                    rename::runRenames(platform::systemFileSystem(), src, moves, {}, nullptr, &record);
                });
        renames.print("batch rename, history vs none", "none", limit);
    }

    // The bookkeeping alone: a batch rename's record without the renames, per step.
    if (wanted("bookkeeping")) {
        std::vector<history::CommandRecord::PlannedName> plan;
        for (int k = 0; k < files; ++k)
            plan.push_back({history::StepKind::Rename, src + QStringLiteral("/f%1.txt").arg(k),
                            src + QStringLiteral("/f%1.txt~").arg(k)});
        makeFiles(src, files);
        double best = 1e300, bestCpu = 1e300;
        for (int r = 0; r < rounds; ++r) {
            const Timed t = timed([&] {
                history::CommandRecord record(QStringLiteral("批量重命名"), &undoHistory);
                record.planNames(plan);
                for (const history::CommandRecord::PlannedName& p : plan)
                    record.done(record.begin(p.kind, p.from, p.to));
            });
            best = std::min(best, t.wallMs);
            bestCpu = std::min(bestCpu, t.cpuMs);
        }
        std::printf("%-36s %.2f us a step, cpu %.2f us (plan, begin, done; no file touched)\n",
                    "bookkeeping alone", best * 1000 / files, bestCpu * 1000 / files);
    }

    // The undo of a move against the move.
    if (wanted("undo")) {
        bench::PairedFigure undo;
        for (int r = 0; r < rounds; ++r) {
            prepareCopyOrMove();
            ::sync();
            history::setActiveHistory(&undoHistory);
            const Timed move = timed([&] {
                commands.moveFiles();
                host.queue.waitIdle();
            });
            history::setActiveHistory(nullptr);
            const std::vector<qint64> newest{history::undoableCommands(undoHistory).front()};
            history::UndoReport result;
            ::sync();
            const Timed back = timed([&] {
                result = history::undoCommands(undoHistory, newest, platform::systemFileSystem(),
                                               history::homeTrashFolder());
            });
            if (countIn(src) != files || result.undone != files)
                std::printf("undo MISSING: %d of %d back\n", countIn(src), files);
            undo.add(back.wallMs, move.wallMs, back.cpuMs, move.cpuMs);
        }
        undo.print("undo of a move vs the move", "move", 1.5);
    }
    std::printf("load average %.2f at the end\n", bench::loadAverage());
    return 0;
}
