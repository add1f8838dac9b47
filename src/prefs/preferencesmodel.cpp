/*
 * Moves settings between the settings record and the PreferencesModel fields the preferences
 * window binds to. fillFrom copies the record in when the window opens, and takeOverOnClose writes
 * the edited lists back, refusing when the paired character tables differ in length. Character
 * tables are held as one row per character and joined back with no separator, and file type lists
 * are split and joined on ';'. changeStartPassword runs the password dialogue through the prompts
 * and stores a hash.
 */
#include "preferencesmodel.h"

#include "core/startuppassword.h"

namespace pw::prefs {

using core::isOn;

namespace {

// Truncates the longer list to the shorter one's length; for example, lists of 5 and 3 rows both
// end with 3.
void cutToPartner(QStringList& a, QStringList& b) {
    const qsizetype rows = std::min(a.size(), b.size());
    a.resize(rows);
    b.resize(rows);
}

} // namespace

QStringList charactersAsRows(const QString& text) {
    QStringList rows;
    // Going through UCS-4 keeps a character outside the basic plane, stored as a surrogate pair,
    // in one row instead of two halves.
    for (const char32_t c : text.toUcs4())
        rows.append(QString::fromUcs4(&c, 1));
    return rows;
}

void PreferencesModel::fillFrom(const core::AppConfig& config) {
    checkAutoPlay = isOn(config.AutoPlay);
    txtAVName = config.antivirusProgram();
    txtAVCmd = config.antivirusArguments();
    checkOLECopyFile = isOn(config.OLECopyFile);
    checkWriteLog = isOn(config.WriteLog);
    checkRunMT = isOn(config.RunMT);
    chkShowTips = isOn(config.ShowTips);
    obFSLScanPart = isOn(config.FSLScanPart);
    chkFileFindULCase = isOn(config.FileFindULCase);
    chkRightExit = isOn(config.RightExitCheck);
    chkOpenExe = isOn(config.OpenExe);
    txtSearchURL = config.SearchURL;
    chkShowFolderInfo = isOn(config.ShowFolderInfo);
    chkShowHiddenFiles = isOn(config.ShowHiddenFiles);
    chkDOSShellClose = isOn(config.DOSShellClose);
    chkAutoSaveRenConfig = isOn(config.AutoSaveRenConfig);
    for (size_t k = 0; k < lstFileType.size(); ++k)
        lstFileType[k] =
            config.FileTypes[k].isEmpty() ? QStringList() : config.FileTypes[k].split(QLatin1Char(';'));
    lstSBC = charactersAsRows(config.SBCChars);
    lstDBC = charactersAsRows(config.DBCChars);
    lstCHSInterpunction = charactersAsRows(config.CHSInterpunction);
    lstENGInterpunction = charactersAsRows(config.ENGInterpunction);
    cutToPartner(lstSBC, lstDBC);
    cutToPartner(lstCHSInterpunction, lstENGInterpunction);
    txtOpenByOthersCmd = config.OpenByOthersCmd;
    chkSaveWindowPlace = isOn(config.SaveWindowPlace);
}

bool PreferencesModel::pairsMatch() const {
    return lstSBC.size() == lstDBC.size() && lstCHSInterpunction.size() == lstENGInterpunction.size();
}

bool PreferencesModel::takeOverOnClose(core::AppConfig& config) const {
    config.SearchURL = txtSearchURL;
    config.OpenByOthersCmd = txtOpenByOthersCmd;
    // Program and arguments are stored as one value joined by '|'.
    config.AVCommand = txtAVName + QLatin1Char('|') + txtAVCmd;
    if (!pairsMatch())
        return false;
    for (size_t k = 0; k < lstFileType.size(); ++k)
        config.FileTypes[k] = lstFileType[k].join(QLatin1Char(';'));
    // Joining with no separator undoes charactersAsRows.
    config.SBCChars = lstSBC.join(QString());
    config.DBCChars = lstDBC.join(QString());
    config.CHSInterpunction = lstCHSInterpunction.join(QString());
    config.ENGInterpunction = lstENGInterpunction.join(QString());
    return true;
}

bool changeStartPassword(core::AppConfig& config, common::UserPrompts& prompts) {
    const QString title = QStringLiteral("启动密码设置");
    if (!config.StartPassword.isEmpty()) {
        const QString old =
            prompts.input(title, QStringLiteral("请输入旧密码:"), QString(), true).value_or(QString());
        if (!core::startuppassword::matches(config.StartPassword, old)) {
            prompts.message(QStringLiteral("错误"), QStringLiteral("旧密码错误!"),
                            common::MessageIcon::Critical);
            return false;
        }
    }
    const QString typed =
        prompts.input(title, QStringLiteral("请输入新密码:\n不输入或取消为取消密码."), QString(), true)
            .value_or(QString());
    if (typed.isEmpty()) {
        // Only a password that existed counts as a change; clearing an empty one returns false.
        const bool changed = !config.StartPassword.isEmpty();
        config.StartPassword.clear();
        return changed;
    }
    const QString again =
        prompts.input(title, QStringLiteral("请再次输入新密码:"), QString(), true).value_or(QString());
    if (again != typed) {
        prompts.message(QStringLiteral("错误"), QStringLiteral("两次输入的密码不一致,密码没有改变!"),
                        common::MessageIcon::Critical);
        return false;
    }
    // Only the hash is stored, never the typed text.
    config.StartPassword = core::startuppassword::hash(typed);
    return true;
}

void PreferencesModel::selectAllRestoreGroups(bool selected) {
    chkReConfigsSel = selected;
    chkReConfigs.fill(selected);
}

} // namespace pw::prefs
