/*
 * Puts the object on the session bus under the FileManager1 name and turns the URIs of each
 * incoming call into local paths before passing them to the matching action. The constructor
 * exports the scriptable slots first and only then claims the name. The destructor undoes both
 * steps, but only when the claim succeeded.
 */
#include "filemanagerservice.h"

#include "fileops/fileclipboard.h"

#include <QDBusConnectionInterface>
#include <QDir>
#include <QUrl>

namespace pw::app {

FileManagerService::FileManagerService(Actions actions, QDBusConnection bus, QObject* parent)
    : QObject(parent), m_actions(std::move(actions)), m_bus(std::move(bus)) {
    if (!m_bus.isConnected() || !m_bus.interface())
        return;
    const QString name = QString::fromLatin1(kServiceName);
    // The object is exported before the name is claimed, so a caller that finds the name also
    // finds the object; a failed export leaves the service unregistered.
    if (!m_bus.registerObject(QString::fromLatin1(kObjectPath), this, QDBusConnection::ExportScriptableSlots))
        return;
    // With DontQueueService the request fails at once when another program holds the name, instead
    // of waiting in line; DontAllowReplacement keeps any later program from taking the name away.
    const auto reply = m_bus.interface()->registerService(name, QDBusConnectionInterface::DontQueueService,
                                                          QDBusConnectionInterface::DontAllowReplacement);
    m_registered = reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered;
    // Without the name, the exported object would answer nobody, so it is withdrawn.
    if (!m_registered) {
        m_bus.unregisterObject(QString::fromLatin1(kObjectPath));
        return;
    }
}

FileManagerService::~FileManagerService() {
    // An instance that never got the name has nothing of its own to give back.
    if (!m_registered)
        return;
    m_bus.unregisterService(QString::fromLatin1(kServiceName));
    m_bus.unregisterObject(QString::fromLatin1(kObjectPath));
}

// Entries for which localPathOfEntry gives an empty string are dropped; the remaining paths keep
// their callers' order.
QStringList FileManagerService::localPaths(const QStringList& uris) {
    QStringList paths;
    for (const QString& text : uris) {
        const QString path = fileops::localPathOfEntry(text);
        if (!path.isEmpty())
            paths << path;
    }
    return paths;
}

// One main window shows one folder: of several, the first is shown and the others go into
// its history.
void FileManagerService::ShowFolders(const QStringList& uris, const QString&) {
    const QStringList paths = localPaths(uris);
    if (!paths.isEmpty() && m_actions.showFolders)
        m_actions.showFolders(paths);
}

void FileManagerService::ShowItems(const QStringList& uris, const QString&) {
    const QStringList paths = localPaths(uris);
    if (!paths.isEmpty() && m_actions.showItems)
        m_actions.showItems(paths);
}

void FileManagerService::ShowItemProperties(const QStringList& uris, const QString&) {
    const QStringList paths = localPaths(uris);
    // Only the first path's properties are shown; any further paths are dropped.
    if (!paths.isEmpty() && m_actions.showProperties)
        m_actions.showProperties(paths.first());
}

} // namespace pw::app
