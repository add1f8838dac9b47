#pragma once

#include <QString>
#include <QUrl>

namespace traymate {

// The desktop's default action for a file or an address.
class Shell {
public:
    virtual ~Shell() = default;
    virtual void openPath(const QString& path) = 0;
    virtual void openUrl(const QUrl& url) = 0;
};

} // namespace traymate
