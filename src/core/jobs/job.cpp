/*
 * Runs Job::run on a std::thread and passes the functions the work wants run on the owner's thread
 * through a queue guarded by m_lock. The queue is drained by queued calls on the owner's event
 * loop, in slices of about kSliceMs. finished is emitted by the drain only once the worker has set
 * m_workDone and the queue is empty, so it comes after everything the work posted. callOwner
 * blocks the worker on m_wake until the owner has run the function, the job is torn down or, for
 * questions, cancelled. JobQueue holds one running job and a deque of waiting ones, and starts the
 * next one on each finished.
 */
#include "job.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>

#include <chrono>

namespace pw::core {

namespace {

// What the window's thread gives to a job's requests in one turn of its event loop.
constexpr qint64 kSliceMs = 10;
// progressed is emitted at most once per 50 ms; the latest values stay readable through
// progress().
constexpr qint64 kProgressSignalMs = 50;

qint64 steadyMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

// Shared by the waiting worker and the posted function. done is set by the owner after fn has run;
// dropped is set by the worker when it stops waiting. Both are changed under m_lock.
struct Job::Call {
    bool done = false;
    bool dropped = false;
};

Job::Job(QObject* parent) : QObject(parent) {}

Job::~Job() {
    stopAndWait();
}

// Setting m_ownerGone stops further posts and releases any callOwner wait. Clearing the queue
// means nothing posted runs afterwards. The join needs no event loop.
void Job::stopAndWait() {
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        m_ownerGone = true;
        m_ownerQueue.clear();
    }
    m_cancel.store(true);
    m_wake.notify_all();
    if (m_worker.joinable())
        m_worker.join();
}

bool Job::onOwnerThread() const {
    return QThread::currentThread() == thread();
}

void Job::start() {
    if (m_state != State::Ready)
        return;
    m_state = State::Running;
    // The worker uses this, so each destructor in the chain calls stopAndWait to join it before
    // members go.
    m_worker = std::thread([this] {
        try {
            run();
        } catch (...) {
            // The work's own failure paths report; whatever escaped them still ends the job.
        }
        bool schedule = false;
        {
            const std::lock_guard<std::mutex> guard(m_lock);
            m_workDone = true;
            // A drain already scheduled sees m_workDone when it empties the queue and finishes the
            // job itself. After stopAndWait no drain is scheduled, so finished never comes.
            schedule = !m_drainScheduled && !m_ownerGone;
            if (schedule)
                m_drainScheduled = true;
        }
        if (schedule)
            scheduleDrain();
    });
}

void Job::cancel() {
    m_cancel.store(true);
    {
        // Taken so that a worker about to wait cannot miss the wake-up.
        const std::lock_guard<std::mutex> guard(m_lock);
    }
    m_wake.notify_all();
}

// Only a running job is waited on; otherwise no finished would arrive to end the loop.
void Job::waitFinished() {
    if (m_state != State::Running)
        return;
    QEventLoop loop;
    connect(this, &Job::finished, &loop, &QEventLoop::quit);
    loop.exec();
}

Job::Progress Job::progress() const {
    const std::lock_guard<std::mutex> guard(m_lock);
    return m_progress;
}

void Job::report(const QString& item, qint64 done, qint64 total) {
    bool signal = false;
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        m_progress = {item, done, total};
        const qint64 now = steadyMs();
        // The first report always signals. Example: reports at 0, 20 and 60 ms signal at 0 and 60;
        // the one at 20 only updates m_progress.
        if (m_lastSignalMs < 0 || now - m_lastSignalMs >= kProgressSignalMs) {
            m_lastSignalMs = now;
            signal = true;
        }
    }
    if (signal)
        emit progressed(item, done, total);
}

void Job::postOwner(std::function<void()> fn) {
    bool schedule = false;
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        if (m_ownerGone)
            return;
        m_ownerQueue.push_back(std::move(fn));
        // Only the caller that turns m_drainScheduled from false to true schedules a drain, so at
        // most one is pending.
        schedule = !m_drainScheduled;
        m_drainScheduled = true;
    }
    if (schedule)
        scheduleDrain();
}

bool Job::callOwner(std::function<void()> fn, bool dropOnCancel) {
    if (onOwnerThread()) {
        // No worker to wait for: whatever was posted before goes first.
        while (true) {
            std::function<void()> earlier;
            {
                const std::lock_guard<std::mutex> guard(m_lock);
                if (m_ownerQueue.empty())
                    break;
                earlier = std::move(m_ownerQueue.front());
                m_ownerQueue.pop_front();
            }
            earlier();
        }
        fn();
        return true;
    }
    // On the worker: the Call is shared, so either side can leave first without the other reading
    // freed state.
    auto call = std::make_shared<Call>();
    postOwner([this, call, dropOnCancel, fn = std::move(fn)] {
        {
            // A cancel may come before the worker wakes to drop the call: a question asked
            // for a cancelled job is never shown, and its answer never acted on.
            const std::lock_guard<std::mutex> guard(m_lock);
            if (call->dropped || (dropOnCancel && isCancelled()))
                return;
        }
        fn();
        {
            const std::lock_guard<std::mutex> guard(m_lock);
            call->done = true;
        }
        m_wake.notify_all();
    });
    std::unique_lock<std::mutex> lock(m_lock);
    // cancel() notifies m_wake, so a question waiting with dropOnCancel is released at once.
    m_wake.wait(lock, [&] { return call->done || m_ownerGone || (dropOnCancel && isCancelled()); });
    if (call->done)
        return true;
    // The lock is still held here, so the posted function, which checks dropped under the same
    // lock, will not run fn afterwards.
    call->dropped = true;
    return false;
}

// Queued, so the drain always runs on the job's own thread from its event loop, even when asked
// for from the worker.
void Job::scheduleDrain() {
    QMetaObject::invokeMethod(
        this, [this] { drainOwnerQueue(); }, Qt::QueuedConnection);
}

// Runs queued functions in order until the queue is empty or the slice has run out; at least one
// runs per turn. When the queue is empty, the flag is cleared under the lock so the next post
// schedules again. If the work is done, the worker is joined and finished is emitted.
void Job::drainOwnerQueue() {
    QElapsedTimer slice;
    slice.start();
    while (true) {
        std::function<void()> fn;
        bool finish = false;
        {
            const std::lock_guard<std::mutex> guard(m_lock);
            if (m_ownerQueue.empty()) {
                m_drainScheduled = false;
                finish = m_workDone && m_state == State::Running;
            } else {
                fn = std::move(m_ownerQueue.front());
                m_ownerQueue.pop_front();
            }
        }
        if (!fn) {
            if (finish) {
                if (m_worker.joinable())
                    m_worker.join();
                m_state = State::Finished;
                // Last: a receiver may delete the job.
                emit finished();
            }
            return;
        }
        fn();
        // Example: three 6 ms functions; after the second, 12 ms have passed, so the third waits
        // for the next turn.
        if (slice.elapsed() >= kSliceMs) {
            // The rest after the window's own events.
            scheduleDrain();
            return;
        }
    }
}

// ---- JobQueue ----------------------------------------------------------------------------

JobQueue::JobQueue(QObject* parent) : QObject(parent) {}

// Waiting jobs go first, then the running one, whose destructor cancels and joins its worker.
JobQueue::~JobQueue() {
    m_waiting.clear();
    m_running.reset();
}

// busyChanged(true) is emitted only on the change from idle to busy; queued gets the size of the
// waiting list, this job included.
void JobQueue::enqueue(std::unique_ptr<Job> job) {
    const bool wasBusy = isBusy();
    Job* given = job.get();
    m_waiting.push_back(std::move(job));
    if (!wasBusy)
        emit busyChanged(true);
    if (!m_running)
        startNext();
    else
        emit queued(given, int(m_waiting.size()));
}

void JobQueue::startNext() {
    if (m_waiting.empty()) {
        emit busyChanged(false);
        emit idle();
        return;
    }
    m_running = std::move(m_waiting.front());
    m_waiting.pop_front();
    connect(m_running.get(), &Job::finished, this, [this] {
        // The job is inside its own finished emission, so it is deleted later, not now.
        m_running.release()->deleteLater();
        startNext();
    });
    emit started(m_running.get());
    m_running->start();
}

// The running job stays until its finished arrives; then startNext finds nothing waiting and emits
// idle.
void JobQueue::cancelAll() {
    m_waiting.clear();
    if (m_running)
        m_running->cancel();
}

void JobQueue::waitIdle() {
    if (!isBusy())
        return;
    QEventLoop loop;
    connect(this, &JobQueue::idle, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace pw::core
