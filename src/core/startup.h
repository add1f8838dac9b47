#pragma once

#include "appsession.h"
#include "common/instanceguard.h"
#include "common/prompts.h"

#include <QPoint>
#include <QSize>
#include <QString>

#include <optional>

namespace pw::core {

// The windows that start-up and shutdown drive. The program's own windows implement it;
// tests use a recording fake.
class StartupHost {
public:
    virtual ~StartupHost() = default;

    virtual void showSplash() = 0;
    // Also lets pending window events run, so the splash repaints.
    virtual void setSplashStatus(const QString& text) = 0;
    // Loads the main window and the preferences window without showing them.
    virtual void loadWindows() = 0;
    // The error report after an improper exit, shown modally.
    virtual void showErrorReport() = 0;
    // Apply settings: mode 0 refreshes the lists, mode 1 fills the preference controls.
    virtual void refreshLists() = 0;
    virtual void applySettings() = 0;
    // Opens the file's folder and selects the file.
    virtual void locate(const QString& path) = 0;
    // Opens what the command line named; the first path is the one shown.
    virtual void openPaths(const QStringList& paths) { locate(paths.first()); }
    // Gives the address box, the command prompt and the folder history their first texts.
    virtual void fillFolderDefaults() = 0;
    virtual void closeSplash() = 0;
    virtual void showMainWindow() = 0;
    virtual QSize screenSizeTwips() const = 0;
    virtual QSize mainWindowSizeTwips() const = 0;
    virtual void moveMainWindowTwips(const QPoint& topLeft) = 0;
    virtual void showTips() = 0;
    // Ticks every restore group and restores the defaults without asking first.
    virtual void restoreDefaultsAfterLostConfig() = 0;
    // The same restore at the first start of a fresh installation, without any box.
    virtual void restoreDefaultsAtFirstStart() = 0;
    // Shutdown: the progress box "正在退出...".
    virtual void showExitProgress() = 0;
};

enum class StartupOutcome { Running, Exit };

// Where a saved window position puts the main window, or nothing when no position is
// saved or saving positions is off.
std::optional<QPoint> savedWindowPlacement(const AppConfig& config, const QSize& screenTwips,
                                           const QSize& windowTwips);

class StartupSequence {
public:
    StartupSequence(AppSession& session, common::InstanceGuard& instances, common::UserPrompts& prompts,
                    StartupHost& host);

    // paths: what the command line named, see app::commandLineTargets.
    StartupOutcome run(const QStringList& paths);
    bool configFolderWasMissing() const { return m_configFolderMissing; }
    // None of Config, Log and Temp existed: a fresh installation or a fresh per-user state folder.
    bool firstStart() const { return m_firstStart; }

private:
    void status(const QString& text);
    void createStateFolders();
    void createScratchFiles();
    bool passesPassword();
    void checkPreviousExit();
    void placeMainWindow();

    AppSession& m_session;
    common::InstanceGuard& m_instances;
    common::UserPrompts& m_prompts;
    StartupHost& m_host;
    bool m_configFolderMissing = false;
    bool m_firstStart = false;
};

// The scratch files under Temp, created at start-up and deleted at shutdown.
const QStringList& scratchFileNames();

// Close request of the main window: marks the run as properly ended, saves, cleans up.
void runShutdown(AppSession& session, StartupHost& host);

} // namespace pw::core
