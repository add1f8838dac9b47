// Icons read from generated PE, NE and ICO files, and from damaged ones.
#include "iconfixtures.h"
#include "support/testfiles.h"
#include "tools/icons/iconresources.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace pw;
using namespace pw::testing;

namespace {

class IconFileTest : public ::testing::Test {
protected:
    QString write(const char* name, const QByteArray& bytes) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        writeBytes(path, bytes);
        return path;
    }
    // Returns 0 both when open yields nothing and when the file holds no icons, so the checks that
    // use it accept either result.
    int countOf(const char* name, const QByteArray& bytes) {
        const auto file = tools::IconFile::open(write(name, bytes));
        return file ? file->count() : 0;
    }
    QTemporaryDir dir;
};

} // namespace

TEST_F(IconFileTest, CountsAndImagesOfEachKind) {
    struct Case {
        const char* name;
        QByteArray (*make)(const QList<IconImages>&);
    } kinds[] = {
        {"a.exe", [](const QList<IconImages>& g) { return peFile(g); }},
        {"b.dll", [](const QList<IconImages>& g) { return peFile(g, true); }},
        {"c.icl", neFile},
    };
    for (const Case& kind : kinds) {
        for (int n : {0, 1, 20, 21}) {
            SCOPED_TRACE(std::string(kind.name) + " " + std::to_string(n));
            QList<IconImages> groups = iconGroups(n);
            // For 20 icons, group 3 gets a second, 32-pixel image, so a multi-image group is read
            // from every container kind.
            if (n == 20) // one icon with two images
                groups[3].append(dibIcon(32, qRgba(0, 0, 255, 255)));
            const auto file = tools::IconFile::open(write(kind.name, kind.make(groups)));
            ASSERT_TRUE(file);
            EXPECT_EQ(file->count(), n);
            for (int i = 0; i < n; ++i) {
                const std::optional<tools::IconGroup> group = file->group(i);
                ASSERT_TRUE(group) << i;
                ASSERT_EQ(group->images.size(), groups.at(i).size());
                for (int k = 0; k < group->images.size(); ++k)
                    EXPECT_EQ(group->images.at(k).data, groups.at(i).at(k));
            }
            // Asking for the group one past the last must yield no group.
            EXPECT_FALSE(file->group(n));
        }
    }
    const IconImages images{dibIcon(16, qRgba(1, 2, 3, 255)), dibIcon(32, qRgba(4, 5, 6, 255))};
    const auto ico = tools::IconFile::open(write("d.ico", icoFile(images)));
    ASSERT_TRUE(ico);
    EXPECT_EQ(ico->count(), 1);
    EXPECT_EQ(ico->group(0)->images.size(), 2);
    // The saved form of a group reads back as the same icon.
    const QString saved = write("saved.ico", tools::icoFileBytes(*ico->group(0)));
    const auto again = tools::IconFile::open(saved);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->group(0)->images.at(1).data, images.at(1));
    EXPECT_EQ(tools::bestImageIndex(*again->group(0), 32), 1);
    EXPECT_EQ(tools::bestImageIndex(*again->group(0), 16), 0);
}

TEST_F(IconFileTest, FilesThatHoldNoIconsOrLie) {
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    png.append(QByteArray(100, 'x'));
    EXPECT_EQ(countOf("zero.exe", QByteArray()), 0);
    EXPECT_EQ(countOf("text.exe", "MZ? no, just a text file\n"), 0);
    EXPECT_EQ(countOf("picture.exe", png), 0);
    EXPECT_EQ(countOf("picture.ico", png), 0);

    const QByteArray good = peFile(iconGroups(3));
    const qint64 root = 0x400;
    // The group type claims 65,535 entries with nothing behind them: just a short list.
    QByteArray many = good;
    // These offsets follow peFile's layout for three one-image groups, with the section at 0x400.
    // The group type directory sits at 0x400 + 72, and its id-entry count lies 14 bytes into its
    // header.
    const qint64 groupDir = root + 16 + 16 + 16 + 8 * 3;
    qToLittleEndian<quint16>(0xFFFF, many.data() + groupDir + 14);
    const auto manyFile = tools::IconFile::open(write("many.exe", many));
    ASSERT_TRUE(manyFile);
    EXPECT_LT(manyFile->count(), 65535);
    // Reading each counted group must not crash; the groups returned are not checked.
    for (int i = 0; i < manyFile->count(); ++i)
        manyFile->group(i);

    // A language directory that points back at the root: a cycle the reader never follows.
    QByteArray cycle = good;
    // The first language directory sits at 0x400 + 112. Skipping its 16-byte header plus 4 bytes
    // reaches its entry's offset field, which is set to the directory bit with offset 0, the root.
    const qint64 firstLanguage = groupDir + 16 + 8 * 3;
    qToLittleEndian<quint32>(0x80000000u, cycle.data() + firstLanguage + 16 + 4);
    const auto cycleFile = tools::IconFile::open(write("cycle.exe", cycle));
    ASSERT_TRUE(cycleFile);
    EXPECT_FALSE(cycleFile->group(0) && cycleFile->group(0)->images.isEmpty());

    // Data entries with 4 GB sizes and offsets past the end yield no icon.
    QByteArray huge = good;
    // The data entries start at 0x400 + 256, 16 bytes for each of the six resources; the field at
    // +4 is the size.
    const qint64 dataEntries = firstLanguage + 24 * 6;
    for (int r = 0; r < 6; ++r)
        qToLittleEndian<quint32>(0xFFFFFFF0u, huge.data() + dataEntries + 16 * r + 4);
    const auto hugeFile = tools::IconFile::open(write("huge.exe", huge));
    ASSERT_TRUE(hugeFile);
    // The count still comes from the tree, so it stays 3 even though the group's data cannot be
    // read.
    EXPECT_EQ(hugeFile->count(), 3);
    EXPECT_FALSE(hugeFile->group(0));
    QByteArray past = good;
    // This time the address field at +0 is moved far past the end of the file.
    for (int r = 0; r < 6; ++r)
        qToLittleEndian<quint32>(0x7FFFFFF0u, past.data() + dataEntries + 16 * r);
    EXPECT_FALSE(tools::IconFile::open(write("past.exe", past))->group(1));

    // A group whose icons are missing counts, and draws nothing.
    const auto cut = tools::IconFile::open(write("cut.exe", good.left(good.size() - 400)));
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->count(), 3);

    // No writer ever opens this pipe, so an ordinary open for reading would block; open must
    // return nothing instead.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("pipe.exe"))).constData(), 0600), 0);
    EXPECT_FALSE(tools::IconFile::open(dir.filePath(QStringLiteral("pipe.exe"))));
}

TEST_F(IconFileTest, DamagedCorpusFinishesQuickly) {
    const QByteArray seeds[] = {peFile(iconGroups(5)), peFile(iconGroups(5), true), neFile(iconGroups(5)),
                                icoFile({dibIcon(16, 0xFF00FF00), dibIcon(32, 0xFF0000FF)})};
    // The seed is fixed, so every run damages the same bytes in the same way.
    QRandomGenerator random(2024);
    QElapsedTimer clock;
    clock.start();
    for (int round = 0; round < 800; ++round) {
        // The seeds are used in turn. Each round overwrites 1 to 12 random bytes, about a third of
        // them with 0xFF, and every seventh round also truncates the data at a random length.
        QByteArray bytes = seeds[round % 4];
        const int flips = 1 + random.bounded(12);
        for (int i = 0; i < flips; ++i) {
            const int at = random.bounded(int(bytes.size()));
            bytes[at] = random.bounded(3) == 0 ? char(0xFF) : char(random.bounded(256));
        }
        if (round % 7 == 0)
            bytes.truncate(random.bounded(int(bytes.size())));
        // The ICO seed is written under a .ico name and the others as .exe.
        const auto file = tools::IconFile::open(write(round % 4 == 3 ? "f.ico" : "f.exe", bytes));
        if (!file)
            continue;
        // At most 25 groups are read per file, so a damaged count cannot stretch the run. Each
        // image must stay at or under 16 MiB, and all 800 rounds must finish within 20 seconds.
        for (int i = 0; i < std::min(file->count(), 25); ++i) {
            if (const auto group = file->group(i)) {
                for (const tools::IconImage& image : group->images)
                    EXPECT_LE(image.data.size(), 16 * 1024 * 1024);
            }
        }
    }
    EXPECT_LT(clock.elapsed(), 20000);
}
