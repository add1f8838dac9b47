#include "preferencesmodel.h"

namespace pw::prefs {

using core::isOn;

QStringList charactersAsRows(const QString& text) {
    QStringList rows;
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
        lstFileType[k] = config.FileTypes[k].split(QLatin1Char(';'));
    lstSBC = charactersAsRows(config.SBCChars);
    lstDBC = charactersAsRows(config.DBCChars);
    lstCHSInterpunction = charactersAsRows(config.CHSInterpunction);
    lstENGInterpunction = charactersAsRows(config.ENGInterpunction);
    txtOpenByOthersCmd = config.OpenByOthersCmd;
    chkSaveWindowPlace = isOn(config.SaveWindowPlace);
}

void PreferencesModel::selectAllRestoreGroups(bool selected) {
    chkReConfigsSel = selected;
    chkReConfigs.fill(selected);
}

} // namespace pw::prefs
