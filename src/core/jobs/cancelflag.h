#pragma once

#include <atomic>

namespace pw::core {

// Whether the work was asked to stop: long work polls its flag between steps. Work handed no
// flag cannot be cancelled.
inline bool cancelRequested(const std::atomic_bool* cancel) {
    return cancel && cancel->load(std::memory_order_relaxed);
}

} // namespace pw::core
