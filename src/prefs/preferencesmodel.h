#pragma once

#include "common/prompts.h"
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
    // An empty type list gives no rows (an empty row would match every name without an
    // extension), and a damaged record whose partner tables differ in length is cut to the
    // shorter, so the dialog can always be closed.
    void fillFrom(const core::AppConfig& config);
    // Both character tables have a partner for every row.
    bool pairsMatch() const;
    // Closing: the search address, the "open with" arguments and the antivirus command are
    // taken whatever happens; the type lists and character tables only when the pairs
    // match. Returns false (and keeps the dialog open) when they do not.
    bool takeOverOnClose(core::AppConfig& config) const;
    // "全部选择": every group box takes its state.
    void selectAllRestoreGroups(bool selected);
};

// "设置启动密码(*)": the old password first (when one is set), then the new one twice, so a
// typo in hidden input cannot lock the user out. An empty answer or cancel removes the
// password. Returns true when the stored value changed.
bool changeStartPassword(core::AppConfig& config, common::UserPrompts& prompts);

// One row per character, as the character tables are shown.
QStringList charactersAsRows(const QString& text);

} // namespace pw::prefs
