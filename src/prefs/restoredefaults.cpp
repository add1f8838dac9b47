/*
 * Restores the ticked groups of the session's state in a fixed order: settings record, scan list,
 * histories, log files, rename schemes, bookmarks and new-file types. Progress goes out through
 * the progress callback after each group. The window is then told to re-read the record through
 * applySettings, and the session is marked as restored in this run. Only the general group asks
 * for the password, and it is handled first, so a wrong one stops the run before anything changes.
 */
#include "restoredefaults.h"

#include "core/logwriter.h"
#include "core/startuppassword.h"

namespace pw::prefs {

using common::MessageIcon;

RestoreDefaults::RestoreDefaults(core::AppSession& session, common::UserPrompts& prompts)
    : m_session(session), m_prompts(prompts) {}

void RestoreDefaults::report(int value) const {
    // The callback is optional; an empty one is skipped.
    if (progress)
        progress(value);
}

bool RestoreDefaults::run(const std::array<bool, 7>& groups, bool ask) {
    const QString title = QStringLiteral("还原设置");
    // Cancelling here returns before report(0), so the progress bar never appears.
    if (ask && m_prompts.message(title, QStringLiteral("确定要还原设置吗?"), MessageIcon::Question,
                                 common::MessageButtons::OkCancel) != common::MessageAnswer::Ok)
        return false;
    report(0);

    core::AppConfig& config = m_session.config();
    if (groups[GroupGeneral]) {
        if (!config.StartPassword.isEmpty()) {
            const QString typed =
                m_prompts
                    .input(title, QStringLiteral("请输入密码:\n因为还原设置会还原启动密码信息."), QString(),
                           true)
                    .value_or(QString());
            if (!core::startuppassword::matches(config.StartPassword, typed)) {
                m_prompts.message(title, QStringLiteral("密码错误!"), MessageIcon::Critical);
                // Hides the bar again before giving up.
                report(-1);
                return false;
            }
        }
        // The run is still in progress: the file must keep saying so until shutdown,
        // or a crash after "save now" would go unnoticed at the next start.
        const qint16 runInProgress = config.RightExit;
        config = core::AppConfig::defaults();
        config.RightExit = runInProgress;
        m_session.desktop() = core::DesktopSettings();
    }
    report(1);
    if (groups[GroupScanList])
        m_session.fileScanList().setStringList({});
    report(2);
    if (groups[GroupHistories]) {
        m_session.shellList().setStringList({});
        m_session.fileFindList().setStringList({});
        m_session.folderList().setStringList({});
    }
    report(3);
    if (groups[GroupLogs]) {
        core::emptyFile(m_session.log().fileLogPath());
        core::emptyFile(m_session.log().softwareLogPath());
    }
    report(4);
    if (groups[GroupRenameSchemes])
        core::emptyFile(m_session.installation().configPath(QStringLiteral("ReFileName.cfg")));
    report(5);
    if (groups[GroupBookmarks])
        core::emptyFile(m_session.installation().configPath(QStringLiteral("Favourites.fdv")));
    report(6);
    if (groups[GroupNewFileTypes])
        m_session.newFileTypes().setTypes(core::defaultNewFileTypes());
    report(7);

    // Also optional; when unset the window is not told to re-read the record.
    if (applySettings)
        applySettings();
    // Set even when no group was ticked.
    m_session.restoredInThisRun = true;
    report(8);
    if (announce)
        m_prompts.message(title, QStringLiteral("设置还原成功!"), MessageIcon::Information);
    report(-1);
    return true;
}

} // namespace pw::prefs
