// The drive list with the system's disk service: a stand-in UDisks2 on a private bus.
#include "browser/ui/mainwindow.h"
#include "core/platform/filesystem.h"
#include "core/platform/udisksvolumes.h"
#include "support/mainwindowfixture.h"
#include "support/mockudisks.h"
#include "support/qtwait.h"
#include "support/udisksobjects.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QMenu>

#include <gtest/gtest.h>

using namespace pw;
using namespace pw::browser;
using namespace pw::testing;

namespace {

// Every test starts with a Stick drive on the service in mock, holding a plain volume sdb1
// labelled STICK and an encrypted volume sdb2 whose unlocked contents are labelled SECRET, plus a
// files folder to open.
class DrivesTest : public MainWindowFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(mock.isRunning()) << mock.error().toStdString();
        makeFolders({"files"});
        mock.add(udisks::drive("Stick"), udisks::usbDrive());
        mock.add(udisks::block("sdb1"),
                 udisks::fileSystem("/dev/sdb1", udisks::drive("Stick"), "STICK", 16e9, 1));
        mock.add(udisks::block("sdb2"),
                 udisks::encrypted("/dev/sdb2", udisks::drive("Stick"), 8e9, "sesame", "SECRET"));
    }
    // The volume service is released only after the fixture's teardown, because the window was
    // handed a raw pointer to it.
    void TearDown() override {
        MainWindowFixture::TearDown();
        volumes.reset();
    }
    // The service is asked before the window loads, as start-up does.
    void openWithService(MockUDisks& bus) {
        // Lines the service reports go to the session's software log, where tests later look for
        // them.
        volumes = std::make_unique<platform::UDisksVolumes>(bus.connect(), [this](const QString& line) {
            session.log().write(line, core::LogKind::Software);
        });
        // Started before the window opens, so volumes can already be arriving when
        // setVolumeService is called.
        volumes->start();
        openWindow();
        window->setVolumeService(volumes.get());
        window->show();
        ASSERT_TRUE(window->goToFolder(dir.filePath("files")));
    }
    QComboBox* driveList() const { return window->findChild<QComboBox*>("FileDrive"); }
    // Gives the index of the entry with exactly this text in the window's drive entries, or -1; it
    // is also used as the combo box index, so the two lists are expected to line up.
    int row(const QString& text) const {
        const QList<DriveEntry>& entries = window->driveEntries();
        for (int i = 0; i < entries.size(); ++i)
            if (entries[i].text == text)
                return i;
        return -1;
    }
    void choose(const QString& text) {
        const int index = row(text);
        ASSERT_GE(index, 0) << text.toStdString();
        // Emitting activated acts like a user picking the line, without going through the popup.
        emit driveList()->activated(index);
    }
    void trigger(const char* name) {
        QAction* action = window->command(QString::fromLatin1(name));
        // A command that is missing, disabled or hidden fails the test instead of being triggered.
        ASSERT_TRUE(action && action->isEnabled() && action->isVisible()) << name;
        action->trigger();
    }
    // The stick's volume mounted by someone else, and the window inside it.
    void openInsideMountedStick() {
        mountPoint = mock.mountBase() + "/STICK";
        ASSERT_TRUE(QDir().mkpath(mountPoint + "/photos"));
        // Setting the volume's MountPoints on the bus looks to the window like a mount made by
        // another program; the list then names the volume by mount point and label.
        mock.set(udisks::block("sdb1"), "Filesystem", {{"MountPoints", QJsonArray{mountPoint}}});
        PW_TRY_EXPECT(row(mountPoint + " [STICK]") >= 0);
        ASSERT_TRUE(window->goToFolder(mountPoint + "/photos"));
        EXPECT_EQ(driveList()->currentText(), mountPoint + " [STICK]");
    }

    MockUDisks mock;
    std::unique_ptr<platform::UDisksVolumes> volumes;
    QString mountPoint;
};

TEST_F(DrivesTest, ListsTheServicesVolumesSoonAfterTheWindowShows) {
    for (int i = 1; i <= 18; ++i) {
        const QByteArray name = "sdc" + QByteArray::number(i);
        // With sdb1 and sdb2 from SetUp this makes 20 service volumes; arg pads each label to two
        // digits, VOL01 to VOL18.
        mock.add(udisks::block(name.constData()),
                 udisks::fileSystem("/dev/" + QString::fromLatin1(name), udisks::drive("Stick"),
                                    QStringLiteral("VOL%1").arg(i, 2, 10, QLatin1Char('0')), 1e9, i));
    }
    volumes = std::make_unique<platform::UDisksVolumes>(mock.connect(), [](const QString&) {});
    QElapsedTimer sinceAsked;
    sinceAsked.start();
    volumes->start();
    openWindow();
    window->setVolumeService(volumes.get());
    // clock starts only at show, so the bound below measures the wait the user sees, while
    // sinceAsked also covers opening the window.
    QElapsedTimer clock;
    window->show();
    clock.start();
    const qsizetype today = platform::systemFileSystem().drives().size();
    // Each service volume adds one entry to the drives the system already lists.
    PW_TRY_EXPECT(window->driveEntries().size() == today + 20);
    const qint64 filled = clock.elapsed();
    std::printf(
        "drive list with 20 volumes filled %lld ms after the window showed, %lld ms after the service "
        "was asked\n",
        static_cast<long long>(filled), static_cast<long long>(sinceAsked.elapsed()));
    EXPECT_LT(filled, 1000);
    EXPECT_GE(row("STICK [未挂载]"), 0);
    EXPECT_GE(row("加密的U盘 (8 GB) [未挂载]"), 0);
    EXPECT_GE(row("VOL18 [未挂载]"), 0);
    EXPECT_EQ(driveList()->count(), today + 20 + 1); // and the trash

    // A stick plugged in later joins the list, the chosen drive stays chosen.
    const QString chosen = driveList()->currentText();
    mock.add(udisks::block("sdd1"), udisks::fileSystem("/dev/sdd1", udisks::drive("Stick"), "LATE", 1e9));
    // A volume added after start-up reaches the list through the service's change signals, within
    // a second.
    PW_TRY_EXPECT_TIMEOUT(row("LATE [未挂载]") >= 0, 1000);
    EXPECT_EQ(driveList()->currentText(), chosen);
    mock.remove(udisks::block("sdd1"));
    PW_TRY_EXPECT_TIMEOUT(row("LATE [未挂载]") < 0, 1000);
    EXPECT_EQ(driveList()->currentText(), chosen);
}

TEST_F(DrivesTest, ChoosingAnUnmountedVolumeMountsItAndOpensItsRoot) {
    openWithService(mock);
    PW_TRY_EXPECT(row("STICK [未挂载]") >= 0);
    const QString before = driveList()->currentText();

    // Refused: the list stays as it was, and the message says why.
    mock.fail("Mount", "org.freedesktop.UDisks2.Error.NotAuthorizedDismissed",
              "The authentication dialog was dismissed");
    const QList<DriveEntry> listed = window->driveEntries();
    choose("STICK [未挂载]");
    PW_TRY_EXPECT(prompts.shown.size() == 1);
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_EQ(prompts.shown[0].title, "错误");
    EXPECT_EQ(prompts.shown[0].icon, common::MessageIcon::Critical);
    EXPECT_EQ(prompts.shown[0].text, "无法挂载“STICK”:\n授权已取消: The authentication dialog was dismissed");
    // The entries were copied before choosing, so any change to the list on failure would show
    // here.
    EXPECT_EQ(window->driveEntries(), listed);
    EXPECT_EQ(driveList()->currentText(), before);
    EXPECT_EQ(window->openFolder(), dir.filePath("files"));

    choose("STICK [未挂载]");
    const QString root = mock.mountBase() + "/sdb1";
    // Mounts land under the mock's base folder by block name, so sdb1 ends up at mountBase/sdb1.
    PW_TRY_EXPECT_EQ(window->openFolder(), root);
    PW_TRY_EXPECT_EQ(driveList()->currentText(), root + " [STICK]");
    const QJsonArray mounts = mock.calls("Mount");
    ASSERT_EQ(mounts.size(), 2);
    EXPECT_EQ(mounts[1].toObject()["path"].toString(), udisks::block("sdb1"));
    // The window lets the service ask for authorization: auth.no_user_interaction is false.
    const QJsonArray options{QJsonObject{{"auth.no_user_interaction", false}}};
    EXPECT_EQ(mounts[1].toObject()["args"].toArray(), options);
    // This is still the one error prompt from the refused attempt; the successful mount shows
    // none.
    EXPECT_EQ(prompts.shown.size(), 1);
}

TEST_F(DrivesTest, ALockedVolumeAsksForItsPassphraseThenMounts) {
    openWithService(mock);
    PW_TRY_EXPECT(row("加密的U盘 (8 GB) [未挂载]") >= 0);
    // Answers for three passphrase prompts, in order: a wrong one, a cancel (nullopt), then the
    // right one.
    prompts.inputAnswers = {QString("wrong horse"), std::nullopt, QString("sesame")};
    choose("加密的U盘 (8 GB) [未挂载]");
    // The first choice shows the input prompt and then the error for the wrong passphrase, so two
    // prompts.
    PW_TRY_EXPECT(prompts.shown.size() == 2);
    ASSERT_EQ(prompts.shown.size(), 2);
    EXPECT_EQ(prompts.shown[0].kind, ShownPrompt::Input);
    EXPECT_EQ(prompts.shown[0].title, "解锁加密卷");
    EXPECT_EQ(prompts.shown[0].text, "“加密的U盘 (8 GB)”已加密, 请输入它的密码:");
    EXPECT_TRUE(prompts.shown[0].hideTyping);
    EXPECT_EQ(prompts.shown[1].text,
              "无法解锁“加密的U盘 (8 GB)”:\n磁盘服务报告错误: Error unlocking /dev/sdb2: "
              "Failed to activate device: Incorrect passphrase");

    choose("加密的U盘 (8 GB) [未挂载]"); // cancelled: nothing asked of the service
    // Only the first attempt reached Unlock.
    EXPECT_EQ(mock.calls("Unlock").size(), 1);

    choose("加密的U盘 (8 GB) [未挂载]");
    const QString root = mock.mountBase() + "/sdb2_clear";
    PW_TRY_EXPECT_EQ(window->openFolder(), root);
    // Prompts 3 and 4 are the passphrase inputs of the cancelled choice and the successful one.
    EXPECT_EQ(prompts.shown.size(), 4);
    const QJsonArray unlocks = mock.calls("Unlock");
    ASSERT_EQ(unlocks.size(), 2);
    EXPECT_EQ(unlocks[1].toObject()["args"].toArray()[0].toString(), "sesame");
    // The unlocked contents appear as their own block, the encrypted block's path with _clear
    // added, and that block is what gets mounted.
    EXPECT_EQ(mock.calls("Mount").last().toObject()["path"].toString(), udisks::block("sdb2") + "_clear");
    PW_TRY_EXPECT(row(root + " [SECRET]") >= 0);
    // The passphrase is never written down.
    for (const QString& line : softwareLog() + fileLog())
        EXPECT_FALSE(line.contains("sesame") || line.contains("wrong horse")) << line.toStdString();
}

TEST_F(DrivesTest, UnmountEjectAndPowerOffLeaveTheVolumeFirst) {
    openWithService(mock);
    openInsideMountedStick();
    QMenu* menu = window->findChild<QMenu*>("mnuDriveCtrl");
    ASSERT_NE(menu, nullptr);
    QStringList captions;
    for (QAction* action : menu->actions())
        captions << action->text();
    // Three captions in this order; the commands themselves are triggered below by object name.
    EXPECT_EQ(captions, (QStringList{"卸载", "弹出", "安全移除"}));

    // Busy because of another program: the window has left, the reason is the service's.
    mock.fail("Unmount", "org.freedesktop.UDisks2.Error.DeviceBusy",
              "Error unmounting /dev/sdb1: target is busy");
    trigger("mnuFileUnmount");
    // Checked at once, without waiting: the window has already left the volume before the service
    // answers.
    EXPECT_EQ(window->openFolder(), QDir::homePath());
    PW_TRY_EXPECT(prompts.shown.size() == 1);
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_EQ(prompts.shown[0].text,
              "无法卸载“STICK”:\n设备正被其他程序使用: Error unmounting /dev/sdb1: target is busy");

    ASSERT_TRUE(window->goToFolder(mountPoint + "/photos"));
    trigger("mnuFileUnmount");
    EXPECT_EQ(window->openFolder(), QDir::homePath());
    PW_TRY_EXPECT_EQ(window->statusText(), QString("已卸载“STICK”"));
    PW_TRY_EXPECT(row("STICK [未挂载]") >= 0);
    // Both the refused attempt and the accepted one called Unmount.
    EXPECT_EQ(mock.calls("Unmount").size(), 2);

    openInsideMountedStick();
    trigger("mnuFileEject");
    EXPECT_EQ(window->openFolder(), QDir::homePath());
    PW_TRY_EXPECT_EQ(window->statusText(), QString("已弹出“STICK”"));
    QJsonArray calls = mock.calls();
    // Eject unmounts the volume first and then ejects the whole drive, so those are the last two
    // calls.
    EXPECT_EQ(calls[calls.size() - 2].toObject()["method"].toString(), "Unmount");
    EXPECT_EQ(calls.last().toObject()["method"].toString(), "Eject");
    EXPECT_EQ(calls.last().toObject()["path"].toString(), udisks::drive("Stick"));
    // After ejecting, the volume is gone from the list rather than shown as unmounted.
    PW_TRY_EXPECT(row("STICK [未挂载]") < 0);

    // Power off acts on the drive of the line the menu was opened on.
    mock.add(udisks::block("sdb1"),
             udisks::fileSystem("/dev/sdb1", udisks::drive("Stick"), "STICK", 16e9, 1));
    // Re-adding sdb1 brings the unmounted line back; no prompt has been added since the busy
    // error.
    PW_TRY_EXPECT(row("STICK [未挂载]") >= 0);
    ASSERT_EQ(prompts.shown.size(), 1);
    // Selecting the unmounted line is enough: power off needs no mounted volume and acts on that
    // line's drive.
    driveList()->setCurrentIndex(row("STICK [未挂载]"));
    trigger("mnuFilePowerOff");
    PW_TRY_EXPECT_EQ(window->statusText(), QString("现在可以安全地拔下“STICK”了"));
    EXPECT_EQ(mock.calls().last().toObject()["method"].toString(), "PowerOff");
    EXPECT_EQ(mock.calls().last().toObject()["path"].toString(), udisks::drive("Stick"));
}

TEST_F(DrivesTest, TheWindowLeavesAVolumeThatGoesAway) {
    openWithService(mock);
    openInsideMountedStick();
    mock.remove(udisks::block("sdb1"));
    // Removing the block while the window is inside it sends the window home within a second, with
    // a status message and no prompt.
    PW_TRY_EXPECT_TIMEOUT(window->openFolder() == QDir::homePath(), 1000);
    EXPECT_EQ(window->statusText(), "“STICK”已被移除或卸载, 已转到主文件夹");
    EXPECT_TRUE(prompts.shown.isEmpty());
}

TEST_F(DrivesTest, WithoutTheServiceTheListIsTheMountedVolumesAlone) {
    // A bus with no disk service on it.
    MockUDisks withoutService(false);
    ASSERT_TRUE(withoutService.isRunning()) << withoutService.error().toStdString();
    openWithService(withoutService);
    // Exactly one software log line is expected, the unavailable-service error; the 200 ms wait
    // gives any further line time to arrive before the count is checked.
    PW_TRY_EXPECT(softwareLog().size() == 1);
    QTest::qWait(200);
    const QList<DriveEntry> today = browser::driveEntries(platform::systemFileSystem().drives(), {});
    // The list equals driveEntries built over the system's drives with no volumes, which is what
    // the window has without the service.
    EXPECT_EQ(window->driveEntries(), today);
    EXPECT_EQ(driveList()->count(), today.size() + 1); // and the trash
    // With no service, the drive commands are hidden, not merely disabled.
    for (const char* name : {"mnuFileUnmount", "mnuFileEject", "mnuFilePowerOff"})
        EXPECT_FALSE(window->command(QString::fromLatin1(name))->isVisible()) << name;
    EXPECT_TRUE(prompts.shown.isEmpty());
    const QStringList log = softwareLog();
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log[0].startsWith("错误 磁盘服务 UDisks2 不可用")) << log[0].toStdString();
}

} // namespace

namespace {

// The real disk service on a private bus with a loop-mounted image: run by e2e_udisks.sh,
// which starts both and names them here.
class RealDiskServiceTest : public MainWindowFixture {};

bool mounted(const QString& root) {
    // Each line of /proc/self/mounts has the mount point as its second field between spaces; the
    // spaces keep /mnt/a from matching /mnt/ab.
    QFile mounts("/proc/self/mounts");
    if (!mounts.open(QIODevice::ReadOnly))
        return false;
    return mounts.readAll().contains(' ' + root.toUtf8() + ' ');
}

TEST_F(RealDiskServiceTest, MountsOpensAndUnmountsALoopImage) {
    const QString address = qEnvironmentVariable("PW_REAL_UDISKS_ADDRESS");
    const QString label = qEnvironmentVariable("PW_REAL_UDISKS_LABEL");
    // Both variables come from the script that starts the service; without either one the test
    // skips.
    if (address.isEmpty() || label.isEmpty())
        GTEST_SKIP() << "needs the real service; e2e_udisks.sh runs it";
    // Without the device manager the service waits for it on every change: give it time.
    constexpr int kSlow = 90000;
    // Opens a named connection to the given bus address; the same name is used to disconnect it at
    // the end.
    platform::UDisksVolumes volumes(
        QDBusConnection::connectToBus(address, "real-udisks"),
        [this](const QString& line) { session.log().write(line, core::LogKind::Software); });
    volumes.start();
    makeFolders({"files"});
    openWindow();
    window->setVolumeService(&volumes);
    window->show();
    ASSERT_TRUE(window->goToFolder(dir.filePath("files")));
    auto row = [this](const QString& text) {
        const QList<DriveEntry>& entries = window->driveEntries();
        for (int i = 0; i < entries.size(); ++i)
            if (entries[i].text == text)
                return i;
        return -1;
    };
    const QString unmounted = label + " [未挂载]";
    // The real service may take up to ten seconds to report the labelled volume as unmounted.
    PW_TRY_EXPECT_TIMEOUT(row(unmounted) >= 0, 10000);
    ASSERT_GE(row(unmounted), 0);

    emit window->findChild<QComboBox*>("FileDrive")->activated(row(unmounted));
    // Any change away from the files folder means the mount finished and the window opened its
    // root, which the next line then checks.
    PW_TRY_EXPECT_TIMEOUT(window->openFolder() != dir.filePath("files"), kSlow);
    const QString root = window->openFolder();
    EXPECT_TRUE(mounted(root)) << root.toStdString();
    QStringList names;
    for (int i = 0; i < window->browser().files().count(); ++i)
        names << window->browser().files().name(i);
    // hello.txt is expected on the image the script prepared.
    EXPECT_TRUE(names.contains("hello.txt")) << names.join(' ').toStdString();
    PW_TRY_EXPECT_EQ(window->findChild<QComboBox*>("FileDrive")->currentText(), root + " [" + label + "]");

    window->command("mnuFileUnmount")->trigger();
    // The window has left for home before the unmount is answered.
    EXPECT_EQ(window->openFolder(), QDir::homePath());
    PW_TRY_EXPECT_TIMEOUT(window->statusText() == "已卸载“" + label + "”", kSlow);
    PW_TRY_EXPECT_TIMEOUT(row(unmounted) >= 0, 5000);
    EXPECT_FALSE(mounted(root));
    EXPECT_TRUE(prompts.shown.isEmpty()) << prompts.messageTexts().join('\n').toStdString();
    // The window is destroyed before its bus connection is dropped and before volumes goes out of
    // scope, since the window holds a pointer to volumes.
    window.reset();
    QDBusConnection::disconnectFromBus("real-udisks");
}

} // namespace
