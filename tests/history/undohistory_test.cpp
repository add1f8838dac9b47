// The undo history's file and its undo, on the real file system: do, undo and the tree byte
// for byte as before; undo after a restart; kill -9 in the middle of long commands; history
// files that are cut short, garbage, a FIFO or huge.
#include "common/filenames.h"
#include "common/systemerrors.h"
#include "compressedfixtures.h"
#include "core/platform/filesystem.h"
#include "core/platform/trash.h"
#include "core/platform/trashcontents.h"
#include "fileops/attributecommands.h"
#include "history/undo.h"
#include "history/undohistory.h"
#include "rename/nameencoding.h"
#include "rename/renamebatch.h"
#include "support/bytenames.h"
#include "support/recordingprogressbox.h"
#include "support/scriptedprompts.h"
#include "support/testfiles.h"
#include "tools/fileexpansion.h"
#include "tools/html/htmltools.h"
#include "treesnapshot.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace pw;
using namespace pw::history;
using pw::testing::treeSnapshot;

namespace {

// Turns hex text into the bytes it spells, so names that are not valid UTF-8 can be written
// exactly; "d6d0cec4" gives four bytes.
QByteArray gbk(const char* hex) {
    return QByteArray::fromHex(hex);
}

// Creates or truncates the file, then sets its mode with chmod, because open's mode is masked by
// the umask and ignored for a file that already exists. That way 0444 or 0600 end up exact. A
// failed ASSERT here returns only from this helper, not from the test.
void writeFile(const QByteArray& path, const QByteArray& data, mode_t mode = 0644) {
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    ASSERT_GE(fd, 0) << path.constData();
    ASSERT_EQ(::write(fd, data.constData(), size_t(data.size())), data.size());
    ::close(fd);
    ::chmod(path.constData(), mode);
}

// Each test gets one temporary folder holding work, the history file and the trash folder side by
// side, so snapshots of work never include the history or the trash.
class UndoHistoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        root = common::bytesFromName(dir.path());
        work = root + "/work";
        ::mkdir(work.constData(), 0755);
        historyFile = dir.filePath(QStringLiteral("UndoHistory.txt"));
        trash = dir.filePath(QStringLiteral("Trash"));
        // XDG_DATA_HOME points at the temporary folder, so anything resolved from that variable
        // stays inside it.
        qputenv("XDG_DATA_HOME", root);
    }
    // Removes the tree by raw names before the QTemporaryDir member is destroyed.
    void TearDown() override { pw::testing::removeByteTree(root); }
    // Every call builds a new UndoHistory over the same file, which is how the tests stand for a
    // restart; the lines it logs collect in logged.
    std::unique_ptr<UndoHistory> open() {
        return std::make_unique<UndoHistory>(historyFile, [this](const QString& line) { logged << line; });
    }
    // Keeps at most count ids from the front of undoableCommands' list and undoes them on the real
    // file system with the test trash. With three undoable commands and count 2, only the first
    // two are passed.
    UndoReport undoNewest(UndoHistory& h, int count = 1) {
        std::vector<qint64> ids = undoableCommands(h);
        ids.resize(std::min<size_t>(ids.size(), size_t(count)));
        return undoCommands(h, ids, platform::systemFileSystem(), trash);
    }
    // Joins a raw relative name onto work and turns it into a QString path, so names in GBK bytes
    // survive into the API.
    QString p(const QByteArray& rel) const { return common::nameFromBytes(work + '/' + rel); }

    QTemporaryDir dir;
    QByteArray root, work;
    QString historyFile, trash;
    QStringList logged;
    // Read by the attribute-page case through the captured this. The loop points it at each newly
    // opened history, since resetting the old one destroys it.
    UndoHistory* r_history = nullptr; // the history a hook records into as the active one
};

} // namespace

TEST(UndoHistoryFormat, NamesKeepTheirExactBytesAndStayReadable) {
    // Escaping keeps readable UTF-8 and percent-encodes the rest. A lone "-" becomes %2D while the
    // empty name is written as "-", so the two never collide, and every case must unescape back to
    // its bytes with ok set.
    const struct {
        QByteArray bytes;
        QByteArray field;
    } cases[] = {
        {"/a/plain.txt", "/a/plain.txt"},
        {"/a/中文 名.txt", "/a/中文%20名.txt"},
        {"/a/" + gbk("d6d0cec4") + ".txt", "/a/%D6%D0%CE%C4.txt"},
        {"/a/100%\tx\ny\r", "/a/100%25%09x%0Ay%0D"},
        {"-", "%2D"},
        {"", "-"},
        {gbk("eda080") + gbk("c0af"), "%ED%A0%80%C0%AF"}, // a surrogate and an overlong form are not UTF-8
    };
    for (const auto& c : cases) {
        EXPECT_EQ(escapedField(c.bytes), c.field) << c.bytes.toHex().constData();
        bool ok = false;
        EXPECT_EQ(unescapedField(c.field, &ok), c.bytes);
        EXPECT_TRUE(ok);
    }
    // ok starts true, so the check proves that unescapedField clears it for the cut-off escape
    // "%4".
    bool ok = true;
    unescapedField("bad%4", &ok);
    EXPECT_FALSE(ok);
}

// Each kind of step, done and undone: the tree is byte-exact as before, and the command can be
// done again afterwards.
TEST_F(UndoHistoryTest, EachKindOfStepIsUndoneAndTheTreeIsAsBefore) {
    auto& fs = platform::systemFileSystem();
    const QByteArray g = gbk("d6d0cec4"); // 中文 in GBK
    ::mkdir((work + "/src").constData(), 0755);
    ::mkdir((work + "/dst").constData(), 0700);
    ::mkdir((work + "/src/" + g + "dir").constData(), 0750);
    // The files and folders carry different modes, from 0444 to 0750, and the snapshot records
    // each mode, so an undo that restored content but not permissions would fail the compare.
    writeFile(work + "/src/" + g + ".txt", "gbk-content", 0600);
    writeFile(work + "/src/" + g + "dir/in.bin", QByteArray("\0\1\2", 3), 0640);
    writeFile(work + "/src/plain.txt", "plain", 0444);
    writeFile(work + "/src/b.txt", "B", 0644);
    writeFile(work + "/src/c.txt", "C", 0644);

    // The cases run in order on one shared tree: each undo must leave it exactly as before,
    // because the next case starts from it.
    const struct Case {
        const char* name;
        std::function<void(CommandRecord&)> run;
    } cases[] = {
        {"move file and folder",
         [&](CommandRecord& r) {
             // recordedRename performs the move itself and records it into r, unlike the cases
             // below that call begin and done around their own work.
             recordedRename(fs, &r, p("src/" + g + ".txt"), p("dst/" + g + ".txt"), StepKind::Move);
             recordedRename(fs, &r, p("src/" + g + "dir"), p("dst/" + g + "dir"), StepKind::Move);
         }},
        {"copy file",
         [&](CommandRecord& r) {
             // begin is written before the copy and done only after it succeeds, so a failed copy
             // leaves a begun step without its done.
             const int s = r.begin(StepKind::Copy, p("src/plain.txt"), p("dst/plain.txt"));
             ASSERT_TRUE(fs.copyFile(p("src/plain.txt"), p("dst/plain.txt"), false));
             r.done(s);
         }},
        {"copy folder",
         [&](CommandRecord& r) {
             const int s = r.begin(StepKind::Copy, p("src/" + g + "dir"), p("dst/copy"));
             ASSERT_TRUE(fs.copyFolder(p("src/" + g + "dir"), p("dst/copy"), false));
             r.done(s);
         }},
        {"new folder",
         [&](CommandRecord& r) {
             // A Make step has no source, so an empty path is passed.
             const int s = r.begin(StepKind::Make, {}, p("dst/新建文件夹"));
             ASSERT_TRUE(fs.makeFolder(p("dst/新建文件夹")));
             r.done(s);
         }},
        {"link",
         [&](CommandRecord& r) {
             const int s = r.begin(StepKind::Link, p("src/b.txt"), p("dst/b.txt"));
             ASSERT_EQ(::symlink((work + "/src/b.txt").constData(), (work + "/dst/b.txt").constData()), 0);
             r.done(s);
         }},
        {"trash",
         [&](CommandRecord& r) {
             platform::TrashBin bin(trash, fs);
             for (const char* name : {"src/b.txt", "src/c.txt"}) {
                 // A Trash step has no known destination when begun; where the bin put the file
                 // comes back through at and is handed to done.
                 const int s = r.begin(StepKind::Trash, p(name), {});
                 QString at;
                 ASSERT_TRUE(bin.moveToTrash(p(name), &at));
                 r.done(s, at);
             }
         }},
        {"rename swap and chain",
         [&](CommandRecord& r) {
             // A swap of b.txt and c.txt plus a rename of plain.txt, recorded into r. In the swap
             // each target is held by the other file, yet all three must complete.
             const rename::BatchResult result = rename::runRenames(
                 fs, p("src"), {{"b.txt", "c.txt"}, {"c.txt", "b.txt"}, {"plain.txt", "d.txt"}}, {}, nullptr,
                 &r);
             ASSERT_EQ(result.completed.size(), 3u);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = treeSnapshot(work);
        auto h = open();
        {
            CommandRecord record(QString::fromUtf8(c.name), h.get());
            c.run(record);
        }
        const auto after = treeSnapshot(work);
        // Kept without times because the second run below makes new modification times; names,
        // modes and data must still match.
        const auto afterNames = treeSnapshot(work, false);
        ASSERT_NE(after, before);
        // Undone by a history read anew, as after a restart.
        h.reset();
        auto again = open();
        const std::vector<HistoryCommand> commands = again->commands();
        ASSERT_FALSE(commands.empty());
        EXPECT_EQ(commands.back().stateText(), QStringLiteral("完成"));
        const UndoReport report = undoNewest(*again);
        EXPECT_TRUE(report.skipped.isEmpty()) << report.skipped.join('\n').toStdString();
        EXPECT_EQ(treeSnapshot(work), before);
        EXPECT_EQ(again->commands().back().stateText(), QStringLiteral("已撤销"));
        // Done again after its undo.
        {
            CommandRecord record(QString::fromUtf8(c.name), again.get());
            c.run(record);
        }
        // Doing the command again after its undo gives the same tree apart from times, so the undo
        // left every source where the command expects it.
        EXPECT_EQ(treeSnapshot(work, false), afterNames);
        // That second run is undone as well, and the tree is then compared with times again.
        EXPECT_TRUE(undoNewest(*again).skipped.isEmpty());
        EXPECT_EQ(treeSnapshot(work), before);
    }
}

// The commands recorded through their own hooks: each is one entry, undone byte-exact (the
// trash's info files by content: a trash keeps no time of them), and done again after.
TEST_F(UndoHistoryTest, RestoresAndSingleRenamesAreUndoneAndTheTreeIsAsBefore) {
    auto& fs = platform::systemFileSystem();
    const QByteArray g = gbk("d6d0cec4"); // 中文 in GBK
    const QByteArray trashBytes = common::bytesFromName(trash);
    pw::testing::ScriptedPrompts prompts;
    pw::testing::RecordingProgressBox box;
    // The attribute page's dependencies: the real file system, scripted answers for its name
    // prompt, a log that drops its lines and a progress box that records.
    const fileops::AttributeSeams seams{fs, prompts, [](const QString&, core::LogKind) {}, box};
    // Lists the test trash sorted by name, so the restores happen in the same order on every run.
    const auto trashed = [&] {
        std::vector<platform::TrashItem> items =
            platform::listTrash({platform::TrashPlace{trash, {}}}, fs).items;
        std::sort(items.begin(), items.end(),
                  [](const platform::TrashItem& a, const platform::TrashItem& b) { return a.name < b.name; });
        return items;
    };

    const struct Case {
        const char* name;
        std::function<void()> prepare;
        std::function<void(CommandRecord&)> run;
    } cases[] = {
        {"restore from the trash, one under another name",
         [&] {
             writeFile(work + "/" + g + ".txt", "gbk-content", 0600);
             writeFile(work + "/taken.txt", "first", 0644);
             platform::TrashBin bin(trash, fs);
             ASSERT_TRUE(bin.moveToTrash(p(g + ".txt")));
             ASSERT_TRUE(bin.moveToTrash(p("taken.txt")));
             // A new taken.txt fills the name its trashed namesake came from, so that restore is
             // expected to report NameTaken and is tried again under taken (2).txt, both inside
             // the same record.
             writeFile(work + "/taken.txt", "second", 0644);
         },
         [&](CommandRecord& r) {
             const std::vector<platform::TrashItem> items = trashed();
             ASSERT_EQ(items.size(), 2u);
             for (const platform::TrashItem& item : items) {
                 platform::RestoreOutcome outcome = recordedRestore(&r, item, fs);
                 if (outcome.result == platform::RestoreResult::NameTaken)
                     outcome = recordedRestore(&r, item, fs, QStringLiteral("taken (2).txt"));
                 ASSERT_EQ(outcome.result, platform::RestoreResult::Restored) << outcome.reason.toStdString();
             }
         }},
        {"rename on the attribute page", [&] { writeFile(work + "/" + g + "-old.txt", "old", 0640); },
         [&](CommandRecord&) {
             prompts.inputAnswers = {QStringLiteral("新名字.txt")};
             setActiveHistory(r_history);
             const std::optional<QString> renamed =
                 fileops::renameCurrentFile({common::nameFromBytes(work),
                                             common::nameFromBytes(g + "-old.txt"),
                                             {common::nameFromBytes(g + "-old.txt")}},
                                            seams);
             setActiveHistory(nullptr);
             ASSERT_EQ(renamed, std::optional<QString>(QStringLiteral("新名字.txt")));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Work and the trash are emptied for each case, since the trash's contents are compared
        // before and after.
        pw::testing::removeByteTree(work);
        pw::testing::removeByteTree(trashBytes);
        ::mkdir(work.constData(), 0755);
        c.prepare();
        const auto before = treeSnapshot(work);
        const auto trashBefore = treeSnapshot(trashBytes, false);
        auto h = open();
        r_history = h.get();
        {
            CommandRecord record(QString::fromUtf8(c.name), h.get());
            c.run(record);
        }
        const auto after = treeSnapshot(work, false);
        ASSERT_NE(treeSnapshot(work), before);
        h.reset();
        auto again = open();
        r_history = again.get();
        ASSERT_FALSE(again->commands().empty());
        EXPECT_EQ(again->commands().back().stateText(), QStringLiteral("完成"));
        EXPECT_EQ(again->commands().size(), 1u);
        const UndoReport report = undoNewest(*again);
        EXPECT_TRUE(report.skipped.isEmpty()) << report.skipped.join('\n').toStdString();
        EXPECT_EQ(treeSnapshot(work), before);
        // The undo also puts back what a restore took out of the trash, so the trash, compared
        // without times, matches its state before the command.
        EXPECT_EQ(treeSnapshot(trashBytes, false), trashBefore);
        EXPECT_EQ(again->commands().back().stateText(), QStringLiteral("已撤销"));
        {
            CommandRecord record(QString::fromUtf8(c.name), again.get());
            c.run(record);
        }
        EXPECT_EQ(treeSnapshot(work, false), after);
        EXPECT_TRUE(undoNewest(*again).skipped.isEmpty());
        EXPECT_EQ(treeSnapshot(work), before);
        EXPECT_EQ(treeSnapshot(trashBytes, false), trashBefore);
        // The history is closed and its file deleted, so the next case starts from an empty
        // history and its one-command check holds.
        again.reset();
        ::unlink(common::bytesFromName(historyFile).constData());
    }
}

// What was restored and changed since stays where it is; a name taken in the trash meanwhile
// is not replaced.
TEST_F(UndoHistoryTest, ARestoreChangedSinceStaysOutOfTheTrash) {
    auto& fs = platform::systemFileSystem();
    writeFile(work + "/a.txt", "A");
    platform::TrashBin bin(trash, fs);
    ASSERT_TRUE(bin.moveToTrash(p("a.txt")));
    auto h = open();
    {
        CommandRecord record(QStringLiteral("还原"), h.get());
        const std::vector<platform::TrashItem> items =
            platform::listTrash({platform::TrashPlace{trash, {}}}, fs).items;
        ASSERT_EQ(items.size(), 1u);
        ASSERT_EQ(recordedRestore(&record, items[0], fs).result, platform::RestoreResult::Restored);
    }
    ::unlink((work + "/a.txt").constData());
    writeFile(work + "/a.txt", "another");
    const UndoReport report = undoNewest(*h);
    ASSERT_EQ(report.skipped.size(), 1);
    QFile kept(p("a.txt"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "another");
    EXPECT_TRUE(platform::listTrash({platform::TrashPlace{trash, {}}}, fs).items.empty());
}

// The tools that make new files: each run is one entry; its undo moves what it made to the
// trash, and one that replaced a file is left alone with its reason.
TEST_F(UndoHistoryTest, ToolOutputsGoToTheTrashOnUndo) {
    const QByteArray g = gbk("d6d0cec4"); // 中文 in GBK
    writeFile(work + "/" + g + ".txt", "line one\r\nline two\r\n", 0644);
    writeFile(work + "/page.htm", "<p>hello</p>\r\n<b>world</b>\r\n", 0644);
    // An input for expandFile, built by the compressed-fixture helper from 5000 bytes of 'z'.
    writeFile(work + "/in.dl_", pw::testing::szddFile(QByteArray(5000, 'z')), 0644);
    const struct Case {
        const char* name;
        QByteArray target;
        std::function<bool()> run;
    } cases[] = {
        {"text to html", g + ".htm",
         [&] {
             tools::TextToHtmlParams params;
             params.source = p(g + ".txt");
             params.target = p(g + ".htm");
             return tools::textToHtml(params).ok;
         }},
        {"html to text", g + "-page.txt",
         [&] { return tools::htmlToText(p("page.htm"), p(g + "-page.txt")).ok; }},
        {"file expansion", g + ".dll",
         [&] {
             return tools::expandFile(p("in.dl_"), p(g + ".dll"), nullptr, tools::ExpandIsolation::InProcess)
                 .ok;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = treeSnapshot(work);
        auto h = open();
        // The tools take no record; they record into the active history, so h is made active only
        // for the run.
        setActiveHistory(h.get());
        ASSERT_TRUE(c.run());
        setActiveHistory(nullptr);
        const auto after = treeSnapshot(work);
        ASSERT_NE(after, before);
        h.reset();
        auto again = open();
        ASSERT_FALSE(again->commands().empty());
        EXPECT_EQ(again->commands().back().steps.size(), 1u);
        EXPECT_EQ(again->commands().back().stateText(), QStringLiteral("完成"));
        EXPECT_TRUE(undoNewest(*again).skipped.isEmpty());
        EXPECT_EQ(treeSnapshot(work), before);
        // In the trash, whole: nothing was deleted.
        struct stat st {};
        // The undone output is found in the trash's files folder under its own name.
        EXPECT_EQ(::lstat((common::bytesFromName(trash) + "/files/" + c.target).constData(), &st), 0);
        // Made again over a file of the user's: its undo leaves that alone.
        writeFile(work + "/" + c.target, "the user's own", 0600);
        setActiveHistory(again.get());
        ASSERT_TRUE(c.run());
        setActiveHistory(nullptr);
        const auto replaced = treeSnapshot(work);
        const UndoReport report = undoNewest(*again);
        EXPECT_EQ(report.skipped.size(), 1);
        EXPECT_EQ(treeSnapshot(work), replaced);
        ::unlink((work + "/" + c.target).constData());
        ::unlink(common::bytesFromName(historyFile).constData());
    }
}

// A file copy's D line waits a moment: one a kill cut off is known by its source's size and
// time, and goes to the trash on undo; a file someone else put at that name stays.
TEST_F(UndoHistoryTest, ACopyCutOffBeforeItsDoneLineIsKnownByItsSource) {
    auto& fs = platform::systemFileSystem();
    writeFile(work + "/a.txt", "AAAA");
    writeFile(work + "/b.txt", "BBBB");
    ::mkdir((work + "/dst").constData(), 0755);
    const auto before = treeSnapshot(work);
    {
        auto h = open();
        CommandRecord record(QStringLiteral("复制"), h.get());
        // Begun and copied but never given done, as if killed just before the done line.
        record.begin(StepKind::Copy, p("a.txt"), p("dst/a.txt"));
        ASSERT_TRUE(fs.copyFile(p("a.txt"), p("dst/a.txt"), false));
        // Begun, then the history is closed before any copy starts, so b's step has neither copy
        // nor done.
        record.begin(StepKind::Copy, p("b.txt"), p("dst/b.txt"));
    }
    // Not the copy: written by someone else after the kill, with the same size.
    writeFile(work + "/dst/b.txt", "bbbb");
    auto again = open();
    EXPECT_EQ(again->commands().back().stateText(), QStringLiteral("未完成"));
    const UndoReport report = undoNewest(*again);
    ASSERT_EQ(report.skipped.size(), 1);
    EXPECT_TRUE(report.skipped.front().contains(QStringLiteral("b.txt")))
        << report.skipped.front().toStdString();
    ::unlink((work + "/dst/b.txt").constData());
    // With the stranger's file gone, the tree matches the tree before, so a.txt's cut-off copy
    // left dst.
    EXPECT_EQ(treeSnapshot(work), before);
}

TEST_F(UndoHistoryTest, WhatChangedSinceIsSkippedWithItsReasonAndKeptForLater) {
    auto& fs = platform::systemFileSystem();
    writeFile(work + "/a.txt", "A");
    writeFile(work + "/b.txt", "B");
    auto h = open();
    {
        CommandRecord r(QStringLiteral("复制"), h.get());
        // One command of two copy steps: a.txt to a.copy and b.txt to b.copy.
        for (const char* n : {"a", "b"}) {
            const QString from = p(QByteArray(n) + ".txt"), to = p(QByteArray(n) + ".copy");
            const int s = r.begin(StepKind::Copy, from, to);
            ASSERT_TRUE(fs.copyFile(from, to, false));
            r.done(s);
        }
    }
    {
        CommandRecord r(QStringLiteral("移动"), h.get());
        recordedRename(fs, &r, p("a.txt"), p("moved.txt"), StepKind::Move);
    }
    // The copy of b changed; the old name of the moved file is taken.
    writeFile(work + "/b.copy", "changed by the user");
    writeFile(work + "/a.txt", "a new file under the old name");
    // Count 2 covers both the move command and the copy command.
    const UndoReport report = undoNewest(*h, 2);
    EXPECT_EQ(report.undone, 1); // only a.copy went to the trash
    ASSERT_EQ(report.skipped.size(), 2);
    // The move cannot go back because a.txt now exists, so its reason carries the system's EEXIST
    // text; the changed b.copy gives the second reason.
    EXPECT_TRUE(report.skipped[0].contains(QStringLiteral("moved.txt → ")))
        << report.skipped[0].toStdString();
    EXPECT_TRUE(report.skipped[0].contains(common::systemErrorText(EEXIST)))
        << report.skipped[0].toStdString();
    EXPECT_TRUE(report.skipped[1].contains(QStringLiteral("此后已被改动或替换")));
    // Nothing was overwritten or deleted.
    EXPECT_EQ(pw::testing::readBytes(p("a.txt")), "a new file under the old name");
    EXPECT_EQ(pw::testing::readBytes(p("moved.txt")), "A");
    EXPECT_EQ(pw::testing::readBytes(p("b.copy")), "changed by the user");
    EXPECT_FALSE(QFile::exists(p("a.copy")));
    // Still in the history, undone once the name is free.
    ::unlink((work + "/a.txt").constData());
    // Once a.txt is free, the move goes back and counts as the one undone; b.copy is still
    // changed, so only the move counts.
    const UndoReport later = undoNewest(*h, 2);
    EXPECT_EQ(later.undone, 1);
    EXPECT_EQ(pw::testing::readBytes(p("a.txt")), "A");
}

TEST_F(UndoHistoryTest, KeepsTheLastHundredCommandsWhole) {
    auto h = open();
    // Makes 130 commands of one Make step each. done is given straight away and nothing is made on
    // disk, since only the history is looked at.
    for (int i = 0; i < 130; ++i) {
        CommandRecord r(QStringLiteral("命令 %1").arg(i), h.get());
        r.done(r.begin(StepKind::Make, {}, p("x" + QByteArray::number(i))));
    }
    h.reset();
    auto again = open();
    again->beginCommand(QStringLiteral("再一个")); // the rewrite comes with the next command
    again.reset();
    auto third = open();
    const std::vector<HistoryCommand> commands = third->commands();
    // At most kKeptCommands old commands plus the new one survive. The newest old one comes just
    // before the new one, and each kept command still has its one step.
    ASSERT_LE(commands.size(), size_t(UndoHistory::kKeptCommands) + 1);
    EXPECT_EQ(commands.back().title, QStringLiteral("再一个"));
    EXPECT_EQ(commands[commands.size() - 2].title, QStringLiteral("命令 129"));
    for (const HistoryCommand& c : commands)
        EXPECT_EQ(c.steps.size(), c.title == QStringLiteral("再一个") ? 0u : 1u);
}

TEST_F(UndoHistoryTest, HostileHistoryFilesAreReadSafelyAndBounded) {
    const QByteArray file = common::bytesFromName(historyFile);
    const QByteArray good = "C\t1\t1700000000\t%E5%A4%8D%E5%88%B6\n"
                            "I\t1\t1\tcopy\t/a\t/b\t-\n"
                            "D\t1\t1\t/b\t1:2:3:4\n"
                            "E\t1\n";
    // Each case gives the number of commands the history must find and whether it must log
    // anything. A line cut short at the end of the file is expected to pass without a log line.
    const struct Case {
        const char* name;
        std::function<void()> make;
        int commands;
        bool logs;
    } cases[] = {
        {"cut short in a line", [&] { writeFile(file, good + "C\t2\t17000"); }, 1, false},
        {"garbage",
         [&] { writeFile(file, "\x01\x02garbage\nC\tx\n" + good + "I\t9\t1\tcopy\t/a\t/b\t-\nD\t1\t7\n"); },
         1, true},
        {"long line", [&] { writeFile(file, good + QByteArray(200000, 'x') + "\n"); }, 1, true},
        {"fifo", [&] { ASSERT_EQ(::mkfifo(file.constData(), 0600), 0); }, 0, true},
        {"a link elsewhere", [&] { ASSERT_EQ(::symlink("/dev/zero", file.constData()), 0); }, 0, true},
        {"100 MB",
         [&] {
             const int fd = ::open(file.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
             ASSERT_GE(fd, 0);
             // A 100 MB file of zero bytes made by ftruncate, with a newline and good at its very
             // end. Reading must finish within 3 seconds and still find that one command.
             ASSERT_EQ(::ftruncate(fd, 100LL << 20), 0);
             const QByteArray tail = "\n" + good;
             ASSERT_EQ(::pwrite(fd, tail.constData(), size_t(tail.size()), (100LL << 20) - tail.size()),
                       tail.size());
             ::close(fd);
         },
         1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::unlink(file.constData());
        // Removes entries matching UndoHistory.txt.bad-* left by an earlier case; QDir::System
        // lets FIFOs and links match too.
        for (const QString& f :
             QDir(dir.path()).entryList({"UndoHistory.txt.bad-*"}, QDir::System | QDir::Files))
            QFile::remove(dir.filePath(f));
        c.make();
        logged.clear();
        QElapsedTimer timer;
        timer.start();
        auto h = open();
        EXPECT_LT(timer.elapsed(), 3000);
        EXPECT_EQ(int(h->commands().size()), c.commands);
        EXPECT_EQ(!logged.isEmpty(), c.logs) << logged.join('\n').toStdString();
        // Recording goes on in a sound file.
        {
            CommandRecord r(QStringLiteral("新建"), h.get());
            r.done(r.begin(StepKind::Make, {}, p("n")));
        }
        h.reset();
        struct stat st {};
        // Afterwards the path holds a regular file under 1 MiB, and reopening it finds one command
        // more, so recording did not go on in the FIFO, the link or the huge file.
        ASSERT_EQ(::lstat(file.constData(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_LT(st.st_size, 1 << 20);
        EXPECT_EQ(int(open()->commands().size()), c.commands + 1);
    }
}

namespace {

// A child that does the work and is killed at a moment; the parent then looks at the history.
template <typename Work> void killedAt(int delayUs, Work work) {
    // The child does the work and leaves with _exit, which skips the gtest and static teardown it
    // inherited through fork. The parent sleeps delayUs microseconds, kills the child with SIGKILL
    // and waits for it, so the checks that follow see the child gone.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        work();
        ::_exit(0);
    }
    ::usleep(useconds_t(delayUs));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
}

// Collects the names in a folder other than . and ..; a folder that cannot be opened gives an
// empty set.
QSet<QByteArray> namesIn(const QByteArray& folder) {
    QSet<QByteArray> names;
    DIR* d = ::opendir(folder.constData());
    while (dirent* e = d ? ::readdir(d) : nullptr)
        if (qstrcmp(e->d_name, ".") && qstrcmp(e->d_name, ".."))
            names.insert(e->d_name);
    if (d)
        ::closedir(d);
    return names;
}

} // namespace

// A batch that parked a file and moved it on from there, cut off after its last step: the
// planned step the parking stood in for never happened itself, so the undo takes every file
// back without a failure to report.
TEST_F(UndoHistoryTest, ABatchCutOffAfterItsParkedMovesIsUndoneWithoutFalseFailures) {
    const QByteArray src = work + "/src";
    ::mkdir(work.constData(), 0755);
    ::mkdir(src.constData(), 0755);
    for (int i = 0; i < 3; ++i)
        writeFile(src + "/r" + QByteArray::number(i), "file " + QByteArray::number(i));
    const auto before = treeSnapshot(work, false);
    {
        auto h = open();
        CommandRecord r(QStringLiteral("批量重命名"), h.get());
        // A three-name rotation: every new name is held by another file of the batch, so no move
        // can go straight to its target.
        const std::vector<rename::Move> rotation = {{"r0", "r1"}, {"r1", "r2"}, {"r2", "r0"}};
        const rename::BatchResult result = rename::runRenames(
            platform::systemFileSystem(), common::nameFromBytes(src), rotation, {}, nullptr, &r);
        ASSERT_EQ(result.completed.size(), 3u);
    }
    // As if killed before the end was written: no E line, nor the X lines written with it.
    QFile file(historyFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArrayList kept;
    // Drops every E and X line and writes the rest back unchanged, the state a kill between the
    // last step and the end would leave.
    for (const QByteArray& line : file.readAll().split('\n'))
        if (!line.startsWith("E\t") && !line.startsWith("X\t"))
            kept << line;
    file.close();
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(kept.join('\n'));
    file.close();

    auto h = open();
    ASSERT_EQ(h->commands().size(), 1u);
    EXPECT_EQ(h->commands()[0].stateText(), QStringLiteral("未完成"));
    const UndoReport report = undoNewest(*h);
    EXPECT_TRUE(report.skipped.isEmpty()) << report.skipped.join('\n').toStdString();
    EXPECT_EQ(treeSnapshot(work, false), before);
}

// A 10,000-file move, a 5,000-name conversion and a batch rename, each killed at ten moments:
// the history shows the command as 未完成, its undo brings every file back, none is lost or
// doubled.
TEST_F(UndoHistoryTest, KilledInTheMiddleEveryFileComesBack) {
    const QByteArray src = work + "/src", dst = work + "/dst";
    const struct Sweep {
        const char* name;
        int files;
        std::function<QByteArray(int)> nameOf;
        std::function<void(UndoHistory&)> work;
        // The kill moments: the conversion is over in about a tenth of a second here, after
        // about 10 ms of reading and planning; the move and the rename take seconds.
        int firstMomentUs;
        int momentStepUs;
    } sweeps[] = {
        {"move", 10000, [](int i) { return "f" + QByteArray::number(i); },
         [&](UndoHistory& h) {
             CommandRecord r(QStringLiteral("文件移动"), &h);
             auto& fs = platform::systemFileSystem();
             for (int i = 0; i < 10000; ++i) {
                 const QByteArray n = "f" + QByteArray::number(i);
                 recordedRename(fs, &r, common::nameFromBytes(src + '/' + n),
                                common::nameFromBytes(dst + '/' + n), StepKind::Move);
             }
         },
         3000, 20000},
        {"conversion", 5000, [](int i) { return gbk("d6d0cec4") + QByteArray::number(i); },
         [&](UndoHistory& h) {
             CommandRecord r(QStringLiteral("转换文件名编码"), &h);
             const QString folder = common::nameFromBytes(src);
             QStringList names;
             for (int i = 0; i < 5000; ++i)
                 names << common::nameFromBytes(gbk("d6d0cec4") + QByteArray::number(i));
             const std::vector<rename::NameConversion> rows = rename::planConversion(
                 rename::gatherEntries(folder, names, false), rename::NameEncoding::Gb18030);
             rename::RunHooks hooks;
             hooks.record = &r;
             rename::runConversion(platform::systemFileSystem(), rows, hooks);
         },
         12000, 9000},
        {"batch rename", 5000, [](int i) { return "r" + QByteArray::number(i); },
         [&](UndoHistory& h) {
             CommandRecord r(QStringLiteral("批量重命名"), &h);
             std::vector<rename::Move> moves;
             // A rotation: every new name is held by another file of the batch.
             for (int i = 0; i < 5000; ++i)
                 moves.push_back({"r" + QString::number(i), "r" + QString::number((i + 1) % 5000)});
             rename::runRenames(platform::systemFileSystem(), common::nameFromBytes(src), moves, {}, nullptr,
                                &r);
         },
         3000, 20000},
    };
    for (const Sweep& sweep : sweeps) {
        // Counts the moments whose command had no end. At least five of the ten must have none, so
        // the sweep really cuts work short.
        int cutShort = 0;
        // Made once per sweep: each undo must bring the tree back as it was for the next moment.
        pw::testing::removeByteTree(work);
        ::mkdir(work.constData(), 0755);
        ::mkdir(src.constData(), 0755);
        ::mkdir(dst.constData(), 0755);
        QSet<QByteArray> names;
        for (int i = 0; i < sweep.files; ++i) {
            const QByteArray n = sweep.nameOf(i);
            writeFile(src + '/' + n, n);
            names.insert(n);
        }
        const auto before = treeSnapshot(work, false);
        for (int moment = 0; moment < 10; ++moment) {
            SCOPED_TRACE(std::string(sweep.name) + " killed at moment " + std::to_string(moment));
            ::unlink(common::bytesFromName(historyFile).constData());
            // Moment n kills at firstMomentUs + n × momentStepUs: for the move that is 3,000 µs up
            // to 183,000 µs, and for the conversion 12,000 µs up to 93,000 µs.
            killedAt(sweep.firstMomentUs + moment * sweep.momentStepUs, [&] {
                // The child's history has no log callback; the parent reads the file afterwards
                // with its own.
                auto h = std::make_unique<UndoHistory>(historyFile);
                sweep.work(*h);
                ::raise(SIGKILL); // never a clean end, even when the work was quicker
            });
            auto h = open();
            const std::vector<HistoryCommand> commands = h->commands();
            if (commands.empty()) // killed before its first step
                continue;
            ASSERT_EQ(commands.size(), 1u);
            // A child quicker than its moment ended its command.
            EXPECT_EQ(commands[0].stateText(),
                      commands[0].ended ? QStringLiteral("完成") : QStringLiteral("未完成"));
            cutShort += commands[0].ended ? 0 : 1;
            const UndoReport report = undoNewest(*h);
            // Only the first five reasons are printed if any are skipped.
            EXPECT_TRUE(report.skipped.isEmpty()) << report.skipped.mid(0, 5).join('\n').toStdString();
            // After each undo, src holds every name again and dst is empty, so the next moment
            // starts from the tree made once above.
            ASSERT_EQ(namesIn(src), names);
            ASSERT_TRUE(namesIn(dst).isEmpty());
            ASSERT_EQ(treeSnapshot(work, false), before);
        }
        EXPECT_GE(cutShort, 5) << sweep.name;
    }
}
