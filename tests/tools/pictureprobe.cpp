// Loads one picture and prints how much the peak resident memory grew (in KiB) and the error,
// so a test can weigh one load in a process of its own.
#include "tools/pictures/pictureconversion.h"

#include <QCoreApplication>

#include <cstdio>
#include <sys/resource.h>

namespace {
long peakKiB() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2)
        return 2;
    const long before = peakKiB();
    QString error;
    const auto picture = pw::tools::Picture::load(QString::fromLocal8Bit(argv[1]), &error);
    std::printf("%ld\n%s\n", peakKiB() - before, error.toUtf8().constData());
    return picture ? 0 : 1;
}
