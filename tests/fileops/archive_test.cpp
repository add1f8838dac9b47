/*
 * Exercises listArchive, extractArchive, entryPath and checkArchive on archives built by
 * writeArchive in a fresh temporary folder for each test. Listings are checked for names, name
 * encodings, sizes and completeness. Extractions are checked by walking the output with tree, and
 * any stray, partial or escaped file would break the exact comparison. ScriptedPrompts hands out
 * canned answers to overwrite and password questions and records each question shown. Hostile,
 * cut, oversized and randomly damaged archives must end with refusals or a stop reason, and
 * nothing may land outside the target.
 */
#include "archivefixtures.h"

#include "fileops/archive/archiveextract.h"
#include "fileops/archive/archivelisting.h"

#include "support/scriptedprompts.h"
#include "support/testfiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace pw::fileops;
using pw::testing::encoded;
using pw::testing::FixtureEntry;
using pw::testing::FixtureFormat;
using pw::testing::writeArchive;

namespace {

class ArchiveTest : public ::testing::Test {
protected:
    // Each test gets its own folder, which is removed with the fixture, so the files of one test
    // never meet those of another.
    QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/archive-XXXXXX")};
    pw::testing::ScriptedPrompts prompts;

    QString path(const QString& name) const { return dir.filePath(name); }
    // Creates the folder first, because the extraction calls below are given an existing target.
    // Calling it again with the same name keeps whatever is already there.
    QString target(const QString& name = QStringLiteral("out")) {
        const QString t = path(name);
        QDir().mkpath(t);
        return t;
    }
    // Every path below the folder, relative, with a trailing "/" for folders and " -> target"
    // for links, sorted.
    static QStringList tree(const QString& folder) {
        QStringList out;
        // Hidden and System are included so that dot files or special files made by an extraction
        // still show up.
        QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            const QFileInfo info = it.fileInfo();
            QString rel = QDir(folder).relativeFilePath(info.filePath());
            // QFileInfo::symLinkTarget gives an absolute path, which is why the expectations below
            // spell links as out + "/...".
            if (info.isSymLink())
                rel += QStringLiteral(" -> ") + info.symLinkTarget();
            else if (info.isDir())
                rel += u'/';
            out.append(rel);
        }
        // Sorting makes the comparison independent of the order in which the directory is walked.
        out.sort();
        return out;
    }
    static QStringList shownNames(const ArchiveListing& listing) {
        QStringList names;
        for (const ArchiveEntry& e : listing.entries)
            names.append(listing.shownName(e).toString());
        return names;
    }
};

// ---- Names ----

struct NameCase {
    const char* label;
    QByteArray stored;
    NameEncoding encoding;
    QString shown;
    pw::common::NameForm form;
};

// Each row pairs stored name bytes with the encoding asked for. rawName must give the stored bytes
// back unchanged whatever the shown name is. Auto takes GB18030 bytes without any flag, and
// NameForm::Gbk is expected for every legacy encoding, Big5 and Shift_JIS included, while only
// UTF-8 gives Plain.
TEST_F(ArchiveTest, EntryNamesFollowTheFileNameRuleAndTheChosenEncoding) {
    const QString chinese = QStringLiteral("报告/第一季度.txt");
    const QString traditional = QStringLiteral("報告.txt");
    const QString japanese = QStringLiteral("日本語のファイル.txt");
    const NameCase cases[] = {
        {"utf-8 as it is", chinese.toUtf8(), NameEncoding::Auto, chinese, pw::common::NameForm::Plain},
        {"gbk without flag", encoded(chinese, "GB18030"), NameEncoding::Auto, chinese,
         pw::common::NameForm::Gbk},
        {"big5 chosen", encoded(traditional, "Big5"), NameEncoding::Big5, traditional,
         pw::common::NameForm::Gbk},
        {"shift_jis chosen", encoded(japanese, "Shift_JIS"), NameEncoding::ShiftJis, japanese,
         pw::common::NameForm::Gbk},
        {"gbk chosen", encoded(chinese, "GB18030"), NameEncoding::Gbk, chinese, pw::common::NameForm::Gbk},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.label);
        const QString zip = path(QString::fromLatin1(c.label) + QStringLiteral(".zip"));
        // A single entry whose name bytes are exactly the row's stored bytes.
        ASSERT_TRUE(writeArchive(zip, {{c.stored, "内容"}}));
        const ArchiveListing listing = listArchive(zip, c.encoding);
        ASSERT_TRUE(listing.complete) << listing.stopReason.toStdString();
        ASSERT_EQ(listing.entries.size(), 1u);
        EXPECT_EQ(listing.shownName(listing.entries[0]), c.shown);
        EXPECT_EQ(listing.entries[0].form, c.form);
        EXPECT_EQ(listing.rawName(listing.entries[0]), c.stored);
    }
}

TEST_F(ArchiveTest, ZipWithTheUtf8FlagListsItsNames) {
    const QString zip = path(QStringLiteral("flagged.zip"));
    FixtureFormat flagged;
    // With rawNames off and the hdrcharset option, the writer marks the names as UTF-8 itself.
    flagged.rawNames = false;
    flagged.options = "zip:hdrcharset=UTF-8";
    ASSERT_TRUE(writeArchive(zip, {{QStringLiteral("文档/说明.txt").toUtf8(), "x"}}, flagged));
    const QByteArray bytes = pw::testing::readBytes(zip);
    ASSERT_TRUE(bytes.startsWith("PK\x03\x04"));
    // The general purpose flag occupies offsets 6 and 7 of the local header. Bit 11 is 0x0800,
    // which is 0x08 in the byte at offset 7.
    EXPECT_TRUE(bytes[7] & 0x08) << "general purpose flag bit 11";
    const ArchiveListing listing = listArchive(zip, NameEncoding::Auto);
    ASSERT_EQ(shownNames(listing), QStringList{QStringLiteral("文档/说明.txt")});
    EXPECT_EQ(listing.entries[0].form, pw::common::NameForm::Plain);
}

TEST_F(ArchiveTest, ListingKeepsSizesTimesMethodsAndKinds) {
    const QString zip = path(QStringLiteral("facts.zip"));
    ASSERT_TRUE(
        writeArchive(zip, {{"folder/", {}, FixtureEntry::Folder},
                           {"folder/a.txt", QByteArray(10000, 'a')},
                           {"stored.bin", "12345", FixtureEntry::File, {}, 0644, -1, 0, 1600000000}}));
    const ArchiveListing listing = listArchive(zip);
    ASSERT_TRUE(listing.complete);
    ASSERT_EQ(listing.entries.size(), 3u);
    const ArchiveEntry& folder = listing.entries[0];
    const ArchiveEntry& text = listing.entries[1];
    const ArchiveEntry& stored = listing.entries[2];
    EXPECT_EQ(folder.kind, EntryKind::Folder);
    EXPECT_EQ(text.kind, EntryKind::File);
    EXPECT_EQ(text.size, 10000);
    EXPECT_GT(text.packedSize, 0);
    // 10000 identical bytes deflate to far less than 1000, so packedSize must be the compressed
    // length and not the full size.
    EXPECT_LT(text.packedSize, 1000);
    EXPECT_EQ(listing.method(text), QStringLiteral("Deflate"));
    EXPECT_EQ(stored.modified, 1600000000);
    EXPECT_EQ(stored.size, 5);
}

TEST_F(ArchiveTest, EveryFormatIsListed) {
    const std::vector<FixtureEntry> entries = {
        {"a/", {}, FixtureEntry::Folder}, {"a/b.txt", "bee"}, {"c.txt", "sea"}};
    struct Format {
        const char* file;
        FixtureFormat format;
    };
    // Each format is a writer format name plus an optional filter, matching the file suffix.
    const Format formats[] = {
        {"t.zip", {"zip"}},
        {"t.7z", {"7zip"}},
        {"t.tar", {"pax"}},
        {"t.tar.gz", {"pax", "gzip"}},
        {"t.tar.bz2", {"pax", "bzip2"}},
        {"t.tar.xz", {"pax", "xz"}},
        {"t.tar.zst", {"pax", "zstd"}},
        {"t.iso", {"iso9660"}},
        {"t.cpio", {"cpio"}},
    };
    for (const Format& f : formats) {
        SCOPED_TRACE(f.file);
        const QString file = path(QString::fromLatin1(f.file));
        ASSERT_TRUE(writeArchive(file, entries, f.format));
        const ArchiveListing listing = listArchive(file);
        ASSERT_TRUE(listing.complete) << listing.stopReason.toStdString();
        QStringList names;
        for (const ArchiveEntry& e : listing.entries) {
            // Shown names can differ between formats, for instance in whether a folder keeps its
            // trailing "/". Joining entryPath's parts with "/" brings them all to one form.
            const EntryPath p = entryPath(listing.shownName(e));
            names.append(p.parts.join(u'/'));
        }
        names.sort();
        // After the sort, the empty name that an iso's root gives is dropped.
        names.removeAll(QString()); // an iso's root
        EXPECT_EQ(names, (QStringList{"a", "a/b.txt", "c.txt"}));
    }
}

TEST_F(ArchiveTest, SingleCompressedFileListsAsOneEntryNamedAfterIt) {
    for (const char* filter : {"gzip", "bzip2", "xz"}) {
        SCOPED_TRACE(filter);
        // The suffix is the filter's own name, as in "notes.txt.gzip". The expected entry name
        // drops that last suffix and ignores the stored name "data".
        const QString file = path(QStringLiteral("notes.txt.") + QString::fromLatin1(filter));
        // "raw" writes one compressed stream with no archive structure around it.
        ASSERT_TRUE(writeArchive(file, {{"data", "line one\nline two\n"}}, {"raw", filter}));
        const ArchiveListing listing = listArchive(file);
        ASSERT_TRUE(listing.complete) << listing.stopReason.toStdString();
        EXPECT_EQ(shownNames(listing), QStringList{QStringLiteral("notes.txt")});
        const QString out = target(QStringLiteral("out-") + QString::fromLatin1(filter));
        const ExtractReport report = extractArchive({file, NameEncoding::Auto, out}, prompts);
        EXPECT_TRUE(report.ok()) << report.stopped.toStdString();
        EXPECT_EQ(pw::testing::readBytes(out + QStringLiteral("/notes.txt")), "line one\nline two\n");
    }
}

TEST_F(ArchiveTest, TenThousandEntriesStayWithinTheirMemoryBound) {
    std::vector<FixtureEntry> entries;
    // i / 100 spreads the entries over 100 folders of 100 files each. Entry 4217 therefore lands
    // in 目录42 and the last one, 9999, in 目录99.
    for (int i = 0; i < 10000; ++i)
        entries.push_back(
            {QStringLiteral("目录%1/文件-%2.txt").arg(i / 100).arg(i).toUtf8(), QByteArray::number(i)});
    const QString zip = path(QStringLiteral("many.zip"));
    ASSERT_TRUE(writeArchive(zip, entries));
    const ArchiveListing listing = listArchive(zip);
    ASSERT_TRUE(listing.complete);
    ASSERT_EQ(listing.entries.size(), 10000u);
    // 300 bytes per entry on average, 3,000,000 bytes for the whole listing.
    EXPECT_LE(listing.memoryUse(), 300u * 10000u);
    EXPECT_EQ(listing.shownName(listing.entries[9999]), QStringLiteral("目录99/文件-9999.txt"));

    const QString out = target();
    const ExtractReport report = extractArchive({zip, NameEncoding::Auto, out}, prompts);
    EXPECT_TRUE(report.ok());
    EXPECT_EQ(report.made, 10000);
    EXPECT_EQ(pw::testing::readBytes(out + QStringLiteral("/目录42/文件-4217.txt")), "4217");
}

TEST_F(ArchiveTest, EntryPathRefusesEscapes) {
    struct Case {
        const char* name;
        bool refused;
        QStringList parts;
    };
    // Dot segments and doubled separators are dropped, and a backslash splits a name like a slash
    // does. A name is refused with no parts when it climbs above the root, is absolute on Unix or
    // Windows, names a UNC share or a drive letter, or leaves no part at all.
    const Case cases[] = {
        {"a/b.txt", false, {"a", "b.txt"}},
        {"./a//b/./c", false, {"a", "b", "c"}},
        {"a\\b", false, {"a", "b"}},
        {"../x", true, {}},
        {"a/../../x", true, {}},
        {"/etc/passwd", true, {}},
        {"\\\\server\\share", true, {}},
        {"C:\\Windows\\x", true, {}},
        {"c:/x", true, {}},
        {"..\\..\\x", true, {}},
        {"", true, {}},
        {"./", true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const EntryPath p = entryPath(QString::fromLatin1(c.name));
        EXPECT_EQ(!p.refusal.isEmpty(), c.refused);
        EXPECT_EQ(p.parts, c.parts);
    }
    // A NUL inside a name is refused, and so is a single 300-character part.
    EXPECT_FALSE(entryPath(QStringLiteral("a") + QChar(0) + QStringLiteral("b")).refusal.isEmpty());
    EXPECT_FALSE(entryPath(QString(300, u'x')).refusal.isEmpty());
}

// ---- Extraction ----

TEST_F(ArchiveTest, GbkZipExtractsByteExactUnderUtf8Names) {
    const QString zip = path(QStringLiteral("gbk.zip"));
    // 70000 bytes of a pattern over the values 0 to 250, compared byte for byte after extraction.
    const QByteArray binary = [] {
        QByteArray b;
        for (int i = 0; i < 70000; ++i)
            b.append(char(i * 7 % 251));
        return b;
    }();
    // All names are stored in GB18030. There are no folder entries for 深 and 深/层, so the expected
    // tree shows extraction creating them, while the empty folder comes out because it has an
    // entry of its own.
    ASSERT_TRUE(writeArchive(
        zip, {{encoded(QStringLiteral("资料/"), "GB18030"), {}, FixtureEntry::Folder},
              {encoded(QStringLiteral("资料/空文件夹/"), "GB18030"), {}, FixtureEntry::Folder},
              {encoded(QStringLiteral("资料/深/层/数据.bin"), "GB18030"), binary},
              {encoded(QStringLiteral("说明.txt"), "GB18030"), "你好", FixtureEntry::File, {}, 0755}}));
    const QString out = target();
    const ExtractReport report = extractArchive({zip, NameEncoding::Auto, out}, prompts);
    EXPECT_TRUE(report.ok()) << report.stopped.toStdString() << report.refused.join(u';').toStdString();
    EXPECT_EQ(tree(out),
              (QStringList{QStringLiteral("说明.txt"), QStringLiteral("资料/"), QStringLiteral("资料/深/"),
                           QStringLiteral("资料/深/层/"), QStringLiteral("资料/深/层/数据.bin"),
                           QStringLiteral("资料/空文件夹/")}));
    EXPECT_EQ(pw::testing::readBytes(out + QStringLiteral("/资料/深/层/数据.bin")), binary);
    EXPECT_EQ(QFileInfo(out + QStringLiteral("/说明.txt")).lastModified().toSecsSinceEpoch(), 1700000000);
    // The row's mode 0755 must survive as the executable bit on the extracted file.
    EXPECT_TRUE(QFileInfo(out + QStringLiteral("/说明.txt")).isExecutable());
}

TEST_F(ArchiveTest, FormatsExtractByteExact) {
    const std::vector<FixtureEntry> entries = {{"top/", {}, FixtureEntry::Folder},
                                               {"top/empty/", {}, FixtureEntry::Folder},
                                               {"top/file.txt", "some text"},
                                               {"top/link", {}, FixtureEntry::SymLink, "file.txt"}};
    struct Format {
        const char* file;
        FixtureFormat format;
    };
    const Format formats[] = {{"e.7z", {"7zip"}}, {"e.tar.xz", {"pax", "xz"}}, {"e.zip", {"zip"}}};
    for (const Format& f : formats) {
        SCOPED_TRACE(f.file);
        const QString file = path(QString::fromLatin1(f.file));
        ASSERT_TRUE(writeArchive(file, entries, f.format));
        const QString out = target(QStringLiteral("out-") + QString::fromLatin1(f.file));
        const ExtractReport report = extractArchive({file, NameEncoding::Auto, out}, prompts);
        EXPECT_TRUE(report.ok()) << report.stopped.toStdString() << report.refused.join(u';').toStdString();
        // The link is stored as the relative "file.txt", and tree shows it resolved to an absolute
        // path inside the target.
        EXPECT_EQ(tree(out), (QStringList{"top/", "top/empty/", "top/file.txt",
                                          "top/link -> " + out + "/top/file.txt"}));
        EXPECT_EQ(pw::testing::readBytes(out + QStringLiteral("/top/link")), "some text");
    }
    // An iso keeps no links in its plain form; its files come out.
    const QString iso = path(QStringLiteral("e.iso"));
    ASSERT_TRUE(writeArchive(iso, {{"top/file.txt", "some text"}}, {"iso9660"}));
    const QString out = target(QStringLiteral("out-iso"));
    EXPECT_TRUE(extractArchive({iso, NameEncoding::Auto, out}, prompts).stopped.isEmpty());
    EXPECT_EQ(pw::testing::readBytes(out + QStringLiteral("/top/file.txt")), "some text");
}

TEST_F(ArchiveTest, InnerFolderAndItemsChooseWhatComesOut) {
    const QString zip = path(QStringLiteral("sel.zip"));
    ASSERT_TRUE(writeArchive(
        zip, {{"a/one.txt", "1"}, {"a/two.txt", "2"}, {"a/sub/three.txt", "3"}, {"b.txt", "b"}}));
    const QString out = target();
    // The items are named relative to the inner folder "a", and the output drops that "a/" prefix.
    // a/one.txt and b.txt lie outside the selection and stay out.
    ExtractRequest request{zip,
                           NameEncoding::Auto,
                           out,
                           QStringLiteral("a"),
                           {QStringLiteral("two.txt"), QStringLiteral("sub")}};
    const ExtractReport report = extractArchive(request, prompts);
    EXPECT_TRUE(report.ok());
    EXPECT_EQ(tree(out), (QStringList{"sub/", "sub/three.txt", "two.txt"}));
}

TEST_F(ArchiveTest, CancelKeepsFinishedFilesAndLeavesNoPartialOne) {
    const QString tar = path(QStringLiteral("cancel.tar"));
    ASSERT_TRUE(writeArchive(tar,
                             {{"first.txt", "done"},
                              {"big.bin", {}, FixtureEntry::File, {}, 0644, -1, 12 << 20},
                              {"last.txt", "never"}},
                             {"pax"}));
    const QString out = target();
    // The callback sets cancel on its first report for big.bin, a 12 MiB (12 << 20) entry whose
    // bytes the writer fills in.
    std::atomic_bool cancel{false};
    // Asked to stop once the big file is under way.
    const ExtractReport report = extractArchive({tar, NameEncoding::Auto, out}, prompts, &cancel,
                                                [&](const QString& item, std::int64_t, std::int64_t) {
                                                    if (item == QStringLiteral("big.bin"))
                                                        cancel = true;
                                                },
                                                {1000, -1});
    EXPECT_TRUE(report.cancelled);
    // first.txt, finished before the stop, is kept. Nothing of big.bin or last.txt may remain.
    EXPECT_EQ(tree(out), QStringList{"first.txt"});
}

TEST_F(ArchiveTest, ExistingFileIsReplacedOnlyAfterTheCopyQuestion) {
    const QString zip = path(QStringLiteral("same.zip"));
    ASSERT_TRUE(writeArchive(zip, {{"a.txt", "new a"}, {"b.txt", "new b"}}));
    const QString out = target();
    pw::testing::writeBytes(out + QStringLiteral("/a.txt"), "old a");
    pw::testing::writeBytes(out + QStringLiteral("/b.txt"), "old b");
    // Ok answers the question for a.txt and Cancel the one for b.txt, so each existing file is
    // asked about separately.
    prompts.messageAnswers = {pw::common::MessageAnswer::Ok, pw::common::MessageAnswer::Cancel};
    const ExtractReport report = extractArchive({zip, NameEncoding::Auto, out}, prompts);
    EXPECT_TRUE(report.ok());
    ASSERT_EQ(prompts.shown.size(), 2);
    EXPECT_TRUE(prompts.shown[0].text.startsWith(QStringLiteral("文件重名,覆盖吗?\n要复制的文件:")));
    EXPECT_TRUE(prompts.shown[0].text.contains(QStringLiteral("\n此目录重名的文件:") + out +
                                               QStringLiteral("/a.txt")));
    // The question defaults to Cancel, so the old file stays unless Ok is chosen.
    EXPECT_EQ(prompts.shown[0].defaultAnswer, pw::common::MessageAnswer::Cancel);
    EXPECT_EQ(pw::testing::readBytes(out + QStringLiteral("/a.txt")), "new a");
    EXPECT_EQ(pw::testing::readBytes(out + QStringLiteral("/b.txt")), "old b");
    // Only the two names may remain, with no temporary file beside them.
    EXPECT_EQ(tree(out), (QStringList{"a.txt", "b.txt"})) << "no hidden part file left";
}

TEST_F(ArchiveTest, EncryptedEntriesAskForThePasswordAndSayWhenItIsWrong) {
    const QString zip = path(QStringLiteral("secret.zip"));
    FixtureFormat format;
    // The listing reports the entry as encrypted without being given the password.
    format.options = "zip:encryption=zipcrypt";
    format.passphrase = "s3cret";
    ASSERT_TRUE(writeArchive(zip, {{"secret.txt", QByteArray(5000, 's')}}, format));
    const ArchiveListing listing = listArchive(zip);
    ASSERT_EQ(listing.entries.size(), 1u);
    EXPECT_TRUE(listing.entries[0].encrypted);

    // A wrong password first, then the right one.
    const QString out = target();
    // Each prompt consumes one answer. Two prompts shown means exactly one retry after the wrong
    // password, and the first prompt is expected to hide the typing.
    prompts.inputAnswers = {QStringLiteral("wrong"), QStringLiteral("s3cret")};
    ExtractReport report = extractArchive({zip, NameEncoding::Auto, out}, prompts);
    EXPECT_TRUE(report.ok()) << report.stopped.toStdString() << report.refused.join(u';').toStdString();
    ASSERT_EQ(prompts.shown.size(), 2);
    EXPECT_TRUE(prompts.shown[0].hideTyping);
    EXPECT_TRUE(prompts.shown[0].text.contains(QStringLiteral("请输入密码")));
    EXPECT_TRUE(prompts.shown[1].text.startsWith(QStringLiteral("密码错误")));
    EXPECT_EQ(pw::testing::readBytes(out + QStringLiteral("/secret.txt")), QByteArray(5000, 's'));

    // No password: nothing half-written is left.
    const QString none = target(QStringLiteral("none"));
    prompts.shown.clear();
    // nullopt is the prompt returning no text. Extraction must stop with a message and leave the
    // target empty.
    prompts.inputAnswers = {std::nullopt};
    report = extractArchive({zip, NameEncoding::Auto, none}, prompts);
    EXPECT_TRUE(report.stopped.contains(QStringLiteral("没有输入密码")));
    EXPECT_TRUE(tree(none).isEmpty());
}

// ---- Hostile archives ----

TEST_F(ArchiveTest, HostileNamesAreRefusedAndNothingLandsOutside) {
    const QString zip = path(QStringLiteral("slip.zip"));
    // Five names leave the target through "..", an absolute Unix path, a drive letter or backslash
    // "..". Only ok/fine.txt is expected to come out.
    ASSERT_TRUE(writeArchive(zip, {{"../escaped.txt", "x"},
                                   {"a/../../escaped2.txt", "x"},
                                   {"/tmp/pathwick-archive-absolute.txt", "x"},
                                   {"C:\\escaped3.txt", "x"},
                                   {"..\\..\\escaped4.txt", "x"},
                                   {"ok/fine.txt", "fine"}}));
    // The target is nested two levels deep so that "../" and "../../" would still land inside the
    // test folder, where tree would find them.
    const QString out = target(QStringLiteral("deep/out"));
    const ExtractReport report = extractArchive({zip, NameEncoding::Auto, out}, prompts);
    EXPECT_EQ(report.refused.size(), 5) << report.refused.join(u'\n').toStdString();
    EXPECT_TRUE(report.stopped.isEmpty());
    EXPECT_EQ(tree(path(QStringLiteral("deep"))), (QStringList{"out/", "out/ok/", "out/ok/fine.txt"}));
    // The absolute name is also checked at its real location outside the test folder.
    EXPECT_FALSE(QFile::exists(QStringLiteral("/tmp/pathwick-archive-absolute.txt")));
    EXPECT_EQ(tree(dir.path()).filter(QStringLiteral("escaped")), QStringList{});
}

TEST_F(ArchiveTest, LinksThatLeaveTheTargetAreNotMadeNorFollowed) {
    const QString outside = target(QStringLiteral("outside"));
    const QString tar = path(QStringLiteral("links.tar"));
    ASSERT_TRUE(writeArchive(tar,
                             {{"a", {}, FixtureEntry::SymLink, outside.toUtf8()},
                              {"a/x", "through the link"},
                              {"up", {}, FixtureEntry::SymLink, "../outside"},
                              {"up/y", "through the second link"},
                              {"self", {}, FixtureEntry::SymLink, "."},
                              {"far", {}, FixtureEntry::SymLink, "self/.."},
                              {"sub/in", {}, FixtureEntry::SymLink, "../kept.txt"},
                              {"kept.txt", "kept"},
                              {"hard", {}, FixtureEntry::HardLink, "../outside/x"},
                              {"hard2", {}, FixtureEntry::HardLink, "kept.txt"},
                              {"fifo", {}, FixtureEntry::Fifo},
                              {"null", {}, FixtureEntry::CharDevice},
                              {"setuid", "run", FixtureEntry::File, {}, 04755}},
                             {"pax"}));
    const QString out = target();
    const ExtractReport report = extractArchive({tar, NameEncoding::Auto, out}, prompts);
    // The eight refused entries are exactly those missing from the expected tree: a (an absolute
    // target), a/x and up/y (through those links), up and far (they climb out of the target),
    // hard, fifo and null.
    EXPECT_EQ(report.refused.size(), 8) << report.refused.join(u'\n').toStdString();
    EXPECT_TRUE(tree(outside).isEmpty());
    // self points at ".", so it resolves to the target itself and is kept. sub/in climbs only as
    // far as the target and is kept too.
    EXPECT_EQ(tree(out), (QStringList{"hard2", "kept.txt", "self -> " + out, "setuid", "sub/",
                                      "sub/in -> " + out + "/kept.txt"}));
    struct stat facts {};
    ASSERT_EQ(::stat(QFile::encodeName(out + QStringLiteral("/setuid")).constData(), &facts), 0);
    // 07000 masks the setuid, setgid and sticky bits. The file is made, but with all three
    // cleared.
    EXPECT_EQ(facts.st_mode & 07000, 0u);
    // hard2 names a file inside the target and must read back that file's contents.
    EXPECT_EQ(pw::testing::readBytes(out + QStringLiteral("/hard2")), "kept");
}

TEST_F(ArchiveTest, BombsStopWithAMessageAndLeaveNothing) {
    // A thousand times the archive's size, from zeros that pack to almost nothing.
    const QString bomb = path(QStringLiteral("bomb.tar.xz"));
    ASSERT_TRUE(writeArchive(
        bomb, {{"first.txt", "harmless"}, {"zeros.bin", {}, FixtureEntry::File, {}, 0644, -1, 16 << 20}},
        {"pax", "xz"}));
    // The compressed file must be smaller than 16 MiB / 1000 for the ratio to exceed 1000.
    ASSERT_LT(QFileInfo(bomb).size() * 1000, 16 << 20);
    QString out = target(QStringLiteral("bomb"));
    ExtractReport report = extractArchive({bomb, NameEncoding::Auto, out}, prompts);
    EXPECT_TRUE(report.stopped.contains(QStringLiteral("1000 倍"))) << report.stopped.toStdString();
    // Nothing may remain, not even first.txt, which comes before the large entry.
    EXPECT_TRUE(tree(out).isEmpty());

    // The free space bounds it too.
    const QString small = path(QStringLiteral("small.zip"));
    ASSERT_TRUE(writeArchive(small, {{"a/", {}, FixtureEntry::Folder},
                                     {"a/one.bin", QByteArray(3000, '1')},
                                     {"a/two.bin", QByteArray(3000, '2')}}));
    out = target(QStringLiteral("space"));
    // The two files hold 6000 bytes, and 4000 is the second value of the last argument. The stop
    // message must mention free space.
    report = extractArchive({small, NameEncoding::Auto, out}, prompts, nullptr, {}, {1000, 4000});
    EXPECT_TRUE(report.stopped.contains(QStringLiteral("剩余空间"))) << report.stopped.toStdString();
    EXPECT_TRUE(tree(out).isEmpty());

    // A header that claims 4 GiB with a few bytes behind it.
    const QString claim = path(QStringLiteral("claim.tar"));
    ASSERT_TRUE(writeArchive(claim, {{"huge.bin", "tiny"}}, {"ustar"}));
    QByteArray tar = pw::testing::readBytes(claim);
    // ustar stores an entry's size as 11 octal digits and a NUL at offset 124. Octal 40000000000
    // is 4 × 8^10, which is 4 GiB.
    tar.replace(124, 12, QByteArray("40000000000") + '\0');
    // The header checksum at offset 148 is the sum of all 512 header bytes, counted with its own 8
    // bytes as spaces.
    tar.replace(148, 8, QByteArray(8, ' '));
    int sum = 0;
    for (int i = 0; i < 512; ++i)
        sum += static_cast<unsigned char>(tar[i]);
    // The checksum is written as six octal digits, a NUL and a space, so the edited header stays
    // valid and the reader sees the claimed size.
    tar.replace(148, 8, QByteArray::number(sum, 8).rightJustified(6, '0') + '\0' + ' ');
    pw::testing::writeBytes(claim, tar);
    ASSERT_EQ(listArchive(claim).entries.at(0).size, std::int64_t(4) << 30);
    out = target(QStringLiteral("claim"));
    report = extractArchive({claim, NameEncoding::Auto, out}, prompts);
    EXPECT_FALSE(report.stopped.isEmpty());
    EXPECT_TRUE(tree(out).isEmpty());
}

TEST_F(ArchiveTest, CutArchivesListWhatTheyCanAndNeverHang) {
    const QString zip = path(QStringLiteral("whole.zip"));
    ASSERT_TRUE(writeArchive(zip, {{"one.txt", "first entry"}, {"two.txt", QByteArray(300, 't')}}));
    const QString tgz = path(QStringLiteral("whole.tar.gz"));
    ASSERT_TRUE(
        writeArchive(tgz, {{"one.txt", "first entry"}, {"two.txt", QByteArray(3000, 't')}}, {"pax", "gzip"}));
    for (const QString& whole : {zip, tgz}) {
        const QByteArray bytes = pw::testing::readBytes(whole);
        const QString cut = whole + QStringLiteral(".cut");
        // Every prefix of the file up to 200 bytes, starting from an empty file.
        for (int length = 0; length <= 200 && length < bytes.size(); ++length) {
            SCOPED_TRACE(length);
            QFile::remove(cut);
            pw::testing::writeBytes(cut, bytes.left(length));
            const ArchiveListing listing = listArchive(cut);
            // A cut listing may be incomplete. If it claims to be complete, it must not show more
            // than the two entries written.
            EXPECT_TRUE(!listing.complete || listing.entries.size() <= 2);
            if (!listing.complete) {
                EXPECT_FALSE(listing.stopReason.isEmpty());
            }
            const QString out = target(QStringLiteral("cut"));
            const ExtractReport report = extractArchive({cut, NameEncoding::Auto, out}, prompts);
            // No name containing ".part" may be left behind, whatever the extraction reported.
            for (const QString& name : tree(out))
                EXPECT_FALSE(name.contains(QStringLiteral(".part"))) << name.toStdString();
            QDir(out).removeRecursively();
        }
    }
    // An archive cut inside its second entry lists the first and says where it stops.
    QByteArray noise(100000, '\0');
    QRandomGenerator random(38);
    // 25000 random 32-bit words fill all 100000 bytes. Random data does not compress, so half of
    // the gzip file ends partway through the four entries.
    random.fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
    const QString full = path(QStringLiteral("noise.tar.gz"));
    ASSERT_TRUE(writeArchive(full, {{"1.bin", noise}, {"2.bin", noise}, {"3.bin", noise}, {"4.bin", noise}},
                             {"pax", "gzip"}));
    const QByteArray bytes = pw::testing::readBytes(full);
    const QString half = path(QStringLiteral("half.tar.gz"));
    pw::testing::writeBytes(half, bytes.left(bytes.size() / 2));
    const ArchiveListing listing = listArchive(half);
    EXPECT_FALSE(listing.complete);
    EXPECT_GE(listing.entries.size(), 1u);
    EXPECT_LT(listing.entries.size(), 4u);
    EXPECT_TRUE(listing.stopReason.contains(QStringLiteral("停止"))) << listing.stopReason.toStdString();
}

TEST_F(ArchiveTest, DeepPathsAndNulNamesAreRefused) {
    QByteArray deep;
    for (int i = 0; i < 100000; ++i)
        deep += "d/";
    deep += "f.txt";
    const QString tar = path(QStringLiteral("deep.tar"));
    ASSERT_TRUE(writeArchive(tar, {{deep, "deep"}, {"ok.txt", "ok"}}, {"pax"}));
    // The path of 200005 bytes is listed but refused at extraction, while ok.txt still comes out.
    const ArchiveListing listing = listArchive(tar);
    ASSERT_EQ(listing.entries.size(), 2u);
    QString out = target(QStringLiteral("deep"));
    ExtractReport report = extractArchive({tar, NameEncoding::Auto, out}, prompts);
    EXPECT_EQ(report.refused.size(), 1);
    EXPECT_EQ(tree(out), QStringList{"ok.txt"});

    // A zip name with a NUL inside: the part past it must not be silently dropped.
    const QString zip = path(QStringLiteral("nul.zip"));
    ASSERT_TRUE(writeArchive(zip, {{"evil.txtXsafe.txt", "x"}}));
    QByteArray bytes = pw::testing::readBytes(zip);
    // "evil.txt" is 8 bytes long, so at + 8 is the X. Every copy of the name in the file, such as
    // the local header and the central directory, gets the NUL.
    for (qsizetype at = bytes.indexOf("evil.txtX"); at >= 0; at = bytes.indexOf("evil.txtX", at + 1))
        bytes[at + 8] = '\0';
    pw::testing::writeBytes(zip, bytes);
    out = target(QStringLiteral("nul"));
    report = extractArchive({zip, NameEncoding::Auto, out}, prompts);
    EXPECT_EQ(report.refused.size(), 1) << report.stopped.toStdString();
    EXPECT_TRUE(tree(out).isEmpty());
}

TEST_F(ArchiveTest, CheckReportsDamagedEntries) {
    const QString zip = path(QStringLiteral("check.zip"));
    // Storing without compression keeps the run of 'b' bytes verbatim in the file, so one byte in
    // it can be changed.
    ASSERT_TRUE(writeArchive(zip, {{"good.txt", QByteArray(2000, 'g')}, {"bad.txt", QByteArray(2000, 'b')}},
                             {"zip", "none", "zip:compression=store"}));
    ArchiveCheck check = checkArchive(zip, prompts);
    EXPECT_TRUE(check.ok());
    EXPECT_EQ(check.entries, 2);
    QByteArray bytes = pw::testing::readBytes(zip);
    const qsizetype at = bytes.indexOf(QByteArray(2000, 'b'));
    ASSERT_GT(at, 0);
    // Changes one byte in the middle of bad.txt's data and leaves the headers and good.txt
    // untouched.
    bytes[at + 1000] = 'X';
    pw::testing::writeBytes(zip, bytes);
    check = checkArchive(zip, prompts);
    ASSERT_EQ(check.damaged.size(), 1);
    EXPECT_TRUE(check.damaged[0].startsWith(QStringLiteral("bad.txt: ")));
}

} // namespace

namespace {

// Random damage to archives of every writable format: the reader and the unpacker must end
// with entries or a reason, never crash, hang or write outside their folder.
TEST_F(ArchiveTest, RandomDamageIsSurvived) {
    struct Format {
        const char* file;
        FixtureFormat format;
    };
    const Format formats[] = {{"f.zip", {"zip"}},          {"f.7z", {"7zip"}},
                              {"f.tar.xz", {"pax", "xz"}}, {"f.tar.gz", {"pax", "gzip"}},
                              {"f.iso", {"iso9660"}},      {"f.cpio", {"cpio"}}};
    const std::vector<FixtureEntry> entries = {{"a/", {}, FixtureEntry::Folder},
                                               {"a/b.txt", QByteArray(3000, 'b')},
                                               {"a/link", {}, FixtureEntry::SymLink, "b.txt"},
                                               {"c.bin", QByteArray(500, 'c')}};
    // The fixed seed makes every damaged file the same on each run.
    QRandomGenerator random(2026);
    const QString out = target(QStringLiteral("fuzz/out"));
    for (const Format& f : formats) {
        SCOPED_TRACE(f.file);
        const QString file = path(QString::fromLatin1(f.file));
        ASSERT_TRUE(writeArchive(file, entries, f.format));
        const QByteArray whole = pw::testing::readBytes(file);
        for (int round = 0; round < 60; ++round) {
            QByteArray bytes = whole;
            // Each round overwrites 1 to 8 random bytes, and every fifth round also truncates the
            // file at a random length.
            const int flips = 1 + int(random.bounded(8));
            for (int i = 0; i < flips; ++i)
                bytes[qsizetype(random.bounded(quint32(bytes.size())))] = char(random.bounded(256));
            if (round % 5 == 0)
                bytes.truncate(qsizetype(random.bounded(quint32(bytes.size()))));
            const QString damaged = path(QStringLiteral("damaged-") + QString::fromLatin1(f.file));
            QFile::remove(damaged);
            pw::testing::writeBytes(damaged, bytes);
            const ArchiveListing listing = listArchive(damaged);
            // Only the listing is checked directly; the extract and check calls below need only
            // return.
            EXPECT_TRUE(listing.complete || !listing.stopReason.isEmpty());
            extractArchive({damaged, NameEncoding::Auto, out}, prompts);
            checkArchive(damaged, prompts);
            // The shared output folder is emptied and recreated each round, so nothing carries
            // over from one round to the next.
            QDir(out).removeRecursively();
            QDir().mkpath(out);
        }
    }
    // Only the empty out folder may exist under fuzz. Anything else would have been written
    // outside the target.
    EXPECT_EQ(tree(path(QStringLiteral("fuzz"))), QStringList{"out/"});
}

} // namespace
