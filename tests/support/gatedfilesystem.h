#pragma once

#include "support/faultyfilesystem.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace pw::testing {

// The real file system, with the refusals of FaultyFileSystem, whose n-th call of one kind
// (counted from gateAt) waits on the worker until the test lets it go, so that a cancel or a
// close lands between two files. With a limit it waits no longer than that, and timedOut says
// so: a test that never lets go then fails instead of hanging.
class GatedFileSystem : public FaultyFileSystem {
public:
    void gateAt(Call call, int n, std::chrono::milliseconds limit = std::chrono::milliseconds::zero()) {
        m_call = call;
        m_count = 0;
        m_limit = limit;
        reached = false;
        letGo = false;
        timedOut = false;
        m_gate = n;
    }
    std::atomic_bool reached{false};
    std::atomic_bool letGo{false};
    std::atomic_bool timedOut{false};

protected:
    int refusal(Call call, unsigned renameFlags) override {
        if (call == m_call && ++m_count == m_gate) {
            reached = true;
            const auto until = std::chrono::steady_clock::now() + m_limit;
            while (!letGo && (m_limit.count() == 0 || std::chrono::steady_clock::now() < until))
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            timedOut = !letGo;
        }
        return FaultyFileSystem::refusal(call, renameFlags);
    }

private:
    std::atomic<Call> m_call{Call::Rename};
    std::atomic_int m_count{0};
    std::atomic_int m_gate{-1};
    std::chrono::milliseconds m_limit{0};
};

} // namespace pw::testing
