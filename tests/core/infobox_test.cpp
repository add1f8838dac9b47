/*
 * Exercises the info box that `showInfoBox` opens, the `QtProgressBox` wrapper that shows,
 * retitles and closes one such box for an owner widget, and the boxes that a window's job queue
 * raises. The InfoBox tests check its caption, text, size, visibility and self-closing timer. The
 * ProgressBox tests check reuse of an open window, the on-top flag taken from a callable at each
 * show, modal waiting and delayed showing with a cancel button. The WindowJobs tests enqueue
 * `FunctionJob`s on `windowJobs(&window)` and watch the boxes and close question that appear
 * beside the window.
 */
#include "common/ui/qtprompts.h"
#include "core/mainwindowaccess.h"
#include "core/ui/infobox.h"
#include "core/ui/jobrunner.h"
#include "support/accessiblenames.h"
#include "support/qtwait.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace pw::core;

TEST(InfoBox, ShowsCaptionAndTextAtItsDesignedSize) {
    QPointer<InfoBox> box =
        showInfoBox(QStringLiteral("正在退出..."), QStringLiteral("退出软件"), false, 0, nullptr, false);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->objectName(), QStringLiteral("frmInfoBox"));
    EXPECT_EQ(box->windowTitle(), QStringLiteral("退出软件"));
    EXPECT_EQ(box->findChild<QLabel*>(QStringLiteral("lblInfo"))->text(), QStringLiteral("正在退出..."));
    // The expected size is written in twips and converted with `twipsToPixels`, so the check
    // follows whatever pixel scale that function uses on the test display.
    EXPECT_EQ(box->size(), QSize(twipsToPixels(3915), twipsToPixels(1635)));
    EXPECT_TRUE(box->isVisible());
    // An empty list from the helper means it found no control in the box without a name.
    EXPECT_EQ(pw::testing::unnamedControls(box.data()), QStringList());
    EXPECT_FALSE(box->isModal());
    EXPECT_FALSE(box->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(box->timer()->isActive()) << "interval 0: the box stays until its caller closes it";
    // The pause gives a wrongly started timer time to close the box; the `QPointer` turns null if
    // that happens, so the next check cannot touch a deleted box.
    QTest::qWait(200);
    EXPECT_TRUE(box && box->isVisible());
    box->close();
    // Polled rather than checked at once, because the box is expected to be deleted after `close`,
    // and that can happen only once events have run.
    PW_TRY_EXPECT(box.isNull());
}

TEST(InfoBox, ClosesItselfAfterItsInterval) {
    QElapsedTimer clock;
    // The clock starts before the box is created, so the elapsed time covers the whole interval;
    // the 1400 ms bound leaves 100 ms of slack under the 1500 ms interval for timer precision.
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
    // With the owner off-centre, a box centred on the screen fails the centring check below.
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
    // A tolerance of 4 pixels in Manhattan length covers rounding between the box's geometry and
    // the owner's frame geometry.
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
    // After close there is no window, so `setText` and a second `close` are expected to do nothing
    // and not fail.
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
    // The callable is read at each `show`, so changing `inFront` between steps changes the flag of
    // the box shown next.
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

    // A box built with no owner and no callable is expected never to be on top.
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
    // A modal show with an interval returns only after the timer has closed the box: here 200 ms,
    // checked against 150 ms for slack.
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

    // The box only appears after 300 ms; closing it at once means the window is never created, so
    // 400 ms later there is still none.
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
    // `isShown` is already true while the window does not yet exist, so callers see the pending
    // box as shown.
    EXPECT_EQ(progress.window(), nullptr);
    PW_TRY_EXPECT(progress.window() != nullptr);
    EXPECT_GE(clock.elapsed(), 300);
    QPointer<InfoBox> box = progress.window();
    EXPECT_EQ(box->windowTitle(), QStringLiteral("复制"));
    // Text set before the box appeared is carried into it when it is created.
    EXPECT_EQ(box->lblInfo()->text(), QStringLiteral("/tmp/b.txt"));
    progress.setText(QStringLiteral("/tmp/c.txt"));
    EXPECT_EQ(box->lblInfo()->text(), QStringLiteral("/tmp/c.txt"));
    auto* cancel = box->findChild<QPushButton*>(QStringLiteral("cmdCancel"));
    ASSERT_TRUE(cancel);
    EXPECT_EQ(cancel->text(), QStringLiteral("取消"));
    EXPECT_EQ(pw::testing::unnamedControls(box.data()), QStringList());

    // Esc takes the same path as the cancel button: the callback runs once and the button is
    // disabled, but the box stays up for the work to close.
    QTest::keyClick(box.data(), Qt::Key_Escape);
    EXPECT_EQ(cancels, 1);
    EXPECT_TRUE(box && box->isVisible()) << "the work closes it once it has stopped";
    EXPECT_FALSE(cancel->isEnabled());
    progress.close();
    PW_TRY_EXPECT(box.isNull());

    progress.showDelayed(QStringLiteral("a"), QStringLiteral("复制"), 0, [&] { ++cancels; });
    // Even with a delay of 0 the window is created later, so the test polls for it.
    PW_TRY_EXPECT(progress.window() != nullptr);
    progress.window()->findChild<QPushButton*>(QStringLiteral("cmdCancel"))->click();
    EXPECT_EQ(cancels, 2);
    progress.close();
}

namespace {

// The visible progress boxes that belong to the window.
QList<InfoBox*> shownBoxes(QWidget& window) {
    QList<InfoBox*> boxes;
    // `findChildren` searches at any depth; hidden boxes are skipped so that closed boxes not yet
    // deleted are not counted.
    for (InfoBox* box : window.findChildren<InfoBox*>())
        if (box->isVisible())
            boxes << box;
    return boxes;
}

} // namespace

// A job given while another works shows its box at once, saying that it waits, with a 取消
// of its own; cancelled there, its work stops at its first check once its turn comes.
TEST(WindowJobs, AWaitingJobShowsItsBoxAtOnceAndCanBeCancelledThere) {
    QWidget window;
    window.show();
    JobQueue& jobs = windowJobs(&window);
    std::atomic_bool release{false};
    // The first job spins in 1 ms steps until it is released or cancelled, keeping the queue busy
    // so the second job has to wait.
    jobs.enqueue(std::make_unique<FunctionJob>([&release](Job& job) {
        while (!release && !job.isCancelled())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }));
    // Only the waiting job's box is expected; the running job's box is still within its delay.
    EXPECT_TRUE(shownBoxes(window).isEmpty()) << "the first job's own box comes after its delay";
    std::atomic_bool ran{false};
    std::atomic_bool sawCancel{false};
    auto second = std::make_unique<FunctionJob>([&](Job& job) {
        ran = true;
        sawCancel = job.isCancelled();
    });
    second->setCaption(QStringLiteral("复制文件"));
    jobs.enqueue(std::move(second));
    // The waiting box is expected to be visible as soon as `enqueue` returns, with no event loop
    // turn in between.
    const QList<InfoBox*> boxes = shownBoxes(window);
    ASSERT_EQ(boxes.size(), 1);
    QPointer<InfoBox> waiting = boxes.first();
    EXPECT_EQ(waiting->windowTitle(), QStringLiteral("复制文件"));
    // The second line counts the jobs ahead of this one: here 1.
    EXPECT_EQ(waiting->lblInfo()->text(), QStringLiteral("排队中\n前面还有 1 个操作"));
    auto* cancel = waiting->findChild<QPushButton*>(QStringLiteral("cmdCancel"));
    ASSERT_NE(cancel, nullptr);
    // The cancel is clicked before the release, so the second job still runs when its turn comes
    // but sees `isCancelled()` as true at its first check.
    QTest::mouseClick(cancel, Qt::LeftButton);
    release = true;
    // `waitIdle` returns once both jobs are done, so `ran` and `sawCancel` can be read without
    // polling.
    jobs.waitIdle();
    EXPECT_TRUE(ran);
    EXPECT_TRUE(sawCancel);
    PW_TRY_EXPECT(waiting.isNull() || !waiting->isVisible());
}

// Asked to close while work runs, the user reads the question; the work ends meanwhile, and
// the question goes by itself and lets the close go on.
TEST(WindowJobs, TheCloseQuestionGoesWhenTheWorkEndsFirst) {
    QWidget window;
    window.show();
    JobQueue& jobs = windowJobs(&window);
    jobs.enqueue(std::make_unique<FunctionJob>(
        [](Job&) { std::this_thread::sleep_for(std::chrono::milliseconds(300)); }));
    pw::common::QtPrompts prompts(&window);
    bool asked = false;
    auto* poll = new QTimer(&window);
    // The timer keeps firing while the question is open, looks for a visible message box with the
    // question text, and stops once it has found it.
    QObject::connect(poll, &QTimer::timeout, poll, [&asked, poll] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (box && box->isVisible() && box->text() == QStringLiteral("有操作正在进行,要取消并退出吗?")) {
                asked = true;
                poll->stop();
            }
        }
    });
    poll->start(10);
    QElapsedTimer clock;
    clock.start();
    // Nobody answers the question. It must close itself when the job ends, and `false` here means
    // the close is not held back.
    EXPECT_FALSE(holdCloseForJobs(&window, prompts, false)) << "the close goes on";
    EXPECT_TRUE(asked);
    // The 5000 ms bound shows the call did not wait for an answer that never comes.
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_FALSE(jobs.isBusy());
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<QMessageBox*>(w) && w->isVisible()) << "the question is gone";
}
