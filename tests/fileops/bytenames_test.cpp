// Files whose names are bytes in no valid UTF-8 (GBK, Latin-1, broken sequences, every byte
// value) through the real file system and the real commands: each command finds the file by
// its exact bytes, and the bytes on disk are what they should be afterwards.
#include "common/filenames.h"
#include "core/jobs/job.h"
#include "core/logwriter.h"
#include "core/platform/posix/posixfilesystem.h"
#include "fileops/attributecommands.h"
#include "fileops/filecommands.h"
#include "fileops/filereports.h"
#include "fileops/newitems.h"
#include "support/bytenames.h"
#include "support/recordingprogressbox.h"
#include "support/scriptedprompts.h"
#include "support/testfiles.h"

#include <QDir>
#include <QMimeData>
#include <QTemporaryDir>

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

using namespace pw;
using common::bytesFromName;
using common::nameFromBytes;
using common::shownText;
using platform::joinPath;

namespace {

using Names = std::set<QByteArray>;

// The names in a folder, as the system holds them.
Names namesOn(const QString& folder) {
    Names names;
    // The folder is opened and read by its raw bytes through opendir and readdir, so each name
    // comes back exactly as stored, with no text conversion on the way; a folder that cannot be
    // opened yields an empty set, which makes the comparisons fail instead of the test crashing.
    DIR* dir = ::opendir(bytesFromName(folder).constData());
    if (!dir)
        return names;
    while (dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        // The dot entries are dropped so that each expected set lists only the real entries, for
        // example {bytes, "a.txt", "c.txt"} for a fresh src.
        if (name != "." && name != "..")
            names.insert(name);
    }
    ::closedir(dir);
    return names;
}

// Makes the file under its raw bytes with O_EXCL, so an existing entry of that name makes the open
// fail instead of being overwritten; an ASSERT here ends only this helper, and the test goes on.
void makeFile(const QString& folder, const QByteArray& name, const QByteArray& content) {
    const QByteArray path = bytesFromName(folder) + '/' + name;
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    // The path is printed in hex because its bytes need not be printable or valid UTF-8.
    ASSERT_GE(fd, 0) << "cannot make " << path.toHex().constData();
    ASSERT_EQ(::write(fd, content.constData(), size_t(content.size())), content.size());
    ::close(fd);
}

void makeFolder(const QString& folder, const QByteArray& name) {
    ASSERT_EQ(::mkdir((bytesFromName(folder) + '/' + name).constData(), 0755), 0);
}

// Reads through the path's bytes in 4096-byte chunks until read returns 0 at the end or -1 on
// error; a file that cannot be opened gives the text "<missing>", so an equality check against the
// expected content fails and shows why.
QByteArray contentOf(const QString& path) {
    QByteArray content;
    const int fd = ::open(bytesFromName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return "<missing>";
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        content.append(buffer, n);
    ::close(fd);
    return content;
}

// Uses lstat, so a link is described itself and not its target; the zero-initialised struct is
// returned unchanged when lstat fails, so the times then read as 0.
struct stat statOf(const QString& path) {
    struct stat st {};
    ::lstat(bytesFromName(path).constData(), &st);
    return st;
}

// What the file commands are handed by the window: the selection, the folders and the user.
class Host : public fileops::FileOpsHost {
public:
    // The log writes under installFolder/Log and the scratch file is installFolder/Temp/Del.del;
    // SetUp makes both before any command runs.
    Host(const QString& installFolder, platform::FileSystem& fs)
        : m_log(installFolder + QStringLiteral("/Log"), m_codePage, m_config), m_fs(fs),
          m_scratch(installFolder + QStringLiteral("/Temp/Del.del")) {
        // Logging is switched on because the delete, secure delete and trash tests read File.log
        // back.
        m_config.WriteLog = core::kTrue;
    }

    common::UserPrompts& prompts() override { return m_prompts; }
    core::ProgressBox& progressBox() override { return m_box; }
    const core::LogWriter& log() override { return m_log; }
    platform::FileSystem& fileSystem() override { return m_fs; }
    QString scratchFilePath() override { return m_scratch; }
    QStringList selectedPaths() override { return selected; }
    QString openFolder() override { return open; }
    QString highlightedFolder() override { return highlighted; }
    // Window actions with nothing to do here are left empty, so the commands can call them freely.
    void goUp() override {}
    void reopenOpenFolder() override {}
    void refreshLists() override {}
    core::JobQueue& jobs() override { return m_jobs; }
    // The clipboard is held in the host itself, so ClipboardCarriesTheBytes can read back what a
    // command put there.
    void setClipboardData(std::unique_ptr<QMimeData> data) override { m_clipboard = std::move(data); }
    const QMimeData* clipboardData() override { return m_clipboard.get(); }
    void clearClipboard() override { m_clipboard.reset(); }

    // The prompt script, progress record, job queue and selection are public so each test can
    // script answers, set the selection and read what was shown.
    pw::testing::ScriptedPrompts m_prompts;
    pw::testing::RecordingProgressBox m_box;
    core::JobQueue m_jobs;
    QStringList selected;
    QString open;
    QString highlighted;

private:
    // m_config and m_codePage are declared before m_log, so they are built before m_log's
    // initialiser is handed them; this order must be kept.
    core::AppConfig m_config = core::AppConfig::defaults();
    common::CodePage m_codePage = common::CodePage::utf8();
    core::LogWriter m_log;
    platform::FileSystem& m_fs;
    QString m_scratch;
    std::unique_ptr<QMimeData> m_clipboard;
};

// One test parameter: label gives the test its name and bytes is the name on disk; shown is the
// expected readable text, and an empty shown means the tests fall back to shownText of the name.
struct ByteName {
    const char* label;
    QByteArray bytes;
    QString shown; // how messages and logs name it
};

// Collects every byte from 'from' to 'to' inclusive except '/', which cannot stand in a name;
// byteRange(0x01, 0x7f) gives 126 bytes, because 127 values lose only the slash, and
// byteRange(0x80, 0xff) gives all 128.
QByteArray byteRange(int from, int to) {
    QByteArray bytes;
    for (int b = from; b <= to; ++b) {
        if (b != '/')
            bytes += char(b);
    }
    return bytes;
}

// The expected shown form of each byte that is not valid UTF-8, as in "caf" followed by this
// character for the Latin-1 name.
const QString kReplacement(QChar::ReplacementCharacter);

// Every byte value 0x01..0xFF but '/', in two names so that each leaves room for the
// suffixes the trash and a copy in progress add to a name.
const ByteName kNames[] = {
    {"GBK", "gbk_\xd6\xd0\xce\xc4.txt", QStringLiteral("gbk_中文.txt")},
    {"Latin-1", "caf\xe9", QStringLiteral("caf") + kReplacement},
    {"overlong slash", "\xc0\xaf.txt", QString()},
    {"encoded surrogate", "\xed\xa0\x80.txt", QString()},
    {"lone 80", "x\x80.txt", QStringLiteral("x") + kReplacement + QStringLiteral(".txt")},
    {"lone FF", "x\xff", QStringLiteral("x") + kReplacement},
    {"UTF-8 and GBK", "\xe4\xb8\xad_\xd6\xd0.txt", QString()},
    {"bytes 01-7F", byteRange(0x01, 0x7f), QString()},
    {"bytes 80-FF", byteRange(0x80, 0xff), QString()},
};

// Each test gets a fresh temporary tree holding src with the parameter's file, a.txt and c.txt,
// empty dst and other folders, a share folder for the trash, and inst as the install folder.
class ByteNamesTest : public ::testing::TestWithParam<ByteName> {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        for (const char* folder : {"inst/Log", "inst/Temp", "src", "dst", "other", "share"})
            ASSERT_TRUE(QDir(dir.path()).mkpath(QString::fromLatin1(folder)));
        // The scratch file named by the host exists before any command runs, but it is empty.
        pw::testing::writeBytes(dir.filePath(QStringLiteral("inst/Temp/Del.del")), {});
        // Pointing XDG_DATA_HOME at share puts the trash inside the temporary tree, at
        // share/Trash.
        qputenv("XDG_DATA_HOME", bytesFromName(dir.filePath(QStringLiteral("share"))));
        src = dir.filePath(QStringLiteral("src"));
        dst = dir.filePath(QStringLiteral("dst"));
        other = dir.filePath(QStringLiteral("other"));
        bytes = GetParam().bytes;
        // name is the text form of the bytes; bytesFromName(name) must give the bytes back, which
        // NamesRoundTripAndShowReadably checks.
        name = nameFromBytes(bytes);
        path = joinPath(src, name);
        // The content depends on the bytes, so each parameter writes a different file: for the
        // bytes "x\xff" it is "content of 78ff".
        content = "content of " + bytes.toHex();
        makeFile(src, bytes, content);
        makeFile(src, "a.txt", "A");
        makeFile(src, "c.txt", "C");
        // src is the open folder for every test, so commands that act on the open folder act
        // there.
        host.open = src;
    }
    void TearDown() override {
        // The variable is unset so that no later test sees this tree's share folder.
        qunsetenv("XDG_DATA_HOME");
        // QTemporaryDir removes what Qt can name; names in other bytes go here first.
        pw::testing::removeByteTree(bytesFromName(dir.path()));
    }

    // The readable text that logs, reports and the clipboard are expected to show for the name.
    QString shown() const { return GetParam().shown.isEmpty() ? shownText(name) : GetParam().shown; }
    // The file log as text: a name may hold a line break of its own.
    QString fileLog() const {
        // The log is decoded as UTF-8 text and searched whole; a name from bytes 01-7F holds '\n'
        // and '\r', so line-by-line reading would split it.
        return QString::fromUtf8(contentOf(dir.filePath(QStringLiteral("inst/Log/File.log"))));
    }
    fileops::AttributeSeams seams() {
        // Attribute commands get the test's file system, prompts and progress box, and their log
        // lines go to the same File.log the host writes.
        return {fs, host.m_prompts,
                [this](const QString& message, core::LogKind kind) { host.log().write(message, kind); },
                host.m_box};
    }
    // The selection is built from src and the parameter's name alone, so the attribute and rename
    // commands act on that one file.
    fileops::FileSelection selection() const { return {src, name, {name}}; }

    // The XXXXXX part is replaced to make a unique folder under the system temp path.
    QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/bytenames-XXXXXX")};
    platform::PosixFileSystem fs;
    // Members are built in declaration order: dir comes before host because host's install path is
    // taken from it, and fs and host come before commands, which is built on host.
    Host host{dir.filePath(QStringLiteral("inst")), fs};
    fileops::FileCommands commands{host};
    QString src, dst, other;
    QByteArray bytes, content;
    QString name, path;
};

TEST_P(ByteNamesTest, NamesRoundTripAndShowReadably) {
    // The name must map back to exactly the bytes on disk, the listing must show those bytes
    // unchanged, and the shown text must hold no raw bytes.
    EXPECT_EQ(bytesFromName(name), bytes);
    EXPECT_EQ(namesOn(src), (Names{bytes, "a.txt", "c.txt"}));
    EXPECT_FALSE(common::holdsRawBytes(shownText(name)));
    if (!GetParam().shown.isEmpty()) {
        EXPECT_EQ(shownText(name), GetParam().shown);
    }
}

TEST_P(ByteNamesTest, FactsOfTheFile) {
    // The file's facts are found through its name: the size must equal the written content and
    // both times must be set.
    const std::optional<platform::FileFacts> facts = fs.fileFacts(path);
    ASSERT_TRUE(facts);
    EXPECT_EQ(facts->size, content.size());
    EXPECT_TRUE(facts->modified.isValid());
    EXPECT_TRUE(facts->accessed.isValid());
    // A name without a type of its own is typed by its text content, read through the name's bytes.
    EXPECT_EQ(facts->typeDescription, fs.fileFacts(joinPath(src, QStringLiteral("a.txt")))->typeDescription);
    // The same facts are also read through the folder listing by name, and they must agree on size
    // and type.
    const std::optional<platform::FileFacts> listed =
        fs.folderReader(src)->factsOf(name, platform::FactAllParts | platform::FactAttributes);
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->size, content.size());
    EXPECT_EQ(listed->typeDescription, facts->typeDescription);
    // The file must lie on the same drive as its folder.
    const std::optional<platform::DriveInfo> drive = fs.driveOf(path);
    ASSERT_TRUE(drive);
    EXPECT_EQ(drive->rootPath, fs.driveOf(src)->rootPath);
}

TEST_P(ByteNamesTest, AttributesAndTimesAreSetAndCleared) {
    // The name box shows the name readably; left as shown, it names the file itself.
    const fileops::ApplyAttributesResult set =
        fileops::applyAttributes(shownText(name), QStringLiteral("7"), false, selection(), seams());
    EXPECT_TRUE(set.refresh);
    EXPECT_EQ(set.currentName, name);
    // The result must be ReadOnly, Hidden and System together; value_or(-1) makes a failed read
    // fail the check instead of matching.
    EXPECT_EQ(fs.attributes(path).value_or(-1),
              platform::AttrReadOnly | platform::AttrHidden | platform::AttrSystem);
    // "0" with the flag set must bring the file back to AttrNormal.
    fileops::applyAttributes(shownText(name), QStringLiteral("0"), true, selection(), seams());
    EXPECT_EQ(fs.attributes(path).value_or(-1), platform::AttrNormal);

    // The date is in local time; the checks compare whole seconds since the epoch of the modified
    // and accessed times.
    const QDateTime when(QDate(2001, 2, 3), QTime(4, 5, 6));
    EXPECT_TRUE(fileops::applyFileDates({when, when, when}, selection(), seams()));
    EXPECT_EQ(statOf(path).st_mtim.tv_sec, when.toSecsSinceEpoch());
    EXPECT_EQ(statOf(path).st_atim.tv_sec, when.toSecsSinceEpoch());
    // Setting attributes and times must rename nothing.
    EXPECT_EQ(namesOn(src), (Names{bytes, "a.txt", "c.txt"}));
    // Over the three calls, only one message is shown.
    EXPECT_EQ(host.m_prompts.messageTexts(), QStringList{QStringLiteral("设置成功!")});
}

TEST_P(ByteNamesTest, RenameRepairsTheNameAndRenamesBack) {
    // The answers are used in order: the first call gets the shown name back unchanged, and the
    // second call gets the new name.
    host.m_prompts.inputAnswers = {std::nullopt, QStringLiteral("修好了.txt")};
    // Offered as shown; left as it is, nothing is renamed.
    host.m_prompts.inputAnswers.front() = shownText(name);
    // Leaving the offered text as it is returns the original name, and the bytes on disk stay as
    // they were.
    EXPECT_EQ(fileops::renameCurrentFile(selection(), seams()), std::optional<QString>(name));
    EXPECT_EQ(host.m_prompts.shown.at(0).initial, shownText(name));
    EXPECT_EQ(namesOn(src), (Names{bytes, "a.txt", "c.txt"}));

    // The second call renames the file to the UTF-8 name, and the content goes with it.
    EXPECT_EQ(fileops::renameCurrentFile(selection(), seams()),
              std::optional<QString>(QStringLiteral("修好了.txt")));
    EXPECT_EQ(namesOn(src), (Names{"修好了.txt", "a.txt", "c.txt"}));
    EXPECT_EQ(contentOf(joinPath(src, QStringLiteral("修好了.txt"))), content);

    // Renaming back by path restores the original bytes, and renameNoReplace must report success.
    EXPECT_TRUE(fs.renameNoReplace(joinPath(src, QStringLiteral("修好了.txt")), path));
    EXPECT_EQ(namesOn(src), (Names{bytes, "a.txt", "c.txt"}));
}

TEST_P(ByteNamesTest, CopyOfSeveralFilesCarriesEveryOne) {
    // The file with odd bytes is selected between two plain files, and all three must arrive in
    // dst.
    host.selected = {joinPath(src, QStringLiteral("a.txt")), path, joinPath(src, QStringLiteral("c.txt"))};
    host.m_prompts.folderAnswers = {dst};
    commands.copyFiles();
    host.m_jobs.waitIdle(); // the commands work beside the window
    EXPECT_EQ(namesOn(dst), (Names{"a.txt", bytes, "c.txt"}));
    EXPECT_EQ(contentOf(joinPath(dst, name)), content);
    // The copy keeps the source's modification second.
    EXPECT_EQ(statOf(joinPath(dst, name)).st_mtim.tv_sec, statOf(path).st_mtim.tv_sec);
    EXPECT_EQ(namesOn(src), (Names{bytes, "a.txt", "c.txt"}));
    EXPECT_TRUE(host.m_prompts.messageTexts().isEmpty())
        << host.m_prompts.messageTexts().join('\n').toStdString();
    // The progress box names the file by its readable path.
    EXPECT_TRUE(host.m_box.shownTexts().contains(shownText(path)));
}

TEST_P(ByteNamesTest, MoveThereAndBack) {
    // The file is moved to other with a.txt, then alone back to src, where the listing must show
    // its exact bytes again.
    host.selected = {joinPath(src, QStringLiteral("a.txt")), path};
    host.m_prompts.folderAnswers = {other};
    commands.moveFiles();
    host.m_jobs.waitIdle(); // the commands work beside the window
    EXPECT_EQ(namesOn(other), (Names{"a.txt", bytes}));
    EXPECT_EQ(namesOn(src), (Names{"c.txt"}));
    host.selected = {joinPath(other, name)};
    host.m_prompts.folderAnswers = {src};
    commands.moveFiles();
    host.m_jobs.waitIdle(); // the commands work beside the window
    EXPECT_EQ(namesOn(src), (Names{bytes, "c.txt"}));
    EXPECT_EQ(contentOf(path), content);
    EXPECT_TRUE(host.m_prompts.messageTexts().isEmpty())
        << host.m_prompts.messageTexts().join('\n').toStdString();
}

TEST_P(ByteNamesTest, DropCopiesLinksAndMoves) {
    // The same file is dropped three times: as a copy into dst, then as a link and as a move into
    // other.
    commands.dropInto({fileops::TransferMode::Copy, {path}, {}}, dst, fileops::FileCommands::DropKind::Copy);
    host.m_jobs.waitIdle(); // the commands work beside the window
    EXPECT_EQ(namesOn(dst), Names{bytes});
    commands.dropInto({fileops::TransferMode::Copy, {path}, {}}, other,
                      fileops::FileCommands::DropKind::Link);
    host.m_jobs.waitIdle(); // the commands work beside the window
    char target[4096];
    // readlink does not end the buffer with a zero and returns -1 on failure, so the length is
    // taken from n, floored at 0.
    const ssize_t n = ::readlink(bytesFromName(joinPath(other, name)).constData(), target, sizeof target);
    EXPECT_EQ(QByteArray(target, int(std::max<ssize_t>(n, 0))), bytesFromName(path));
    // The link is removed first so that the move into other does not meet an entry of the same
    // name.
    ASSERT_EQ(::unlink(bytesFromName(joinPath(other, name)).constData()), 0);
    commands.dropInto({fileops::TransferMode::Copy, {path}, {}}, other,
                      fileops::FileCommands::DropKind::Move);
    host.m_jobs.waitIdle(); // the commands work beside the window
    EXPECT_EQ(namesOn(other), Names{bytes});
    EXPECT_EQ(namesOn(src), (Names{"a.txt", "c.txt"}));
    EXPECT_TRUE(host.m_prompts.messageTexts().isEmpty())
        << host.m_prompts.messageTexts().join('\n').toStdString();
}

TEST_P(ByteNamesTest, LetterCaseConversionKeepsTheOtherBytes) {
    // When the converted name equals the current one, nothing is renamed, so the bytes on disk
    // must then already equal bytes.toUpper().
    const QString upper = fileops::caseConvertedName(name, true);
    if (upper != name) {
        EXPECT_TRUE(fs.renameNoReplace(path, joinPath(src, upper)));
    }
    EXPECT_EQ(namesOn(src), (Names{bytes.toUpper(), "a.txt", "c.txt"}));
}

TEST_P(ByteNamesTest, DeleteNamesTheFileReadablyInTheLog) {
    // c.txt is deleted beside the file as a plain-named control for the log line format.
    host.selected = {path, joinPath(src, QStringLiteral("c.txt"))};
    commands.deleteFiles();
    host.m_jobs.waitIdle(); // the commands work beside the window
    EXPECT_EQ(namesOn(src), (Names{"a.txt"}));
    // Each deletion is logged as a line ending in "\r\n" that gives the folder and the name, the
    // odd name in its shown form.
    EXPECT_TRUE(fileLog().contains(QStringLiteral("] 成功删除 ") + src + QStringLiteral("/c.txt\r\n")));
    EXPECT_TRUE(fileLog().contains(QStringLiteral("] 成功删除 ") + src + QLatin1Char('/') + shown() +
                                   QStringLiteral("\r\n")))
        << fileLog().toStdString();
}

TEST_P(ByteNamesTest, SecureDeleteOfTheFileAndOfAFolderNamedSo) {
    host.selected = {path};
    commands.secureDeleteFiles();
    host.m_jobs.waitIdle(); // the commands work beside the window
    EXPECT_EQ(namesOn(src), (Names{"a.txt", "c.txt"}));
    EXPECT_TRUE(fileLog().contains(QStringLiteral("] 成功 安全删除 ") + src + QLatin1Char('/') + shown() +
                                   QStringLiteral("\r\n")))
        << fileLog().toStdString();

    // After the file is gone, its bytes are reused for a folder holding a file and a sub folder of
    // the same name, two files in all, so the tally must be twice the content size.
    makeFolder(src, bytes);
    makeFile(path, bytes, content);
    makeFolder(path, "sub");
    makeFile(joinPath(path, QStringLiteral("sub")), bytes, content);
    EXPECT_EQ(fs.folderTally(path).bytes, 2 * content.size());
    host.highlighted = path;
    commands.secureDeleteFolder();
    host.m_jobs.waitIdle(); // the commands work beside the window
    EXPECT_EQ(namesOn(src), (Names{"a.txt", "c.txt"}));
    // The last message is the success notice for the folder deletion.
    EXPECT_EQ(host.m_prompts.messageTexts().last(), QStringLiteral("删除成功!"));
}

TEST_P(ByteNamesTest, FolderNamedSoIsCopiedAndDeleted) {
    // The folder in other carries the parameter's name and holds a file of the same name; both
    // levels must arrive in dst under those bytes.
    const QString folder = joinPath(other, name);
    makeFolder(other, bytes);
    makeFile(folder, bytes, content);
    host.highlighted = folder;
    host.m_prompts.folderAnswers = {dst};
    commands.copyFolder();
    host.m_jobs.waitIdle(); // the commands work beside the window
    EXPECT_EQ(namesOn(dst), Names{bytes});
    EXPECT_EQ(namesOn(joinPath(dst, name)), Names{bytes});
    EXPECT_EQ(contentOf(joinPath(joinPath(dst, name), name)), content);
    host.highlighted = folder;
    commands.deleteFolder();
    host.m_jobs.waitIdle(); // the commands work beside the window
    EXPECT_TRUE(namesOn(other).empty());
    // Before the folder is deleted, the last message ends with the readable folder path, then a
    // line break and a fixed warning line.
    EXPECT_TRUE(host.m_prompts.messageTexts().last().endsWith(shownText(folder) +
                                                              QStringLiteral("\n此操作不能撤销")));
}

TEST_P(ByteNamesTest, TrashKeepsTheNameAndRecordsItsBytes) {
    host.selected = {path};
    commands.trashFiles();
    host.m_jobs.waitIdle(); // the commands work beside the window
    EXPECT_EQ(namesOn(src), (Names{"a.txt", "c.txt"}));
    const QString trash = dir.filePath(QStringLiteral("share/Trash"));
    // Under the freedesktop trash layout, the file keeps its bytes in files, and its record in
    // info is those bytes plus ".trashinfo".
    EXPECT_EQ(namesOn(trash + QStringLiteral("/files")), Names{bytes});
    EXPECT_EQ(namesOn(trash + QStringLiteral("/info")), Names{bytes + ".trashinfo"});
    const QByteArray info = contentOf(trash + QStringLiteral("/info/") + name + QStringLiteral(".trashinfo"));
    // The record's Path line holds the original path's bytes percent-encoded, with '/' kept as it
    // is.
    EXPECT_TRUE(info.contains("\nPath=" + bytesFromName(path).toPercentEncoding("/") + "\n"))
        << info.constData();
    EXPECT_TRUE(fileLog().contains(QStringLiteral("] 成功 移到回收站 ") + src + QLatin1Char('/') + shown() +
                                   QStringLiteral("\r\n")))
        << fileLog().toStdString();
}

TEST_P(ByteNamesTest, NewFilesBesideItInAFolderNamedSo) {
    const QString folder = joinPath(other, name);
    makeFolder(other, bytes);
    // Two numbered text files are made in a folder with the odd name, each a copy of the odd-named
    // file, followed by one numbered folder.
    fileops::NewFilesRequest request;
    request.folder = folder;
    request.name = QStringLiteral("新文件");
    request.extension = QStringLiteral("txt");
    request.count = 2;
    request.content = fileops::NewFileContent::FromFile;
    request.sourcePath = path;
    EXPECT_TRUE(fileops::createNewFiles(fs, common::CodePage::utf8(), request));
    // Numbering starts at 1 and is put in parentheses before the extension.
    EXPECT_EQ(namesOn(folder), (Names{"新文件 (1).txt", "新文件 (2).txt"}));
    EXPECT_EQ(contentOf(joinPath(folder, QStringLiteral("新文件 (2).txt"))), content);
    EXPECT_TRUE(fileops::makeNumberedFolders(fs, folder, QStringLiteral("新文件夹"), 1));
    EXPECT_EQ(namesOn(folder), (Names{"新文件 (1).txt", "新文件 (2).txt", "新文件夹 (1)"}));
}

TEST_P(ByteNamesTest, ReportShowsTheNameAndListsLeadBackToTheFile) {
    const QString folder = joinPath(other, name);
    makeFolder(other, bytes);
    makeFile(folder, bytes, content);
    fileops::ReportContext context;
    context.folder = folder;
    const fileops::ReportFacts facts(fs);
    // The report, list and playlist are written beside the file with the odd name plus a suffix,
    // so the output paths carry the same bytes.
    const QString report = joinPath(folder, name + QStringLiteral(".report"));
    ASSERT_TRUE(fileops::writeInformationReport(report, context, {name}, facts, nullptr));
    const QString text = QString::fromUtf8(contentOf(report));
    EXPECT_TRUE(text.contains(QStringLiteral("文件 ") + shown() + QStringLiteral(" 的信息:")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("  文件大小:%1 字节(%1 字节)").arg(content.size())))
        << text.toStdString();

    const QString list = joinPath(folder, name + QStringLiteral(".lst"));
    ASSERT_TRUE(fileops::writeFileList(list, context, {name}, {true, false, false}));
    // The list holds the raw path bytes, not the shown text, ended by "\r\n".
    EXPECT_EQ(contentOf(list), bytesFromName(folder) + '/' + bytes + "\r\n");
    const QString playlist = joinPath(folder, name + QStringLiteral(".m3u"));
    ASSERT_TRUE(fileops::writePlaylist(playlist, context, {name}));
    // The playlist's title line carries the shown name in UTF-8, while its path line carries the
    // raw bytes.
    EXPECT_EQ(contentOf(playlist), "#EXTM3U\r\n#EXTINF:0," + shown().toUtf8() + "\r\n" +
                                       bytesFromName(folder) + '/' + bytes + "\r\n");
    EXPECT_EQ(namesOn(folder), (Names{bytes, bytes + ".report", bytes + ".lst", bytes + ".m3u"}));
}

TEST_P(ByteNamesTest, ClipboardCarriesTheBytes) {
    host.selected = {path};
    commands.filesToClipboard(fileops::TransferMode::Copy);
    const QMimeData* data = host.clipboardData();
    ASSERT_TRUE(data);
    // Once percent-decoded, the URI list must be exactly one file URI of the raw path bytes, ended
    // by "\r\n".
    const QByteArray uris = data->data(QStringLiteral("text/uri-list"));
    EXPECT_EQ(QByteArray::fromPercentEncoding(uris), "file://" + bytesFromName(path) + "\r\n");
    EXPECT_TRUE(uris.endsWith("\r\n") && !uris.chopped(2).contains('\n'));
    // The plain text leads back to the file: a name that shows as other bytes, or that would
    // break the line, stands there as its URI.
    const bool plain = !common::holdsRawBytes(path) && !path.contains(QLatin1Char('\n')) &&
                       !path.contains(QLatin1Char('\r'));
    EXPECT_EQ(data->text(),
              plain ? src + QLatin1Char('/') + shown() : QString::fromLatin1(fileops::fileUriOf(path)));
    QMimeData text;
    text.setText(data->text());
    // Reading that text back as a clipboard must lead to the original path.
    EXPECT_EQ(fileops::readFileClipboard(text).paths, QStringList{path});
    host.highlighted = dst;
    // Pasting into the highlighted dst must copy the file with its bytes and content intact.
    commands.pasteIntoHighlightedFolder();
    host.m_jobs.waitIdle(); // the commands work beside the window
    EXPECT_EQ(namesOn(dst), Names{bytes});
    EXPECT_EQ(contentOf(joinPath(dst, name)), content);
}

// Each test is named after its parameter's label, with every character that is not a letter or
// digit turned to '_', so "bytes 01-7F" becomes "bytes_01_7F".
INSTANTIATE_TEST_SUITE_P(Names, ByteNamesTest, ::testing::ValuesIn(kNames),
                         [](const ::testing::TestParamInfo<ByteName>& info) {
                             QString label = QString::fromLatin1(info.param.label);
                             for (QChar& c : label) {
                                 if (!c.isLetterOrNumber())
                                     c = QLatin1Char('_');
                             }
                             return label.toStdString();
                         });

} // namespace

// The commands' work runs beside the caller and reports through its event loop. No test mode
// for the standard folders: the trash must be the one the test's XDG folders name.
int main(int argc, char* argv[]) {
    // The application object is made before any test runs, so the commands' reports have an event
    // loop to go through.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
