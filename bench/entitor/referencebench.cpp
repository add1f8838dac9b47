// Converts about 10 MB of mixed Chinese and ASCII text and compares the time with writing the
// same number of output bytes to a file. Also times handing the result to the result box.

#include "referenceconverter.h"
#include "resultview.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Runs work the given number of times and returns the fastest run in milliseconds, so runs slowed
// by other load on the machine do not count; the callers here pass 5 and 2.
double bestOf(int runs, const std::function<void()>& work) {
    std::vector<qint64> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(timer.nsecsElapsed());
    }
    // nsecsElapsed is in nanoseconds, so dividing by 1e6 gives milliseconds: 12,500,000 ns becomes
    // 12.5 ms.
    return double(*std::min_element(times.begin(), times.end())) / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    // The offscreen platform is set only when the caller chose none, so the result box can be
    // shown without a display while an explicit choice still wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    const QString line = QStringLiteral("Pathwick 文件管理器把文本转换为字符引用 (&#...;) 0123456789\r\n");
    QString text;
    // Grows in blocks of 10,000 lines until the UTF-8 form reaches 10 MiB, re-encoding the whole
    // text at each test; the Chinese characters take more bytes in UTF-8 than code units in
    // UTF-16, so the two input sizes printed later differ.
    while (text.toUtf8().size() < 10 * 1024 * 1024)
        text += line.repeated(10000);
    const qsizetype inputBytes = text.toUtf8().size();

    const int runs = 5;
    QByteArray result;
    const double convertMs =
        bestOf(runs, [&] { result = entitor::convertText(text, entitor::OutputForm::References); });
    const QByteArray& bytes = result;

    QTemporaryDir dir;
    const QString path = dir.filePath("out.htm");
    // Writes exactly the converted bytes, so the baseline moves the same byte count; Truncate
    // makes each run start from an empty file.
    const double writeMs = bestOf(runs, [&] {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
            std::fprintf(stderr, "write failed\n");
    });

    entitor::ResultView view;
    view.resize(400, 200);
    view.show();
    // Setting an empty result before the full one makes each timed run start from the same state;
    // repaint and processEvents put the painting and queued events inside the time.
    const double showMs = bestOf(2, [&] {
        view.setResult(QByteArray());
        view.setResult(result);
        view.repaint();
        QCoreApplication::processEvents();
    });

    std::printf("input: %lld bytes UTF-8, %lld UTF-16 code units; output: %lld bytes\n",
                (long long)inputBytes, (long long)text.size(), (long long)bytes.size());
    std::printf("convert: %.1f ms, write of the same bytes: %.1f ms, result box: %.1f ms\n", convertMs,
                writeMs, showMs);
    // Above 1 means converting took longer than writing the same bytes.
    std::printf("ratio convert/write: %.2f\n", convertMs / writeMs);
    return 0;
}
