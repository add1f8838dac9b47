/*
 * Carries a list of paths from a later start to the running instance over a local socket and
 * returns a one-byte verdict. After listen(), each new connection goes to serve, which drops peers
 * of another user and then calls answer whenever data arrives. answer waits until a whole
 * length-prefixed frame is buffered, checks the magic, asks onRequest once, writes the reply and
 * disconnects. handOver is the blocking client side: it connects, checks the server's user, writes
 * a 32-bit length and then a QDataStream of magic and paths, and waits for the reply byte, all
 * within one deadline.
 */
#include "instancechannel.h"

#include <QDataStream>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

#include <sys/socket.h>
#include <unistd.h>

namespace pw::common {

namespace {

constexpr quint32 kMagic = 0x50574f31; // "PWO1"
// A request is a few paths; anything larger is not ours.
constexpr quint32 kMaxRequestBytes = 4u << 20;
// The one-byte replies; handOver reads any byte other than kAccepted as Declined.
constexpr char kAccepted = 'A';
constexpr char kDeclined = 'D';

// Asks the kernel for the credentials of the process at the other end of the Unix socket; a failed
// query counts as another user, so a peer passes only when its uid equals this process's.
bool peerIsThisUser(const QLocalSocket* socket) {
    struct ucred credentials {};
    socklen_t length = sizeof credentials;
    if (::getsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return false;
    return credentials.uid == ::getuid();
}

} // namespace

InstanceChannel::InstanceChannel(QString socketPath, QObject* parent)
    : QObject(parent), m_socketPath(std::move(socketPath)) {}

InstanceChannel::~InstanceChannel() {
    if (m_server)
        m_server->close();
}

QString InstanceChannel::socketPathFor(const QString& lockPath) {
    const QFileInfo lock(lockPath);
    return lock.path() + QLatin1Char('/') + lock.completeBaseName() + QStringLiteral(".socket");
}

bool InstanceChannel::isListening() const {
    return m_server && m_server->isListening();
}

bool InstanceChannel::listen() {
    if (isListening())
        return true;
    if (!m_server) {
        // No socket options: with them Qt would rename its socket over one that still answers.
        // Only this user may connect: the runtime folder is the user's own, and every peer is
        // checked.
        m_server = new QLocalServer(this);
        connect(m_server, &QLocalServer::newConnection, this, [this] {
            while (QLocalSocket* socket = m_server->nextPendingConnection())
                serve(socket);
        });
    }
    if (QFileInfo::exists(m_socketPath)) {
        // A socket file whose owner still answers belongs to a running instance.
        QLocalSocket probe;
        probe.connectToServer(m_socketPath);
        if (probe.waitForConnected(200))
            return false;
        // Nobody answered within 200 ms, so the file is left over from an instance that has gone
        // and is removed so that listen can bind the path.
        QLocalServer::removeServer(m_socketPath);
    }
    return m_server->listen(m_socketPath);
}

void InstanceChannel::serve(QLocalSocket* socket) {
    // Connected first, so every socket, including one dropped just below, is deleted once it
    // disconnects.
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    if (!peerIsThisUser(socket)) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] { answer(socket); });
    // Data can already be buffered before readyRead was connected, and that signal would not come
    // again for it, so it is answered now.
    if (socket->bytesAvailable() > 0)
        answer(socket);
}

void InstanceChannel::answer(QLocalSocket* socket) {
    // The property makes the reply happen once per connection, even when more data arrives after
    // it.
    if (socket->property("answered").toBool())
        return;
    if (socket->bytesAvailable() < qint64(sizeof(quint32)))
        return;
    quint32 length = 0;
    // The length is peeked rather than read, so an incomplete frame stays buffered until readyRead
    // brings the rest; it is in host byte order, as handOver writes it.
    socket->peek(reinterpret_cast<char*>(&length), sizeof length);
    if (length > kMaxRequestBytes) {
        socket->abort();
        return;
    }
    // For example, a length of 120 waits for 124 bytes in the buffer before anything is consumed.
    if (socket->bytesAvailable() < qint64(sizeof length) + length)
        return;
    socket->read(sizeof length);
    QDataStream in(socket->read(length));
    quint32 magic = 0;
    QStringList paths;
    in >> magic >> paths;
    // A wrong magic or a stream that ran short drops the connection without a reply, which
    // handOver reports as NoAnswer.
    if (magic != kMagic || in.status() != QDataStream::Ok) {
        socket->abort();
        return;
    }
    socket->setProperty("answered", true);
    // With no onRequest set, every request is declined.
    const bool accepted = onRequest && onRequest(paths);
    const char reply = accepted ? kAccepted : kDeclined;
    socket->write(&reply, 1);
    socket->flush();
    socket->disconnectFromServer();
}

InstanceChannel::HandOver InstanceChannel::handOver(const QString& socketPath, const QStringList& paths,
                                                    int timeoutMs) {
    // One deadline covers connecting, writing and waiting for the reply, so each wait gets only
    // the time left.
    const QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    // A timeout means something listens but is slow; any other failure, such as no socket file or
    // a refused connection, means no instance.
    if (!socket.waitForConnected(int(deadline.remainingTime())))
        return socket.error() == QLocalSocket::SocketTimeoutError ? HandOver::NoAnswer : HandOver::NoInstance;
    // Paths go only to an instance of this user.
    if (!peerIsThisUser(&socket))
        return HandOver::NoInstance;
    QByteArray payload;
    {
        QDataStream out(&payload, QIODevice::WriteOnly);
        out << kMagic << paths;
    }
    // The prefix counts only the payload, the same quantity answer compares with its buffered
    // bytes.
    const quint32 length = quint32(payload.size());
    socket.write(reinterpret_cast<const char*>(&length), sizeof length);
    socket.write(payload);
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(int(deadline.remainingTime())))
            return HandOver::NoAnswer;
    }
    // Waits until the single reply byte is there; a server that closes without replying ends the
    // wait and gives NoAnswer.
    while (socket.bytesAvailable() < 1) {
        if (deadline.hasExpired() || !socket.waitForReadyRead(int(deadline.remainingTime())))
            return HandOver::NoAnswer;
    }
    char reply = 0;
    socket.read(&reply, 1);
    return reply == kAccepted ? HandOver::Accepted : HandOver::Declined;
}

} // namespace pw::common
