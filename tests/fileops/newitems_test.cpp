// Counts, numbered names and the creation of new folders and files on a real folder.
#include "fileops/newitems.h"
#include "support/faultyfilesystem.h"
#include "support/testfiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>

using namespace pw;
using namespace pw::fileops;
using pw::testing::readBytes;
using pw::testing::writeBytes;

// Leading blanks are skipped, one sign is allowed, and digits are read until the first non-digit.
// No digits gives 0, "0x10" gives 0, and values past the int range give 2147483647.
TEST(NewItems, CountBoxReadsTheNumberTheTextStartsWith) {
    const struct {
        const char* text;
        int count;
    } cases[] = {{"3", 3},   {"  12abc", 12}, {"3.9", 3},
                 {"abc", 0}, {"", 0},         {"-4", -4},
                 {"+7", 7},  {"0x10", 0},     {"99999999999", 2147483647}};
    for (const auto& c : cases)
        EXPECT_EQ(leadingInteger(QString::fromUtf8(c.text)), c.count) << c.text;
}

// i 1 with count 1 gives the bare name. Any other pair, including count 0, adds " (i)". An empty
// extension gives no dot.
TEST(NewItems, NumberedNames) {
    const struct {
        int i, count;
        const char* extension;
        const char* name;
    } cases[] = {{1, 1, "txt", "新建 文本文档.txt"},
                 {2, 3, "txt", "新建 文本文档 (2).txt"},
                 {1, 1, "", "新建 文本文档"},
                 {3, 3, "", "新建 文本文档 (3)"},
                 {1, 0, "txt", "新建 文本文档 (1).txt"}};
    for (const auto& c : cases)
        EXPECT_EQ(numberedName(QStringLiteral("新建 文本文档"), c.i, c.count, QString::fromUtf8(c.extension)),
                  QString::fromUtf8(c.name));
}

// Empty, ".", "..", a slash, a newline or a tab each give a reason. A colon and a leading "..."
// are accepted.
TEST(NewItems, NamesThatCannotBeOneEntryOfAFolder) {
    for (const char* bad : {"", ".", "..", "a/b", "line\nbreak", "tab\there"})
        EXPECT_FALSE(invalidNameReason(QString::fromUtf8(bad)).isEmpty()) << bad;
    for (const char* good : {"新建文件夹", "a b", "...x", "a:b"})
        EXPECT_TRUE(invalidNameReason(QString::fromUtf8(good)).isEmpty()) << good;
}

// The scratch folder holds the template. The fixture uses FaultyFileSystem so tests can make a
// chosen call fail.
class NewItemsOnDisk : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        QDir(dir.path()).mkpath(QStringLiteral("scratch"));
        writeBytes(templatePath, QByteArrayLiteral("TEMPLATE"));
    }
    QString at(const QString& name) const { return dir.filePath(name); }
    QStringList entries() const {
        return QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    }
    NewFilesRequest request(NewFileContent content, int count) const {
        NewFilesRequest r;
        r.folder = dir.path();
        r.name = QStringLiteral("新建 文本文档");
        r.extension = QStringLiteral("txt");
        r.count = count;
        r.content = content;
        r.templatePath = templatePath;
        r.text = QStringLiteral("第一行\r\nsecond");
        r.scratchFolder = at(QStringLiteral("scratch"));
        return r;
    }

    QTemporaryDir dir;
    // templatePath is built after dir because members are initialized in declaration order.
    QString templatePath = dir.filePath(QStringLiteral("scratch/text.txt"));
    pw::testing::FaultyFileSystem fs;
    common::CodePage gbk{"GBK"};
};

// With count 2 the folders are "(1)" and "(2)". An existing "x (1)" stops the run at once with the
// EEXIST text, and "x (2)" is never made. Counts over kMaxNewItems and names containing "../" are
// refused before anything is made.
TEST_F(NewItemsOnDisk, NumberedFoldersAndAnExistingNameStopsAtOnce) {
    ASSERT_TRUE(makeNumberedFolders(fs, dir.path(), QStringLiteral("新建文件夹"), 2));
    EXPECT_EQ(entries(), (QStringList{"scratch", "新建文件夹 (1)", "新建文件夹 (2)"}));

    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("x (1)")));
    const platform::OpResult clash = makeNumberedFolders(fs, dir.path(), QStringLiteral("x"), 3);
    EXPECT_FALSE(clash);
    EXPECT_EQ(clash.error, platform::systemErrorText(EEXIST));
    EXPECT_FALSE(QFileInfo::exists(at(QStringLiteral("x (2)"))));

    EXPECT_FALSE(makeNumberedFolders(fs, dir.path(), QStringLiteral("y"), kMaxNewItems + 1));
    EXPECT_FALSE(makeNumberedFolders(fs, dir.path(), QStringLiteral("../y"), 2));
    EXPECT_FALSE(QFileInfo::exists(at(QStringLiteral("y (1)"))));
}

TEST_F(NewItemsOnDisk, EachContentModeMakesTheNumberedFiles) {
    // Empty mode copies the template, so a count of 1 gives one unnumbered file holding
    // "TEMPLATE".
    ASSERT_TRUE(createNewFiles(fs, gbk, request(NewFileContent::Empty, 1)));
    EXPECT_EQ(readBytes(at(QStringLiteral("新建 文本文档.txt"))), QByteArrayLiteral("TEMPLATE"));

    // With the extension cleared the names get no dot. The text is written in GBK with a trailing
    // CRLF added.
    NewFilesRequest text = request(NewFileContent::Text, 3);
    text.extension.clear();
    ASSERT_TRUE(createNewFiles(fs, gbk, text));
    for (const char* name : {"新建 文本文档 (1)", "新建 文本文档 (2)", "新建 文本文档 (3)"})
        EXPECT_EQ(readBytes(at(QString::fromUtf8(name))), gbk.encode(u"第一行\r\nsecond\r\n")) << name;
    // The content was written once and copied; nothing is left behind.
    EXPECT_EQ(QDir(at(QStringLiteral("scratch"))).entryList(QDir::Files), QStringList{"text.txt"});
    // The new files have a new file's permissions.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(at(QStringLiteral("新建 文本文档 (2)"))).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);

    // FromFile copies the source bytes exactly, NUL bytes included.
    writeBytes(at(QStringLiteral("source.bin")), QByteArray("\0\1\2", 3));
    NewFilesRequest copies = request(NewFileContent::FromFile, 2);
    copies.name = QStringLiteral("copy");
    copies.extension = QStringLiteral("bin");
    copies.sourcePath = at(QStringLiteral("source.bin"));
    ASSERT_TRUE(createNewFiles(fs, gbk, copies));
    EXPECT_EQ(readBytes(at(QStringLiteral("copy (2).bin"))), QByteArray("\0\1\2", 3));

    // Count 0 makes nothing and is no failure.
    EXPECT_TRUE(createNewFiles(fs, gbk, request(NewFileContent::Empty, 0)));
}

// A file already at "(2)" stops each mode with EEXIST. "(1)" is already made, "(2)" is untouched
// and "(3)" is never tried. "(1)" is removed after each pass so the next mode starts from the same
// state.
TEST_F(NewItemsOnDisk, AnExistingFileIsNeverReplacedInAnyMode) {
    for (NewFileContent mode : {NewFileContent::Empty, NewFileContent::Text, NewFileContent::FromFile}) {
        writeBytes(at(QStringLiteral("新建 文本文档 (2).txt")), QByteArrayLiteral("precious"));
        NewFilesRequest r = request(mode, 3);
        r.sourcePath = templatePath;
        const platform::OpResult made = createNewFiles(fs, gbk, r);
        EXPECT_FALSE(made) << int(mode);
        EXPECT_EQ(made.error, platform::systemErrorText(EEXIST));
        EXPECT_EQ(readBytes(at(QStringLiteral("新建 文本文档 (2).txt"))), QByteArrayLiteral("precious"));
        // The file made before the clash stays; none after it was made.
        EXPECT_TRUE(QFileInfo::exists(at(QStringLiteral("新建 文本文档 (1).txt"))));
        EXPECT_FALSE(QFileInfo::exists(at(QStringLiteral("新建 文本文档 (3).txt"))));
        QFile::remove(at(QStringLiteral("新建 文本文档 (1).txt")));
    }
}

// The second Copy call fails with ENOSPC. "(1)" remains, and no partial "(2)" or leftover file is
// found in the folder.
TEST_F(NewItemsOnDisk, AFullDiskStopsWithTheSystemsReason) {
    fs.failNth(pw::testing::FaultyFileSystem::Call::Copy, 2, ENOSPC);
    const platform::OpResult made = createNewFiles(fs, gbk, request(NewFileContent::Text, 3));
    EXPECT_FALSE(made);
    EXPECT_EQ(made.error, platform::systemErrorText(ENOSPC));
    EXPECT_TRUE(QFileInfo::exists(at(QStringLiteral("新建 文本文档 (1).txt"))));
    EXPECT_EQ(entries(), (QStringList{"scratch", "新建 文本文档 (1).txt"}));
}
