// Whether work grows with its size: the time for ten times the input over the time for the
// input, each the best of several rounds taken in turns. The time is the processor time of the
// whole process, threads included: on a busy machine a short round fits between two turns of
// the neighbours where a long one cannot, which would make the wall time grow on its own.
#pragma once

#include <algorithm>
#include <ctime>

namespace pw::test {

// Linear work gives about 10; a step that is quadratic gives about 100.
constexpr double kLinearGrowthLimit = 12.0;

inline double processSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

template <typename Small, typename Large> double growthRatio(Small&& small, Large&& large, int rounds = 5) {
    double bestSmall = 1e300, bestLarge = 1e300;
    for (int round = 0; round < rounds; ++round) {
        double start = processSeconds();
        small();
        bestSmall = std::min(bestSmall, processSeconds() - start);
        start = processSeconds();
        large();
        bestLarge = std::min(bestLarge, processSeconds() - start);
    }
    return bestLarge / std::max(bestSmall, 1e-6);
}

} // namespace pw::test
