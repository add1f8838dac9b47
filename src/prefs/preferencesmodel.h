#pragma once

#include "core/appconfig.h"

#include <QStringList>

#include <array>

namespace pw::prefs {

// What the preference controls show, named after them. The preferences window binds to
// this; apply settings (mode 1) fills it from the settings record.
struct PreferencesModel {
    QString txtAVName;
    QString txtAVCmd;
    bool checkAutoPlay = false;
    bool checkOLECopyFile = false;
    bool checkWriteLog = false;
    bool checkRunMT = false;
    bool chkShowTips = false;
    bool obFSLScanPart = false; // obFSLScanALL is the other choice
    bool chkFileFindULCase = false;
    bool chkRightExit = false;
    bool chkOpenExe = false;
    QString txtSearchURL;
    bool chkShowFolderInfo = false;
    bool chkShowHiddenFiles = false;
    bool chkDOSShellClose = false;
    bool chkAutoSaveRenConfig = false;
    std::array<QStringList, 4> lstFileType;
    QStringList lstSBC;
    QStringList lstDBC;
    QStringList lstCHSInterpunction;
    QStringList lstENGInterpunction;
    QString txtOpenByOthersCmd;
    bool chkSaveWindowPlace = false;

    // The restore page: "全部选择" and the seven group boxes.
    bool chkReConfigsSel = false;
    std::array<bool, 7> chkReConfigs{};

    // Fills every control from the record; a flag counts as ticked only when it is -1.
    void fillFrom(const core::AppConfig& config);
    // "全部选择": every group box takes its state.
    void selectAllRestoreGroups(bool selected);
};

// One row per character, as the character tables are shown.
QStringList charactersAsRows(const QString& text);

} // namespace pw::prefs
