#include "mockudisks.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QThread>
#include <QUuid>

#ifndef PW_SOURCE_DIR
#error "PW_SOURCE_DIR names the source tree, where the stand-in's script lives"
#endif

namespace pw::testing {

namespace {

const QString kControlName = QStringLiteral("org.pathwick.UDisks2Mock");

QString json(const QJsonObject& object) {
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

} // namespace

MockUDisks::MockUDisks(bool withService) {
    QDir().mkpath(mountBase());
    const QString config = m_dir.filePath(QStringLiteral("bus.conf"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly)) {
        m_error = QStringLiteral("cannot write the bus configuration");
        return;
    }
    file.write(
        QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                       " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                       "<busconfig><type>session</type><listen>unix:dir=%1</listen><auth>EXTERNAL</auth>\n"
                       "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                       "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n")
            .arg(m_dir.path())
            .toUtf8());
    file.close();
    // --print-address=1 makes the daemon write its address on standard output, which is read
    // below. --nofork keeps it the child process this QProcess can stop.
    m_bus.start(QStringLiteral("dbus-daemon"),
                {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                 QStringLiteral("--print-address=1")});
    if (!m_bus.waitForStarted(10000)) {
        m_error = QStringLiteral("dbus-daemon did not start: ") + m_bus.errorString();
        return;
    }
    // One ten-second deadline covers both the wait for the address and the wait for the service.
    const QDeadlineTimer deadline(10000);
    while (!m_bus.canReadLine() && !deadline.hasExpired())
        m_bus.waitForReadyRead(100);
    // Only the first line is read; an empty line, as when the deadline passes, leaves the mock not
    // running.
    m_address = QString::fromUtf8(m_bus.readLine()).trimmed();
    if (m_address.isEmpty()) {
        m_error = QStringLiteral("dbus-daemon gave no address");
        return;
    }
    // Connection names are shared across the whole process, so a UUID keeps each one unique.
    const QString controlName = QStringLiteral("mock-control-") + QUuid::createUuid().toString(QUuid::Id128);
    m_control = QDBusConnection::connectToBus(m_address, controlName);
    m_connections << controlName;
    // Without the service, running means only that the control connection came up.
    if (!withService) {
        m_running = m_control.isConnected();
        return;
    }
    // Forwarding the error channel lets the script's error output show in the test output.
    m_service.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_service.start(QStringLiteral("/usr/bin/python3"),
                    {QStringLiteral(PW_SOURCE_DIR "/tests/support/udisks2mock.py"), m_address, mountBase()});
    // Polls every 20 ms until the disk service name is registered, and stops early if the script
    // has exited.
    while (!deadline.hasExpired()) {
        if (m_control.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.UDisks2"))) {
            m_running = true;
            return;
        }
        if (m_service.state() == QProcess::NotRunning)
            break;
        QThread::msleep(20);
    }
    // Reached when the deadline passes or the script exits; m_running stays false.
    m_error = QStringLiteral("the stand-in service did not come up");
}

MockUDisks::~MockUDisks() {
    // Connections are dropped first while the bus still runs, then the service is stopped before
    // the bus it talks on.
    for (const QString& name : m_connections)
        QDBusConnection::disconnectFromBus(name);
    for (QProcess* process : {&m_service, &m_bus}) {
        if (process->state() != QProcess::NotRunning) {
            process->terminate();
            // A process still alive three seconds after terminate is killed and then waited for
            // again.
            if (!process->waitForFinished(3000))
                process->kill();
            process->waitForFinished(3000);
        }
    }
}

QDBusConnection MockUDisks::connect() {
    // Each call gives a fresh named connection, kept so the destructor can disconnect it.
    const QString name = QStringLiteral("mock-system-") + QUuid::createUuid().toString(QUuid::Id128);
    m_connections << name;
    return QDBusConnection::connectToBus(m_address, name);
}

QDBusMessage MockUDisks::control(const QString& method, const QVariantList& arguments) {
    QDBusMessage call =
        QDBusMessage::createMethodCall(kControlName, QStringLiteral("/org/pathwick/UDisks2Mock"),
                                       QStringLiteral("org.pathwick.UDisks2Mock"), method);
    call.setArguments(arguments);
    // Blocks for up to ten seconds. The helpers below discard the reply.
    return m_control.call(call, QDBus::Block, 10000);
}

void MockUDisks::add(const QString& path, const QJsonObject& interfaces) {
    control(QStringLiteral("Add"), {path, json(interfaces)});
}

void MockUDisks::remove(const QString& path) {
    control(QStringLiteral("Remove"), {path});
}

void MockUDisks::set(const QString& path, const QString& interface, const QJsonObject& properties) {
    control(QStringLiteral("Set"), {path, interface, json(properties)});
}

void MockUDisks::fail(const QString& method, const QString& errorName, const QString& message) {
    control(QStringLiteral("Fail"), {method, errorName, message});
}

void MockUDisks::hang(const QString& method) {
    control(QStringLiteral("Hang"), {method});
}

QJsonArray MockUDisks::calls() {
    const QDBusMessage reply = control(QStringLiteral("Calls"), {});
    if (reply.arguments().isEmpty())
        return {};
    return QJsonDocument::fromJson(reply.arguments().constFirst().toString().toUtf8()).array();
}

QJsonArray MockUDisks::calls(const QString& method) {
    QJsonArray matching;
    for (const QJsonValue& call : calls())
        if (call.toObject().value(QStringLiteral("method")).toString() == method)
            matching.append(call);
    return matching;
}

} // namespace pw::testing
