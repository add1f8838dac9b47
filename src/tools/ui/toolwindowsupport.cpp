/*
 * Gives tool windows their shared frame, modal showing, button and frame factories, and path boxes
 * that remember the real path behind the text they show. Background work is started through
 * core::runWindowJob, either on the host's queue or on the queue of the window's owner.
 * JobToolWindow turns close and Esc into a cancel of m_job while that job is still running.
 */
#include "tools/ui/toolwindowsupport.h"

#include "common/filenames.h"
#include "core/commandhost.h"
#include "core/platform/pathroutines.h"
#include "core/ui/infobox.h"
#include "core/ui/jobrunner.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

namespace pw::tools {

// Keeps only a title and a close button; the fixed-size hint is added only when sizable is false.
// On-top is set only when the host's window is in front, and never cleared here.
void prepareToolWindow(QDialog* window, core::CommandHost& host, bool sizable) {
    Qt::WindowFlags flags = Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
    if (!sizable)
        flags |= Qt::MSWindowsFixedSizeDialogHint;
    window->setWindowFlags(flags);
    if (host.isWindowInFront())
        core::setWindowOnTop(window, true);
}

void showModal(QDialog* window) {
    // The window frees itself on close, so callers pass a newly created window and keep no pointer
    // to it.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowModality(Qt::ApplicationModal);
    window->show();
}

QPushButton* makeButton(const QString& caption, const QString& objectName, QWidget* parent) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(objectName);
    // A focused button does not become the dialog's default, so Enter in a text box does not press
    // it.
    button->setAutoDefault(false);
    return button;
}

QGroupBox* makeFrame(const QString& caption, const QString& objectName, QWidget* parent) {
    auto* frame = new QGroupBox(caption, parent);
    frame->setObjectName(objectName);
    return frame;
}

void showPathIn(QLineEdit* box, const QString& path) {
    // The real path is kept in a property, because the shown text may differ from it.
    box->setProperty("pathShown", path);
    box->setText(common::shownText(path));
}

QString pathIn(const QLineEdit* box) {
    const QString path = box->property("pathShown").toString();
    // The stored path wins only while the box still shows exactly the text made from it. Once the
    // user edits the box, or no path was stored, the typed text is returned as it stands.
    return !path.isEmpty() && box->text() == common::shownText(path) ? path : box->text();
}

QString pathIfOfType(const QString& path, const QString& typeList) {
    if (path.isEmpty())
        return {};
    // The extension is taken from the file name alone, so a dot in a folder name is not mistaken
    // for one.
    const QString extension = platform::extensionOf(QFileInfo(path).fileName());
    return platform::extensionInList(extension, typeList) ? path : QString();
}

namespace {

// Adapts done to the job's callback, ignoring its bool; an empty done is allowed and does nothing.
core::JobDone whenEnded(std::function<void()> done) {
    return [done = std::move(done)](bool) {
        if (done)
            done();
    };
}

} // namespace

QPointer<core::Job> startToolJob(core::CommandHost& host, QObject* context, core::JobWork work,
                                 std::function<void()> done) {
    return core::runWindowJob({host.jobs(), host.progressBox(), host.prompts(), host.fileSystem()}, *context,
                              std::move(work), whenEnded(std::move(done)));
}

QPointer<core::Job> startToolJob(QWidget* window, core::ProgressBox& box, common::UserPrompts& prompts,
                                 core::JobWork work, std::function<void()> done) {
    // The job joins the queue of the parent's top-level window, or of window itself when it has no
    // parent.
    QWidget* owner = window->parentWidget() ? window->parentWidget()->window() : window;
    return core::runWindowJob({core::windowJobs(owner), box, prompts, platform::systemFileSystem()}, *window,
                              std::move(work), whenEnded(std::move(done)));
}

bool cancelInsteadOfClosing(const QPointer<core::Job>& job) {
    // With no job, or one that has finished, the close goes ahead.
    if (!job || job->isFinished())
        return false;
    job->cancel();
    return true;
}

// Esc reaches the dialog through reject, so it is covered here as well as in closeEvent.
void JobToolWindow::reject() {
    if (!cancelInsteadOfClosing(m_job))
        QDialog::reject();
}

void JobToolWindow::closeEvent(QCloseEvent* event) {
    if (cancelInsteadOfClosing(m_job))
        event->ignore();
    else
        QDialog::closeEvent(event);
}

} // namespace pw::tools
