#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QLocalServer;
class QLocalSocket;

namespace pw::common {

// How a later start of a program reaches the instance already running in the same desktop
// session: a local socket beside the instance lock, for the same user only. The later start
// sends its paths; the running instance answers at once whether it takes them.
class InstanceChannel : public QObject {
    Q_OBJECT
public:
    enum class HandOver {
        NoInstance, // nobody listens
        Accepted,   // the running instance took the paths; this start may end
        Declined,   // the running instance lets several instances run
        NoAnswer,   // somebody listens but did not answer in time
    };

    explicit InstanceChannel(QString socketPath, QObject* parent = nullptr);
    ~InstanceChannel() override;

    // The running instance's side. Takes over a socket left by an instance that has gone, never
    // one that still answers. onRequest decides; it should only note the paths and return.
    bool listen();
    bool isListening() const;
    std::function<bool(const QStringList& paths)> onRequest;

    // A later start's side.
    static HandOver handOver(const QString& socketPath, const QStringList& paths, int timeoutMs);

    // Beside the instance lock: the lock's path with ".socket" for its suffix.
    static QString socketPathFor(const QString& lockPath);

private:
    void serve(QLocalSocket* socket);
    void answer(QLocalSocket* socket);

    QString m_socketPath;
    QLocalServer* m_server = nullptr;
};

} // namespace pw::common
