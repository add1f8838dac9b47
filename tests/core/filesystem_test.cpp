// The platform file layer on a real volume, in a temporary folder.
#include "core/platform/filesystem.h"
#include "support/testfiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace pw::platform;
using pw::testing::readBytes;
using pw::testing::writeBytes;

namespace {

class FileSystemTest : public ::testing::Test {
protected:
    QTemporaryDir dir{QDir::currentPath() + QStringLiteral("/fs-XXXXXX")};
    QString path(const QString& name) const { return dir.filePath(name); }

    mode_t mode(const QString& name) const {
        struct stat st {};
        ::stat(QFile::encodeName(path(name)).constData(), &st);
        return st.st_mode & 07777;
    }
};

} // namespace

TEST_F(FileSystemTest, RenameNeverReplacesAnExistingFile) {
    writeBytes(path("a.txt"), "source");
    writeBytes(path("b.txt"), "precious");
    const OpResult r = renameNoReplace(path("a.txt"), path("b.txt"));
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.isEmpty());
    EXPECT_EQ(readBytes(path("b.txt")), "precious");
    EXPECT_EQ(readBytes(path("a.txt")), "source");

    EXPECT_TRUE(renameNoReplace(path("a.txt"), path("A.TXT")).ok) << "a change of case only";
    EXPECT_EQ(readBytes(path("A.TXT")), "source");

    ASSERT_TRUE(makeFolder(path("sub")).ok);
    EXPECT_TRUE(renameNoReplace(path("A.TXT"), path("sub/moved.txt")).ok);
    EXPECT_TRUE(fileExists(path("sub/moved.txt")));
    EXPECT_FALSE(renameNoReplace(path("sub"), path("b.txt")).ok) << "a folder cannot take a file's name";
}

TEST_F(FileSystemTest, MoveAcrossVolumesKeepsTheTreeAndRefusesToReplace) {
    QTemporaryDir other(QStringLiteral("/dev/shm/pw-XXXXXX"));
    struct stat here {
    }, there{};
    if (!other.isValid() || ::stat(QFile::encodeName(dir.path()).constData(), &here) != 0 ||
        ::stat(QFile::encodeName(other.path()).constData(), &there) != 0 || here.st_dev == there.st_dev)
        GTEST_SKIP() << "no second volume to move to";

    ASSERT_TRUE(makeFolder(path("tree")).ok);
    ASSERT_TRUE(makeFolder(path("tree/inner")).ok);
    writeBytes(path("tree/inner/f.bin"), QByteArray(3000, 'z'));
    const QString target = other.filePath(QStringLiteral("tree"));
    ASSERT_TRUE(renameNoReplace(path("tree"), target).ok);
    EXPECT_FALSE(folderExists(path("tree")));
    EXPECT_EQ(readBytes(target + QStringLiteral("/inner/f.bin")), QByteArray(3000, 'z'));

    writeBytes(path("again.txt"), "new");
    writeBytes(other.filePath(QStringLiteral("again.txt")), "old");
    EXPECT_FALSE(renameNoReplace(path("again.txt"), other.filePath(QStringLiteral("again.txt"))).ok);
    EXPECT_EQ(readBytes(other.filePath(QStringLiteral("again.txt"))), "old");
    EXPECT_EQ(readBytes(path("again.txt")), "new");
}

TEST_F(FileSystemTest, CopyReplacesWholeAndKeepsTimeAndAttributes) {
    writeBytes(path("src.txt"), "short");
    writeBytes(path("dst.txt"), "a much longer old content");
    const QDateTime stamp = QDateTime::fromSecsSinceEpoch(1'500'000'000);
    ASSERT_TRUE(setFileTimes(path("src.txt"), std::nullopt, stamp, stamp).ok);
    ASSERT_TRUE(setAttributes(path("src.txt"), AttrHidden | AttrArchive).ok);

    EXPECT_FALSE(copyFile(path("src.txt"), path("dst.txt"), false).ok);
    EXPECT_EQ(readBytes(path("dst.txt")), "a much longer old content");

    ASSERT_TRUE(copyFile(path("src.txt"), path("dst.txt"), true).ok);
    EXPECT_EQ(readBytes(path("dst.txt")), "short");
    EXPECT_EQ(fileFacts(path("dst.txt"))->modified, stamp);
    EXPECT_EQ(*attributes(path("dst.txt")), AttrHidden | AttrArchive);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2) << "no temporary file left";

    ASSERT_TRUE(setAttributes(path("dst.txt"), AttrReadOnly).ok);
    EXPECT_FALSE(copyFile(path("src.txt"), path("dst.txt"), true).ok) << "a read-only target is refused";
    EXPECT_FALSE(copyFile(path("src.txt"), path("src.txt"), true).ok);
    EXPECT_EQ(readBytes(path("src.txt")), "short");
}

TEST_F(FileSystemTest, AttributesMapToPermissionsAndStoredBits) {
    writeBytes(path("f"), "x");
    ::chmod(QFile::encodeName(path("f")).constData(), 0664);
    struct Case {
        int set;
        int read;
        mode_t mode;
    };
    const Case cases[] = {
        {AttrReadOnly, AttrReadOnly, 0444},
        {AttrNormal, AttrNormal, 0644},
        {AttrHidden | AttrSystem, AttrHidden | AttrSystem, 0644},
        {AttrReadOnly | AttrHidden, AttrReadOnly | AttrHidden, 0444},
        {AttrArchive, AttrArchive, 0644},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(setAttributes(path("f"), c.set).ok) << c.set;
        EXPECT_EQ(*attributes(path("f")), c.read) << c.set;
        EXPECT_EQ(mode("f"), c.mode) << c.set;
    }
    writeBytes(path(".dotted"), "x");
    EXPECT_EQ(*attributes(path(".dotted")), AttrHidden);
    ASSERT_TRUE(makeFolder(path("d")).ok);
    EXPECT_EQ(*attributes(path("d")) & AttrDirectory, AttrDirectory);
    EXPECT_FALSE(attributes(path("missing")).has_value());
}

TEST_F(FileSystemTest, FolderSizeCountsFilesOnceAndFollowsNoLinks) {
    ASSERT_TRUE(makeFolder(path("top")).ok);
    ASSERT_TRUE(makeFolder(path("top/a")).ok);
    writeBytes(path("top/one"), QByteArray(100, 'x'));
    writeBytes(path("top/a/two"), QByteArray(23, 'x'));
    writeBytes(path("outside"), QByteArray(5000, 'x'));
    ASSERT_EQ(::symlink(QFile::encodeName(path("outside")).constData(),
                        QFile::encodeName(path("top/link")).constData()),
              0);
    ASSERT_EQ(::symlink(QFile::encodeName(dir.path()).constData(),
                        QFile::encodeName(path("top/a/loop")).constData()),
              0);
    EXPECT_EQ(folderSize(path("top")), 123);
}

TEST_F(FileSystemTest, FileFactsAndTimes) {
    writeBytes(path("notes.txt"), "hello");
    const QDateTime accessed = QDateTime::fromSecsSinceEpoch(1'600'000'000);
    const QDateTime modified = QDateTime::fromSecsSinceEpoch(1'600'086'400).addMSecs(250);
    ASSERT_TRUE(setFileTimes(path("notes.txt"), QDateTime::currentDateTime(), accessed, modified).ok);
    const auto facts = fileFacts(path("notes.txt"));
    ASSERT_TRUE(facts.has_value());
    EXPECT_EQ(facts->size, 5);
    EXPECT_EQ(facts->accessed, accessed);
    EXPECT_EQ(facts->modified, modified);
    EXPECT_EQ(facts->shortName, QStringLiteral("notes.txt"));
    EXPECT_EQ(facts->parentFolder, QDir(dir.path()).absolutePath());
    EXPECT_FALSE(facts->typeDescription.isEmpty());
    EXPECT_FALSE(fileFacts(path("missing")).has_value());
    EXPECT_FALSE(setFileTimes(path("missing"), std::nullopt, accessed, modified).ok);
}

TEST(FileSystem, DrivesAndSpecialFolders) {
    const auto all = drives();
    ASSERT_FALSE(all.isEmpty());
    EXPECT_EQ(all.constFirst().rootPath, QStringLiteral("/"));
    for (const DriveInfo& d : all) {
        EXPECT_FALSE(d.rootPath.startsWith(QStringLiteral("/proc"))) << d.rootPath.toStdString();
        EXPECT_FALSE(d.rootPath.startsWith(QStringLiteral("/sys"))) << d.rootPath.toStdString();
    }
    EXPECT_EQ(specialFolder(SpecialFolder::Windows), QStringLiteral("/usr"));
    EXPECT_EQ(specialFolder(SpecialFolder::System), QStringLiteral("/usr/bin"));
    EXPECT_EQ(parentFolderName(QStringLiteral("/a/b/c.txt")), QStringLiteral("/a/b"));
    EXPECT_EQ(parentFolderName(QStringLiteral("/a")), QStringLiteral("/"));
    EXPECT_TRUE(parentFolderName(QStringLiteral("/")).isEmpty());
    ASSERT_TRUE(driveOf(QDir::currentPath()).has_value());
    EXPECT_GT(driveOf(QDir::currentPath())->totalSize, 0);
}
