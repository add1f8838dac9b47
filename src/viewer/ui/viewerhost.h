#pragma once

#include "core/commandhost.h"

#include <QString>

#include <functional>

class QAction;
class QWidget;

namespace pw::browser {
class FolderBrowser;
}

namespace pw::viewer {

// What the open, preview, command-line and find commands need of the main window beside the
// services every command has.
class ViewerHost : public virtual core::CommandHost {
public:
    // The window the commands' dialogs and players open over; it holds the shared popup menu
    // mnuFileCtrl, the command box cbCommand and the find box cbFileFind.
    virtual QWidget* hostWindow() = 0;
    virtual browser::FolderBrowser& browser() = 0;
    // The folder list's highlighted entry, which the folder commands act on.
    virtual QString highlightedFolder() const = 0;
    virtual QWidget* panelPage(const QString& objectName) const = 0;
    virtual QAction* command(const QString& name) const = 0;
    virtual void bindCommand(const QString& name, std::function<void()> handler) = 0;
    // Runs a command of the menus by its name, as its key would.
    virtual bool runCommand(const QString& name) = 0;
    // "从资源管理器打开": the browser goes to the folder, or to the file selected in its folder.
    virtual bool goToFolder(const QString& path) = 0;
    virtual void locateFile(const QString& path) = 0;
    virtual void setStatusText(const QString& text) = 0;
};

} // namespace pw::viewer
