/*
 * These tests cover TrashBin, which moves a path into a trash folder holding a files folder and an
 * info folder, beside a ".trashinfo" record of the percent-encoded original path and the deletion
 * time. Each test builds a TrashBin from a home trash inside a temporary folder and a
 * PosixFileSystem. It calls moveToTrash with a path, an optional out-parameter for the new
 * location, and a fixed time, and checks the returned OpResult, which tests as a bool and carries
 * an error text. OtherVolumeTrash overrides volumeOf so that a chosen folder counts as a separate
 * volume, which makes TrashBin use or refuse a trash at that volume's top.
 */
#include "common/filenames.h"
#include "core/platform/posix/posixfilesystem.h"
#include "core/platform/trash.h"
#include "support/bytenames.h"
#include "support/testfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace pw::platform;
using pw::testing::readBytes;
using pw::testing::writeBytes;

namespace {

// A fixed deletion time lets the DeletionDate line be compared exactly.
const QDateTime kWhen(QDate(2026, 12, 13), QTime(9, 5, 7));

class TrashTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    PosixFileSystem fs;
    QString path(const QString& name) const { return dir.filePath(name); }
    // The home trash lives inside the temporary folder, so no test touches a real trash.
    QString homeTrash() const { return path(QStringLiteral("data/Trash")); }
    // makeFile creates any missing parent folders before writing.
    void makeFile(const QString& name, const QByteArray& bytes = "data") {
        QDir().mkpath(QFileInfo(path(name)).absolutePath());
        writeBytes(path(name), bytes);
    }
};

// A volume other than the home trash's: the trash lives at its top.
class OtherVolumeTrash : public TrashBin {
public:
    OtherVolumeTrash(QString homeTrash, FileSystem& fs, QString otherTop)
        : TrashBin(std::move(homeTrash), fs), m_otherTop(std::move(otherTop)) {}

protected:
    // Only paths strictly below m_otherTop report the other volume, with a fixed id and that
    // folder as its top. The top itself and everything else go to the base class.
    std::optional<Volume> volumeOf(const QString& path) const override {
        if (path.startsWith(m_otherTop + QLatin1Char('/')))
            return Volume{987654321, m_otherTop};
        return TrashBin::volumeOf(path);
    }

private:
    QString m_otherTop;
};

// The file keeps its name in the trash. The info record percent-encodes every byte of the path
// except '/', so the space becomes %20, '%' becomes %25, and the Chinese characters appear as
// their UTF-8 bytes.
TEST_F(TrashTest, RoundTripKeepsTheOriginalPathPercentEncoded) {
    makeFile(QStringLiteral("docs/中文 a%b.txt"), "content");
    TrashBin trash(homeTrash(), fs);
    QString trashedAs;
    ASSERT_TRUE(trash.moveToTrash(path(QStringLiteral("docs/中文 a%b.txt")), &trashedAs, kWhen));

    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("docs/中文 a%b.txt"))));
    EXPECT_EQ(trashedAs, homeTrash() + QStringLiteral("/files/中文 a%b.txt"));
    EXPECT_EQ(readBytes(trashedAs), "content");
    const QByteArray info = readBytes(homeTrash() + QStringLiteral("/info/中文 a%b.txt.trashinfo"));
    EXPECT_EQ(info, "[Trash Info]\nPath=" + QFile::encodeName(dir.path()).toPercentEncoding("/") +
                        "/docs/%E4%B8%AD%E6%96%87%20a%25b.txt\nDeletionDate=2026-12-13T09:05:07\n");

    // Restoring, as any file manager does it: the recorded path leads back to the folder.
    const QByteArray recorded = info.split('\n').at(1).mid(5);
    EXPECT_EQ(QFile::decodeName(QByteArray::fromPercentEncoding(recorded)),
              path(QStringLiteral("docs/中文 a%b.txt")));
}

// A second "a.txt" gets a number before its extension, becoming "a.2.txt", and its info file is
// named after the stored name. A folder goes with its contents, and a link goes as a link.
TEST_F(TrashTest, SameNamesTakeTheirOwnPlacesAndFoldersGoWhole) {
    makeFile(QStringLiteral("one/a.txt"), "first");
    makeFile(QStringLiteral("two/a.txt"), "second");
    makeFile(QStringLiteral("tree/sub/b"), "deep");
    ASSERT_TRUE(QFile::link(QStringLiteral("one"), path(QStringLiteral("link"))));
    TrashBin trash(homeTrash(), fs);
    QString first, second, tree, link;
    ASSERT_TRUE(trash.moveToTrash(path(QStringLiteral("one/a.txt")), &first, kWhen));
    ASSERT_TRUE(trash.moveToTrash(path(QStringLiteral("two/a.txt")), &second, kWhen));
    ASSERT_TRUE(trash.moveToTrash(path(QStringLiteral("tree")), &tree, kWhen));
    ASSERT_TRUE(trash.moveToTrash(path(QStringLiteral("link")), &link, kWhen));

    EXPECT_EQ(QFileInfo(first).fileName(), QStringLiteral("a.txt"));
    EXPECT_EQ(QFileInfo(second).fileName(), QStringLiteral("a.2.txt"));
    EXPECT_EQ(readBytes(first), "first");
    EXPECT_EQ(readBytes(second), "second");
    EXPECT_TRUE(readBytes(homeTrash() + QStringLiteral("/info/a.2.txt.trashinfo")).contains("/two/a.txt\n"));
    EXPECT_EQ(readBytes(tree + QStringLiteral("/sub/b")), "deep");
    // The link itself goes; what it pointed to stays.
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("one"))).isDir());
}

TEST_F(TrashTest, AnotherVolumeUsesItsOwnTrashOrReportsThatItHasNone) {
    const QString top = path(QStringLiteral("volume"));
    makeFile(QStringLiteral("volume/sub/x.txt"), "on the stick");
    OtherVolumeTrash trash(homeTrash(), fs, top);
    QString trashedAs;
    ASSERT_TRUE(trash.moveToTrash(path(QStringLiteral("volume/sub/x.txt")), &trashedAs, kWhen));
    // The per-user trash is ".Trash-" plus the uid at the volume top. It is created when absent,
    // and its Path is relative to the top.
    const QString own = top + QStringLiteral("/.Trash-") + QString::number(::getuid());
    EXPECT_EQ(trashedAs, own + QStringLiteral("/files/x.txt"));
    // On a removable volume the path is kept relative to its top, so it survives another mount point.
    EXPECT_TRUE(readBytes(own + QStringLiteral("/info/x.txt.trashinfo")).contains("\nPath=sub/x.txt\n"));

    // A volume whose trash place is taken by something else: the file stays where it is.
    const QString top2 = path(QStringLiteral("volume2"));
    makeFile(QStringLiteral("volume2/y.txt"), "stays");
    // A regular file takes the per-user trash's place, so the move fails with an error text and
    // the file is not moved anywhere, not even to the home trash.
    writeBytes(top2 + QStringLiteral("/.Trash-") + QString::number(::getuid()), "not a folder");
    OtherVolumeTrash noTrash(homeTrash(), fs, top2);
    const OpResult refused = noTrash.moveToTrash(path(QStringLiteral("volume2/y.txt")), nullptr, kWhen);
    EXPECT_FALSE(refused);
    EXPECT_FALSE(refused.error.isEmpty());
    EXPECT_EQ(readBytes(path(QStringLiteral("volume2/y.txt"))), "stays");

    // A shared, sticky .Trash with a folder per user is used first.
    const QString top3 = path(QStringLiteral("volume3"));
    makeFile(QStringLiteral("volume3/z.txt"));
    ASSERT_TRUE(QDir().mkpath(top3 + QStringLiteral("/.Trash")));
    // Mode 01777 makes .Trash sticky and writable by all. In that case a per-user folder inside it
    // is used in preference to ".Trash-" plus the uid.
    ASSERT_EQ(::chmod(QFile::encodeName(top3 + QStringLiteral("/.Trash")).constData(), 01777), 0);
    OtherVolumeTrash shared(homeTrash(), fs, top3);
    ASSERT_TRUE(shared.moveToTrash(path(QStringLiteral("volume3/z.txt")), &trashedAs, kWhen));
    EXPECT_EQ(trashedAs, top3 + QStringLiteral("/.Trash/") + QString::number(::getuid()) +
                             QStringLiteral("/files/z.txt"));
}

// Names with "%" keep every character when a second one of the same name takes a number.
TEST_F(TrashTest, PercentSignsSurviveANumberedName) {
    const struct {
        const char* name;
        const char* second;
    } cases[] = {
        {"a%1b.txt", "a%1b.2.txt"},
        {"%2%3", "%2%3.2"},
        {"x%L1.%1", "x%L1.2.%1"},
    };
    TrashBin trash(homeTrash(), fs);
    for (const auto& c : cases) {
        const QString name = QString::fromLatin1(c.name);
        makeFile(QStringLiteral("one/") + name, "first");
        makeFile(QStringLiteral("two/") + name, "second");
        QString first, second;
        ASSERT_TRUE(trash.moveToTrash(path(QStringLiteral("one/") + name), &first, kWhen)) << c.name;
        ASSERT_TRUE(trash.moveToTrash(path(QStringLiteral("two/") + name), &second, kWhen)) << c.name;
        EXPECT_EQ(QFileInfo(first).fileName(), name);
        EXPECT_EQ(QFileInfo(second).fileName(), QString::fromLatin1(c.second));
        EXPECT_EQ(readBytes(second), "second");
        EXPECT_TRUE(readBytes(homeTrash() + QStringLiteral("/info/") + QString::fromLatin1(c.second) +
                              QStringLiteral(".trashinfo"))
                        .contains("/two/" + QByteArray(c.name).toPercentEncoding("/") + "\n"));
    }
}

// A name too long to take ".trashinfo" goes to the trash under a shortened name, cut at a
// character; its info file keeps the whole original path, so it is restored under its name.
TEST_F(TrashTest, LongNamesAreKeptUnderAShortenedNameAndRestoreWhole) {
    // The names are 250 ASCII bytes, 249 bytes of three-byte UTF-8 characters, and 249 bytes that
    // are not valid UTF-8. Each would pass 255 bytes once ".trashinfo" is added.
    const QByteArray ascii = QByteArray(246, 'n') + ".txt";            // 250 bytes
    const QByteArray chinese = QString(83, QChar(0x4E2D)).toUtf8();    // 249 bytes
    const QByteArray gbk = QByteArray("\xD6\xD0").repeated(124) + "z"; // raw bytes
    TrashBin trash(homeTrash(), fs);
    for (const QByteArray& name : {ascii, chinese, gbk}) {
        SCOPED_TRACE(name.size());
        QDir().mkpath(path(QStringLiteral("long")));
        const QByteArray original = pw::testing::bytePath(path(QStringLiteral("long")), name);
        ASSERT_TRUE(pw::testing::writeByteFile(original, name));
        QString trashedAs;
        const OpResult moved = trash.moveToTrash(pw::common::nameFromBytes(original), &trashedAs, kWhen);
        ASSERT_TRUE(moved) << moved.error.toStdString();
        EXPECT_FALSE(pw::testing::byteFileExists(original));
        const QByteArray stored = pw::common::bytesFromName(QFileInfo(trashedAs).fileName());
        // The stored name must leave room for the 10 bytes of ".trashinfo".
        EXPECT_LE(stored.size() + 10, 255);
        // For UTF-8 names the cut must fall between characters, so decoding and re-encoding gives
        // the same bytes. The raw-byte name has no characters to keep whole.
        EXPECT_TRUE(QString::fromUtf8(stored).toUtf8() == stored || name == gbk) << "cut inside a character";
        const QByteArray infoPath = pw::common::bytesFromName(homeTrash()) + "/info/" + stored + ".trashinfo";
        const QByteArray info = pw::testing::readByteFile(infoPath);
        const QByteArray recorded = QByteArray::fromPercentEncoding(info.split('\n').at(1).mid(5));
        ASSERT_EQ(recorded, original);
        // Restored as a file manager restores it: back to the recorded path, and the info goes.
        ASSERT_TRUE(fs.renameNoReplace(trashedAs, pw::common::nameFromBytes(recorded)));
        ASSERT_EQ(::unlink(infoPath.constData()), 0);
        EXPECT_EQ(pw::testing::readByteFile(original), name);
        ASSERT_EQ(::unlink(original.constData()), 0);
    }
    // The same long name twice: two places, neither replaces the other.
    for (const char* content : {"first", "second"}) {
        writeBytes(path(QStringLiteral("long/")) + QString::fromLatin1(ascii), content);
        ASSERT_TRUE(
            trash.moveToTrash(path(QStringLiteral("long/")) + QString::fromLatin1(ascii), nullptr, kWhen));
    }
    QStringList kept;
    for (const QString& name : QDir(homeTrash() + QStringLiteral("/files")).entryList(QDir::Files))
        kept << QString::fromLatin1(readBytes(homeTrash() + QStringLiteral("/files/") + name));
    kept.sort();
    EXPECT_EQ(kept, (QStringList{"first", "second"}));
    EXPECT_EQ(QDir(homeTrash() + QStringLiteral("/info")).entryList(QDir::Files).size(), 2);
}

// The trash taken away between two items of one batch is made again; nothing is lost.
TEST_F(TrashTest, ATrashRemovedBetweenItemsIsMadeAgain) {
    makeFile(QStringLiteral("src/a.txt"), "a");
    makeFile(QStringLiteral("src/b.txt"), "b");
    TrashBin trash(homeTrash(), fs);
    ASSERT_TRUE(trash.moveToTrash(path(QStringLiteral("src/a.txt")), nullptr, kWhen));
    ASSERT_TRUE(QDir(homeTrash()).removeRecursively());
    QString trashedAs;
    ASSERT_TRUE(trash.moveToTrash(path(QStringLiteral("src/b.txt")), &trashedAs, kWhen));
    EXPECT_EQ(readBytes(trashedAs), "b");
    EXPECT_TRUE(QFileInfo::exists(homeTrash() + QStringLiteral("/info/b.txt.trashinfo")));
}

// A path that does not exist fails, and no info record is left behind for it.
TEST_F(TrashTest, AMissingFileIsReportedAndNothingIsLeftInTheTrash) {
    TrashBin trash(homeTrash(), fs);
    const OpResult missing = trash.moveToTrash(path(QStringLiteral("nothing.txt")), nullptr, kWhen);
    EXPECT_FALSE(missing);
    EXPECT_TRUE(QDir(homeTrash() + QStringLiteral("/info")).entryList(QDir::Files).isEmpty());
}

} // namespace
