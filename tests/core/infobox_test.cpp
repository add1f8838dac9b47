#include "core/mainwindowaccess.h"
#include "core/ui/infobox.h"
#include "support/accessiblenames.h"
#include "support/qtwait.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace pw::core;

TEST(InfoBox, ShowsCaptionAndTextAtItsDesignedSize) {
    QPointer<InfoBox> box =
        showInfoBox(QStringLiteral("正在退出..."), QStringLiteral("退出软件"), false, 0, nullptr, false);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->objectName(), QStringLiteral("frmInfoBox"));
    EXPECT_EQ(box->windowTitle(), QStringLiteral("退出软件"));
    EXPECT_EQ(box->findChild<QLabel*>(QStringLiteral("lblInfo"))->text(), QStringLiteral("正在退出..."));
    EXPECT_EQ(box->size(), QSize(twipsToPixels(3915), twipsToPixels(1635)));
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(pw::testing::unnamedControls(box.data()), QStringList());
    EXPECT_FALSE(box->isModal());
    EXPECT_FALSE(box->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(box->timer()->isActive()) << "interval 0: the box stays until its caller closes it";
    QTest::qWait(200);
    EXPECT_TRUE(box && box->isVisible());
    box->close();
    PW_TRY_EXPECT(box.isNull());
}

TEST(InfoBox, ClosesItselfAfterItsInterval) {
    QElapsedTimer clock;
    clock.start();
    QPointer<InfoBox> box =
        showInfoBox(QStringLiteral("完成"), QStringLiteral("复制"), false, 1500, nullptr, false);
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->timer()->isActive());
    PW_TRY_EXPECT_TIMEOUT(box.isNull(), 4000);
    EXPECT_GE(clock.elapsed(), 1400);
}

TEST(ProgressBox, ShowsChangesAndClosesTheWindow) {
    QWidget owner;
    owner.setGeometry(20, 30, 300, 200); // away from the middle of the screen
    owner.show();
    QtProgressBox progress(&owner);
    EXPECT_FALSE(progress.isShown());

    progress.show(QStringLiteral("正在复制文件..."), QStringLiteral("复制"));
    ASSERT_TRUE(progress.isShown());
    QPointer<InfoBox> box = progress.window();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->objectName(), QStringLiteral("frmInfoBox"));
    EXPECT_EQ(box->windowTitle(), QStringLiteral("复制"));
    EXPECT_EQ(box->parentWidget(), &owner);
    EXPECT_LE((box->geometry().center() - owner.frameGeometry().center()).manhattanLength(), 4)
        << "centred on its owner";

    progress.setText(QStringLiteral("/tmp/a.txt"));
    EXPECT_EQ(box->findChild<QLabel*>(QStringLiteral("lblInfo"))->text(), QStringLiteral("/tmp/a.txt"));

    // A second show while it is up takes the same window.
    progress.show(QStringLiteral("正在删除文件..."), QStringLiteral("删除"));
    EXPECT_EQ(progress.window(), box.data());
    EXPECT_EQ(box->windowTitle(), QStringLiteral("删除"));

    progress.close();
    EXPECT_FALSE(progress.isShown());
    PW_TRY_EXPECT(box.isNull());
    progress.setText(QStringLiteral("ignored"));
    progress.close();
    EXPECT_FALSE(progress.isShown());

    progress.show(QStringLiteral("again"), QStringLiteral("复制"));
    EXPECT_TRUE(progress.isShown()) << "a closed box can be shown anew";
}

TEST(ProgressBox, OnTopExactlyWhileTheMainWindowIsInFront) {
    QWidget owner;
    owner.show();
    bool inFront = false;
    QtProgressBox progress(&owner, [&inFront] { return inFront; });
    const struct {
        bool inFront;
        bool reshow; // close first, or show again over the open box
    } steps[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    for (const auto& step : steps) {
        inFront = step.inFront;
        if (!step.reshow)
            progress.close();
        progress.show(QStringLiteral("x"), QStringLiteral("y"));
        ASSERT_TRUE(progress.window());
        EXPECT_EQ(progress.window()->windowFlags().testFlag(Qt::WindowStaysOnTopHint), step.inFront)
            << "in front " << step.inFront << ", shown again " << step.reshow;
        EXPECT_TRUE(progress.window()->isVisible());
    }

    QtProgressBox withoutMainWindow;
    withoutMainWindow.show(QStringLiteral("x"), QStringLiteral("y"));
    EXPECT_FALSE(withoutMainWindow.window()->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

TEST(ProgressBox, SelfClosingAndModal) {
    QtProgressBox progress;
    progress.show(QStringLiteral("完成"), QStringLiteral("复制"), false, 200);
    EXPECT_TRUE(progress.isShown());
    PW_TRY_EXPECT_TIMEOUT(!progress.isShown(), 3000);

    // Modal waits for the box's own timer.
    QElapsedTimer clock;
    clock.start();
    progress.show(QStringLiteral("完成"), QStringLiteral("复制"), true, 200);
    EXPECT_GE(clock.elapsed(), 150);
    EXPECT_FALSE(progress.isShown());

    // Modal without a timer could never return; the box is shown and the caller goes on.
    progress.show(QStringLiteral("x"), QStringLiteral("y"), true, 0);
    ASSERT_TRUE(progress.isShown());
    EXPECT_FALSE(progress.window()->timer()->isActive());
    progress.close();
}

// Work beside the window: short work never shows the box; longer work shows it after the
// delay with the texts it has reached and a "取消" button that, like Esc, asks for the cancel
// and leaves the box up until the work closes it.
TEST(ProgressBox, BesideTheWindowItAppearsLateWithACancelButton) {
    QWidget owner;
    owner.show();
    QtProgressBox progress(&owner);
    int cancels = 0;

    progress.showDelayed(QStringLiteral("a"), QStringLiteral("复制"), 300, [&] { ++cancels; });
    progress.setText(QStringLiteral("b"));
    progress.close();
    QTest::qWait(400);
    EXPECT_EQ(progress.window(), nullptr) << "closed before its delay: never shown";

    QElapsedTimer clock;
    clock.start();
    progress.showDelayed(QStringLiteral("a"), QStringLiteral("复制"), 300, [&] { ++cancels; });
    progress.setText(QStringLiteral("/tmp/b.txt"));
    EXPECT_TRUE(progress.isShown());
    EXPECT_EQ(progress.window(), nullptr);
    PW_TRY_EXPECT(progress.window() != nullptr);
    EXPECT_GE(clock.elapsed(), 300);
    QPointer<InfoBox> box = progress.window();
    EXPECT_EQ(box->windowTitle(), QStringLiteral("复制"));
    EXPECT_EQ(box->lblInfo()->text(), QStringLiteral("/tmp/b.txt"));
    progress.setText(QStringLiteral("/tmp/c.txt"));
    EXPECT_EQ(box->lblInfo()->text(), QStringLiteral("/tmp/c.txt"));
    auto* cancel = box->findChild<QPushButton*>(QStringLiteral("cmdCancel"));
    ASSERT_TRUE(cancel);
    EXPECT_EQ(cancel->text(), QStringLiteral("取消"));
    EXPECT_EQ(pw::testing::unnamedControls(box.data()), QStringList());

    QTest::keyClick(box.data(), Qt::Key_Escape);
    EXPECT_EQ(cancels, 1);
    EXPECT_TRUE(box && box->isVisible()) << "the work closes it once it has stopped";
    EXPECT_FALSE(cancel->isEnabled());
    progress.close();
    PW_TRY_EXPECT(box.isNull());

    progress.showDelayed(QStringLiteral("a"), QStringLiteral("复制"), 0, [&] { ++cancels; });
    PW_TRY_EXPECT(progress.window() != nullptr);
    progress.window()->findChild<QPushButton*>(QStringLiteral("cmdCancel"))->click();
    EXPECT_EQ(cancels, 2);
    progress.close();
}
