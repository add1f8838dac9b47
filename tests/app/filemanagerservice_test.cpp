#include "app/filemanagerservice.h"
#include "common/filenames.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QTest>

#include <gtest/gtest.h>

using pw::app::FileManagerService;

namespace {

struct Recorded {
    QStringList folders, items, properties;
};

FileManagerService::Actions recordInto(Recorded& recorded) {
    return {[&recorded](const QStringList& p) { recorded.folders << p; },
            [&recorded](const QStringList& p) { recorded.items << p; },
            [&recorded](const QString& p) { recorded.properties << p; }};
}

QDBusConnection privateConnection(const QString& name) {
    return QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
}

// The call goes out without waiting: the service answers on this same thread.
void callFileManager(QDBusConnection& client, const char* method, const QStringList& uris) {
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(FileManagerService::kServiceName),
                                                       QString::fromLatin1(FileManagerService::kObjectPath),
                                                       QString::fromLatin1(FileManagerService::kServiceName),
                                                       QString::fromLatin1(method));
    call << uris << QString();
    ASSERT_TRUE(client.send(call));
}

TEST(FileManagerService, TakesOnlyLocalPathsFromWhatCallersSend) {
    const QStringList paths = FileManagerService::localPaths(
        {QStringLiteral("file:///home/u/%E4%B8%AD%E6%96%87%20a.txt"), QStringLiteral("http://example.org/a"),
         QStringLiteral("smb://server/share/x"), QStringLiteral("relative/path"), QStringLiteral("file:"),
         QStringLiteral("/plain/path/../b"), QStringLiteral("file://%zz"), QString(),
         QStringLiteral("file:///home/u/gbk_%D6%D0%CE%C4.txt")});
    // A name in GBK bytes arrives as those bytes.
    EXPECT_EQ(paths, (QStringList{QStringLiteral("/home/u/中文 a.txt"), QStringLiteral("/plain/b"),
                                  pw::common::nameFromBytes("/home/u/gbk_\xd6\xd0\xce\xc4.txt")}));
}

// What another program sends is never resolved against the working folder or a host.
TEST(FileManagerService, RefusesResourceFormsHostsAndNulBytes) {
    const QStringList paths = FileManagerService::localPaths(
        {QStringLiteral("file::/secret.txt"), QStringLiteral("file://tmp/x/a.txt"),
         QStringLiteral("file://otherhost/x"), QStringLiteral("file:///tmp/a.txt%00.evil"),
         QStringLiteral("/tmp/raw") + QChar(0) + QStringLiteral("nul"),
         QStringLiteral("file:///tmp/src%2Fb.txt"), QStringLiteral(":/secret.txt"),
         QStringLiteral("file://localhost/tmp/ok.txt"), QStringLiteral("FILE:///tmp/upper.txt")});
    EXPECT_EQ(paths, (QStringList{QStringLiteral("/tmp/ok.txt"), QStringLiteral("/tmp/upper.txt")}));
}

TEST(FileManagerService, AnswersTheDesktopWhenNoOtherFileManagerDoes) {
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        GTEST_SKIP() << "needs a private session bus (dbus-run-session)";
    QDBusConnection serviceBus = privateConnection(QStringLiteral("service"));
    QDBusConnection otherBus = privateConnection(QStringLiteral("other"));
    QDBusConnection client = privateConnection(QStringLiteral("client"));
    ASSERT_TRUE(serviceBus.isConnected());

    Recorded recorded, otherRecorded;
    {
        FileManagerService service(recordInto(recorded), serviceBus);
        ASSERT_TRUE(service.isRegistered());
        // A second program (or a second Pathwick) does not take the name away, and says nothing.
        FileManagerService other(recordInto(otherRecorded), otherBus);
        EXPECT_FALSE(other.isRegistered());

        callFileManager(client, "ShowItems",
                        {QStringLiteral("http://x/y"), QStringLiteral("file:///tmp/d/a%20b.txt"),
                         QStringLiteral("file:///tmp/d/c.txt")});
        callFileManager(client, "ShowFolders",
                        {QStringLiteral("file:///tmp/d"), QStringLiteral("file:///tmp/e")});
        callFileManager(client, "ShowItemProperties", {QStringLiteral("file:///tmp/d/c")});
        // Nothing local: nothing happens.
        callFileManager(client, "ShowItems", {QStringLiteral("smb://server/x")});
        EXPECT_TRUE(QTest::qWaitFor([&] { return !recorded.properties.isEmpty(); }, 5000));
        EXPECT_EQ(recorded.properties, QStringList{QStringLiteral("/tmp/d/c")});
        // Every item and folder reaches the window, which selects several items of one folder
        // together and keeps the other folders in its history.
        EXPECT_EQ(recorded.items,
                  (QStringList{QStringLiteral("/tmp/d/a b.txt"), QStringLiteral("/tmp/d/c.txt")}));
        EXPECT_EQ(recorded.folders, (QStringList{QStringLiteral("/tmp/d"), QStringLiteral("/tmp/e")}));
        EXPECT_TRUE(otherRecorded.items.isEmpty());
    }
    // Given up at the end of the run, so the next file manager can take it.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return !client.interface()->isServiceRegistered(
                QString::fromLatin1(FileManagerService::kServiceName));
        },
        5000));
    FileManagerService next(recordInto(otherRecorded), otherBus);
    EXPECT_TRUE(next.isRegistered());
}

} // namespace
