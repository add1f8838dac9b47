/*
 * Tests ArchiveFolders, which treats an archive file and the paths inside it as folders to list,
 * find and copy from. It also tests ArchiveAwareFileSystem built on it, which answers existence,
 * facts and copies for such paths. The fixture zip mixes a GBK name without the UTF-8 flag, files
 * under docs/ with no folder entry, an explicit empty folder and a hidden file. localCopy unpacks
 * one entry into the scratch folder given to ArchiveFolders, bounded by a byte limit.
 */
#include "archivefixtures.h"

#include "fileops/archive/archivefolders.h"

#include "support/scriptedprompts.h"
#include "support/testfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

using namespace pw::fileops;
using pw::testing::encoded;
using pw::testing::FixtureEntry;
using pw::testing::writeArchive;

namespace {

class ArchiveFoldersTest : public ::testing::Test {
protected:
    void SetUp() override {
        zip = dir.filePath(QStringLiteral("办公.zip"));
        // GBK names without the flag; "docs/" only implied by its files' paths.
        ASSERT_TRUE(writeArchive(zip, {{encoded(QStringLiteral("报告.txt"), "GB18030"), "report"},
                                       {"docs/a.txt", QByteArray(5000, 'a')},
                                       {"docs/sub/b.txt", "bee"},
                                       {"empty/", {}, FixtureEntry::Folder},
                                       {".hidden", "h"}}));
    }
    // Folders get a trailing slash, and the sort makes the comparison independent of archive
    // order.
    static QStringList names(const pw::platform::FolderListing& listing) {
        QStringList out;
        for (const auto& e : listing.entries)
            out.append(pw::common::shownText(e.name) + (e.isFolder ? QStringLiteral("/") : QString()));
        out.sort();
        return out;
    }

    // The temporary directory is declared before folders so that it exists when folders takes its
    // scratch path, since members are built in declaration order.
    QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/archive-folders-XXXXXX")};
    QString zip;
    ArchiveFolders folders{dir.filePath(QStringLiteral("scratch"))};
    pw::testing::ScriptedPrompts prompts;
};

TEST_F(ArchiveFoldersTest, AnArchiveListsAsFoldersAndFiles) {
    // Both the archive itself and a path inside it are handled, while a plain folder is not.
    EXPECT_TRUE(folders.handles(zip));
    EXPECT_TRUE(folders.handles(zip + QStringLiteral("/docs/sub")));
    EXPECT_FALSE(folders.handles(dir.path()));
    // A folder named like an archive is a folder, also when an archive lies inside it.
    QDir().mkpath(dir.filePath(QStringLiteral("looks.zip")));
    EXPECT_FALSE(folders.handles(dir.filePath(QStringLiteral("looks.zip"))));
    ASSERT_TRUE(QFile::copy(zip, dir.filePath(QStringLiteral("looks.zip/inner.zip"))));
    EXPECT_TRUE(folders.handles(dir.filePath(QStringLiteral("looks.zip/inner.zip/docs"))));
    // With hidden entries off, .hidden is left out, and docs appears though only its files' paths
    // name it.
    EXPECT_EQ(names(folders.list(zip, false)), (QStringList{"docs/", "empty/", "报告.txt"}));
    // The GBK name is listed as its bytes, as such a name on disk is, so the list marks it.
    const auto top = folders.list(zip, false).entries;
    // With hidden entries off, the only top-level non-folder is the GBK-named file.
    const auto gbk = std::find_if(top.begin(), top.end(), [](const auto& e) { return !e.isFolder; });
    ASSERT_NE(gbk, top.end());
    // Converting the listed name back gives exactly the stored GB18030 bytes, and find accepts
    // that name appended to the archive path.
    EXPECT_EQ(pw::common::bytesFromName(gbk->name), encoded(QStringLiteral("报告.txt"), "GB18030"));
    EXPECT_TRUE(folders.find(zip + u'/' + gbk->name).has_value());
    EXPECT_EQ(names(folders.list(zip, true)), (QStringList{".hidden", "docs/", "empty/", "报告.txt"}));
    EXPECT_EQ(names(folders.list(zip + QStringLiteral("/docs"), false)), (QStringList{"a.txt", "sub/"}));
    // An empty folder lists successfully, while a file inside the archive or a missing path does
    // not.
    EXPECT_TRUE(folders.list(zip + QStringLiteral("/empty"), false).ok);
    EXPECT_FALSE(folders.list(zip + QStringLiteral("/docs/a.txt"), false).ok);
    EXPECT_FALSE(folders.list(zip + QStringLiteral("/nothing"), false).ok);

    // Switching the archive to Big5 rereads its names, so the GBK bytes no longer decode to
    // 报告.txt.
    folders.setEncoding(zip, NameEncoding::Big5);
    EXPECT_FALSE(names(folders.list(zip, false)).contains(QStringLiteral("报告.txt")));
}

TEST_F(ArchiveFoldersTest, TheFileSystemSeesEntriesAndCopiesThemOut) {
    ArchiveAwareFileSystem fs(folders);
    const QString entry = zip + QStringLiteral("/docs/a.txt");
    EXPECT_TRUE(fs.fileExists(entry));
    EXPECT_TRUE(fs.folderExists(zip + QStringLiteral("/docs")));
    // A folder inside the archive is not a file, even though the archive only implies it.
    EXPECT_FALSE(fs.fileExists(zip + QStringLiteral("/docs")));
    const auto facts = fs.fileFacts(entry);
    ASSERT_TRUE(facts);
    // 5000 is the fixture data length, and the time is the fixture's default mtime.
    EXPECT_EQ(facts->size, 5000);
    EXPECT_EQ(facts->modified.toSecsSinceEpoch(), 1700000000);
    EXPECT_TRUE(facts->typeDescription.contains(QStringLiteral("压缩后")))
        << facts->typeDescription.toStdString();
    EXPECT_TRUE(facts->typeDescription.contains(QStringLiteral("Deflate")));

    const QString out = dir.filePath(QStringLiteral("out"));
    QDir().mkpath(out);
    // The third argument allows replacing an existing target; false still copies when nothing is
    // there.
    ASSERT_TRUE(fs.copyFile(zip + QStringLiteral("/报告.txt"), out + QStringLiteral("/报告.txt"), false));
    EXPECT_EQ(pw::testing::readBytes(out + QStringLiteral("/报告.txt")), "report");
    // No-replace unless asked.
    pw::testing::writeBytes(out + QStringLiteral("/a.txt"), "old");
    EXPECT_FALSE(fs.copyFile(entry, out + QStringLiteral("/a.txt"), false));
    EXPECT_EQ(pw::testing::readBytes(out + QStringLiteral("/a.txt")), "old");
    EXPECT_TRUE(fs.copyFile(entry, out + QStringLiteral("/a.txt"), true));
    EXPECT_EQ(pw::testing::readBytes(out + QStringLiteral("/a.txt")), QByteArray(5000, 'a'));
    // Copying a folder out brings its nested sub folder along.
    ASSERT_TRUE(fs.copyFolder(zip + QStringLiteral("/docs"), out + QStringLiteral("/docs"), false));
    EXPECT_EQ(pw::testing::readBytes(out + QStringLiteral("/docs/sub/b.txt")), "bee");
    // The listing shows exactly the three copies, with no scratch or partial files left in out.
    EXPECT_EQ(QDir(out).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{"a.txt", "docs", "报告.txt"}));
}

// localCopy returns an empty path and sets error when the entry is larger than the bound. Here the
// limit is 1 MiB for a 3-byte file, then 100 bytes for the 5000-byte a.txt.
TEST_F(ArchiveFoldersTest, LocalCopyKeepsToThePreviewBound) {
    QString error;
    const QString copy = folders.localCopy(zip + QStringLiteral("/docs/sub/b.txt"), 1 << 20, prompts, &error);
    ASSERT_FALSE(copy.isEmpty()) << error.toStdString();
    EXPECT_EQ(pw::testing::readBytes(copy), "bee");
    EXPECT_TRUE(folders.localCopy(zip + QStringLiteral("/docs/a.txt"), 100, prompts, &error).isEmpty());
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
