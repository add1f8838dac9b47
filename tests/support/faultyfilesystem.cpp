/*
 * Decides, for each file system call, whether an armed fault refuses it: faults of that call's
 * kind are counted down, one-shot faults are removed when they fire, and the first matching
 * fault's errno wins.
 */
#include "faultyfilesystem.h"

#include <cerrno>

namespace pw::testing {

void FaultyFileSystem::failNth(Call call, int n, int errorNumber) {
    // Zero would turn this into an every-call fault, and a negative count would never reach zero.
    if (n >= 1)
        m_faults.push_back({call, n, errorNumber});
}

void FaultyFileSystem::failAll(Call call, int errorNumber) {
    m_faults.push_back({call, 0, errorNumber});
}

int FaultyFileSystem::refusal(Call call, unsigned renameFlags) {
    int refusedWith = 0;
    for (auto it = m_faults.begin(); it != m_faults.end();) {
        if (it->call != call) {
            ++it;
            continue;
        }
        if (it->callsLeft == 0) {
            refusedWith = refusedWith ? refusedWith : it->errorNumber;
            ++it;
        } else if (--it->callsLeft == 0) {
            refusedWith = refusedWith ? refusedWith : it->errorNumber;
            it = m_faults.erase(it);
        } else {
            ++it;
        }
    }
    if (refusedWith)
        return refusedWith;
    // Checked only when no armed fault has already refused this rename.
    if (call == Call::Rename && renameFlags != 0 && m_refuseRenameFlags)
        return EINVAL;
    return 0;
}

} // namespace pw::testing
