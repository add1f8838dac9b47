/*
 * Tests UDisksVolumes against a mock UDisks2 service on D-Bus, plus the volume naming it uses. The
 * fixture loads the mock with a USB stick of three data partitions and a swap, a fixed disk with a
 * root and a hidden partition, and an optical drive. start() waits until the service is reported
 * available, and run() calls one VolumeService action and waits for its callback. The tests check
 * what is listed, how quickly changes are followed, the calls and options sent, the order of
 * unmounts before an eject or power off, encrypted unlock and lock, error texts, and how a missing
 * or silent service is handled.
 */
#include "core/platform/udisksvolumes.h"

#include "support/mockudisks.h"
#include "support/qtprinters.h"
#include "support/qtwait.h"
#include "support/udisksobjects.h"

#include <QElapsedTimer>
#include <QJsonArray>

#include <gtest/gtest.h>

using namespace pw;
using namespace pw::testing;
using platform::Volume;
using platform::VolumeKind;
using platform::VolumeOutcome;

namespace {

// A non-blank label is used as it is. A blank one falls back to a kind word with the size in
// decimal units, such as 7'812'000'000 giving "7.8 GB". A partition suffix appears only for
// partitions above 1, a size of 0 shows no size, and encryption adds a prefix.
TEST(VolumeNames, LabelOrKindAndSize) {
    const struct {
        QString label;
        VolumeKind kind;
        qint64 size;
        int partition;
        bool encrypted;
        const char* expected;
    } cases[] = {
        {"STICK", VolumeKind::Removable, 16'000'000'000, 1, false, "STICK"},
        {"  ", VolumeKind::Removable, 16'000'000'000, 1, false, "U盘 (16 GB)"},
        {"", VolumeKind::Removable, 7'812'000'000, 2, false, "U盘 (7.8 GB) 分区 2"},
        {"", VolumeKind::Optical, 0, 0, false, "光盘"},
        {"", VolumeKind::Card, 512'000'000, 1, false, "存储卡 (512 MB)"},
        {"", VolumeKind::Fixed, 1'500'000'000'000, 3, false, "本地磁盘 (1.5 TB) 分区 3"},
        {"", VolumeKind::Removable, 8'000'000'000, 1, true, "加密的U盘 (8 GB)"},
        {"", VolumeKind::DiskImage, 64'000'000, 0, false, "磁盘映像 (64 MB)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::volumeName(c.label, c.kind, c.size, c.partition, c.encrypted),
                  QString::fromUtf8(c.expected))
            << c.expected;
}

class UDisksVolumesTest : public ::testing::Test {
protected:
    // One object per drive and block device, which the service reads as its managed objects once
    // started.
    void SetUp() override {
        ASSERT_TRUE(mock.isRunning()) << mock.error().toStdString();
        mock.add(udisks::drive("Stick"), udisks::usbDrive());
        mock.add(udisks::block("sdb1"),
                 udisks::fileSystem("/dev/sdb1", udisks::drive("Stick"), "STICK", 16e9, 1));
        mock.add(udisks::block("sdb2"), udisks::fileSystem("/dev/sdb2", udisks::drive("Stick"), "", 8e9, 2));
        mock.add(udisks::block("sdb3"),
                 udisks::encrypted("/dev/sdb3", udisks::drive("Stick"), 8e9, "sesame", "SECRET"));
        mock.add(udisks::drive("Disk"), {{"Drive", QJsonObject{{"ConnectionBus", "sata"}}}});
        mock.add(udisks::block("sda1"),
                 udisks::fileSystem("/dev/sda1", udisks::drive("Disk"), "ROOT", 100e9, 1, "/", true));
        QJsonObject ignored = udisks::fileSystem("/dev/sda2", udisks::drive("Disk"), "RECOVERY", 1e9, 2);
        QJsonObject ignoredBlock = ignored["Block"].toObject();
        // The ignore hint hides this partition from the list.
        ignoredBlock["HintIgnore"] = true;
        ignored["Block"] = ignoredBlock;
        mock.add(udisks::block("sda2"), ignored);
        mock.add(udisks::drive("Cd"), udisks::opticalDrive());
        mock.add(udisks::block("sr0"),
                 udisks::fileSystem("/dev/sr0", udisks::drive("Cd"), "", 700e6, 0, "/media/cd"));
        // Swap: no file system to show.
        mock.add(udisks::block("sdb4"), {{"Block", QJsonObject{{"Device", "/dev/sdb4"},
                                                               {"IdUsage", "other"},
                                                               {"Drive", udisks::drive("Stick")}}}});
    }
    // Waits until the first query has succeeded.
    void start() {
        volumes.start();
        PW_TRY_EXPECT(volumes.isAvailable());
    }
    // Renders each volume as its name, then " @" and the mount point when mounted, then " locked"
    // when locked.
    QStringList names() const {
        QStringList list;
        for (const Volume& v : volumes.volumes())
            list << v.name + (v.isMounted() ? QStringLiteral(" @") + v.mountPoint : QString()) +
                        (v.locked ? QStringLiteral(" locked") : QString());
        return list;
    }
    // Takes any action with the (id, callback) form, waits up to five seconds for the callback,
    // and returns a default outcome if none came.
    VolumeOutcome run(void (platform::VolumeService::*call)(const QString&, platform::VolumeDone),
                      const QString& id) {
        std::optional<VolumeOutcome> outcome;
        (volumes.*call)(id, [&outcome](const VolumeOutcome& o) { outcome = o; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return outcome.has_value(); }, 5000));
        return outcome.value_or(VolumeOutcome{});
    }
    // The options every call must send; with false, the service may ask the user for
    // authorization.
    static QJsonArray options() { return {QJsonObject{{"auth.no_user_interaction", false}}}; }

    MockUDisks mock;
    QStringList log;
    // Declared after mock and log, so both exist when volumes is built with the mock's connection
    // and a logger that fills log.
    platform::UDisksVolumes volumes{mock.connect(), [this](const QString& line) { log << line; }};
};

TEST_F(UDisksVolumesTest, ListsTheUsersVolumesAndFollowsTheService) {
    start();
    // The order follows the stick's partitions, then the optical drive. The encrypted partition
    // shows as locked, and the disk, the hidden partition and the swap are left out.
    EXPECT_EQ(names(), (QStringList{"STICK", "U盘 (8 GB) 分区 2", "加密的U盘 (8 GB) locked",
                                    "光盘 (700 MB) @/media/cd"}));
    EXPECT_TRUE(log.isEmpty()) << log.join('\n').toStdString();
    // The first listed volume is sdb1.
    const Volume stick = volumes.volumes().at(0);
    EXPECT_EQ(stick.device, "/dev/sdb1");
    EXPECT_EQ(stick.driveId, udisks::drive("Stick"));
    EXPECT_EQ(stick.kind, VolumeKind::Removable);
    EXPECT_TRUE(stick.canPowerOff);

    // A stick plugged in, a partition gone, a volume mounted by someone else: each within a second.
    QElapsedTimer clock;
    clock.start();
    mock.add(udisks::block("sdc1"), udisks::fileSystem("/dev/sdc1", udisks::drive("Stick"), "PHOTOS", 32e9));
    PW_TRY_EXPECT_TIMEOUT(names().contains("PHOTOS"), 1000);
    mock.remove(udisks::block("sdb2"));
    PW_TRY_EXPECT_TIMEOUT(!names().contains("U盘 (8 GB) 分区 2"), 1000);
    // Changing the mount points on the service side, as another program would.
    mock.set(udisks::block("sdb1"), "Filesystem", {{"MountPoints", QJsonArray{"/media/STICK"}}});
    PW_TRY_EXPECT_TIMEOUT(names().contains("STICK @/media/STICK"), 1000);
    EXPECT_LT(clock.elapsed(), 3000);
}

TEST_F(UDisksVolumesTest, CallsTheServiceWithItsOptions) {
    start();
    VolumeOutcome mounted = run(&platform::VolumeService::mount, udisks::block("sdb1"));
    EXPECT_TRUE(mounted.ok) << mounted.reason.toStdString();
    // The mock mounts under its base folder using the block's name.
    EXPECT_EQ(mounted.mountPoint, mock.mountBase() + "/sdb1");
    QJsonArray calls = mock.calls("Mount");
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].toObject()["path"].toString(), udisks::block("sdb1"));
    EXPECT_EQ(calls[0].toObject()["args"].toArray(), options());
    PW_TRY_EXPECT(volumes.volumes().at(0).isMounted());

    EXPECT_TRUE(run(&platform::VolumeService::unmount, udisks::block("sdb1")).ok);
    ASSERT_EQ(mock.calls("Unmount").size(), 1);
    EXPECT_EQ(mock.calls("Unmount")[0].toObject()["args"].toArray(), options());

    // Eject and power off release every mounted volume of the drive, then act on the drive.
    mock.set(udisks::block("sdb2"), "Filesystem", {{"MountPoints", QJsonArray{"/media/B"}}});
    PW_TRY_EXPECT(names().contains("U盘 (8 GB) 分区 2 @/media/B"));
    EXPECT_TRUE(run(&platform::VolumeService::eject, udisks::block("sdb1")).ok);
    calls = mock.calls();
    ASSERT_GE(calls.size(), 2);
    // sdb1 was unmounted above, so sdb2's unmount is the only one before the Eject, which goes to
    // the drive.
    EXPECT_EQ(calls[calls.size() - 2].toObject()["method"].toString(), "Unmount");
    EXPECT_EQ(calls[calls.size() - 2].toObject()["path"].toString(), udisks::block("sdb2"));
    EXPECT_EQ(calls.last().toObject()["method"].toString(), "Eject");
    EXPECT_EQ(calls.last().toObject()["path"].toString(), udisks::drive("Stick"));
    EXPECT_EQ(calls.last().toObject()["args"].toArray(), options());
    // After the eject, the stick's volumes leave the list.
    PW_TRY_EXPECT_TIMEOUT(!names().contains("STICK"), 1000);

    EXPECT_TRUE(run(&platform::VolumeService::powerOff, udisks::block("sr0")).ok);
    calls = mock.calls();
    EXPECT_EQ(calls.last().toObject()["method"].toString(), "PowerOff");
    EXPECT_EQ(calls.last().toObject()["path"].toString(), udisks::drive("Cd"));
    // The optical volume was mounted at /media/cd, so it is unmounted before PowerOff goes to its
    // drive.
    EXPECT_EQ(calls[calls.size() - 2].toObject()["path"].toString(), udisks::block("sr0")); // unmounted first
}

TEST_F(UDisksVolumesTest, UnlocksMountsAndLocksAnEncryptedVolume) {
    start();
    std::optional<VolumeOutcome> outcome;
    volumes.unlock(udisks::block("sdb3"), "wrong", [&](const VolumeOutcome& o) { outcome = o; });
    PW_TRY_EXPECT(outcome.has_value());
    EXPECT_FALSE(outcome->ok);
    // The service's message is kept after a prefix for a general service error.
    EXPECT_EQ(outcome->reason,
              "磁盘服务报告错误: Error unlocking /dev/sdb3: Failed to activate device: Incorrect passphrase");

    outcome.reset();
    volumes.unlock(udisks::block("sdb3"), "sesame", [&](const VolumeOutcome& o) { outcome = o; });
    PW_TRY_EXPECT(outcome.has_value());
    ASSERT_TRUE(outcome->ok) << outcome->reason.toStdString();
    const QString cleartext = outcome->unlockedId;
    // The opened volume's id is the one the mock gives it.
    EXPECT_EQ(cleartext, udisks::block("sdb3") + "_clear");
    // The opened volume replaces the locked one, and belongs to the same drive.
    PW_TRY_EXPECT(names().contains("SECRET"));
    EXPECT_FALSE(names().contains("加密的U盘 (8 GB) locked"));
    for (const Volume& v : volumes.volumes()) {
        if (v.id == cleartext) {
            EXPECT_EQ(v.driveId, udisks::drive("Stick"));
        }
    }

    EXPECT_TRUE(run(&platform::VolumeService::mount, cleartext).ok);
    EXPECT_TRUE(run(&platform::VolumeService::unmount, cleartext).ok);
    const QJsonArray calls = mock.calls();
    // Unmounting the opened volume is followed by a Lock on the encrypted block, which brings back
    // the locked entry.
    EXPECT_EQ(calls.last().toObject()["method"].toString(), "Lock");
    EXPECT_EQ(calls.last().toObject()["path"].toString(), udisks::block("sdb3"));
    PW_TRY_EXPECT(names().contains("加密的U盘 (8 GB) locked"));
}

TEST_F(UDisksVolumesTest, AFailureCarriesTheServicesReason) {
    start();
    mock.set(udisks::block("sdb1"), "Filesystem", {{"MountPoints", QJsonArray{"/media/STICK"}}});
    mock.fail("Unmount", "org.freedesktop.UDisks2.Error.DeviceBusy",
              "Error unmounting /dev/sdb1: target is busy");
    const VolumeOutcome busy = run(&platform::VolumeService::unmount, udisks::block("sdb1"));
    EXPECT_FALSE(busy.ok);
    // A busy error gets its own prefix in front of the service's message.
    EXPECT_EQ(busy.reason, "设备正被其他程序使用: Error unmounting /dev/sdb1: target is busy");
    // A failed step ends the eject: the drive is not ejected under a busy volume.
    mock.fail("Unmount", "org.freedesktop.UDisks2.Error.DeviceBusy",
              "Error unmounting /dev/sdb1: target is busy");
    // The failure is set again for the eject's own unmount step, and the eject stops there.
    EXPECT_FALSE(run(&platform::VolumeService::eject, udisks::block("sdb1")).ok);
    EXPECT_TRUE(mock.calls("Eject").isEmpty());
}

// No bus, a bus without the service, a service that never answers: an empty list, one log
// line, and the caller is never held.
TEST(UDisksVolumesAbsent, OneLogLineAndNoVolumes) {
    MockUDisks withoutService(false);
    ASSERT_TRUE(withoutService.isRunning()) << withoutService.error().toStdString();
    MockUDisks hung;
    ASSERT_TRUE(hung.isRunning()) << hung.error().toStdString();
    hung.hang("GetManagedObjects");
    // Three ways the service can be missing: an unreachable bus, a bus without the service, and a
    // service whose object query never answers.
    const struct {
        const char* name;
        QDBusConnection bus;
    } cases[] = {
        {"no bus", QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"),
                                                 QStringLiteral("pw-no-bus"))},
        {"no service", withoutService.connect()},
        {"no answer", hung.connect()},
    };
    for (const auto& c : cases) {
        QStringList log;
        platform::UDisksVolumes volumes(c.bus, [&log](const QString& line) { log << line; });
        // A short query timeout, so the silent case ends well within the wait.
        volumes.setQueryTimeout(300);
        QElapsedTimer clock;
        clock.start();
        volumes.start();
        // start returns at once, whatever the bus does.
        EXPECT_LT(clock.elapsed(), 200) << c.name;
        PW_TRY_EXPECT(log.size() == 1);
        // The extra wait shows that no second log line follows.
        QTest::qWait(100);
        ASSERT_EQ(log.size(), 1) << c.name;
        EXPECT_TRUE(log[0].startsWith("错误 磁盘服务 UDisks2 不可用")) << log[0].toStdString();
        EXPECT_FALSE(volumes.isAvailable());
        EXPECT_TRUE(volumes.volumes().isEmpty());
    }
    // The named connection is removed so it does not outlive the test.
    QDBusConnection::disconnectFromBus(QStringLiteral("pw-no-bus"));
}

} // namespace
