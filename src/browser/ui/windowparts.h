#pragma once

#include "core/commandhost.h"

#include <QString>

#include <functional>

class QAction;
class QWidget;

namespace pw::browser {

class FolderBrowser;

// What the command sets installed into the main window attach to, beside the services every
// command has: the file list they act on, the panel pages they fill and the menu commands.
class WindowParts : public virtual core::CommandHost {
public:
    // The window their dialogs open over and whose child widgets they may look up.
    virtual QWidget* hostWindow() = 0;
    virtual FolderBrowser& browser() = 0;
    virtual QWidget* panelPage(const QString& objectName) const = 0;
    virtual QAction* command(const QString& name) const = 0;
    virtual void bindCommand(const QString& name, std::function<void()> handler) = 0;
};

} // namespace pw::browser
