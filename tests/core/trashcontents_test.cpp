/*
 * Tests the trash view end to end: finding a user's trash folders, listing their items, restoring
 * them, deleting them for good, and reading info files. Most tests first trash real files through
 * TrashBin. OtherVolumeTrash makes a folder inside the temporary directory count as a second
 * volume. The tests then call userTrashPlaces to find the trashes, listTrash to turn them into
 * TrashItems, and restoreFromTrash or deleteFromTrash on each item. Other items are written into a
 * trash by hand with plant, and the directory-size cache is checked alongside. Every path lives
 * under the fixture's QTemporaryDir, which is removed byte by byte after each test.
 */
#include "common/filenames.h"
#include "core/platform/posix/posixfilesystem.h"
#include "core/platform/trash.h"
#include "core/platform/trashcontents.h"
#include "support/bytenames.h"
#include "support/testfiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace pw::platform;
using pw::common::bytesFromName;
using pw::common::nameFromBytes;
using pw::testing::readBytes;
using pw::testing::writeBytes;

namespace {

// A fixed deletion time handed to moveToTrash, so that listed times can be compared exactly; it
// holds whole seconds, like the DeletionDate text parsed back into it further down.
const QDateTime kWhen(QDate(2026, 12, 13), QTime(9, 5, 7));
// The user's numeric id as text, used to build the per-user trash names ".Trash-<uid>" and
// ".Trash/<uid>" at a volume's top.
const QString kUid = QString::number(::getuid());

// A volume other than the home trash's, at a folder's top.
class OtherVolumeTrash : public TrashBin {
public:
    // homeTrash and fs go to TrashBin; otherTop is the folder that is to act as the other volume's
    // top.
    OtherVolumeTrash(QString homeTrash, FileSystem& fs, QString otherTop)
        : TrashBin(std::move(homeTrash), fs), m_otherTop(std::move(otherTop)) {}

protected:
    // A path matches only if it lies strictly below the top, because the slash is added before the
    // prefix test: "volume" itself and a sibling such as "volume2" fall through to the base class.
    // A matching path gets a Volume with a fixed id and this top, so TrashBin sends it to that
    // top's trash instead of the home trash.
    std::optional<Volume> volumeOf(const QString& path) const override {
        if (path.startsWith(m_otherTop + QLatin1Char('/')))
            return Volume{987654321, m_otherTop};
        return TrashBin::volumeOf(path);
    }

private:
    QString m_otherTop;
};

// Each test gets a fresh temporary directory, and every path it uses is derived from it.
class TrashContentsTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    PosixFileSystem fs;
    // Qt cannot remove names that are not UTF-8.
    void TearDown() override { pw::testing::removeByteTree(bytesFromName(dir.path())); }
    QString path(const QString& name) const { return dir.filePath(name); }
    // The home trash sits under "data", the folder the gio tests pass as XDG_DATA_HOME, so gio
    // trashes into this same folder.
    QString homeTrash() const { return path(QStringLiteral("data/Trash")); }
    QString volume() const { return path(QStringLiteral("volume")); }
    // The per-user trash at the volume's top; TrashBin creates it there, and userTrashPlaces finds
    // it when no shared .Trash is in use.
    QString volumeTrash() const { return volume() + QStringLiteral("/.Trash-") + kUid; }
    // Parent folders are made first, so nested names like "docs/tree/sub/b" can be written in one
    // call.
    void makeFile(const QString& name, const QByteArray& bytes = "data") {
        QDir().mkpath(QFileInfo(path(name)).absolutePath());
        writeBytes(path(name), bytes);
    }
    // Lists the home trash and the one volume's trash together, as the tests' usual view.
    TrashListing listAll() { return listTrash(userTrashPlaces(homeTrash(), {volume()}), fs); }
    // Returns a pointer into listing.items, which is valid only while that listing lives. The
    // first item with the name wins, and nullptr means none matched.
    static const TrashItem* find(const TrashListing& listing, const QString& name) {
        for (const TrashItem& item : listing.items)
            if (item.name == name)
                return &item;
        return nullptr;
    }
    // An item put into a trash by hand, as another program or an attacker may leave it.
    void plant(const QString& trash, const QByteArray& name, const QByteArray& info, bool withFile = true) {
        // Both subfolders are made even when only one of the two files is written, so the trash
        // has its usual layout.
        QDir().mkpath(trash + QStringLiteral("/files"));
        QDir().mkpath(trash + QStringLiteral("/info"));
        // The file is written through raw bytes, so names that are not UTF-8, or names like "."
        // and "..", reach the disk unchanged.
        if (withFile) {
            ASSERT_TRUE(pw::testing::writeByteFile(bytesFromName(trash) + "/files/" + name, "planted"));
        }
        // A null info writes no info file and leaves an orphan item; an empty but non-null info
        // would write an empty file.
        if (!info.isNull()) {
            ASSERT_TRUE(
                pw::testing::writeByteFile(bytesFromName(trash) + "/info/" + name + ".trashinfo", info));
        }
    }
};

TEST_F(TrashContentsTest, ListsItemsOfTheHomeAndAVolumeTrashWithSizesAndPlaces) {
    makeFile(QStringLiteral("docs/a.txt"), "12345");
    makeFile(QStringLiteral("docs/tree/sub/b"), "123");
    makeFile(QStringLiteral("docs/tree/c"), "4567");
    makeFile(QStringLiteral("volume/sub/x.txt"), "on the stick");
    // The two docs items go to the home trash, and x.txt goes to the volume's trash because of the
    // override.
    OtherVolumeTrash trash(homeTrash(), fs, volume());
    ASSERT_TRUE(trash.moveToTrash(path(QStringLiteral("docs/a.txt")), nullptr, kWhen));
    ASSERT_TRUE(trash.moveToTrash(path(QStringLiteral("docs/tree")), nullptr, kWhen));
    ASSERT_TRUE(trash.moveToTrash(path(QStringLiteral("volume/sub/x.txt")), nullptr, kWhen));

    const QList<TrashPlace> places = userTrashPlaces(homeTrash(), {volume()});
    // The home trash comes first with an empty top; the volume's trash follows, carrying its top.
    ASSERT_EQ(places, (QList<TrashPlace>{{homeTrash(), QString()}, {volumeTrash(), volume()}}));
    const TrashListing listing = listTrash(places, fs);
    ASSERT_EQ(listing.items.size(), 3u);
    const TrashItem* a = find(listing, QStringLiteral("a.txt"));
    const TrashItem* tree = find(listing, QStringLiteral("tree"));
    const TrashItem* x = find(listing, QStringLiteral("x.txt"));
    ASSERT_TRUE(a && tree && x);
    EXPECT_EQ(a->originalPath, path(QStringLiteral("docs/a.txt")));
    EXPECT_EQ(a->originalFolder(), path(QStringLiteral("docs")));
    EXPECT_EQ(a->deleted, kWhen);
    // Five bytes, from "12345".
    EXPECT_EQ(a->size, 5);
    EXPECT_TRUE(a->canRestore());
    EXPECT_TRUE(tree->isFolder);
    // Seven is the sum of the file contents "123" in sub/b and "4567" in c; the folders themselves
    // add nothing.
    EXPECT_EQ(tree->size, 7);
    EXPECT_EQ(x->originalPath, path(QStringLiteral("volume/sub/x.txt")));
    EXPECT_EQ(x->place.top, volume());
    // The folder's size was noted when it went in, against its info file's time.
    const QHash<QString, DirectorySize> sizes = readDirectorySizes(homeTrash());
    // The size cache is keyed by the item's name in the trash.
    ASSERT_TRUE(sizes.contains(QStringLiteral("tree")));
    EXPECT_EQ(sizes.value(QStringLiteral("tree")).size, 7);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(homeTrash() + QStringLiteral("/info/tree.trashinfo")), &st), 0);
    // The cache entry carries the info file's modification time in seconds, and this time is what
    // decides whether the entry is still current.
    EXPECT_EQ(sizes.value(QStringLiteral("tree")).infoMtime, qint64(st.st_mtime));
    // A current entry is believed: the view does not walk the folder again.
    writeDirectorySizes(homeTrash(), {{QStringLiteral("tree"), DirectorySize{4242, qint64(st.st_mtime)}}});
    // 4242 is not the real size, so seeing it proves the listing took the cached value without
    // walking the folder.
    EXPECT_EQ(find(listTrash(places, fs), QStringLiteral("tree"))->size, 4242);
    // A stale one (another time) is walked again and mended.
    writeDirectorySizes(homeTrash(), {{QStringLiteral("tree"), DirectorySize{4242, 1}}});
    // A time of 1 cannot match the info file, so the folder is summed again, giving 7, and the
    // cache is rewritten with 7.
    EXPECT_EQ(find(listTrash(places, fs), QStringLiteral("tree"))->size, 7);
    EXPECT_EQ(readDirectorySizes(homeTrash()).value(QStringLiteral("tree")).size, 7);
}

TEST_F(TrashContentsTest, RestoresByteExactMakingTheFolderAgainAndNeverReplacing) {
    // A file name given as raw bytes, which must come back unchanged through trash and restore.
    const QByteArray gbk = pw::testing::gbkName();
    QDir().mkpath(path(QStringLiteral("docs/deep")));
    const QByteArray gbkPath = pw::testing::bytePath(path(QStringLiteral("docs/deep")), gbk);
    ASSERT_TRUE(pw::testing::writeByteFile(gbkPath, "gbk bytes \xd6\xd0"));
    makeFile(QStringLiteral("docs/tree/sub/b"), "deep");
    makeFile(QStringLiteral("docs/taken.txt"), "trashed one");
    makeFile(QStringLiteral("volume/v/y.bin"), QByteArray("\0\1\2", 3));
    OtherVolumeTrash trash(homeTrash(), fs, volume());
    // Four items are trashed: a byte-named file, a folder, a file whose name will be taken again,
    // and a file on the volume.
    for (const QString& p : {nameFromBytes(gbkPath), path(QStringLiteral("docs/tree")),
                             path(QStringLiteral("docs/taken.txt")), path(QStringLiteral("volume/v/y.bin"))})
        ASSERT_TRUE(trash.moveToTrash(p, nullptr, kWhen));
    // The original folders are gone; the taken name is someone else's now.
    ASSERT_TRUE(QDir(path(QStringLiteral("docs/deep"))).removeRecursively());
    // With both original parent folders gone, restoring must create docs/deep and volume/v again.
    ASSERT_TRUE(QDir(path(QStringLiteral("volume/v"))).removeRecursively());
    // A new file now sits where taken.txt was trashed from.
    makeFile(QStringLiteral("docs/taken.txt"), "new one");

    TrashListing listing = listAll();
    ASSERT_EQ(listing.items.size(), 4u);
    for (const TrashItem& item : listing.items) {
        SCOPED_TRACE(item.name.toStdString());
        const RestoreOutcome outcome = restoreFromTrash(item, fs);
        if (item.name == QStringLiteral("taken.txt")) {
            // Restore never overwrites: the result is NameTaken, and the file already there is
            // left as it is.
            ASSERT_EQ(outcome.result, RestoreResult::NameTaken);
            EXPECT_EQ(readBytes(path(QStringLiteral("docs/taken.txt"))), "new one");
            // A new name that climbs out of the original folder, or is "..", is refused. The item
            // stays in the trash, so the later rename can still restore it.
            EXPECT_EQ(restoreFromTrash(item, fs, QStringLiteral("../escape.txt")).result,
                      RestoreResult::Failed);
            EXPECT_EQ(restoreFromTrash(item, fs, QStringLiteral("..")).result, RestoreResult::Failed);
            // A plain new name restores into the original folder under that name.
            const RestoreOutcome renamed = restoreFromTrash(item, fs, QStringLiteral("taken (2).txt"));
            ASSERT_EQ(renamed.result, RestoreResult::Restored) << renamed.reason.toStdString();
            EXPECT_EQ(renamed.restoredTo, path(QStringLiteral("docs/taken (2).txt")));
        } else {
            ASSERT_EQ(outcome.result, RestoreResult::Restored) << outcome.reason.toStdString();
            EXPECT_EQ(outcome.restoredTo, item.originalPath);
        }
    }
    // Both the name bytes and the content come back exactly.
    EXPECT_EQ(pw::testing::readByteFile(gbkPath), "gbk bytes \xd6\xd0");
    EXPECT_EQ(readBytes(path(QStringLiteral("docs/tree/sub/b"))), "deep");
    EXPECT_EQ(readBytes(path(QStringLiteral("docs/taken.txt"))), "new one");
    EXPECT_EQ(readBytes(path(QStringLiteral("docs/taken (2).txt"))), "trashed one");
    EXPECT_EQ(readBytes(path(QStringLiteral("volume/v/y.bin"))), QByteArray("\0\1\2", 3));
    // All four items have left the trash.
    EXPECT_TRUE(listAll().items.empty());
    // The restored folder's entry leaves directorysizes.
    dropGoneDirectorySizes(homeTrash());
    EXPECT_TRUE(readDirectorySizes(homeTrash()).isEmpty());
}

TEST_F(TrashContentsTest, AnItemWhoseInfoChangedSinceTheListingStays) {
    makeFile(QStringLiteral("docs/a.txt"), "a");
    TrashBin trash(homeTrash(), fs);
    ASSERT_TRUE(trash.moveToTrash(path(QStringLiteral("docs/a.txt")), nullptr, kWhen));
    const TrashListing listing = listAll();
    ASSERT_EQ(listing.items.size(), 1u);
    // The info file now names another path than the one the listing read.
    writeBytes(homeTrash() + QStringLiteral("/info/a.txt.trashinfo"), "[Trash Info]\nPath=/etc/a.txt\n");
    const RestoreOutcome outcome = restoreFromTrash(listing.items.front(), fs);
    // Restore fails instead of following either path: the file stays in the trash, and nothing
    // appears at the old place.
    EXPECT_EQ(outcome.result, RestoreResult::Failed);
    EXPECT_EQ(readBytes(homeTrash() + QStringLiteral("/files/a.txt")), "a");
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("docs/a.txt"))));
}

TEST_F(TrashContentsTest, DeletesForGoodAndEmptiesEveryTrash) {
    makeFile(QStringLiteral("docs/a.txt"));
    makeFile(QStringLiteral("docs/tree/sub/b"));
    makeFile(QStringLiteral("volume/x.txt"));
    makeFile(QStringLiteral("outside/kept.txt"), "kept");
    // docs/link is a symbolic link to the outside folder; trashing it moves the link itself.
    ASSERT_TRUE(QFile::link(path(QStringLiteral("outside")), path(QStringLiteral("docs/link"))));
    OtherVolumeTrash trash(homeTrash(), fs, volume());
    for (const char* name : {"docs/a.txt", "docs/tree", "docs/link", "volume/x.txt"})
        ASSERT_TRUE(trash.moveToTrash(path(QString::fromLatin1(name)), nullptr, kWhen));
    // These two are broken by hand: a file with no info, and an info with no file.
    plant(homeTrash(), "orphan", QByteArray());                                         // file without info
    plant(homeTrash(), "ghost", "[Trash Info]\nPath=/tmp/ghost\n", /*withFile=*/false); // info without file

    const TrashListing listing = listAll();
    // Six items: the four trashed and the two planted, so broken items are still listed.
    ASSERT_EQ(listing.items.size(), 6u);
    for (const TrashItem& item : listing.items)
        ASSERT_TRUE(deleteFromTrash(item, fs)) << item.name.toStdString();
    // Run after the deletes, so the entry for the deleted tree folder goes too.
    dropGoneDirectorySizes(homeTrash());
    EXPECT_TRUE(listAll().items.empty());
    // Hidden and system entries are counted as well, so no dot file may be left behind.
    EXPECT_TRUE(QDir(homeTrash() + QStringLiteral("/files"))
                    .isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System));
    EXPECT_TRUE(QDir(volumeTrash() + QStringLiteral("/info")).isEmpty());
    EXPECT_TRUE(readDirectorySizes(homeTrash()).isEmpty());
    // The link went, not what it led to.
    EXPECT_EQ(readBytes(path(QStringLiteral("outside/kept.txt"))), "kept");
}

// What an info file may say, read for the home trash (no top) and for a volume's.
TEST_F(TrashContentsTest, InfoFilesAreCheckedForTheirTrash) {
    const QString top = QStringLiteral("/media/u/stick");
    // A null path marks a case the parser must refuse; otherwise it is the path expected after
    // decoding.
    const struct {
        const char* text;
        bool volume;
        const char* path; // expected; null: refused
    } cases[] = {
        {"[Trash Info]\nPath=/home/u/a%20b.txt\nDeletionDate=2026-12-13T09:05:07\n", false,
         "/home/u/a b.txt"},
        {"[Trash Info]\r\nPath=/x\r\n", false, "/x"},
        {"# comment\n[Trash Info]\nDeletionDate=2026-12-13T09:05:07\nPath=//a//b\n", false, "/a/b"},
        {"[Trash Info]\nPath=sub/x.txt\n", true, "/media/u/stick/sub/x.txt"},
        {"[Trash Info]\nPath=/media/u/stick/y\n", true, "/media/u/stick/y"},
        {"[Trash Info]\nPath=relative.txt\n", false, nullptr},
        {"[Trash Info]\nPath=/home/u/../../etc/passwd\n", false, nullptr},
        {"[Trash Info]\nPath=%2E%2E/%2E%2E/etc/passwd\n", true, nullptr},
        {"[Trash Info]\nPath=./x\n", true, nullptr},
        {"[Trash Info]\nPath=/etc/passwd\n", true, nullptr},
        {"[Trash Info]\nPath=/media/u/sticky/x\n", true, nullptr},
        {"[Trash Info]\nPath=/a%00b\n", false, nullptr},
        {"[Trash Info]\nPath=\n", false, nullptr},
        {"[Trash Info]\nPath=/\n", false, nullptr},
        {"[Trash Info]\nDeletionDate=2026-12-13T09:05:07\n", false, nullptr},
        {"Path=/x\n", false, nullptr},
        {"[Other]\nPath=/x\n[Trash Info]\n", false, nullptr},
        {"", false, nullptr},
    };
    // The accepted cases show percent-decoding, CRLF line ends, comments and keys before Path, and
    // repeated slashes collapsed. A volume's relative path is joined to its top, and an absolute
    // one must lie under it. Refused cases include relative home paths, "." or ".." segments even
    // when percent-encoded, a NUL, an empty path, the root, a Path outside the [Trash Info] group,
    // and empty text.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The home trash is read with an empty top, and a volume's trash with its top.
        const TrashInfoRecord record = parseTrashInfo(c.text, c.volume ? top : QString());
        // A record either has a path and no problem, or no path and a problem; both directions are
        // checked.
        if (c.path) {
            EXPECT_EQ(record.originalPath, QString::fromUtf8(c.path));
            EXPECT_TRUE(record.problem.isEmpty());
        } else {
            EXPECT_TRUE(record.originalPath.isEmpty());
            EXPECT_FALSE(record.problem.isEmpty());
        }
    }
    // A bad or out-of-range DeletionDate only leaves the date invalid; these lines check the date
    // alone.
    EXPECT_EQ(parseTrashInfo("[Trash Info]\nPath=/x\nDeletionDate=2026-12-13T09:05:07\n", {}).deleted, kWhen);
    EXPECT_FALSE(parseTrashInfo("[Trash Info]\nPath=/x\nDeletionDate=yesterday\n", {}).deleted.isValid());
    EXPECT_FALSE(
        parseTrashInfo("[Trash Info]\nPath=/x\nDeletionDate=2026-13-45T99:05:07\n", {}).deleted.isValid());
    // A GBK name keeps its bytes.
    const TrashInfoRecord gbk = parseTrashInfo("[Trash Info]\nPath=/d/%D6%D0.txt\n", {});
    EXPECT_EQ(bytesFromName(gbk.originalPath), QByteArray("/d/\xd6\xd0.txt"));
}

// Hostile info files in a real trash: listed with their problem, never restored anywhere,
// and read without hanging.
TEST_F(TrashContentsTest, HostileInfoFilesAreListedAndNeverRestored) {
    // A path of one mebibyte, expected to be refused and to be read without stalling the listing.
    const QByteArray huge = "[Trash Info]\nPath=/" + QByteArray(1024 * 1024, 'a') + "\n";
    plant(homeTrash(), "huge", huge);
    plant(homeTrash(), "relative", "[Trash Info]\nPath=escape.txt\nDeletionDate=2026-12-13T09:05:07\n");
    // An absolute path that climbs with "..".
    plant(homeTrash(), "dotdot",
          "[Trash Info]\nPath=" + bytesFromName(path(QStringLiteral("docs"))) + "/../../x\n");
    plant(homeTrash(), "nopath", "[Trash Info]\nDeletionDate=2026-12-13T09:05:07\n");
    // A sound path with no DeletionDate, the one item here that must restore.
    plant(homeTrash(), "nodate",
          "[Trash Info]\nPath=" + bytesFromName(path(QStringLiteral("back/nodate"))) + "\n");
    // Only the file is planted; its info is then made a FIFO, which a plain read would block on.
    plant(homeTrash(), "fifo", QByteArray(), /*withFile=*/true);
    ASSERT_EQ(
        ::mkfifo(QFile::encodeName(homeTrash() + QStringLiteral("/info/fifo.trashinfo")).constData(), 0600),
        0);
    // An absolute path outside the volume's top, in a volume trash.
    plant(volumeTrash(), "outside",
          "[Trash Info]\nPath=" + bytesFromName(path(QStringLiteral("docs/out"))) + "\n");
    // A link on the volume that leads off it.
    QDir().mkpath(path(QStringLiteral("elsewhere")));
    // "away" is a link on the volume that leads into a folder outside it.
    ASSERT_TRUE(QFile::link(path(QStringLiteral("elsewhere")), volume() + QStringLiteral("/away")));
    // The path parses as lying inside the top; only following "away" would lead off the volume.
    plant(volumeTrash(), "linked", "[Trash Info]\nPath=away/new/linked.txt\n");
    // Info files named so that their item would be the files folder or the trash itself.
    plant(homeTrash(), ".", "[Trash Info]\nPath=/tmp/dot\n", /*withFile=*/false);
    plant(homeTrash(), "..", "[Trash Info]\nPath=/tmp/dotdot\n", /*withFile=*/false);

    QElapsedTimer timer;
    timer.start();
    const TrashListing listing = listAll();
    // Five seconds bound the whole listing, covering both the huge file and the FIFO.
    EXPECT_LT(timer.elapsed(), 5000);
    // Eight items: huge, relative, dotdot, nopath, nodate, fifo, outside and linked.
    ASSERT_EQ(listing.items.size(), 8u);
    for (const TrashItem& item : listing.items) {
        SCOPED_TRACE(item.name.toStdString());
        if (item.name == QStringLiteral("linked")) {
            // It reads well; the link is found when it would be restored.
            EXPECT_EQ(restoreFromTrash(item, fs).result, RestoreResult::Failed);
            EXPECT_TRUE(QFileInfo::exists(item.filePath()));
            continue;
        }
        if (item.name == QStringLiteral("nodate")) {
            EXPECT_TRUE(item.canRestore());
            EXPECT_FALSE(item.deleted.isValid());
            EXPECT_EQ(restoreFromTrash(item, fs).result, RestoreResult::Restored);
            continue;
        }
        // Every other item carries a problem, cannot be restored, and keeps its file in the trash.
        EXPECT_FALSE(item.canRestore());
        EXPECT_FALSE(item.problem.isEmpty());
        EXPECT_EQ(restoreFromTrash(item, fs).result, RestoreResult::Failed);
        EXPECT_TRUE(QFileInfo::exists(item.filePath()));
    }
    // The restore created the missing "back" folder for nodate.
    EXPECT_EQ(readBytes(path(QStringLiteral("back/nodate"))), "planted");
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("x"))));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("docs/out"))));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("elsewhere/new"))));
    // No refused item left a file at any of the places it named, including the working folder.
    EXPECT_FALSE(QFileInfo::exists(QDir::current().filePath(QStringLiteral("escape.txt"))));
    // They can still be deleted for good, and nothing else goes with them.
    for (const TrashItem& item : listAll().items)
        EXPECT_TRUE(deleteFromTrash(item, fs)) << item.name.toStdString();
    EXPECT_TRUE(listAll().items.empty());
    // Deleting items never removes the files folder itself.
    EXPECT_TRUE(QFileInfo(homeTrash() + QStringLiteral("/files")).isDir());
    // The ".." info file was never listed, so it was never deleted.
    EXPECT_TRUE(QFileInfo(homeTrash() + QStringLiteral("/info/..trashinfo")).exists());
}

TEST_F(TrashContentsTest, OnlyRealTrashFoldersOfTheUserAreFound) {
    // The shared trash at the volume's top, which holds one folder per user.
    const QString shared = volume() + QStringLiteral("/.Trash");
    // Not sticky: its user folder is not used.
    ASSERT_TRUE(QDir().mkpath(shared + QLatin1Char('/') + kUid));
    // The shared folder lacks the sticky bit, so its user folder is ignored, and no .Trash-<uid>
    // exists either.
    EXPECT_TRUE(userTrashPlaces(homeTrash(), {volume()}).isEmpty());
    // With mode 01777, sticky and open to all, the user's folder inside is accepted.
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
    EXPECT_EQ(userTrashPlaces(homeTrash(), {volume()}),
              (QList<TrashPlace>{{shared + QLatin1Char('/') + kUid, volume()}}));
    // A link in place of the user's folder or of .Trash is not followed.
    ASSERT_TRUE(QDir(shared).removeRecursively());
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("elsewhere/") + kUid)));
    ASSERT_EQ(::chmod(QFile::encodeName(path(QStringLiteral("elsewhere"))).constData(), 01777), 0);
    ASSERT_TRUE(QFile::link(path(QStringLiteral("elsewhere")), shared));
    ASSERT_TRUE(QFile::link(path(QStringLiteral("elsewhere/") + kUid), volumeTrash()));
    // Both links point to a sticky folder holding a user folder, yet neither link is followed.
    EXPECT_TRUE(userTrashPlaces(homeTrash(), {volume()}).isEmpty());
}

// Another program's trashing, through gio, lands in the same view.
TEST_F(TrashContentsTest, ItemsTrashedByGioAreListedAndRestored) {
    makeFile(QStringLiteral("gio/g.txt"), "from gio");
    makeFile(QStringLiteral("gio/ours.txt"), "from us");
    QProcess gio;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // gio's home trash becomes homeTrash(), so its items show up in the same listing.
    env.insert(QStringLiteral("XDG_DATA_HOME"), path(QStringLiteral("data")));
    gio.setProcessEnvironment(env);
    gio.start(QStringLiteral("gio"), {QStringLiteral("trash"), path(QStringLiteral("gio/g.txt"))});
    // The test is skipped when gio is missing, fails, or puts the file somewhere else.
    if (!gio.waitForFinished(20000) || gio.exitCode() != 0 ||
        !QFileInfo::exists(homeTrash() + QStringLiteral("/files/g.txt")))
        GTEST_SKIP() << "gio cannot trash here: " << gio.readAllStandardError().toStdString();
    TrashBin trash(homeTrash(), fs);
    // No deletion time is given here, so both items are expected to carry a time within two
    // minutes of now.
    ASSERT_TRUE(trash.moveToTrash(path(QStringLiteral("gio/ours.txt"))));
    const TrashListing listing = listAll();
    ASSERT_EQ(listing.items.size(), 2u);
    for (const TrashItem& item : listing.items) {
        EXPECT_TRUE(item.canRestore()) << item.problem.toStdString();
        EXPECT_TRUE(item.deleted.isValid());
        EXPECT_LT(qAbs(item.deleted.secsTo(QDateTime::currentDateTime())), 120);
        ASSERT_EQ(restoreFromTrash(item, fs).result, RestoreResult::Restored);
    }
    EXPECT_EQ(readBytes(path(QStringLiteral("gio/g.txt"))), "from gio");
    EXPECT_EQ(readBytes(path(QStringLiteral("gio/ours.txt"))), "from us");
}

// A real second volume, which only the superuser may mount: a tmpfs, and an ext4 image (gio
// counts a tmpfs as the system's own and will not trash there).
TEST_F(TrashContentsTest, ASecondVolumeKeepsItsOwnTrashForUsAndForGio) {
    // Mounting needs the superuser, so other users skip the test.
    if (::getuid() != 0)
        GTEST_SKIP() << "mounting a volume needs the superuser";
    int gioChecked = 0;
    for (const QString& kind : {QStringLiteral("tmpfs"), QStringLiteral("ext4")}) {
        SCOPED_TRACE(kind.toStdString());
        const QString top = path(kind);
        ASSERT_TRUE(QDir().mkpath(top));
        // The tmpfs arguments, replaced below for the ext4 image.
        QStringList mount{QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("tmpfs"), top};
        if (kind == QStringLiteral("ext4")) {
            const QString image = path(QStringLiteral("ext4.img"));
            QFile file(image);
            // An 8 MiB file formatted as ext4 and mounted through a loop device; if any step
            // fails, this kind is passed over.
            if (!file.open(QIODevice::WriteOnly) || !file.resize(8 * 1024 * 1024) ||
                QProcess::execute(QStringLiteral("mkfs.ext4"), {QStringLiteral("-q"), image}) != 0)
                continue;
            mount = QStringList{QStringLiteral("-o"), QStringLiteral("loop"), image, top};
        }
        if (QProcess::execute(QStringLiteral("mount"), mount) != 0)
            continue;
        // A lazy unmount at scope end, which also runs when an ASSERT leaves early.
        struct Unmount {
            QString at;
            ~Unmount() { QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), at}); }
        } unmount{top};
        writeBytes(top + QStringLiteral("/ours.txt"), "ours on " + kind.toLatin1());
        writeBytes(top + QStringLiteral("/gio.txt"), "gio on " + kind.toLatin1());
        TrashBin trash(homeTrash(), fs);
        QString trashedAs;
        ASSERT_TRUE(trash.moveToTrash(top + QStringLiteral("/ours.txt"), &trashedAs));
        // The item lands in the volume's own per-user trash, not the home trash.
        EXPECT_EQ(trashedAs, top + QStringLiteral("/.Trash-") + kUid + QStringLiteral("/files/ours.txt"));
        QProcess gio;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), path(QStringLiteral("data")));
        gio.setProcessEnvironment(env);
        gio.start(QStringLiteral("gio"), {QStringLiteral("trash"), top + QStringLiteral("/gio.txt")});
        // gio counts as having trashed only if it exited with 0 and the file is gone.
        const bool gioTrashed = gio.waitForFinished(20000) && gio.exitCode() == 0 &&
                                !QFileInfo::exists(top + QStringLiteral("/gio.txt"));
        gioChecked += gioTrashed ? 1 : 0;

        const TrashListing listing = listTrash(userTrashPlaces(homeTrash(), {top}), fs);
        // Our item is always listed; gio's only if it trashed it.
        ASSERT_EQ(listing.items.size(), gioTrashed ? 2u : 1u);
        for (const TrashItem& item : listing.items) {
            EXPECT_EQ(item.place.top, top);
            ASSERT_EQ(restoreFromTrash(item, fs).result, RestoreResult::Restored) << item.name.toStdString();
        }
        EXPECT_EQ(readBytes(top + QStringLiteral("/ours.txt")), "ours on " + kind.toLatin1());
        EXPECT_EQ(readBytes(top + QStringLiteral("/gio.txt")), "gio on " + kind.toLatin1());
        // Emptied: trashed again, then deleted for good.
        ASSERT_TRUE(trash.moveToTrash(top + QStringLiteral("/ours.txt")));
        // The trash is emptied by deleting each listed item.
        for (const TrashItem& item : listTrash(userTrashPlaces(homeTrash(), {top}), fs).items)
            ASSERT_TRUE(deleteFromTrash(item, fs));
        EXPECT_TRUE(listTrash(userTrashPlaces(homeTrash(), {top}), fs).items.empty());
    }
    // The test counts as skipped if gio worked on neither volume.
    if (gioChecked == 0)
        GTEST_SKIP() << "gio could not trash on a second volume here";
}

} // namespace
