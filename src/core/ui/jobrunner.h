#pragma once

#include "common/prompts.h"
#include "core/jobs/job.h"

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

} // namespace pw::core
