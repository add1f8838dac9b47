#pragma once

#include "common/codepage.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <array>

namespace pw::core {

// Flags are 16-bit: -1 for true, 0 for false. Readers treat only -1 as true.
constexpr qint16 kTrue = -1;
constexpr qint16 kFalse = 0;
inline bool isOn(qint16 flag) {
    return flag == kTrue;
}
inline qint16 flagOf(bool on) {
    return on ? kTrue : kFalse;
}

// A window position of (-20000, -20000) twips means "none saved".
constexpr float kNoSavedPosition = -20000.0f;

// Every preference and persistent flag of the program. The member order is the order of
// the fields in Config.cfg; the names are the ones the preferences and the other windows use.
struct AppConfig {
    QString AVCommand;
    qint16 AutoPlay = kFalse;
    QString StartPassword;
    qint16 OLECopyFile = kFalse;
    qint16 WriteLog = kFalse;
    qint16 RunMT = kFalse;
    QString SBCChars;
    QString DBCChars;
    QString CHSInterpunction;
    QString ENGInterpunction;
    qint16 ShowTips = kFalse;
    qint16 FSLScanPart = kFalse;
    qint16 FileFindULCase = kFalse;
    qint16 RightExitCheck = kFalse;
    qint16 RightExit = kFalse;
    QString LastFile;
    qint16 OpenExe = kFalse;
    QString SearchURL;
    std::array<QString, 4> FileTypes;
    qint16 ShowFolderInfo = kFalse;
    qint16 ShowHiddenFiles = kFalse;
    qint16 DOSShellClose = kFalse;
    qint16 AutoSaveRenConfig = kFalse;
    QString OpenByOthersCmd;
    qint16 SaveWindowPlace = kFalse;
    float WindowLeft = 0.0f;
    float WindowTop = 0.0f;

    // What a missing or empty Config.cfg yields: empty texts, false flags, zero coordinates.
    static AppConfig empty() { return {}; }
    // The values the restore of the general options writes.
    static AppConfig defaults();

    // The antivirus path and its argument template, split at the first "|".
    QString antivirusProgram() const;
    QString antivirusArguments() const;

    bool operator==(const AppConfig&) const = default;
};

// The default search page; "%keyword" stands where the search term goes.
extern const char* const kDefaultSearchUrl;

// The character tables of the text conversion tool: position i of one string pairs with
// position i of its partner.
QString defaultDbcChars();
QString defaultSbcChars();
QString defaultChsInterpunction();
QString defaultEngInterpunction();

// Config.cfg: the fields back to back, no header, no padding.
QByteArray serializeConfig(const AppConfig& config, const common::CodePage& codePage);
// Reads as many fields as the data holds; the rest keep their empty values.
AppConfig deserializeConfig(QIODevice& device, const common::CodePage& codePage);
AppConfig deserializeConfig(const QByteArray& bytes, const common::CodePage& codePage);
// Config.cfg at start-up: read only when it is a regular file (a FIFO planted under its name
// would hold up the start for ever); an unreadable file gives the empty record and a line in
// the software log. The fields themselves bound the read (under 1 MiB).
AppConfig loadConfigFile(const QString& path, const common::CodePage& codePage);

} // namespace pw::core
