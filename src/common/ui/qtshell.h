#pragma once

#include "common/shell.h"

#include <QPointer>
#include <QUrl>
#include <QWidget>

namespace pw::common {

// The real desktop: xdg default actions, detached processes, the file manager's property
// sheet over D-Bus.
class QtShell : public Shell {
public:
    explicit QtShell(QWidget* owner = nullptr) : m_owner(owner) {}
    void setOwner(QWidget* owner) { m_owner = owner; }
    QWidget* owner() const { return m_owner; }

    bool openDocument(const QString& pathOrUrl) override;
    bool startProcess(const QString& program, const QStringList& arguments, const QString& workingFolder,
                      QString* error) override;
    // False when the file does not exist or no file manager shows a sheet for it.
    bool showProperties(const QString& path) override;

private:
    QPointer<QWidget> m_owner;
};

// A path stays a path; "scheme:..." texts (web and mail links) become addresses.
QUrl documentUrl(const QString& pathOrUrl);
// The file address of a path, its name's exact bytes percent-encoded.
QUrl localFileUrl(const QString& path);

// Starts the program on its own (it outlives this one and is never waited for), in the
// working folder when one is given. The program, the arguments and the folder reach the
// system as their exact bytes, so names that are not UTF-8 arrive as they are on disk.
// A bare program name is looked up on PATH.
bool startDetached(const QString& program, const QStringList& arguments, const QString& workingFolder,
                   QString* error = nullptr);

} // namespace pw::common
