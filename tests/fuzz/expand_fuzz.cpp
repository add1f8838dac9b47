// Compressed installation files (SZDD, KWAJ, cabinets) expanded in this process, so the
// fuzzer sees the library's paths: any input expands or is refused, and a refused one leaves
// no target behind.
#include "fuzzsupport.h"
#include "tools/compressedfixtures.h"
#include "tools/fileexpansion.h"

#include <QDir>
#include <QFile>

using namespace pw;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString target = QDir(fuzz::scratchFolder()).filePath(QStringLiteral("expanded.dll"));
    QFile::remove(target);
    const tools::ExpandResult result = tools::expandFile(fuzz::scratchFile(bytes, QStringLiteral(".dl_")),
                                                         target, nullptr, tools::ExpandIsolation::InProcess);
    fuzz::check(result.ok || !QFile::exists(target), "a failed expansion left its target", bytes.left(64));
    fuzz::check(result.ok || !result.error.isEmpty(), "a failed expansion gives no reason", bytes.left(64));
    const QStringList left = QDir(fuzz::scratchFolder()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    fuzz::check(left.size() <= 2, "an expansion left a scratch file", left.join(QLatin1Char(' ')).toUtf8());
    return 0;
}

std::vector<QByteArray> fuzzSeeds() {
    using namespace pw::testing;
    const QByteArray text = QByteArray("the quick brown fox ").repeated(40);
    return {szddFile(text), szddFile(text, 5), kwajFile(text), cabFile({{"a.dll", text}}),
            cabFile({{"a.dll", text}, {"b.dll", "x"}})};
}
