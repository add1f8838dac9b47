#pragma once

#include "diskfollower.h"
#include "filelistmodel.h"
#include "filemask.h"
#include "folderhistory.h"
#include "folderlistmodel.h"

#include "core/platform/foldersource.h"

#include <QObject>
#include <QString>
#include <QThreadPool>

#include <functional>
#include <memory>

namespace pw::core {
class LogWriter;
}

namespace pw::browser {

// The browser's state and rules without a widget: the open folder, the folder and file
// lists, the folder history, the filter and the selection. The main window shows it and
// turns clicks and keys into calls of it; the file commands read it.
class FolderBrowser : public QObject {
    Q_OBJECT
public:
    explicit FolderBrowser(const core::LogWriter& log, QObject* parent = nullptr);
    ~FolderBrowser() override;

    void setShowHiddenFiles(bool show) { m_showHidden = show; }
    // Places listed like folders beside the file system's (an archive's inside); not owned.
    void setFolderSource(platform::FolderSource* source) { m_source = source; }
    // Whether the path is listed by the folder source rather than the file system.
    bool isSourceFolder(const QString& path) const { return m_source && m_source->handles(path); }
    // The file at such a path as a real file (its own path for others), or empty with the reason.
    QString localCopyOf(const QString& path, qint64 limit, QString* error = nullptr) const {
        return isSourceFolder(path) ? m_source->localCopy(path, limit, error) : path;
    }
    bool showsHiddenFiles() const { return m_showHidden; }

    FileListModel& files() { return m_files; }
    const FileListModel& files() const { return m_files; }
    FolderListModel& folders() { return m_folders; }
    const FolderListModel& folders() const { return m_folders; }
    const FolderHistory& history() const { return m_history; }
    FolderHistory& history() { return m_history; }

    // The open folder: the folder list's path. Empty until the first folder change.
    QString openFolder() const { return m_openFolder; }
    // Turns what the user typed (relative to the open folder, "~" for home) into a path.
    QString resolve(const QString& typed) const;

    // Shows a folder without a folder change: what the lists show when the window loads.
    // Falls back to the home folder, then the root, when the folder cannot be read.
    void openInitial(const QString& path);
    // The folder change. A folder that cannot be read leaves everything as it was; error
    // then holds the system's reason.
    bool goToFolder(const QString& path, QString* error = nullptr);
    // Up stays at the root; both do nothing when the target cannot be read.
    bool goUp(QString* error = nullptr);
    bool goToRoot(QString* error = nullptr);
    bool goBack(QString* error = nullptr);
    bool jumpToHistory(int item, QString* error = nullptr);
    // Set while a menu command moves the browser itself (history, system and special
    // folders): the drive list then keeps still.
    bool isNavigating() const { return m_navigating; }
    // Runs f with the navigation flag set.
    bool navigate(const std::function<bool()>& f);

    // The list refresh: reads the open folder again (or, when it has gone, the nearest
    // folder above it that still exists) and selects the entry that was current again.
    void refresh();
    // Reads the open folder again after another program changed it: the selection, the current
    // entry and the history stay as they are (a folder that has gone gives way to the nearest
    // one above it, as in the list refresh). The followers of the current entry hear of it
    // only when it changed. The folder is read in the background and the lists change in one
    // step when the read is done (diskFollowed); a call while a read runs asks for one more.
    void followDisk();
    // Holds the following while it returns true: a command is working on the lists.
    void setFollowingHeld(std::function<bool()> held) { m_follower.held = std::move(held); }

    // Goes to the file's folder and selects it; a path that names no file (a folder is no
    // file) writes "错误 没有找到要打开的文件." to the file-operation log and changes nothing.
    bool locateFile(const QString& path);

    // The filter: the file list's pattern.
    QString pattern() const { return m_pattern; }
    void setPattern(const QString& pattern);
    // "仅显示所选文件": the pattern becomes the selected names.
    void showOnlySelected();

    // The current entry: the row last clicked or last selected by a command; -1 for none.
    int currentRow() const { return m_current; }
    void setCurrentRow(int row);
    // Has the followers of the current entry (information panel, preview) look at it again.
    void refreshCurrent() { emit currentChanged(); }
    QString currentName() const;
    QString currentFilePath() const;
    QString pathOf(int row) const;

    int selFileCount() const { return m_files.selectedCount(); }
    // True while a command sets rows' selected states one by one.
    bool isSelectItem() const { return m_isSelectItem; }

    void selectAll();
    void selectNone();
    void invertSelection();
    void selectSameExtension();
    void deselectSameExtension();
    // The masks of the mask window: "*.*" or "*" takes every row; otherwise the masks'
    // extensions, ignoring letter case.
    void selectTypes(const QString& mask, bool select);
    // Selects the rows of this name, stored or shown, ignoring letter case, and deselects the others.
    // Returns the number of rows selected.
    int selectNamesIgnoringCase(const QString& name);
    // Selects exactly the rows of these names (letter case as above) and makes the row of
    // current the current entry.
    void selectNames(const QStringList& names, const QString& current);
    // Folders another program named beside the one it opened: they go into the folder history
    // as if visited, in this order.
    void recordInHistory(const QStringList& folders);

    // The clipboard texts of the "选择" menu; several rows give one line each, ending in CR LF.
    // They are for people to read: names and paths in their shown forms.
    QString folderPathText() const { return common::shownText(m_openFolder); }
    QString fileNamesText(bool existingOnly = false) const;
    QString filePathsText(bool existingOnly = false) const;

signals:
    // After every folder change, with the new open folder.
    void folderChanged(const QString& folder);
    // Whenever the lists show another folder: folder changes and the first folder.
    void folderShown(const QString& folder);
    // The folder history's entries changed.
    void historyChanged();
    // The current entry changed: the information panel follows.
    void currentChanged();
    // Just before and after the lists are read again for a change made elsewhere; the views
    // keep what they showed.
    void aboutToFollowDisk();
    void diskFollowed(int entriesRead);

private:
    struct FollowedRead;
    void followDiskNow();
    void applyFollowedRead(const std::shared_ptr<FollowedRead>& read);
    void followingDone();

    struct Listing {
        std::vector<QString> files;
        ShownForms shownFiles;
        std::vector<QString> folders;
    };
    bool readFolder(const QString& path, Listing& listing, QString* error) const;
    void show(const QString& folder, Listing listing);
    void applyMask(const FileMask& mask);
    template <typename Decide> void changeSelection(Decide decide);

    const core::LogWriter& m_log;
    platform::FolderSource* m_source = nullptr;
    DiskFollower m_follower;
    FileListModel m_files;
    FolderListModel m_folders;
    FolderHistory m_history;
    QString m_openFolder;
    QString m_pattern = QStringLiteral("*.*");
    FileMask m_mask;
    int m_current = -1;
    bool m_showHidden = false;
    bool m_navigating = false;
    bool m_isSelectItem = false;
    bool m_followReading = false;
    bool m_followAgain = false;
    // Reads the open folder again and frees what the lists let go of, away from the window.
    QThreadPool m_background;
};

// Orders names as the lists show them: by their readable forms ignoring letter case, keys
// computed once per name. Returns the readable forms of the names that keep raw bytes.
ShownForms sortNames(std::vector<QString>& names);

} // namespace pw::browser
