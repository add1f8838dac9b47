// Runs a harness without libFuzzer: over its built-in seeds and their variants (the test
// suite's run), over files and folders given (a crash found by a fuzzer, run again), or writes
// the seeds into a folder (a fuzzer's starting corpus).
//   NAME                   every seed, each cut short at many lengths and with bytes flipped
//   NAME FILE|FOLDER...    each file as one input
//   NAME --write-seeds DIR the seeds as files DIR/seed-N
#include "fuzzsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace {

void run(const QByteArray& input) {
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.constData()), size_t(input.size()));
}

// What a fuzzer tries first: every prefix of the first bytes, and single bytes set to the
// values that most often break a reader.
int runVariants(const QByteArray& seed) {
    int runs = 0;
    run(seed);
    ++runs;
    const qsizetype cuts = qMin<qsizetype>(seed.size(), 32);
    for (qsizetype n = 0; n < cuts; ++n, ++runs)
        run(seed.left(n));
    for (qsizetype n = 32; n < seed.size(); n += qMax<qsizetype>(1, seed.size() / 8), ++runs)
        run(seed.left(n));
    static const char kValues[] = {'\0', '\x7f', '\x80', '\xff', '/', '%', '\n'};
    const qsizetype step = qMax<qsizetype>(1, seed.size() / 12);
    for (qsizetype at = 0; at < seed.size(); at += step) {
        for (char value : kValues) {
            QByteArray changed = seed;
            changed[at] = value;
            run(changed);
            ++runs;
        }
    }
    return runs;
}

int writeSeeds(const QString& folder) {
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "cannot make %s\n", qPrintable(folder));
        return 1;
    }
    int n = 0;
    for (const QByteArray& seed : fuzzSeeds()) {
        QFile file(QDir(folder).filePath(QStringLiteral("seed-%1").arg(n++)));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(seed) != seed.size())
            return 1;
    }
    std::printf("%d seeds written to %s\n", n, qPrintable(folder));
    return 0;
}

int runFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        return 1;
    }
    run(file.readAll());
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() == 2 && args[0] == QLatin1String("--write-seeds"))
        return writeSeeds(args[1]);
    if (!args.isEmpty()) {
        int failed = 0;
        for (const QString& arg : args) {
            if (QFileInfo(arg).isDir()) {
                QDirIterator it(arg, QDir::Files);
                while (it.hasNext())
                    failed += runFile(it.next());
            } else
                failed += runFile(arg);
        }
        return failed ? 1 : 0;
    }
    const std::vector<QByteArray> seeds = fuzzSeeds();
    if (seeds.empty()) {
        std::fprintf(stderr, "no seeds\n");
        return 1;
    }
    int runs = 0;
    for (const QByteArray& seed : seeds)
        runs += runVariants(seed);
    std::printf("%zu seeds, %d inputs, no property failed\n", seeds.size(), runs);
    return 0;
}
