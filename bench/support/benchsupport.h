// What the benchmark programs share: timing, memory and the raw folder walk they compare with.
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QString>

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace pw::bench {

// The best wall time of the runs, in milliseconds: the others mostly measure the neighbours.
template <typename F> double bestMs(F&& f, int rounds = 5) {
    double best = 1e300;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        best = std::min(best, t.nsecsElapsed() / 1e6);
    }
    return best;
}

// The best of each, measured in turns so that a busy machine slows both alike.
template <typename A, typename B> std::pair<double, double> pairedBestMs(A&& a, B&& b, int rounds = 7) {
    double bestA = 1e300, bestB = 1e300;
    for (int i = 0; i < rounds; ++i) {
        bestA = std::min(bestA, bestMs(a, 1));
        bestB = std::min(bestB, bestMs(b, 1));
    }
    return {bestA, bestB};
}

inline long peakRssMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

// What any file manager must at least do to learn a folder's files: one readdir pass and a
// stat of each entry. Returns the number of regular files.
inline int rawWalk(const QByteArray& folder) {
    DIR* dir = opendir(folder.constData());
    if (!dir)
        return 0;
    int files = 0;
    while (dirent* entry = readdir(dir)) {
        struct stat info {};
        if (fstatat(dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode))
            ++files;
    }
    closedir(dir);
    return files;
}

// A file of mib mebibytes whose blocks differ, so that no file system can share or skip
// them, written out to the disk before the timing starts.
inline void makeFile(const QString& path, qint64 mib) {
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    QByteArray block(1 << 20, '\0');
    for (qint64 i = 0; i < mib; ++i) {
        for (int j = 0; j < block.size(); j += 4096)
            block[j] = static_cast<char>(i + j);
        file.write(block);
    }
    file.close();
    ::sync();
}

} // namespace pw::bench
