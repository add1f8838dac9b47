// Opening a large folder: the order of the names, and what the open costs in memory and time
// as the folder grows.
#include "browser/folderbrowser.h"
#include "core/logwriter.h"
#include "core/platform/filesystem.h"
#include "core/platform/folderlisting.h"
#include "support/growth.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <malloc.h>
#include <numeric>
#include <unistd.h>

using namespace pw;
using namespace pw::browser;

namespace {

// The order as the lists define it: by each readable form folded whole, then by the stored form.
std::vector<QString> referenceOrder(std::vector<QString> names) {
    std::vector<std::pair<QString, QString>> keyed;
    for (const QString& name : names)
        keyed.emplace_back(common::shownText(name).toCaseFolded(), name);
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        const int byKey = QString::compare(a.first, b.first, Qt::CaseSensitive);
        return byKey != 0 ? byKey < 0 : a.second < b.second;
    });
    std::vector<QString> sorted;
    for (auto& [key, name] : keyed)
        sorted.push_back(name);
    return sorted;
}

// A folder of count empty files, made on a memory file system where there is one.
class BigFolder {
public:
    explicit BigFolder(int count)
        : m_dir((QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath()) +
                QStringLiteral("/pw-open-XXXXXX")) {
        const QByteArray base = QFile::encodeName(m_dir.path()) + "/文件_";
        for (int i = 0; i < count; ++i) {
            const QByteArray name = base + QByteArray::number(i) + (i % 3 ? ".txt" : ".JPG");
            const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            if (fd >= 0)
                ::close(fd);
        }
    }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};

long statusKb(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qsizetype(std::strlen(field))).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// Bytes the allocator hands out now, small and large alike.
size_t bytesInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

} // namespace

TEST(SortNames, OrdersAsTheWholeFoldedFormsDo) {
    // Letters that fold to two (ß, ﬁ), that fold alike (σ ς Σ, K and the Kelvin sign), outside
    // the first plane, and names kept in raw bytes that show as other text.
    std::vector<QString> names{
        QStringLiteral("Straße.txt"),
        QStringLiteral("STRASSE.txt"),
        QStringLiteral("strasse.txt"),
        QStringLiteral("strasSe.txt"),
        QStringLiteral("ﬁle"),
        QStringLiteral("FILE"),
        QStringLiteral("file"),
        QStringLiteral("fj"),
        QStringLiteral("ΣΑΣ"),
        QStringLiteral("σας"),
        QStringLiteral("ςας"),
        QStringLiteral("\u212Aelvin"),
        QStringLiteral("kelvin"),
        QStringLiteral("Kelvin"),
        QString::fromUcs4(U"\U00010400x"),
        QString::fromUcs4(U"\U00010428x"),
        QString::fromUcs4(U"\U00010428"),
        QStringLiteral("\uFFFFz"),
        QStringLiteral("İstanbul"),
        QStringLiteral("istanbul"),
        QStringLiteral("a"),
        QStringLiteral("A"),
        QStringLiteral("ab"),
        QStringLiteral("Ab"),
        QStringLiteral("中文"),
        QStringLiteral("中文B"),
        QStringLiteral("中文a"),
        common::nameFromBytes(QByteArray::fromHex("d6d0cec4") + "a"),
        common::nameFromBytes(QByteArray::fromHex("d6d0cec4") + "B"),
        common::nameFromBytes(QByteArray::fromHex("ff") + "x"),
    };
    std::vector<QString> sorted = names;
    const ShownForms shown = sortNames(sorted);
    EXPECT_EQ(sorted, referenceOrder(names));
    // Each readable form stands at the row of its name.
    ASSERT_EQ(shown.size(), 3u);
    for (const auto& [row, form] : shown)
        EXPECT_EQ(form.text, common::shownText(sorted[size_t(row)])) << row;
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end(),
                               [](const auto& a, const auto& b) { return a.first < b.first; }));

    // Many names in an order that needs long cycles to put right, enough to be sorted in halves.
    std::vector<QString> many;
    for (int i = 0; i < 60000; ++i)
        many.push_back(QStringLiteral("%1名%2.%3")
                           .arg(QChar(u'A' + (i * 7919) % 26))
                           .arg((qint64(i) * 104729) % 5000)
                           .arg(i % 2 ? "TXT" : "txt"));
    std::vector<QString> manySorted = many;
    sortNames(manySorted);
    EXPECT_EQ(manySorted, referenceOrder(many));
}

TEST(FolderOpen, EntriesMarkedHiddenAreLeftOutOfABigFolder) {
    // Enough names to fill several blocks of the listing, which are checked side by side.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QStringList hidden;
    int files = 0, folders = 0;
    for (int i = 0; i < 30000; ++i) {
        const QString name = QStringLiteral("entry-%1").arg(i, 5, 10, QLatin1Char('0'));
        const QString path = dir.filePath(name);
        if (i % 300 == 0) {
            ASSERT_TRUE(QDir().mkdir(path));
            ++folders;
        } else {
            ASSERT_TRUE(QFile(path).open(QIODevice::WriteOnly));
            ++files;
        }
        if (i % 1001 == 7 || i == 600) {
            if (!platform::systemFileSystem().setAttributes(path, platform::AttrHidden).ok)
                GTEST_SKIP() << "this file system keeps no hidden attribute";
            hidden << name;
            --(i % 300 == 0 ? folders : files);
        }
    }
    const platform::SplitFolderListing listing = platform::listFolderSplit(dir.path(), false);
    ASSERT_TRUE(listing.ok);
    EXPECT_EQ(int(listing.files.size()), files);
    EXPECT_EQ(int(listing.folders.size()), folders);
    for (const std::vector<QString>* names : {&listing.files, &listing.folders})
        for (const QString& name : *names)
            EXPECT_FALSE(hidden.contains(name)) << name.toStdString();
    const platform::SplitFolderListing all = platform::listFolderSplit(dir.path(), true);
    EXPECT_EQ(int(all.files.size() + all.folders.size()), 30000);
}

TEST(FolderOpen, PeakMemoryStaysNearWhatTheListsKeep) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer keeps a heap of its own, which malloc's figures do not see";
#endif
    constexpr int kFiles = 200000;
    const BigFolder folder(kFiles);
    core::AppConfig config;
    QTemporaryDir logs;
    core::LogWriter log(logs.path(), common::CodePage::utf8(), config);
    FolderBrowser browser(log);
    browser.goToFolder(QDir::rootPath());

    malloc_trim(0);
    // Writing 5 resets the peak resident size to the present one.
    {
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        ASSERT_TRUE(clear.open(QIODevice::WriteOnly));
        clear.write("5");
    }
    const long rssBefore = statusKb("VmRSS:");
    const size_t inUseBefore = bytesInUse();
    ASSERT_TRUE(browser.goToFolder(folder.path()));
    const long peak = statusKb("VmHWM:");
    const double keptKb = double(bytesInUse() - inUseBefore) / 1024.0;
    ASSERT_EQ(browser.files().count(), kFiles);
    const double transient = double(peak - rssBefore) / keptKb;
    std::printf("open of %d files: peak %.3f of what the lists keep\n", kFiles, transient);
    EXPECT_LE(transient, 1.10) << "peak " << peak - rssBefore << " KiB over the start; the lists keep "
                               << keptKb << " KiB";
}

TEST(FolderOpen, TimeGrowsLinearlyWithTheFolder) {
    const BigFolder small(4000), large(40000);
    core::AppConfig config;
    QTemporaryDir logs;
    core::LogWriter log(logs.path(), common::CodePage::utf8(), config);
    FolderBrowser browser(log);
    const auto open = [&](const QString& path) {
        browser.goToFolder(QDir::rootPath());
        browser.goToFolder(path);
    };
    const double ratio = test::growthRatio([&] { open(small.path()); }, [&] { open(large.path()); }, 5);
    EXPECT_LE(ratio, test::kLinearGrowthLimit);
    EXPECT_EQ(browser.files().count(), 40000);
}
