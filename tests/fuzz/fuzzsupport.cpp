/*
 * Gives every harness its shared helpers. A failed property prints its message and, when there is
 * detail, its hex form to stderr, then aborts. Scratch files and folders all sit in one temporary
 * folder, made on the first call and reused after that. When built for libFuzzer it also makes the
 * application object the readers expect.
 */
#include "fuzzsupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace pw::fuzz {

void fail(const char* what, const QByteArray& detail) {
    std::fprintf(stderr, "property failed: %s\n", what);
    if (!detail.isEmpty())
        std::fprintf(stderr, "  %s\n", detail.toHex(' ').left(600).constData());
    std::abort();
}

namespace {
QTemporaryDir& scratchDir() {
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/pw-fuzz-XXXXXX"));
    return dir;
}
} // namespace

QString scratchFolder() {
    return scratchDir().path();
}

QString scratchFile(const QByteArray& bytes, const QString& suffix) {
    const QString path = scratchDir().filePath(QStringLiteral("input") + suffix);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        fail("cannot write the scratch input");
    return path;
}

} // namespace pw::fuzz

#ifdef PW_LIBFUZZER
#include <QCoreApplication>

// libFuzzer brings its own main(); the readers still expect an application object.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    return 0;
}
#endif
