#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QStringList>

#include <functional>

namespace pw::app {

// Pathwick as the desktop's file manager: org.freedesktop.FileManager1 on the session bus,
// which browsers' "show in folder" and other programs call. The name is taken only when no
// other program holds it, and given up to nobody; when another file manager has it, Pathwick
// says nothing and simply does not answer.
class FileManagerService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    static constexpr char kServiceName[] = "org.freedesktop.FileManager1";
    static constexpr char kObjectPath[] = "/org/freedesktop/FileManager1";

    struct Actions {
        // Every local path of the call, in its order.
        std::function<void(const QStringList& folders)> showFolders;
        std::function<void(const QStringList& paths)> showItems;
        std::function<void(const QString& path)> showProperties;
    };

    FileManagerService(Actions actions, QDBusConnection bus, QObject* parent = nullptr);
    ~FileManagerService() override;

    // Whether this program now answers for the desktop's file manager.
    bool isRegistered() const { return m_registered; }

    // The local paths among the URIs a caller sent (file URIs and plain paths); anything else —
    // http, smb, relative or malformed — is left out.
    static QStringList localPaths(const QStringList& uris);

public Q_SLOTS:
    Q_SCRIPTABLE void ShowFolders(const QStringList& uris, const QString& startupId);
    Q_SCRIPTABLE void ShowItems(const QStringList& uris, const QString& startupId);
    Q_SCRIPTABLE void ShowItemProperties(const QStringList& uris, const QString& startupId);

private:
    Actions m_actions;
    QDBusConnection m_bus;
    bool m_registered = false;
};

} // namespace pw::app
