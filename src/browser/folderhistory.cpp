/*
 * Keeps the history as two parallel arrays, captions and visibility. record adds each folder
 * change, backTarget picks the jump for "后退" from the visible entries, and hideAfter cuts off
 * later entries after a jump.
 */
#include "folderhistory.h"

namespace pw::browser {

FolderHistory::FolderHistory() {
    m_captions[0] = QStringLiteral("0");
    m_visible[0] = true;
}

void FolderHistory::record(const QString& folder) {
    int item;
    // When the last entry is visible the history is full: each caption moves down one place, entry
    // 0's is lost, and the new folder takes the last entry.
    if (m_visible[kSize - 1]) {
        for (int i = 0; i < kSize - 1; ++i)
            m_captions[i] = m_captions[i + 1];
        item = kSize - 1;
    } else if (neverUsed()) {
        m_captions[0] = folder;
        return;
    } else {
        // Entry 0 is always visible, so the search for the first hidden entry starts at 1 and
        // stops by entry 9.
        item = 1;
        while (m_visible[item])
            ++item;
        m_visible[item] = true;
    }
    m_captions[item] = folder;
    // A repeat of the entry before is hidden again. With A, B visible, recording B shows nothing
    // new.
    if (m_captions[item] == m_captions[item - 1])
        m_visible[item] = false;
}

std::optional<int> FolderHistory::backTarget(const QString& currentFolder) const {
    int last = kSize - 1;
    while (last >= 0 && !m_visible[last])
        --last;
    if (last < 0)
        return std::nullopt;
    // If the last visible entry is the current folder, back goes one earlier. With entries 0 to 3
    // visible and entry 3 current, the target is 2.
    const int target = m_captions[last] == currentFolder ? last - 1 : last;
    if (target < 0)
        return std::nullopt;
    return target;
}

void FolderHistory::hideAfter(int item) {
    for (int i = item + 1; i < kSize; ++i)
        m_visible[i] = false;
}

} // namespace pw::browser
