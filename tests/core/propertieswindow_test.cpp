// Pathwick's own properties window: a folder's size is counted while the window answers.
#include "common/filenames.h"
#include "core/platform/posix/posixfilesystem.h"
#include "core/ui/propertieswindow.h"
#include "support/accessiblenames.h"
#include "support/testfiles.h"

#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

using namespace pw;

namespace {

// Counts only when the test lets it (or after a generous while, so a window that waits for
// the count on its own thread ends instead of hanging), and tells the tally it was given.
class HeldCountFileSystem : public platform::PosixFileSystem {
public:
    // The tally is stored and handed back unchanged by every count, so each test case decides
    // exactly what the window displays.
    explicit HeldCountFileSystem(platform::FolderTally tally) : m_tally(std::move(tally)) {}

    platform::FolderTally folderTally(const QString&, const std::atomic_bool*) const override {
        // m_counting is set before the wait, so once counting() turns true the window's count has
        // started and is still held.
        std::unique_lock lock(m_mutex);
        m_counting = true;
        // The predicate handles a release that arrives before the wait begins, and it also handles
        // spurious wakeups. The 5-second limit lets a count that was never released return anyway.
        m_released.wait_for(lock, std::chrono::seconds(5), [this] { return m_release; });
        return m_tally;
    }
    void release() {
        const std::lock_guard lock(m_mutex);
        m_release = true;
        m_released.notify_all();
    }
    bool counting() const {
        const std::lock_guard lock(m_mutex);
        return m_counting;
    }

private:
    platform::FolderTally m_tally;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_released;
    // This flag is mutable because folderTally is const yet must record that a count has begun.
    mutable bool m_counting = false;
    bool m_release = false;
};

} // namespace

TEST(PropertiesWindow, FolderSizeIsCountedWhileTheWindowAnswers) {
    struct Case {
        const char* name;
        platform::FolderTally tally;
        QString shown;
    };
    // The expected texts show the three tally fields: the byte total, an error text for the folder
    // itself, and the number of subfolders that could not be read.
    const QString denied = platform::systemErrorText(EACCES);
    const Case cases[] = {
        {"readable tree", {1234567, {}, 0}, QStringLiteral("1,234,567 字节")},
        {"unreadable folder", {0, denied, 0}, QStringLiteral("无法读取(") + denied + QStringLiteral(")")},
        {"unreadable subfolders",
         {100, {}, 2},
         QStringLiteral("100 字节 (另有 2 个文件夹无法读取,没有计入)")},
    };
    // With the US English locale the size gets comma group separators, so 1234567 is shown as
    // "1,234,567".
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The file system is declared outside the inner block, so it outlives the window that may
        // still be counting on another thread.
        HeldCountFileSystem fs(c.tally);
        {
            core::PropertiesWindow window(dir.path(), fs);
            window.show();
            auto* size = window.findChild<QLabel*>(QStringLiteral("lblSize"));
            ASSERT_NE(size, nullptr);
            // The window is up and its events run while the count is still held.
            QTRY_VERIFY_WITH_TIMEOUT(fs.counting(), 2000);
            EXPECT_EQ(size->text(), QStringLiteral("正在计算..."));
            bool answered = false;
            // A zero-delay timer fires only when the window's event loop runs, so answered turning
            // true shows the loop is not blocked by the held count.
            QTimer::singleShot(0, &window, [&] { answered = true; });
            QTRY_VERIFY_WITH_TIMEOUT(answered, 1000);
            EXPECT_EQ(size->text(), QStringLiteral("正在计算..."));
            fs.release();
            // After release the tally comes back from the count's thread and replaces the
            // placeholder within the timeout.
            QTRY_COMPARE_WITH_TIMEOUT(size->text(), c.shown, 5000);
        }
    }
    QLocale::setDefault(QLocale::system());
}

TEST(PropertiesWindow, AFileNamedInGbkBytesIsFoundAndNamedReadably) {
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.path()) + "/gbk_\xd6\xd0\xce\xc4.bin";
    // The file is created with ::open on the raw bytes so that its name on disk is exactly those
    // bytes, and O_EXCL fails if it already exists.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0640);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "12345", 5), 5);
    ::close(fd);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    core::PropertiesWindow window(common::nameFromBytes(path));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("gbk_中文.bin 属性"));
    EXPECT_EQ(window.findChild<QLabel*>(QStringLiteral("lblSize"))->text(), QStringLiteral("5 字节"));
    QStringList texts;
    for (const QLabel* label : window.findChildren<QLabel*>())
        texts << label->text();
    // The expected permission text matches the 0640 mode given at creation.
    EXPECT_TRUE(texts.contains(QStringLiteral("rw-r-----"))) << texts.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(texts.contains(dir.path() + QStringLiteral("/gbk_中文.bin")));
    QLocale::setDefault(QLocale::system());
    ::unlink(path.constData());
}

TEST(PropertiesWindow, FileSizeIsShownAtOnce) {
    QTemporaryDir dir;
    pw::testing::writeBytes(dir.filePath(QStringLiteral("f.bin")), QByteArray(2048, 'x'));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    core::PropertiesWindow window(dir.filePath(QStringLiteral("f.bin")));
    // The helper lists the controls that lack a name; an empty list means every control has one.
    EXPECT_EQ(pw::testing::unnamedControls(&window), QStringList());
    // For a plain file the size is already set once the constructor returns, with no wait: 2048
    // bytes are shown as "2,048".
    EXPECT_EQ(window.findChild<QLabel*>(QStringLiteral("lblSize"))->text(), QStringLiteral("2,048 字节"));
    QLocale::setDefault(QLocale::system());
}
