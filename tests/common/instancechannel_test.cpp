/*
 * Tests InstanceChannel, the local socket through which a new start of the program hands its paths
 * to the instance already running. The running side calls listen() and answers each request
 * through onRequest, whose result the sender gets as Accepted or Declined. handOver returns
 * NoInstance when nothing is at the socket and NoAnswer after its timeout. handOver blocks, so
 * handOverServed runs it on another thread while this thread keeps the Qt event loop turning for
 * the listening side.
 */
#include "common/instancechannel.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cstring>
#include <future>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using pw::common::InstanceChannel;
using HandOver = InstanceChannel::HandOver;

namespace {

// The later start blocks on its own thread while this one serves, as two processes would.
HandOver handOverServed(const QString& path, const QStringList& paths, int timeoutMs = 2000) {
    // The lambda holds path and paths by reference, which stay valid because this function waits
    // for the result before it returns.
    auto result =
        std::async(std::launch::async, [&] { return InstanceChannel::handOver(path, paths, timeoutMs); });
    // qWait keeps this thread's event loop turning so a listening channel on it can accept and
    // answer. A bare get() would block that loop, and the request would end only at its timeout.
    while (result.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
        QTest::qWait(5);
    return result.get();
}

class InstanceChannelTest : public ::testing::Test {
protected:
    // A fresh folder per test, removed afterwards, so no socket file is left over from an earlier
    // test.
    QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/channel-XXXXXX")};
    QString path = dir.filePath(QStringLiteral("pathwick.socket"));
};

TEST_F(InstanceChannelTest, TheRunningInstanceTakesOrDeclinesThePaths) {
    EXPECT_EQ(handOverServed(path, {QStringLiteral("/a")}), HandOver::NoInstance);

    InstanceChannel running(path);
    ASSERT_TRUE(running.listen());
    QList<QStringList> received;
    bool accept = true;
    // accept is read when each request arrives, so changing it changes the next answer.
    running.onRequest = [&](const QStringList& paths) {
        received << paths;
        return accept;
    };
    // A non-ASCII path with a space and an empty string must arrive unchanged, as the comparison
    // below checks.
    const QStringList paths = {QStringLiteral("/home/u/中文 a"), QStringLiteral("/tmp/b"), QString()};
    EXPECT_EQ(handOverServed(path, paths), HandOver::Accepted);
    EXPECT_EQ(handOverServed(path, {}), HandOver::Accepted) << "no path: the running window comes forward";
    accept = false;
    EXPECT_EQ(handOverServed(path, {QStringLiteral("/c")}), HandOver::Declined);
    EXPECT_EQ(received, (QList<QStringList>{paths, {}, {QStringLiteral("/c")}}));

    // A second instance never takes the door of one that answers.
    InstanceChannel second(path);
    EXPECT_FALSE(second.listen());
    // accept is still false, so Declined here shows the request reached the first instance, not
    // the second.
    EXPECT_EQ(handOverServed(path, {}), HandOver::Declined);
}

TEST_F(InstanceChannelTest, AnInstanceThatDoesNotAnswerIsGivenUpAfterTheTimeout) {
    QLocalServer hung;
    // A plain server accepts the connection but never replies.
    ASSERT_TRUE(hung.listen(path));
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(handOverServed(path, {QStringLiteral("/a")}, 500), HandOver::NoAnswer);
    EXPECT_GE(clock.elapsed(), 450);
    EXPECT_LT(clock.elapsed(), 1500);
}

TEST_F(InstanceChannelTest, ASocketLeftByAVanishedInstanceIsTakenOver) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray bytes = path.toLocal8Bit();
    // The zeroed address keeps the terminating zero after the copied path.
    std::memcpy(address.sun_path, bytes.constData(), size_t(bytes.size()));
    // Binding creates the socket file. Closing it without listen leaves a file that refuses
    // connections.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd); // the file stays, nobody listens
    InstanceChannel next(path);
    ASSERT_TRUE(next.listen());
    next.onRequest = [](const QStringList&) { return true; };
    EXPECT_EQ(handOverServed(path, {}), HandOver::Accepted);
}

TEST_F(InstanceChannelTest, GarbageIsNotARequest) {
    InstanceChannel running(path);
    ASSERT_TRUE(running.listen());
    int requests = 0;
    running.onRequest = [&](const QStringList&) { return ++requests, true; };
    auto result = std::async(std::launch::async, [&] {
        QLocalSocket socket;
        socket.connectToServer(path);
        socket.waitForConnected(1000);
        // Four bytes of all ones and then junk: the channel must close the connection without
        // calling onRequest.
        const quint32 huge = 0xffffffffu;
        socket.write(reinterpret_cast<const char*>(&huge), sizeof huge);
        socket.write("junk");
        socket.waitForBytesWritten(1000);
        socket.waitForDisconnected(1000);
        return socket.state() == QLocalSocket::UnconnectedState;
    });
    while (result.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
        QTest::qWait(5);
    EXPECT_TRUE(result.get()) << "dropped at once";
    EXPECT_EQ(requests, 0);
    EXPECT_EQ(handOverServed(path, {}), HandOver::Accepted) << "and the door still works";
}

// The socket path is the lock path with its suffix changed, in the same folder.
TEST(InstanceChannelPath, SitsBesideTheLock) {
    EXPECT_EQ(InstanceChannel::socketPathFor(QStringLiteral("/run/user/1000/pathwick-1000-_0.instance")),
              QStringLiteral("/run/user/1000/pathwick-1000-_0.socket"));
}

} // namespace
