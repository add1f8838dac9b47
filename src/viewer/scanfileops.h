#pragma once

#include "core/platform/filesystem.h"

#include <QStringList>

#include <atomic>
#include <vector>

namespace pw::viewer {

// What one of the scan window's file commands did: the first failure, if any, and the rows
// it finished, last row first, so they can be taken out of the list in that order.
struct ScanOpOutcome {
    platform::OpResult result;
    std::vector<int> doneRows;
    bool cancelled = false; // stopped at a cancel; the rows after it were not tried
};

// Each works on the checked rows from the last to the first and stops at the first failure.
// An entry stands for a file of that name in the folder. A file listed twice (it matched
// two keywords) is handled once: its second entry counts as done with it. A cancel stops them
// before the next file (and a copy inside a large one), leaving the files done so far.
ScanOpOutcome deleteScannedFiles(platform::FileSystem& fs, const QString& folder, const QStringList& entries,
                                 const std::vector<int>& checkedRows,
                                 const std::atomic_bool* cancel = nullptr);
// Replaces files of the same name in the target; a copy onto the file itself (the target is
// the folder the files are in) is refused, never truncates it.
ScanOpOutcome copyScannedFiles(platform::FileSystem& fs, const QString& folder, const QStringList& entries,
                               const std::vector<int>& checkedRows, const QString& targetFolder,
                               const std::atomic_bool* cancel = nullptr);
// Never replaces a file of the same name in the target.
ScanOpOutcome moveScannedFiles(platform::FileSystem& fs, const QString& folder, const QStringList& entries,
                               const std::vector<int>& checkedRows, const QString& targetFolder,
                               const std::atomic_bool* cancel = nullptr);

} // namespace pw::viewer
