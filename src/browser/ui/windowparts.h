#pragma once

#include "browser/currentfilerecord.h"
#include "core/commandhost.h"

#include <QString>

#include <functional>

class QAction;
class QWidget;

namespace pw::platform {
class FileSystem;
}

namespace pw::browser {

class FolderBrowser;

// What the command sets installed into the main window attach to, beside the services every
// command has: the file list they act on, the panel pages they fill, the menu commands, the
// status line and the folder list.
class WindowParts : public core::CommandHost {
public:
    // The window their dialogs open over and whose child widgets they may look up.
    virtual QWidget* hostWindow() = 0;
    virtual FolderBrowser& browser() = 0;
    virtual QWidget* panelPage(const QString& objectName) const = 0;
    virtual QAction* command(const QString& name) const = 0;
    virtual void bindCommand(const QString& name, std::function<void()> handler) = 0;
    // Runs a command of the menus by its name, as its key would.
    virtual bool runCommand(const QString& name) = 0;

    // The file system the window's commands and lists go through; a command set that reads
    // more than the disk (archives as folders) puts its own in front.
    virtual void setFileSystem(platform::FileSystem* fileSystem) = 0;

    // The folder list's highlighted entry, which the folder commands act on.
    virtual QString highlightedFolder() const = 0;
    // The browser goes to the folder, or to the file selected in its folder.
    virtual bool goToFolder(const QString& path) = 0;
    virtual void locateFile(const QString& path) = 0;

    virtual QString statusText() const = 0;
    virtual void setStatusText(const QString& text) = 0;
    // The current-file record: the information page fills it, commands and tools read it.
    virtual const CurrentFileRecord& currentFile() const = 0;
    virtual void setCurrentFile(const CurrentFileRecord& record) = 0;
};

} // namespace pw::browser
