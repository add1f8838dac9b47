#pragma once

#include "common/prompts.h"
#include "core/jobs/job.h"

#include <functional>

class QWidget;

namespace pw::core {

// The queue of long work that a window's commands share, made on first use as a child of
// the window. A command given while another works waits its turn.
JobQueue& windowJobs(QWidget* window);

// Asked when the window is about to close. Without work running it returns false and the
// close goes on. With work running, the user is asked whether to cancel it and quit (not
// when a signal asked for the close); after yes, or for a signal, the work is cancelled and
// the window closed again once it has stopped. True while the close must wait.
bool holdCloseForJobs(QWidget* window, common::UserPrompts& prompts, bool bySignal);

class ProgressBox;

// Runs work as a job of the queue beside the window, which waits (disabled) for the result it
// shows: the work reports through a box that follows the window's progress box, and done runs
// on the window's thread once the job has finished. The job, to cancel it by.
Job* runWindowJob(QWidget& window, JobQueue& jobs, ProgressBox& windowBox,
                  std::function<void(Job&, ProgressBox&)> work, std::function<void()> done);

} // namespace pw::core
