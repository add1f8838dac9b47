/*
 * Passes paths and addresses to QDesktopServices, turning a local path into a file URL first.
 */
#include "desktopshell.h"

#include <QDesktopServices>

namespace traymate {

void DesktopShell::openPath(const QString& path) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void DesktopShell::openUrl(const QUrl& url) {
    QDesktopServices::openUrl(url);
}

} // namespace traymate
