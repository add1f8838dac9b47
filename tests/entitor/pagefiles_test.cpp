/*
 * Tests the page file helpers: where the preview page goes, how a default suffix is added, writing
 * a result in a code page with CR LF, reading text files and documents with encoding detection and
 * a size bound, and where a large document is cut. One writePage test swaps in WriteSteps whose
 * file creation and final rename fail, so only writing into the existing file can succeed. The
 * memory use of reading, converting and saving a 20 MB page is measured in a forked child through
 * /proc, so these tests need Linux.
 */
#include "common/systemerrors.h"
#include "pagefiles.h"
#include "referenceconverter.h"
#include "support/bytenames.h"
#include "support/documentcases.h"
#include "support/qtprinters.h"

#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Gives the bytes, or the marker <missing> when the file cannot be opened, so a missing file fails
// an equality check with a readable value.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void writeAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

TEST(PreviewFilePath, UsesTheMainProgramsTempByItsRule) {
    QTemporaryDir root;
    ASSERT_TRUE(QDir(root.path()).mkpath("inst/Tools/Entitor"));
    // With no portable marker beside inst, the preview goes under XDG_CACHE_HOME; writing the
    // marker then moves it to inst/Temp.
    qputenv("XDG_CACHE_HOME", root.filePath("cache").toLocal8Bit());
    EXPECT_EQ(entitor::previewFilePath(root.filePath("inst/Tools/Entitor")),
              root.filePath("cache/pathwick/ASCII.htm"))
        << "an installed copy never writes where it is installed";
    writeAll(root.filePath("inst/portable"), {});
    EXPECT_EQ(entitor::previewFilePath(root.filePath("inst/Tools/Entitor")),
              root.filePath("inst/Temp/ASCII.htm"))
        << "a portable one keeps its Temp";
    qunsetenv("XDG_CACHE_HOME");
}

TEST(WithDefaultSuffix, AddsHtmOnlyToNamesWithoutExtension) {
    const struct {
        QString path;
        QString expected;
    } cases[] = {
        {"/t/page", "/t/page.htm"},
        {"/t/page.html", "/t/page.html"},
        {"/t/page.txt", "/t/page.txt"},
        {"/t/a.b/page", "/t/a.b/page.htm"},
        {"", ""},
    };
    // The /t/a.b case shows that a dot in a folder name is not taken as an extension, and an empty
    // path stays empty.
    for (const auto& c : cases)
        EXPECT_EQ(entitor::withDefaultSuffix(c.path, "htm"), c.expected) << c.path.toStdString();
}

TEST(WritePage, ReplacesFileWithTextAndCrLfInCodePage) {
    QTemporaryDir root;
    const QString path = root.filePath("page.htm");
    writeAll(path, QByteArray(100, 'x'));
    // An empty QString means success; the 100 old bytes must be gone, leaving the text in GBK
    // followed by CR LF.
    EXPECT_EQ(entitor::writePage(path, QStringLiteral("&#65;中"), pw::common::CodePage("GBK")), QString());
    EXPECT_EQ(readAll(path), QByteArray("&#65;\xd6\xd0\r\n"));
}

TEST(WritePage, ReportsTheSystemReason) {
    QTemporaryDir root;
    const QString reason =
        entitor::writePage(root.filePath("no/such/dir/page.htm"), "x", pw::common::CodePage::utf8());
    EXPECT_TRUE(reason.contains(pw::common::systemErrorText(ENOENT))) << reason.toStdString();
}

// The page may be written where its folder takes no new file but the file may be replaced.
TEST(WritePage, WritesInPlaceWhereTheFolderTakesNoNewFile) {
    // createFile fails with EACCES and the final replace step fails, so writePage can only succeed
    // by writing into the existing file.
    class ClosedFolder : public pw::common::WriteSteps {
        int createFile(const QString&) override {
            errno = EACCES;
            return -1;
        }
        QString replaceWithFinished(const QString&, const QString&) override {
            return "no hidden file to move";
        }
    } closedFolder;
    QTemporaryDir root;
    const QString path = root.filePath("page.htm");
    writeAll(path, QByteArray(100, 'x'));
    EXPECT_EQ(entitor::writePage(path, "new", pw::common::CodePage::utf8(), closedFolder), QString());
    EXPECT_EQ(readAll(path), QByteArray("new\r\n"));
}

TEST(ReadTextFile, DecodesOrReportsMissingFile) {
    QTemporaryDir root;
    const QString path = root.filePath("a.txt");
    writeAll(path, "\xd6\xd0\r\n");
    EXPECT_EQ(entitor::readTextFile(path, pw::common::CodePage("GBK")),
              std::optional<QString>(QStringLiteral("中\r\n")));
    // A missing file gives nullopt rather than empty text.
    EXPECT_EQ(entitor::readTextFile(root.filePath("missing.txt"), pw::common::CodePage("GBK")), std::nullopt);
}

// A page saved under a GBK-era name is read by its exact bytes; a pipe under a name is
// refused instead of waiting for a writer that never comes.
TEST(ReadDocument, ReadsANameThatIsNotUtf8AndRefusesAPipe) {
    pw::testing::ByteTempDir root;
    // The file name itself is bytes that are not UTF-8; nameFromBytes turns it into a QString that
    // must still reach the same file.
    const QByteArray gbkPath = pw::testing::bytePath(root.path(), pw::testing::gbkName());
    ASSERT_TRUE(pw::testing::writeByteFile(gbkPath, "\xd6\xd0\r\n"));
    EXPECT_EQ(entitor::readTextFile(pw::common::nameFromBytes(gbkPath), pw::common::CodePage("GBK")),
              std::optional<QString>(QStringLiteral("中\r\n")));

    const QByteArray pipePath = pw::testing::bytePath(root.path(), "pipe.txt");
    // A FIFO with no writer would block a plain open for reading; readDocument must return nullopt
    // instead.
    ASSERT_EQ(::mkfifo(pipePath.constData(), 0644), 0);
    EXPECT_EQ(entitor::readDocument(pw::common::nameFromBytes(pipePath), pw::common::CodePage::utf8()),
              std::nullopt);
}

TEST(ReadDocument, ReadsEachDocumentInItsEncodingOrTheOneChosen) {
    QTemporaryDir root;
    const QString path = root.filePath("doc.txt");
    // Each case gives bytes, the locale code page, an optional chosen encoding, and the text and
    // encoding name expected.
    for (const pw::testing::DocumentCase& c : pw::testing::documentCases()) {
        SCOPED_TRACE(c.name);
        writeAll(path, c.bytes);
        const std::optional<pw::common::CodePage> chosen =
            c.chosen ? std::optional(pw::common::CodePage(c.chosen)) : std::nullopt;
        const auto document = entitor::readDocument(path, pw::common::CodePage(c.locale), chosen);
        ASSERT_TRUE(document.has_value());
        EXPECT_EQ(document->text, c.text);
        EXPECT_EQ(document->encoding.name(), QByteArray(c.encoding));
    }
}

// Finds the line of /proc/self/status starting with field, such as "VmRSS:", and parses its
// number, given in kB; -1 when the field is absent.
long statusKiB(const char* field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field, 0) == 0)
            return std::stol(line.substr(std::string(field).size()));
    return -1;
}

// How far the resident memory of a child running work rose above where it started, in KiB.
long peakGrowthKiB(const std::function<void()>& work) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return -1;
    // The work runs in a child so that its peak is not mixed with memory the test process already
    // used, and resetting the peak leaves the parent alone.
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        std::ofstream("/proc/self/clear_refs") << "5"; // the peak starts again from here
        const long before = statusKiB("VmRSS:");
        work();
        // VmHWM is the peak resident size since the reset, so growth is that peak minus the
        // resident size at the start.
        const long growth = statusKiB("VmHWM:") - before;
        [[maybe_unused]] const ssize_t n = ::write(pipeEnds[1], &growth, sizeof growth);
        ::_exit(0);
    }
    ::close(pipeEnds[1]);
    long growth = -1;
    // A short read, as when the child dies before writing, gives -1, which the caller's ASSERT_GT
    // rejects.
    if (::read(pipeEnds[0], &growth, sizeof growth) != sizeof growth)
        growth = -1;
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return growth;
}

// A page of 20 MB is read up to the documents' bound, at a line's end, and converted to links
// and saved in memory that stays a small multiple of what was read.
TEST(ReadDocument, ReadsALargePageUpToTheBoundAndConvertsItInBoundedMemory) {
    QTemporaryDir root;
    const QString page = root.filePath("page.txt");
    const QByteArray line = "<p>Pathwick \xe6\x96\x87\xe4\xbb\xb6 link http://example.org/a?b=c</p>\r\n";
    writeAll(page, line.repeated(20 * 1024 * 1024 / line.size()));
    bool cut = false;
    const auto document = entitor::readDocument(page, pw::common::CodePage::utf8(), std::nullopt, &cut);
    ASSERT_TRUE(document.has_value());
    EXPECT_TRUE(cut);
    EXPECT_LE(document->text.toUtf8().size(), pw::common::kLargestDocument);
    // The cut falls less than one line short of the bound and ends at a line end.
    EXPECT_GT(document->text.toUtf8().size(), pw::common::kLargestDocument - line.size());
    EXPECT_TRUE(document->text.endsWith(QStringLiteral("</p>\r\n")));

    const QString saved = root.filePath("page.htm");
    const long growth = peakGrowthKiB([&] {
        // Run inside the child: the same bounded read, then conversion to web links written to
        // disk.
        const auto read = entitor::readDocument(page, pw::common::CodePage::utf8());
        entitor::writeResult(saved, entitor::convertText(read->text, entitor::OutputForm::WebLink));
    });
    ASSERT_GT(growth, 0);
    // The input read is 4 MiB; its links take about 36 MiB.
    EXPECT_LT(growth, 96 * 1024) << "KiB";
    // The saved page stays under 48 MiB.
    EXPECT_LT(QFileInfo(saved).size(), qint64(48) << 20);
    EXPECT_TRUE(readAll(saved).startsWith("<a href=\"&#60;&#112;&#62;"));
    EXPECT_TRUE(readAll(saved).endsWith("&#13;&#10;</a>\r\n"));

    writeAll(page, line);
    // A single line is within the bound, so readDocument must set cut back to false.
    ASSERT_TRUE(entitor::readDocument(page, pw::common::CodePage::utf8(), std::nullopt, &cut).has_value());
    EXPECT_FALSE(cut);
}

// A cut never splits a character: not a UTF-8 one, not a GBK one, not a UTF-16 code unit.
TEST(DocumentCut, EndsAtALineOrACharacter) {
    // With limit 7, "ab\ncd\nef" keeps 6 bytes, up to and including the second line break; the GBK
    // case has no line break, so it keeps the 3 bytes up to and including the space.
    const struct {
        const char* name;
        QByteArray bytes;
        qsizetype limit;
        qsizetype expected;
    } cases[] = {
        {"at the last line end", "ab\ncd\nef", 7, 6},
        {"GBK without lines: after the last space", "\xd6\xd0 \xd6\xd0\xd6\xd0", 6, 3},
        {"UTF-16 keeps whole code units",
         QByteArray("\xff\xfe"
                    "a\0\n\0b\0",
                    8),
         7, 6},
        {"within the bound: all of it", "abc", 5, 3},
    };
    // documentCutAt returns how many leading bytes to keep.
    for (const auto& c : cases)
        EXPECT_EQ(pw::common::documentCutAt(c.bytes, c.limit), c.expected) << c.name;
}

} // namespace
