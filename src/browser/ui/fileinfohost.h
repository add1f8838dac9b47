#pragma once

#include "browser/currentfilerecord.h"
#include "core/commandhost.h"

#include <QString>

#include <functional>

class QAction;
class QWidget;

namespace pw::browser {

class FolderBrowser;

// What the information page needs of the main window beside the services every command has:
// the list it describes, the pages it fills, the status line and the current-file record.
class FileInfoHost : public virtual core::CommandHost {
public:
    virtual QWidget* hostWindow() = 0;
    virtual FolderBrowser& browser() = 0;
    virtual QWidget* panelPage(const QString& objectName) const = 0;
    virtual QAction* command(const QString& name) const = 0;
    virtual void bindCommand(const QString& name, std::function<void()> handler) = 0;
    virtual QString statusText() const = 0;
    virtual void setStatusText(const QString& text) = 0;
    virtual void setCurrentFile(const CurrentFileRecord& record) = 0;
};

} // namespace pw::browser
