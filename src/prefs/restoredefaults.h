#pragma once

#include "common/prompts.h"
#include "core/appsession.h"

#include <array>
#include <functional>

namespace pw::prefs {

enum RestoreGroup {
    GroupGeneral = 0,
    GroupScanList = 1,
    GroupHistories = 2,
    GroupLogs = 3,
    GroupRenameSchemes = 4,
    GroupBookmarks = 5,
    GroupNewFileTypes = 6,
};

// Puts the chosen groups of the program's state back to their initial contents.
class RestoreDefaults {
public:
    RestoreDefaults(core::AppSession& session, common::UserPrompts& prompts);

    // Apply settings, mode 1: the controls and the file list show the record again.
    std::function<void()> applySettings;
    // Progress 0 to 8 while running; -1 when the bar is hidden again.
    std::function<void(int)> progress;
    // The closing "设置还原成功!" box; off for the silent restore of a first start.
    bool announce = true;

    // Returns false when the user cancelled or typed a wrong password (nothing restored).
    bool run(const std::array<bool, 7>& groups, bool ask);

private:
    void report(int value) const;

    core::AppSession& m_session;
    common::UserPrompts& m_prompts;
};

} // namespace pw::prefs
