// Split, join, the character conversions and the HTML converters, on real files in a
// temporary folder.
#include "core/appconfig.h"
#include "core/platform/posix/posixfilesystem.h"
#include "support/bytenames.h"
#include "support/documentcases.h"
#include "support/testfiles.h"
#include "tools/html/htmltools.h"
#include "tools/textencodings/textconversion.h"
#include "tools/textencodings/textencoding.h"
#include "tools/toolnumbers.h"
#include "tools/volumes/crc32.h"
#include "tools/volumes/filevolumes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <ctime>
#include <sys/resource.h>

using namespace pw;
using namespace pw::tools;
using pw::testing::readBytes;
using pw::testing::writeBytes;

namespace {

// Fills the buffer with bytes that depend on their position, so a shifted, dropped or reordered
// stretch never compares equal to the source. Because 131 is odd, any 256 consecutive values of
// i*131 are all different modulo 256, and the i / 251 term shifts the sequence every 251 bytes so
// it does not repeat every 256. For example, i = 0 gives 0, i = 1 gives 131, i = 2 gives 262 &
// 0xFF = 6, and i = 251 gives (32881 + 1) & 0xFF = 114.
QByteArray pattern(qint64 size) {
    QByteArray bytes(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = char((i * 131 + i / 251) & 0xFF);
    return bytes;
}

// Files beyond this size cannot be written while it is in force: the disk is "full".
class FileSizeLimit {
public:
    // SIGXFSZ is ignored first, so a write past the limit fails with an error instead of ending
    // the test process. Only the soft limit is lowered. The hard limit stays as saved, so the
    // destructor can raise the soft limit again.
    explicit FileSizeLimit(rlim_t bytes) {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_saved);
        rlimit limit = m_saved;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Puts the saved limits back. The tests create the object in an inner block, so the limit is
    // lifted before they read back any files.
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &m_saved); }

private:
    // Both the soft and the hard limit as they were before the constructor changed them.
    rlimit m_saved{};
};

// Gives every test a fresh QTemporaryDir as its working folder, which is removed with everything
// in it when the test ends.
class ToolFiles : public ::testing::Test {
protected:
    // Joins a name onto the temporary folder. The name may include a subfolder, as in "out/x".
    QString path(const QString& name) const { return dir.filePath(name); }
    // Lists the plain and hidden files directly in the temporary folder, sorted by name. Hidden
    // files are included so that dot-named temporary leftovers would also show up.
    QStringList names() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }
    QTemporaryDir dir;
};

} // namespace

// For each case the volume sizes are full volumes followed by the remainder: ceil(length / size)
// volumes in all, and the last one holds length mod size bytes, or a full volume when that is
// zero.
TEST_F(ToolFiles, VolumesHaveTheirSizesAndRejoinToTheSource) {
    struct Case {
        qint64 length, size;
        QList<qint64> volumes;
    };
    const QList<Case> cases = {
        {101, 100, {100, 1}},        // one byte over: two volumes, the second one byte long
        {300, 100, {100, 100, 100}}, // an exact multiple: all full
        {250, 100, {100, 100, 50}},
    };
    // Each case writes into its own output folder, so volumes from an earlier case cannot satisfy
    // the file count checked at the end of the loop.
    for (const Case& c : cases) {
        QTemporaryDir out;
        const QByteArray source = pattern(c.length);
        writeBytes(path("data.bin"), source);
        // The request is {source file, output folder, volume size in bytes}. The volumes are named
        // after the source file and placed in the output folder.
        const SplitResult result = splitFile({path("data.bin"), out.path(), c.size});
        ASSERT_EQ(result.status, SplitResult::Done) << result.error.toStdString();
        EXPECT_EQ(result.volumeCount, c.volumes.size());
        QByteArray joined;
        for (int k = 0; k < c.volumes.size(); ++k) {
            // volumePath gives the k-th volume's name for a base path. In the other tests these
            // are ".000", ".001" and so on.
            const QByteArray volume = readBytes(volumePath(out.filePath("data.bin"), k));
            EXPECT_EQ(volume.size(), c.volumes[k]) << c.length << " volume " << k;
            joined += volume;
        }
        EXPECT_EQ(joined, source);
        // Checks one index past the last expected volume, so an extra empty volume would fail the
        // test.
        EXPECT_FALSE(QFile::exists(volumePath(out.filePath("data.bin"), int(c.volumes.size()))));
        // Nothing but the volumes, the script and the checksum, no temporary leftovers.
        EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::Hidden).size(), c.volumes.size() + 2);
    }
}

// 25 bytes in 10-byte volumes gives three volumes of 10, 10 and 5 bytes. The blank in the name is
// what makes the script need quotes.
TEST_F(ToolFiles, ScriptAndChecksumOfAThreeVolumeSplitOfANameWithBlanks) {
    const QByteArray source = pattern(25);
    writeBytes(path("my movie.avi"), source);
    QDir(dir.path()).mkdir("out");
    // An older, longer volume of the same name is replaced whole.
    writeBytes(path("out/my movie.avi.000"), QByteArray(500, 'x'));
    const SplitResult result = splitFile({path("my movie.avi"), path("out"), 10});
    ASSERT_EQ(result.status, SplitResult::Done);
    // The script takes the source's full name plus ".BAT" and sits in the output folder beside the
    // volumes.
    EXPECT_EQ(result.scriptPath, path("out/my movie.avi.BAT"));
    EXPECT_EQ(readBytes(path("out/my movie.avi.000")), source.left(10));
    // The script has three CRLF-terminated lines: two echo lines, then one COPY/B that appends
    // every quoted volume, each with "/B", into the quoted original name. The volume names carry
    // no folder, so the script works in the folder it sits in.
    EXPECT_EQ(
        readBytes(result.scriptPath),
        QByteArray(
            "@echo Pathwick \xE6\x96\x87\xE4\xBB\xB6\xE5\x88\x86\xE5\x8D\xB7\r\n"
            "@echo \xE8\xAF\xB7\xE7\xA8\x8D\xE7\xAD\x89,\xE6\xAD\xA3\xE5\x9C\xA8\xE9\x87\x8D\xE6\x96\xB0"
            "\xE7\xBB\x84\xE6\x88\x90\xE6\x96\x87\xE4\xBB\xB6......\r\n"
            "COPY/B \"my movie.avi.000\"/B+\"my movie.avi.001\"/B+\"my movie.avi.002\"/B \"my "
            "movie.avi\"/B\r\n"));
    // The checksum file has three CRLF lines: name, byte size, and the CRC-32 as eight uppercase
    // hex digits. A value of 0xABCD, for example, would be written as 0000ABCD.
    EXPECT_EQ(readBytes(path("out/my movie.avi.crc")),
              "filename=my movie.avi\r\nsize=25\r\ncrc32=" +
                  QByteArray::number(crc32Of(source), 16).rightJustified(8, '0').toUpper() + "\r\n");
    // The same script in the GBK code page.
    const QByteArray gbk = joinScript({"a.000", "a.001"}, "a", common::CodePage("GBK"));
    EXPECT_TRUE(gbk.startsWith("@echo Pathwick \xCE\xC4\xBC\xFE\xB7\xD6\xBE\xED\r\n"));
}

// File names never reach the join script as command syntax: "%" is doubled, and a name that
// would end its quotes gets no script at all, while the volumes and the checksum are written.
TEST_F(ToolFiles, JoinScriptCarriesNoNameAsSyntax) {
    // In the command strings, each "%" of the name is doubled, for example "50%off" becomes
    // "50%%off".
    struct Case {
        const char* name;
        const char* command; // the script's third line; empty for no script
    };
    // The last three names would close the quotes, or break the line, inside the COPY command. For
    // them the split still succeeds, but no script is written and the result carries a refusal
    // message instead.
    const Case cases[] = {
        {"50%off.avi", "COPY/B \"50%%off.avi.000\"/B+\"50%%off.avi.001\"/B \"50%%off.avi\"/B"},
        {"%PATH%&x.avi", "COPY/B \"%%PATH%%&x.avi.000\"/B+\"%%PATH%%&x.avi.001\"/B \"%%PATH%%&x.avi\"/B"},
        {"movie\"&echo PWNED>pwned.txt&rem \".avi", ""},
        {"two\r\nlines.avi", ""},
        {"tab\there.avi", ""},
    };
    // 15 bytes in 10-byte volumes gives exactly two volumes, which is why the COPY lines above
    // list .000 and .001.
    const QByteArray source = pattern(15);
    for (const Case& c : cases) {
        const QString name = QString::fromUtf8(c.name);
        SCOPED_TRACE(name.toStdString());
        QTemporaryDir out;
        // POSIX file names may hold quotes, CR, LF and tabs, so each of these names really exists
        // on disk for the split to read.
        writeBytes(path(name), source);
        const SplitResult result = splitFile({path(name), out.path(), 10});
        ASSERT_EQ(result.status, SplitResult::Done);
        const QString base = QDir(out.path()).filePath(name);
        // The volumes hold the source whatever the name, including when the script is refused.
        EXPECT_EQ(readBytes(volumePath(base, 0)) + readBytes(volumePath(base, 1)), source);
        EXPECT_EQ(result.crcPath, base + ".crc");
        // The checksum file must still parse even when the name in it holds CR or LF.
        EXPECT_TRUE(parseCrcFile(readBytes(result.crcPath), common::CodePage::utf8()).has_value());
        // An empty command string marks a case that must produce no script.
        if (*c.command) {
            EXPECT_TRUE(result.scriptRefusal.isEmpty());
            // Splitting the script on '\n' leaves the '\r' of each CRLF on its line, hence the
            // appended "\r". Index 2 is the COPY line.
            EXPECT_EQ(readBytes(base + ".BAT").split('\n').value(2), QByteArray(c.command) + "\r");
        } else {
            EXPECT_TRUE(result.scriptPath.isEmpty());
            EXPECT_FALSE(result.scriptRefusal.isEmpty());
            // Two volumes plus the .crc file, and no .BAT.
            EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::Hidden).size(), 3) << "volumes and .crc";
        }
        // Removes this case's source, so the temporary folder holds at most one source file at a
        // time.
        QFile::remove(path(name));
    }
}

// 1002 one-byte volumes are numbered 000 to 1001. The suffix is at least three digits wide and
// simply grows to four past 999, rather than wrapping or being padded wider.
TEST_F(ToolFiles, MoreThanAThousandVolumesCountOnWithFourDigits) {
    writeBytes(path("x"), pattern(1002));
    QDir(dir.path()).mkdir("v");
    const SplitResult result = splitFile({path("x"), path("v"), 1});
    ASSERT_EQ(result.status, SplitResult::Done);
    EXPECT_EQ(result.volumeCount, 1002);
    EXPECT_TRUE(QFile::exists(path("v/x.999")));
    EXPECT_TRUE(QFile::exists(path("v/x.1000")));
    EXPECT_TRUE(QFile::exists(path("v/x.1001")));
    // A single COPY line names all 1002 volumes in order. Its start and its end are both checked.
    const QByteArray script = readBytes(path("v/x.BAT"));
    EXPECT_TRUE(script.contains("\"x.998\"/B+\"x.999\"/B+\"x.1000\"/B+\"x.1001\"/B \"x\"/B\r\n"));
    EXPECT_TRUE(script.contains("COPY/B \"x.000\"/B+\"x.001\"/B+"));
}

// Each refusal is checked against the same "out" folder, which must stay empty apart from the one
// split that is allowed to run.
TEST_F(ToolFiles, RefusedSplitsWriteNothing) {
    writeBytes(path("small"), pattern(100));
    writeBytes(path("empty"), {});
    writeBytes(path("many"), pattern(kMaxVolumes + 1));
    QDir(dir.path()).mkdir("out");
    // A volume size equal to or larger than the file leaves nothing to split. The empty file is
    // refused the same way, because 0 bytes is not more than a 1-byte volume.
    EXPECT_EQ(splitFile({path("small"), path("out"), 100}).status, SplitResult::VolumeNotSmaller);
    EXPECT_EQ(splitFile({path("small"), path("out"), 1000}).status, SplitResult::VolumeNotSmaller);
    EXPECT_EQ(splitFile({path("empty"), path("out"), 1}).status, SplitResult::VolumeNotSmaller);
    const SplitResult many = splitFile({path("many"), path("out"), 1});
    EXPECT_EQ(many.status, SplitResult::TooManyVolumes);
    // The refusal message states the limit as a number.
    EXPECT_TRUE(many.error.contains("32767"));
    EXPECT_EQ(splitFile({path("many"), path("out"), 2}).status, SplitResult::Done); // 16384 volumes
    // Removes the volumes of the accepted split, so the final emptiness check sees only what the
    // split of a missing source leaves behind.
    QDir(path("out")).removeRecursively();
    QDir(dir.path()).mkdir("out");
    const SplitResult missing = splitFile({path("gone"), path("out"), 1});
    EXPECT_EQ(missing.status, SplitResult::Failed);
    // The error text starts with the path that could not be opened, so the user can see which file
    // failed.
    EXPECT_TRUE(missing.error.startsWith(path("gone")));
    EXPECT_TRUE(QDir(path("out")).isEmpty(QDir::Files | QDir::Hidden));
}

// 3000 bytes in 2000-byte volumes. With the file size limit at 1500, the very first volume cannot
// be finished.
TEST_F(ToolFiles, AFullDiskLeavesNoHalfVolumeAndNoScript) {
    writeBytes(path("src"), pattern(3000));
    QDir(dir.path()).mkdir("out");
    SplitResult result;
    {
        // The limit lives only for this block. The destructor restores it before the assertions
        // read any directory.
        FileSizeLimit limit(1500);
        result = splitFile({path("src"), path("out"), 2000});
    }
    EXPECT_EQ(result.status, SplitResult::Failed);
    // The error names the volume path that failed, not the source.
    EXPECT_TRUE(result.error.startsWith(path("out/src.000"))) << result.error.toStdString();
    EXPECT_EQ(result.volumesWritten, 0);
    // The volume that did not fit never took its name; no script, no leftovers.
    EXPECT_EQ(QDir(path("out")).entryList(QDir::Files | QDir::Hidden), QStringList{});

    // When the output folder does not exist, the split also fails at its first volume, and the
    // error names the path that volume would have had.
    const SplitResult noFolder = splitFile({path("src"), path("nowhere"), 1000});
    EXPECT_EQ(noFolder.status, SplitResult::Failed);
    EXPECT_TRUE(noFolder.error.startsWith(path("nowhere/src.000")));
}

// 3000 bytes in 1000-byte volumes. When progress reports volume 1, the source is cut to 1500
// bytes, so the second volume (bytes 1000 to 1999) can no longer be read in full.
TEST_F(ToolFiles, ASourceCutShortWhileSplittingFails) {
    writeBytes(path("src"), pattern(3000));
    QDir(dir.path()).mkdir("out");
    const SplitResult result = splitFile({path("src"), path("out"), 1000}, [&](const SplitProgress& p) {
        if (p.volume == 1)
            QFile::resize(path("src"), 1500);
    });
    EXPECT_EQ(result.status, SplitResult::Failed);
    // Here the error names the source, because reading ran short, not writing.
    EXPECT_TRUE(result.error.startsWith(path("src")));
    EXPECT_FALSE(QFile::exists(path("out/src.001")));
    EXPECT_FALSE(QFile::exists(path("out/src.BAT")));
}

// 2500 bytes in 1000-byte volumes gives .000 and .001 of 1000 bytes each and .002 of 500 bytes,
// plus the .crc file.
TEST_F(ToolFiles, JoinFollowsTheListAndChecksTheChecksumBesideTheFirstVolume) {
    const QByteArray source = pattern(2500);
    writeBytes(path("film.avi"), source);
    QDir(dir.path()).mkdir("v");
    ASSERT_EQ(splitFile({path("film.avi"), path("v"), 1000}).status, SplitResult::Done);
    const QStringList volumes = {path("v/film.avi.000"), path("v/film.avi.001"), path("v/film.avi.002")};
    // The checksum path is derived only from a ".000" volume, by swapping that suffix for ".crc".
    // A name without the suffix gives an empty string, which means no check.
    EXPECT_EQ(crcPathForFirstVolume(volumes[0]), path("v/film.avi.crc"));
    EXPECT_EQ(crcPathForFirstVolume(path("v/film.avi")), QString());

    // The request is {volumes in order, target, checksum path}. checked reports that a checksum
    // file was used.
    JoinResult joined = joinFiles({volumes, path("joined.avi"), crcPathForFirstVolume(volumes[0])});
    EXPECT_EQ(joined.status, JoinResult::Done);
    EXPECT_TRUE(joined.checked);
    EXPECT_EQ(readBytes(path("joined.avi")), source);

    // Order and duplicates are the list's.
    joined = joinFiles({{volumes[2], volumes[0], volumes[2]}, path("mixed"), {}});
    EXPECT_EQ(joined.status, JoinResult::Done);
    EXPECT_FALSE(joined.checked);
    EXPECT_EQ(readBytes(path("mixed")), source.mid(2000) + source.left(1000) + source.mid(2000));

    // A damaged volume, or a missing one, no longer matches: reported, and nothing takes the name.
    QByteArray damaged = readBytes(volumes[1]);
    // Flips the lowest bit of one byte in the middle volume, so its length stays the same and only
    // the CRC can notice the change.
    damaged[17] = char(damaged[17] ^ 1);
    writeBytes(volumes[1], damaged);
    // The full list includes the damaged volume, and the list without the middle volume has the
    // wrong size. Both must be reported as Mismatch, with the target never appearing.
    for (const QStringList& list : {volumes, QStringList{volumes[0], volumes[2]}}) {
        joined = joinFiles({list, path("bad.avi"), crcPathForFirstVolume(volumes[0])});
        EXPECT_EQ(joined.status, JoinResult::Mismatch);
        EXPECT_TRUE(joined.checked);
        EXPECT_FALSE(QFile::exists(path("bad.avi")));
    }
    // Besides the wanted results, no temporary or partial file is left in the folder after the
    // mismatches.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{"film.avi", "joined.avi", "mixed"}));

    // A volume that does not exist fails the join, and failedPath names that volume. Because
    // joined.avi keeps its earlier content, the target is not overwritten when a source cannot be
    // read.
    joined = joinFiles({{volumes[0], path("v/none")}, path("joined.avi"), {}});
    EXPECT_EQ(joined.status, JoinResult::Failed);
    EXPECT_EQ(joined.failedPath, path("v/none"));
    EXPECT_FALSE(joined.error.isEmpty());
    EXPECT_EQ(readBytes(path("joined.avi")), source); // the earlier result is untouched

    // The target may be one of its own sources.
    writeBytes(path("p1"), "abc");
    writeBytes(path("p2"), "def");
    // p1 is both the target and the first and third source. The result holds p1's old bytes twice,
    // so every read of p1 saw the content it had before the join.
    EXPECT_EQ(joinFiles({{path("p1"), path("p2"), path("p1")}, path("p1"), {}}).status, JoinResult::Done);
    EXPECT_EQ(readBytes(path("p1")), "abcdefabc");
}

// 20 MiB + 12345 bytes in 9 MiB volumes gives volumes of 9 MiB, 9 MiB and 2 MiB + 12345 bytes.
TEST_F(ToolFiles, ChecksumsOfVolumesLongerThanOneCheckedStretch) {
    // The copy is checksummed a stretch of megabytes at a time beside it; every stretch must
    // land in the checksum, in order, across volume boundaries.
    const QByteArray source = pattern((20 << 20) + 12345);
    writeBytes(path("big.bin"), source);
    QDir(dir.path()).mkdir("v");
    const SplitResult split = splitFile({path("big.bin"), path("v"), 9 << 20});
    ASSERT_EQ(split.status, SplitResult::Done);
    // The split's CRC covers the whole source, not only one volume.
    EXPECT_EQ(split.crc, crc32Of(source));
    const QStringList volumes = {path("v/big.bin.000"), path("v/big.bin.001"), path("v/big.bin.002")};
    JoinResult joined = joinFiles({volumes, path("joined.bin"), path("v/big.bin.crc")});
    EXPECT_EQ(joined.status, JoinResult::Done);
    EXPECT_EQ(joined.crc, crc32Of(source));
    EXPECT_EQ(readBytes(path("joined.bin")), source);

    // One flipped bit far inside the second volume is found.
    QFile volume(volumes[1]);
    ASSERT_TRUE(volume.open(QIODevice::ReadWrite));
    volume.seek(5 << 20);
    char byte = 0;
    volume.getChar(&byte);
    volume.seek(5 << 20);
    volume.putChar(char(byte ^ 0x10));
    volume.close();
    joined = joinFiles({volumes, path("bad.bin"), path("v/big.bin.crc")});
    EXPECT_EQ(joined.status, JoinResult::Mismatch);
    EXPECT_FALSE(QFile::exists(path("bad.bin")));
}

// 24 MiB in 10 MiB volumes would give volumes of 10, 10 and 4 MiB.
TEST_F(ToolFiles, CancelledSplitsAndJoinsLeaveNoHalfFile) {
    // Large enough that the copy is still running, with its checksum behind it, when the
    // cancel comes.
    const QByteArray source = pattern(24 << 20);
    writeBytes(path("src"), source);
    QDir(dir.path()).mkdir("out");
    // The same flag is handed to splitFile and joinFiles as a pointer. The progress callbacks set
    // it, so cancellation is requested from inside the running operation.
    std::atomic_bool cancel = false;
    // The callback sets the flag exactly when progress reports volume 1, that is, while the second
    // volume is being written.
    const SplitResult split = splitFile(
        {path("src"), path("out"), 10 << 20}, [&](const SplitProgress& p) { cancel = p.volume == 1; },
        &cancel);
    EXPECT_EQ(split.status, SplitResult::Cancelled);
    // Only the first volume counts as written. The second was started but not finished.
    EXPECT_EQ(split.volumesWritten, 1);
    // The finished volume stays; the one being written, the script and the checksum do not.
    EXPECT_EQ(QDir(path("out")).entryList(QDir::Files | QDir::Hidden), QStringList{"src.000"});
    // Cancelling never touches the source.
    EXPECT_EQ(readBytes(path("src")), source);

    // Reset before reuse, since the split left the flag set to true.
    cancel = false;
    // Joining src twice gives 48 MiB. The flag is set once more than 34 MiB are done, which is
    // about 10 MiB into the second copy.
    const JoinResult joined = joinFiles(
        {{path("src"), path("src")}, path("joined"), {}},
        [&](const JoinProgress& p) { cancel = p.done > (34 << 20); }, &cancel);
    EXPECT_EQ(joined.status, JoinResult::Cancelled);
    // Only the source is left: neither the joined file nor any partial file remains.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"src"});
}

// A file named in GBK, Latin-1 or other non-UTF-8 bytes, in a folder named so too, splits
// into volumes under its own bytes, the script and checksum name those bytes, and the join
// with the checksum check gives the file back under a name of the same kind.
TEST(SplitAndJoinByteNames, VolumesScriptAndJoinKeepTheBytes) {
    // 25 bytes in 10-byte volumes gives three volumes, matching the .000 to .002 entries expected
    // below.
    const QByteArray source = pattern(25);
    const common::CodePage gbk("GBK");
    for (const QByteArray& name :
         {pw::testing::gbkName(), pw::testing::latin1Name(), pw::testing::invalidUtf8Name()}) {
        SCOPED_TRACE(name.toHex().constData());
        pw::testing::ByteTempDir dir;
        // The byte helpers build paths from raw bytes, so the folder and file names are exactly
        // these bytes, whatever the locale.
        const QByteArray folder = pw::testing::bytePath(dir.path(), name + "_out");
        // The folder is made with the raw POSIX mkdir, so its name is exactly these bytes. 0 means
        // success.
        ASSERT_EQ(::mkdir(folder.constData(), 0755), 0);
        const QByteArray file = pw::testing::bytePath(dir.path(), name);
        ASSERT_TRUE(pw::testing::writeByteFile(file, source));

        // nameFromBytes turns the raw paths into the QString form the tools take. The GBK code
        // page is passed as the request's fourth field.
        const SplitResult split =
            splitFile({common::nameFromBytes(file), common::nameFromBytes(folder), 10, gbk});
        ASSERT_EQ(split.status, SplitResult::Done) << split.error.toStdString();
        // The directory is listed as raw bytes, so the expected entries must match byte for byte:
        // each name keeps the source's own bytes plus the suffix.
        EXPECT_EQ(
            pw::testing::byteEntries(common::nameFromBytes(folder)),
            (QList<QByteArray>{name + ".000", name + ".001", name + ".002", name + ".BAT", name + ".crc"}));
        // The script is read as raw bytes, and its COPY line must contain the same name bytes that
        // are on disk.
        const QByteArray script = pw::testing::readByteFile(folder + '/' + name + ".BAT");
        EXPECT_TRUE(script.contains("COPY/B \"" + name + ".000\"/B+\"" + name + ".001\"/B+\"" + name +
                                    ".002\"/B \"" + name + "\"/B\r\n"))
            << script.constData();
        EXPECT_TRUE(
            pw::testing::readByteFile(folder + '/' + name + ".crc").startsWith("filename=" + name + "\r\n"));

        const QByteArray joined = pw::testing::bytePath(dir.path(), name + ".joined");
        QStringList volumes;
        // Volume paths are derived from the byte path the same way the split derived them.
        for (int k = 0; k < 3; ++k)
            volumes << volumePath(common::nameFromBytes(folder + '/' + name), k);
        const JoinResult join =
            joinFiles({volumes, common::nameFromBytes(joined), crcPathForFirstVolume(volumes.first()), gbk});
        ASSERT_EQ(join.status, JoinResult::Done) << join.error.toStdString();
        EXPECT_TRUE(join.checked);
        EXPECT_EQ(pw::testing::readByteFile(joined), source);
        // After the join, the folder holds only the source, the joined file and the output folder.
        EXPECT_EQ(pw::testing::byteEntries(dir.path()),
                  (QList<QByteArray>{name, name + ".joined", name + "_out"}));
    }
}

TEST(JoinCommand, QuotesEverySourceAndTheTarget) {
    // Each source and the target are double-quoted. The sources are joined with " + ", and the
    // target follows after a blank.
    EXPECT_EQ(joinCommandLine({"/a b/x.000", "/a b/x.001", "/c"}, "/d/x y"),
              "Copy /b \"/a b/x.000\" + \"/a b/x.001\" + \"/c\" \"/d/x y\"");
    // The crc32 value is read as hex, so "0000ABCD" gives 0xABCD.
    EXPECT_EQ(parseCrcFile("filename=a\r\nsize=12\r\ncrc32=0000ABCD\r\n", common::CodePage::utf8())->crc,
              0xABCDu);
    // This file has a non-numeric size and no filename line, and it yields no result.
    EXPECT_FALSE(parseCrcFile("size=x\r\ncrc32=1\r\n", common::CodePage::utf8()));
}

TEST(ToolNumbers, BoxesKeepTheirNumbers) {
    struct Case {
        const char* typed;
        const char* whole;
        const char* rounded;
    };
    // wholeNumberText keeps the integer part of the leading number ("12abc" gives 12, "3.5" gives
    // 3). Text that does not start with a number gives "0". roundedNumberText rounds halves to
    // even, so 3.5 gives 4 and 2.5 gives 2. The exponent in "1.5e3x" is honoured, giving 1500. For
    // the 20-digit value, the whole text keeps every digit, while the rounded text comes back as
    // 10^20.
    for (const Case& c : std::initializer_list<Case>{
             {"12abc", "12", "12"},
             {"a", "0", "0"},
             {"", "0", "0"},
             {"3.5", "3", "4"},
             {"2.5", "2", "2"},
             {"-5", "-5", "-5"},
             {"007", "7", "7"},
             {"1.5e3x", "1500", "1500"},
             {"99999999999999999999", "99999999999999999999", "100000000000000000000"}}) {
        EXPECT_EQ(wholeNumberText(QString::fromUtf8(c.typed)), QString::fromUtf8(c.whole)) << c.typed;
        EXPECT_EQ(roundedNumberText(QString::fromUtf8(c.typed)), QString::fromUtf8(c.rounded)) << c.typed;
    }
    // The number is multiplied by the unit in bytes, for example 1 × 1024.
    EXPECT_EQ(volumeSizeInBytes(u"1", 1024), 1024);
    EXPECT_EQ(volumeSizeInBytes(u"1", 1048576), 1048576);
    EXPECT_EQ(volumeSizeInBytes(u"3000", 1048576), 3000LL * 1048576); // beyond 32 bits is fine
    // Zero and negative sizes give no value.
    EXPECT_FALSE(volumeSizeInBytes(u"0", 1));
    EXPECT_FALSE(volumeSizeInBytes(u"-5", 1));
    // 20 digits do not fit in 64 bits.
    EXPECT_FALSE(volumeSizeInBytes(u"99999999999999999999", 1));
    // 9×10^15 × 1048576 is about 9.4×10^21, beyond the largest qint64 (about 9.2×10^18), so no
    // value results.
    EXPECT_FALSE(volumeSizeInBytes(u"9000000000000000", 1048576));
    // percentText shows two decimals, and ratioText shows one. A 0-of-0 ratio counts as complete,
    // 100.0%.
    EXPECT_EQ(percentText(1.0 / 3.0), "33.33%");
    EXPECT_EQ(ratioText(953, 1000), "95.3%");
    EXPECT_EQ(ratioText(0, 0), "100.0%");
}

TEST(CharacterTables, DefaultTablesConvertBothWays) {
    const core::AppConfig config = core::AppConfig::defaults();
    // The tables come from the default configuration, so these cases depend on its default
    // character strings.
    const CharacterTables tables{config.SBCChars, config.DBCChars, config.CHSInterpunction,
                                 config.ENGInterpunction};
    struct Case {
        TextConversion conversion;
        const char* from;
        const char* to;
    };
    // Each conversion is tried both ways. English-to-Chinese maps both ASCII quote characters in a
    // pair to the same Chinese quote, because each character has a single target.
    for (const Case& c : std::initializer_list<Case>{
             {TextConversion::SbcToDbc, "ＡＢｃ１２３！", "ABc123!"},
             {TextConversion::DbcToSbc, "ABc123!", "ＡＢｃ１２３！"},
             {TextConversion::ChsToEng, "你好，世界。", "你好,世界."},
             {TextConversion::EngToChs, "你好,世界.", "你好，世界。"},
             {TextConversion::EngToChs, "'a' \"b\"", "‘a‘ “b“"},
             {TextConversion::ChsToEng, "‘a’ “b”", "'a' \"b\""},
             {TextConversion::LowerToUpper, "abc 中 äé", "ABC 中 ÄÉ"},
             {TextConversion::UpperToLower, "ABC 中 ÄÉ", "abc 中 äé"},
         }) {
        const CharacterMap map = characterMapFor(c.conversion, tables);
        EXPECT_EQ(map.convert(QString::fromUtf8(c.from)), QString::fromUtf8(c.to)) << c.from;
        QByteArray out;
        const QByteArray in(c.from);
        // convertUtf8 returns whether anything changed. When nothing changed, out is not relied on
        // and the input is the result.
        const bool changed = map.convertUtf8(in, out);
        EXPECT_EQ(changed ? out : in, QByteArray(c.to)) << c.from;
    }
}

TEST(CharacterTables, PairsApplyOneAfterTheOther) {
    struct Case {
        const char* source;
        const char* target;
        const char* line;
        const char* result;
    };
    // The two strings pair up by position. Each pair is applied to the whole line before the next
    // pair runs, as the case comments show.
    for (const Case& c : std::initializer_list<Case>{
             {"ab", "bc", "ab", "cc"}, // a became b, which the later pair turns into c
             {"ba", "cb", "ab", "bc"}, // b→c runs before a→b: the new b stays
             {"aa", "xy", "aa", "xx"}, // the first pair of a repeated source wins
             {"ab", "x", "ab", "xb"},  // a source without a partner is skipped
             {"", "", "ab", "ab"},
             {"😀", "x", "😀😀a", "xxa"}, // beyond the first plane
         }) {
        // Builds a map straight from a source string and a target string, without the
        // configuration tables.
        const CharacterMap map =
            CharacterMap::fromTables(QString::fromUtf8(c.source), QString::fromUtf8(c.target));
        EXPECT_EQ(map.convert(QString::fromUtf8(c.line)), QString::fromUtf8(c.result)) << c.source;
    }
}

// Lines end at CRLF or at a lone CR. A lone LF stays inside its line, and saving ends every line
// with CRLF. For example, "x\ny\n" is one line, so the saved file gets "\r\n" added after its
// final LF.
TEST_F(ToolFiles, TextLinesEndAtCrAndKeepTheirBytes) {
    const common::CodePage utf8 = common::CodePage::utf8();
    const common::CodePage gbk("GBK");
    const core::AppConfig config = core::AppConfig::defaults();
    const CharacterTables tables{config.SBCChars, config.DBCChars, config.CHSInterpunction,
                                 config.ENGInterpunction};
    struct Case {
        const char* name;
        QByteArray content;
        const common::CodePage* codePage;
        QStringList lines;
        TextConversion conversion;
        QByteArray saved;
    };
    const QByteArray gbkLine = gbk.encode(QString::fromUtf8("你好，世界。"));
    // An empty list of lines in a case means its lines are not compared, except in the empty case,
    // where no lines at all is the expected result.
    const QList<Case> cases = {
        {"ends",
         "a\r\nb\rc\nd",
         &utf8,
         {"a", "b", "c\nd"},
         TextConversion::LowerToUpper,
         "A\r\nB\r\nC\nD\r\n"},
        {"lf only", "x\ny\n", &utf8, {"x\ny\n"}, TextConversion::LowerToUpper, "X\nY\n\r\n"},
        {"blank lines", "\r\n\r\nq", &utf8, {"", "", "q"}, TextConversion::LowerToUpper, "\r\n\r\nQ\r\n"},
        {"stray bytes",
         "\xFF\xFE\x80 \xEF\xBC\xA1\r\n",
         &utf8,
         {},
         TextConversion::SbcToDbc,
         "\xFF\xFE\x80 A\r\n"},
        {"byte order mark",
         "\xEF\xBB\xBF\xEF\xBC\xA1",
         &gbk,
         {"Ａ"},
         TextConversion::SbcToDbc,
         "\xEF\xBB\xBF"
         "A\r\n"},
        {"utf-8 under gbk", "\xEF\xBC\x8C\r\n", &gbk, {"，"}, TextConversion::ChsToEng, ",\r\n"},
        {"gbk",
         gbkLine + "\r\n",
         &gbk,
         {"你好，世界。"},
         TextConversion::ChsToEng,
         gbk.encode(QString::fromUtf8("你好,世界.")) + "\r\n"},
        {"gbk with a stray byte",
         "\xFF" + gbkLine,
         &gbk,
         {},
         TextConversion::ChsToEng,
         "\xFF" + gbk.encode(QString::fromUtf8("你好,世界.")) + "\r\n"},
        {"empty", "", &utf8, {}, TextConversion::LowerToUpper, ""},
    };
    // in.txt and out.txt are overwritten by every case, so each case reads only its own content.
    for (const Case& c : cases) {
        writeBytes(path("in.txt"), c.content);
        TextLines lines;
        ASSERT_TRUE(lines.load(path("in.txt"), *c.codePage)) << c.name;
        // Lines are compared only when a case lists them or the file is empty. An empty file must
        // then yield no lines at all.
        if (!c.lines.isEmpty() || c.content.isEmpty()) {
            QStringList texts;
            for (qsizetype row = 0; row < lines.count(); ++row)
                texts << lines.text(row);
            EXPECT_EQ(texts, c.lines) << c.name;
        }
        // Conversion runs on the loaded lines, and save writes them in the encoding they were read
        // with.
        lines.convertAll(characterMapFor(c.conversion, tables));
        ASSERT_TRUE(lines.save(path("out.txt"))) << c.name;
        EXPECT_EQ(readBytes(path("out.txt")), c.saved) << c.name;
    }
}

// On a UTF-8 desktop a GBK file is read as GBK, and what it writes back is GBK: the lines
// the conversion changed in GBK, the others as they were, byte for byte.
TEST_F(ToolFiles, TextLinesAreReadAndWrittenBackInTheDocumentsOwnEncoding) {
    const core::AppConfig config = core::AppConfig::defaults();
    const CharacterMap toEnglish =
        characterMapFor(TextConversion::ChsToEng,
                        {config.SBCChars, config.DBCChars, config.CHSInterpunction, config.ENGInterpunction});
    const common::CodePage gbk("GBK");
    const common::CodePage gb18030("GB18030");
    const common::CodePage big5("Big5");
    const QString fourByte = QString::fromUcs4(U"\U00020000", 1);
    const QString kept = QString::fromUtf8("不变的一行");
    // Cases: GBK bytes are detected as GB18030. A chosen code page is used as given. A byte order
    // mark wins over a GBK locale. Bytes invalid both in UTF-8 and in GB18030 fall back to the
    // locale's UTF-8.
    const struct {
        const char* name;
        QByteArray content;
        const char* locale;
        const char* chosen;
        const char* encoding;
        QStringList lines;
        QByteArray saved;
    } cases[] = {
        {"gbk",
         gbk.encode("你好，世界。\r\n" + kept),
         "UTF-8",
         nullptr,
         "GB18030",
         {QString::fromUtf8("你好，世界。"), kept},
         gbk.encode("你好,世界.\r\n" + kept + "\r\n")},
        {"gb18030 four-byte",
         gb18030.encode(fourByte + "，\r" + fourByte),
         "UTF-8",
         nullptr,
         "GB18030",
         {fourByte + "，", fourByte},
         gb18030.encode(fourByte + ",\r\n" + fourByte + "\r\n")},
        {"big5 chosen",
         big5.encode(QString::fromUtf8("繁體，中文")),
         "UTF-8",
         "Big5",
         "Big5",
         {QString::fromUtf8("繁體，中文")},
         big5.encode(QString::fromUtf8("繁體,中文\r\n"))},
        {"utf-8 with a mark",
         "\xEF\xBB\xBF" + QString::fromUtf8("甲，乙").toUtf8(),
         "GBK",
         nullptr,
         "UTF-8",
         {QString::fromUtf8("甲，乙")},
         "\xEF\xBB\xBF" + QString::fromUtf8("甲,乙\r\n").toUtf8()},
        // Invalid in UTF-8 and in GB18030: read in the locale's code page, the stray byte kept.
        {"invalid in all",
         "\xFF" + gbk.encode(QString::fromUtf8("丙，")),
         "UTF-8",
         nullptr,
         "UTF-8",
         {QString::fromUtf8("\xFF" + gbk.encode(QString::fromUtf8("丙，")))},
         "\xFF" + gbk.encode(QString::fromUtf8("丙，")) + "\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(path("in.txt"), c.content);
        TextLines lines;
        // With no chosen code page, the file's encoding is detected from its bytes.
        const std::optional<common::CodePage> chosen =
            c.chosen ? std::optional(common::CodePage(c.chosen)) : std::nullopt;
        ASSERT_TRUE(lines.load(path("in.txt"), common::CodePage(c.locale), nullptr, chosen));
        EXPECT_EQ(lines.encoding().codePage.name(), QByteArray(c.encoding));
        QStringList texts;
        for (qsizetype row = 0; row < lines.count(); ++row)
            texts << lines.text(row);
        EXPECT_EQ(texts, c.lines);
        // Each row's bytes are captured before conversion, to check later that untouched rows are
        // written back exactly as read.
        const std::vector<QByteArray> before = [&] {
            std::vector<QByteArray> rows;
            for (qsizetype row = 0; row < lines.count(); ++row)
                rows.push_back(lines.bytes(row));
            return rows;
        }();
        lines.convertAll(toEnglish);
        // A row whose text the conversion left as it was must also keep its original bytes, not a
        // re-encoding of its text.
        for (qsizetype row = 0; row < lines.count(); ++row) {
            if (lines.text(row) == texts[row]) {
                EXPECT_EQ(lines.bytes(row), before[size_t(row)]) << row;
            }
        }
        ASSERT_TRUE(lines.save(path("out.txt")));
        EXPECT_EQ(readBytes(path("out.txt")), c.saved);
    }
}

// The shared document cases each give bytes, a locale, an optional chosen code page, the expected
// encoding and the expected text with CRLF between lines.
TEST_F(ToolFiles, TextLinesAndTitlesReadEachDocumentInItsEncoding) {
    for (const pw::testing::DocumentCase& c : pw::testing::documentCases()) {
        SCOPED_TRACE(c.name);
        writeBytes(path("doc.txt"), c.bytes);
        const common::CodePage locale(c.locale);
        const std::optional<common::CodePage> chosen =
            c.chosen ? std::optional(common::CodePage(c.chosen)) : std::nullopt;
        TextLines lines;
        ASSERT_TRUE(lines.load(path("doc.txt"), locale, nullptr, chosen));
        EXPECT_EQ(lines.encoding().codePage.name(), QByteArray(c.encoding));
        QStringList texts;
        for (qsizetype row = 0; row < lines.count(); ++row)
            texts << lines.text(row);
        EXPECT_EQ(texts.join("\r\n"), c.text);
        // firstLineTitle must detect the encoding the same way the line loader does, so its title
        // equals the text's first line.
        EXPECT_EQ(firstLineTitle(path("doc.txt"), locale, chosen), c.text.section("\r\n", 0, 0));
        // Detection alone is checked only when the case does not force a code page.
        if (!chosen) {
            EXPECT_EQ(detectFileEncoding(path("doc.txt"), locale)->name(), QByteArray(c.encoding));
        }
    }
}

TEST_F(ToolFiles, ConvertingChosenRowsLeavesTheOthers) {
    writeBytes(path("in.txt"), "a\r\nb\r\nc\r\n");
    TextLines lines;
    ASSERT_TRUE(lines.load(path("in.txt"), common::CodePage::utf8()));
    // Rows are given out of order. The return value counts the rows converted: 0 and 2 here, while
    // row 1 is left as it was.
    EXPECT_EQ(lines.convert({2, 0}, CharacterMap::upperCase()), 2);
    EXPECT_EQ(lines.convert({}, CharacterMap::upperCase()), 0);
    ASSERT_TRUE(lines.save(path("in.txt")));
    EXPECT_EQ(readBytes(path("in.txt")), "A\r\nb\r\nC\r\n");
    // A FIFO under a text name is refused, not waited on.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("fifo.txt")).constData(), 0600), 0);
    QString error;
    EXPECT_FALSE(lines.load(path("fifo.txt"), common::CodePage::utf8(), &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(ToolFiles, TextToHtmlWrapsEveryLine) {
    writeBytes(path("a.txt"), "one\r\n\r\n<b>&x\r\n");
    // The parameters are source, target, title, background colour, font colour, size text, code
    // page, an optional chosen code page and a final pointer. The size "2.5" shows up as Size=2,
    // its integer part.
    TextToHtmlParams params{
        path("a.txt"), path("a.htm"), "Title", "#AAD3F2", "#000000", "2.5", common::CodePage::utf8(),
        std::nullopt,  nullptr};
    ASSERT_TRUE(textToHtml(params).ok);
    // Every line, including empty ones, becomes "<a>…</a> <br>" plus CRLF after a one-line header.
    // Line text is copied as is, so "<b>&x" reaches the page as markup.
    EXPECT_EQ(readBytes(path("a.htm")),
              "<Title>Title</Title> <META HTTP-EQUIV='Content-Type' CONTENT='text/html; charset=utf-8'> "
              "<body bgcolor=#AAD3F2> </body> <font color=#000000 Size=2 > \r\n"
              "<a>one</a> <br>\r\n<a></a> <br>\r\n<a><b>&x</a> <br>\r\n</font>\r\n");

    const common::CodePage gbk("GBK");
    const QByteArray line = gbk.encode(QString::fromUtf8("中文"));
    // A lone CR also ends a line here, so "last" becomes a second wrapped line.
    writeBytes(path("g.txt"), line + "\rlast");
    params = {path("g.txt"), path("g.htm"), QString::fromUtf8("标题"), "a", "b", "3", gbk,
              std::nullopt,  nullptr};
    ASSERT_TRUE(textToHtml(params).ok);
    // For GBK the header declares charset gb2312, and the title is written in GBK bytes.
    EXPECT_EQ(readBytes(path("g.htm")),
              "<Title>" + gbk.encode(QString::fromUtf8("标题")) +
                  "</Title> <META HTTP-EQUIV='Content-Type' CONTENT='text/html; charset=gb2312'> "
                  "<body bgcolor=a> </body> <font color=b Size=3 > \r\n<a>" +
                  line + "</a> <br>\r\n<a>last</a> <br>\r\n</font>\r\n");
    EXPECT_EQ(firstLineTitle(path("a.txt"), gbk), "one");
    writeBytes(path("t.txt"), "  spaced title \t \r\nrest");
    // Spaces are trimmed from both ends of the title, while the tab stays: "  spaced title \t "
    // becomes "spaced title \t".
    EXPECT_EQ(firstLineTitle(path("t.txt"), gbk), "spaced title \t");

    const ToolResult missing = textToHtml(
        {path("none.txt"), path("n.htm"), "", "", "", "2", common::CodePage::utf8(), std::nullopt, nullptr});
    EXPECT_FALSE(missing.ok);
    // path names the source that could not be read, and the target is never created.
    EXPECT_EQ(missing.path, path("none.txt"));
    EXPECT_FALSE(QFile::exists(path("n.htm")));
}

TEST_F(ToolFiles, HtmlToTextKeepsWhatLiesOutsideTheMarkup) {
    // Tags are dropped, and a "<" starts markup up to the next ">" even in plain text, which is
    // why "if (a < b) c; d > e" becomes "if (a  e". Entities are left as they are. Spaces at line
    // ends are trimmed, but the tab is kept. The lone CR inside the <a …> tag still splits "start"
    // from "end".
    writeBytes(path("p.htm"), "<html><body>\r\n  Hello <b>you</b>  \r\nstart <a\rhref=x>end\r\n"
                              "if (a < b) c; d > e\r\n&nbsp; x\t\r\n\xE4\xB8\xAD<i>\xE6\x96\x87</i>");
    std::vector<std::pair<qint64, qint64>> reports;
    const ToolResult result = htmlToText(path("p.htm"), path("p.txt"), [&](qint64 done, qint64 total) {
        reports.push_back({done, total});
    });
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(readBytes(path("p.txt")), "\r\nHello you\r\nstart\r\nend\r\nif (a  e\r\n&nbsp; x\t\r\n"
                                        "\xE4\xB8\xAD\xE6\x96\x87\r\n");
    // The last progress report shows done equal to total, so the final report marks completion.
    ASSERT_EQ(reports.size(), 7u);
    EXPECT_EQ(reports.back().first, reports.back().second);

    // A missing source fails without creating the target.
    const ToolResult missing = htmlToText(path("none.htm"), path("x.txt"));
    EXPECT_FALSE(missing.ok);
    EXPECT_FALSE(QFile::exists(path("x.txt")));
}

TEST_F(ToolFiles, CompressionTrimsBlanksAndKeepsTabs) {
    platform::PosixFileSystem fs;
    // Each line loses the spaces at its start and end, while tabs and spaces between words stay.
    // Lines full of spaces become empty, every line ending becomes CRLF, and the last line gets
    // one too. The page is rewritten in place, its old content goes to the backup path, and before
    // and after are the two sizes in bytes.
    const QByteArray page = "  <p>  a  b  </p>   \r\n\t<td>\t\r\n\r\n    \rlast  ";
    writeBytes(path("p.htm"), page);
    const CompressResult result = compressHtml(path("p.htm"), path("HTML.pwbak"), fs);
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    const QByteArray expected = "<p>  a  b  </p>\r\n\t<td>\t\r\n\r\n\r\nlast\r\n";
    EXPECT_EQ(readBytes(path("p.htm")), expected);
    EXPECT_EQ(readBytes(path("HTML.pwbak")), page);
    EXPECT_EQ(result.before, page.size());
    EXPECT_EQ(result.after, expected.size());

    // When the new content cannot be written, the page stays exactly as it was.
    const QByteArray big = QByteArray(" x \r\n").repeated(2000);
    writeBytes(path("big.htm"), big);
    CompressResult failed;
    {
        FileSizeLimit limit(4000);
        failed = compressHtml(path("big.htm"), path("sub.pwbak"), fs);
    }
    EXPECT_FALSE(failed.ok);
    EXPECT_FALSE(failed.error.isEmpty());
    // The page must be left exactly as it was, and no hidden part file may remain, which the name
    // filter checks.
    EXPECT_EQ(readBytes(path("big.htm")), big);
    EXPECT_EQ(QDir(dir.path()).entryList({".*pwpart*"}, QDir::Files | QDir::Hidden), QStringList());
}

TEST(Crc32, MatchesTheBitwiseDefinitionInAnyPieces) {
    // The reference CRC-32 works one bit at a time with the reflected polynomial 0xEDB88320. 0u -
    // (crc & 1u) is all ones when the low bit is set and zero otherwise, so the polynomial is
    // XORed in only for odd values.
    auto bitwise = [](const QByteArray& bytes) {
        quint32 crc = 0xFFFFFFFFu;
        for (char c : bytes) {
            crc ^= quint8(c);
            for (int k = 0; k < 8; ++k)
                crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
        return ~crc;
    };
    // The standard check value of CRC-32 for "123456789", starting from 0.
    EXPECT_EQ(crc32Update(0, "123456789", 9), 0xCBF43926u);
    const QByteArray data = pattern(70000);
    // The sizes sit on both sides of 16, 64 and 128 bytes, so that processing in blocks and the
    // leftover tail are both exercised.
    for (qsizetype size : {0, 1, 15, 16, 63, 64, 65, 127, 128, 129, 1000, 4097, 70000}) {
        const QByteArray part = data.left(size);
        EXPECT_EQ(crc32Update(0, part.constData(), size), bitwise(part)) << size;
        // Passing a previous result back in continues the checksum. For size 15 the cuts are 1, 5
        // and -2, and -2 is skipped by the range check.
        for (qsizetype cut : {qsizetype(1), size / 3, size - 17}) {
            if (cut <= 0 || cut >= size)
                continue;
            const quint32 first = crc32Update(0, part.constData(), cut);
            EXPECT_EQ(crc32Update(first, part.constData() + cut, size - cut), bitwise(part))
                << size << "/" << cut;
        }
    }
}

TEST_F(ToolFiles, SourcesBeyondFourGibibytesAreMeasuredInSixtyFourBits) {
    // A sparse file: its size is real, its blocks are not.
    QFile sparse(path("huge"));
    ASSERT_TRUE(sparse.open(QIODevice::WriteOnly));
    // Resizing without writing makes a sparse file, so 5 GiB + 3 bytes are reported as its size
    // without using that much disk.
    ASSERT_TRUE(sparse.resize((5LL << 30) + 3));
    sparse.close();
    QDir(dir.path()).mkdir("out");
    const SplitResult tooMany = splitFile({path("huge"), path("out"), 1LL << 16});
    EXPECT_EQ(tooMany.status, SplitResult::TooManyVolumes);
    EXPECT_EQ(tooMany.volumeCount, 81921); // 5 GiB / 64 KiB, plus the three bytes left over
    // 6 GiB is larger than the file, so it is refused before any volume is written.
    EXPECT_EQ(splitFile({path("huge"), path("out"), 6LL << 30}).status, SplitResult::VolumeNotSmaller);
    EXPECT_TRUE(QDir(path("out")).isEmpty(QDir::Files | QDir::Hidden));
}

namespace {

// Measures this thread's CPU time in milliseconds, so time spent in other processes or waiting
// does not count.
double threadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// A fixed seed makes the noise the same on every run, so a failure can be reproduced.
QByteArray randomBytes(qsizetype size, quint32 seed) {
    QRandomGenerator random(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& b : bytes)
        b = char(random.bounded(256));
    return bytes;
}

} // namespace

TEST(ByteKeepingCodec, StrayBytesBecomeEscapesAndEverythingEncodesBackByteForByte) {
    const common::CodePage gb18030("GB18030");
    const common::CodePage gbk("GBK");
    const common::CodePage big5("Big5");
    const QByteArray ni = gbk.encode(QString::fromUtf8("你"));
    // Bytes that cannot be decoded become U+DC00 plus the byte value, for example 0xFF becomes
    // U+DCFF. Encoding turns them back into that byte. Only the lead byte of a broken sequence is
    // escaped, and the byte after it is decoded again on its own, as 0x7F, the blank and the "0"
    // show.
    const struct {
        const char* name;
        const common::CodePage* codePage;
        QByteArray bytes;
        QString decoded;
    } cases[] = {
        {"clean", &gbk, ni + "a", QString::fromUtf8("你a")},
        {"stray bytes", &gb18030, "\xFF" + ni + "\x80",
         QChar(0xDCFF) + QString::fromUtf8("你") + QChar(0xDC80)},
        {"lead byte before a byte that cannot follow it", &gbk, "\x81\x7F" + ni,
         QString(QChar(0xDC81)) + QChar(0x7F) + QString::fromUtf8("你")},
        {"lead byte before a blank", &gbk, "\x81 x", QChar(0xDC81) + QStringLiteral(" x")},
        {"cut at the end", &gbk, ni + ni.left(1), QString::fromUtf8("你") + QChar(0xDC00 + uchar(ni[0]))},
        {"four-byte character", &gb18030, QByteArray("\x90\x30\x81\x30", 4) + "\xFF",
         QString::fromUcs4(U"\U00010000", 1) + QChar(0xDCFF)},
        {"half a four-byte character", &gb18030, QByteArray("\x81\x30") + "ab",
         QChar(0xDC81) + QStringLiteral("0ab")},
    };
    // Each case checks both directions: decoding gives the expected text, and encoding that text
    // gives the original bytes.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ByteKeepingCodec codec(*c.codePage);
        const QString text = codec.decode(c.bytes);
        EXPECT_EQ(text, c.decoded);
        EXPECT_EQ(codec.encode(text), c.bytes);
    }
    // Noise decodes to something that encodes back to the very same bytes, in every code page.
    for (const common::CodePage* codePage : {&gb18030, &gbk, &big5}) {
        SCOPED_TRACE(codePage->name().toStdString());
        ByteKeepingCodec codec(*codePage);
        // 20 seeds of 997 random bytes in each of the three code pages.
        for (quint32 seed = 1; seed <= 20; ++seed) {
            const QByteArray noise = randomBytes(997, seed);
            EXPECT_EQ(codec.encode(codec.decode(noise)), noise);
        }
    }
}

// Plain decoding of 4 MiB sets the reference time. The escaping decoder may cost up to 20 times as
// much plus 50 ms, and a full decode may cost up to 8 times a quarter decode plus 50 ms. Linear
// growth would need about 4 times, while time growing with the square of the size would need 16
// and fail.
TEST(ByteKeepingCodec, DecodingTimeGrowsWithTheBytesAsAPlainDecodeDoes) {
    const common::CodePage gb18030("GB18030");
    // Chinese text with a stray byte every few characters, then noise.
    const QByteArray words = gb18030.encode(QString::fromUtf8("中文文本，"));
    QByteArray text;
    QRandomGenerator random(5);
    // After every five-character phrase comes one random byte from 0x80 to 0xFF, so stray lead
    // bytes are mixed through the Chinese text.
    while (text.size() < (4 << 20)) {
        text += words;
        text += char(0x80 + random.bounded(0x80));
    }
    for (const QByteArray& bytes : {text, randomBytes(4 << 20, 9)}) {
        const QByteArray quarter = bytes.left(bytes.size() / 4);
        double plain = threadCpuMs();
        (void)gb18030.decode(bytes).size();
        plain = threadCpuMs() - plain;
        double small = threadCpuMs();
        (void)ByteKeepingCodec(gb18030).decode(quarter).size();
        small = threadCpuMs() - small;
        double large = threadCpuMs();
        (void)ByteKeepingCodec(gb18030).decode(bytes).size();
        large = threadCpuMs() - large;
        EXPECT_LT(large, 20 * plain + 50)
            << "plain decode " << plain << " ms, keeping bytes " << large << " ms";
        EXPECT_LT(large, 8 * small + 50) << "a quarter " << small << " ms, all " << large << " ms";
    }
}
