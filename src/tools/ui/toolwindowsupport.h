#pragma once

#include "common/prompts.h"
#include "core/jobs/job.h"
#include "core/progressbox.h"
#include "core/ui/jobrunner.h"

#include <QDialog>
#include <QPointer>
#include <QString>

#include <functional>

class QGroupBox;
class QLineEdit;
class QPushButton;

namespace pw::core {
class CommandHost;
}

namespace pw::tools {

// The frame of a tool window: no minimise or maximise button, no task bar entry, centred on
// the main window, on top while the main window's "窗口在最前面" is ticked.
void prepareToolWindow(QDialog* window, core::CommandHost& host, bool sizable = false);
// Shows the window modally and lets it delete itself when closed.
void showModal(QDialog* window);

QPushButton* makeButton(const QString& caption, const QString& objectName, QWidget* parent);
QGroupBox* makeFrame(const QString& caption, const QString& objectName, QWidget* parent);

inline common::FileDialogRequest fileDialog(const QString& title, const QString& filter) {
    common::FileDialogRequest request;
    request.title = title;
    request.filter = filter;
    return request;
}

// The path when its extension is one of the ";"-separated list, else empty.
QString pathIfOfType(const QString& path, const QString& typeList);

// A box that holds a path shows it as the main window shows names (a name in GBK bytes
// readable, not as stray bytes); pathIn gives the path itself back while the box still holds
// the text it was given, and what the user typed otherwise.
void showPathIn(QLineEdit* box, const QString& path);
QString pathIn(const QLineEdit* box);

// Runs work beside the windows through core::runWindowJob, as a job of the host's queue: a
// file command working there goes first, and closing the main window meanwhile asks before it
// cancels. done runs on this thread once the work and all it sent to the windows are through;
// context going away first drops it.
QPointer<core::Job> startToolJob(core::CommandHost& host, QObject* context, core::JobWork work,
                                 std::function<void()> done);
// The same for a window that knows only its owner: the job joins the queue of the owner's
// window (of window itself without an owner), and done runs in window's context. The work is
// handed the machine's own file system.
QPointer<core::Job> startToolJob(QWidget* window, core::ProgressBox& box, common::UserPrompts& prompts,
                                 core::JobWork work, std::function<void()> done);

// A tool window's close or Esc while its job runs cancels the job and keeps the window, whose
// result is still to come. True when the close is to wait.
bool cancelInsteadOfClosing(const QPointer<core::Job>& job);

// A tool window whose work runs as m_job: its close and Esc cancel the work meanwhile.
class JobToolWindow : public QDialog {
public:
    using QDialog::QDialog;
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

    QPointer<core::Job> m_job;
};

} // namespace pw::tools
