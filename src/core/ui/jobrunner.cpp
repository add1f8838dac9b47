#include "jobrunner.h"

#include <QPointer>
#include <QWidget>

namespace pw::core {

namespace {

const char* const kClosingProperty = "pwClosingAfterJobs";

JobQueue* jobsOf(QWidget* window) {
    return window->findChild<JobQueue*>(QString(), Qt::FindDirectChildrenOnly);
}

} // namespace

JobQueue& windowJobs(QWidget* window) {
    if (JobQueue* jobs = jobsOf(window))
        return *jobs;
    return *new JobQueue(window);
}

bool holdCloseForJobs(QWidget* window, common::UserPrompts& prompts, bool bySignal) {
    JobQueue* jobs = window ? jobsOf(window) : nullptr;
    if (!jobs || !jobs->isBusy())
        return false;
    if (jobs->property(kClosingProperty).toBool())
        return true;
    if (!bySignal) {
        const common::MessageAnswer answer =
            prompts.message(QStringLiteral("退出软件"), QStringLiteral("有操作正在进行,要取消并退出吗?"),
                            common::MessageIcon::Question, common::MessageButtons::YesNo);
        if (answer != common::MessageAnswer::Yes)
            return true;
        // It may have ended while the user read the question.
        if (!jobs->isBusy())
            return false;
    }
    jobs->setProperty(kClosingProperty, true);
    QPointer<QWidget> closing(window);
    QObject::connect(
        jobs, &JobQueue::idle, window,
        [closing] {
            if (closing)
                closing->close();
        },
        Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
    jobs->cancelAll();
    return true;
}

} // namespace pw::core
