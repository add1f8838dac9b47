/*
 * Connects a window's JobQueue to the user interface. windowJobs finds or creates the queue as a
 * direct child of the window and shows a waiting box for each job that has to queue.
 * holdCloseForJobs decides whether a window close must wait for running work, asks the user unless
 * the close came from a signal, then cancels all jobs and closes the window again once the queue
 * goes idle. runWindowJob wraps work in a FunctionJob with progress, prompts and log bound to the
 * running job, disables a widget while it runs and tells done whether it was cancelled.
 */
#include "jobrunner.h"

#include "core/jobs/jobseams.h"
#include "core/ui/infobox.h"

#include <QPointer>
#include <QWidget>

#include <optional>

namespace pw::core {

namespace {

// Marks a queue whose window is already waiting to close, so a repeated close request neither asks
// again nor cancels twice.
const char* const kClosingProperty = "pwClosingAfterJobs";

// Only direct children count, so a queue owned by a child widget is not taken for the window's.
JobQueue* jobsOf(QWidget* window) {
    return window->findChild<JobQueue*>(QString(), Qt::FindDirectChildrenOnly);
}

// A job that must wait shows its box at once, saying so, with a "取消" of its own: cancelled
// there, the work stops at its first check once its turn comes.
void showWhileQueued(QWidget* window, JobQueue* jobs, Job* job, int ahead) {
    // Held before the box shows: showing it runs events, in which the job may end and go.
    QPointer<Job> waiting(job);
    const QString caption = job->caption().isEmpty() ? QStringLiteral("排队中") : job->caption();
    // With two jobs ahead the text reads "排队中\n前面还有 2 个操作".
    const QString text = QStringLiteral("排队中\n前面还有 %1 个操作").arg(ahead);
    // The box is topmost exactly when the window's top-level window is.
    const bool onTop = window->window()->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    // No interval and not modal: only the handlers below or the owner close it.
    QPointer<InfoBox> box = showInfoBox(text, caption, false, 0, window, onTop);
    if (!box)
        return;
    // The job ended while the box was being shown, so the box goes at once.
    if (!waiting) {
        box->close();
        return;
    }
    // The QPointer makes a cancel after the job is gone do nothing.
    box->offerCancel([waiting] {
        if (waiting)
            waiting->cancel();
    });
    const auto closeBox = [box] {
        if (box)
            box->close();
    };
    // The box is the connection's context, so the connection ends with the box; the box closes
    // when this job gets its turn.
    QObject::connect(jobs, &JobQueue::started, box, [job, closeBox](Job* started) {
        if (started == job)
            closeBox();
    });
    // Also closes the box for a job that is destroyed without ever starting.
    QObject::connect(job, &QObject::destroyed, box, closeBox);
}

} // namespace

// The queued handler is connected only when the queue is created, so it is never connected twice.
JobQueue& windowJobs(QWidget* window) {
    if (JobQueue* jobs = jobsOf(window))
        return *jobs;
    auto* jobs = new JobQueue(window);
    QObject::connect(jobs, &JobQueue::queued, window,
                     [window, jobs](Job* job, int ahead) { showWhileQueued(window, jobs, job, ahead); });
    return *jobs;
}

// Returns true when the close must be held back; a queue that is missing or not busy lets it
// through.
bool holdCloseForJobs(QWidget* window, common::UserPrompts& prompts, bool bySignal) {
    JobQueue* jobs = window ? jobsOf(window) : nullptr;
    if (!jobs || !jobs->isBusy())
        return false;
    if (jobs->property(kClosingProperty).toBool())
        return true;
    if (!bySignal) {
        // Work that ends while the user reads the question takes the question with it: the
        // close the user asked for goes on.
        common::Withdrawal settled;
        // The idle handler withdraws the question if the work ends while it is on screen.
        const QMetaObject::Connection ended =
            QObject::connect(jobs, &JobQueue::idle, jobs, [&settled] { settled.withdraw(); });
        const common::MessageAnswer answer = prompts.withdrawableMessage(
            QStringLiteral("退出软件"), QStringLiteral("有操作正在进行,要取消并退出吗?"),
            common::MessageIcon::Question, common::MessageButtons::YesNo, settled);
        QObject::disconnect(ended);
        if (settled.isWithdrawn())
            return false;
        if (answer != common::MessageAnswer::Yes)
            return true;
        // It may have ended just as the user answered.
        if (!jobs->isBusy())
            return false;
    }
    // The queued single-shot connection closes the window once, from the event loop after idle;
    // that close comes back here and passes, since the queue is then no longer busy.
    jobs->setProperty(kClosingProperty, true);
    QPointer<QWidget> closing(window);
    QObject::connect(
        jobs, &JobQueue::idle, window,
        [closing] {
            if (closing)
                closing->close();
        },
        Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
    // Cancelling after connecting means an idle raised by the cancellation is not missed.
    jobs->cancelAll();
    return true;
}

// Without a writer the message is dropped.
void JobContext::log(const QString& message, LogKind kind) const {
    if (writer)
        writer->write(message, kind);
}

QPointer<Job> runWindowJob(const WindowJobParts& parts, QObject& context, JobWork work, JobDone done,
                           QWidget* waiting) {
    if (waiting)
        waiting->setEnabled(false);
    // Shared with the finished handler, which outlives the work; the work sets it from the job
    // once work returns.
    auto cancelled = std::make_shared<bool>(false);
    auto job = std::make_unique<FunctionJob>([parts, cancelled, work = std::move(work)](Job& running) {
        JobProgressBox progress(running, parts.progress);
        JobPrompts prompts(running, parts.prompts);
        std::optional<JobLog> log;
        if (parts.log)
            log.emplace(running, *parts.log);
        JobContext jobContext{running, progress, prompts, parts.fileSystem, log ? &*log : nullptr};
        work(jobContext);
        *cancelled = running.isCancelled();
    });
    // Taken before the job is moved into the queue, which then owns it.
    QPointer<Job> started(job.get());
    QObject::connect(started, &Job::finished, &context,
                     [waiting = QPointer<QWidget>(waiting), cancelled, done = std::move(done)] {
                         if (waiting)
                             waiting->setEnabled(true);
                         if (done)
                             done(*cancelled);
                     });
    // Enqueueing may raise queued at once, showing the waiting box.
    parts.jobs.enqueue(std::move(job));
    return started;
}

} // namespace pw::core
