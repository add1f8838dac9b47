#pragma once

#include <QDBusConnection>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

namespace pw::testing {

// A private message bus with a stand-in for the UDisks2 disk service on it (or, when asked,
// without one). The program under test is given a connection to that bus as its system bus.
class MockUDisks {
public:
    explicit MockUDisks(bool withService = true);
    ~MockUDisks();
    MockUDisks(const MockUDisks&) = delete;
    MockUDisks& operator=(const MockUDisks&) = delete;

    // False when the bus or the stand-in could not be started (the reason is in error()).
    bool isRunning() const { return m_running; }
    QString error() const { return m_error; }
    QString address() const { return m_address; }
    // A new connection to the bus, as the program's system bus.
    QDBusConnection connect();
    // Where the stand-in mounts volumes.
    QString mountBase() const { return m_dir.filePath(QStringLiteral("media")); }

    // An object: {"Block": {...}, "Filesystem": {...}, "_unlock": {"passphrase": ..,
    // "cleartext": {...}}}. Byte strings are given as text.
    void add(const QString& path, const QJsonObject& interfaces);
    void remove(const QString& path);
    void set(const QString& path, const QString& interface, const QJsonObject& properties);
    // The next call of the method fails with this error.
    void fail(const QString& method, const QString& errorName, const QString& message);
    // Calls of the method are never answered.
    void hang(const QString& method);
    // Every call made, in order: {"path", "method", "args"}.
    QJsonArray calls();
    // The calls of one method, in order.
    QJsonArray calls(const QString& method);

private:
    QDBusMessage control(const QString& method, const QVariantList& arguments);

    QTemporaryDir m_dir;
    QProcess m_bus;
    QProcess m_service;
    QString m_address;
    QString m_error;
    QDBusConnection m_control{QString()};
    QStringList m_connections;
    bool m_running = false;
};

} // namespace pw::testing
