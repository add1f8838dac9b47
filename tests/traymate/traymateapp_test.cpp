/*
 * Runs TraymateApp end to end on recording services. Each test builds an Instance whose drive,
 * prompts, shell and hot-key registrar are passed to the app through Services, then starts it. It
 * then presses hot keys, clicks the window or answers prompts, and checks what those services
 * recorded. All instances in one test use the same temporary directory and lock file path, so a
 * second start sees the first one's lock until the first quits. start() must succeed before
 * window() or trayIcon() are used; a refused start leaves window() null.
 */
#include "fakes.h"
#include "mainwindow.h"
#include "support/accessiblenames.h"
#include "support/qtwait.h"
#include "support/recordingshell.h"
#include "support/scriptedprompts.h"
#include "support/testfiles.h"
#include "traymateapp.h"

#include <QAction>
#include <QPushButton>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace traymate;
using namespace traymate::test;
using pw::common::MessageAnswer;
using pw::common::MessageButtons;
using pw::common::MessageIcon;

namespace {

class TraymateAppTest : public ::testing::Test {
protected:
    // The services are declared before app, so they are constructed before it and destroyed after
    // it; the app, which is built on them through Services, is always torn down first.
    struct Instance {
        FakeDrive drive;
        pw::testing::ScriptedPrompts prompts;
        pw::testing::RecordingShell shell;
        FakeHotKeyRegistrar hotKeys;
        std::unique_ptr<TraymateApp> app;

        Instance(const QString& programDir, const QString& lockPath)
            : app(std::make_unique<TraymateApp>(TraymateApp::Services{drive, prompts, shell, hotKeys},
                                                programDir, lockPath)) {}
    };

    // Returns null when start() refuses, so callers ASSERT_TRUE on the result before touching app.
    // The lock path lies in m_dir, which every instance of one test shares.
    std::unique_ptr<Instance> startInstance() {
        auto instance = std::make_unique<Instance>(m_dir.path(), m_dir.filePath("Traymate.lock"));
        if (!instance->app->start())
            return nullptr;
        return instance;
    }
    // The window shown and exposed, as the user would have it.
    static MainWindow* shownWindow(Instance& t) {
        MainWindow* w = t.app->window();
        w->show();
        // EXPECT rather than ASSERT, because gtest's ASSERT_* can only be used in functions
        // returning void; the test goes on with the window even if exposure timed out.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
        return w;
    }

    // One temporary directory per fixture. It is both the lock's folder and the program directory,
    // which is why the Readme path checked in WindowButtonsAndMenus is built from it.
    QTemporaryDir m_dir;
};

TEST_F(TraymateAppTest, StartsHiddenWithTrayIconAndHotKeys) {
    auto t = startInstance();
    ASSERT_TRUE(t);
    MainWindow* w = t->app->window();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->objectName(), QStringLiteral("frmMain"));
    EXPECT_EQ(pw::testing::unnamedControls(w), QStringList());
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(t->app->trayIcon()->isVisible());
    EXPECT_EQ(
        t->app->trayIcon()->toolTip(),
        QStringLiteral("Traymate\n\n打开光驱: Shift + F8\n关闭光驱: Shift + F9\n显示主界面: Shift + F11"));
    EXPECT_EQ(t->app->trayIcon()->contextMenu(), nullptr);
    // Three registrations, the ids 1 to 3 that the HotKeys cases press.
    EXPECT_EQ(t->hotKeys.registered.size(), std::size_t(3));
    EXPECT_TRUE(t->prompts.shown.isEmpty());
}

TEST_F(TraymateAppTest, HotKeys) {
    // A case gives the registration id, the modifiers actually held, the key, the drive commands
    // expected and whether the window should show. The last three reuse ids 1 to 3 with an extra
    // modifier held: press still reports true, yet nothing is sent and the window stays hidden, so
    // the app checks the whole modifier set and not only the id.
    struct Case {
        const char* name;
        int id;
        Modifiers modifiers;
        Key key;
        QStringList commands;
        bool shown;
    };
    const Case cases[] = {
        {"Shift+F8", 1, Modifier::Shift, Key::F8, {"open"}, false},
        {"Shift+F9", 2, Modifier::Shift, Key::F9, {"close"}, false},
        {"Shift+F11", 3, Modifier::Shift, Key::F11, {}, true},
        {"Ctrl+Shift+F8", 1, Modifier::Shift | Modifier::Control, Key::F8, {}, false},
        {"Alt+Shift+F9", 2, Modifier::Shift | Modifier::Alt, Key::F9, {}, false},
        {"Ctrl+Shift+F11", 3, Modifier::Shift | Modifier::Control, Key::F11, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // t lives only for one iteration, so each instance is destroyed and frees the lock before
        // the next case starts; each case begins with no commands and a hidden window.
        auto t = startInstance();
        ASSERT_TRUE(t);
        EXPECT_TRUE(t->hotKeys.press(c.id, c.modifiers, c.key));
        EXPECT_EQ(t->drive.commands, c.commands);
        EXPECT_EQ(t->app->window()->isVisible(), c.shown);
        if (c.shown) {
            EXPECT_FALSE(t->app->window()->isMinimized());
        }
    }
}

TEST_F(TraymateAppTest, RepeatedOpenSendsAgainWithoutMessage) {
    auto t = startInstance();
    ASSERT_TRUE(t);
    // The app keeps no open/closed state for the door: a second open is sent again and no prompt
    // appears.
    t->hotKeys.press(1, Modifier::Shift, Key::F8);
    t->hotKeys.press(1, Modifier::Shift, Key::F8);
    EXPECT_EQ(t->drive.commands, (QStringList{"open", "open"}));
    EXPECT_TRUE(t->prompts.shown.isEmpty());
}

TEST_F(TraymateAppTest, SecondInstanceIsTurnedAway) {
    auto first = startInstance();
    ASSERT_TRUE(first);

    // Built directly rather than through startInstance, so the test keeps hold of the instance
    // whose start fails; it uses the same lock path as first.
    Instance second(m_dir.path(), m_dir.filePath("Traymate.lock"));
    EXPECT_FALSE(second.app->start());
    ASSERT_EQ(second.prompts.shown.size(), 1);
    EXPECT_EQ(second.prompts.shown[0].icon, MessageIcon::Information);
    EXPECT_EQ(second.prompts.shown[0].buttons, MessageButtons::Ok);
    EXPECT_EQ(second.prompts.shown[0].title, QStringLiteral("Traymate"));
    EXPECT_EQ(second.prompts.shown[0].text, QStringLiteral("Traymate已经运行!"));
    // A refused start registers no hot keys and builds no window.
    EXPECT_TRUE(second.hotKeys.registered.empty());
    EXPECT_EQ(second.app->window(), nullptr);

    // The first instance keeps working after the refusal.
    EXPECT_TRUE(first->hotKeys.press(1, Modifier::Shift, Key::F8));
    EXPECT_EQ(first->drive.commands, QStringList{"open"});
}

TEST_F(TraymateAppTest, WindowButtonsAndMenus) {
    auto t = startInstance();
    ASSERT_TRUE(t);
    MainWindow* w = shownWindow(*t);

    EXPECT_EQ(w->windowTitle(), QStringLiteral("Traymate 2.0 Beta"));
    // Equal minimum and maximum size make the window fixed in size; only the minimize hint is set.
    EXPECT_EQ(w->minimumSize(), w->maximumSize());
    EXPECT_TRUE(w->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(w->windowFlags() & Qt::WindowMaximizeButtonHint);

    auto* openButton = w->findChild<QPushButton*>("cmdOpenCDrive");
    auto* closeButton = w->findChild<QPushButton*>("cmdColseCDrive");
    ASSERT_TRUE(openButton && closeButton);
    EXPECT_EQ(openButton->text(), QStringLiteral("打开光驱(&O)"));
    EXPECT_EQ(closeButton->text(), QStringLiteral("关闭光驱(&C)"));

    // Buttons and menu actions drive the same drive, and the commands are recorded in the order of
    // the clicks and triggers: open, close, then close, open for the menus.
    QTest::mouseClick(openButton, Qt::LeftButton);
    QTest::mouseClick(closeButton, Qt::LeftButton);
    w->findChild<QAction*>("mnuCloseCDrive")->trigger();
    w->findChild<QAction*>("mnuOpenCDrive")->trigger();
    EXPECT_EQ(t->drive.commands, (QStringList{"open", "close", "close", "open"}));

    w->findChild<QAction*>("mnuAbout")->trigger();
    ASSERT_EQ(t->prompts.shown.size(), 1);
    EXPECT_EQ(t->prompts.shown[0].icon, MessageIcon::Information);
    EXPECT_EQ(t->prompts.shown[0].buttons, MessageButtons::Ok);
    EXPECT_EQ(t->prompts.shown[0].title, QStringLiteral("关于"));
    EXPECT_EQ(t->prompts.shown[0].text, QStringLiteral("Traymate\n作者:Pathwick 开发组\n版本:2.0 Beta"));

    w->findChild<QAction*>("mnuReadme")->trigger();
    w->findChild<QAction*>("mnuBlog")->trigger();
    // Readme.txt is resolved against the program directory given to the app, here m_dir; the blog
    // entry reaches the shell as a fixed address.
    EXPECT_EQ(t->shell.opened, (QStringList{m_dir.filePath("Readme.txt"), "https://pathwick.org/blog/"}));
}

TEST_F(TraymateAppTest, MinimiseHidesAndRestoresNormalState) {
    auto t = startInstance();
    ASSERT_TRUE(t);
    MainWindow* w = shownWindow(*t);

    // Hiding after minimize is polled for rather than checked at once. The state is reset to
    // WindowNoState, so the Shift+F11 press below brings the window back unminimized.
    w->showMinimized();
    PW_TRY_EXPECT(!w->isVisible());
    EXPECT_EQ(w->windowState(), Qt::WindowNoState);

    t->hotKeys.press(3, Modifier::Shift, Key::F11);
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(w->isMinimized());
}

TEST_F(TraymateAppTest, CancelAtCloseQuestionHides) {
    auto t = startInstance();
    ASSERT_TRUE(t);
    // The spy is attached before closing, so its count covers only this close.
    QSignalSpy finished(t->app.get(), &TraymateApp::finished);
    MainWindow* w = shownWindow(*t);

    // Cancel answers the single question the close asks: close() is refused, the window is hidden
    // and the app stays in the tray without emitting finished.
    t->prompts.messageAnswers = {MessageAnswer::Cancel};
    EXPECT_FALSE(w->close());
    ASSERT_EQ(t->prompts.shown.size(), 1);
    EXPECT_EQ(t->prompts.shown[0].icon, MessageIcon::Question);
    EXPECT_EQ(t->prompts.shown[0].buttons, MessageButtons::OkCancel);
    EXPECT_EQ(t->prompts.shown[0].title, QStringLiteral("退出"));
    EXPECT_EQ(t->prompts.shown[0].text, QStringLiteral("确定要退出 Traymate 吗?\n确定:退出 取消:隐藏界面"));
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(finished.count(), 0);
    EXPECT_TRUE(t->app->trayIcon()->isVisible());

    // Hot keys keep working while the window is hidden.
    EXPECT_TRUE(t->hotKeys.press(2, Modifier::Shift, Key::F9));
    EXPECT_EQ(t->drive.commands, QStringList{"close"});
}

TEST_F(TraymateAppTest, OkAtCloseQuestionQuitsAndFreesEverything) {
    auto t = startInstance();
    ASSERT_TRUE(t);
    QSignalSpy finished(t->app.get(), &TraymateApp::finished);
    MainWindow* w = shownWindow(*t);

    // Ok accepts the close: finished is emitted once, the tray icon is hidden and every hot key is
    // unregistered, so a later press reports false.
    t->prompts.messageAnswers = {MessageAnswer::Ok};
    EXPECT_TRUE(w->close());
    EXPECT_EQ(finished.count(), 1);
    EXPECT_FALSE(t->app->trayIcon()->isVisible());
    EXPECT_TRUE(t->hotKeys.registered.empty());
    EXPECT_FALSE(t->hotKeys.press(1, Modifier::Shift, Key::F8));

    // The lock goes with it, so Traymate can be started again at once.
    Instance next(m_dir.path(), m_dir.filePath("Traymate.lock"));
    EXPECT_TRUE(next.app->start());
}

} // namespace
