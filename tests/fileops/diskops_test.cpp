// The file system's secure removal and the progress of large copies.
#include "support/faultyfilesystem.h"
#include "support/testfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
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

    QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/diskops-XXXXXX")};
    FaultyFileSystem fs;
};

// Copies in a child process that holds still once part of the file is written, and kills it
// there with SIGKILL: nothing of the copy runs after that, as when a user kills the program.
void killCopyPartWay(const QString& from, const QString& to, bool unnamed) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ready[0]);
        FaultyFileSystem copier;
        if (!unnamed)
            copier.failAll(Call::Unnamed, EOPNOTSUPP);
        const platform::WorkContext work{[&](const QString&, qint64 done, qint64 total) {
            if (done > 0 && done < total) {
                if (::write(ready[1], "k", 1) == 1)
                    for (;;)
                        ::pause();
            }
        }};
        copier.copyFile(from, to, true, work);
        ::_exit(1); // ended without ever being part-way
    }
    ::close(ready[1]);
    pollfd wait{ready[0], POLLIN, 0};
    char byte = 0;
    const bool partWay = ::poll(&wait, 1, 60000) == 1 && ::read(ready[0], &byte, 1) == 1;
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(ready[0]);
    ASSERT_TRUE(partWay);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
}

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
    const platform::WorkContext work{[&](const QString& p, qint64 d, qint64 total) {
        EXPECT_EQ(p, path("big"));
        EXPECT_EQ(total, data.size());
        done.append(d);
    }};
    ASSERT_TRUE(fs.copyFile(path("big"), path("copy"), false, work));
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

// A copy killed part-way leaves no partial file for good: none at all where the volume can
// hold a file without a name; elsewhere the next copy into the folder removes it, and only
// what is a dead copy's: a partial file that a running copy holds and a user's file stay.
TEST_F(DiskOpsTest, CopyKilledPartWayLeavesNoPartialFileForGood) {
    struct Case {
        const char* name;
        bool unnamed;
        int leftAfterKill;
    };
    const Case cases[] = {{"file without a name", true, 0}, {"hidden name", false, 1}};
    writeBytes(path("big"), QByteArray(40 << 20, 'k'));
    writeBytes(path("small"), "small");
    const QString dst = path("dst");
    const auto partial = [&] {
        QStringList names =
            QDir(dst).entryList({QStringLiteral(".target.pwcopy-*")}, QDir::Files | QDir::Hidden);
        return names;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(dst).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(dst));
        writeBytes(dst + "/target", "old");
        writeBytes(dst + "/.notes.pwcopy-draft", "user's");
        writeBytes(dst + "/.busy.pwcopy-1f", "running");
        const int busy = ::open(QFile::encodeName(dst + "/.busy.pwcopy-1f").constData(), O_RDONLY);
        ASSERT_EQ(::flock(busy, LOCK_EX), 0);

        killCopyPartWay(path("big"), dst + "/target", c.unnamed);
        EXPECT_EQ(partial().size(), c.leftAfterKill);
        EXPECT_EQ(readBytes(dst + "/target"), "old");

        FaultyFileSystem next;
        if (!c.unnamed)
            next.failAll(Call::Unnamed, EOPNOTSUPP);
        ASSERT_TRUE(next.copyFile(path("small"), dst + "/small", false));
        EXPECT_EQ(QDir(dst).entryList(QDir::Files | QDir::Hidden),
                  (QStringList{".busy.pwcopy-1f", ".notes.pwcopy-draft", "small", "target"}));
        EXPECT_EQ(readBytes(dst + "/.notes.pwcopy-draft"), "user's");
        ::close(busy);
    }
}

// A cancel is seen between chunks of a big file that keep short, whatever the disk does: the
// copy stops within a few mebibytes of the cancel, and nothing of it stays.
TEST_F(DiskOpsTest, ACancelStopsABigCopyWithinAFewMebibytes) {
    QFile sparse(path("big"));
    ASSERT_TRUE(sparse.open(QIODevice::WriteOnly));
    ASSERT_TRUE(sparse.resize(qint64(256) << 20));
    sparse.close();
    std::atomic_bool cancel{false};
    qint64 lastDone = 0;
    const platform::WorkContext work{[&](const QString&, qint64 done, qint64) {
                                         lastDone = done;
                                         if (done > 0)
                                             cancel = true;
                                     },
                                     &cancel};
    const platform::OpResult r = fs.copyFile(path("big"), path("copy"), false, work);
    EXPECT_EQ(r.error, platform::systemErrorText(ECANCELED));
    EXPECT_GT(lastDone, 0);
    EXPECT_LE(lastDone, qint64(2) << 20);
    EXPECT_EQ(entries(), QStringList{"big"});
}

// A tree deeper than the walk keeps folders open for is checked and removed whole: a
// read-only file at the bottom keeps all of it, and once writable all of it goes.
TEST_F(DiskOpsTest, ADeepTreeIsCheckedAndRemovedWhole) {
    QString deepest = path("top");
    for (int level = 0; level < 100; ++level)
        deepest += QStringLiteral("/d");
    ASSERT_TRUE(QDir().mkpath(deepest));
    writeBytes(deepest + "/ro.txt", "kept");
    writeBytes(path("top") + "/d/other.txt", "kept too");
    ASSERT_TRUE(QFile::setPermissions(deepest + "/ro.txt", QFile::ReadOwner));
    const platform::OpResult refused = fs.removeFolder(path("top"));
    EXPECT_FALSE(refused);
    EXPECT_TRUE(refused.error.contains(QStringLiteral("只读"))) << refused.error.toStdString();
    EXPECT_EQ(readBytes(deepest + "/ro.txt"), "kept");
    EXPECT_EQ(readBytes(path("top") + "/d/other.txt"), "kept too");
    ASSERT_TRUE(QFile::setPermissions(deepest + "/ro.txt", QFile::ReadOwner | QFile::WriteOwner));
    EXPECT_TRUE(fs.removeFolder(path("top")));
    EXPECT_TRUE(entries().isEmpty());
}

namespace {

// Swaps the tree's file for a link to a private file just as its copy begins, as another
// program could between the walk's look at the entry and the copy's opening of it.
class SwappingFileSystem : public platform::PosixFileSystem {
public:
    QString swapped, linkTarget;

protected:
    int refusal(Call call, unsigned) override {
        if (call == Call::Copy && !swapped.isEmpty()) {
            QFile::remove(swapped);
            QFile::link(linkTarget, swapped);
            swapped.clear();
        }
        return 0;
    }
};

} // namespace

// A tree copy takes each entry as the walk found it: a file swapped for a link meanwhile is
// not followed, so what the link points to never lands in the copy.
TEST_F(DiskOpsTest, AFolderCopyNeverFollowsAFileSwappedForALink) {
    QDir().mkpath(path("tree"));
    writeBytes(path("tree") + "/a.txt", "tree's own");
    writeBytes(path("private.txt"), "not in the tree");
    SwappingFileSystem swapping;
    swapping.swapped = path("tree") + "/a.txt";
    swapping.linkTarget = path("private.txt");
    swapping.copyFolder(path("tree"), path("copy"), false);
    EXPECT_NE(readBytes(path("copy") + "/a.txt"), "not in the tree");
}

namespace {

// Counts the calls that write a copy's bytes.
class CountingFileSystem : public platform::PosixFileSystem {
public:
    int writes = 0;

protected:
    int refusal(Call call, unsigned) override {
        if (call == Call::Write)
            ++writes;
        return 0;
    }
};

} // namespace

// Many small files cost one write call each, as cp's: no call to find the end of a file
// whose size was read, and a volume that cannot share blocks is asked so once, not per file.
TEST_F(DiskOpsTest, SmallFilesAreCopiedWithOneWriteCallEach) {
    constexpr int kFiles = 40;
    QDir().mkpath(path("tree/sub"));
    QStringList flat;
    for (int i = 0; i < kFiles; ++i) {
        const QString file = path(i % 2 ? "tree" : "tree/sub") + QStringLiteral("/f%1").arg(i);
        writeBytes(file, QByteArray(100 + i, static_cast<char>('a' + i % 26)));
        flat << file;
    }
    CountingFileSystem counting;
    ASSERT_TRUE(counting.copyFolder(path("tree"), path("copy"), false));
    EXPECT_LE(counting.writes, kFiles + 1);
    QDir().mkpath(path("pasted"));
    counting.writes = 0;
    for (const QString& file : flat)
        ASSERT_TRUE(counting.copyFile(file, path("pasted") + '/' + QFileInfo(file).fileName(), false));
    EXPECT_LE(counting.writes, kFiles + 1);
    for (int i = 0; i < kFiles; ++i) {
        const QString rel = QStringLiteral("%1/f%2").arg(i % 2 ? "" : "/sub").arg(i);
        EXPECT_EQ(readBytes(path("copy") + rel), readBytes(path("tree") + rel)) << rel.toStdString();
        EXPECT_EQ(readBytes(path("pasted") + QStringLiteral("/f%1").arg(i)), readBytes(flat[i]));
    }
}

// A small file copied without replacing finds a clash only when it is put in place: the
// target stays as it was, no partial copy stays beside it, and a copy onto itself says so.
TEST_F(DiskOpsTest, ASmallCopyThatMeetsATakenNameLeavesBothAsTheyWere) {
    writeBytes(path("a.txt"), "new");
    writeBytes(path("b.txt"), "old");
    QDir().mkpath(path("folder"));
    struct Case {
        const char* target;
        QString error;
    };
    const Case cases[] = {
        {"b.txt", platform::systemErrorText(EEXIST)},
        {"folder", platform::systemErrorText(EEXIST)},
        {"a.txt", QStringLiteral("不能将文件复制到它自身")},
    };
    for (const Case& c : cases) {
        const platform::OpResult r = fs.copyFile(path("a.txt"), path(c.target), false);
        EXPECT_FALSE(r) << c.target;
        EXPECT_EQ(r.error, c.error) << c.target;
    }
    EXPECT_EQ(readBytes(path("a.txt")), "new");
    EXPECT_EQ(readBytes(path("b.txt")), "old");
    EXPECT_EQ(entries(), (QStringList{"a.txt", "b.txt", "folder"}));
    EXPECT_TRUE(QDir(path("folder")).isEmpty());
}

// A run's small copies are written in one locked hidden folder beside their targets, which
// goes when the run lets it go; a tree's copy has one of its own for the call.
TEST_F(DiskOpsTest, ARunsSmallCopiesGoThroughOneHiddenFolderThatGoesWithTheRun) {
    QDir().mkpath(path("from/sub"));
    for (int i = 0; i < 5; ++i) {
        writeBytes(path("from") + QStringLiteral("/f%1").arg(i), QByteArray(10 + i, 'f'));
        writeBytes(path("from/sub") + QStringLiteral("/g%1").arg(i), QByteArray(20 + i, 'g'));
    }
    QDir().mkpath(path("to"));
    const auto stages = [](const QString& folder) {
        return QDir(folder).entryList({QStringLiteral(".pwstage-*")}, QDir::Dirs | QDir::Hidden);
    };
    QStringList seen;
    platform::WorkContext work{[&](const QString&, qint64, qint64) { seen << stages(path("to")); }};
    work.staging = platform::newCopyStaging();
    for (int i = 0; i < 5; ++i) {
        const QString name = QStringLiteral("/f%1").arg(i);
        ASSERT_TRUE(fs.copyFile(path("from") + name, path("to") + name, false, work));
    }
    ASSERT_TRUE(fs.copyFolder(path("from/sub"), path("to/sub"), false, work));
    seen.removeDuplicates();
    EXPECT_EQ(seen.size(), 1) << seen.join(' ').toStdString();
    work.staging.reset();
    EXPECT_EQ(QDir(path("to")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{"f0", "f1", "f2", "f3", "f4", "sub"}));
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(readBytes(path("to") + QStringLiteral("/f%1").arg(i)), QByteArray(10 + i, 'f'));
        EXPECT_EQ(readBytes(path("to/sub") + QStringLiteral("/g%1").arg(i)), QByteArray(20 + i, 'g'));
    }
    // Without a run's staging, a tree's copy makes and removes its own.
    seen.clear();
    const platform::WorkContext own{[&](const QString&, qint64, qint64) { seen << stages(path("to")); }};
    ASSERT_TRUE(fs.copyFolder(path("from"), path("to/again"), false, own));
    EXPECT_FALSE(seen.isEmpty());
    EXPECT_TRUE(stages(path("to")).isEmpty());
    EXPECT_EQ(readBytes(path("to/again/sub/g4")), QByteArray(24, 'g'));
}

// A run killed while a small file is in its staging folder leaves the folder; the next copy
// into that folder removes it, but never one a running copy holds nor a user's own folder.
TEST_F(DiskOpsTest, AKilledRunsStagingFolderIsRemovedByTheNextCopyThere) {
    writeBytes(path("small"), "small");
    const QString dst = path("dst");
    ASSERT_TRUE(QDir().mkpath(dst + "/.pwstage-busy1"));
    ASSERT_TRUE(QDir().mkpath(dst + "/.pwstage-notmine"));
    writeBytes(dst + "/.pwstage-notmine/1", "user's");
    const int busy = ::open(QFile::encodeName(dst + "/.pwstage-busy1").constData(), O_RDONLY | O_DIRECTORY);
    ASSERT_EQ(::flock(busy, LOCK_EX), 0);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ready[0]);
        FaultyFileSystem copier;
        platform::WorkContext work{[&](const QString&, qint64 done, qint64) {
            if (done == 0 && ::write(ready[1], "k", 1) == 1)
                for (;;)
                    ::pause();
        }};
        work.staging = platform::newCopyStaging();
        copier.copyFile(path("small"), dst + "/target", false, work);
        ::_exit(1);
    }
    ::close(ready[1]);
    pollfd wait{ready[0], POLLIN, 0};
    char byte = 0;
    const bool inStage = ::poll(&wait, 1, 60000) == 1 && ::read(ready[0], &byte, 1) == 1;
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(ready[0]);
    ASSERT_TRUE(inStage);
    const QStringList left =
        QDir(dst).entryList({QStringLiteral(".pwstage-*")}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    ASSERT_EQ(left.size(), 3) << left.join(' ').toStdString();
    EXPECT_FALSE(QFile::exists(dst + "/target"));

    FaultyFileSystem next;
    ASSERT_TRUE(next.copyFile(path("small"), dst + "/small", false));
    EXPECT_EQ(QDir(dst).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{".pwstage-busy1", ".pwstage-notmine", "small"}));
    EXPECT_EQ(readBytes(dst + "/.pwstage-notmine/1"), "user's");
    ::close(busy);
}
