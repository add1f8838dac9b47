// Whether work grows with its size: the time for ten times the input over the time for the
// input, each the best of several rounds taken in turns, so that a busy machine slows both
// alike and a stall of one round does not count.
#pragma once

#include <QElapsedTimer>

#include <algorithm>

namespace pw::test {

// Linear work gives about 10; a step that is quadratic gives about 100.
constexpr double kLinearGrowthLimit = 12.0;

template <typename Small, typename Large> double growthRatio(Small&& small, Large&& large, int rounds = 5) {
    double bestSmall = 1e300, bestLarge = 1e300;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        small();
        bestSmall = std::min(bestSmall, double(timer.nsecsElapsed()));
        timer.restart();
        large();
        bestLarge = std::min(bestLarge, double(timer.nsecsElapsed()));
    }
    return bestLarge / std::max(bestSmall, 1.0);
}

} // namespace pw::test
