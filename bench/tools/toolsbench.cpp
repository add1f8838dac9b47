// Split and join of a large file against split(1) and cat(1), and the text tools over a
// 50 MB, one-million-line file against iconv(1), each as a ratio measured in the same run.
//   tools_bench [MIB]   (the size of the file to split, 1024 by default)
#include "core/platform/posix/posixfilesystem.h"
#include "support/benchsupport.h"
#include "tools/html/htmltools.h"
#include "tools/textencodings/textconversion.h"
#include "tools/volumes/filevolumes.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace pw;

using pw::bench::bestMs;
using pw::bench::peakRssMb;

namespace {

// Adds user and system time from getrusage and converts to milliseconds: seconds times 1000 plus
// microseconds divided by 1000. With RUSAGE_CHILDREN it covers only children that have ended and
// been waited for.
double cpuMs(int who) {
    rusage usage{};
    getrusage(who, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// Processor time spent, the baseline's in its child processes, ours in this one: on a busy
// machine the wall clock mostly measures the neighbours.
struct CpuPair {
    // Totals across every round of one alternating call, not the best round. main prints them with
    // report and then sets g_cpu back to zero.
    double baseline = 0;
    double ours = 0;
};
// Written by alternating and read and reset by main, so only one measurement may be in progress at
// a time.
CpuPair g_cpu;

// The baseline and ours take turns, each after the outputs of the last turn are gone and
// the disk has caught up with what was written before, so that neither pays for the
// other's write-back nor for replacing files.
template <typename B, typename O, typename C>
std::pair<double, double> alternating(B&& baseline, O&& ours, C&& clearOutputs, int rounds = 5) {
    // Starts above any real time so that the first round always replaces it.
    double bestBase = 1e300;
    double bestOurs = 1e300;
    for (int i = 0; i < rounds; ++i) {
        // Clearing and syncing before each side means every run writes into empty folders, and the
        // write-back of deleted or earlier files lands before its timer starts.
        clearOutputs();
        ::sync();
        // The baseline's work happens in the shell and the programs it starts, so its processor
        // time is the growth of the children's total around the run.
        const double childrenBefore = cpuMs(RUSAGE_CHILDREN);
        bestBase = std::min(bestBase, bestMs(baseline, 1));
        g_cpu.baseline += cpuMs(RUSAGE_CHILDREN) - childrenBefore;
        clearOutputs();
        ::sync();
        // Ours runs in this process, so RUSAGE_SELF is used; it counts all of this process's
        // threads.
        const double selfBefore = cpuMs(RUSAGE_SELF);
        bestOurs = std::min(bestOurs, bestMs(ours, 1));
        g_cpu.ours += cpuMs(RUSAGE_SELF) - selfBefore;
    }
    // Baseline first and ours second; every caller destructures in that order.
    return {bestBase, bestOurs};
}

// Runs a shell line (the baselines need redirection); the shell's own start is noise next
// to the work.
void shell(const QString& line) {
    QProcess process;
    process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), line});
    // A limit of -1 means no timeout, so a slow baseline is timed to its end.
    process.waitForFinished(-1);
    // A failure only prints the line; the round's time is still kept.
    if (process.exitCode() != 0)
        std::fprintf(stderr, "failed: %s\n", qPrintable(line));
}

// Single quotes make the shell take a path containing spaces as one word.
QString quoted(const QString& path) {
    return QLatin1Char('\'') + path + QLatin1Char('\'');
}

// Writes mib blocks of 1 MiB each. Every 8-byte word is (block index shifted up 32 bits, or'd with
// the byte offset) times an odd constant. Multiplying by an odd number is one-to-one modulo 2^64,
// so different (m, i) pairs give different words.
void writeBigFile(const QString& path, qint64 mib) {
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    // Left uninitialised because the 8-byte stores below cover all 1 << 20 bytes, which is a
    // multiple of 8.
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (qint64 m = 0; m < mib; ++m) {
        for (int i = 0; i < block.size(); i += 8) {
            const quint64 v = (quint64(m) << 32 | quint64(i)) * 0x9E3779B97F4A7C15ull;
            memcpy(block.data() + i, &v, 8);
        }
        file.write(block);
    }
}

void writeTextFile(const QString& path, bool html) {
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    QByteArray chunk;
    for (int i = 0; i < 1000000; ++i) {
        if (html)
            chunk += i % 3 ? "    <td class=\"c\">line " + QByteArray::number(i) +
                                 " of the <b>page</b></td>   \r\n"
                           : "  <p>你好，世界。ＡＢｃ１２３！ " + QByteArray::number(i) + "</p>\r\n";
        else
            chunk += i % 3 ? "line " + QByteArray::number(i) + " the quick brown fox jumps over it\r\n"
                           : "Line " + QByteArray::number(i) + ": 你好，世界。ＡＢｃ１２３！ hello\r\n";
        // Writes once the buffer passes 1 MiB, so memory stays near that size rather than the
        // whole file.
        if (chunk.size() > (1 << 20)) {
            file.write(chunk);
            chunk.clear();
        }
    }
    // Writes the last partial chunk.
    file.write(chunk);
}

// The ratio is ours over the baseline: 120 ms against 100 ms prints 1.20, so below 1 means ours
// was faster.
void report(const char* what, double ms, double baselineMs, const char* baseline) {
    std::printf("%-34s %8.0f ms  %8.0f ms %-10s ratio %.2f\n", what, ms, baselineMs, baseline,
                ms / baselineMs);
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    // atoll returns 0 for an argument that is not a number, and the check below rejects that.
    const qint64 mib = argc > 1 ? std::atoll(argv[1]) : 1024;
    // Splitting must give more than one volume. The default 1024 MiB gives eleven: ten of 100 MiB
    // and one of 24 MiB.
    if (mib <= 100) {
        std::fprintf(stderr, "the file must be larger than one 100 MiB volume\n");
        return 1;
    }
    // The folder is created under the current folder, so the test files sit on that disk.
    // QTemporaryDir deletes the folder when it is destroyed.
    QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/toolsbench-XXXXXX"));
    const QString big = dir.filePath(QStringLiteral("big.bin"));
    writeBigFile(big, mib);
    QDir(dir.path()).mkdir(QStringLiteral("split"));
    QDir(dir.path()).mkdir(QStringLiteral("ours"));
    // Peak so far, taken after the big file is written, so the later figure shows whether split
    // and join raised it.
    const long rssBefore = peakRssMb();

    const auto [splitBase, splitOurs] = alternating(
        [&] {
            shell(QStringLiteral("cd ") + quoted(dir.filePath(QStringLiteral("split"))) +
                  QStringLiteral(" && split -b 100M ") + quoted(big) + QStringLiteral(" part."));
        },
        [&] {
            // Source, target folder and a volume size of 100 << 20 bytes, the same size split -b
            // 100M uses.
            const tools::SplitResult r =
                tools::splitFile({big, dir.filePath(QStringLiteral("ours")), 100LL << 20});
            if (r.status != tools::SplitResult::Done)
                std::fprintf(stderr, "split failed: %s\n", qPrintable(r.error));
        },
        [&] {
            // Recreates both folders empty, so each side writes into a fresh folder every round.
            for (const char* folder : {"split", "ours"}) {
                QDir(dir.filePath(QString::fromLatin1(folder))).removeRecursively();
                QDir(dir.path()).mkdir(QString::fromLatin1(folder));
            }
        });
    report("split into 100 MiB volumes", splitOurs, splitBase, "split -b");
    report("  processor time of the split", g_cpu.ours, g_cpu.baseline, "split -b");
    g_cpu = {};

    // Probes volumePath for index 0, 1, and so on until a file is missing. This finds volumes
    // because alternating clears outputs only before each turn, so the last round of ours leaves
    // its volumes in place.
    QStringList volumes;
    for (int k = 0; QFile::exists(tools::volumePath(dir.filePath(QStringLiteral("ours/big.bin")), k)); ++k)
        volumes << tools::volumePath(dir.filePath(QStringLiteral("ours/big.bin")), k);
    // The cat command lists the volumes in index order, so its output rebuilds the original file.
    QString catLine = QStringLiteral("cat");
    for (const QString& v : volumes)
        catLine += QLatin1Char(' ') + quoted(v);
    catLine += QStringLiteral(" > ") + quoted(dir.filePath(QStringLiteral("cat.bin")));
    // Removes both joined outputs, so neither side ever writes over an existing file.
    const auto clearJoined = [&] {
        QFile::remove(dir.filePath(QStringLiteral("cat.bin")));
        QFile::remove(dir.filePath(QStringLiteral("joined.bin")));
    };
    const auto [joinBase, joinOurs] =
        alternating([&] { shell(catLine); },
                    [&] {
                        // Passing the .crc path makes our join also check a checksum, which cat
                        // does not do.
                        const tools::JoinResult r =
                            tools::joinFiles({volumes, dir.filePath(QStringLiteral("joined.bin")),
                                              dir.filePath(QStringLiteral("ours/big.bin.crc"))});
                        if (r.status != tools::JoinResult::Done)
                            std::fprintf(stderr, "join failed: %s\n", qPrintable(r.error));
                    },
                    clearJoined);
    report("join with checksum check", joinOurs, joinBase, "cat");
    report("  processor time of the join", g_cpu.ours, g_cpu.baseline, "cat");
    // Reset before the join without a checksum; that run's processor time is not printed.
    g_cpu = {};
    const auto [plainBase, plainOurs] =
        alternating([&] { shell(catLine); },
                    [&] {
                        // An empty checksum path gives a plain join; its result is not checked
                        // here.
                        tools::joinFiles({volumes, dir.filePath(QStringLiteral("joined.bin")), {}});
                    },
                    clearJoined);
    report("join without a checksum file", plainOurs, plainBase, "cat");
    std::printf("peak memory of split and join: %ld MiB (%ld MiB before)\n", peakRssMb(), rssBefore);
    // Removes the split and join files before the text measures start.
    QDir(dir.filePath(QStringLiteral("split"))).removeRecursively();
    QDir(dir.filePath(QStringLiteral("ours"))).removeRecursively();
    QFile::remove(big);
    QFile::remove(dir.filePath(QStringLiteral("cat.bin")));
    QFile::remove(dir.filePath(QStringLiteral("joined.bin")));

    const QString text = dir.filePath(QStringLiteral("lines.txt"));
    const QString page = dir.filePath(QStringLiteral("page.htm"));
    writeTextFile(text, false);
    writeTextFile(page, true);
    std::printf("text %lld bytes, page %lld bytes, 1000000 lines each\n", QFile(text).size(),
                QFile(page).size());
    // iconv from UTF-8 to UTF-8 reads, checks and writes every byte but keeps no line list, so it
    // is the baseline for each text tool.
    const double iconvText = bestMs([&] {
        shell(QStringLiteral("iconv -f UTF-8 -t UTF-8 ") + quoted(text) + QStringLiteral(" > /dev/null"));
    });
    const double iconvPage = bestMs([&] {
        shell(QStringLiteral("iconv -f UTF-8 -t UTF-8 ") + quoted(page) + QStringLiteral(" > /dev/null"));
    });

    // One list is shared by the timed lambdas that follow; each of them loads it again or reuses
    // what the previous one left.
    tools::TextLines lines;
    const double load = bestMs([&] { lines.load(text, common::CodePage::utf8()); });
    report("load 1M lines into the list", load, iconvText, "iconv");
    // The tables hold exactly the full-width characters and punctuation written on every third
    // line, so the conversions have real work to do.
    const tools::CharacterTables tables{QString::fromUtf8("ＡＢｃ１２３！，。"), QStringLiteral("ABc123!,."),
                                        QString::fromUtf8("，。"), QStringLiteral(",.")};
    const tools::CharacterMap sbc = tools::characterMapFor(tools::TextConversion::SbcToDbc, tables);
    const tools::CharacterMap upper = tools::characterMapFor(tools::TextConversion::LowerToUpper, tables);
    // Each round reloads the file before converting, so a conversion never runs on lines that are
    // already converted. The best load time is then subtracted: for example, 900 ms for load plus
    // convert minus 600 ms for load gives 300 ms.
    const double convertSbc = bestMs([&] {
                                  lines.load(text, common::CodePage::utf8());
                                  lines.convertAll(sbc);
                              }) -
                              load;
    report("convert all lines, full -> half", convertSbc, iconvText, "iconv");
    const double convertUpper = bestMs([&] {
                                    lines.load(text, common::CodePage::utf8());
                                    lines.convertAll(upper);
                                }) -
                                load;
    report("convert all lines, lower -> upper", convertUpper, iconvText, "iconv");
    // Saves the lines as the lower-to-upper conversion left them.
    const double save = bestMs([&] { lines.save(dir.filePath(QStringLiteral("saved.txt"))); });
    report("save the lines", save, iconvText, "iconv");

    const double toText = bestMs([&] { tools::htmlToText(page, dir.filePath(QStringLiteral("page.txt"))); });
    report("Html -> Txt of the page", toText, iconvPage, "iconv");
    platform::PosixFileSystem fs;
    // Every round copies the page again and then compresses the copy, so each round starts from
    // the same input.
    const double compress = bestMs([&] {
        QFile::remove(dir.filePath(QStringLiteral("copy.htm")));
        QFile::copy(page, dir.filePath(QStringLiteral("copy.htm")));
        tools::compressHtml(dir.filePath(QStringLiteral("copy.htm")),
                            dir.filePath(QStringLiteral("HTML.pwbak")), fs);
    });
    // The copy alone, timed so that it can be subtracted from the compression figure.
    const double copyOnly = bestMs([&] {
        QFile::remove(dir.filePath(QStringLiteral("copy.htm")));
        QFile::copy(page, dir.filePath(QStringLiteral("copy.htm")));
    });
    report("HTML compression of the page", compress - copyOnly, iconvPage, "iconv");
    return 0;
}
