#include "qtshell.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

namespace pw::common {

QUrl documentUrl(const QString& pathOrUrl) {
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
    if (scheme.match(pathOrUrl).hasMatch() && !QFileInfo::exists(pathOrUrl))
        return QUrl(pathOrUrl);
    return QUrl::fromLocalFile(QFileInfo(pathOrUrl).absoluteFilePath());
}

bool QtShell::openDocument(const QString& pathOrUrl) {
    if (pathOrUrl.isEmpty())
        return false;
    return QDesktopServices::openUrl(documentUrl(pathOrUrl));
}

bool QtShell::startProcess(const QString& program, const QStringList& arguments, const QString& workingFolder,
                           QString* error) {
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setWorkingDirectory(workingFolder);
    if (process.startDetached())
        return true;
    if (error)
        *error = process.errorString();
    return false;
}

bool QtShell::showProperties(const QString& path) {
    if (!QFileInfo::exists(path))
        return false;
    const QString fileManager = QStringLiteral("org.freedesktop.FileManager1");
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Pathwick itself may be the desktop's file manager: asking itself would only come back here.
    // Nor is a file manager started for this (that could be a second Pathwick).
    if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(fileManager) ||
        bus.interface()->serviceOwner(fileManager).value() == bus.baseService())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(fileManager, QStringLiteral("/org/freedesktop/FileManager1"),
                                                      fileManager, QStringLiteral("ShowItemProperties"));
    call.setAutoStartService(false);
    call << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
    const QDBusMessage reply = bus.call(call, QDBus::Block, 3000);
    return reply.type() == QDBusMessage::ReplyMessage;
}

} // namespace pw::common
