// Renaming a batch on a real folder: chains, cycles, clashes, bad names, and no file lost
// whichever rename fails.
#include "core/platform/filesystem.h"
#include "rename/renamebatch.h"
#include "rename/renamerules.h"
#include "support/bytenames.h"
#include "support/faultyfilesystem.h"
#include "support/growth.h"
#include "support/testfiles.h"

#include <QDir>
#include <QTemporaryDir>

#include <cerrno>
#include <gtest/gtest.h>

using namespace pw;
using namespace pw::rename;
using pw::testing::readBytes;
using pw::testing::writeBytes;

namespace {

// Each test gets a temporary folder and a FaultyFileSystem with no faults set, used as the file
// system for runRenames.
class BatchTest : public ::testing::Test {
protected:
    // Each file holds its first name, so a test can tell where every file went.
    void make(const QStringList& names) {
        // Contents are the UTF-8 of each first name, which folder() reads back.
        for (const QString& name : names)
            writeBytes(base + QLatin1Char('/') + name, name.toUtf8());
    }
    // Name -> the first name of the file it holds.
    QMap<QString, QString> folder() const {
        // Hidden files are included, so no file can be left out of the count under a name starting
        // with a dot.
        QMap<QString, QString> found;
        for (const QString& name : QDir(base).entryList(QDir::Files | QDir::Hidden))
            found.insert(name, QString::fromUtf8(readBytes(base + QLatin1Char('/') + name)));
        return found;
    }

    QTemporaryDir dir;
    // Initialised from dir, which is declared first; NoFileIsLostWhicheverRenameFails points it at
    // a fresh folder for each run.
    QString base = dir.path();
    pw::testing::FaultyFileSystem fs;
};

// Turns pairs of UTF-8 literals into Move values, keeping their order.
std::vector<Move> moves(std::initializer_list<std::pair<const char*, const char*>> list) {
    std::vector<Move> result;
    for (auto [from, to] : list)
        result.push_back({QString::fromUtf8(from), QString::fromUtf8(to)});
    return result;
}

struct ChainCase {
    const char* what;
    std::vector<Move> batch;
    QStringList files;
    // after maps each name in the folder to the first name of the file under it, so a swap shows
    // as {"a", "b"}, {"b", "a"}.
    QMap<QString, QString> after; // name -> first name of its file
    // ok holds one entry per move, in the batch's order.
    std::vector<bool> ok;
};

TEST_F(BatchTest, ChainsAndCyclesArriveInEitherOrderWhileRealClashesFail) {
    // "outside file": keep exists and does not move, so a cannot take it and b cannot take a; both
    // fail. "same target": b and a both want t; b comes first and wins. "holder that stays": b
    // keeps its name, so a cannot have it. "case only": a rename that changes only letter case.
    const ChainCase cases[] = {
        {"chain, last first",
         moves({{"2.jpg", "3.jpg"}, {"1.jpg", "2.jpg"}}),
         {"1.jpg", "2.jpg"},
         {{"2.jpg", "1.jpg"}, {"3.jpg", "2.jpg"}},
         {true, true}},
        {"chain, first first",
         moves({{"1.jpg", "2.jpg"}, {"2.jpg", "3.jpg"}}),
         {"1.jpg", "2.jpg"},
         {{"2.jpg", "1.jpg"}, {"3.jpg", "2.jpg"}},
         {true, true}},
        {"swap", moves({{"b", "a"}, {"a", "b"}}), {"a", "b"}, {{"a", "b"}, {"b", "a"}}, {true, true}},
        {"three-cycle",
         moves({{"x", "y"}, {"y", "z"}, {"z", "x"}}),
         {"x", "y", "z"},
         {{"x", "z"}, {"y", "x"}, {"z", "y"}},
         {true, true, true}},
        {"outside file",
         moves({{"a", "keep"}, {"b", "a"}}),
         {"a", "b", "keep"},
         {{"a", "a"}, {"b", "b"}, {"keep", "keep"}},
         {false, false}},
        {"same target: the earlier move wins",
         moves({{"b", "t"}, {"a", "t"}}),
         {"a", "b"},
         {{"a", "a"}, {"t", "b"}},
         {true, false}},
        {"same target held by a moving file",
         moves({{"b", "c"}, {"a", "c"}, {"c", "d"}}),
         {"a", "b", "c"},
         {{"a", "a"}, {"c", "b"}, {"d", "c"}},
         {true, false, true}},
        {"holder that stays",
         moves({{"a", "b"}, {"b", "b"}}),
         {"a", "b"},
         {{"a", "a"}, {"b", "b"}},
         {false, true}},
        {"case only",
         moves({{"Photo.JPG", "photo.jpg"}}),
         {"Photo.JPG"},
         {{"photo.jpg", "Photo.JPG"}},
         {true}},
    };
    for (const ChainCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The folder is emptied between cases, so files from one case cannot block another.
        for (const QString& name : QDir(dir.path()).entryList(QDir::Files | QDir::Hidden))
            QFile::remove(dir.filePath(name));
        make(c.files);
        const BatchResult result = runRenames(fs, dir.path(), c.batch);
        EXPECT_EQ(folder(), c.after);
        ASSERT_EQ(result.outcomes.size(), c.ok.size());
        for (size_t i = 0; i < c.ok.size(); ++i) {
            EXPECT_EQ(result.outcomes[i].ok, c.ok[i]) << i;
            // nameNow is where the file really is: the target after success, the source after
            // failure.
            EXPECT_EQ(result.outcomes[i].nameNow, c.ok[i] ? c.batch[i].to : c.batch[i].from) << i;
            EXPECT_EQ(result.outcomes[i].error.isEmpty(), c.ok[i]) << i;
        }
    }
}

TEST_F(BatchTest, BadNamesFailWithoutTouchingAnything) {
    QDir(dir.path()).mkdir(QStringLiteral("sub"));
    make({"a", "b", "c", "d", "e"});
    const QString tooLong(256, QLatin1Char('x'));
    // An empty name, a slash, "..", a name of 256 bytes and an embedded NUL each fail; e -> f is
    // the only good move, and the later move of e then fails.
    std::vector<Move> batch = moves({{"a", ""}, {"b", "sub/b"}, {"c", ".."}, {"e", "f"}});
    batch.push_back({QStringLiteral("d"), tooLong});
    batch.push_back({QStringLiteral("e"), QStringLiteral("n") + QChar(0) + QStringLiteral("ul")});
    const BatchResult result = runRenames(fs, dir.path(), batch);
    EXPECT_EQ(folder(), (QMap<QString, QString>{{"a", "a"}, {"b", "b"}, {"c", "c"}, {"d", "d"}, {"f", "e"}}));
    // "sub/b" did not carry b into the sub-folder.
    EXPECT_TRUE(QDir(dir.filePath(QStringLiteral("sub"))).isEmpty());
    for (size_t i : {0, 1, 2, 4, 5})
        EXPECT_FALSE(result.outcomes[i].ok) << i;
    EXPECT_TRUE(result.outcomes[3].ok);
    // completed holds the indexes of the moves done, here only index 3.
    EXPECT_EQ(result.completed, std::vector<int>{3});
}

TEST_F(BatchTest, AMoveWhoseFileVanishedFailsAndTheOthersGoOn) {
    make({"a", "b"});
    // The move that keeps "gone" as it is still fails, because no file is there.
    const BatchResult result =
        runRenames(fs, dir.path(), moves({{"gone", "x"}, {"gone", "gone"}, {"b", "c"}}));
    EXPECT_FALSE(result.outcomes[0].ok);
    EXPECT_FALSE(result.outcomes[1].ok) << "a name kept counts only when the file is still there";
    EXPECT_TRUE(result.outcomes[2].ok);
    EXPECT_EQ(folder(), (QMap<QString, QString>{{"a", "a"}, {"c", "b"}}));
}

TEST_F(BatchTest, NoFileIsLostWhicheverRenameFails) {
    // A chain in the unlucky order and a three-cycle, with a bystander that must not move.
    const std::vector<Move> batch =
        moves({{"1.jpg", "2.jpg"}, {"2.jpg", "3.jpg"}, {"x", "y"}, {"y", "z"}, {"z", "x"}});
    const QStringList names{"1.jpg", "2.jpg", "x", "y", "z", "keep"};
    int failuresSeen = 0;
    // Fails the nth rename call for each n up to 20, each run in its own folder so leftovers from
    // one run cannot affect the next.
    for (int n = 1; n <= 20; ++n) {
        SCOPED_TRACE(n);
        base = dir.filePath(QStringLiteral("run%1").arg(n));
        ASSERT_TRUE(QDir().mkpath(base));
        make(names);
        pw::testing::FaultyFileSystem faulty;
        faulty.failNth(pw::testing::FaultyFileSystem::Call::Rename, n, EIO);
        const BatchResult result = runRenames(faulty, base, batch);

        const QMap<QString, QString> now = folder();
        // Same count of files as at the start: a failure never drops or duplicates a file.
        ASSERT_EQ(now.size(), names.size()) << "one file per name, none gone, none doubled";
        QStringList owners = now.values();
        owners.sort();
        QStringList expectedOwners = names;
        expectedOwners.sort();
        EXPECT_EQ(owners, expectedOwners);
        EXPECT_EQ(now.value(QStringLiteral("keep")), QStringLiteral("keep"));
        for (size_t i = 0; i < batch.size(); ++i) {
            const MoveOutcome& out = result.outcomes[i];
            // Each file is under its old name, its new one, or a parking name holding the old.
            EXPECT_EQ(now.value(out.nameNow), batch[i].from) << out.nameNow.toStdString();
            // A parking name begins with the old name and a dot.
            EXPECT_TRUE(out.nameNow == batch[i].from || out.nameNow == batch[i].to ||
                        out.nameNow.startsWith(batch[i].from + QLatin1Char('.')))
                << out.nameNow.toStdString();
            EXPECT_EQ(out.ok, out.nameNow == batch[i].to);
            if (!out.ok)
                ++failuresSeen;
        }
    }
    // Ensures some n hit a rename the batch really made.
    EXPECT_GT(failuresSeen, 0);
}

TEST(PreviewMarks, ClashesBadNamesAndNamesThatAreFreedByTheBatch) {
    const QStringList current{"a", "b", "c", "d", "e", "f", "g"};
    // Row 2, c -> b, is fine because b moves away; row 4 wants keep, an existing file no row
    // frees; rows 5 and 6 both end on g, which row 6 keeps.
    const QStringList next{"x", "x", "b", "", "keep", "g", "g"};
    const std::vector<PreviewMark> marks =
        checkNewNames(current, next, {"a", "b", "c", "d", "e", "f", "g", "keep"});
    const NameProblem expected[] = {NameProblem::SameAsOtherRow, NameProblem::SameAsOtherRow,
                                    NameProblem::None,           NameProblem::Empty,
                                    NameProblem::ExistingFile,   NameProblem::SameAsOtherRow,
                                    NameProblem::SameAsOtherRow};
    for (size_t i = 0; i < marks.size(); ++i)
        EXPECT_EQ(int(marks[i].problem), int(expected[i])) << i;
    // otherRow points each clashing row at its partner.
    EXPECT_EQ(marks[0].otherRow, 1);
    EXPECT_EQ(marks[1].otherRow, 0);

    // b moves away to c, c to b: a swap is no clash. A row keeping its name blocks it.
    const std::vector<PreviewMark> swap = checkNewNames({"b", "c", "d"}, {"c", "b", "d"}, {"b", "c", "d"});
    for (const PreviewMark& m : swap)
        EXPECT_EQ(int(m.problem), int(NameProblem::None));
    // c keeps its name, so b cannot move onto it.
    const std::vector<PreviewMark> blocked = checkNewNames({"b", "c"}, {"c", "c"}, {"b", "c"});
    EXPECT_EQ(int(blocked[0].problem), int(NameProblem::SameAsOtherRow));

    EXPECT_EQ(int(nameProblem(QStringLiteral("a/b"))), int(NameProblem::BadCharacter));
    EXPECT_EQ(int(nameProblem(QString(86, QChar(0x4E2D)))), int(NameProblem::TooLong))
        << "258 bytes in UTF-8";
    // 85 such characters make 255 bytes, which passes.
    EXPECT_EQ(int(nameProblem(QString(85, QChar(0x4E2D)))), int(NameProblem::None));
}

} // namespace

namespace {

// Decodes the hex to bytes and repeats them times times.
QByteArray repeated(const char* hexBytes, int times) {
    return QByteArray::fromHex(hexBytes).repeated(times);
}

struct ByteNameCase {
    const char* what;
    QByteArray name;
};

// Names whose UTF-8 re-encoding (three bytes for each stray byte) would be far longer
// than the bytes on disk.
const ByteNameCase LongByteNames[] = {
    {"gbk", repeated("d6d0cec4", 30) + ".txt"},
    {"gbk255", repeated("d6d0", 127) + "x"},
    {"latin1", repeated("e9", 100) + ".txt"},
    {"invalidUtf8", repeated("c0af", 50) + repeated("80", 20)},
};

// Gives each case's name in gtest output instead of a byte dump.
void PrintTo(const ByteNameCase& c, std::ostream* out) {
    *out << c.what;
}

class ByteNameBatch : public ::testing::TestWithParam<ByteNameCase> {};

// A file under a name in raw bytes is renamed to a readable name and back, byte for byte;
// the length rule counts the bytes on disk.
TEST_P(ByteNameBatch, RenamesSuchAFileAndBack) {
    pw::testing::ByteTempDir dir;
    const QByteArray raw = GetParam().name;
    // Every case must fit on disk; gbk255 is 127 two-byte pairs plus one byte, 255 bytes.
    ASSERT_LE(raw.size(), kMaxNameBytes);
    ASSERT_TRUE(pw::testing::writeByteFile(pw::testing::bytePath(dir.path(), raw), raw));
    const QString name = common::nameFromBytes(raw);
    // The raw name passes the length rule, so that rule counts the bytes on disk, not the longer
    // UTF-8 form.
    EXPECT_EQ(int(nameProblem(name)), int(NameProblem::None));
    EXPECT_EQ(
        int(checkNewNames({QStringLiteral("fixed.txt")}, {name}, {QStringLiteral("fixed.txt")})[0].problem),
        int(NameProblem::None));

    pw::testing::FaultyFileSystem fs;
    BatchResult result = runRenames(fs, dir.path(), {{name, QStringLiteral("fixed.txt")}});
    ASSERT_TRUE(result.outcomes[0].ok) << result.outcomes[0].error.toStdString();
    EXPECT_EQ(pw::testing::byteEntries(dir.path()), QList<QByteArray>{"fixed.txt"});

    result = runRenames(fs, dir.path(), {{QStringLiteral("fixed.txt"), name}});
    ASSERT_TRUE(result.outcomes[0].ok) << result.outcomes[0].error.toStdString();
    // Renamed back, the folder holds exactly the original bytes, and the file still holds its
    // content.
    EXPECT_EQ(pw::testing::byteEntries(dir.path()), QList<QByteArray>{raw});
    EXPECT_EQ(pw::testing::readByteFile(pw::testing::bytePath(dir.path(), raw)), raw);

    // Padding with 'y' to one byte past kMaxNameBytes gives TooLong.
    EXPECT_EQ(int(nameProblem(common::nameFromBytes(raw + QByteArray(kMaxNameBytes + 1 - raw.size(), 'y')))),
              int(NameProblem::TooLong));
}

INSTANTIATE_TEST_SUITE_P(Names, ByteNameBatch, ::testing::ValuesIn(LongByteNames),
                         [](const auto& info) { return std::string(info.param.what); });

} // namespace

TEST(PreviewMarks, WhereLetterCaseIsIgnoredNamesClashInAnyCase) {
    const QStringList current{"a.jpg", "b.jpg", "c.jpg", "d.jpg"};
    // With case ignored, A.JPG is row 0's own name, Other.jpg meets the existing other.jpg, and
    // x.jpg and X.JPG meet each other; with case counted, none clash.
    const QStringList next{"A.JPG", "Other.jpg", "x.jpg", "X.JPG"};
    const QSet<QString> existing{"a.jpg", "b.jpg", "c.jpg", "d.jpg", "other.jpg"};
    struct Case {
        bool ignoreCase;
        NameProblem expected[4];
    };
    const Case cases[] = {
        // A change of case only is the row's own name; the others clash with a file or a row.
        {true,
         {NameProblem::None, NameProblem::ExistingFile, NameProblem::SameAsOtherRow,
          NameProblem::SameAsOtherRow}},
        {false, {NameProblem::None, NameProblem::None, NameProblem::None, NameProblem::None}},
    };
    for (const Case& c : cases) {
        const std::vector<PreviewMark> marks = checkNewNames(current, next, existing, c.ignoreCase);
        for (size_t i = 0; i < marks.size(); ++i)
            EXPECT_EQ(int(marks[i].problem), int(c.expected[i])) << c.ignoreCase << " row " << i;
    }
}

TEST(PreviewMarks, ThePreviewReadsTheFolderAsItIsNow) {
    QTemporaryDir dir;
    for (const char* name : {"a.txt", "b.txt", "A.TXT", "taken.txt"})
        writeBytes(dir.filePath(QString::fromLatin1(name)), "x");
    // [N] keeps the name and TXT replaces the extension, so a.txt becomes a.TXT.
    RuleSet rules;
    rules.nameRule = QStringLiteral("[N]");
    rules.extensionRule = QStringLiteral("TXT");
    // This volume tells case apart: a.txt may become a.TXT, but A.TXT is taken.
    const NameExpander expander(rules, platform::systemFileSystem(), nullptr);
    Preview preview = previewRenames(expander, dir.path(), {"a.txt", "b.txt"});
    EXPECT_EQ(preview.newNames, (QStringList{"a.TXT", "b.TXT"}));
    EXPECT_EQ(int(preview.marks[0].problem), int(NameProblem::None));

    // In upper case a.txt becomes A.TXT, which the folder already holds; taken.txt becomes
    // TAKEN.TXT, which is free here.
    rules.caseMode = CaseMode::Upper;
    preview = previewRenames(NameExpander(rules, platform::systemFileSystem(), nullptr), dir.path(),
                             {"a.txt", "taken.txt"});
    EXPECT_EQ(preview.newNames, (QStringList{"A.TXT", "TAKEN.TXT"}));
    EXPECT_EQ(int(preview.marks[0].problem), int(NameProblem::ExistingFile));
    EXPECT_EQ(int(preview.marks[1].problem), int(NameProblem::None));
}

// ---- Growth ----------------------------------------------------------------------------------

namespace {

QStringList photoNames(int count) {
    QStringList names;
    names.reserve(count);
    for (int i = 0; i < count; ++i)
        names << QStringLiteral("IMG_%1.jpg").arg(i, 6, 10, QLatin1Char('0'));
    return names;
}

} // namespace

TEST(RenameGrowth, PreviewOfTenTimesTheRowsTakesAboutTenTimesAsLong) {
    QTemporaryDir dir;
    RuleSet rules;
    rules.nameRule = QStringLiteral("[N] ([C])");
    const NameExpander expander(rules, platform::systemFileSystem(), nullptr);
    // Ten times the rows: 20000 against 200000.
    const QStringList small = photoNames(20000), large = photoNames(200000);
    // Every row a clash with the next, so that the marks are worked out for all of them.
    RuleSet same;
    same.nameRule = QStringLiteral("x");
    const NameExpander clashing(same, platform::systemFileSystem(), nullptr);
    // Confirms that the clashing rules really clash, so the second ratio measures the marking of
    // clashes.
    EXPECT_EQ(previewRenames(clashing, dir.path(), small).marks.back().problem, NameProblem::SameAsOtherRow);
    const double ratio = test::growthRatio([&] { previewRenames(expander, dir.path(), small); },
                                           [&] { previewRenames(expander, dir.path(), large); }, 5);
    // The preview's hash tables outgrow the processor's caches between these sizes, which costs
    // 12 to 17 times here; a step that grew with the square of the rows would cost about 100.
    constexpr double kPreviewLimit = 20.0;
    EXPECT_LE(ratio, kPreviewLimit);
    const double clashRatio = test::growthRatio([&] { previewRenames(clashing, dir.path(), small); },
                                                [&] { previewRenames(clashing, dir.path(), large); }, 5);
    // The path that marks clashes must also grow in step with the rows.
    EXPECT_LE(clashRatio, kPreviewLimit);
}
