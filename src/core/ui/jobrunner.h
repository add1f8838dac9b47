#pragma once

#include "common/prompts.h"
#include "core/jobs/job.h"
#include "core/logwriter.h"
#include "core/platform/filesystem.h"
#include "core/progressbox.h"

#include <QPointer>

#include <functional>

class QWidget;

namespace pw::core {

class JobLog;

// The queue of long work that a window's commands share, made on first use as a child of
// the window. A command given while another works waits its turn.
JobQueue& windowJobs(QWidget* window);

// Asked when the window is about to close. Without work running it returns false and the
// close goes on. With work running, the user is asked whether to cancel it and quit (not
// when a signal asked for the close); after yes, or for a signal, the work is cancelled and
// the window closed again once it has stopped. True while the close must wait.
bool holdCloseForJobs(QWidget* window, common::UserPrompts& prompts, bool bySignal);

class LogWriter;

// What work running beside a window is handed: its job (cancel flag, reports), the window's
// progress box, questions, log and file system as seen from the worker. Each reaches the
// window's thread in the order the work used them.
struct JobContext {
    Job& job;
    // Appears after kJobBoxDelayMs, with a "取消" (and Esc) that cancels the job.
    ProgressBox& progress;
    // A cancelled job gets the escape answer without a box.
    common::UserPrompts& prompts;
    platform::FileSystem& fileSystem;
    // Writes nothing where the window lent no log.
    void log(const QString& message, LogKind kind) const;
    const std::atomic_bool* cancelFlag() const { return job.cancelFlag(); }
    bool isCancelled() const { return job.isCancelled(); }

    const JobLog* writer = nullptr;
};

// What a window lends to the work it runs beside itself. All of it outlives the job.
struct WindowJobParts {
    JobQueue& jobs;
    ProgressBox& progress;
    common::UserPrompts& prompts;
    platform::FileSystem& fileSystem;
    const LogWriter* log = nullptr;
};

using JobWork = std::function<void(JobContext& context)>;
using JobDone = std::function<void(bool cancelled)>;

// Runs work as a job of the window's queue, beside the window: a command working there goes
// first, and closing the main window meanwhile asks before it cancels. done runs on this
// thread, in context's, once the work and all it sent to the window are through; context
// going away first drops it. waiting (when given) is disabled until then, so the window
// answers but takes no second command. The job, to cancel it by.
QPointer<Job> runWindowJob(const WindowJobParts& parts, QObject& context, JobWork work, JobDone done,
                           QWidget* waiting = nullptr);

} // namespace pw::core
