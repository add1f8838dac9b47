/*
 * Tests a log writer that appends timestamped lines, encoded in a given code page, to one of two
 * files in a log folder. Each test builds a writer over a temporary folder, writes lines of a
 * given kind and then checks the resulting file bytes, the file attributes and which files exist.
 * The writer holds the same config object the test changes, so a change to WriteLog between writes
 * decides whether later file-operation lines are kept.
 */
#include "common/filenames.h"
#include "core/logwriter.h"
#include "core/platform/filesystem.h"
#include "support/testfiles.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pw::common;
using namespace pw::core;
using namespace pw::platform;
using pw::testing::logMessages;
using pw::testing::readBytes;

namespace {

// Members initialise in declaration order, so the folder, config and code page all exist before
// the writer is built from them.
class LogWriterTest : public ::testing::Test {
protected:
    QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/log-XXXXXX")};
    AppConfig config = AppConfig::defaults();
    CodePage gbk{"GBK"};
    LogWriter log{dir.path(), gbk, config};
};

} // namespace

TEST_F(LogWriterTest, SoftwareLogIsCreatedHiddenReadOnlyAndStillAppendedTo) {
    log.write(QString::fromUtf8("启动成功"), LogKind::Software);
    ASSERT_TRUE(QFile::exists(log.softwareLogPath()));
    EXPECT_EQ(*systemFileSystem().attributes(log.softwareLogPath()), AttrHidden | AttrReadOnly);
    // A raw 0 lands in the software log next to the first line, so 0 is taken as the software
    // kind.
    log.write(QString::fromUtf8("退出成功"), 0);

    const QByteArray bytes = readBytes(log.softwareLogPath());
    const QString text = gbk.decode(bytes);
    static const QRegularExpression line(
        QStringLiteral("^\\[\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}\\] (.*)$"));
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    // Two CR LF-terminated lines split into three parts; the third is the empty text after the
    // final CR LF.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines.at(2).isEmpty()) << "every line ends in CR LF";
    EXPECT_EQ(line.match(lines.at(0)).captured(1), QString::fromUtf8("启动成功"));
    EXPECT_EQ(line.match(lines.at(1)).captured(1), QString::fromUtf8("退出成功"));
    // Searching the raw bytes for the encoded text shows the file holds code-page bytes, not
    // UTF-8.
    EXPECT_TRUE(bytes.contains(gbk.encode(QString::fromUtf8("退出成功")))) << "written in the code page";
    EXPECT_EQ(*systemFileSystem().attributes(log.softwareLogPath()), AttrHidden | AttrReadOnly);
}

TEST_F(LogWriterTest, NamesInOtherBytesAreLoggedAsShown) {
    // The path is built from raw bytes, so the logged text depends on how nameFromBytes turns
    // those bytes into a name.
    const QString path = pw::common::nameFromBytes("/tmp/gbk_\xd6\xd0\xce\xc4.txt");
    log.write(QStringLiteral("成功删除 ") + path + QStringLiteral(" 完成"), LogKind::Software);
    const QString text = gbk.decode(readBytes(log.softwareLogPath()));
    EXPECT_TRUE(text.endsWith(QStringLiteral("] 成功删除 /tmp/gbk_中文.txt 完成\r\n"))) << text.toStdString();
}

TEST_F(LogWriterTest, FileLogFollowsWriteLog) {
    // The writer already exists when WriteLog changes, so the flag is read on every write rather
    // than once at construction.
    config.WriteLog = kFalse;
    log.write(QStringLiteral("完成 文件移动."), LogKind::FileOperation);
    EXPECT_FALSE(QFile::exists(log.fileLogPath()));
    log.write(QStringLiteral("still logged"), LogKind::Software);
    EXPECT_TRUE(QFile::exists(log.softwareLogPath()));

    config.WriteLog = kTrue;
    log.write(QStringLiteral("one"), LogKind::FileOperation);
    EXPECT_EQ(*systemFileSystem().attributes(log.fileLogPath()), AttrReadOnly);
    config.WriteLog = kFalse;
    log.write(QStringLiteral("two"), LogKind::FileOperation);
    EXPECT_EQ(logMessages(log.fileLogPath()), QStringList{QStringLiteral("one")});

    // Kind 2 matches neither log, so the line is dropped and no third file appears.
    log.write(QStringLiteral("nowhere"), qint16(2));
    // QDir::Hidden is needed here, or the hidden software log would be left out and the count
    // would be 1.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

TEST_F(LogWriterTest, EmptyingKeepsAttributesAndNeverCreates) {
    log.write(QStringLiteral("a"), LogKind::Software);
    log.write(QStringLiteral("b"), LogKind::FileOperation);
    EXPECT_TRUE(emptyFile(log.softwareLogPath()));
    EXPECT_TRUE(emptyFile(log.fileLogPath()));
    EXPECT_TRUE(readBytes(log.softwareLogPath()).isEmpty());
    EXPECT_TRUE(readBytes(log.fileLogPath()).isEmpty());
    EXPECT_EQ(*systemFileSystem().attributes(log.softwareLogPath()), AttrHidden | AttrReadOnly);
    EXPECT_EQ(*systemFileSystem().attributes(log.fileLogPath()), AttrReadOnly);

    const QString missing = dir.filePath(QStringLiteral("Favourites.fdv"));
    // emptyFile reports false for a missing path and does not create it.
    EXPECT_FALSE(emptyFile(missing));
    EXPECT_FALSE(QFile::exists(missing));
}

TEST_F(LogWriterTest, MissingLogFolderDropsTheLine) {
    // The writer does not create its folder; a write into a missing folder is silently lost.
    LogWriter nowhere(dir.filePath(QStringLiteral("no-such-folder")), gbk, config);
    nowhere.write(QStringLiteral("lost"), LogKind::Software);
    EXPECT_FALSE(QFile::exists(nowhere.softwareLogPath()));
}
