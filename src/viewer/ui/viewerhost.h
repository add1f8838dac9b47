#pragma once

#include "browser/ui/windowparts.h"

namespace pw::viewer {

// What the open, preview, command-line and find commands need of the main window. Its window
// holds the shared popup menu mnuFileCtrl, the command box cbCommand and the find box cbFileFind.
class ViewerHost : public virtual browser::WindowParts {
public:
    // The folder list's highlighted entry, which the folder commands act on.
    virtual QString highlightedFolder() const = 0;
    // Runs a command of the menus by its name, as its key would.
    virtual bool runCommand(const QString& name) = 0;
    // "从资源管理器打开": the browser goes to the folder, or to the file selected in its folder.
    virtual bool goToFolder(const QString& path) = 0;
    virtual void locateFile(const QString& path) = 0;
    virtual void setStatusText(const QString& text) = 0;
};

} // namespace pw::viewer
