// The undo history's cost: a copy, a move (through the file commands) and a batch rename of
// many files with the history written ahead, as ratios to the same work without it; and the
// undo of a move as a ratio to the move, all in the same run.
//   history_bench [FILES]
#include "common/prompts.h"
#include "core/appconfig.h"
#include "core/jobs/job.h"
#include "core/logwriter.h"
#include "core/progressbox.h"
#include "fileops/filecommands.h"
#include "history/undo.h"
#include "history/undohistory.h"
#include "rename/renamebatch.h"
#include "support/benchfileopshost.h"
#include "support/benchprompts.h"
#include "support/benchsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>

#include <cstdio>

using namespace pw;

namespace {

using bench::BenchHost;
using bench::SilentBox;

QStringList makeFiles(const QString& folder, int files) {
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    QStringList paths;
    for (int i = 0; i < files; ++i) {
        const QString path = folder + QStringLiteral("/f%1.txt").arg(i);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write("x");
        paths << path;
    }
    return paths;
}

int countIn(const QString& folder) {
    return int(QDir(folder).entryList(QDir::Files).size());
}

void report(const QString& what, double ours, double theirs, double limit) {
    const double ratio = ours / theirs;
    std::printf("%-52s ours %8.1f ms  baseline %8.1f ms  ratio %.3f (limit %.2f)%s\n", qPrintable(what), ours,
                theirs, ratio, limit, ratio <= limit ? "" : "  OVER");
}

} // namespace

int main(int argc, char* argv[]) {
    QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/history-bench-XXXXXX"));
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath(QStringLiteral("data"))));
    QCoreApplication app(argc, argv);
    const int files = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int rounds = 5;
    BenchHost host(dir.path());
    fileops::FileCommands commands(host);
    history::UndoHistory undoHistory(dir.filePath(QStringLiteral("UndoHistory.txt")));
    const QString src = dir.filePath(QStringLiteral("src"));
    const QString dst = dir.filePath(QStringLiteral("dst"));
    host.answers.folder = dst;

    // One command through the file commands, with or without the history.
    const auto command = [&](bool withHistory, void (fileops::FileCommands::*which)()) {
        history::setActiveHistory(withHistory ? &undoHistory : nullptr);
        return bench::bestMs(
            [&] {
                (commands.*which)();
                host.queue.waitIdle();
            },
            1);
    };
    const auto timed = [&](const char* name, void (fileops::FileCommands::*which)()) {
        double with = 1e300, without = 1e300;
        for (int i = 0; i < rounds; ++i) {
            for (bool withHistory : {true, false}) {
                host.selected = makeFiles(src, files);
                QDir(dst).removeRecursively();
                QDir().mkpath(dst);
                const double ms = command(withHistory, which);
                if (countIn(dst) != files)
                    std::printf("%s MISSING: %d of %d\n", name, countIn(dst), files);
                (withHistory ? with : without) = std::min(withHistory ? with : without, ms);
            }
        }
        report(QStringLiteral("%1 %2 files, history vs none").arg(QString::fromLatin1(name)).arg(files), with,
               without, 1.05);
    };
    timed("copy", &fileops::FileCommands::copyFiles);
    timed("move", &fileops::FileCommands::moveFiles);

    // Batch rename: every file gets a new name in its folder.
    {
        double with = 1e300, without = 1e300;
        for (int i = 0; i < rounds; ++i) {
            for (bool withHistory : {true, false}) {
                makeFiles(src, files);
                std::vector<rename::Move> moves;
                for (int k = 0; k < files; ++k)
                    moves.push_back({QStringLiteral("f%1.txt").arg(k), QStringLiteral("g%1.txt").arg(k)});
                const double ms = bench::bestMs(
                    [&] {
                        history::CommandRecord record(QStringLiteral("批量重命名"),
                                                      withHistory ? &undoHistory : nullptr);
                        rename::runRenames(platform::systemFileSystem(), src, moves, {}, nullptr, &record);
                    },
                    1);
                (withHistory ? with : without) = std::min(withHistory ? with : without, ms);
            }
        }
        report(QStringLiteral("batch rename %1 files, history vs none").arg(files), with, without, 1.05);
    }

    // The undo of a move against the move.
    {
        double move = 1e300, undo = 1e300;
        for (int i = 0; i < rounds; ++i) {
            host.selected = makeFiles(src, files);
            QDir(dst).removeRecursively();
            QDir().mkpath(dst);
            move = std::min(move, command(true, &fileops::FileCommands::moveFiles));
            const std::vector<qint64> newest{history::undoableCommands(undoHistory).front()};
            history::UndoReport result;
            undo = std::min(undo, bench::bestMs(
                                      [&] {
                                          result = history::undoCommands(undoHistory, newest,
                                                                         platform::systemFileSystem(),
                                                                         history::homeTrashFolder());
                                      },
                                      1));
            if (countIn(src) != files || result.undone != files)
                std::printf("undo MISSING: %d of %d back\n", countIn(src), files);
        }
        report(QStringLiteral("undo of a %1-file move vs the move").arg(files), undo, move, 1.5);
    }
    history::setActiveHistory(nullptr);
    return 0;
}
