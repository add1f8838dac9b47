// The windows on a 1280x900 screen at the scale given by QT_SCALE_FACTOR, under a window
// manager (screenfit_e2e runs it at 1, 1.5 and 2): designed size where there is room, never
// a frame or title bar off the screen, and the main window's lists take the room.
#include "browser/ui/filepatternwindow.h"
#include "browser/ui/mainwindow.h"
#include "prefs/ui/aboutwindow.h"
#include "prefs/ui/optionswindow.h"
#include "support/mainwindowfixture.h"
#include "support/qtwait.h"

#include <QDir>
#include <QLabel>
#include <QScreen>
#include <QTabWidget>
#include <QWindow>

#include <gtest/gtest.h>

using namespace pw;

namespace {

QString describe(const QWidget& window) {
    const QRect f = window.frameGeometry();
    const QRect a = window.screen()->availableGeometry();
    return QStringLiteral("%1 at scale %2: frame %3,%4 %5x%6 in %7,%8 %9x%10")
        .arg(window.objectName(), QString::fromLatin1(qgetenv("QT_SCALE_FACTOR")))
        .arg(f.x())
        .arg(f.y())
        .arg(f.width())
        .arg(f.height())
        .arg(a.x())
        .arg(a.y())
        .arg(a.width())
        .arg(a.height());
}

// The window manager has put its frame around the window.
bool framed(const QWidget& window) {
    return window.windowHandle() && window.windowHandle()->frameMargins().top() > 0;
}

bool onScreen(const QWidget& window) {
    return window.screen()->availableGeometry().contains(window.frameGeometry());
}

class ScreenFitTest : public pw::testing::MainWindowFixture {
protected:
    void SetUp() override { openWindow(); }
};

TEST_F(ScreenFitTest, TheMainWindowKeepsItsDesignedSizeWhereThereIsRoomAndItsFrameOnTheScreen) {
    const QRect available = window->screen()->availableGeometry();
    // Centred as the start-up centres it, whatever its size.
    window->move(available.center() - window->rect().center());
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    PW_TRY_EXPECT(framed(*window));
    PW_TRY_EXPECT(onScreen(*window));
    const QMargins frame = window->windowHandle()->frameMargins();
    const QSize room(available.width() - frame.left() - frame.right(),
                     available.height() - frame.top() - frame.bottom());
    const QSize designed = browser::MainWindow::designedSize();
    PW_TRY_EXPECT_EQ(window->size(), designed.boundedTo(room));
    EXPECT_TRUE(onScreen(*window)) << describe(*window).toStdString();

    // Nothing of it falls outside the window: the lists gave way, not the panel.
    for (const char* name : {"tbsFileFun", "FileFile", "cbCommand", "sbStatusBar"}) {
        auto* part = window->findChild<QWidget*>(QString::fromLatin1(name));
        ASSERT_NE(part, nullptr) << name;
        const QRect area(part->mapTo(window.get(), QPoint(0, 0)), part->size());
        EXPECT_TRUE(window->rect().contains(area)) << name << " " << describe(*window).toStdString();
    }

    // Saved positions far off the screen, as the start-up restores them: back on it.
    for (const QPoint corner :
         {QPoint(-3000, -2000), QPoint(available.right() + 500, available.bottom() + 400)}) {
        window->setGeometry(QRect(corner, window->size()));
        PW_TRY_EXPECT(onScreen(*window));
        EXPECT_GE(window->frameGeometry().top(), available.top()) << describe(*window).toStdString();
    }

    // Resizable, and the lists take the room.
    EXPECT_NE(window->minimumSize(), window->maximumSize());
    auto* files = window->findChild<QWidget*>(QStringLiteral("FileFile"));
    auto* folders = window->findChild<QWidget*>(QStringLiteral("FileDir"));
    auto* panel = window->findChild<QTabWidget*>(QStringLiteral("tbsFileFun"));
    const int listsBefore = files->width() + folders->width();
    const int panelBefore = panel->width();
    const QSize smaller = window->size() - QSize(window->width() / 5, 0);
    window->resize(smaller.expandedTo(window->minimumSize()));
    PW_TRY_EXPECT_EQ(window->size(), smaller.expandedTo(window->minimumSize()));
    if (window->width() < designed.width() && smaller.width() >= window->minimumWidth()) {
        const int lost = designed.boundedTo(room).width() - window->width();
        PW_TRY_EXPECT(files->width() + folders->width() <= listsBefore - lost + 2);
        EXPECT_GE(panel->width(), std::min(panelBefore, panel->maximumWidth()) - 2)
            << "the panel keeps its width";
    }
}

TEST_F(ScreenFitTest, DialogsOpenWithTheirWholeFrameOnTheScreen) {
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    prefs::OptionsWindow options(session, prompts, shell, *window, window.get());
    browser::FilePatternWindow pattern(window.get(), QStringLiteral("*.*"), false);
    for (QWidget* dialog : std::initializer_list<QWidget*>{&options, &pattern}) {
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
        PW_TRY_EXPECT(framed(*dialog));
        PW_TRY_EXPECT(onScreen(*dialog));
        EXPECT_TRUE(onScreen(*dialog)) << describe(*dialog).toStdString();
        dialog->hide();
    }

    // The About window has no frame and places its texts itself: all of them inside it,
    // "关闭" included, and the whole window on the screen.
    auto* about = new prefs::AboutWindow(session.installation().installFolder(), session.codePage(), false);
    about->prepareAbout(prompts, shell);
    about->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(about));
    PW_TRY_EXPECT(onScreen(*about));
    for (QLabel* label : about->findChildren<QLabel*>()) {
        if (label->isVisible()) {
            EXPECT_TRUE(about->rect().contains(label->geometry())) << label->objectName().toStdString();
        }
    }
    delete about;
}

} // namespace
