#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace pw::core {

// Long work on a thread of its own, so the window that started it keeps answering. A job is
// given its parameters before start() and holds its result once finished() has come; in
// between it reports progress and can be asked to stop.
//
// Whatever the work needs of the window (a question, a log line, a text in the progress box,
// a refresh of the lists) goes to the thread the job was created on, in the order the work
// asked for it, a few milliseconds of it per turn of that thread's event loop.
class Job : public QObject {
    Q_OBJECT
public:
    explicit Job(QObject* parent = nullptr);
    // Stops a running worker (as stopAndWait() does).
    ~Job() override;
    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;

    void start();
    // What the work is called where it is shown before its own box ("复制文件"), on the
    // window's thread.
    void setCaption(const QString& caption) { m_caption = caption; }
    QString caption() const { return m_caption; }
    // From any thread. The work stops at its next check; a question it is waiting on is
    // given up (its box, if already open, is answered for nothing).
    void cancel();
    bool isCancelled() const { return m_cancel.load(std::memory_order_relaxed); }
    // For calls that take a cancel flag of their own (folder walks, copies).
    const std::atomic_bool* cancelFlag() const { return &m_cancel; }
    bool isRunning() const { return m_state == State::Running; }
    bool isFinished() const { return m_state == State::Finished; }
    // Runs the caller's events until the job has finished, for callers with no loop of their
    // own to return to (a benchmark, a shutdown).
    void waitFinished();
    // Cancels the work and waits for the worker without running events; what the work still
    // wanted of the window is dropped. A subclass whose work uses its members calls this in
    // its own destructor, before they go.
    void stopAndWait();

    struct Progress {
        QString item;
        qint64 done = 0;
        qint64 total = 0;
    };
    Progress progress() const;

    // ---- For the work, on the worker ----
    void report(const QString& item, qint64 done, qint64 total);
    // Runs fn on the job's own thread after what was posted before it, and waits until it
    // has run. Returns false when it did not run: the job was deleted, or (with
    // dropOnCancel, for questions) it was cancelled before the answer came.
    bool callOwner(std::function<void()> fn, bool dropOnCancel = false);
    // Runs fn on the job's own thread after what was posted before it, without waiting.
    void postOwner(std::function<void()> fn);

signals:
    // At most every few dozen milliseconds while the work reports.
    void progressed(const QString& item, qint64 done, qint64 total);
    // After the work and everything it posted for the window.
    void finished();

protected:
    // The work, on the worker thread.
    virtual void run() = 0;

private:
    enum class State { Ready, Running, Finished };
    struct Call;

    void drainOwnerQueue();
    void scheduleDrain();
    bool onOwnerThread() const;

    std::atomic_bool m_cancel{false};
    QString m_caption;
    State m_state = State::Ready;
    std::thread m_worker;

    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_ownerQueue;
    bool m_drainScheduled = false;
    bool m_workDone = false;
    bool m_ownerGone = false;
    Progress m_progress;
    qint64 m_lastSignalMs = -1;
};

// Runs jobs one after another: a job given while another runs waits its turn.
class JobQueue : public QObject {
    Q_OBJECT
public:
    explicit JobQueue(QObject* parent = nullptr);
    ~JobQueue() override;

    // Takes the job; it starts once those before it have finished.
    void enqueue(std::unique_ptr<Job> job);
    bool isBusy() const { return m_running || !m_waiting.empty(); }
    Job* running() const { return m_running.get(); }
    // Cancels the running job and drops those waiting.
    void cancelAll();
    // Runs the caller's events until no job is left.
    void waitIdle();

signals:
    void busyChanged(bool busy);
    // The job was given while another works: it waits behind `ahead` others.
    void queued(Job* job, int ahead);
    // Just before the job's work begins.
    void started(Job* job);
    // A job has finished (or been dropped) and none is left.
    void idle();

private:
    void startNext();

    std::unique_ptr<Job> m_running;
    std::deque<std::unique_ptr<Job>> m_waiting;
};

// A job whose work is a function, for work that needs no class of its own.
class FunctionJob : public Job {
public:
    explicit FunctionJob(std::function<void(Job&)> work, QObject* parent = nullptr)
        : Job(parent), m_work(std::move(work)) {}
    ~FunctionJob() override { stopAndWait(); }

protected:
    void run() override { m_work(*this); }

private:
    std::function<void(Job&)> m_work;
};

} // namespace pw::core
