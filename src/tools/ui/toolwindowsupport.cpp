#include "toolwindowsupport.h"

#include "browser/pathroutines.h"
#include "browser/ui/mainwindow.h"
#include "core/jobs/jobseams.h"
#include "core/ui/infobox.h"
#include "core/ui/jobrunner.h"

#include <QFileInfo>
#include <QGroupBox>
#include <QPushButton>

namespace pw::tools {

void prepareToolWindow(QDialog* window, browser::MainWindow& main, bool sizable) {
    Qt::WindowFlags flags = Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
    if (!sizable)
        flags |= Qt::MSWindowsFixedSizeDialogHint;
    window->setWindowFlags(flags);
    if (main.isWindowInFront())
        core::setWindowOnTop(window, true);
}

void showModal(QDialog* window) {
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowModality(Qt::ApplicationModal);
    window->show();
}

QPushButton* makeButton(const QString& caption, const QString& objectName, QWidget* parent) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(objectName);
    button->setAutoDefault(false);
    return button;
}

QGroupBox* makeFrame(const QString& caption, const QString& objectName, QWidget* parent) {
    auto* frame = new QGroupBox(caption, parent);
    frame->setObjectName(objectName);
    return frame;
}

QString currentFileOfType(browser::MainWindow& main, const QString& typeList) {
    const QString path = main.currentFilePath();
    if (path.isEmpty())
        return {};
    const QString extension = browser::extensionOf(QFileInfo(path).fileName());
    return browser::extensionInList(extension, typeList) ? path : QString();
}

QPointer<core::Job>
startToolJob(browser::MainWindow& main, QObject* context,
             std::function<void(core::Job& job, core::ProgressBox& box, core::UserPrompts& prompts)> work,
             std::function<void()> done) {
    core::ProgressBox* windowBox = &main.progressBox();
    core::UserPrompts* windowPrompts = &main.prompts();
    auto job = std::make_unique<core::FunctionJob>(
        [windowBox, windowPrompts, work = std::move(work)](core::Job& running) {
            core::JobProgressBox box(running, *windowBox);
            core::JobPrompts prompts(running, *windowPrompts);
            work(running, box, prompts);
        });
    QPointer<core::Job> handle(job.get());
    QObject::connect(job.get(), &core::Job::finished, context, std::move(done));
    core::windowJobs(&main).enqueue(std::move(job));
    return handle;
}

bool cancelInsteadOfClosing(const QPointer<core::Job>& job) {
    if (!job || job->isFinished())
        return false;
    job->cancel();
    return true;
}

} // namespace pw::tools
