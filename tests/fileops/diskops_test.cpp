// The file system's secure removal and the progress of large copies.
#include "support/faultyfilesystem.h"
#include "support/testfiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace pw;
using platform::ScrubKind;
using pw::testing::FaultyFileSystem;
using pw::testing::readBytes;
using pw::testing::writeBytes;
using Call = FaultyFileSystem::Call;

namespace {

class DiskOpsTest : public ::testing::Test {
protected:
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    static int openForReading(const QString& p) { return ::open(QFile::encodeName(p).constData(), O_RDONLY); }
    QStringList entries() const {
        return QDir(dir.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

    QTemporaryDir dir{QDir::currentPath() + QStringLiteral("/diskops-XXXXXX")};
    FaultyFileSystem fs;
};

} // namespace

TEST_F(DiskOpsTest, ScrubOverwritesInPlaceBeforeTheFileGoes) {
    const QByteArray secret = QByteArray("SECRET!").repeated(300000); // over one write block
    writeBytes(path("s.bin"), secret);
    QFile::setPermissions(path("s.bin"), QFile::ReadOwner);
    const int held = openForReading(path("s.bin"));
    ASSERT_GE(held, 0);

    // Stopped right after the overwrite, the data seen through the old descriptor is gone.
    fs.failNth(Call::Truncate, 1, EIO);
    EXPECT_FALSE(fs.scrubFile(path("s.bin")));
    QByteArray seen(secret.size(), 'x');
    ASSERT_EQ(::pread(held, seen.data(), seen.size(), 0), secret.size());
    EXPECT_EQ(seen, QByteArray(secret.size(), '\0'));

    ScrubKind kind = ScrubKind::NameOnly;
    ASSERT_TRUE(fs.scrubFile(path("s.bin"), &kind));
    EXPECT_EQ(kind, ScrubKind::Overwritten);
    struct stat st {};
    ASSERT_EQ(::fstat(held, &st), 0);
    EXPECT_EQ(st.st_size, 0);
    EXPECT_EQ(st.st_nlink, 0u);
    ::close(held);
    EXPECT_TRUE(entries().isEmpty());
}

TEST_F(DiskOpsTest, ScrubOfALinkOrALinkedFileOnlyRemovesTheName) {
    writeBytes(path("target"), "target-data");
    writeBytes(path("shared"), "shared-data");
    ASSERT_TRUE(QFile::link(path("target"), path("sym")));
    ASSERT_EQ(::link(QFile::encodeName(path("shared")).constData(),
                     QFile::encodeName(path("other-name")).constData()),
              0);
    for (const char* name : {"sym", "shared"}) {
        ScrubKind kind = ScrubKind::Overwritten;
        ASSERT_TRUE(fs.scrubFile(path(name), &kind)) << name;
        EXPECT_EQ(kind, ScrubKind::NameOnly) << name;
    }
    EXPECT_EQ(readBytes(path("target")), "target-data");
    EXPECT_EQ(readBytes(path("other-name")), "shared-data");
    EXPECT_EQ(entries(), (QStringList{"other-name", "target"}));
}

TEST_F(DiskOpsTest, ScrubThatCannotRemoveTheNameLeavesItWhereItWas) {
    writeBytes(path("f"), "data");
    fs.failNth(Call::Unlink, 1, EBUSY);
    const platform::OpResult r = fs.scrubFile(path("f"));
    EXPECT_FALSE(r);
    EXPECT_EQ(r.error, platform::systemErrorText(EBUSY));
    EXPECT_EQ(entries(), QStringList{"f"});
    EXPECT_EQ(fs.scrubFile(path("missing")).error, platform::systemErrorText(ENOENT));
}

TEST_F(DiskOpsTest, LargeCopyReportsItsProgressAndArrivesWhole) {
    QByteArray data(20 << 20, '\0');
    for (int i = 0; i < data.size(); i += 4096)
        data[i] = static_cast<char>(i / 4096);
    writeBytes(path("big"), data);
    QList<qint64> done;
    fs.setProgressHandler([&](const QString& p, qint64 d, qint64 total) {
        EXPECT_EQ(p, path("big"));
        EXPECT_EQ(total, data.size());
        done.append(d);
    });
    ASSERT_TRUE(fs.copyFile(path("big"), path("copy"), false));
    ASSERT_GE(done.size(), 2);
    EXPECT_EQ(done.first(), 0);
    EXPECT_EQ(done.last(), data.size());
    EXPECT_TRUE(std::is_sorted(done.begin(), done.end()));
    EXPECT_EQ(readBytes(path("copy")), data);
}

TEST_F(DiskOpsTest, CopyThatFailsHalfWayLeavesNoTargetBehind) {
    writeBytes(path("big"), QByteArray(20 << 20, 'b'));
    writeBytes(path("target"), "old");
    fs.failNth(Call::Write, 3, ENOSPC);
    const platform::OpResult r = fs.copyFile(path("big"), path("target"), true);
    EXPECT_EQ(r.error, platform::systemErrorText(ENOSPC));
    EXPECT_EQ(readBytes(path("target")), "old");
    EXPECT_EQ(entries(), (QStringList{"big", "target"}));
}
