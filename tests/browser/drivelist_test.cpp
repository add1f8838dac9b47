/*
 * Checks the drive list's pure functions on fixed inputs, with no disk or service involved.
 * networkShareName and desktopShareName turn a mount source or a desktop share folder into a
 * "share (host)" text. driveEntries merges the mounted drives, the disk service's volumes and the
 * desktop share folders into one ordered list. entryHolding then finds which entry of such a list
 * holds a given path.
 */
#include "browser/drivelist.h"

#include "support/qtprinters.h"

#include <gtest/gtest.h>

using namespace pw;
using namespace pw::browser;

namespace {

// The share is the last path part, with a trailing slash ignored and the brackets around an IPv6
// host dropped; a root export keeps "/" as its share.
TEST(DriveList, NetworkPlacesAreNamedByShareAndHost) {
    const struct {
        const char* source;
        const char* expected;
    } mounts[] = {
        {"//nas/music", "music (nas)"},
        {"//nas/music/rock/", "rock (nas)"},
        {"nas.local:/srv/export/photos", "photos (nas.local)"},
        {"[fe80::1]:/data", "data (fe80::1)"},
        {"nas:/", "/ (nas)"},
    };
    for (const auto& m : mounts)
        EXPECT_EQ(networkShareName(QString::fromUtf8(m.source)), QString::fromUtf8(m.expected)) << m.source;
    // Percent-encoded share names are decoded; without a share key the scheme names the entry,
    // except dav, which takes the last part of its prefix.
    const struct {
        const char* folder;
        const char* expected;
    } desktop[] = {
        {"smb-share:server=nas,share=music", "music (nas)"},
        {"smb-share:domain=WORK,server=files.work,share=%E6%96%87%E6%A1%A3,user=li", "文档 (files.work)"},
        {"sftp:host=example.org,user=bob", "sftp (example.org)"},
        {"dav:host=cloud.example.org,ssl=true,prefix=%2Fremote.php%2Fwebdav", "webdav (cloud.example.org)"},
        {"mtp:host=Phone", "mtp (Phone)"},
    };
    for (const auto& d : desktop)
        EXPECT_EQ(desktopShareName(QString::fromUtf8(d.folder)), QString::fromUtf8(d.expected)) << d.folder;
}

TEST(DriveList, TodaysVolumesFirstThenTheServicesAndTheDesktopShares) {
    const QList<platform::DriveInfo> mounted = {
        {"/", "", "ext4", "", 0, 0},
        {"/media/u/STICK", "STICK", "vfat", "", 0, 0},
        {"/mnt/music", "", "cifs", "//nas/music", 0, 0},
    };
    platform::Volume stick{"/b/sdb1", "STICK", "/dev/sdb1", "/media/u/STICK", "/d/stick"};
    platform::Volume second{"/b/sdb2", "U盘 (8 GB) 分区 2", "/dev/sdb2", "", "/d/stick"};
    platform::Volume elsewhere{"/b/sdc1", "DATA", "/dev/sdc1", "/run/media/u/DATA", "/d/other"};
    // The stick's first volume matches the mounted /media/u/STICK and takes over that line with
    // its label. Its unmounted second volume follows the mounted entries with an empty root, then
    // comes the other drive's volume, then the desktop share rooted under the given folder.
    const QList<DriveEntry> entries = driveEntries(mounted, {stick, second, elsewhere}, "/run/user/1000/gvfs",
                                                   {"smb-share:server=nas,share=docs"});
    const QList<DriveEntry> expected = {
        {"/", "/", "/", ""},
        {"/media/u/STICK [STICK]", "STICK", "/media/u/STICK", "/b/sdb1"},
        {"music (nas)", "music (nas)", "/mnt/music", ""},
        {"U盘 (8 GB) 分区 2 [未挂载]", "U盘 (8 GB) 分区 2", "", "/b/sdb2"},
        {"/run/media/u/DATA [DATA]", "DATA", "/run/media/u/DATA", "/b/sdc1"},
        {"docs (nas)", "docs (nas)", "/run/user/1000/gvfs/smb-share:server=nas,share=docs", ""},
    };
    ASSERT_EQ(entries.size(), expected.size());
    for (int i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].text, expected[i].text) << i;
        EXPECT_EQ(entries[i].root, expected[i].root) << i;
        EXPECT_EQ(entries[i].volumeId, expected[i].volumeId) << i;
    }
    // Without the service: the mounted volumes alone, as they always were listed.
    const QList<DriveEntry> alone = driveEntries(mounted, {});
    ASSERT_EQ(alone.size(), 3);
    EXPECT_EQ(alone[1].text, "/media/u/STICK [STICK]");

    // The drive of a folder is the volume with the longest root that holds it, never one
    // that is not mounted or whose name merely starts the same way.
    EXPECT_EQ(entryHolding(entries, "/media/u/STICK/photos"), 1);
    // STICKER only starts like STICK, so the folder falls back to the root entry at 0.
    EXPECT_EQ(entryHolding(entries, "/media/u/STICKER"), 0);
    EXPECT_EQ(entryHolding(entries, "/run/media/u/DATA"), 4);
    EXPECT_EQ(entryHolding(entries, "/home/u"), 0);
    // An empty list holds nothing, so the result is -1.
    EXPECT_EQ(entryHolding({}, "/home/u"), -1);
}

} // namespace
