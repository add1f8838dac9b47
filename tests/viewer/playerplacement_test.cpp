// The player window under a real window manager, which draws a frame around it: the whole
// frame, title bar included, must be on the screen at its top right. Run by
// placement_e2e.sh on a private X server with a window manager.
#include "support/accessiblenames.h"
#include "support/recordingshell.h"
#include "viewer/ui/playerwindow.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

using pw::viewer::PlayerWindow;

namespace {

// The desktop has framed the window once its frame reaches beyond its client area.
bool framed(const QWidget& window) {
    return QTest::qWaitFor([&] { return window.frameGeometry().top() < window.geometry().top(); }, 20000);
}

TEST(PlayerPlacement, TheWholeFrameOpensAtTheScreensTopRight) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "needs a real window manager";
    pw::testing::RecordingShell shell;
    QWidget owner;
    owner.resize(300, 200);
    owner.show();
    // A loaded machine (a build beside the tests) can take seconds to map a window.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner, 20000));
    for (int opening = 0; opening < 2; ++opening) {
        auto* player = new PlayerWindow(shell, {}, &owner);
        player->playFile(QStringLiteral("/nonexistent/m.mp3"), PlayerWindow::Media);
        player->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(player, 20000));
        EXPECT_EQ(pw::testing::unnamedControls(player), QStringList());
        ASSERT_TRUE(framed(*player)) << "no window manager frame";
        const QRect area = player->screen()->availableGeometry();
        // The desktop may move the frame a few times while it maps the window.
        const QPoint corner(area.right(), area.top());
        (void)QTest::qWaitFor([&] { return player->frameGeometry().topRight() == corner; }, 10000);
        EXPECT_EQ(player->frameGeometry().topRight(), corner);
        EXPECT_GT(player->geometry().top(), area.top()) << "the title bar is above the client area";
        delete player;
    }
}

} // namespace
