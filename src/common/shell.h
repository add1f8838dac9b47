#pragma once

#include <QString>
#include <QStringList>

namespace pw::common {

// Everything a program hands to the desktop: documents opened by their default action,
// programs started with an argument list (never through a shell string), property sheets.
class Shell {
public:
    virtual ~Shell() = default;

    // A path, folder or address (web or mail link) opened by its default action.
    virtual bool openDocument(const QString& pathOrUrl) = 0;
    // On failure, error (when given) receives the system's reason.
    virtual bool startProcess(const QString& program, const QStringList& arguments,
                              const QString& workingFolder = QString(), QString* error = nullptr) = 0;
    virtual bool showProperties(const QString& path) = 0;
};

} // namespace pw::common
