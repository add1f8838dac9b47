// Expanding a 50 MB cabinet and a 50 MB SZDD file, as ratios to cabextract and msexpand on
// the same files in the same run (skipped when those are not installed); and a small file,
// where the child process that each expansion runs in is most of the cost, as a ratio to
// copying the same file.
//   tools_expand_bench [MEGABYTES]
#include "compressedfixtures.h"
#include "support/benchsupport.h"
#include "tools/fileexpansion.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>

#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

// Handed to posix_spawnp, so each child gets this process's environment.
extern char** environ;

using pw::bench::bestMs;

namespace {

// Runs a program with its standard input and output redirected; false when it failed.
bool run(const QStringList& command, const QString& in = {}, const QString& out = {}) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const QByteArray inName = QFile::encodeName(in);
    const QByteArray outName = QFile::encodeName(out.isEmpty() ? QStringLiteral("/dev/null") : out);
    // Standard input is redirected only when a file is given; otherwise the child shares ours.
    if (!in.isEmpty())
        posix_spawn_file_actions_addopen(&actions, 0, inName.constData(), O_RDONLY, 0);
    // Standard output always goes to a file, created or truncated with mode 0644, or to /dev/null
    // when none is given.
    posix_spawn_file_actions_addopen(&actions, 1, outName.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The encoded arguments live here for as long as argv points into them.
    std::vector<QByteArray> bytes;
    for (const QString& arg : command)
        bytes.push_back(QFile::encodeName(arg));
    std::vector<char*> argv;
    for (QByteArray& b : bytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawnp searches PATH for argv[0].
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    // True only when the spawn worked, the child was reaped, and it exited normally with status 0;
    // a child killed by a signal counts as a failure.
    return rc == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The SZDD stream with matches found through a hash of three bytes: quick enough for 50 MB.
QByteArray fastLzss(const QByteArray& data) {
    // Maps a 16-bit hash of three bytes to the latest position with that hash; -1 means no earlier
    // position.
    std::vector<qsizetype> last(1 << 16, -1);
    QByteArray out;
    out.reserve(data.size());
    qsizetype i = 0;
    const qsizetype n = data.size();
    while (i < n) {
        // Each group is one control byte, filled in afterwards, followed by up to eight items: a
        // set bit marks a literal byte, a clear bit a two-byte match.
        const qsizetype controlAt = out.size();
        out.append('\0');
        quint8 control = 0;
        for (int bit = 0; bit < 8 && i < n; ++bit) {
            int length = 0;
            qsizetype from = -1;
            if (i + 3 <= n) {
                const uint key =
                    (uchar(data[i]) * 2654435761u ^ uchar(data[i + 1]) * 40503u ^ uchar(data[i + 2])) &
                    0xFFFF;
                from = last[key];
                last[key] = i;
                // The earlier position is tried only when it lies at least 18 and less than 4078
                // bytes back. With at most 18 bytes compared, the source never overlaps the
                // current position. Hash collisions are settled by the byte comparison.
                if (from >= 0 && i - from >= 18 && i - from < 4096 - 18)
                    while (length < 18 && i + length < n && data[from + length] == data[i + length])
                        ++length;
            }
            // Matches shorter than three bytes are written as a literal instead.
            if (length >= 3) {
                // Position of the match in a 4096-byte window offset by 4080: from = 0 gives 4080,
                // and from = 100 gives 4180 & 4095 = 84.
                const int start = int((4096 - 16 + from) & 4095);
                // The first byte holds the low 8 bits of start. The second holds the top 4 bits of
                // start in its high nibble and length minus 3 (0 to 15) in its low nibble. For
                // example, start 0xFF0 with length 18 gives 0xF0 then 0xFF.
                out.append(char(start & 0xFF));
                out.append(char(((start >> 4) & 0xF0) | (length - 3)));
                i += length;
            } else {
                control |= quint8(1u << bit);
                out.append(data[i++]);
            }
        }
        // Writes the finished control byte back into the slot reserved for it.
        out[controlAt] = char(control);
    }
    return out;
}

// Words drawn from eight choices with a fixed seed, plus a random byte after about one word in
// four, so the data compresses but not trivially.
QByteArray sampleData(qint64 size) {
    static const char* words[] = {"pathwick ", "expand ", "cabinet ", "library ",
                                  "setup ",    "system ", "driver ",  "install "};
    QRandomGenerator random(5);
    QByteArray data;
    data.reserve(size);
    while (data.size() < size) {
        data += words[random.bounded(8)];
        if (random.bounded(4) == 0)
            data.append(char(random.bounded(256)));
    }
    data.truncate(size);
    return data;
}

// A file that cannot be opened is skipped without a message.
void write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

} // namespace

int main(int argc, char* argv[]) {
    const qint64 megabytes = argc > 1 ? std::atoll(argv[1]) : 50;
    QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/bench-XXXXXX"));
    const QByteArray data = sampleData(megabytes * 1024 * 1024);

    const QString cab = dir.filePath(QStringLiteral("big.cab"));
    write(cab, pw::testing::cabFile({{"big.dll", data}}));
    // Header as given, then the characters A and _, then the uncompressed length as 32-bit
    // little-endian, then the compressed stream.
    QByteArray szdd("SZDD\x88\xF0\x27\x33", 8);
    szdd.append('A');
    szdd.append('_');
    char length[4];
    qToLittleEndian(quint32(data.size()), length);
    szdd.append(length, 4);
    szdd += fastLzss(data);
    const QString szddPath = dir.filePath(QStringLiteral("big.dl_"));
    write(szddPath, szdd);
    const QString out = dir.filePath(QStringLiteral("out.dll"));

    // Best of five expansions of source, each writing over out.dll.
    auto ours = [&](const QString& source) {
        return bestMs([&] {
            if (!pw::tools::expandFile(source, out).ok)
                std::printf("expansion failed\n");
        });
    };
    const double cabOurs = ours(cab);
    const double szddOurs = ours(szddPath);
    std::printf("cabinet %.1f MB, SZDD %.1f MB (of %.1f MB)\n", QFileInfo(cab).size() / 1048576.0,
                szdd.size() / 1048576.0, data.size() / 1048576.0);
    {
        const QString small = dir.filePath(QStringLiteral("small.dl_"));
        write(small, pw::testing::szddFile(sampleData(4096)));
        const QString copy = dir.filePath(QStringLiteral("copy.dl_"));
        // Fifty files per round make the total large enough to time; the printed figures are
        // divided back to one file.
        constexpr int kFiles = 50;
        const auto [expandMs, copyMs] = pw::bench::pairedBestMs(
            [&] {
                for (int i = 0; i < kFiles; ++i)
                    if (!pw::tools::expandFile(small, out).ok)
                        std::printf("expansion failed\n");
            },
            [&] {
                for (int i = 0; i < kFiles; ++i) {
                    // QFile::copy does not overwrite an existing file, so the old copy is removed
                    // first.
                    QFile::remove(copy);
                    QFile::copy(small, copy);
                }
            });
        std::printf("4 KB SZDD: Pathwick %.2f ms per file, a plain copy %.2f ms  ratio %.1f\n",
                    expandMs / kFiles, copyMs / kFiles, expandMs / copyMs);
    }
    if (!QStandardPaths::findExecutable(QStringLiteral("cabextract")).isEmpty()) {
        const QString cabDir = dir.filePath(QStringLiteral("cabextract"));
        QDir().mkdir(cabDir);
        // -q makes it quiet and -d sets the target folder; run's result is not checked here.
        const double base = bestMs([&] { run({"cabextract", "-q", "-d", cabDir, cab}); });
        std::printf("cabinet: cabextract %8.1f ms, Pathwick %8.1f ms  ratio %.2f (target <= 1.3)\n", base,
                    cabOurs, cabOurs / base);
    } else {
        std::printf("cabinet: Pathwick %8.1f ms (cabextract not installed)\n", cabOurs);
    }
    // Setting PW_BENCH_NO_MSEXPAND skips msexpand even when it is installed.
    if (qEnvironmentVariableIsEmpty("PW_BENCH_NO_MSEXPAND") &&
        !QStandardPaths::findExecutable(QStringLiteral("msexpand")).isEmpty()) {
        // msexpand is slow enough that one round tells.
        const double base =
            bestMs([&] { run({"msexpand"}, szddPath, dir.filePath(QStringLiteral("msexpand.out"))); }, 1);
        std::printf("SZDD:    msexpand   %8.1f ms, Pathwick %8.1f ms  ratio %.2f (target <= 1.3)\n", base,
                    szddOurs, szddOurs / base);
    } else {
        std::printf("SZDD:    Pathwick %8.1f ms (msexpand not installed)\n", szddOurs);
    }
    return 0;
}
