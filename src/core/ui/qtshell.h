#pragma once

#include "../shell.h"

#include <QPointer>
#include <QWidget>

namespace pw::core {

// The real desktop: xdg default actions, detached processes, the file manager's property
// sheet over D-Bus with the program's own properties window when none answers.
class QtShell : public Shell {
public:
    explicit QtShell(QWidget* owner = nullptr) : m_owner(owner) {}
    void setOwner(QWidget* owner) { m_owner = owner; }

    bool openDocument(const QString& pathOrUrl) override;
    bool startProcess(const QString& program, const QStringList& arguments, const QString& workingFolder,
                      QString* error) override;
    bool showProperties(const QString& path) override;

private:
    QPointer<QWidget> m_owner;
};

// A path stays a path; "scheme:..." texts (web and mail links) become addresses.
QUrl documentUrl(const QString& pathOrUrl);

} // namespace pw::core
