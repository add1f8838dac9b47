// Copy, delete and secure delete through the file commands, as ratios to cp -a, cp, rm -rf
// and shred -n 1 -u on the same trees and files in the same run.
//   fileops_bench [FILES] [BIG_MIB] [SCRUB_MIB]   (PW_BENCH_ROUNDS: paired rounds, at least 3)
#include "common/prompts.h"
#include "core/appconfig.h"
#include "core/jobs/job.h"
#include "core/logwriter.h"
#include "core/progressbox.h"
#include "fileops/filecommands.h"
#include "support/benchfileopshost.h"
#include "support/benchprompts.h"
#include "support/benchsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMimeData>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace pw;
using pw::bench::makeFile;

using pw::bench::peakRssMb;

namespace {

using bench::BenchHost;
using bench::SilentBox;

// Wall time of f in milliseconds.
double msOf(const std::function<void()>& f) {
    QElapsedTimer t;
    t.start();
    f();
    return t.nsecsElapsed() / 1e6;
}

// QProcess::execute returns the exit code, or a negative value when the program could not start or
// crashed, so only a clean exit 0 gives true.
bool run(const QString& program, const QStringList& args) {
    return QProcess::execute(program, args) == 0;
}

// Spreads the files 100 to a folder named d000, d001 and so on: i = 250 goes to d002/f250.dat.
// Each file is 500 + i % 1000 bytes long, and its first byte is set from i.
void makeTree(const QString& root, int files) {
    const int perFolder = 100;
    QByteArray data(1500, 'x');
    for (int i = 0; i < files; ++i) {
        const QString folder = root + QStringLiteral("/d%1").arg(i / perFolder, 3, 10, QLatin1Char('0'));
        // Each folder is made when its first file comes, at every multiple of 100.
        if (i % perFolder == 0)
            QDir().mkpath(folder);
        QFile file(folder + QStringLiteral("/f%1.dat").arg(i));
        file.open(QIODevice::WriteOnly);
        data[0] = static_cast<char>(i);
        file.write(data.left(500 + i % 1000));
    }
}

// Wall and CPU time of our work (this process) and of a tool (a child), for one round.
struct Timed {
    double wallMs = 0;
    double cpuMs = 0;
};

// RUSAGE_SELF covers every thread of this process, so work done by the job queue's threads is
// counted too.
Timed timedSelf(const std::function<void()>& f) {
    const double cpu = bench::cpuMs(RUSAGE_SELF);
    const double wall = msOf(f);
    return {wall, bench::cpuMs(RUSAGE_SELF) - cpu};
}

// RUSAGE_CHILDREN counts only children that have ended and been waited for; execute waits for the
// tool, so the difference holds its whole CPU time.
Timed timedTool(const QString& program, const QStringList& args) {
    const double cpu = bench::cpuMs(RUSAGE_CHILDREN);
    const double wall = msOf([&] { run(program, args); });
    return {wall, bench::cpuMs(RUSAGE_CHILDREN) - cpu};
}

// Runs both, in turns, and adds the round to the figure.
void pairedRound(int round, bench::PairedFigure& figure, const std::function<Timed()>& ours,
                 const std::function<Timed()>& theirs) {
    Timed a, b;
    // Odd rounds run ours first and even rounds theirs first, so over the rounds neither side
    // always gets, or always misses, the page cache left warm by the other.
    if (round % 2) {
        a = ours();
        b = theirs();
    } else {
        b = theirs();
        a = ours();
    }
    figure.add(a.wallMs, b.wallMs, a.cpuMs, b.cpuMs);
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    // Unbuffered stdout makes each figure appear as soon as it is printed.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    const int files = argc > 1 ? std::atoi(argv[1]) : 10000;
    const qint64 bigMib = argc > 2 ? std::atoll(argv[2]) : 2048;
    const qint64 scrubMib = argc > 3 ? std::atoll(argv[3]) : 1024;
    // The GNU ?: operator turns 0 (unset or not a number) into 5; the max then lifts smaller
    // values, so PW_BENCH_ROUNDS=1 gives 3.
    const int rounds = std::max(3, qEnvironmentVariableIntValue("PW_BENCH_ROUNDS") ?: 5);
    std::printf("load average %.2f on %ld cores at the start; %d rounds each\n", bench::loadAverage(),
                sysconf(_SC_NPROCESSORS_ONLN), rounds);

    // The trees are made under the working directory, so both sides are measured on that
    // filesystem.
    QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/fileops-bench-XXXXXX"));
    const QString tree = dir.filePath(QStringLiteral("tree"));
    makeTree(tree, files);
    BenchHost host(dir.path());
    host.scratch = dir.filePath(QStringLiteral("Del.del"));
    QFile(host.scratch).open(QIODevice::WriteOnly);
    fileops::FileCommands commands(host);
    ::sync();

    // Tree copy and tree delete, alternating who goes first.
    bench::PairedFigure copyTree, deleteTree;
    for (int i = 0; i < rounds; ++i) {
        // Fresh destination names each round keep either side from copying into what an earlier
        // round left.
        const QString mine = dir.filePath(QStringLiteral("mine%1").arg(i));
        const QString theirs = dir.filePath(QStringLiteral("theirs%1").arg(i));
        QDir().mkpath(mine);
        host.highlighted = tree;
        host.answers.folder = mine;
        pairedRound(
            i, copyTree,
            [&] {
                return timedSelf([&] {
                    commands.copyFolder();
                    // waitIdle ends the timed span when the queued job is done, not when the
                    // command only returns after queueing it.
                    host.queue.waitIdle();
                });
            },
            [&] {
                // theirs does not exist yet, so cp -a creates it as the copy of tree itself.
                return timedTool("cp", {"-a", tree, theirs});
            });
        // Only the first file is checked, as a quick sign the copy landed in mine/tree.
        if (!QFile::exists(mine + "/tree/d000/f0.dat"))
            std::printf("copy MISSING\n");
        ::sync();
        // Our delete removes our own copy, while rm removes the tool's copy.
        host.highlighted = mine + "/tree";
        pairedRound(
            i, deleteTree,
            [&] {
                return timedSelf([&] {
                    commands.deleteFolder();
                    host.queue.waitIdle();
                });
            },
            [&] {
                return timedTool("rm", {"-rf", theirs});
            });
        if (QFile::exists(mine + "/tree"))
            std::printf("delete LEFT FILES\n");
        ::sync();
    }
    copyTree.print(qPrintable(QStringLiteral("copy tree of %1 files").arg(files)), "cp -a", 1.3);
    deleteTree.print(qPrintable(QStringLiteral("delete tree of %1 files").arg(files)), "rm -rf", 1.1);

    // The same files pasted from the clipboard as copied by the copy command, alternating.
    {
        const QString flat = dir.filePath(QStringLiteral("flat"));
        QDir().mkpath(flat);
        QStringList paths;
        for (int i = 0; i < files; ++i) {
            const QString path = flat + QStringLiteral("/f%1.dat").arg(i);
            QFile f(path);
            f.open(QIODevice::WriteOnly);
            f.write(QByteArray(1500, 'x'));
            paths << path;
        }
        ::sync();
        bench::PairedFigure paste;
        for (int i = 0; i < rounds; ++i) {
            const QString pasted = dir.filePath(QStringLiteral("pasted%1").arg(i));
            const QString copied = dir.filePath(QStringLiteral("copied%1").arg(i));
            QDir().mkpath(pasted);
            QDir().mkpath(copied);
            // Both sides are our code here, so both use timedSelf: paste is the first side, the
            // copy command the second.
            pairedRound(
                i, paste,
                [&] {
                    // The folder and clipboard are set before the clock starts, so only the paste
                    // itself is timed.
                    host.open = pasted;
                    host.setClipboardData(fileops::fileClipboardData(paths, fileops::TransferMode::Copy));
                    return timedSelf([&] {
                        commands.pasteIntoOpenFolder();
                        host.queue.waitIdle();
                    });
                },
                [&] {
                    host.selected = paths;
                    host.answers.folder = copied;
                    return timedSelf([&] {
                        commands.copyFiles();
                        host.queue.waitIdle();
                    });
                });
            // The pasted folder must hold exactly files regular files.
            if (QDir(pasted).entryList(QDir::Files).size() != files)
                std::printf("paste MISSING FILES\n");
            QDir(pasted).removeRecursively();
            QDir(copied).removeRecursively();
            ::sync();
        }
        paste.print(qPrintable(QStringLiteral("paste of %1 files").arg(files)), "copy command", 1.1);
        QDir(flat).removeRecursively();
    }

    // One big file, read from the page cache by both: what differs is how it is written.
    const QString big = dir.filePath(QStringLiteral("big.bin"));
    makeFile(big, bigMib);
    bench::PairedFigure bigCopy;
    for (int i = 0; i < rounds; ++i) {
        // The same names are reused every round, which is why both copies are removed at the end
        // of each round.
        const QString mine = dir.filePath(QStringLiteral("bigmine"));
        QDir().mkpath(mine);
        const QString theirs = dir.filePath(QStringLiteral("big-theirs.bin"));
        host.selected = {big};
        host.answers.folder = mine;
        pairedRound(
            i, bigCopy,
            [&] {
                return timedSelf([&] {
                    commands.copyFiles();
                    host.queue.waitIdle();
                });
            },
            [&] {
                return timedTool("cp", {big, theirs});
            });
        QFile::remove(mine + "/big.bin");
        QFile::remove(theirs);
        ::sync();
    }
    bigCopy.print(qPrintable(QStringLiteral("copy one %1 MiB file").arg(bigMib)), "cp", 1.05);
    QFile::remove(big);

    // Secure delete of a file; each run scrubs a fresh copy of the same kind of file.
    bench::PairedFigure scrub;
    const QString victim = dir.filePath(QStringLiteral("victim.bin"));
    for (int i = 0; i < rounds; ++i) {
        // Not alternated: ours always runs first, and each side scrubs a file made just before it,
        // outside the timed span.
        makeFile(victim, scrubMib);
        const Timed mine = timedSelf([&] {
            host.selected = {victim};
            commands.secureDeleteFiles();
            host.queue.waitIdle();
        });
        if (QFile::exists(victim))
            std::printf("secure delete LEFT THE FILE\n");
        makeFile(victim, scrubMib);
        // shred -n 1 -u overwrites once, then removes the file.
        const Timed theirs = timedTool("shred", {"-n", "1", "-u", victim});
        scrub.add(mine.wallMs, theirs.wallMs, mine.cpuMs, theirs.cpuMs);
    }
    scrub.print(qPrintable(QStringLiteral("secure delete of %1 MiB").arg(scrubMib)), "shred -n 1 -u", 1.3);
    // Peak resident memory of this process; going past 64 MiB only adds OVER to the line, and the
    // exit code stays 0.
    std::printf("progress box updates: %d; peak memory %ld MiB (limit 64)%s\n", host.box.updates, peakRssMb(),
                peakRssMb() <= 64 ? "" : "  OVER");
    std::printf("load average %.2f at the end\n", bench::loadAverage());
    return 0;
}
