// Expansion of SZDD, KWAJ and one-file cabinets, and the damaged files that must fail cleanly.
#include "compressedfixtures.h"
#include "support/bytenames.h"
#include "support/testfiles.h"
#include "tools/fileexpansion.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace pw;
using namespace pw::testing;

namespace {

// The fixed seed makes every call return the same bytes. Each round adds the 37-byte phrase and 13
// random bytes, so 70000 bytes take exactly 1400 rounds. A size of 0 returns an empty array.
QByteArray sample(int size) {
    // Text with repeats (so the LZSS stream has matches) and noise (so it has literals).
    QByteArray data;
    QRandomGenerator random(7);
    while (data.size() < size) {
        data += "Pathwick expands installation files. ";
        for (int i = 0; i < 13; ++i)
            data.append(char(random.bounded(256)));
    }
    data.truncate(size);
    return data;
}

// Each test gets its own temporary folder, and path() names a file inside it.
class ExpansionTest : public ::testing::Test {
protected:
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    QTemporaryDir dir;
};

struct GoodCase {
    const char* name;
    QByteArray (*make)(const QByteArray&);
    int size;
};

// Wraps the data as the single member "setup.dll" of an uncompressed cabinet.
QByteArray oneFileCab(const QByteArray& data) {
    return cabFile({{"setup.dll", data}});
}

} // namespace

// Every case reuses in.dl_ and out.dll. Counting exactly two files, hidden ones included, shows
// that no temporary file was left behind.
TEST_F(ExpansionTest, EachFormatExpandsByteForByte) {
    const GoodCase cases[] = {
        {"szdd", [](const QByteArray& d) { return szddFile(d); }, 70000},
        {"szdd-empty", [](const QByteArray& d) { return szddFile(d); }, 0},
        {"kwaj", kwajFile, 5000},
        {"cab", oneFileCab, 100000}, // four data blocks
    };
    for (const GoodCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray data = sample(c.size);
        writeBytes(path("in.dl_"), c.make(data));
        const tools::ExpandResult result = tools::expandFile(path("in.dl_"), path("out.dll"));
        ASSERT_TRUE(result.ok) << result.error.toStdString();
        EXPECT_EQ(readBytes(path("out.dll")), data);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2); // no scratch left
    }
}

// The expanded file takes the target's place as every save does: a read-only target is refused
// and kept, a link stays a link and its file gets the content, a replaced file keeps its mode.
TEST_F(ExpansionTest, TheTargetIsReplacedAsEverySaveReplacesAFile) {
    const QByteArray data = sample(3000);
    writeBytes(path("in.dl_"), szddFile(data));

    writeBytes(path("locked.dll"), "old");
    ::chmod(QFile::encodeName(path("locked.dll")).constData(), 0444);
    const tools::ExpandResult locked = tools::expandFile(path("in.dl_"), path("locked.dll"));
    EXPECT_FALSE(locked.ok);
    EXPECT_FALSE(locked.error.isEmpty());
    EXPECT_EQ(readBytes(path("locked.dll")), "old");

    writeBytes(path("real.dll"), "old");
    ::chmod(QFile::encodeName(path("real.dll")).constData(), 0600);
    // The link is relative. After expansion link.dll must still be a link and real.dll must hold
    // the data. The 0600 mode of real.dll must also survive; masking with 07777 drops the
    // file-type bits.
    ASSERT_EQ(::symlink("real.dll", QFile::encodeName(path("link.dll")).constData()), 0);
    ASSERT_TRUE(tools::expandFile(path("in.dl_"), path("link.dll")).ok);
    EXPECT_TRUE(QFileInfo(path("link.dll")).isSymLink());
    EXPECT_EQ(readBytes(path("real.dll")), data);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path("real.dll")).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

// A compressed file named in GBK, Latin-1 or other non-UTF-8 bytes expands to a target
// named the same way; nothing else is left in the folder.
TEST(ExpansionByteNames, SourceAndTargetKeepTheirBytes) {
    const QByteArray data = sample(5000);
    // Each name is tried in a fresh folder, and afterwards only the source and target entries may
    // be there.
    for (const QByteArray& name : {gbkName(), latin1Name(), invalidUtf8Name()}) {
        SCOPED_TRACE(name.toHex().constData());
        ByteTempDir dir;
        const QByteArray source = bytePath(dir.path(), name + ".dl_");
        const QByteArray target = bytePath(dir.path(), name + ".dll");
        ASSERT_TRUE(writeByteFile(source, szddFile(data)));
        const tools::ExpandResult result =
            tools::expandFile(common::nameFromBytes(source), common::nameFromBytes(target));
        ASSERT_TRUE(result.ok) << result.error.toStdString();
        EXPECT_EQ(readByteFile(target), data);
        EXPECT_EQ(byteEntries(dir.path()), (QList<QByteArray>{name + ".dl_", name + ".dll"}));
    }
}

TEST_F(ExpansionTest, DamagedFilesFailWithAReasonAndLeaveTheOldTargetAlone) {
    const QByteArray data = sample(40000);
    const QByteArray szdd = szddFile(data);
    const QByteArray cab = oneFileCab(data);
    // The 14-byte cut keeps the whole SZDD header with no stream after it. The two lying headers
    // wrap the same 40000 bytes under lengths of 0xFFFFFFFF and 1000.
    struct BadCase {
        const char* name;
        QByteArray bytes;
        const char* reasonPart;
    } cases[] = {
        {"zero bytes", QByteArray(), "不是可以展开"},
        {"text", QByteArray("hello, this is not compressed\n"), "不是可以展开"},
        {"szdd cut short", szdd.left(szdd.size() / 2), "损坏"},
        {"szdd header only", szdd.left(14), "损坏"},
        {"szdd claims 4 GB", szddFile(data, 0xFFFFFFFFu), "2 GB"},
        {"szdd claims less", szddFile(data, 1000), "损坏"},
        {"cab cut short", cab.left(cab.size() - 5000), ""},
        {"cab two files", cabFile({{"a.dll", data}, {"b.dll", data}}), "多个文件"},
        {"cab header garbage", QByteArray("MSCF\0\0\0\0", 8) + QByteArray(60, '\xFF'), ""},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(path("in.dl_"), c.bytes);
        writeBytes(path("out.dll"), "keep me");
        const tools::ExpandResult result = tools::expandFile(path("in.dl_"), path("out.dll"));
        EXPECT_FALSE(result.ok);
        EXPECT_FALSE(result.error.isEmpty());
        // An empty reasonPart matches any error, since every string contains the empty string, so
        // the cab cases only need some reason.
        EXPECT_TRUE(result.error.contains(QString::fromUtf8(c.reasonPart))) << result.error.toStdString();
        EXPECT_EQ(readBytes(path("out.dll")), QByteArray("keep me"));
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
    }
}

TEST_F(ExpansionTest, RefusesTheSourceAsTargetAFifoAndAMissingFile) {
    const QByteArray packed = szddFile(sample(1000));
    writeBytes(path("in.dl_"), packed);
    // The second form names the same file through "/./", so the refusal must compare files, not
    // strings.
    EXPECT_FALSE(tools::expandFile(path("in.dl_"), path("in.dl_")).ok);
    EXPECT_FALSE(tools::expandFile(path("in.dl_"), dir.path() + QStringLiteral("/./in.dl_")).ok);
    EXPECT_EQ(readBytes(path("in.dl_")), packed);

    // No writer ever opens the FIFO, so a blocking read would wait. The two-second bound requires
    // the call to return instead.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("pipe.dl_")).constData(), 0600), 0);
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(tools::expandFile(path("pipe.dl_"), path("out.dll")).ok);
    EXPECT_LT(clock.elapsed(), 2000);

    const tools::ExpandResult missing = tools::expandFile(path("nothing.dl_"), path("out.dll"));
    EXPECT_FALSE(missing.ok);
    EXPECT_FALSE(missing.error.isEmpty());
    // Nothing created out.dll earlier in this test, so the failed expansions must not have created
    // it either.
    EXPECT_FALSE(QFile::exists(path("out.dll")));
}

TEST_F(ExpansionTest, RandomDamageNeverCrashesOrLeavesScratch) {
    const QByteArray good[] = {szddFile(sample(3000)), kwajFile(sample(3000)), oneFileCab(sample(3000))};
    QRandomGenerator random(11);
    for (int round = 0; round < 150; ++round) {
        // Rounds cycle through the three formats and change 1 to 6 bytes each. A change may write
        // the byte already there.
        QByteArray bytes = good[round % 3];
        for (int flips = 0; flips < 1 + round % 6; ++flips)
            bytes[random.bounded(int(bytes.size()))] = char(random.bounded(256));
        writeBytes(path("in.dl_"), bytes);
        // The result is ignored: only a crash, an output over 3000 bytes or a leftover file fails
        // a round. A missing out.dll has size 0.
        tools::expandFile(path("in.dl_"), path("out.dll"));
        EXPECT_LE(QFileInfo(path("out.dll")).size(), 3000);
        QFile::remove(path("out.dll"));
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"in.dl_"});
}

TEST_F(ExpansionTest, EveryTruncatedHeaderFailsCleanly) {
    const QByteArray data = sample(3000);
    const struct {
        const char* name;
        QByteArray bytes;
    } formats[] = {{"szdd", szddFile(data)}, {"kwaj", kwajFile(data)}, {"cab", oneFileCab(data)}};
    for (const auto& format : formats) {
        // Every cut inside the headers and the first bytes of data behind them.
        for (int length = 0; length <= 96; ++length) {
            SCOPED_TRACE(std::string(format.name) + " cut at " + std::to_string(length));
            writeBytes(path("in.dl_"), format.bytes.left(length));
            writeBytes(path("out.dll"), "keep me");
            const tools::ExpandResult result = tools::expandFile(path("in.dl_"), path("out.dll"));
            EXPECT_FALSE(result.ok);
            EXPECT_FALSE(result.error.isEmpty());
            // Failed by reading the damage, not by a fault in the library.
            EXPECT_FALSE(result.error.contains(QStringLiteral("压缩库出错"))) << result.error.toStdString();
            EXPECT_EQ(readBytes(path("out.dll")), QByteArray("keep me"));
            // ASSERT ends the loop at the first leftover file, rather than repeating the failure
            // for every later length.
            ASSERT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
        }
    }
}

// runInChildProcess returns whether the work's answer came back. endSignal receives the signal
// that ended the child, or 0 when it exited. It starts at -1, so leaving it unset fails every
// case.
TEST(ChildProcessTest, AFaultEndsTheChildAndIsReportedWhileAnAnswerComesBack) {
    struct Answer {
        int value;
        // 1 << 40 needs more than 32 bits, so the whole struct must come back intact.
        qint64 more;
    };
    const struct {
        const char* name;
        void (*work)(void*);
        bool answered;
        int endSignal;
    } cases[] = {
        {"answers",
         [](void* a) {
             *static_cast<Answer*>(a) = {42, 1LL << 40};
         },
         true, 0},
        {"segfaults",
         [](void*) {
             // A sanitizer's own handler would turn the fault into an exit.
             std::signal(SIGSEGV, SIG_DFL);
             std::raise(SIGSEGV);
         },
         false, SIGSEGV},
        {"aborts", [](void*) { std::abort(); }, false, SIGABRT},
        {"exits without answering", [](void*) { ::_exit(0); }, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Answer answer{0, 0};
        int endSignal = -1;
        EXPECT_EQ(tools::runInChildProcess(c.work, &answer, sizeof answer, &endSignal), c.answered);
        EXPECT_EQ(endSignal, c.endSignal);
        if (c.answered) {
            EXPECT_EQ(answer.value, 42);
            EXPECT_EQ(answer.more, 1LL << 40);
        }
    }
}
