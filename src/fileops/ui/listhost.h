#pragma once

#include "core/commandhost.h"

#include <QString>

#include <functional>

class QWidget;

namespace pw::browser {
class FolderBrowser;
}

namespace pw::fileops {

// What the new-item, report and attribute commands need of the main window beside the
// services every command has: the file list they act on and the places they fill.
class ListHost : public virtual core::CommandHost {
public:
    // The window their dialogs open over.
    virtual QWidget* hostWindow() = 0;
    virtual browser::FolderBrowser& browser() = 0;
    virtual QWidget* panelPage(const QString& objectName) const = 0;
    virtual void bindCommand(const QString& name, std::function<void()> handler) = 0;
};

} // namespace pw::fileops
