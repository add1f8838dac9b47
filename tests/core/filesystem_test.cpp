// The platform file layer on a real volume, in a temporary folder.
#include "core/platform/entryfacts.h"
#include "core/platform/filesystem.h"
#include "support/faultyfilesystem.h"
#include "support/testfiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <map>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace pw::platform;
using pw::testing::FaultyFileSystem;
using pw::testing::readBytes;
using pw::testing::writeBytes;
using Call = FaultyFileSystem::Call;

namespace {

// Fixture shared by most tests. Each test gets a new temporary folder, and helpers read what is on
// disk directly, without going through the file layer being tested. That way a check cannot pass
// only because the layer agrees with itself.
class FileSystemTest : public ::testing::Test {
protected:
    // QTemporaryDir replaces the trailing XXXXXX with random characters. It removes the folder and
    // everything in it when the fixture is destroyed, so tests need not clean up entries they
    // leave inside it.
    QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/fs-XXXXXX")};
    QString path(const QString& name) const { return dir.filePath(name); }

    // Reads the mode with a plain stat call. The struct is zero-initialised, so a name that cannot
    // be stat'ed reads as 0. The mask keeps only the permission, set-id and sticky bits and drops
    // the file-type bits. For example, a regular file with mode 0100644 gives 0644.
    mode_t mode(const QString& name) const {
        struct stat st {};
        ::stat(QFile::encodeName(path(name)).constData(), &st);
        return st.st_mode & 07777;
    }

    // Stores the target text exactly as given. A relative target such as "f.txt" is therefore
    // resolved from the link's own folder, not from the fixture folder. An ASSERT failure here
    // returns only from this helper, and the test body then goes on.
    void link(const QString& target, const QString& name) const {
        ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(path(name)).constData()),
                  0);
    }

    // Everything below a folder as it is on disk: a file's bytes, "-> target" for a link, "/" for a folder.
    std::map<QString, QByteArray> tree(const QString& name) const {
        std::map<QString, QByteArray> entries;
        const QString root = path(name);
        // The listing includes hidden and system entries and skips "." and "..". Without the
        // FollowSymlinks flag, the iterator does not descend into linked folders. So a link that
        // loops back to an ancestor is recorded once, as a link, and is never walked.
        QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString entry = it.next();
            const QFileInfo info = it.fileInfo();
            // The key is the path relative to the root; the "+ 1" drops the separator. For
            // example, root "/tmp/fs-ab/tree" and entry "/tmp/fs-ab/tree/sub/z.txt" give the key
            // "sub/z.txt".
            QByteArray& value = entries[entry.mid(root.size() + 1)];
            // Links are checked first, because a link to a folder also reports isDir and would
            // otherwise be recorded as "/".
            if (info.isSymLink()) {
                char target[4096];
                // readlink does not add a terminating nul and returns -1 on failure. So only the
                // returned length is used, and a failure gives the text "-> " with nothing after
                // it.
                const ssize_t n = ::readlink(QFile::encodeName(entry).constData(), target, sizeof target);
                value = "-> " + QByteArray(target, n < 0 ? 0 : n);
            } else {
                value = info.isDir() ? QByteArray("/") : readBytes(entry);
            }
        }
        return entries;
    }
};

} // namespace

// renameNoReplace must refuse a taken name, give a non-empty error and leave both files as they
// were. A free name, including a name inside a subfolder, must work.
TEST_F(FileSystemTest, RenameNeverReplacesAnExistingFile) {
    writeBytes(path("a.txt"), "source");
    writeBytes(path("b.txt"), "precious");
    const OpResult r = systemFileSystem().renameNoReplace(path("a.txt"), path("b.txt"));
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.isEmpty());
    EXPECT_EQ(readBytes(path("b.txt")), "precious");
    EXPECT_EQ(readBytes(path("a.txt")), "source");

    EXPECT_TRUE(systemFileSystem().renameNoReplace(path("a.txt"), path("A.TXT")).ok)
        << "a change of case only";
    // The case-only rename must keep the bytes under the new spelling, so the name counts as free
    // here.
    EXPECT_EQ(readBytes(path("A.TXT")), "source");

    ASSERT_TRUE(systemFileSystem().makeFolder(path("sub")).ok);
    EXPECT_TRUE(systemFileSystem().renameNoReplace(path("A.TXT"), path("sub/moved.txt")).ok);
    EXPECT_TRUE(systemFileSystem().fileExists(path("sub/moved.txt")));
    // An existing file also blocks a folder from taking its name.
    EXPECT_FALSE(systemFileSystem().renameNoReplace(path("sub"), path("b.txt")).ok)
        << "a folder cannot take a file's name";
}

// A real second volume is needed here, so /dev/shm is tried. The test is skipped when it is
// missing or has the same device number as the test folder, because then a rename would not cross
// volumes at all.
TEST_F(FileSystemTest, MoveAcrossVolumesKeepsTheTreeAndRefusesToReplace) {
    QTemporaryDir other(QStringLiteral("/dev/shm/pw-XXXXXX"));
    struct stat here {
    }, there{};
    // The checks short-circuit in order: an invalid folder skips both stat calls, and a failed
    // stat skips the device comparison.
    if (!other.isValid() || ::stat(QFile::encodeName(dir.path()).constData(), &here) != 0 ||
        ::stat(QFile::encodeName(other.path()).constData(), &there) != 0 || here.st_dev == there.st_dev)
        GTEST_SKIP() << "no second volume to move to";

    ASSERT_TRUE(systemFileSystem().makeFolder(path("tree")).ok);
    ASSERT_TRUE(systemFileSystem().makeFolder(path("tree/inner")).ok);
    writeBytes(path("tree/inner/f.bin"), QByteArray(3000, 'z'));
    const QString target = other.filePath(QStringLiteral("tree"));
    // Across volumes, the move must carry the nested folder and its 3000-byte file and then remove
    // the source folder.
    ASSERT_TRUE(systemFileSystem().renameNoReplace(path("tree"), target).ok);
    EXPECT_FALSE(systemFileSystem().folderExists(path("tree")));
    EXPECT_EQ(readBytes(target + QStringLiteral("/inner/f.bin")), QByteArray(3000, 'z'));

    writeBytes(path("again.txt"), "new");
    writeBytes(other.filePath(QStringLiteral("again.txt")), "old");
    // The no-replace rule still holds on the cross-volume path. Both the existing "old" and the
    // source "new" must survive.
    EXPECT_FALSE(systemFileSystem()
                     .renameNoReplace(path("again.txt"), other.filePath(QStringLiteral("again.txt")))
                     .ok);
    EXPECT_EQ(readBytes(other.filePath(QStringLiteral("again.txt"))), "old");
    EXPECT_EQ(readBytes(path("again.txt")), "new");
}

// copyFile with overwrite false refuses a taken name. With overwrite true it replaces the target
// and carries over the source's modification time and attributes. Both flags are needed to show
// that it is a real replacement.
TEST_F(FileSystemTest, CopyReplacesWholeAndKeepsTimeAndAttributes) {
    writeBytes(path("src.txt"), "short");
    writeBytes(path("dst.txt"), "a much longer old content");
    const QDateTime stamp = QDateTime::fromSecsSinceEpoch(1'500'000'000);
    // The first time argument is left empty. The next two set the access and modification times,
    // the order that FileFactsAndTimes confirms.
    ASSERT_TRUE(systemFileSystem().setFileTimes(path("src.txt"), std::nullopt, stamp, stamp).ok);
    ASSERT_TRUE(systemFileSystem().setAttributes(path("src.txt"), AttrHidden | AttrArchive).ok);

    EXPECT_FALSE(systemFileSystem().copyFile(path("src.txt"), path("dst.txt"), false).ok);
    EXPECT_EQ(readBytes(path("dst.txt")), "a much longer old content");

    // The 5-byte source replaces a 25-byte target. The exact-bytes check would catch any old tail
    // left behind if the target were rewritten without being cut short.
    ASSERT_TRUE(systemFileSystem().copyFile(path("src.txt"), path("dst.txt"), true).ok);
    EXPECT_EQ(readBytes(path("dst.txt")), "short");
    EXPECT_EQ(systemFileSystem().fileFacts(path("dst.txt"))->modified, stamp);
    EXPECT_EQ(*systemFileSystem().attributes(path("dst.txt")), AttrHidden | AttrArchive);
    // Hidden is included in the listing, so any leftover helper entry would be counted. Only
    // src.txt and dst.txt may remain.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2) << "no temporary file left";

    // A read-only target is refused even when overwrite is true.
    ASSERT_TRUE(systemFileSystem().setAttributes(path("dst.txt"), AttrReadOnly).ok);
    EXPECT_FALSE(systemFileSystem().copyFile(path("src.txt"), path("dst.txt"), true).ok)
        << "a read-only target is refused";
    // Copying a file onto itself must fail without emptying it.
    EXPECT_FALSE(systemFileSystem().copyFile(path("src.txt"), path("src.txt"), true).ok);
    EXPECT_EQ(readBytes(path("src.txt")), "short");
}

// A pipe or a device under a file's name would make a copy wait for ever or never end.
TEST_F(FileSystemTest, CopyRefusesWhatIsNotARegularFileWithoutWaiting) {
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("pipe")).constData(), 0644), 0);
    const struct {
        const char* name;
        QString source;
    } cases[] = {{"pipe", path("pipe")}, {"device", QStringLiteral("/dev/zero")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // PosixFileSystem is constructed directly here. Both the pipe and /dev/zero must be
        // refused with the EOPNOTSUPP text, and no "copy" may be created, even though overwrite is
        // true.
        const OpResult copied = PosixFileSystem().copyFile(c.source, path("copy"), true);
        EXPECT_FALSE(copied);
        EXPECT_EQ(copied.error, systemErrorText(EOPNOTSUPP));
        EXPECT_FALSE(QFileInfo::exists(path("copy")));
    }
}

// Attributes map onto permission bits and separate stored flags. The file starts at 0664, and the
// table shows how each attribute set changes the mode and what reads back.
TEST_F(FileSystemTest, AttributesMapToPermissionsAndStoredBits) {
    writeBytes(path("f"), "x");
    ::chmod(QFile::encodeName(path("f")).constData(), 0664);
    struct Case {
        int set;
        int read;
        mode_t mode;
    };
    // Read-only clears every write bit (0444). Normal gives owner write only (0644), so the group
    // write bit from 0664 does not come back. Hidden, System and Archive read back while the mode
    // stays 0644, so they are kept outside the permission bits.
    const Case cases[] = {
        {AttrReadOnly, AttrReadOnly, 0444},
        {AttrNormal, AttrNormal, 0644},
        {AttrHidden | AttrSystem, AttrHidden | AttrSystem, 0644},
        {AttrReadOnly | AttrHidden, AttrReadOnly | AttrHidden, 0444},
        {AttrArchive, AttrArchive, 0644},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(systemFileSystem().setAttributes(path("f"), c.set).ok) << c.set;
        EXPECT_EQ(*systemFileSystem().attributes(path("f")), c.read) << c.set;
        EXPECT_EQ(mode("f"), c.mode) << c.set;
    }
    writeBytes(path(".dotted"), "x");
    // A name that starts with a dot reads as hidden without any attribute having been set.
    EXPECT_EQ(*systemFileSystem().attributes(path(".dotted")), AttrHidden);
    ASSERT_TRUE(systemFileSystem().makeFolder(path("d")).ok);
    // Only the Directory bit is tested, since a folder may carry other attributes as well.
    EXPECT_EQ(*systemFileSystem().attributes(path("d")) & AttrDirectory, AttrDirectory);
    EXPECT_FALSE(systemFileSystem().attributes(path("missing")).has_value());
}

// A read-only entry (no owner write bit, which the kernel does not enforce for root) keeps
// a folder from being deleted or moved off its volume, whole: nothing of the tree goes.
TEST_F(FileSystemTest, ReadOnlyEntryKeepsItsFolderWhole) {
    enum Op { Remove, MoveAcross };
    struct Case {
        const char* name;
        Op op;
        const char* readOnly; // made read-only in the tree; empty for none
        bool removed;
    };
    // "removed" is whether the call succeeds. In the link case, outside.txt is read-only but is
    // reached only through tree/sub/link. Removal goes ahead because the link itself is removed
    // and not followed, and outside.txt keeps its bytes.
    const Case cases[] = {
        {"read-only file", Remove, "tree/sub/ro.txt", false},
        {"read-only subfolder", Remove, "tree/sub", false},
        {"read-only folder itself", Remove, "tree", false},
        {"link to a read-only file", Remove, "outside.txt", true},
        {"move with a read-only file", MoveAcross, "tree/sub/ro.txt", false},
        {"move with a read-only folder", MoveAcross, "tree/sub", false},
        {"move of a plain tree", MoveAcross, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The tree is rebuilt for every case, because a case that succeeds deletes or moves it.
        QDir(path("tree")).removeRecursively();
        QDir(path("moved")).removeRecursively();
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("tree/sub")));
        writeBytes(path("tree/a.txt"), "a");
        writeBytes(path("tree/sub/ro.txt"), "keep me");
        writeBytes(path("tree/sub/z.txt"), "z");
        writeBytes(path("outside.txt"), "outside");
        link(path("outside.txt"), QStringLiteral("tree/sub/link"));
        const QString readOnly = QString::fromUtf8(c.readOnly);
        if (!readOnly.isEmpty()) {
            // Mode 0555 takes away every write bit. For the "tree" case, this is the folder being
            // removed or moved itself.
            ASSERT_EQ(::chmod(QFile::encodeName(path(readOnly)).constData(), 0555), 0);
        }
        // Snapshot used to prove that a refused call removed nothing at all, not even entries
        // walked before the read-only one was reached.
        const auto before = tree(QStringLiteral("tree"));

        FaultyFileSystem fs;
        OpResult r;
        if (c.op == Remove) {
            r = fs.removeFolder(path("tree"));
        } else {
            // The first rename fails with EXDEV, so a move within one volume takes the
            // copy-then-remove path used between volumes.
            fs.failNth(Call::Rename, 1, EXDEV);
            r = fs.renameNoReplace(path("tree"), path("moved"));
        }
        EXPECT_EQ(r.ok, c.removed);
        if (!c.removed) {
            // The error is the EACCES text followed by the read-only entry's path in parentheses.
            // In the "tree" case, that is the folder itself.
            EXPECT_EQ(r.error, systemErrorText(EACCES) + " (只读: " + path(readOnly) + ")");
            EXPECT_EQ(tree(QStringLiteral("tree")), before);
        }
        EXPECT_EQ(systemFileSystem().folderExists(path("tree")), !c.removed);
        // "moved" may exist only after a successful cross-volume case.
        EXPECT_EQ(systemFileSystem().folderExists(path("moved")), c.removed && c.op == MoveAcross);
        EXPECT_EQ(readBytes(path("outside.txt")), "outside");
        // Write bits are restored, so the next case's removeRecursively and the final cleanup of
        // the temporary folder can delete the entry.
        if (!readOnly.isEmpty())
            ::chmod(QFile::encodeName(path(readOnly)).constData(), 0755);
    }

    // A read-only file on its own moves to another volume as before.
    writeBytes(path("alone.txt"), "alone");
    // A lone read-only file is not blocked from a cross-volume move, and its read-only attribute
    // goes with it.
    ASSERT_TRUE(systemFileSystem().setAttributes(path("alone.txt"), AttrReadOnly).ok);
    FaultyFileSystem fs;
    fs.failNth(Call::Rename, 1, EXDEV);
    ASSERT_TRUE(fs.renameNoReplace(path("alone.txt"), path("alone-moved.txt")).ok);
    EXPECT_EQ(readBytes(path("alone-moved.txt")), "alone");
    EXPECT_EQ(*systemFileSystem().attributes(path("alone-moved.txt")) & AttrReadOnly, AttrReadOnly);
}

// A move to another volume that was killed part-way is finished by the same move asked
// again; a target that holds anything the source does not, or other bytes under a source
// file's name, stops it with nothing removed.
TEST_F(FileSystemTest, ABrokenOffMoveToAnotherVolumeIsFinishedWhenAskedAgain) {
    struct Case {
        const char* name;
        std::map<QString, QByteArray> target; // what the broken-off move left
        bool finished;
    };
    // "ALPHA" and "alpha" are both 5 bytes, so the third case shows that target files are compared
    // by content and not only by size. "be" against "beta" is refused on size. One extra target
    // entry refuses the whole move.
    const Case cases[] = {
        {"part of the tree", {{"a.txt", "alpha"}, {"sub/b.txt", "beta"}}, true},
        {"the whole tree", {{"a.txt", "alpha"}, {"sub/b.txt", "beta"}, {"sub/c.txt", "gamma"}}, true},
        {"a file with other bytes of the same size", {{"a.txt", "ALPHA"}}, false},
        {"a file of another size", {{"sub/b.txt", "be"}}, false},
        {"something the source does not hold", {{"a.txt", "alpha"}, {"extra.txt", "x"}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(path("tree")).removeRecursively();
        QDir(path("moved")).removeRecursively();
        // Both folders and both "sub" folders exist before the call, as a broken-off move would
        // have left them.
        QDir().mkpath(path("tree/sub"));
        QDir().mkpath(path("moved/sub"));
        writeBytes(path("tree/a.txt"), "alpha");
        writeBytes(path("tree/sub/b.txt"), "beta");
        writeBytes(path("tree/sub/c.txt"), "gamma");
        for (const auto& [name, bytes] : c.target)
            writeBytes(path("moved/" + name), bytes);
        const auto before = tree(QStringLiteral("tree"));
        const auto leftBehind = tree(QStringLiteral("moved"));

        FaultyFileSystem fs;
        // The forced EXDEV makes the move find the partly filled target, which is the state a
        // killed cross-volume move leaves behind.
        fs.failNth(Call::Rename, 1, EXDEV);
        const OpResult r = fs.renameNoReplace(path("tree"), path("moved"));
        EXPECT_EQ(r.ok, c.finished) << r.error.toStdString();
        if (c.finished) {
            EXPECT_FALSE(QFileInfo::exists(path("tree")));
            // A finished move leaves exactly the former source tree at the target, including files
            // that the broken-off copy had not reached.
            EXPECT_EQ(tree(QStringLiteral("moved")), before);
        } else {
            // A refusal reports EEXIST, as a plain taken name does.
            EXPECT_EQ(r.error, systemErrorText(EEXIST));
            EXPECT_EQ(tree(QStringLiteral("tree")), before) << "the source is untouched";
            EXPECT_EQ(tree(QStringLiteral("moved")), leftBehind) << "the target is untouched";
        }
    }

    // One file, copied before the kill but not yet removed.
    writeBytes(path("one.txt"), "whole");
    writeBytes(path("moved-one.txt"), "whole");
    FaultyFileSystem fs;
    fs.failNth(Call::Rename, 1, EXDEV);
    // The target already holds the same bytes, so the move only has to remove the source.
    EXPECT_TRUE(fs.renameNoReplace(path("one.txt"), path("moved-one.txt")).ok);
    EXPECT_FALSE(QFileInfo::exists(path("one.txt")));
    EXPECT_EQ(readBytes(path("moved-one.txt")), "whole");
    // On the same volume a taken name still stops a move.
    writeBytes(path("two.txt"), "whole");
    // No EXDEV is forced here, so the same-volume rename runs. Matching bytes do not make a taken
    // name free.
    EXPECT_FALSE(systemFileSystem().renameNoReplace(path("two.txt"), path("moved-one.txt")).ok);
}

// 100 + 23 = 123 bytes. The link to the 5000-byte file is not followed. The "loop" link points at
// the test folder and would count "top" a second time if followed.
TEST_F(FileSystemTest, FolderSizeCountsFilesOnceAndFollowsNoLinks) {
    ASSERT_TRUE(systemFileSystem().makeFolder(path("top")).ok);
    ASSERT_TRUE(systemFileSystem().makeFolder(path("top/a")).ok);
    writeBytes(path("top/one"), QByteArray(100, 'x'));
    writeBytes(path("top/a/two"), QByteArray(23, 'x'));
    writeBytes(path("outside"), QByteArray(5000, 'x'));
    ASSERT_EQ(::symlink(QFile::encodeName(path("outside")).constData(),
                        QFile::encodeName(path("top/link")).constData()),
              0);
    ASSERT_EQ(::symlink(QFile::encodeName(dir.path()).constData(),
                        QFile::encodeName(path("top/a/loop")).constData()),
              0);
    EXPECT_EQ(systemFileSystem().folderSize(path("top")), 123);
}

namespace {

// The tally as an unprivileged user sees it: root reads every folder, so as root the count
// runs in a child that has given up its rights. Empty when no such child could be had.
std::optional<FolderTally> tallyWithoutPrivileges(const QString& folder) {
    // A non-root user already sees unreadable folders as they are, so no child is needed.
    if (::geteuid() != 0)
        return systemFileSystem().folderTally(folder);
    // The pipe carries the child's result back to the parent as text.
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return std::nullopt;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        // The group is dropped before the user, because after setuid the process could no longer
        // change its group. Any failure ends the child with status 2, and the parent turns that
        // into an empty result.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(2);
        const FolderTally tally = systemFileSystem().folderTally(folder);
        // Three lines: byte count, unreadable count, then the error text in UTF-8. For example,
        // "120\n1\n" is 120 bytes, one unreadable folder and no error.
        const QByteArray text = QByteArray::number(tally.bytes) + '\n' +
                                QByteArray::number(tally.unreadable) + '\n' + tally.error.toUtf8();
        ::_exit(::write(pipeFds[1], text.constData(), text.size()) == text.size() ? 0 : 3);
    }
    ::close(pipeFds[1]);
    QByteArray text;
    char buffer[256];
    ssize_t n = 0;
    // The loop reads until end of file (0) or an error (-1), appending each chunk.
    while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, n);
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // A failed fork, a killed child, or any non-zero status (2 for lost rights, 3 for a short
    // write) gives no tally.
    if (child < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    const QList<QByteArray> parts = text.split('\n');
    // The aggregate order is bytes, error, unreadable. A missing part reads as empty, so it
    // becomes 0 or empty text.
    return FolderTally{parts.value(0).toLongLong(), QString::fromUtf8(parts.value(2)),
                       parts.value(1).toInt()};
}

} // namespace

// What could not be read is told, not counted as empty.
TEST_F(FileSystemTest, FolderTallyTellsWhatItCouldNotRead) {
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("top/open")));
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("top/shut")));
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("closed")));
    writeBytes(path("top/one"), QByteArray(100, 'x'));
    writeBytes(path("top/open/two"), QByteArray(20, 'x'));
    writeBytes(path("top/shut/hidden"), QByteArray(5000, 'x'));
    writeBytes(path("closed/inside"), QByteArray(300, 'x'));
    // The empty name is the test folder itself. Opening it and the readable folders to 0755 lets
    // the unprivileged child reach them.
    for (const char* name : {"", "top", "top/open"})
        ::chmod(QFile::encodeName(path(QString::fromLatin1(name))).constData(), 0755);
    ::chmod(QFile::encodeName(path("top/shut")).constData(), 0);
    ::chmod(QFile::encodeName(path("closed")).constData(), 0);

    // Both tallies are taken while the two folders are shut. The modes are restored before any
    // skip, so the temporary folder can still be removed afterwards.
    const std::optional<FolderTally> partly = tallyWithoutPrivileges(path("top"));
    const std::optional<FolderTally> closed = tallyWithoutPrivileges(path("closed"));
    ::chmod(QFile::encodeName(path("top/shut")).constData(), 0755);
    ::chmod(QFile::encodeName(path("closed")).constData(), 0755);
    if (!partly || !closed)
        GTEST_SKIP() << "no unprivileged user to count as";
    // "top" gives 100 + 20 = 120. "shut" counts as one unreadable folder and does not set an
    // error, because "top" itself could be read.
    EXPECT_EQ(partly->bytes, 120);
    EXPECT_EQ(partly->unreadable, 1);
    EXPECT_TRUE(partly->error.isEmpty());
    // When the folder asked for is itself unreadable, this is reported as an error with 0 bytes,
    // not as an unreadable count.
    EXPECT_EQ(closed->bytes, 0);
    EXPECT_EQ(closed->error, systemErrorText(EACCES));

    const FolderTally whole = systemFileSystem().folderTally(path("top"));
    // With every folder open again, the count is 100 + 20 + 5000 = 5120, with nothing unreadable.
    EXPECT_EQ(whole.bytes, 5120);
    EXPECT_EQ(whole.unreadable, 0);
    EXPECT_EQ(systemFileSystem().folderTally(path("missing")).error, systemErrorText(ENOENT));
}

TEST_F(FileSystemTest, FileFactsAndTimes) {
    writeBytes(path("notes.txt"), "hello");
    const QDateTime accessed = QDateTime::fromSecsSinceEpoch(1'600'000'000);
    // The extra 250 ms checks that the modification time keeps its sub-second part through setting
    // and reading.
    const QDateTime modified = QDateTime::fromSecsSinceEpoch(1'600'086'400).addMSecs(250);
    ASSERT_TRUE(systemFileSystem()
                    .setFileTimes(path("notes.txt"), QDateTime::currentDateTime(), accessed, modified)
                    .ok);
    const auto facts = systemFileSystem().fileFacts(path("notes.txt"));
    ASSERT_TRUE(facts.has_value());
    EXPECT_EQ(facts->size, 5);
    EXPECT_EQ(facts->accessed, accessed);
    EXPECT_EQ(facts->modified, modified);
    EXPECT_EQ(facts->shortName, QStringLiteral("notes.txt"));
    // The parent folder is reported as an absolute path.
    EXPECT_EQ(facts->parentFolder, QDir(dir.path()).absolutePath());
    EXPECT_FALSE(facts->typeDescription.isEmpty());
    EXPECT_FALSE(systemFileSystem().fileFacts(path("missing")).has_value());
    // Setting times on a missing name fails.
    EXPECT_FALSE(systemFileSystem().setFileTimes(path("missing"), std::nullopt, accessed, modified).ok);
}

// The type names come from the MIME database's Chinese comments in any locale.
TEST_F(FileSystemTest, TypeDescriptionsAreChineseWhateverTheLocale) {
    // The current default locale is saved and the C locale is set, so the names cannot come from a
    // Chinese locale. The old default is put back at the end.
    const QLocale before;
    QLocale::setDefault(QLocale::c());
    QDir().mkpath(path(QStringLiteral("folder")));
    const struct {
        const char* name;
        const char* bytes;
        const char* type;
    } cases[] = {
        {"notes.txt", "hello", "纯文本文档"},
        {"song.mp3", "ID3", "MP3 音频"},
        {"letter.doc", "x", "Word 文档"},
        {"folder", nullptr, "文件夹"},
    };
    for (const auto& c : cases) {
        // Only files are written. The folder case has no bytes and was made above.
        if (c.bytes)
            writeBytes(path(QString::fromUtf8(c.name)), c.bytes);
        const auto facts = systemFileSystem().fileFacts(path(QString::fromUtf8(c.name)));
        ASSERT_TRUE(facts.has_value()) << c.name;
        EXPECT_EQ(facts->typeDescription, QString::fromUtf8(c.type)) << c.name;
    }
    QLocale::setDefault(before);
}

TEST_F(FileSystemTest, FolderReaderTellsWhatPathByPathCallsTell) {
    writeBytes(path("plain.txt"), "hello");
    writeBytes(path("hidden"), "x");
    ASSERT_TRUE(systemFileSystem().setAttributes(path("hidden"), AttrHidden | AttrReadOnly).ok);
    writeBytes(path(".dotted"), "");
    writeBytes(path("名字 with blank"), "12");
    ASSERT_TRUE(systemFileSystem().makeFolder(path("sub")).ok);
    ASSERT_TRUE(systemFileSystem()
                    .setFileTimes(path("plain.txt"), std::nullopt,
                                  QDateTime::fromSecsSinceEpoch(1'600'000'000),
                                  QDateTime::fromSecsSinceEpoch(1'600'086'400).addMSecs(250))
                    .ok);

    // Every fact kind the reader is compared on is requested at once.
    const int parts = FactModified | FactAccessed | FactSize | FactNames | FactAttributes;
    // The folder is given with and without a trailing slash. Both spellings must give the same
    // facts as the path-by-path call.
    for (const QString& folder : {dir.path(), dir.path() + QLatin1Char('/')}) {
        // One reader per folder spelling is reused for every entry, so the reader must keep its
        // answers per entry.
        const std::unique_ptr<FolderReader> reader = systemFileSystem().folderReader(folder);
        for (const char* name : {"plain.txt", "hidden", ".dotted", "名字 with blank", "sub"}) {
            const QString entry = QString::fromUtf8(name);
            const auto viaReader = reader->factsOf(entry, parts);
            const auto viaPath = systemFileSystem().fileFactsOf(path(entry), parts);
            ASSERT_TRUE(viaReader && viaPath) << name;
            EXPECT_EQ(viaReader->size, viaPath->size) << name;
            EXPECT_EQ(viaReader->modified, viaPath->modified) << name;
            EXPECT_EQ(viaReader->accessed, viaPath->accessed) << name;
            EXPECT_EQ(viaReader->shortPath, viaPath->shortPath) << name;
            // Attributes are checked against attributes(), the call that
            // AttributesMapToPermissionsAndStoredBits already ties to permissions and stored
            // flags.
            EXPECT_EQ(viaReader->attributes, *systemFileSystem().attributes(path(entry))) << name;
        }
        QString error;
        // A missing entry gives no facts and puts the ENOENT text into the error argument.
        EXPECT_FALSE(reader->factsOf(QStringLiteral("missing"), FactSize, &error));
        EXPECT_EQ(error, systemErrorText(ENOENT));
        // An empty entry name gives no facts.
        EXPECT_FALSE(reader->factsOf(QString(), FactSize));
    }
    // Only the attributes are asked for, and they must be exactly the two set earlier, with
    // nothing added.
    EXPECT_EQ(systemFileSystem()
                  .folderReader(dir.path())
                  ->factsOf(QStringLiteral("hidden"), FactAttributes)
                  ->attributes,
              AttrHidden | AttrReadOnly);

    QString error;
    // A reader for a missing folder is still handed back and dereferenced. The ENOENT shows up on
    // the first query, not when the reader is made.
    EXPECT_FALSE(systemFileSystem()
                     .folderReader(path("no-such-folder"))
                     ->factsOf(QStringLiteral("a"), FactSize, &error));
    EXPECT_EQ(error, systemErrorText(ENOENT));
}

TEST(FileSystem, DrivesAndSpecialFolders) {
    const auto all = systemFileSystem().drives();
    // The root "/" must come first, and no drive may be under /proc or /sys.
    ASSERT_FALSE(all.isEmpty());
    EXPECT_EQ(all.constFirst().rootPath, QStringLiteral("/"));
    for (const DriveInfo& d : all) {
        EXPECT_FALSE(d.rootPath.startsWith(QStringLiteral("/proc"))) << d.rootPath.toStdString();
        EXPECT_FALSE(d.rootPath.startsWith(QStringLiteral("/sys"))) << d.rootPath.toStdString();
    }
    // The special folders map to fixed system folders.
    EXPECT_EQ(systemFileSystem().specialFolder(SpecialFolder::Windows), QStringLiteral("/usr"));
    EXPECT_EQ(systemFileSystem().specialFolder(SpecialFolder::System), QStringLiteral("/usr/bin"));
    EXPECT_EQ(systemFileSystem().parentFolderName(QStringLiteral("/a/b/c.txt")), QStringLiteral("/a/b"));
    // The parent of a top-level name is "/", and "/" itself has no parent.
    EXPECT_EQ(systemFileSystem().parentFolderName(QStringLiteral("/a")), QStringLiteral("/"));
    EXPECT_TRUE(systemFileSystem().parentFolderName(QStringLiteral("/")).isEmpty());
    ASSERT_TRUE(systemFileSystem().driveOf(QDir::currentPath()).has_value());
    // The drive holding the current folder reports a non-zero total size.
    EXPECT_GT(systemFileSystem().driveOf(QDir::currentPath())->totalSize, 0);
}

TEST_F(FileSystemTest, FolderCannotGoIntoItselfHoweverThePathIsWritten) {
    ASSERT_TRUE(systemFileSystem().makeFolder(path("real")).ok);
    ASSERT_TRUE(systemFileSystem().makeFolder(path("real/sub")).ok);
    writeBytes(path("real/f.txt"), "data");
    // "alias" leads to "real", and "real/sub/up" leads back to "real" through "..".
    link(path("real"), "alias");
    link(QStringLiteral(".."), "real/sub/up");
    const auto before = tree("real");

    struct Case {
        const char* from;
        const char* to;
        bool move;
    };
    // Every case reaches "real" from inside "real" by some spelling: a ".." step, the alias, the
    // "up" link, or a target whose last folders do not exist yet. The last case is a move instead
    // of a copy. Each must fail with the self-copy text and leave the tree as it was.
    const Case cases[] = {
        {"real/../real", "real/copy", false}, {"real", "real/../real", false},
        {"alias", "real/copy", false},        {"real", "alias/copy", false},
        {"real", "real/sub/up/copy", false},  {"real", "alias/sub/not/yet/there", false},
        {"real", "alias/sub/moved", true},
    };
    for (const Case& c : cases) {
        PosixFileSystem fs;
        const QString from = path(QString::fromLatin1(c.from));
        const QString to = path(QString::fromLatin1(c.to));
        const OpResult r = c.move ? fs.renameNoReplace(from, to) : fs.copyFolder(from, to, true);
        EXPECT_FALSE(r.ok) << c.from << " -> " << c.to;
        // The error must contain this fixed phrase, whatever else it says.
        EXPECT_TRUE(r.error.contains(QStringLiteral("它自身"))) << r.error.toStdString();
        EXPECT_EQ(tree("real"), before) << c.from << " -> " << c.to;
    }

    PosixFileSystem fs;
    // "realcopy" starts with the letters "real" but is a sibling. The copy must succeed, so whole
    // path parts are compared, not text prefixes.
    ASSERT_TRUE(fs.copyFolder(path("real"), path("realcopy"), true).ok) << "a name that merely begins alike";
    EXPECT_EQ(tree("realcopy"), before);
}

TEST_F(FileSystemTest, LinkedFolderIsCopiedAsFolderAndInnerLinksStayLinks) {
    ASSERT_TRUE(systemFileSystem().makeFolder(path("real")).ok);
    ASSERT_TRUE(systemFileSystem().makeFolder(path("real/sub")).ok);
    writeBytes(path("real/f.txt"), "file");
    writeBytes(path("real/sub/g.txt"), "inner");
    // The three inner links use relative targets, one of them to a name that does not exist.
    link(QStringLiteral("f.txt"), "real/to-file");
    link(QStringLiteral("sub"), "real/to-folder");
    link(QStringLiteral("missing"), "real/dangling");
    link(path("real"), "linked");

    PosixFileSystem fs;
    // The folder is named through a link. The copy must be a real folder holding real's entries,
    // not a copy of the link.
    ASSERT_TRUE(fs.copyFolder(path("linked"), path("out"), true).ok);
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(path("out")).constData(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode)) << "the named folder is copied, not its link";
    // Inner links stay links with their original target text, including the dangling one. The real
    // subfolder is copied as a folder.
    const std::map<QString, QByteArray> expected = {
        {"f.txt", "file"},       {"sub", "/"},
        {"sub/g.txt", "inner"},  {"to-file", "-> f.txt"},
        {"to-folder", "-> sub"}, {"dangling", "-> missing"},
    };
    EXPECT_EQ(tree("out"), expected);

    // A second copy with overwrite true must replace the existing links too, ending in the same
    // tree.
    ASSERT_TRUE(fs.copyFolder(path("linked"), path("out"), true).ok) << "copying again replaces, links too";
    EXPECT_EQ(tree("out"), expected);
}

// A volume that refuses RENAME_NOREPLACE (NFS, some FUSE), with and without hard links.
TEST_F(FileSystemTest, NoReplaceHoldsWhereRenameFlagsAreRefused) {
    // Each pass uses a fresh work folder inside the test folder. This keeps the listing at the end
    // limited to that pass's entries.
    for (const bool hardLinks : {true, false}) {
        SCOPED_TRACE(hardLinks ? "hard links" : "no hard links");
        QTemporaryDir work(dir.filePath(QStringLiteral("XXXXXX")));
        const auto at = [&](const char* name) { return work.filePath(QString::fromLatin1(name)); };
        FaultyFileSystem fs;
        // Rename calls that carry flags are refused, so no-replace must be kept some other way.
        fs.refuseRenameFlags();
        // Without hard links, every Link call fails with EPERM.
        if (!hardLinks)
            fs.failAll(Call::Link, EPERM);

        writeBytes(at("a.txt"), "source");
        writeBytes(at("b.txt"), "precious");
        ASSERT_TRUE(fs.makeFolder(at("folder")).ok);
        writeBytes(at("folder/in.txt"), "in");
        ASSERT_TRUE(fs.makeFolder(at("empty")).ok);

        EXPECT_FALSE(fs.renameNoReplace(at("a.txt"), at("b.txt")).ok);
        EXPECT_FALSE(fs.copyFile(at("a.txt"), at("b.txt"), false).ok);
        // Even an empty existing folder counts as a taken name.
        EXPECT_FALSE(fs.renameNoReplace(at("folder"), at("empty")).ok) << "an empty folder is not free";
        EXPECT_FALSE(fs.renameNoReplace(at("folder"), at("b.txt")).ok);
        EXPECT_EQ(readBytes(at("b.txt")), "precious");
        EXPECT_EQ(readBytes(at("folder/in.txt")), "in");
        EXPECT_TRUE(QDir(at("empty")).isEmpty());

        ASSERT_TRUE(fs.copyFile(at("a.txt"), at("c.txt"), false).ok);
        EXPECT_EQ(readBytes(at("c.txt")), "source");
        ASSERT_TRUE(fs.renameNoReplace(at("a.txt"), at("A.TXT")).ok);
        ASSERT_TRUE(fs.renameNoReplace(at("folder"), at("empty/folder")).ok);
        EXPECT_EQ(readBytes(at("A.TXT")), "source");
        EXPECT_EQ(readBytes(at("empty/folder/in.txt")), "in");
        // The order is that of the std::map in tree(). Its QString ordering puts "A.TXT" before
        // "b.txt", because capitals sort before small letters.
        const QStringList expected = {"A.TXT", "b.txt",        "c.txt",
                                      "empty", "empty/folder", "empty/folder/in.txt"};
        QStringList left;
        // tree() takes a name below the test folder, so the work folder's relative name is used.
        for (const auto& [name, bytes] : tree(QDir(dir.path()).relativeFilePath(work.path())))
            left.append(name);
        EXPECT_EQ(left, expected) << "the sources moved, nothing else left behind";
    }
}

// The n-th call of a kind fails with ENOSPC in the middle of a folder walk.
TEST_F(FileSystemTest, FailureInsideAWalkIsReportedAndTouchesNothingElse) {
    enum Op { CopyTree, MoveAcross, RemoveTree };
    struct Case {
        Op op;
        Call call;
        int n;
    };
    // Each case fails the n-th call of one kind with ENOSPC, part-way through a copy, a
    // cross-volume move or a removal.
    const Case cases[] = {
        {CopyTree, Call::Copy, 2},     {CopyTree, Call::Write, 3},    {CopyTree, Call::Mkdir, 2},
        {CopyTree, Call::Symlink, 1},  {MoveAcross, Call::Copy, 3},   {MoveAcross, Call::Write, 2},
        {MoveAcross, Call::Unlink, 1}, {RemoveTree, Call::Unlink, 2}, {RemoveTree, Call::Rmdir, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "op " << c.op << " call " << int(c.call) << " n " << c.n);
        QTemporaryDir work(dir.filePath(QStringLiteral("XXXXXX")));
        const QString name = QDir(dir.path()).relativeFilePath(work.path());
        const auto at = [&](const QString& rel) { return work.filePath(rel); };
        ASSERT_TRUE(systemFileSystem().makeFolder(at("src")).ok);
        ASSERT_TRUE(systemFileSystem().makeFolder(at("src/sub")).ok);
        // The source holds a large file, a nested file, a relative link and "three". The
        // destination already holds "keep.txt" and a different "three".
        writeBytes(at("src/one"), QByteArray(3 << 20, 'a')); // several blocks of a copy
        writeBytes(at("src/sub/two"), "two");
        writeBytes(at("src/three"), "three");
        link(QStringLiteral("one"), name + "/src/link");
        ASSERT_TRUE(systemFileSystem().makeFolder(at("dst")).ok);
        writeBytes(at("dst/keep.txt"), "keep");
        writeBytes(at("dst/three"), "old three");
        const auto source = tree(name + "/src");

        FaultyFileSystem fs;
        fs.failNth(c.call, c.n, ENOSPC);
        OpResult r;
        if (c.op == CopyTree) {
            r = fs.copyFolder(at("src"), at("dst"), true);
        } else if (c.op == MoveAcross) {
            // The move is forced onto the copy path, so the injected fault lands inside that copy.
            fs.failNth(Call::Rename, 1, EXDEV);
            r = fs.renameNoReplace(at("src"), at("dst/moved"));
        } else {
            r = fs.removeFolder(at("src"));
        }
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error, systemErrorText(ENOSPC));
        EXPECT_EQ(readBytes(at("dst/keep.txt")), "keep");
        // The source remains in every case, including a failed removal.
        EXPECT_TRUE(QFileInfo::exists(at("src")));

        const auto copied = tree(name + "/dst");
        // No helper entry containing ".pwcopy-" may stay behind. Any entry that matches a source
        // entry, with "moved/" (6 characters) stripped, must hold that entry's full bytes. "three"
        // is left out here, because it may or may not have been replaced yet.
        for (const auto& [entry, bytes] : copied) {
            EXPECT_FALSE(entry.contains(QStringLiteral(".pwcopy-"))) << entry.toStdString();
            const QString inSource = entry.startsWith(QStringLiteral("moved/")) ? entry.mid(6) : entry;
            if (source.count(inSource) && entry != QStringLiteral("three")) {
                EXPECT_EQ(bytes, source.at(inSource)) << "no half-written " << entry.toStdString();
            }
        }
        // "three" must be either wholly the old bytes or wholly the new ones.
        EXPECT_TRUE(copied.at("three") == "old three" || copied.at("three") == "three");
        if (c.op == MoveAcross) {
            // A failed move must take back what it had copied, so "dst/moved" must not exist.
            EXPECT_FALSE(QFileInfo::exists(at("dst/moved"))) << "what the move made is taken back";
        }
        if (c.op != RemoveTree) {
            // A failed copy or move leaves the source as it was. A failed removal may already have
            // deleted some entries.
            EXPECT_EQ(tree(name + "/src"), source);
        }
    }
}

// A long call reports to and stops at the context it is handed: a cancelled copy fails and
// leaves nothing, while other calls through the same file system, handed none, go on
// unreported and uncancelled, also at the same time on another thread.
TEST_F(FileSystemTest, ACancelStopsOnlyTheCallsHandedIt) {
    FaultyFileSystem fs;
    writeBytes(path("big.bin"), QByteArray(12 << 20, 'b'));
    writeBytes(path("small.txt"), "small");
    // The flag is set before any call starts, so every call handed this context is cancelled.
    std::atomic_bool cancel{true};
    std::atomic_int reports{0};
    // The context carries a progress callback, counted in "reports", and the cancel flag.
    const WorkContext cancelled{[&](const QString&, qint64, qint64) { ++reports; }, &cancel};
    OpResult besideResult;
    // The cancelled copy runs on its own thread and is joined right away, so the context is used
    // from a thread other than the test's.
    std::thread beside(
        [&] { besideResult = fs.copyFile(path("big.bin"), path("beside.bin"), false, cancelled); });
    beside.join();
    EXPECT_FALSE(besideResult.ok);
    EXPECT_EQ(besideResult.error, systemErrorText(ECANCELED));
    EXPECT_FALSE(QFile::exists(path("beside.bin")));
    // A folder copy handed the same context also fails with the ECANCELED text. Its target is a
    // sibling of the test folder, so it is removed by hand.
    EXPECT_EQ(fs.copyFolder(dir.path(), path("../fs-cancelled"), false, cancelled).error,
              systemErrorText(ECANCELED));
    QDir(path("../fs-cancelled")).removeRecursively();

    // Calls from here on are handed no context. They must not report progress and must not see the
    // set flag.
    const int reportsBefore = reports;
    // Two 12 MiB copies run through the same file system at once, one on each thread. Both must
    // succeed.
    std::thread other([&] { EXPECT_TRUE(fs.copyFile(path("big.bin"), path("other.bin"), false).ok); });
    EXPECT_TRUE(fs.copyFile(path("big.bin"), path("here.bin"), false).ok);
    other.join();
    EXPECT_TRUE(
        fs.copyFolder(dir.path(), path("../fs-copy-of-" + QFileInfo(dir.path()).fileName()), false).ok);
    EXPECT_EQ(readBytes(path("here.bin")).size(), 12 << 20);
    EXPECT_EQ(readBytes(path("other.bin")).size(), 12 << 20);
    EXPECT_EQ(reports, reportsBefore);
    // The sibling copy lies outside the temporary folder and would not be removed with it.
    QDir(path("../fs-copy-of-" + QFileInfo(dir.path()).fileName())).removeRecursively();
}

// What the system keeps about a name, the name itself or what its link leads to.
TEST_F(FileSystemTest, EntryFactsTellLinksFromWhatTheyLeadTo) {
    writeBytes(path("file.txt"), "12345");
    ASSERT_TRUE(QDir().mkpath(path("folder")));
    link(path("file.txt"), "to-file");
    link(path("gone.txt"), "dangling");
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("pipe")).constData(), 0600), 0);
    // The mode is set after creation so it reads back exactly as 0751, whatever the umask.
    ASSERT_EQ(::chmod(QFile::encodeName(path("file.txt")).constData(), 0751), 0);
    using Kind = EntryFacts::Kind;
    struct Case {
        const char* name;
        FollowLinks follow;
        std::optional<Kind> kind; // none: the name cannot be read
        int error;
    };
    // An unfollowed link reports Link, and a followed one reports what it leads to. A dangling
    // link followed gives ENOENT. "file.txt/x" gives ENOTDIR, because a file stands where a folder
    // part is needed.
    const Case cases[] = {
        {"file.txt", FollowLinks::No, Kind::File, 0},
        {"folder", FollowLinks::No, Kind::Folder, 0},
        {"to-file", FollowLinks::No, Kind::Link, 0},
        {"to-file", FollowLinks::Yes, Kind::File, 0},
        {"dangling", FollowLinks::No, Kind::Link, 0},
        {"dangling", FollowLinks::Yes, std::nullopt, ENOENT},
        {"pipe", FollowLinks::No, Kind::Other, 0},
        {"missing", FollowLinks::No, std::nullopt, ENOENT},
        {"file.txt/x", FollowLinks::Yes, std::nullopt, ENOTDIR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The error is checked only when no facts come back.
        int error = 0;
        const std::optional<EntryFacts> facts = entryFacts(path(QString::fromUtf8(c.name)), c.follow, &error);
        ASSERT_EQ(facts.has_value(), c.kind.has_value());
        if (facts)
            EXPECT_EQ(facts->kind, *c.kind);
        else
            EXPECT_EQ(error, c.error);
    }
    // Through the followed link, the facts are the file's: 5 bytes, mode 0751, the running user as
    // owner, and owner write allowed because the owner digit 7 includes write.
    const std::optional<EntryFacts> file = entryFacts(path("to-file"), FollowLinks::Yes);
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(file->size, 5);
    EXPECT_EQ(file->permissions, 0751u);
    EXPECT_TRUE(file->ownerMayWrite());
    EXPECT_EQ(file->owner, unsigned(::getuid()));

    // Two names of one file are the same entry; a link is only when followed.
    ASSERT_EQ(::link(QFile::encodeName(path("file.txt")).constData(),
                     QFile::encodeName(path("hard.txt")).constData()),
              0);
    writeBytes(path("other.txt"), "12345");
    // A hard link is the same entry. A different file with the same 5 bytes is not. A symbolic
    // link matches only when followed. A missing name never matches, not even itself.
    EXPECT_TRUE(sameEntry(path("file.txt"), path("hard.txt")));
    EXPECT_FALSE(sameEntry(path("file.txt"), path("other.txt")));
    EXPECT_FALSE(sameEntry(path("file.txt"), path("to-file")));
    EXPECT_TRUE(sameEntry(path("file.txt"), path("to-file"), FollowLinks::Yes));
    EXPECT_FALSE(sameEntry(path("missing"), path("missing")));
}

// A link never takes an existing name, and a refused link leaves none.
TEST_F(FileSystemTest, MakeLinkNeverReplacesAndReportsRefusal) {
    writeBytes(path("target.txt"), "T");
    writeBytes(path("taken.txt"), "kept");
    ASSERT_TRUE(systemFileSystem().makeLink(path("target.txt"), path("link.txt")).ok);
    // The target was given as an absolute path, and the link must lead to it.
    EXPECT_EQ(QFileInfo(path("link.txt")).symLinkTarget(), path("target.txt"));

    // A taken name is refused with EEXIST, and the file there keeps its bytes.
    const OpResult clash = systemFileSystem().makeLink(path("target.txt"), path("taken.txt"));
    EXPECT_FALSE(clash.ok);
    EXPECT_EQ(clash.error, systemErrorText(EEXIST));
    EXPECT_EQ(readBytes(path("taken.txt")), "kept");

    FaultyFileSystem faulty;
    // Every Symlink call fails with EACCES. The refusal is reported with that text, and no link is
    // left under the name.
    faulty.failAll(Call::Symlink, EACCES);
    const OpResult refused = faulty.makeLink(path("target.txt"), path("refused.txt"));
    EXPECT_EQ(refused.error, systemErrorText(EACCES));
    EXPECT_FALSE(QFileInfo(path("refused.txt")).isSymLink());
}
