// Which names the find and the scan pick, and what the scan window's file commands do.
#include "browser/filelistmodel.h"
#include "support/bytenames.h"
#include "support/faultyfilesystem.h"
#include "support/testfiles.h"
#include "viewer/filefind.h"
#include "viewer/scanfileops.h"

#include <QDir>
#include <QStringListModel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>

using namespace pw;
using namespace pw::viewer;
using pw::testing::readBytes;
using pw::testing::writeBytes;

namespace {

// Names of the selected rows, in the order selectedRows gives them.
QStringList selectedNames(const browser::FileListModel& files) {
    QStringList names;
    for (int row : files.selectedRows())
        names << files.name(row);
    return names;
}

} // namespace

TEST(FileFind, SelectsByKeywordWithAndWithoutLetterCase) {
    browser::FileListModel files;
    files.setFiles({"Makefile", "Thread.cs", "notes.txt", "readme.txt"},
                   browser::FileMask(QStringLiteral("*.*")));
    // notes.txt is selected before the first find and no case keeps it unless it matches, so each
    // find replaces the selection rather than adding to it.
    files.setSelected(2, true);
    const struct {
        const char* keyword;
        bool caseSensitive;
        QStringList selected;
    } cases[] = {
        {"READ", false, {"Thread.cs", "readme.txt"}},
        {"READ", true, {}},
        {"read", true, {"Thread.cs", "readme.txt"}},
        {"Me.", true, {}},
        {"me.", false, {"readme.txt"}},
        {"", false, {"Makefile", "Thread.cs", "notes.txt", "readme.txt"}},
        {".TXT", false, {"notes.txt", "readme.txt"}},
    };
    for (const auto& c : cases) {
        const int found = selectNamesContaining(files, QString::fromUtf8(c.keyword), c.caseSensitive);
        EXPECT_EQ(selectedNames(files), c.selected) << c.keyword << c.caseSensitive;
        EXPECT_EQ(found, c.selected.size());
    }
}

TEST(FileFind, HistoryKeepsFirstUseOrderWithoutDuplicates) {
    // Trace: start {a}. b is appended, a is already there, the empty text is appended, and B
    // differs in case so it is appended. The second empty text and b are already present, giving
    // {a, b, "", B}.
    QStringListModel history(QStringList{"a"});
    for (const char* keyword : {"b", "a", "", "B", "", "b"})
        addFindHistory(history, QString::fromUtf8(keyword));
    EXPECT_EQ(history.stringList(), (QStringList{"a", "b", "", "B"}));
}

TEST(FileScan, ContainsModeListsAFileOncePerKeyword) {
    const std::vector<QString> names{"AutoRun.inf", "setup.exe", "virus.exe.txt", "x"};
    // Trace: EXE matches setup.exe and virus.exe.txt without letter case, and the empty keyword
    // adds nothing. autorun and run.inf each match AutoRun.inf, so it is listed twice, and
    // "nothing" matches no name. Hits are grouped keyword by keyword, in keyword order.
    EXPECT_EQ(scanNamesContaining(names, {"EXE", "", "autorun", "run.inf", "nothing"}),
              (QStringList{"setup.exe", "virus.exe.txt", "AutoRun.inf", "AutoRun.inf"}));
    // A keyword longer than every name finds nothing, and no keywords give an empty list.
    EXPECT_EQ(scanNamesContaining(names, {QString(300, QLatin1Char('x'))}), QStringList{});
    EXPECT_EQ(scanNamesContaining(names, {}), QStringList{});
    EXPECT_EQ(scanSummary(4), QStringLiteral("Pathwick 扫描到以下文件,共 4 项:"));
}

TEST(FileScan, EqualsModeMatchesWholeNames) {
    const std::vector<QString> files{".hidden", "AUTORUN.INF", "desktop.ini", "a.txt"};
    // Matching is on whole names without letter case. The empty keyword, a stem, a path with ../
    // or a trailing slash, and an overlong keyword match nothing, while .hidden matches like any
    // name. Hits follow keyword order.
    EXPECT_EQ(scanNamesEqual(files, {"autorun.inf", "", "desktop.ini", "a", "../a.txt", "a.txt/", ".hidden",
                                     QString(5000, QLatin1Char('a'))}),
              (QStringList{"AUTORUN.INF", "desktop.ini", ".hidden"}));
    // A keyword that is exactly a name keeps its spelling even when another case exists too.
    EXPECT_EQ(scanNamesEqual({"Readme", "readme"}, {"readme"}), QStringList{"readme"});
}

// A name in GBK bytes is found by the text it shows ("gbk_中文.txt"), and the hit is the
// name itself, so the commands reach the file. A name in other raw bytes is found by what
// it shows too; a UTF-8 name that reads like a GBK one stays a file of its own.
TEST(FileFind, NamesInRawBytesAreFoundByTheirShownText) {
    // Expected hits are built with the same nameFromBytes the program uses, so they are the exact
    // strings the list holds.
    const QString gbk = common::nameFromBytes(pw::testing::gbkName());
    const QString latin1 = common::nameFromBytes(pw::testing::latin1Name());
    const QString utf8Twin = QStringLiteral("gbk_中文.txt");

    browser::FileListModel files;
    files.setFiles({gbk, latin1, "notes.txt"}, browser::FileMask(QStringLiteral("*.*")));
    EXPECT_EQ(selectNamesContaining(files, QStringLiteral("中文"), false), 1);
    EXPECT_EQ(selectedNames(files), QStringList{gbk});
    EXPECT_EQ(selectNamesContaining(files, QStringLiteral("GBK_中"), false), 1);
    // The keyword ends with U+FFFD, the replacement character, and matches the Latin-1 name by the
    // text it shows.
    EXPECT_EQ(selectNamesContaining(files, QStringLiteral("caf\uFFFD"), true), 1);
    EXPECT_EQ(selectedNames(files), QStringList{latin1});

    EXPECT_EQ(scanNamesContaining({gbk, latin1, "x"}, {QStringLiteral("中文"), QStringLiteral("caf")}),
              (QStringList{gbk, latin1}));
    // Equal mode gives one hit per keyword: a name with exactly the keyword's spelling if there is
    // one, otherwise the first name equal to it without letter case. So the UTF-8 twin wins its
    // own spelling, and when it comes first an uppercase keyword picks only it.
    EXPECT_EQ(scanNamesEqual({gbk, "a.txt"}, {QStringLiteral("GBK_中文.TXT")}), QStringList{gbk});
    EXPECT_EQ(scanNamesEqual({gbk, utf8Twin}, {utf8Twin}), QStringList{utf8Twin});
    EXPECT_EQ(scanNamesEqual({utf8Twin, gbk}, {QStringLiteral("GBK_中文.TXT")}), QStringList{utf8Twin});
}

// Each test starts with src holding a.exe, b.exe and c.exe, each file's bytes being its own name,
// and dst empty. entries lists a.exe twice, at rows 0 and 2, as a scan with two matching keywords
// would.
class ScanFileOps : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        QDir(dir.path()).mkpath(QStringLiteral("src"));
        QDir(dir.path()).mkpath(QStringLiteral("dst"));
        for (const char* name : {"a.exe", "b.exe", "c.exe"})
            writeBytes(src + QLatin1Char('/') + QString::fromLatin1(name), QByteArray(name));
    }
    // File names only, sorted by name, so the expected lists do not depend on directory order.
    QStringList in(const QString& folder) const { return QDir(folder).entryList(QDir::Files, QDir::Name); }

    QTemporaryDir dir;
    // Members initialize in declaration order, so dir exists before src and dst are built from it.
    QString src = dir.filePath(QStringLiteral("src"));
    QString dst = dir.filePath(QStringLiteral("dst"));
    pw::testing::FaultyFileSystem fs;
    const QStringList entries{"a.exe", "b.exe", "a.exe", "c.exe"};
};

TEST_F(ScanFileOps, DeleteHandlesAFileListedTwiceOnceFromTheLastRow) {
    // Rows are worked from the last: row 3 (c.exe), row 2 (a.exe), then row 0. Row 0's a.exe is
    // already gone, and it still counts as done with no error.
    const ScanOpOutcome outcome = deleteScannedFiles(fs, src, entries, {0, 2, 3});
    EXPECT_TRUE(outcome.result) << outcome.result.error.toStdString();
    EXPECT_EQ(outcome.doneRows, (std::vector<int>{3, 2, 0}));
    EXPECT_EQ(in(src), QStringList{"b.exe"});
}

TEST_F(ScanFileOps, DeleteStopsAtTheFirstFailure) {
    // The second unlink fails. From the last row, c.exe goes and b.exe fails with EACCES, so row 0
    // is never reached, a.exe and b.exe stay, and only row 3 is done.
    fs.failNth(pw::testing::FaultyFileSystem::Call::Unlink, 2, EACCES);
    const ScanOpOutcome outcome = deleteScannedFiles(fs, src, entries, {0, 1, 3});
    EXPECT_FALSE(outcome.result);
    EXPECT_EQ(outcome.result.error, platform::systemErrorText(EACCES));
    EXPECT_EQ(outcome.doneRows, std::vector<int>{3});
    EXPECT_EQ(in(src), (QStringList{"a.exe", "b.exe"}));
}

TEST_F(ScanFileOps, CopyReplacesInTheTargetButNeverCopiesAFileOntoItself) {
    // The old target is longer than the new content, so reading back exactly "a.exe" shows it was
    // replaced, not overwritten in place.
    writeBytes(dst + QStringLiteral("/a.exe"), QByteArrayLiteral("older and longer"));
    EXPECT_TRUE(copyScannedFiles(fs, src, entries, {0, 1}, dst).result);
    EXPECT_EQ(readBytes(dst + QStringLiteral("/a.exe")), QByteArrayLiteral("a.exe"));
    EXPECT_EQ(in(src), (QStringList{"a.exe", "b.exe", "c.exe"}));

    // src/. names src itself, so this copy would put b.exe onto itself; it is refused and b.exe
    // keeps its bytes.
    const ScanOpOutcome ontoItself = copyScannedFiles(fs, src, entries, {1}, src + QStringLiteral("/."));
    EXPECT_FALSE(ontoItself.result);
    EXPECT_EQ(readBytes(src + QStringLiteral("/b.exe")), QByteArrayLiteral("b.exe"));
}

TEST_F(ScanFileOps, MoveNeverReplacesAFileInTheTarget) {
    writeBytes(dst + QStringLiteral("/c.exe"), QByteArrayLiteral("theirs"));
    // Worked from the last row, c.exe clashes with dst's c.exe first, so nothing moves and dst's
    // file keeps its bytes.
    const ScanOpOutcome outcome = moveScannedFiles(fs, src, entries, {0, 2, 3}, dst);
    EXPECT_FALSE(outcome.result);
    EXPECT_TRUE(outcome.doneRows.empty());
    EXPECT_EQ(readBytes(dst + QStringLiteral("/c.exe")), QByteArrayLiteral("theirs"));

    // Rows 2, 1 and 0 move a.exe once and b.exe; src's c.exe stays, and dst's own c.exe is still
    // there.
    const ScanOpOutcome moved = moveScannedFiles(fs, src, entries, {0, 1, 2}, dst);
    EXPECT_TRUE(moved.result);
    EXPECT_EQ(in(src), QStringList{"c.exe"});
    EXPECT_EQ(in(dst), (QStringList{"a.exe", "b.exe", "c.exe"}));
}
