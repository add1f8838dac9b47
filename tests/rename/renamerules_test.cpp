// The rename rule language as a table: rules, file name, position and file facts in, new name out.
#include "common/typenames.h"
#include "core/mediatag.h"
#include "core/platform/posix/posixfilesystem.h"
#include "rename/renamerules.h"
#include "support/tabletags.h"
#include "support/testfiles.h"

#include <QDir>
#include <QHash>
#include <QMimeDatabase>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pw;
using namespace pw::rename;

namespace {

// Every RuleTest path is kFolder plus "/" plus a name, and each test passes kFolder to expand, so
// the expander builds the same keys the table holds.
const QString kFolder = QStringLiteral("/music/Albums");

// Facts from a table instead of a disk; a file it does not know cannot be read.
class TableFileSystem : public platform::PosixFileSystem {
public:
    // Keyed by full path; a path missing here makes fileFactsOf return nullopt, which the expander
    // treats as a file it can no longer read (see gone.txt).
    QHash<QString, platform::FileFacts> facts;
    QHash<QString, int> attributeBits;
    // Mutable because the const overrides append to it; each entry is "facts <parts> <name>" or
    // "attributes <name>", so a test can check which reads happened, in what order and with which
    // part mask.
    mutable QStringList reads;

    // Forwards to fileFactsOf so that even a request for all parts goes through the table and is
    // logged.
    std::optional<platform::FileFacts> fileFacts(const QString& path, QString* error) const override {
        return fileFactsOf(path, platform::FactAllParts, error);
    }
    // Read through the table, not the disk.
    std::unique_ptr<platform::FolderReader> folderReader(const QString& folder) const override {
        return FileSystem::folderReader(folder);
    }
    std::optional<platform::FileFacts> fileFactsOf(const QString& path, int parts, QString*) const override {
        // The log is written before the look-up, so misses such as gone.txt are recorded too;
        // section(-1) keeps only the file name so expected lists stay short.
        reads << QStringLiteral("facts %1 ").arg(parts) + path.section(QLatin1Char('/'), -1);
        // Checked first so a missing path gives nullopt rather than default-built facts.
        if (!facts.contains(path))
            return std::nullopt;
        return facts.value(path);
    }
    std::optional<int> attributes(const QString& path, QString*) const override {
        reads << QStringLiteral("attributes ") + path.section(QLatin1Char('/'), -1);
        if (!attributeBits.contains(path))
            return std::nullopt;
        return attributeBits.value(path);
    }
};

using pw::testing::TableTags;

// Builds the key the table uses for a file in kFolder.
QString at(const char* name) {
    return kFolder + QLatin1Char('/') + QString::fromUtf8(name);
}

class RuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::FileFacts song;
        // Single-digit month, day, hour, minute and second show that date tokens print no leading
        // zeros (2009-3-7 8.5.9).
        song.created = QDateTime(QDate(2009, 3, 7), QTime(8, 5, 9));
        song.modified = QDateTime(QDate(2010, 12, 31), QTime(23, 59, 58));
        // No access time: the file system keeps none for it.
        song.size = 3670016;
        song.shortName = QStringLiteral("SONG~1.MP3");
        song.typeDescription = QStringLiteral("MP3 音频");
        // [O.NF] gives the last part of this folder, "Albums"; doc.txt's "/" gives an empty name.
        song.parentFolder = kFolder;
        fs.facts.insert(at("song.mp3"), song);
        // Same facts under an upper-case name so media tokens are checked with an ".MP3" extension
        // too.
        fs.facts.insert(at("SONG.MP3"), song);
        // Sums to 8195, which [O.AN] prints whole; the cases expect [O.AR] and [O.AH] set and none
        // of the other flag tokens, so 8192 is a bit no checked flag token names.
        fs.attributeBits.insert(at("song.mp3"), 1 | 2 | 8192);

        platform::FileFacts doc;
        doc.modified = QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5));
        // 1536 gives "1.5 KB" for [S.A] and 1 for [S.K], the kilobyte count cut to a whole number.
        doc.size = 1536;
        doc.parentFolder = QStringLiteral("/");
        fs.facts.insert(at("doc.txt"), doc);
        // 32 makes [O.AA] 是 and [O.AR] 否 for this file.
        fs.attributeBits.insert(at("doc.txt"), 32);
        platform::FileFacts small;
        small.size = 42;
        // Two files whose names are token text: with rule "[N]" the name "[S.B]" is then expanded
        // by the later [S.B] token to 42.
        fs.facts.insert(at("[S.B].txt"), small);
        fs.facts.insert(at("S.B].txt"), small);

        core::Id3v1Tag tag{QStringLiteral("晴天"), QStringLiteral("Maruvo"), QStringLiteral("Selvane"),
                           QStringLiteral("2003"), QStringLiteral("live"),   17};
        // A NUL and text after it check that tag texts are cut at the first NUL.
        tag.title.append(QChar(0)).append(QStringLiteral("junk"));
        // Leading spaces check that tag texts are trimmed.
        tag.artist.prepend(QStringLiteral("  "));
        tags.tags.insert(at("song.mp3"), tag);
        tags.tags.insert(at("SONG.MP3"), tag);
        tags.tags.insert(at("doc.txt"), tag); // never asked: no MP3
    }

    // Fresh per test, so the read logs start empty and a tag inserted by one test does not reach
    // another.
    TableFileSystem fs;
    TableTags tags;
};

// One row of the rule table; the defaults let most rows give only file, rules and expected name.
struct RuleCase {
    const char* file;
    const char* nameRule;
    const char* extensionRule;
    const char* expected;
    // 1-based row position handed to expand; the counter is start + (position − 1) × increment.
    int position = 1;
    qint64 start = 1;
    qint64 increment = 1;
    int digits = 1;
    CaseMode caseMode = CaseMode::Unchanged;
    // An empty find text replaces nothing (see the "" → "X" row).
    const char* find = "";
    const char* replace = "";
};

TEST_F(RuleTest, ExpandsEveryTokenInItsOrder) {
    // Worked counters: position 3, start 98, increment 1 gives 100, kept whole though digits is 2;
    // position 3, start 3, increment −2 gives 3 − 4 = −1; position 1, start −5, digits 3 pads "-5"
    // to "0-5". A non-empty extension rule keeps the dot even when it expands to nothing
    // ("README."); an empty one drops the dot and the extension ("a").
    const RuleCase cases[] = {
        {"Photo.JPG", "[N]", "[E]", "Photo.jpg"},
        {"README", "[N]", "[E]", "README."},
        {"README", "[N]", "", "README"},
        {"a.txt", "[N]", "", "a"},
        {".profile", "<[N]>", "[E]", "<>.profile"},
        {"name.", "[N]", "[E]", "name."},
        // Counter: zeros before the minus sign, never cut, counting down.
        {"a.txt", "[C]", "", "0-5", 1, -5, 1, 3},
        {"a.txt", "[C]", "", "100", 3, 98, 1, 2},
        {"a.txt", "[C]", "", "003", 3, 1, 1, 3},
        {"a.txt", "[C]", "", "11", 3, 1, 5},
        {"a.txt", "[C]", "", "-1", 3, 3, -2},
        {"a.txt", "[C]", "[C]", "0000000002.0000000002", 2, 1, 1, 10},
        {"b.mp3", "[N] ([C])", "[E]", "b (2).mp3", 2},
        // A value is searched by the tokens after it, not by those before it.
        {"a.txt", "x[E]y", "[E]", "xtxty.txt"},
        {"a[E]b.txt", "[N]", "[E]", "atxtb.txt"},
        {"a[C]b.txt", "[N]", "[E]", "a[C]b.txt"},
        {"[S.B].txt", "[N]", "[E]", "42.txt"},
        // A value can also complete a token with the text around it.
        {"E.txt", "x[[N]]y", "", "xtxty"},
        {"C.txt", "[[N]]", "", "[C]"},
        {"abcdefgh[E.txt", "[N]]", "", "abcdefghtxt"},
        {"S.B].txt", "[[N]|[N]", "", "42|S.B]"},
        // Find and replace act on the expanded text, literally.
        {"Aa.txt", "[N]", "[E]", "Ab.txt", 1, 1, 1, 1, CaseMode::Unchanged, "a", "b"},
        {"a.txt", "[N]", "[E]", "a.txt", 1, 1, 1, 1, CaseMode::Unchanged, "[N]", "X"},
        {"a.txt", "[N]", "[E]", "[C].txt", 1, 1, 1, 1, CaseMode::Unchanged, "a", "[C]"},
        {"a.txt", "[N]", "[E]", "a.txt", 1, 1, 1, 1, CaseMode::Unchanged, "", "X"},
        // Case modes.
        {"abc DEF.txt", "[N]", "[E]", "ABC DEF.TXT", 1, 1, 1, 1, CaseMode::Upper},
        {"abc DEF.txt", "[N]", "[E]", "abc def.txt", 1, 1, 1, 1, CaseMode::Lower},
        {"abc DEF.txt", "[N]", "[E]", "Abc DEF.txt", 1, 1, 1, 1, CaseMode::FirstUpper},
        {"中文 abc.txt", "[N]", "[E]", "中文 abc.txt", 1, 1, 1, 1, CaseMode::FirstUpper},
        {"1abc.txt", "[N]", "[E]", "1abc.txt", 1, 1, 1, 1, CaseMode::FirstUpper},
        {"ａｂｃ.txt", "[N]", "[E]", "ＡＢＣ.TXT", 1, 1, 1, 1, CaseMode::Upper},
        // Escapes come last, so "\[N\]" is no token and a lone backslash stays.
        {"a.txt", "\\[N\\]", "[E]", "[N].txt"},
        {"a.txt", "\\[N]", "[E]", "\\a.txt"},
        {"a.txt", "\\x[N]", "", "\\xa"},
        {"a.txt", "\\[n\\]", "[E]", "[N].TXT", 1, 1, 1, 1, CaseMode::Upper},
        {"a.txt", "[X][n][D.CX][d.CY][E ]", "", "[X][n][D.CX][d.CY][E ]"},
        // Dates without leading zeros; M month, m minute; a time the file lacks stays as written.
        {"song.mp3", "[D.CY]-[D.CM]-[D.CD] [D.Ch].[D.Cm].[D.Cs]", "[E]", "2009-3-7 8.5.9.mp3"},
        {"song.mp3", "[D.MY].[D.MM].[D.MD].[D.Mh].[D.Mm].[D.Ms]", "", "2010.12.31.23.59.58"},
        {"song.mp3", "[D.AY]", "[E]", "[D.AY].mp3"},
        // Sizes.
        {"song.mp3", "[S.A]|[S.B]|[S.K]|[S.M]|[S.G]", "", "3.5 MB|3670016|3584|3|0"},
        {"doc.txt", "[S.A]", "", "1.5 KB"},
        // Media tokens: MP3 only, texts cut at NUL and trimmed, genre by name.
        {"song.mp3", "[M.IN] - [M.IA] - [M.IL] - [M.IY] - [M.IG] - [M.IR]", "[E]",
         "晴天 - Maruvo - Selvane - 2003 - Rock - live.mp3"},
        {"SONG.MP3", "[M.IA]", "[E]", "Maruvo.mp3"},
        {"doc.txt", "[M.IN] - [N]", "[E]", " - doc.txt"},
        {"other.mp3", "[M.IN]x[M.IG]", "", "x"},
        // Attributes: flags by bit, also with bits outside the table.
        {"song.mp3", "[O.AN] [O.AR][O.AH][O.AS][O.AA][O.AC][O.AE]", "", "8195 是是否否否否"},
        {"doc.txt", "[O.AN][O.AA][O.AR]", "", "32是否"},
        {"song.mp3", "[O.NO]|[O.NF]|[O.T]", "", "SONG~1.MP3|Albums|MP3 音频"},
        {"doc.txt", "<[O.NF]>", "", "<>"},
        // A file that can no longer be read keeps the tokens that need it.
        {"gone.txt", "[D.MY] [S.B] [O.AN] [O.T] [N]", "[E]", "[D.MY] [S.B] [O.AN] [O.T] gone.txt"},
    };
    // A new RuleSet and NameExpander per row, so no counter or cached fact carries from one case
    // to the next.
    for (const RuleCase& c : cases) {
        RuleSet rules;
        rules.nameRule = QString::fromUtf8(c.nameRule);
        rules.extensionRule = QString::fromUtf8(c.extensionRule);
        rules.findText = QString::fromUtf8(c.find);
        rules.replaceText = QString::fromUtf8(c.replace);
        rules.caseMode = c.caseMode;
        rules.counterStart = c.start;
        rules.counterIncrement = c.increment;
        rules.counterDigits = c.digits;
        // The tag reader is passed by pointer; a later test passes nullptr.
        const NameExpander expander(rules, fs, &tags);
        EXPECT_EQ(expander.expand(kFolder, QString::fromUtf8(c.file), c.position),
                  QString::fromUtf8(c.expected))
            << c.file << " with " << c.nameRule << " | " << c.extensionRule;
    }
}

// Under 1024 bytes sizes are in 字节, up to 1048575 in KB and from 1048576 on in MB, even for
// gigabytes (3221225472 → "3072. MB"). Values are rounded to two decimals and keep the dot when
// whole: 1048575 / 1024 = 1023.999 → "1024. KB", 1059061 / 1048576 = 1.00999 → "1.01 MB".
TEST(RuleTexts, SizesCountersAndCounterBoxes) {
    const std::pair<qint64, const char*> sizes[] = {
        {0, "0 字节"},        {1023, "1023 字节"},        {1024, "1. KB"},    {1536, "1.5 KB"},
        {2048, "2. KB"},      {1048575, "1024. KB"},      {1048576, "1. MB"}, {3670016, "3.5 MB"},
        {1059061, "1.01 MB"}, {3221225472LL, "3072. MB"},
    };
    for (auto [size, text] : sizes)
        EXPECT_EQ(autoSizeText(size), QString::fromUtf8(text)) << size;

    // The leading number is read and halves go to the even neighbour (0.5 → 0, 1.5 → 2, 2.5 → 2,
    // −1.5 → −2). Text after the number is ignored ("12abc" → 12, "1e3" → 1), a leading space or
    // plus sign is allowed, and text with no number gives 0.
    const std::pair<const char*, qint64> boxes[] = {
        {"1.5", 2},    {"2.5", 2},   {"3.5", 4},  {"2.51", 3}, {"2.4999", 2}, {"abc", 0}, {"", 0},
        {"12abc", 12}, {"-1.5", -2}, {"-0.4", 0}, {"+4", 4},   {" 7", 7},     {"0.5", 0}, {"1e3", 1},
    };
    for (auto [text, value] : boxes)
        EXPECT_EQ(counterBoxValue(QString::fromUtf8(text)), value) << text;
}

TEST_F(RuleTest, ReadsOnlyTheFactsATokenNeedsOncePerRowAndNeverLendsThemToAnotherRow) {
    const QStringList files{QStringLiteral("song.mp3"), QStringLiteral("gone.txt"),
                            QStringLiteral("doc.txt")};
    // [N] and [C] need no file facts, so no read is logged and even gone.txt is named; the counter
    // follows list order, 1 to 3.
    RuleSet plain;
    plain.nameRule = QStringLiteral("[N] ([C])");
    EXPECT_EQ(NameExpander(plain, fs, &tags).expandAll(kFolder, files),
              (QStringList{"song (1).mp3", "gone (2).txt", "doc (3).txt"}));
    EXPECT_TRUE(fs.reads.isEmpty()) << fs.reads.join(u',').toStdString();
    EXPECT_TRUE(tags.reads().isEmpty());

    RuleSet facts;
    facts.nameRule = QStringLiteral("[S.B] [D.MY] [S.K] [O.AA] [M.IY]");
    // An empty extension rule leaves the extension out of every name.
    facts.extensionRule = QString();
    // gone.txt keeps its fact tokens and gets nothing for [M.IY], since it is no MP3. doc.txt
    // reads 1 for [S.K] (1536 cut) and nothing for [M.IY], as only MP3 files are read for tags.
    EXPECT_EQ(NameExpander(facts, fs, &tags).expandAll(kFolder, files),
              (QStringList{"3670016 2010 3584 否 2003", "[S.B] [D.MY] [S.K] [O.AA] ", "1536 2020 1 是 "}));
    // One facts read with one mask and one attributes read per row, in row order, even for a file
    // that fails.
    EXPECT_EQ(fs.reads, (QStringList{"facts 18 song.mp3", "attributes song.mp3", "facts 18 gone.txt",
                                     "attributes gone.txt", "facts 18 doc.txt", "attributes doc.txt"}));
    EXPECT_EQ(tags.reads(), QStringList{"song.mp3"});

    // The type look-up only when a type token is there.
    fs.reads.clear();
    RuleSet size;
    size.nameRule = QStringLiteral("[S.B]");
    // [S.B] alone asks with mask 2 and reads no attributes.
    NameExpander(size, fs, &tags).expand(kFolder, QStringLiteral("song.mp3"), 1);
    EXPECT_EQ(fs.reads, QStringList{"facts 2 song.mp3"});
    fs.reads.clear();
    size.nameRule = QStringLiteral("[S.B] [O.T]");
    // Adding [O.T] widens the single read to mask 6 instead of adding a second one.
    EXPECT_EQ(NameExpander(size, fs, &tags).expand(kFolder, QStringLiteral("song.mp3"), 1),
              QStringLiteral("3670016 MP3 音频.mp3"));
    EXPECT_EQ(fs.reads, QStringList{"facts 6 song.mp3"});
    // A tag that brings a token needing more facts makes the row ask once more.
    fs.reads.clear();
    core::Id3v1Tag tricky;
    tricky.title = QStringLiteral("[O.T]");
    // Replaces song.mp3's tag for this test only: [M.IN] now brings in "[O.T]", a token the first
    // read (mask 2) did not cover, so the row reads again with mask 6.
    tags.tags.insert(at("song.mp3"), tricky);
    size.nameRule = QStringLiteral("[S.B] [M.IN]");
    EXPECT_EQ(NameExpander(size, fs, &tags).expand(kFolder, QStringLiteral("song.mp3"), 1),
              QStringLiteral("3670016 MP3 音频.mp3"));
    EXPECT_EQ(fs.reads, (QStringList{"facts 2 song.mp3", "facts 6 song.mp3"}));
}

// The type of a file whose extension names it is asked once per extension (with its letter
// case: "*.C" and "*.c" are different types); a name that the type database looks at whole,
// or an extension that names no single type, is asked row by row.
TEST_F(RuleTest, AsksTheTypeOncePerExtensionThatNamesIt) {
    const QStringList files{"a.mp3",    "b.mp3", "c.MP3",          "d.pwunknown", "e.pwunknown", "f.tar.gz",
                            "g.tar.gz", "h.gz",  "README",         "README",      "x.ts",        "y.ts",
                            "gone.mp3", "i.mp3", "CMakeLists.txt", "j.txt",       "k.txt"};
    // Each type description names its own file, so the output shows whose answer a row reused;
    // gone.mp3 gets no facts.
    for (const QString& file : files) {
        platform::FileFacts facts;
        facts.typeDescription = QStringLiteral("type of ") + file;
        if (file != QLatin1String("gone.mp3"))
            fs.facts.insert(kFolder + QLatin1Char('/') + file, facts);
    }
    RuleSet type;
    type.nameRule = QStringLiteral("[O.T]");
    type.extensionRule = QString();
    // b.mp3 and i.mp3 reuse a.mp3's type, g.tar.gz reuses f.tar.gz's and k.txt reuses j.txt's,
    // each still read with mask 2. gone.mp3's mask-2 read fails, so its row keeps "[O.T]" although
    // the ".mp3" type is known. c.MP3, both .pwunknown files, README, the .ts files and
    // CMakeLists.txt are asked row by row with mask 6.
    const QStringList names = NameExpander(type, fs, &tags).expandAll(kFolder, files);
    EXPECT_EQ(names,
              (QStringList{"type of a.mp3", "type of a.mp3", "type of c.MP3", "type of d.pwunknown",
                           "type of e.pwunknown", "type of f.tar.gz", "type of f.tar.gz", "type of h.gz",
                           "type of README", "type of README", "type of x.ts", "type of y.ts", "[O.T]",
                           "type of a.mp3", "type of CMakeLists.txt", "type of j.txt", "type of j.txt"}));
    EXPECT_EQ(fs.reads, (QStringList{"facts 6 a.mp3", "facts 2 b.mp3", "facts 6 c.MP3", "facts 6 d.pwunknown",
                                     "facts 6 e.pwunknown", "facts 6 f.tar.gz", "facts 2 g.tar.gz",
                                     "facts 6 h.gz", "facts 6 README", "facts 6 README", "facts 6 x.ts",
                                     "facts 6 y.ts", "facts 2 gone.mp3", "facts 2 i.mp3",
                                     "facts 6 CMakeLists.txt", "facts 6 j.txt", "facts 2 k.txt"}));
}

// On a real disk the types so found are those the database gives file by file.
TEST(RuleFiles, TypesByExtensionAgreeWithTheDatabase) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    const std::pair<const char*, QByteArray> files[] = {
        {"a.jpg", "x"},        {"b.jpg", png},       {"c.JPG", png},    {"d.pwunknown", png},
        {"e.pwunknown", "hi"}, {"f.tar.gz", "x"},    {"g.gz", "x"},     {"CMakeLists.txt", "x"},
        {"h.txt", "x"},        {"Makefile", "all:"}, {"x.c", "int x;"}, {"y.C", "int y;"},
        {"z.ts", "<TS>"},      {"lib.so.1", "x"},    {"page.1", "x"},   {"README.md", "x"},
    };
    QStringList names;
    QStringList expected;
    const QMimeDatabase database;
    for (const auto& [name, bytes] : files) {
        const QString path = dir.filePath(QString::fromUtf8(name));
        pw::testing::writeBytes(path, bytes);
        names << QString::fromUtf8(name);
        // The expected names come from the database file by file, so any type reused across an
        // extension must equal what the database says for that file's own path and bytes.
        expected << common::chineseTypeName(database.mimeTypeForFile(path));
    }
    RuleSet type;
    type.nameRule = QStringLiteral("[O.T]");
    type.extensionRule = QString();
    // No tag reader: the rule uses no media token.
    EXPECT_EQ(NameExpander(type, platform::systemFileSystem(), nullptr).expandAll(dir.path(), names),
              expected);
}

// A large batch is made in two parts at once; the rows keep their order, positions and facts.
TEST(RuleFiles, LargeBatchesKeepTheirRowsInOrder) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QStringList names;
    QStringList expected;
    for (int i = 0; i < 2501; ++i) {
        const QString name = QStringLiteral("f%1.dat").arg(i);
        pw::testing::writeBytes(dir.filePath(name), QByteArray(i % 7, 'x'));
        names << name;
        // The counter runs from 1 by row and the size is i % 7: f9.dat → "10-2-f9".
        expected << QStringLiteral("%1-%2-f%3").arg(i + 1).arg(i % 7).arg(i);
    }
    RuleSet rules;
    rules.nameRule = QStringLiteral("[C]-[S.B]-[N]");
    rules.extensionRule = QString();
    EXPECT_EQ(NameExpander(rules, platform::systemFileSystem(), nullptr).expandAll(dir.path(), names),
              expected);
}

TEST_F(RuleTest, MediaTokensWithoutATagReaderAreEmpty) {
    RuleSet rules;
    rules.nameRule = QStringLiteral("[M.IN]-[N]");
    // With no tag reader [M.IN] expands to nothing and the rest of the name stays.
    EXPECT_EQ(NameExpander(rules, fs, nullptr).expand(kFolder, QStringLiteral("song.mp3"), 1),
              QStringLiteral("-song.mp3"));
}

} // namespace
