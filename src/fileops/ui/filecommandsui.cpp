#include "filecommandsui.h"

#include "browser/ui/filelistview.h"
#include "browser/ui/mainwindow.h"
#include "core/appsession.h"
#include "fileops/filecommands.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMimeData>
#include <QListView>
#include <QUrl>

namespace pw::fileops {

namespace {

class WindowHost : public FileOpsHost {
public:
    explicit WindowHost(browser::MainWindow& window) : m_window(window) {}

    common::UserPrompts& prompts() override { return m_window.prompts(); }
    core::ProgressBox& progressBox() override { return m_window.progressBox(); }
    const core::LogWriter& log() override { return m_window.session().log(); }
    platform::FileSystem& fileSystem() override { return m_window.fileSystem(); }
    QString scratchFilePath() override {
        return m_window.session().installation().tempPath(QStringLiteral("Del.del"));
    }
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
    void yield() override { QCoreApplication::processEvents(); }
    void setClipboardData(std::unique_ptr<QMimeData> data) override {
        QGuiApplication::clipboard()->setMimeData(data.release());
    }
    const QMimeData* clipboardData() override { return QGuiApplication::clipboard()->mimeData(); }
    void clearClipboard() override { QGuiApplication::clipboard()->clear(); }

private:
    browser::MainWindow& m_window;
};

// The host and the commands live as long as the window.
class FileCommandsOwner : public QObject {
public:
    explicit FileCommandsOwner(browser::MainWindow& window)
        : QObject(&window), host(window), commands(host) {}
    WindowHost host;
    FileCommands commands;
};

} // namespace

void installFileCommands(browser::MainWindow& window) {
    auto* owner = new FileCommandsOwner(window);
    FileCommands& commands = owner->commands;
    const struct {
        const char* name;
        void (FileCommands::*run)();
    } bindings[] = {
        {"mnuFileCopy", &FileCommands::copyFiles},     {"mnuFileRemove", &FileCommands::moveFiles},
        {"mnuFileDel", &FileCommands::deleteFiles},    {"mnuFileDelete", &FileCommands::secureDeleteFiles},
        {"mnuFolderCopy", &FileCommands::copyFolder},  {"mnuFolderRemove", &FileCommands::moveFolder},
        {"mnuFolderDel", &FileCommands::deleteFolder}, {"mnuFolderDelete", &FileCommands::secureDeleteFolder},
    };
    for (const auto& binding : bindings) {
        const auto run = binding.run;
        window.bindCommand(QString::fromLatin1(binding.name), [&commands, run] { (commands.*run)(); });
    }
    // Beside them: the clipboard other programs share, and the desktop's trash.
    const struct {
        const char* name;
        std::function<void()> run;
    } exchange[] = {
        {"mnuFileClipCopy", [&commands] { commands.filesToClipboard(TransferMode::Copy); }},
        {"mnuFileClipCut", [&commands] { commands.filesToClipboard(TransferMode::Cut); }},
        {"mnuFilePaste", [&commands] { commands.pasteIntoOpenFolder(); }},
        {"mnuFileTrash", [&commands] { commands.trashFiles(); }},
        {"mnuFolderClipCopy", [&commands] { commands.folderToClipboard(TransferMode::Copy); }},
        {"mnuFolderClipCut", [&commands] { commands.folderToClipboard(TransferMode::Cut); }},
        {"mnuFolderPaste", [&commands] { commands.pasteIntoHighlightedFolder(); }},
        {"mnuFolderTrash", [&commands] { commands.trashFolder(); }},
    };
    for (const auto& binding : exchange)
        window.bindCommand(QString::fromLatin1(binding.name), binding.run);
    auto* list = window.findChild<browser::FileListView*>(QStringLiteral("FileFile"));
    if (!list)
        return;
    QObject::connect(
        list, &browser::FileListView::filesDropped, owner,
        [&commands](const QList<QUrl>& urls) {
            QStringList paths;
            for (const QUrl& url : urls) {
                if (url.isLocalFile())
                    paths.append(url.toLocalFile());
            }
            commands.dropFiles(paths);
            // Asked after the drop has returned, so the dragging program is not held by our questions.
        },
        Qt::QueuedConnection);
}

} // namespace pw::fileops
