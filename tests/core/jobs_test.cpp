// Work beside the window: progress, cancel, questions and the order of what reaches the window.
#include "core/jobs/job.h"
#include "core/jobs/jobseams.h"
#include "support/qtwait.h"
#include "support/recordingprogressbox.h"
#include "support/scriptedprompts.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace pw;
using common::MessageAnswer;
using common::MessageButtons;
using common::MessageIcon;
using core::Job;

namespace {

// Parameters in, a result out: the sum of 1..count, one item per number.
class SumJob : public Job {
public:
    explicit SumJob(int count) : m_count(count) {}
    qint64 result() const { return m_result; }
    QThread* ranOn() const { return m_ranOn; }

protected:
    void run() override {
        m_ranOn = QThread::currentThread();
        for (int i = 1; i <= m_count && !isCancelled(); ++i) {
            m_result += i;
            report(QStringLiteral("item %1").arg(i), i, m_count);
        }
    }

private:
    int m_count;
    qint64 m_result = 0;
    QThread* m_ranOn = nullptr;
};

// Answers from a script and notes the thread each question was asked on.
class ThreadNotingPrompts : public pw::testing::ScriptedPrompts {
public:
    QList<QThread*> threads;
    std::function<void()> whileAsked;
    MessageAnswer message(const QString& title, const QString& text, MessageIcon icon,
                          MessageButtons buttons) override {
        threads << QThread::currentThread();
        if (whileAsked)
            whileAsked();
        return ScriptedPrompts::message(title, text, icon, buttons);
    }
};

} // namespace

TEST(Job, WorksOnAThreadOfItsOwnAndReportsProgressAndItsResult) {
    SumJob job(1000);
    QSignalSpy progressed(&job, &Job::progressed);
    QSignalSpy finished(&job, &Job::finished);
    job.start();
    EXPECT_TRUE(job.isRunning());
    PW_TRY_EXPECT(finished.count() == 1);
    EXPECT_TRUE(job.isFinished());
    EXPECT_EQ(job.result(), 500500);
    EXPECT_NE(job.ranOn(), QThread::currentThread());
    ASSERT_GE(progressed.count(), 1);
    EXPECT_EQ(progressed.first().at(0).toString(), QStringLiteral("item 1"));
    EXPECT_EQ(progressed.first().at(2).toLongLong(), 1000);
    const Job::Progress last = job.progress();
    EXPECT_EQ(last.item, QStringLiteral("item 1000"));
    EXPECT_EQ(last.done, 1000);
    EXPECT_EQ(last.total, 1000);
}

TEST(Job, CancelStopsTheWorkAtItsNextCheckWithinAFewMilliseconds) {
    std::atomic_int rounds{0};
    core::FunctionJob job([&rounds](Job& self) {
        while (!self.isCancelled()) {
            ++rounds;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    QSignalSpy finished(&job, &Job::finished);
    job.start();
    PW_TRY_EXPECT(rounds.load() > 5);
    QElapsedTimer latency;
    latency.start();
    job.cancel();
    PW_TRY_EXPECT(finished.count() == 1);
    EXPECT_LT(latency.elapsed(), 200);
    EXPECT_TRUE(job.isCancelled());
}

// A question goes to the window's thread in order with the box texts and log lines before
// it, and the worker goes on with the answer.
TEST(Job, AQuestionIsAskedOnTheWindowsThreadInOrderAndItsAnswerComesBack) {
    ThreadNotingPrompts prompts;
    pw::testing::RecordingProgressBox box;
    prompts.messageAnswers = {MessageAnswer::No};
    QStringList order;
    prompts.whileAsked = [&] { order << QStringLiteral("question after ") + box.text(); };
    MessageAnswer answer = MessageAnswer::Ok;
    core::FunctionJob job([&](Job& self) {
        core::JobProgressBox jobBox(self, box);
        core::JobPrompts jobPrompts(self, prompts);
        jobBox.show(QStringLiteral("first"), QStringLiteral("caption"));
        for (int i = 0; i < 500; ++i)
            jobBox.setText(QString::number(i));
        answer = jobPrompts.message(QStringLiteral("t"), QStringLiteral("replace?"), MessageIcon::Question,
                                    MessageButtons::YesNo);
        jobBox.setText(QStringLiteral("after"));
        jobBox.close();
    });
    QSignalSpy finished(&job, &Job::finished);
    job.start();
    PW_TRY_EXPECT(finished.count() == 1);
    EXPECT_EQ(answer, MessageAnswer::No);
    ASSERT_EQ(prompts.threads.size(), 1);
    EXPECT_EQ(prompts.threads[0], QThread::currentThread());
    EXPECT_EQ(order, QStringList{QStringLiteral("question after 499")});
    EXPECT_EQ(box.text(), QStringLiteral("after"));
    EXPECT_FALSE(box.isShown());
    EXPECT_EQ(box.events.size(), 503);
}

// The window may be closing while a question is open: the worker does not wait for the
// answer, and the answer that comes after is dropped without harm.
TEST(Job, ACancelWhileAQuestionIsOpenLetsTheWorkerGoOnWithoutTheAnswer) {
    ThreadNotingPrompts prompts;
    prompts.messageAnswers = {MessageAnswer::Yes};
    std::atomic_bool workerDone{false};
    MessageAnswer answer = MessageAnswer::Ok;
    core::FunctionJob job([&](Job& self) {
        core::JobPrompts jobPrompts(self, prompts);
        answer = jobPrompts.message(QStringLiteral("t"), QStringLiteral("replace?"), MessageIcon::Question,
                                    MessageButtons::YesNo);
        // Asked after the cancel: not shown at all.
        jobPrompts.message(QStringLiteral("t"), QStringLiteral("again?"), MessageIcon::Question,
                           MessageButtons::YesNo);
        workerDone = true;
    });
    prompts.whileAsked = [&] {
        job.cancel();
        // The box stays open until the worker has finished without it.
        EXPECT_TRUE(QTest::qWaitFor([&] { return workerDone.load(); }, 5000));
    };
    QSignalSpy finished(&job, &Job::finished);
    job.start();
    PW_TRY_EXPECT(finished.count() == 1);
    EXPECT_EQ(answer, MessageAnswer::Cancel);
    EXPECT_EQ(prompts.messageTexts(), QStringList{QStringLiteral("replace?")});
}

// A cancel that reaches the window before the waiting worker wakes: the question queued
// for the window is never shown, so an answer given to it can never be acted on.
TEST(Job, AQuestionStillQueuedWhenTheJobIsCancelledIsNeverShown) {
    ThreadNotingPrompts prompts;
    prompts.messageAnswers = {MessageAnswer::Yes};
    std::atomic_bool asking{false};
    MessageAnswer answer = MessageAnswer::Ok;
    core::FunctionJob job([&](Job& self) {
        core::JobPrompts jobPrompts(self, prompts);
        asking = true;
        answer = jobPrompts.message(QStringLiteral("t"), QStringLiteral("replace?"), MessageIcon::Question,
                                    MessageButtons::YesNo);
    });
    QSignalSpy finished(&job, &Job::finished);
    job.start();
    while (!asking)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    job.cancel();
    QCoreApplication::processEvents();
    PW_TRY_EXPECT(finished.count() == 1);
    EXPECT_TRUE(prompts.shown.isEmpty());
    EXPECT_EQ(answer, MessageAnswer::Cancel);
}

TEST(Job, AJobDeletedWhileItsQuestionWaitsStopsWithoutAskingOrHanging) {
    ThreadNotingPrompts prompts;
    std::atomic_bool asking{false};
    auto job = std::make_unique<core::FunctionJob>([&](Job& self) {
        core::JobPrompts jobPrompts(self, prompts);
        asking = true;
        jobPrompts.message(QStringLiteral("t"), QStringLiteral("never shown"), MessageIcon::Question,
                           MessageButtons::YesNo);
    });
    job->start();
    // No event runs: the question is still queued for the window when the job goes.
    while (!asking)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    job.reset();
    QCoreApplication::processEvents();
    EXPECT_TRUE(prompts.shown.isEmpty());
}

// What the work posts reaches the window a slice at a time: the window's own events run in
// between, so a flood of log lines or box texts never holds its event loop.
TEST(Job, AFloodOfPostsIsHandedOverInShortSlices) {
    std::atomic_int handled{0};
    core::FunctionJob job([&](Job& self) {
        for (int i = 0; i < 3000; ++i)
            self.postOwner([&handled] {
                ++handled;
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            });
    });
    QSignalSpy finished(&job, &Job::finished);
    QElapsedTimer turn;
    qint64 worst = 0;
    QTimer probe;
    probe.setInterval(1);
    QObject::connect(&probe, &QTimer::timeout, [&] { worst = std::max(worst, turn.restart()); });
    turn.start();
    probe.start();
    job.start();
    PW_TRY_EXPECT_TIMEOUT(finished.count() == 1, 10000);
    EXPECT_EQ(handled.load(), 3000);
    EXPECT_LT(worst, 50) << "the longest turn of the event loop, ms";
}

TEST(JobQueue, AJobGivenWhileAnotherWorksWaitsItsTurnAndCancelAllDropsIt) {
    core::JobQueue queue;
    QSignalSpy idle(&queue, &core::JobQueue::idle);
    QStringList order;
    std::atomic_bool release{false};
    queue.enqueue(std::make_unique<core::FunctionJob>([&](Job& self) {
        while (!release && !self.isCancelled())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        self.postOwner([&] { order << QStringLiteral("first"); });
    }));
    queue.enqueue(std::make_unique<core::FunctionJob>(
        [&](Job& self) { self.postOwner([&] { order << QStringLiteral("second"); }); }));
    EXPECT_TRUE(queue.isBusy());
    QTest::qWait(20);
    EXPECT_TRUE(order.isEmpty());
    release = true;
    PW_TRY_EXPECT(idle.count() == 1);
    EXPECT_EQ(order, (QStringList{"first", "second"}));

    order.clear();
    release = false;
    queue.enqueue(std::make_unique<core::FunctionJob>([&](Job& self) {
        while (!release && !self.isCancelled())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        self.postOwner([&] { order << QStringLiteral("first"); });
    }));
    queue.enqueue(std::make_unique<core::FunctionJob>(
        [&](Job& self) { self.postOwner([&] { order << QStringLiteral("second"); }); }));
    queue.cancelAll();
    PW_TRY_EXPECT(idle.count() == 2);
    EXPECT_EQ(order, QStringList{"first"});
    EXPECT_FALSE(queue.isBusy());
}
