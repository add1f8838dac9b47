/*
 * Shell implementation that forwards both calls to the desktop's default handlers.
 */
#pragma once

#include "shell.h"

namespace traymate {

class DesktopShell : public Shell {
public:
    void openPath(const QString& path) override;
    void openUrl(const QUrl& url) override;
};

} // namespace traymate
