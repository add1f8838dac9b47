/*
 * Shows a path's properties. A path that is neither an existing file nor a folder gives false;
 * otherwise the base shell's sheet is tried first, and the program's own self-deleting
 * PropertiesWindow is the fallback.
 */
#include "qtshell.h"

#include "propertieswindow.h"

#include "core/platform/filesystem.h"

namespace pw::core {

bool QtShell::showProperties(const QString& path) {
    if (!platform::systemFileSystem().fileExists(path) && !platform::systemFileSystem().folderExists(path))
        return false;
    if (common::QtShell::showProperties(path))
        return true;
    auto* window = new PropertiesWindow(path, owner());
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    return true;
}

} // namespace pw::core
