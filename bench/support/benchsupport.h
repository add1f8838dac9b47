// What the benchmark programs share: timing, memory and the raw folder walk they compare with.
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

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

// The machine's load average over the last minute, as /proc/loadavg gives it: the machine may
// be shared, and a figure means little without it.
inline double loadAverage() {
    double load = -1;
    if (std::FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf", &load) != 1)
            load = -1;
        std::fclose(f);
    }
    return load;
}

// CPU time of this process (all its threads) and of its waited-for children, in milliseconds.
inline double cpuMs(int who) {
    rusage usage{};
    getrusage(who, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// Our figure and the baseline's over paired rounds, each round run in turn so that a busy
// machine slows both alike: the best of each, the median of the rounds' ratios, and the
// ratio of the CPU times (less moved by neighbours than the wall time).
class PairedFigure {
public:
    void add(double oursMs, double theirsMs, double oursCpu = 0, double theirsCpu = 0) {
        m_ours.push_back(oursMs);
        m_theirs.push_back(theirsMs);
        m_ratios.push_back(oursMs / theirsMs);
        if (oursCpu > 0 && theirsCpu > 0)
            m_cpuRatios.push_back(oursCpu / theirsCpu);
    }
    static double median(std::vector<double> v) {
        if (v.empty())
            return 0;
        std::sort(v.begin(), v.end());
        const size_t n = v.size();
        return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    }
    double bestOurs() const { return *std::min_element(m_ours.begin(), m_ours.end()); }
    double bestTheirs() const { return *std::min_element(m_theirs.begin(), m_theirs.end()); }
    double medianRatio() const { return median(m_ratios); }
    // Prints the line; the limit applies to the ratio of the best times, which OVER flags.
    void print(const char* what, const char* baseline, double limit) const {
        if (m_ours.empty())
            return;
        const double best = bestOurs() / bestTheirs();
        const bool over = best > limit;
        std::printf("%-36s ours %8.1f ms  %s %8.1f ms  ratio best %.2f, median %.2f of %zu rounds", what,
                    bestOurs(), baseline, bestTheirs(), best, medianRatio(), m_ratios.size());
        if (!m_cpuRatios.empty())
            std::printf(", cpu %.2f", median(m_cpuRatios));
        std::printf(" (limit %.2f)%s\n", limit, over ? "  OVER" : "");
    }

private:
    std::vector<double> m_ours, m_theirs, m_ratios, m_cpuRatios;
};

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
