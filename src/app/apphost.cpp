/*
 * Builds the main window and its command sets, and keeps the splash, the options window and the
 * shared session, prompts and shell that every window is given. A typical order is showSplash,
 * setSplashStatus for each boot step, loadWindows, refreshLists, showMainWindow and closeSplash.
 * Every method that goes through m_mainWindow or m_options needs loadWindows to have run first.
 * The window and preference hooks call back into this host: closing runs the shutdown and then
 * onShutdownFinished, and the preference commands open m_options. Window sizes and positions are
 * passed in twips and converted to pixels at this boundary.
 */
#include "apphost.h"
#include "outsidepaths.h"
#include "windowactivation.h"

#include "browser/ui/fileinfopanel.h"
#include "browser/ui/mainwindow.h"
#include "common/ui/buttonfocus.h"
#include "core/platform/volumes.h"
#include "core/ui/infobox.h"
#include "core/ui/jobrunner.h"
#include "fileops/ui/archivecommands.h"
#include "fileops/ui/attributepages.h"
#include "fileops/ui/createcommands.h"
#include "fileops/ui/filecommandsui.h"
#include "history/ui/undohistorywindow.h"
#include "prefs/restoredefaults.h"
#include "prefs/ui/aboutwindow.h"
#include "prefs/ui/donatewindow.h"
#include "prefs/ui/optionswindow.h"
#include "prefs/ui/senderrorinfowindow.h"
#include "prefs/ui/tipswindow.h"
#include "rename/ui/renamecommands.h"
#include "tools/ui/extensionlookupwindow.h"
#include "tools/ui/filetoolcommands.h"
#include "tools/ui/textfiletools.h"
#include "viewer/ui/findcommands.h"
#include "viewer/ui/viewercommands.h"

#include <QApplication>
#include <QScreen>

namespace pw::app {

AppHost::AppHost(core::AppSession& session, common::UserPrompts& prompts, common::Shell& shell)
    : m_session(session), m_prompts(prompts), m_shell(shell) {
    common::showButtonFocus();
}

AppHost::~AppHost() = default;

void AppHost::showSplash() {
    m_splash = new prefs::AboutWindow(m_session.installation().installFolder(), m_session.codePage(), false);
    m_splash->showAsSplash();
}

void AppHost::setSplashStatus(const QString& text) {
    if (m_splash)
        m_splash->setBootInfo(text);
    // Events are processed so the splash repaints with the new text before the next boot step
    // takes the thread.
    QApplication::processEvents();
}

void AppHost::loadWindows() {
    m_mainWindow = std::make_unique<browser::MainWindow>(m_session, m_prompts, m_shell);
    // The session learns of the window before any command set is installed on it.
    m_session.setMainWindow(m_mainWindow.get());
    // The volume service is attached only if one was set before this call. It is not started here
    // but in the first refreshLists.
    if (m_volumes)
        m_mainWindow->setVolumeService(m_volumes);
    history::installUndoCommands(*m_mainWindow);
    fileops::installFileCommands(*m_mainWindow);
    fileops::installArchiveCommands(*m_mainWindow);
    tools::installFileToolCommands(*m_mainWindow);
    tools::installSplitJoinAndTextTools(*m_mainWindow);
    tools::installExtensionLookup(*m_mainWindow);
    viewer::ViewerCommands* viewerCommands = viewer::installViewerCommands(*m_mainWindow);
    // The file information panel must exist before the attribute pages and rename commands, which
    // both take it.
    browser::FileInfoPanel* fileInfo = browser::installFileInformation(*m_mainWindow);
    fileops::installAttributePages(*m_mainWindow, *fileInfo);
    rename::installRenameCommands(*m_mainWindow, &fileInfo->mediaTags());
    // The options window is made a child of the main window. It must exist before
    // bindPreferenceCommands and the preference hooks below, since their handlers use m_options.
    m_options = new prefs::OptionsWindow(m_session, m_prompts, m_shell, *m_mainWindow, m_mainWindow.get());
    m_mainWindow->onApplyPreferences = [this] { m_options->fillFromSettings(); };
    bindPreferenceCommands();
    fileops::CreateCommands* createCommands = fileops::installCreateCommands(*m_mainWindow);
    createCommands->showPreferencesPage = [this](const QString&) {
        m_options->showModalAt(prefs::OptionsPage::NewFileTypes);
    };
    viewer::installFindCommands(*m_mainWindow);
    viewerCommands->showPreferencesPage = [this](const QString& page) {
        m_options->selectPage(page);
        m_options->showModal();
    };
    m_mainWindow->onCloseRequest = [this] {
        // Shutdown runs with this host, and onShutdownFinished is called afterwards only if it was
        // set.
        core::runShutdown(m_session, *this);
        if (onShutdownFinished)
            onShutdownFinished();
    };
}

bool AppHost::holdClose(bool bySignal) {
    // Returns false until loadWindows has made the main window, so nothing holds the close then.
    return m_mainWindow && core::holdCloseForJobs(m_mainWindow.get(), m_prompts, bySignal);
}

void AppHost::showErrorReport() {
    prefs::SendErrorInfoWindow window(m_session.log().softwareLogPath(), m_shell);
    window.exec();
}

void AppHost::refreshLists() {
    // Asked once the log folder exists (its absence is logged) and before the window shows,
    // so that the volumes are listed as it appears.
    if (m_volumes && !m_volumesStarted) {
        // The flag makes the volume service start only on the first of possibly many refreshes.
        m_volumesStarted = true;
        m_volumes->start();
    }
    m_mainWindow->applySettings(core::ApplySettingsMode::RefreshLists);
}

void AppHost::applySettings() {
    m_mainWindow->applySettings(core::ApplySettingsMode::Preferences);
}

void AppHost::locate(const QString& path) {
    m_mainWindow->locateFile(path);
}

void AppHost::openPaths(const QStringList& paths) {
    openOutsidePaths(*m_mainWindow, paths);
}

void AppHost::bringToFront() {
    bringWindowToFront(m_mainWindow.get());
}

void AppHost::fillFolderDefaults() {
    m_mainWindow->fillFolderDefaults();
}

void AppHost::closeSplash() {
    // Pending events are processed before the splash closes.
    QApplication::processEvents();
    if (m_splash)
        m_splash->close();
}

void AppHost::showMainWindow() {
    const QRect screen = QApplication::primaryScreen()->availableGeometry();
    // The window's centre is placed on the centre of the primary screen's free area. For a free
    // area of (0,0,1920,1040) and a 1100×720 window, the centres are (959,519) and (549,359), so
    // the window's corner goes to (410,160).
    m_mainWindow->move(screen.center() - m_mainWindow->rect().center());
    m_mainWindow->show();
}

QSize AppHost::screenSizeTwips() const {
    // This takes the full screen size, not the free area used when placing the window.
    const QSize pixels = QApplication::primaryScreen()->size();
    return {int(core::pixelsToTwips(pixels.width())), int(core::pixelsToTwips(pixels.height()))};
}

QSize AppHost::mainWindowSizeTwips() const {
    // The frame geometry includes the window frame, unlike the client area placed by
    // moveMainWindowTwips.
    const QSize pixels = m_mainWindow->frameGeometry().size();
    return {int(core::pixelsToTwips(pixels.width())), int(core::pixelsToTwips(pixels.height()))};
}

void AppHost::moveMainWindowTwips(const QPoint& topLeft) {
    // Places the client area, the edge that shutdown saves.
    m_mainWindow->setGeometry(QRect(
        QPoint(core::twipsToPixels(topLeft.x()), core::twipsToPixels(topLeft.y())), m_mainWindow->size()));
}

prefs::PreferencesModel& AppHost::preferences() {
    // Valid only after loadWindows has created m_options.
    return m_options->model();
}

prefs::OptionsWindow* AppHost::optionsWindow() const {
    return m_options;
}

void AppHost::bindPreferenceCommands() {
    browser::MainWindow& window = *m_mainWindow;
    window.bindCommand(QStringLiteral("mnuOptionsOptions"), [this] { m_options->showModal(); });
    window.bindCommand(QStringLiteral("mnuOptionsRe"),
                       [this] { m_options->showModalAt(prefs::OptionsPage::Restore); });
    window.bindCommand(QStringLiteral("mnuTips"), [this] { showTips(); });
    window.bindCommand(QStringLiteral("mnuHelpAbout"), [this] {
        auto* about = new prefs::AboutWindow(m_session.installation().installFolder(), m_session.codePage(),
                                             m_mainWindow->isWindowInFront(), m_mainWindow.get());
        about->prepareAbout(m_prompts, m_shell);
        about->exec();
    });
    window.bindCommand(QStringLiteral("mnuHelpDonate"), [this] {
        // The donate window is non-modal and is deleted when closed. It stays on top only while
        // the main window is in front.
        auto* donate = new prefs::DonateWindow(m_prompts, m_shell, m_mainWindow.get());
        donate->setAttribute(Qt::WA_DeleteOnClose);
        core::setWindowOnTop(donate, m_mainWindow->isWindowInFront());
        donate->show();
    });
}

void AppHost::showTips() {
    // The tips window lives on the stack for the length of its modal exec.
    prefs::TipsWindow tips(m_session, m_shell, m_mainWindow.get());
    core::setWindowOnTop(&tips, m_mainWindow->isWindowInFront());
    tips.exec();
}

void AppHost::restoreDefaultsAfterLostConfig() {
    // Every restore group is ticked, so the restore covers them all without asking.
    m_options->setRestoreGroupsTicked(true);
    m_options->restoreDefaults(/*ask=*/false);
    // The preferences window writes the new-file types when the user closes it; after a
    // lost configuration it may never be opened, so keep the restored types now.
    m_session.saveNewFileTypes();
}

void AppHost::restoreDefaultsAtFirstStart() {
    m_options->setRestoreGroupsTicked(true);
    // The logs hold only this start's lines, which say what it created: keep them.
    m_options->setRestoreGroupTicked(prefs::GroupLogs, false);
    m_options->restoreDefaults(/*ask=*/false, /*announce=*/false);
    // Every group is ticked again, so the logs group stays unticked only for this one restore.
    m_options->setRestoreGroupsTicked(true);
    m_session.saveNewFileTypes();
}

void AppHost::showExitProgress() {
    // If the main window does not exist, the box is not kept on top.
    const bool onTop = m_mainWindow && m_mainWindow->isWindowInFront();
    core::showInfoBox(QStringLiteral("正在退出..."), QStringLiteral("退出软件"), false, 0, m_mainWindow.get(),
                      onTop);
    // Events are processed so the box paints before the shutdown work holds the thread.
    QApplication::processEvents();
}

} // namespace pw::app
