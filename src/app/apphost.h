#pragma once

#include "common/prompts.h"
#include "common/shell.h"
#include "core/appsession.h"
#include "core/startup.h"
#include "prefs/preferencesmodel.h"

#include <QCoreApplication>
#include <QPointer>

#include <functional>

#include <memory>

namespace pw::browser {
class MainWindow;
}
namespace pw::platform {
class VolumeService;
}
namespace pw::prefs {
class AboutWindow;
class OptionsWindow;
} // namespace pw::prefs

namespace pw::app {

// The program's windows as start-up and shutdown see them.
class AppHost : public core::StartupHost {
public:
    AppHost(core::AppSession& session, common::UserPrompts& prompts, common::Shell& shell);
    ~AppHost() override;
    // The disk service whose volumes the drive list shows; asked when the lists first fill.
    void setVolumeService(platform::VolumeService* service) { m_volumes = service; }

    void showSplash() override;
    void setSplashStatus(const QString& text) override;
    void loadWindows() override;
    void showErrorReport() override;
    void refreshLists() override;
    void applySettings() override;
    void locate(const QString& path) override;
    void openPaths(const QStringList& paths) override;
    // Shows the main window in front, restored when minimised, and gives it the focus.
    void bringToFront();
    void fillFolderDefaults() override;
    void closeSplash() override;
    void showMainWindow() override;
    QSize screenSizeTwips() const override;
    QSize mainWindowSizeTwips() const override;
    void moveMainWindowTwips(const QPoint& topLeft) override;
    void showTips() override;
    void restoreDefaultsAfterLostConfig() override;
    void restoreDefaultsAtFirstStart() override;
    void showExitProgress() override;

    // Whether the main window's close waits for running work to stop (see
    // core::holdCloseForJobs); the close signals ask it.
    bool holdClose(bool bySignal);

    // Runs once the shutdown has saved everything; ends the program by default.
    std::function<void()> onShutdownFinished = [] { QCoreApplication::quit(); };

    browser::MainWindow* mainWindow() const { return m_mainWindow.get(); }
    prefs::PreferencesModel& preferences();
    prefs::OptionsWindow* optionsWindow() const;

private:
    core::AppSession& m_session;
    common::UserPrompts& m_prompts;
    common::Shell& m_shell;
    QPointer<prefs::AboutWindow> m_splash;
    platform::VolumeService* m_volumes = nullptr;
    bool m_volumesStarted = false;
    void bindPreferenceCommands();

    std::unique_ptr<browser::MainWindow> m_mainWindow;
    // Loaded with the main window, owned by it, and only hidden between openings.
    QPointer<prefs::OptionsWindow> m_options;
};

} // namespace pw::app
