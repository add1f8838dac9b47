#pragma once

#include "core/platform/posix/posixfilesystem.h"

#include <vector>

namespace pw::testing {

// The real file system with chosen calls refused: "the 2nd copy fails with ENOSPC". Refusals
// reach inside folder copies, folder removals and moves, and a volume that knows no
// no-replace rename (NFS, some FUSE) can be imitated.
class FaultyFileSystem : public platform::PosixFileSystem {
public:
    using Call = platform::PosixFileSystem::Call;

    // The n-th call of that kind from now on (1 is the next one) fails with the errno.
    void failNth(Call call, int n, int errorNumber);
    // Every call of that kind fails with the errno from now on.
    void failAll(Call call, int errorNumber);
    // Renames with flags fail with EINVAL, as they do on a volume without RENAME_NOREPLACE.
    void refuseRenameFlags(bool refuse = true) { m_refuseRenameFlags = refuse; }

protected:
    int refusal(Call call, unsigned renameFlags) override;

private:
    struct Fault {
        Call call;
        int callsLeft; // 0 for every call
        int errorNumber;
    };
    std::vector<Fault> m_faults;
    bool m_refuseRenameFlags = false;
};

} // namespace pw::testing
