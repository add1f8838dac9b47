// The drive list: the mounted volumes, the disk service's volumes and the desktop's network
// shares, and the commands that mount, unmount, eject and power them off.

#include "browser/volumeactions.h"
#include "common/filenames.h"
#include "core/platform/filesystem.h"
#include "core/platform/volumes.h"
#include "mainmenus.h"
#include "mainwindow.h"
#include "trashwindow.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFutureWatcher>
#include <QLabel>
#include <QMenu>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QtConcurrent/QtConcurrentRun>

namespace pw::browser {

namespace {

// wireDrives adds these actions to the drive menu and showDriveCommands shows or hides all three
// together, so each name must be a known command.
const char* const kDriveCommands[] = {"mnuFileUnmount", "mnuFileEject", "mnuFilePowerOff"};

// Index of the first entry whose root matches exactly, or -1 for an empty root or no match; -1
// leaves the box with no current item, and the trash row is never returned.
int rowOfRoot(const QList<DriveEntry>& entries, const QString& root) {
    if (root.isEmpty())
        return -1;
    for (int row = 0; row < entries.size(); ++row)
        if (entries.at(row).root == root)
            return row;
    return -1;
}

// Result of one scan: an empty root means no such mount was found, with no folders;
// scanDesktopShares compares both fields to decide whether to rebuild the list.
struct DesktopShares {
    QString root;
    QStringList folders;
};

// The desktop's network mounts are folders of one FUSE mount in the user's runtime folder.
// Reading it asks the desktop's daemon, so it is done away from the window.
DesktopShares findDesktopShares() {
    DesktopShares shares;
    // Only the first mounted volume of this type is taken; any others are ignored.
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        if (volume.fileSystemType() == "fuse.gvfsd-fuse") {
            shares.root = volume.rootPath();
            break;
        }
    }
    if (!shares.root.isEmpty())
        shares.folders = QDir(shares.root).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    return shares;
}

} // namespace

// Starts with the commands hidden until a volume service reports itself available, and routes both
// the closed box and its open list to showDriveMenu.
void MainWindow::wireDrives() {
    m_driveMenu = new QMenu(this);
    m_driveMenu->setObjectName(QStringLiteral("mnuDriveCtrl"));
    for (const char* name : kDriveCommands)
        m_driveMenu->addAction(command(QString::fromLatin1(name)));
    showDriveCommands(false);

    // Each handler reads m_driveMenuRow when triggered: the clicked row while the drive menu is
    // open, otherwise -1, which runDriveCommand turns into the box's current row.
    on(QStringLiteral("mnuFileUnmount"),
       [this] { runDriveCommand(&VolumeActions::unmount, m_driveMenuRow); });
    on(QStringLiteral("mnuFileEject"), [this] { runDriveCommand(&VolumeActions::eject, m_driveMenuRow); });
    on(QStringLiteral("mnuFilePowerOff"),
       [this] { runDriveCommand(&VolumeActions::powerOff, m_driveMenuRow); });

    // On the closed box the menu is for the chosen drive, in its open list for the line clicked.
    m_fileDrive->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_fileDrive, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { showDriveMenu(-1, m_fileDrive->mapToGlobal(pos)); });
    QAbstractItemView* list = m_fileDrive->view();
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(list, &QWidget::customContextMenuRequested, this, [this, list](const QPoint& pos) {
        const QModelIndex index = list->indexAt(pos);
        if (index.isValid())
            showDriveMenu(index.row(), list->viewport()->mapToGlobal(pos));
    });
}

// Drops the old service's signals and VolumeActions first; a null service leaves no VolumeActions,
// so drive commands and opening unmounted volumes then do nothing.
void MainWindow::setVolumeService(platform::VolumeService* service) {
    if (m_volumes)
        disconnect(m_volumes, nullptr, this, nullptr);
    m_volumes = service;
    m_volumeActions.reset();
    if (service) {
        VolumeActions::Host host;
        host.openFolder = [this] { return m_browser.openFolder(); };
        host.leaveForHome = [this] { leaveForHome(); };
        // After a volume is mounted: the list is rebuilt first so the new root has a row, then the
        // browser goes there and driveChosenByUser is emitted.
        host.openRoot = [this](const QString& root) {
            reloadDrives();
            goOrReport([this, root](QString* error) { return m_browser.goToFolder(root, error); });
            emit driveChosenByUser(root);
        };
        host.showStatus = [this](const QString& text) { setStatusText(text); };
        m_volumeActions = std::make_unique<VolumeActions>(*service, m_prompts, std::move(host));
        connect(service, &platform::VolumeService::volumesChanged, this, &MainWindow::volumesChanged);
        connect(service, &platform::VolumeService::availabilityChanged, this, &MainWindow::showDriveCommands);
    }
    // False without a service, so the commands stay hidden; later changes arrive through
    // availabilityChanged.
    showDriveCommands(service && service->isAvailable());
    volumesChanged();
}

void MainWindow::showDriveCommands(bool available) {
    for (const char* name : kDriveCommands)
        command(QString::fromLatin1(name))->setVisible(available);
}

void MainWindow::showDriveMenu(int row, const QPoint& globalPos) {
    if (!m_volumes || !m_volumes->isAvailable())
        return;
    // exec blocks while a chosen command runs inside it, so the row holds only for that span;
    // resetting to -1 makes later main-menu triggers act on the current drive.
    m_driveMenuRow = row;
    m_driveMenu->exec(globalPos);
    m_driveMenuRow = -1;
}

// commandOf is a member pointer, so one body serves unmount, eject and power-off; row -1 means the
// box's current row.
void MainWindow::runDriveCommand(void (VolumeActions::*commandOf)(const QString&, const QString&), int row) {
    if (!m_volumeActions)
        return;
    if (row < 0)
        row = m_fileDrive->currentIndex();
    // The trash row at index m_driveEntries.size() and an empty box's -1 both stop here.
    if (row < 0 || row >= m_driveEntries.size())
        return;
    const DriveEntry entry = m_driveEntries.at(row);
    ((*m_volumeActions).*commandOf)(entry.volumeId, entry.name);
}

void MainWindow::reloadDrives() {
    // The box emits no index changes while it is cleared, refilled and reselected.
    const QSignalBlocker blocker(m_fileDrive);
    m_driveEntries = browser::driveEntries(m_fileSystem->drives(),
                                           m_volumes ? m_volumes->volumes() : QList<platform::Volume>(),
                                           m_desktopSharesRoot, m_desktopShares);
    m_fileDrive->clear();
    for (const DriveEntry& entry : m_driveEntries) {
        m_fileDrive->addItem(common::shownText(entry.text), entry.root);
        m_fileDrive->setItemData(m_fileDrive->count() - 1,
                                 entry.isMounted() ? common::shownText(entry.root) : QStringLiteral("未挂载"),
                                 Qt::ToolTipRole);
    }
    // After the drives: the trash, a place of its own rather than a volume.
    m_fileDrive->addItem(TrashWindow::kTitle, QStringLiteral("trash:///"));
    m_fileDrive->setItemData(m_fileDrive->count() - 1, QStringLiteral("回收站: 还原或彻底删除已删除的项目"),
                             Qt::ToolTipRole);
    m_fileDrive->setCurrentIndex(rowOfRoot(m_driveEntries, m_driveRoot));
}

void MainWindow::showTrash() {
    if (!m_trashWindow) {
        m_trashWindow = new TrashWindow(
            *this,
            [] {
                // Built each time the window reads the trash, so the drive roots are current then;
                // the home trash is the Trash folder under the generic data location.
                QStringList tops;
                for (const platform::DriveInfo& drive : platform::systemFileSystem().drives())
                    tops << drive.rootPath;
                return platform::userTrashPlaces(
                    QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                        QStringLiteral("/Trash"),
                    tops);
            },
            this);
        m_trashWindow->setAttribute(Qt::WA_DeleteOnClose);
    }
    m_trashWindow->show();
    m_trashWindow->raise();
    m_trashWindow->activateWindow();
    m_trashWindow->reload();
}

void MainWindow::syncDriveList(const QString& folder) {
    const std::optional<platform::DriveInfo> drive = m_fileSystem->driveOf(folder);
    QString root = drive ? drive->rootPath : QStringLiteral("/");
    // A volume the disk service mounted may sit below what the file system names.
    const int holder = entryHolding(m_driveEntries, folder);
    // The longer root wins. Example: for /media/u/stick/docs the file system may give "/" while
    // the entry holding it has root /media/u/stick, which is then chosen.
    if (holder >= 0 && m_driveEntries.at(holder).root.size() > root.size())
        root = m_driveEntries.at(holder).root;
    // Nothing to do when that root is already shown; the index check catches a box left with no
    // current item.
    if (root == m_driveRoot && m_fileDrive->currentIndex() >= 0)
        return;
    m_driveRoot = root;
    if (rowOfRoot(m_driveEntries, root) < 0)
        reloadDrives();
    const QSignalBlocker blocker(m_fileDrive);
    m_fileDrive->setCurrentIndex(rowOfRoot(m_driveEntries, root));
}

void MainWindow::driveChosen(int index) {
    // Choices are ignored while the browser is navigating; the row just past the drive entries is
    // the trash.
    if (!m_browser.isNavigating() && index == m_driveEntries.size()) {
        // The list keeps showing the open folder's drive; the trash opens beside it.
        {
            const QSignalBlocker blocker(m_fileDrive);
            m_fileDrive->setCurrentIndex(rowOfRoot(m_driveEntries, m_driveRoot));
        }
        showTrash();
        return;
    }
    if (m_browser.isNavigating() || index < 0 || index >= m_driveEntries.size())
        return;
    const DriveEntry entry = m_driveEntries.at(index);
    if (!entry.isMounted()) {
        // The list shows the open folder's drive until the volume is mounted and opened.
        {
            const QSignalBlocker blocker(m_fileDrive);
            m_fileDrive->setCurrentIndex(rowOfRoot(m_driveEntries, m_driveRoot));
        }
        if (m_volumeActions)
            m_volumeActions->open(entry.volumeId, entry.name);
        return;
    }
    const QString root = entry.root;
    // Returns to the last folder visited on that drive, else to its root.
    QString target = m_lastFolderOnDrive.value(root, root);
    QString error;
    // Tries the remembered folder, then the root if they differ; error keeps the last failure.
    // Example: /media/u/stick/old deleted meanwhile lands the browser on /media/u/stick, and only
    // if that fails too is the error shown.
    if (!m_browser.goToFolder(target, &error) && (target == root || !m_browser.goToFolder(root, &error))) {
        m_prompts.message(QStringLiteral("错误"), error, common::MessageIcon::Critical);
        return;
    }
    emit driveChosenByUser(root);
}

void MainWindow::volumesChanged() {
    const QList<DriveEntry> before = m_driveEntries;
    reloadDrives();
    const QString folder = m_browser.openFolder();
    if (!folder.isEmpty())
        syncDriveList(folder);
    // The open folder's volume went away (unplugged, or unmounted by another program).
    const int held = entryHolding(before, folder);
    // Stays put when the folder was in no entry, on "/", or its root is still listed. Example:
    // open folder /media/u/stick/docs and the stick unplugged: its entry is found in before, is
    // not "/" and is missing now, so the browser goes home.
    if (held < 0 || before.at(held).root == QLatin1String("/") ||
        rowOfRoot(m_driveEntries, before.at(held).root) >= 0)
        return;
    const QString name = before.at(held).name;
    leaveForHome();
    setStatusText(QStringLiteral("“%1”已被移除或卸载, 已转到主文件夹").arg(common::shownText(name)));
}

void MainWindow::leaveForHome() {
    // Forgets the last folder on the current drive so choosing that drive again starts at its
    // root.
    m_lastFolderOnDrive.remove(m_driveRoot);
    goOrReport([this](QString* error) { return m_browser.goToFolder(QDir::homePath(), error); });
}

void MainWindow::scanDesktopShares() {
    // At most one scan runs at a time; a request during a scan is dropped, and the flag is cleared
    // when the scan finishes.
    if (m_scanningShares)
        return;
    m_scanningShares = true;
    auto* watcher = new QFutureWatcher<DesktopShares>(this);
    connect(watcher, &QFutureWatcher<DesktopShares>::finished, this, [this, watcher] {
        watcher->deleteLater();
        m_scanningShares = false;
        const DesktopShares shares = watcher->result();
        if (shares.root == m_desktopSharesRoot && shares.folders == m_desktopShares)
            return;
        m_desktopSharesRoot = shares.root;
        m_desktopShares = shares.folders;
        reloadDrives();
    });
    // Not a window job: a short look-up with no box, no cancel and nothing to wait behind.
    watcher->setFuture(QtConcurrent::run(findDesktopShares));
}

} // namespace pw::browser
