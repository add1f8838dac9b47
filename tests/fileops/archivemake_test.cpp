/*
 * Tests makeArchive by packing a small tree into each ArchiveKind and checking the result two
 * ways. The archive is read back through listArchive, and it is unpacked through extractArchive
 * into a fresh folder. The tree includes a name stored on disk as GBK bytes, and the listing must
 * show it as a plain UTF-8 name. Other tests read the zip's raw local headers for the UTF-8 flag
 * and the stored method. They also check that a failed, cancelled or colliding make leaves no new
 * file.
 */
#include "fileops/archive/archiveextract.h"
#include "fileops/archive/archivelisting.h"
#include "fileops/archive/archivemake.h"

#include "support/bytenames.h"
#include "support/scriptedprompts.h"
#include "support/testfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <fcntl.h>
#include <unistd.h>

using namespace pw::fileops;

namespace {

class ArchiveMakeTest : public ::testing::Test {
protected:
    pw::testing::ByteTempDir dir;
    pw::testing::ScriptedPrompts prompts;

    QString path(const QString& name) const { return dir.filePath(name); }

    // A small tree: nested and empty folders, a link, and a file named in GBK bytes.
    QString makeTree() {
        // The tree counts 8 entries: 资料, 子目录, 更深, data.bin, 空, 说明.txt, 链接 and the GBK file.
        const QString root = path(QStringLiteral("资料"));
        QDir().mkpath(root + QStringLiteral("/子目录/更深"));
        QDir().mkpath(root + QStringLiteral("/空"));
        pw::testing::writeBytes(root + QStringLiteral("/说明.txt"), "说明内容");
        pw::testing::writeBytes(root + QStringLiteral("/子目录/更深/data.bin"), QByteArray(100000, 'd'));
        // The link target is relative, so after extraction it resolves to 说明.txt inside the output
        // folder.
        QFile::link(QStringLiteral("说明.txt"), root + QStringLiteral("/链接"));
        const QByteArray gbk = pw::testing::bytePath(root, QByteArray::fromHex("b1a8b8e6") + ".txt"); // 报告
        // The name exists only as bytes from bytePath, so the file is made through POSIX open.
        // O_EXCL fails instead of reusing a file that is already there.
        const int fd = ::open(gbk.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(::write(fd, "gbk", 3), 3);
        ::close(fd);
        return root;
    }
};

TEST_F(ArchiveMakeTest, EveryKindRoundTripsWithUtf8Names) {
    const QString root = makeTree();
    for (ArchiveKind kind :
         {ArchiveKind::Zip, ArchiveKind::SevenZip, ArchiveKind::TarGz, ArchiveKind::TarXz}) {
        const QString output = path(QStringLiteral("made") + archiveSuffix(kind));
        SCOPED_TRACE(output.toStdString());
        // The request holds the source folders, the output path, the kind and a level of 5.
        const MakeReport made = makeArchive({{root}, output, kind, 5});
        ASSERT_TRUE(made.ok()) << made.error.toStdString();
        EXPECT_EQ(made.entries, 8);
        const ArchiveListing listing = listArchive(output);
        ASSERT_TRUE(listing.complete);
        QStringList names;
        for (const ArchiveEntry& e : listing.entries) {
            names.append(listing.shownName(e).toString());
            // Every name must come out as a plain name, including the one that was GBK bytes on
            // disk.
            EXPECT_EQ(e.form, pw::common::NameForm::Plain);
        }
        EXPECT_TRUE(names.contains(QStringLiteral("资料/报告.txt"))) << names.join(u',').toStdString();

        const QString out = path(QStringLiteral("out") + archiveSuffix(kind));
        QDir().mkpath(out);
        // Extraction uses automatic name decoding into a folder of its own for each kind.
        const ExtractReport report = extractArchive({output, NameEncoding::Auto, out}, prompts);
        EXPECT_TRUE(report.ok()) << report.stopped.toStdString() << report.refused.join(u';').toStdString();
        EXPECT_EQ(pw::testing::readBytes(out + QStringLiteral("/资料/子目录/更深/data.bin")),
                  QByteArray(100000, 'd'));
        EXPECT_EQ(pw::testing::readBytes(out + QStringLiteral("/资料/报告.txt")), "gbk");
        EXPECT_EQ(QFileInfo(out + QStringLiteral("/资料/链接")).symLinkTarget(),
                  out + QStringLiteral("/资料/说明.txt"));
        EXPECT_TRUE(QFileInfo(out + QStringLiteral("/资料/空")).isDir());
    }
}

// Scans the raw zip for local header signatures. Byte 7 is the high byte of the general-purpose
// flags, where 0x08 is bit 11, the UTF-8 name flag. Byte 8 is the low byte of the method, where 0
// means stored, as level 0 asks. Eight headers match the 8 entries of the tree.
TEST_F(ArchiveMakeTest, ZipNamesCarryTheUtf8Flag) {
    const QString root = makeTree();
    const QString output = path(QStringLiteral("flag.zip"));
    ASSERT_TRUE(makeArchive({{root}, output, ArchiveKind::Zip, 0}).ok());
    const QByteArray bytes = pw::testing::readBytes(output);
    int headers = 0;
    // The search resumes 4 bytes after each signature, so every signature is counted once.
    for (qsizetype at = bytes.indexOf("PK\x03\x04"); at >= 0; at = bytes.indexOf("PK\x03\x04", at + 4)) {
        ++headers;
        EXPECT_TRUE(bytes[at + 7] & 0x08) << "local header " << headers;
        EXPECT_EQ(bytes[at + 8], 0) << "level 0 stores";
    }
    EXPECT_EQ(headers, 8);
}

TEST_F(ArchiveMakeTest, FailureCancelAndAnExistingNameLeaveNothing) {
    const QString root = makeTree();
    const QString output = path(QStringLiteral("x.zip"));
    // A missing source fails the whole make, and the error names the path.
    MakeReport made = makeArchive({{root, path(QStringLiteral("missing"))}, output, ArchiveKind::Zip, 6});
    EXPECT_FALSE(made.ok());
    EXPECT_TRUE(made.error.contains(QStringLiteral("missing")));
    // The cancel flag is already set when the make starts, so it reports cancelled.
    std::atomic_bool cancel{true};
    made = makeArchive({{root}, output, ArchiveKind::TarXz, 6}, &cancel);
    EXPECT_TRUE(made.cancelled);
    // The Files filter ignores the 资料 folder, so an empty list means no archive or partial output
    // was left.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{});

    pw::testing::writeBytes(output, "keep me");
    // An output that already exists is refused, and its content stays as it was.
    made = makeArchive({{root}, output, ArchiveKind::Zip, 6});
    EXPECT_FALSE(made.ok());
    EXPECT_EQ(pw::testing::readBytes(output), "keep me");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"x.zip"});
}

} // namespace
