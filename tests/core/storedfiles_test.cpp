// Stored files planted or grown out of bounds: a FIFO, a device or a folder under a stored
// file's name never holds up the start, and a huge list is read only within its bound.
#include "core/appsession.h"
#include "core/listfiles.h"
#include "core/platform/storedfile.h"
#include "support/testfiles.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace pw;
using namespace pw::common;
using namespace pw::core;
using pw::testing::logMessages;
using pw::testing::readBytes;
using pw::testing::writeBytes;

namespace {

// StoredFilesTest gives each test a fresh temporary folder that serves as both roots of the
// Installation. SetUp writes one "entry" line into every list named by AppSession::listFileNames
// and leaves both .cfg files present but empty, so a test only has to spoil the one file it is
// about.
class StoredFilesTest : public ::testing::Test {
protected:
    // It is declared before installation because installation is built from dir.path(), and
    // members are initialised in declaration order.
    QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/stored-XXXXXX")};
    Installation installation{dir.path(), dir.path()};

    void SetUp() override {
        QDir().mkpath(installation.configFolder());
        QDir().mkpath(installation.logFolder());
        // Each list starts with a single CRLF-ended entry, so an untouched list has a known,
        // loadable content.
        for (const QString& name : AppSession::listFileNames())
            writeBytes(installation.configPath(name), "entry\r\n");
        writeBytes(installation.configPath(QStringLiteral("Config.cfg")), {});
        writeBytes(installation.configPath(QStringLiteral("NewFileType.cfg")), {});
    }
    // Tests remove this log before a load, so the lines they count come from that load alone.
    QString systemLog() const { return installation.logFolder() + QStringLiteral("/System.log"); }
};

// Opening a FIFO for writing without waiting succeeds only while a reader waits on it; the
// writer's close then gives that reader the end of the file, which frees a blocked test.
void freeReaders(const QString& fifo) {
    // With O_NONBLOCK, an open with no reader waiting fails at once instead of blocking the test
    // thread. A failed open is ignored because the caller keeps calling this until its worker
    // finishes.
    const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0)
        ::close(fd);
}

} // namespace

// Each stored name in turn is replaced by a FIFO. A session loading its settings on a worker
// thread must finish within 5 seconds and log exactly one read error that names that path.
TEST_F(StoredFilesTest, AFifoUnderAStoredNameIsLoggedAndSkippedWithoutWaiting) {
    const char* names[] = {"Config.cfg",   "FileScanList.lst", "ShellList.lst",
                           "FileFind.lst", "Folder.lst",       "NewFileType.cfg"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const QString fifo = installation.configPath(QString::fromLatin1(name));
        QFile::remove(fifo);
        // Removing the log every round keeps the line count to the messages of this one load.
        QFile::remove(systemLog());
        ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

        // This flag is atomic because the worker sets it while the main thread polls it.
        std::atomic<bool> done = false;
        std::thread start([&] {
            AppSession session(installation, CodePage::utf8());
            session.loadSettings();
            done = true;
        });
        QElapsedTimer clock;
        clock.start();
        // The loop polls for at most 5000 ms in 10 ms steps. Timing out only records the failure;
        // the thread is still waited for below.
        while (!done && clock.elapsed() < 5000)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_TRUE(done) << "loading waited on the FIFO";
        // If loading did block on the FIFO, readers are freed until the worker returns, so join
        // cannot hang and the remaining names still run.
        while (!done) {
            freeReaders(fifo);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        start.join();

        const QStringList lines = logMessages(systemLog());
        ASSERT_EQ(lines.size(), 1) << lines.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(lines.first().startsWith(QStringLiteral("错误 不能读取 ")));
        // The message names the file with native separators, so the comparison converts the path
        // the same way.
        EXPECT_TRUE(lines.first().contains(QDir::toNativeSeparators(fifo)));
        QFile::remove(fifo);
        // The FIFO is swapped back for a regular file as SetUp made it: one entry for a .lst,
        // empty for a .cfg. This keeps exactly one spoiled file per round.
        writeBytes(fifo, QByteArray(QByteArrayView(name).endsWith(".lst") ? "entry\r\n" : ""));
    }
}

// readRegularFile must return bytes only for a regular file, at most limit bytes, and must set cut
// when more bytes follow. ok goes together with an empty error, and missing is set only for a path
// that does not exist. openRegularFile must accept exactly the same paths.
TEST(RegularFileRead, OnlyARegularFileIsReadAndNeverPastTheBound) {
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("fifo"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString file = dir.filePath(QStringLiteral("file"));
    writeBytes(file, "0123456789");
    const struct {
        const char* name;
        QString path;
        qint64 limit;
        bool ok;
        QByteArray bytes;
        bool cut;
        bool missing;
    } cases[] = {
        {"whole file", file, 100, true, "0123456789", false, false},
        {"exactly the bound", file, 10, true, "0123456789", false, false},
        {"past the bound", file, 4, true, "0123", true, false},
        {"fifo", fifo, 100, false, {}, false, false},
        {"endless device", QStringLiteral("/dev/zero"), 100, false, {}, false, false},
        {"folder", dir.path(), 100, false, {}, false, false},
        {"missing", dir.filePath(QStringLiteral("none")), 100, false, {}, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Ten bytes at limit 10 are not cut, because cut means bytes exist beyond the limit, not
        // that the limit was reached. At limit 4 the result is "0123" with cut set.
        const platform::BoundedRead read = platform::readRegularFile(c.path, c.limit);
        EXPECT_EQ(read.ok, c.ok);
        EXPECT_EQ(read.bytes, c.bytes);
        EXPECT_EQ(read.cut, c.cut);
        EXPECT_EQ(read.missing, c.missing);
        EXPECT_EQ(read.error.isEmpty(), c.ok);

        QFile opened(c.path);
        // /dev/zero never ends and would block no reader, so it must be refused rather than read
        // up to the bound.
        EXPECT_EQ(platform::openRegularFile(opened), c.ok);
    }
}

// Three lists are spoiled in different ways: ShellList is 300 MB without a break, Folder has 25000
// short entries, and FileFind has 3000 entries of 1002 bytes each. Loading all of them must take
// under 3000 ms.
TEST_F(StoredFilesTest, PlantedHugeListsAreReadOnlyWithinTheirBoundsAndLogged) {
    // 300 MB of zero bytes without a line break, written as a hole in no time.
    const QString shell = installation.configPath(QStringLiteral("ShellList.lst"));
    {
        QFile planted(shell);
        ASSERT_TRUE(planted.open(QIODevice::WriteOnly));
        // Resizing a new file fills it with zero bytes without writing them. The file has no CRLF,
        // so whatever the bound lets in is one unfinished line.
        ASSERT_TRUE(planted.resize(300LL << 20));
    }
    QByteArray many;
    for (int i = 0; i < 25000; ++i)
        many += "folder " + QByteArray::number(i) + "\r\n";
    writeBytes(installation.configPath(QStringLiteral("Folder.lst")), many);
    QByteArray wide;
    for (int i = 0; i < 3000; ++i)
        wide += QByteArray(1000, 'k') + "\r\n"; // 3 MB in 3000 entries
    writeBytes(installation.configPath(QStringLiteral("FileFind.lst")), wide);

    QElapsedTimer clock;
    clock.start();
    AppSession session(installation, CodePage::utf8());
    session.loadSettings();
    EXPECT_LT(clock.elapsed(), 3000);

    EXPECT_EQ(session.shellList().stringList(), QStringList()) << "the line the bound cut is left out whole";
    const QStringList folders = session.folderList().stringList();
    // Only the first kListEntryLimit of 25000 entries are kept, in file order. Entries run from
    // "folder 0" to "folder 9999", so the limit is 10000, the figure in the logged message.
    ASSERT_EQ(folders.size(), kListEntryLimit);
    EXPECT_EQ(folders.first(), QStringLiteral("folder 0"));
    EXPECT_EQ(folders.last(), QStringLiteral("folder 9999"));
    const QStringList finds = session.fileFindList().stringList();
    // Each entry is 1000 bytes plus CRLF, so 1002 bytes. The byte bound therefore admits
    // kListByteLimit / 1002 whole entries, and the partial entry after them is dropped.
    EXPECT_EQ(finds.size(), kListByteLimit / 1002);
    // The untouched FileScanList still loads its seeded entry, so the bounds on the other lists do
    // not disturb it.
    EXPECT_EQ(session.fileScanList().stringList(), QStringList{QStringLiteral("entry")});

    const QStringList lines = logMessages(systemLog());
    // There must be one "too large" line for each spoiled list and no other lines.
    ASSERT_EQ(lines.size(), 3) << lines.join(QLatin1Char('|')).toStdString();
    for (const char* name : {"ShellList.lst", "FileFind.lst", "Folder.lst"})
        EXPECT_TRUE(
            lines.join(QLatin1Char('|')).contains(QString::fromLatin1(name) + QStringLiteral(" 过大")))
            << name;
    EXPECT_TRUE(lines.join(QLatin1Char('|')).contains(QStringLiteral("只读取了前 10000 项")));
}

// readTextListFile takes an entry bound and a byte bound, where -1 in these cases leaves that
// bound off, and reports through cut whether anything was left out. For example, a 5-byte bound on
// "a\r\nb\r\n" stops between CR and LF; the LF left behind still ends "b", so nothing is lost and
// cut stays false.
TEST(TextListFile, BoundsTellWhetherAnythingWasLeftOut) {
    const CodePage utf8 = CodePage::utf8();
    const struct {
        const char* name;
        QByteArray data;
        qsizetype entries;
        qint64 bytes;
        QStringList expected;
        bool cut;
    } cases[] = {
        {"within both", "a\r\nb\r\n", 2, 6, {"a", "b"}, false},
        {"last entry without a break, at the bounds", "a\r\nb", 2, 4, {"a", "b"}, false},
        {"one entry too many", "a\r\nb\r\nc\r\n", 2, -1, {"a", "b"}, true},
        {"empty entry too many", "a\r\nb\r\n\r\n", 2, -1, {"a", "b"}, true},
        {"byte bound inside an entry", "a\r\nbbbb\r\n", -1, 5, {"a"}, true},
        {"byte bound between CR and LF", "a\r\nb\r\n", -1, 5, {"a", "b"}, false},
        {"byte bound at a break", "a\r\nb\r\nc", -1, 6, {"a", "b"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray copy = c.data;
        QBuffer buffer(&copy);
        buffer.open(QIODevice::ReadOnly);
        // cut starts as the opposite of the expected value, which proves the function wrote it.
        bool cut = !c.cut;
        EXPECT_EQ(readTextListFile(buffer, utf8, c.entries, c.bytes, &cut), c.expected);
        EXPECT_EQ(cut, c.cut);
    }
}

// Writing a log line while a FIFO sits under the log's name must not wait for a reader; the line
// is simply lost.
TEST_F(StoredFilesTest, AFifoUnderTheLogsNameDropsTheLineWithoutWaiting) {
    ASSERT_EQ(::mkfifo(QFile::encodeName(systemLog()).constData(), 0600), 0);
    std::atomic<bool> done = false;
    std::thread start([&] {
        AppSession session(installation, CodePage::utf8());
        session.log().write(QStringLiteral("启动成功"), LogKind::Software);
        done = true;
    });
    QElapsedTimer clock;
    clock.start();
    while (!done && clock.elapsed() < 5000)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(done) << "the log line waited for a reader of the FIFO";
    while (!done) {
        // A reader lets the waiting writer through.
        const int fd = ::open(QFile::encodeName(systemLog()).constData(), O_RDONLY | O_NONBLOCK);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (fd >= 0)
            ::close(fd);
    }
    start.join();
}
