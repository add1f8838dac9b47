#pragma once

#include "appconfig.h"
#include "common/codepage.h"
#include "desktopsettings.h"
#include "installation.h"
#include "logwriter.h"
#include "newfiletypemodel.h"

#include <QStringListModel>

namespace pw::core {

class MainWindowAccess;

// The state of one run of the main program: the settings record, the lists that the
// windows show, the logs and the two run flags.
class AppSession {
public:
    AppSession(Installation installation, common::CodePage codePage);
    ~AppSession();
    AppSession(const AppSession&) = delete;
    AppSession& operator=(const AppSession&) = delete;

    const Installation& installation() const { return m_installation; }
    const common::CodePage& codePage() const { return m_codePage; }
    AppConfig& config() { return m_config; }
    DesktopSettings& desktop() { return m_desktop; }
    const DesktopSettings& desktop() const { return m_desktop; }
    const AppConfig& config() const { return m_config; }
    const LogWriter& log() const { return m_log; }

    // The lists are their models: the windows show these, nothing else holds a copy.
    QStringListModel& fileScanList() { return m_fileScanList; }
    QStringListModel& shellList() { return m_shellList; }
    QStringListModel& fileFindList() { return m_fileFindList; }
    QStringListModel& folderList() { return m_folderList; }
    NewFileTypeModel& newFileTypes() { return m_newFileTypes; }

    void setMainWindow(const MainWindowAccess* window) { m_mainWindow = window; }

    // Start-up load: list files (created when missing, with a log line), Config.cfg and
    // NewFileType.cfg (created empty when missing).
    void loadSettings();
    // Writes Config.cfg and, unless the record-only flag is set, the four list files.
    void saveSettings();
    // Written by the preferences dialog when it closes.
    bool saveNewFileTypes();

    // Set just before the start-up save: the next save writes Config.cfg alone.
    bool saveRecordOnly = false;
    // Set once defaults were restored: saves no longer capture the current file and
    // window position, and shutdown writes no closing log line.
    bool restoredInThisRun = false;

    static const QStringList& listFileNames();

private:
    QStringListModel* listModel(int index);
    // Replaces a file under Config atomically; a read-only one is left alone and logged.
    bool writeProgramFile(const QString& path, const QByteArray& content);

    Installation m_installation;
    common::CodePage m_codePage;
    AppConfig m_config;
    DesktopSettings m_desktop;
    LogWriter m_log;
    QStringListModel m_fileScanList;
    QStringListModel m_shellList;
    QStringListModel m_fileFindList;
    QStringListModel m_folderList;
    NewFileTypeModel m_newFileTypes;
    const MainWindowAccess* m_mainWindow = nullptr;
};

} // namespace pw::core
