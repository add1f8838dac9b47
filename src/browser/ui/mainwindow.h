#pragma once

#include "browser/currentfilerecord.h"
#include "browser/drivelist.h"
#include "browser/folderbrowser.h"
#include "browser/titlemarquee.h"
#include "browser/ui/trashwindow.h"
#include "browser/ui/windowparts.h"
#include "common/prompts.h"
#include "common/shell.h"
#include "core/mainwindowaccess.h"

#include <QMainWindow>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QListView;
class QMenu;
class QStatusBar;
class QTabWidget;
class QToolButton;

namespace pw::core {
class AppSession;
class ProgressBox;
} // namespace pw::core
namespace pw::platform {
class FileSystem;
class VolumeService;
} // namespace pw::platform

namespace pw::prefs {
class FavouritesWindow;
}

namespace pw::browser {

class FileListView;
class MainMenus;
class VolumeActions;

// The main window, frmMain: drive, folder and file lists, the information panel, the menus,
// toolbar and key table. The browser's rules live in FolderBrowser; this window shows them.
// Its close request ends the program: whoever owns the run sets onCloseRequest.
class MainWindow : public QMainWindow, public core::MainWindowAccess, public WindowParts {
    Q_OBJECT
public:
    MainWindow(core::AppSession& session, common::UserPrompts& prompts, common::Shell& shell,
               QWidget* parent = nullptr);
    ~MainWindow() override;

    // MainWindowAccess
    QString currentFilePath() const override { return m_browser.currentFilePath(); }
    QPointF windowPositionTwips() const override;
    bool isWindowInFront() const override;
    void applySettings(core::ApplySettingsMode mode) override;
    QString openFolder() const override { return m_browser.openFolder(); }
    QStringList selectedNames() const override;
    bool goToFolder(const QString& path) override;
    void locateFile(const QString& path) override;

    // CommandHost: what the commands and windows of the other subsystems work with. A
    // subsystem binds its menu items with bindCommand and reads the window's state through
    // browser().
    core::AppSession& session() override { return m_session; }
    common::UserPrompts& prompts() override { return m_prompts; }
    common::Shell& shell() override { return m_shell; }
    core::ProgressBox& progressBox() override { return *m_progressBox; }
    void setProgressBox(core::ProgressBox* box) { m_progressBox = box; }
    platform::FileSystem& fileSystem() override { return *m_fileSystem; }
    void setFileSystem(platform::FileSystem* fileSystem) override { m_fileSystem = fileSystem; }
    core::JobQueue& jobs() override;
    // The system's disk service: its volumes join the drive list, mounted when chosen, and
    // the drive commands appear. Without one the list shows the mounted volumes alone.
    void setVolumeService(platform::VolumeService* service);
    // The drive list's lines, in order; its last line, "回收站", is none of them.
    const QList<DriveEntry>& driveEntries() const { return m_driveEntries; }
    // Opens (or raises) the view of the user's trashes.
    void showTrash();
    TrashWindow* trashWindow() const { return m_trashWindow; }
    // Gives the menu item (and its toolbar button and key) its command and enables it.
    void bindCommand(const QString& name, std::function<void()> handler) override;
    void refreshLists() override { applySettings(core::ApplySettingsMode::RefreshLists); }
    // The panel's pages: "FileFun0".."FileFun2", "fraFileInfo0".."2", "fraFileAttr0".."1".
    QWidget* panelPage(const QString& objectName) const override;
    FolderBrowser& browser() override { return m_browser; }
    QWidget* hostWindow() override { return this; }
    // The current-file record: the information panel fills it, commands and tools read it.
    const CurrentFileRecord& currentFile() const override { return m_currentFile; }
    void setCurrentFile(const CurrentFileRecord& record) override { m_currentFile = record; }
    // The folder list's highlighted entry (the open folder unless the user moved it).
    QString highlightedFolder() const override;
    // What the file commands name the mask window's answer.
    QString filePattern() const { return m_filePattern; }
    // Start-up's last word on the address, find and command boxes, the prompt panel and the
    // folder history.
    void fillFolderDefaults();
    // Runs a command of the key table or the menus by its name, as a key would.
    bool runCommand(const QString& name) override;
    QAction* command(const QString& name) const override;
    void setStatusText(const QString& text) override;
    QString statusText() const override;

    std::function<void()> onCloseRequest;
    // Mode 1 of apply settings: fills the preference controls.
    std::function<void()> onApplyPreferences;
    // Asks for a mask with the mask window; tests answer it themselves.
    std::function<QString(const QString& currentMask)> askFilePattern;

    static QSize designedSize();

signals:
    // The user clicked an entry of the folder list (the highlighted folder).
    void folderClicked(const QString& path);
    // The user picked a drive and the browser went there.
    void driveChosenByUser(const QString& root);

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildLayout();
    void buildToolbar();
    void fitToolbar();
    void buildToolStatusBar();
    void wireCommands();
    void wireNavigation();
    void wireSelection();
    void wireLaunchers();
    void on(const QString& name, std::function<void()> handler);

    void showFolder(const QString& folder);
    void highlightOpenFolder();
    void followDiskChanges();
    void syncDriveList(const QString& folder);
    void reloadDrives();
    void syncFolderHistoryMenu();
    void driveChosen(int index);
    void wireDrives();
    void volumesChanged();
    void showDriveCommands(bool available);
    void runDriveCommand(void (VolumeActions::*command)(const QString&, const QString&), int row);
    void showDriveMenu(int row, const QPoint& globalPos);
    void scanDesktopShares();
    void leaveForHome();
    void addressEntered();
    // Where the address box's text leads: see addressEntered.
    QString addressTarget(const QString& text) const;
    void showAddress(const QString& text, bool edited = false);
    void goOrReport(const std::function<bool(QString*)>& move);
    void showPopupAtButton(QMenu* menu, QWidget* button);
    void pickFilterCategory(int index);
    void askPatternAndFilter();
    void selectTypes(bool select);
    void selectionCommand(void (FolderBrowser::*command)());
    void copyToClipboard(const QString& text);
    void locateByName();
    void addBookmark();
    void showBookmarks();
    prefs::FavouritesWindow* bookmarks();
    void goToSpecialFolder(const QString& path);
    void openCurrentFile();
    void startCompanion(const QString& relativePath, bool reportFailure);
    void openInstalledDocument(const QString& relativePath);
    void askCustomTitle();
    void marqueeTick();

    core::AppSession& m_session;
    common::UserPrompts& m_prompts;
    common::Shell& m_shell;
    FolderBrowser m_browser;
    CurrentFileRecord m_currentFile;
    std::unique_ptr<MainMenus> m_menus;
    QComboBox* m_fileDrive = nullptr;
    QComboBox* m_cbDir = nullptr;
    QListView* m_fileDir = nullptr;
    FileListView* m_fileFile = nullptr;
    QTabWidget* m_tbsFileFun = nullptr;
    QTabWidget* m_tbsFileInfo = nullptr;
    QTabWidget* m_tbsFileAttr = nullptr;
    QComboBox* m_comboPattern = nullptr;
    QComboBox* m_cbCommand = nullptr;
    QComboBox* m_cbFileFind = nullptr;
    QLabel* m_promptPanel = nullptr;
    QLabel* m_statusLabel = nullptr;
    // Menu and key commands under way (one may run inside another's event loop).
    int m_commandsRunning = 0;
    QString m_highlightBeforeFollow;
    int m_fileScrollBeforeFollow = 0;
    QList<QToolButton*> m_folderButtons;
    QTimer m_tmrFNameTitle;
    TitleMarquee m_marquee;
    QString m_filePattern;
    QString m_driveRoot;
    QHash<QString, QString> m_lastFolderOnDrive;
    platform::VolumeService* m_volumes = nullptr;
    std::unique_ptr<VolumeActions> m_volumeActions;
    QList<DriveEntry> m_driveEntries;
    QMenu* m_driveMenu = nullptr;
    int m_driveMenuRow = -1; // the line the drive menu was opened on; -1 for the chosen one
    QString m_desktopSharesRoot;
    QStringList m_desktopShares;
    bool m_scanningShares = false;
    QPointer<prefs::FavouritesWindow> m_favourites;
    QPointer<TrashWindow> m_trashWindow;
    std::unique_ptr<core::ProgressBox> m_ownProgressBox;
    core::ProgressBox* m_progressBox = nullptr;
    platform::FileSystem* m_fileSystem = nullptr;
    bool m_closing = false;
    bool m_addressEdited = false; // the user changed the address box's text since it was filled
    // Commands of items that stay disabled in the menu: only their keys run them.
    QHash<QString, std::function<void()>> m_keyOnlyCommands;
};

} // namespace pw::browser
