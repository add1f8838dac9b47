// The door through the system's disk service, a stand-in UDisks2 on a private bus.
#include "cdromdrive.h"
#include "udiskseject.h"

#include "support/mockudisks.h"
#include "support/udisksobjects.h"

#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pw::testing;

namespace {

// sr0 exists as an empty file with cdrom linking to it. The disc's filesystem is registered under
// sr0's real path and mounted, so it is unmounted before the drive is ejected.
TEST(TraymateDiskService, UnmountsTheDiscThenEjectsTheDrive) {
    MockUDisks mock;
    ASSERT_TRUE(mock.isRunning()) << mock.error().toStdString();
    QTemporaryDir dev;
    QFile(dev.filePath("sr0")).open(QIODevice::WriteOnly);
    ASSERT_TRUE(QFile::link(dev.filePath("sr0"), dev.filePath("cdrom")));
    mock.add(udisks::drive("Cd"), udisks::opticalDrive());
    // A second drive and block device are present, so the calls must pick the optical drive's
    // objects out of several.
    mock.add(udisks::drive("Stick"), udisks::usbDrive());
    mock.add(udisks::block("sdb1"), udisks::fileSystem("/dev/sdb1", udisks::drive("Stick"), "STICK", 16e9));
    mock.add(udisks::block("sr0"),
             udisks::fileSystem(dev.filePath("sr0"), udisks::drive("Cd"), "DISC", 700e6, 0, "/media/DISC"));

    traymate::CdromDrive drive(dev.path(), mock.connect());
    drive.openDoor();
    const QJsonArray calls = mock.calls();
    ASSERT_EQ(calls.size(), 3); // the objects, the disc's unmount, the eject
    EXPECT_EQ(calls[1].toObject()["method"].toString(), "Unmount");
    EXPECT_EQ(calls[1].toObject()["path"].toString(), udisks::block("sr0"));
    EXPECT_EQ(calls[2].toObject()["method"].toString(), "Eject");
    EXPECT_EQ(calls[2].toObject()["path"].toString(), udisks::drive("Cd"));
    // The eject passes auth.no_user_interaction as false, so the service may ask the user to
    // authorise it.
    const QJsonArray options{QJsonObject{{"auth.no_user_interaction", false}}};
    EXPECT_EQ(calls[2].toObject()["args"].toArray(), options);
}

// Where the service is absent, does not know the device or refuses, the door is moved with
// the ioctl as before.
TEST(TraymateDiskService, LeavesTheDoorToTheIoctlWhenItCannot) {
    MockUDisks withoutService(false);
    ASSERT_TRUE(withoutService.isRunning()) << withoutService.error().toStdString();
    // Each call makes its own connection to the bus.
    EXPECT_FALSE(traymate::ejectThroughDiskService(withoutService.connect(), "/dev/sr0"));

    MockUDisks mock;
    ASSERT_TRUE(mock.isRunning()) << mock.error().toStdString();
    mock.add(udisks::drive("Cd"), udisks::opticalDrive());
    mock.add(udisks::block("sr0"), udisks::fileSystem("/dev/sr0", udisks::drive("Cd"), "", 0));
    // sr1 is not known to the service, so false comes back.
    EXPECT_FALSE(traymate::ejectThroughDiskService(mock.connect(), "/dev/sr1"));
    // fail arms a single failure: the first Eject after it returns the error and false, and the
    // next Eject succeeds.
    mock.fail("Eject", "org.freedesktop.UDisks2.Error.Failed", "Error ejecting /dev/sr0: no medium");
    EXPECT_FALSE(traymate::ejectThroughDiskService(mock.connect(), "/dev/sr0"));
    EXPECT_TRUE(traymate::ejectThroughDiskService(mock.connect(), "/dev/sr0"));
}

} // namespace
