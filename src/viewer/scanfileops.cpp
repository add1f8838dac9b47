/*
 * Carries out the scan window's delete, copy and move commands on the checked rows of a name list,
 * all through one loop. Each command supplies only the file-system action for one name, built from
 * the folder and the entry. The loop decides the order, skips duplicates, watches the cancel and
 * chooses where to stop. The outcome lists the rows handled, highest first, so a caller can take
 * them out of a list without shifting rows still to be removed.
 */
#include "scanfileops.h"

#include "core/jobs/cancelflag.h"

#include <QSet>

#include <algorithm>
#include <functional>

namespace pw::viewer {

namespace {

// rows is taken by value because it is sorted here. A row outside entries is skipped and not
// counted as done. A name already handled in this call is not acted on again, but its row still
// joins doneRows, so both entries of a file listed twice leave the list together.
ScanOpOutcome eachCheckedFromLast(const QStringList& entries, std::vector<int> rows,
                                  const std::atomic_bool* cancel,
                                  const std::function<platform::OpResult(const QString& name)>& act) {
    const auto cancelled = [cancel] { return core::cancelRequested(cancel); };
    // Highest first makes doneRows come out last-first: checked rows {1, 4, 2} are tried as 4, 2,
    // 1.
    std::sort(rows.begin(), rows.end(), std::greater<>());
    ScanOpOutcome outcome;
    QSet<QString> done;
    for (int row : rows) {
        if (row < 0 || row >= entries.size())
            continue;
        const QString& name = entries.at(row);
        if (!done.contains(name)) {
            // The cancel is checked only before a new file; a name already handled costs no work
            // and passes without a check.
            if (cancelled()) {
                outcome.cancelled = true;
                return outcome;
            }
            outcome.result = act(name);
            // The loop stops at the first failure: outcome.result keeps its error and doneRows
            // holds only the rows finished before it.
            if (!outcome.result) {
                // A copy cut short by the cancel is no failure of its own.
                if (cancelled()) {
                    outcome.result = platform::OpResult::success();
                    outcome.cancelled = true;
                }
                return outcome;
            }
            // Recorded only after act succeeds, so a failed name never counts as done.
            done.insert(name);
        }
        outcome.doneRows.push_back(row);
    }
    return outcome;
}

} // namespace

ScanOpOutcome deleteScannedFiles(platform::FileSystem& fs, const QString& folder, const QStringList& entries,
                                 const std::vector<int>& checkedRows, const std::atomic_bool* cancel) {
    return eachCheckedFromLast(entries, checkedRows, cancel, [&](const QString& name) {
        return fs.removeFile(platform::joinPath(folder, name));
    });
}

ScanOpOutcome copyScannedFiles(platform::FileSystem& fs, const QString& folder, const QStringList& entries,
                               const std::vector<int>& checkedRows, const QString& targetFolder,
                               const std::atomic_bool* cancel) {
    return eachCheckedFromLast(entries, checkedRows, cancel, [&](const QString& name) {
        // The cancel flag also reaches inside the copy, so a long copy of one file can end early;
        // the loop then reports a cancel, not a failure.
        return fs.copyFile(platform::joinPath(folder, name), platform::joinPath(targetFolder, name), true,
                           platform::WorkContext{{}, cancel});
    });
}

ScanOpOutcome moveScannedFiles(platform::FileSystem& fs, const QString& folder, const QStringList& entries,
                               const std::vector<int>& checkedRows, const QString& targetFolder,
                               const std::atomic_bool* cancel) {
    return eachCheckedFromLast(entries, checkedRows, cancel, [&](const QString& name) {
        return fs.renameNoReplace(platform::joinPath(folder, name), platform::joinPath(targetFolder, name),
                                  platform::WorkContext{{}, cancel});
    });
}

} // namespace pw::viewer
