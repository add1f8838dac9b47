// Decoding a 20 MB GB18030 text with stray bytes, keeping the stray bytes, as a ratio to
// iconv(1) converting the same file to UTF-8 (dropping them) in the same run; and the same
// for noise, where nearly every other byte is stray.
//   tools_codepage_bench [MIB]
#include "support/benchsupport.h"
#include "tools/textencodings/textconversion.h"
#include "tools/textencodings/textencoding.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>

using namespace pw;

namespace {

// Repeats the encoded phrase, each time followed by one byte from 0x80 to 0xFF and, about one time
// in four, a CRLF, then cuts the result to size. The fixed seed 5 gives the same bytes on every
// run.
QByteArray strayText(qint64 size, const common::CodePage& codePage) {
    const QByteArray words = codePage.encode(QString::fromUtf8("中文文本的一行，有标点。Text "));
    QRandomGenerator random(5);
    QByteArray bytes;
    bytes.reserve(size);
    while (bytes.size() < size) {
        bytes += words;
        bytes += char(0x80 + random.bounded(0x80));
        if (random.bounded(4) == 0)
            bytes += "\r\n";
    }
    bytes.truncate(size);
    return bytes;
}

// Uniformly random bytes from a fixed seed, so every run sees the same noise.
QByteArray noise(qint64 size) {
    QRandomGenerator random(9);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& b : bytes)
        b = char(random.bounded(256));
    return bytes;
}

} // namespace

int main(int argc, char* argv[]) {
    const qint64 mib = argc > 1 ? std::atoll(argv[1]) : 20;
    const common::CodePage gb18030("GB18030");
    QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/bench-XXXXXX"));
    const struct {
        const char* name;
        QByteArray bytes;
    } inputs[] = {{"text with stray bytes", strayText(mib << 20, gb18030)}, {"noise", noise(mib << 20)}};
    for (const auto& input : inputs) {
        // Both inputs use the same path; the second one overwrites the first.
        const QString path = dir.filePath(QStringLiteral("in.txt"));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(input.bytes);
        file.close();
        // Loading and line splitting happen outside the timing; only the decoding of the stored
        // rows is timed, while iconv has to read the file itself.
        tools::TextLines lines;
        lines.load(path, gb18030);
        const auto [ours, iconv] = bench::pairedBestMs(
            [&] {
                // Built inside the timed lambda, so every round starts with a fresh codec.
                tools::ByteKeepingCodec codec(gb18030);
                qsizetype units = 0;
                for (qsizetype row = 0; row < lines.count(); ++row)
                    units += codec.decode(lines.bytes(row)).size();
                // Uses the sum, so the decoded results are consumed.
                if (units == 0)
                    std::printf("nothing decoded\n");
            },
            [&] {
                // -c makes iconv drop bytes it cannot convert. Output and errors go to /dev/null,
                // so only the conversion work is timed.
                QProcess::execute(QStringLiteral("sh"),
                                  {QStringLiteral("-c"), QStringLiteral("iconv -c -f GB18030 -t UTF-8 '") +
                                                             path + QStringLiteral("' > /dev/null 2>&1")});
            },
            3);
        std::printf(
            "%lld MiB %s, %lld lines: decoding keeping stray bytes %.1f ms, iconv %.1f ms, ratio %.2f\n", mib,
            input.name, static_cast<long long>(lines.count()), ours, iconv, ours / iconv);
    }
    return 0;
}
