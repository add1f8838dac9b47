/*
 * Connects FileCommands to the main window and to drag and drop. WindowHost adapts WindowParts to
 * the FileOpsHost interface: prompts, progress, log, file system, selection, navigation, the job
 * queue and the system clipboard. FileCommandsOwner is parented to the host window and holds the
 * host and the commands together. installFileCommands creates it, binds sixteen menu names and
 * wires drops on the "FileFile" file list and the "FileDir" folder list. Drops are carried out
 * through queued calls, so the drag source has returned before the commands ask anything.
 */
#include "filecommandsui.h"

#include "browser/folderbrowser.h"
#include "browser/ui/filelistview.h"
#include "browser/ui/windowparts.h"
#include "core/appsession.h"
#include "core/ui/jobrunner.h"
#include "fileops/filecommands.h"

#include <QClipboard>
#include <QDropEvent>
#include <QGuiApplication>
#include <QListView>
#include <QMimeData>
#include <QUrl>

namespace pw::fileops {

namespace {

class WindowHost : public FileOpsHost {
public:
    explicit WindowHost(browser::WindowParts& window) : m_window(window) {}

    common::UserPrompts& prompts() override { return m_window.prompts(); }
    core::ProgressBox& progressBox() override { return m_window.progressBox(); }
    const core::LogWriter& log() override { return m_window.session().log(); }
    platform::FileSystem& fileSystem() override { return m_window.fileSystem(); }
    // The scratch file is "Del.del" in the installation's temporary folder.
    QString scratchFilePath() override {
        return m_window.session().installation().tempPath(QStringLiteral("Del.del"));
    }
    // Full paths of the selected rows, in the order selectedRows gives them.
    QStringList selectedPaths() override {
        QStringList paths;
        browser::FolderBrowser& browser = m_window.browser();
        for (int row : browser.files().selectedRows())
            paths.append(browser.pathOf(row));
        return paths;
    }
    QString openFolder() override { return m_window.openFolder(); }
    QString highlightedFolder() override { return m_window.highlightedFolder(); }
    void goUp() override { m_window.browser().goUp(); }
    void reopenOpenFolder() override { m_window.goToFolder(m_window.openFolder()); }
    void refreshLists() override { m_window.refreshLists(); }
    core::JobQueue& jobs() override { return core::windowJobs(m_window.hostWindow()); }
    // release() hands the mime data to the clipboard, which takes ownership of it under Qt's
    // rules.
    void setClipboardData(std::unique_ptr<QMimeData> data) override {
        QGuiApplication::clipboard()->setMimeData(data.release());
    }
    // The returned data belongs to the clipboard and may change whenever the clipboard does.
    const QMimeData* clipboardData() override { return QGuiApplication::clipboard()->mimeData(); }
    void clearClipboard() override { QGuiApplication::clipboard()->clear(); }

private:
    browser::WindowParts& m_window;
};

// Move and Link map to themselves; every other action, CopyAction included, becomes Copy.
FileCommands::DropKind dropKindOf(Qt::DropAction action) {
    switch (action) {
    case Qt::MoveAction:
        return FileCommands::DropKind::Move;
    case Qt::LinkAction:
        return FileCommands::DropKind::Link;
    default:
        return FileCommands::DropKind::Copy;
    }
}

// Files dropped on a folder of the folder list go into that folder: copied, moved with Shift,
// linked with Ctrl+Shift.
class FolderListDrops : public QObject {
public:
    FolderListDrops(QListView* list, browser::WindowParts& window, FileCommands& commands)
        : QObject(list), m_list(list), m_window(window), m_commands(commands) {
        list->setAcceptDrops(true);
        list->viewport()->setAcceptDrops(true);
        list->viewport()->installEventFilter(this);
    }

protected:
    // Watches the viewport, where the drag events arrive. Enter and move are accepted only over a
    // folder row with URLs, and the action comes from the modifiers. Returning true keeps these
    // events from the list's own handling, while other events pass through.
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* drag = static_cast<QDragMoveEvent*>(event);
            if (folderAt(drag->position().toPoint()).isEmpty() || !drag->mimeData()->hasUrls()) {
                drag->ignore();
            } else {
                drag->setDropAction(browser::requestedDropAction(drag->modifiers(), drag->possibleActions()));
                drag->accept();
            }
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            const QString folder = folderAt(drop->position().toPoint());
            if (folder.isEmpty() || !drop->mimeData()->hasUrls()) {
                drop->ignore();
                return true;
            }
            const Qt::DropAction action =
                browser::requestedDropAction(drop->modifiers(), drop->possibleActions());
            drop->setDropAction(action);
            drop->accept();
            // The URLs are read into dropped while the event still holds them. The queued lambda
            // then captures copies of them together with the folder and the action.
            const ClipboardFiles dropped = filesOfUrls(drop->mimeData()->urls());
            // After the drop has returned, as on the file list.
            QMetaObject::invokeMethod(
                this,
                [this, dropped, folder, action] { m_commands.dropInto(dropped, folder, dropKindOf(action)); },
                Qt::QueuedConnection);
            return true;
        }
        default:
            return false;
        }
    }

private:
    // Maps the row under the point to the folder list's path; outside any row the result is empty,
    // which rejects the drag.
    QString folderAt(const QPoint& position) const {
        const QModelIndex index = m_list->indexAt(position);
        return index.isValid() ? m_window.browser().folders().path(index.row()) : QString();
    }

    QListView* m_list;
    browser::WindowParts& m_window;
    FileCommands& m_commands;
};

// The host and the commands live as long as the window.
class FileCommandsOwner : public QObject {
public:
    // host is declared before commands, so it is built first and commands(host) receives a
    // finished host; destruction runs the other way round.
    explicit FileCommandsOwner(browser::WindowParts& window)
        : QObject(window.hostWindow()), host(window), commands(host) {}
    WindowHost host;
    FileCommands commands;
};

} // namespace

void installFileCommands(browser::WindowParts& window) {
    auto* owner = new FileCommandsOwner(window);
    FileCommands& commands = owner->commands;
    // The file commands, and beside them the clipboard other programs share and the desktop's trash.
    const struct {
        const char* name;
        std::function<void()> run;
    } bindings[] = {
        {"mnuFileCopy", [&commands] { commands.copyFiles(); }},
        {"mnuFileRemove", [&commands] { commands.moveFiles(); }},
        {"mnuFileDel", [&commands] { commands.deleteFiles(); }},
        {"mnuFileDelete", [&commands] { commands.secureDeleteFiles(); }},
        {"mnuFolderCopy", [&commands] { commands.copyFolder(); }},
        {"mnuFolderRemove", [&commands] { commands.moveFolder(); }},
        {"mnuFolderDel", [&commands] { commands.deleteFolder(); }},
        {"mnuFolderDelete", [&commands] { commands.secureDeleteFolder(); }},
        {"mnuFileClipCopy", [&commands] { commands.filesToClipboard(TransferMode::Copy); }},
        {"mnuFileClipCut", [&commands] { commands.filesToClipboard(TransferMode::Cut); }},
        {"mnuFilePaste", [&commands] { commands.pasteIntoOpenFolder(); }},
        {"mnuFileTrash", [&commands] { commands.trashFiles(); }},
        {"mnuFolderClipCopy", [&commands] { commands.folderToClipboard(TransferMode::Copy); }},
        {"mnuFolderClipCut", [&commands] { commands.folderToClipboard(TransferMode::Cut); }},
        {"mnuFolderPaste", [&commands] { commands.pasteIntoHighlightedFolder(); }},
        {"mnuFolderTrash", [&commands] { commands.trashFolder(); }},
    };
    for (const auto& binding : bindings)
        window.bindCommand(QString::fromLatin1(binding.name), binding.run);
    // Without the file list view, no drop wiring is set up, and that includes the folder list.
    auto* list = window.hostWindow()->findChild<browser::FileListView*>(QStringLiteral("FileFile"));
    if (!list)
        return;
    QObject::connect(
        list, &browser::FileListView::filesDropped, owner,
        [&commands, &window](const QList<QUrl>& urls, Qt::DropAction action) {
            const ClipboardFiles dropped = filesOfUrls(urls);
            // A plain copy goes through dropFiles; a move or link goes into the open folder
            // through dropInto.
            if (action == Qt::CopyAction)
                commands.dropFiles(dropped);
            else
                commands.dropInto(dropped, window.openFolder(), dropKindOf(action));
            // Asked after the drop has returned, so the dragging program is not held by our questions.
        },
        Qt::QueuedConnection);
    // After a move out to another program, the moved files are gone from the folder, so the lists
    // are refreshed.
    QObject::connect(list, &browser::FileListView::dragOutFinished, owner, [&window](Qt::DropAction action) {
        if (action == Qt::MoveAction)
            window.refreshLists();
    });
    // The folder-list handler is parented to the list, so it is deleted together with the list.
    if (auto* folders = window.hostWindow()->findChild<QListView*>(QStringLiteral("FileDir")))
        new FolderListDrops(folders, window, commands);
}

} // namespace pw::fileops
