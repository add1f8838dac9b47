/*
 * Lets a worker use the window's prompts, progress box and log. Each call becomes a function run
 * on the job's owner thread: questions go through callOwner, which waits and drops on cancel, and
 * everything else through postOwner, which does not wait. Texts and requests are captured by value
 * and the window's objects by reference, because the functions run later on another thread.
 */
#include "jobseams.h"

#include <QPointer>

namespace pw::core {

template <typename T, typename F> T JobPrompts::ask(T whenDropped, F&& f) {
    // The answer outlives a worker that stopped waiting for it.
    auto answer = std::make_shared<T>(whenDropped);
    // A job already cancelled posts nothing and gets whenDropped straight away.
    if (!m_job.isCancelled())
        m_job.callOwner([answer, f = std::forward<F>(f)] { *answer = f(); }, true);
    return *answer;
}

common::MessageAnswer JobPrompts::message(const QString& title, const QString& text, common::MessageIcon icon,
                                          common::MessageButtons buttons) {
    // Taken into a local, so the posted function refers to the window's prompts directly rather
    // than through this wrapper.
    common::UserPrompts& prompts = m_prompts;
    return ask(common::MessageAnswer::Cancel, [&prompts, title, text, icon, buttons] {
        return prompts.message(title, text, icon, buttons);
    });
}

common::MessageAnswer JobPrompts::question(const QString& title, const QString& text,
                                           common::MessageIcon icon, common::MessageButtons buttons,
                                           common::MessageAnswer defaultAnswer) {
    common::UserPrompts& prompts = m_prompts;
    return ask(common::MessageAnswer::Cancel, [&prompts, title, text, icon, buttons, defaultAnswer] {
        return prompts.question(title, text, icon, buttons, defaultAnswer);
    });
}

common::ChoiceAnswer JobPrompts::choose(const common::ChoiceRequest& request) {
    common::UserPrompts& prompts = m_prompts;
    // A dropped or skipped choice answers with request.escapeChoice.
    return ask(common::ChoiceAnswer{request.escapeChoice, false},
               [&prompts, request] { return prompts.choose(request); });
}

std::optional<QString> JobPrompts::input(const QString& title, const QString& prompt, const QString& initial,
                                         bool hideTyping) {
    common::UserPrompts& prompts = m_prompts;
    return ask(std::optional<QString>(), [&prompts, title, prompt, initial, hideTyping] {
        return prompts.input(title, prompt, initial, hideTyping);
    });
}

QString JobPrompts::openFileName(const common::FileDialogRequest& request) {
    common::UserPrompts& prompts = m_prompts;
    return ask(QString(), [&prompts, request] { return prompts.openFileName(request); });
}

QStringList JobPrompts::openFileNames(const common::FileDialogRequest& request) {
    common::UserPrompts& prompts = m_prompts;
    return ask(QStringList(), [&prompts, request] { return prompts.openFileNames(request); });
}

QString JobPrompts::saveFileName(const common::FileDialogRequest& request) {
    common::UserPrompts& prompts = m_prompts;
    return ask(QString(), [&prompts, request] { return prompts.saveFileName(request); });
}

QString JobPrompts::chooseFolder(const QString& title) {
    common::UserPrompts& prompts = m_prompts;
    return ask(QString(), [&prompts, title] { return prompts.chooseFolder(title); });
}

// Posted without waiting: nothing comes back to the worker.
void JobPrompts::setClipboardText(const QString& text) {
    common::UserPrompts& prompts = m_prompts;
    m_job.postOwner([&prompts, text] { prompts.setClipboardText(text); });
}

// modal and selfCloseMs are not used; the box always appears after kJobBoxDelayMs.
void JobProgressBox::show(const QString& text, const QString& caption, bool, int) {
    // Records the worker's view at once, before the owner thread has run the post.
    m_shown = true;
    ProgressBox& box = m_box;
    // The box's cancel callback can run after the job is deleted; the QPointer then reads null and
    // nothing is cancelled.
    QPointer<Job> job(&m_job);
    m_job.postOwner([&box, job, text, caption] {
        box.showDelayed(text, caption, kJobBoxDelayMs, [job] {
            if (job)
                job->cancel();
        });
    });
}

void JobProgressBox::setText(const QString& text) {
    ProgressBox& box = m_box;
    m_job.postOwner([&box, text] { box.setText(text); });
}

void JobProgressBox::close() {
    m_shown = false;
    ProgressBox& box = m_box;
    m_job.postOwner([&box] { box.close(); });
}

// Posts the line instead of writing it, which keeps it in order with the job's questions and box
// texts.
void JobLog::write(const QString& message, LogKind kind) const {
    const LogWriter& log = m_log;
    m_job.postOwner([&log, message, kind] { log.write(message, kind); });
}

} // namespace pw::core
