#pragma once

#include "common/prompts.h"
#include "core/jobs/job.h"
#include "core/logwriter.h"
#include "core/progressbox.h"

namespace pw::core {

// How long short work runs before its progress box appears, so it does not flash.
constexpr int kJobBoxDelayMs = 500;

// The window's questions, asked from a job's worker: each one is asked on the window's thread
// and only the worker waits for the answer. A job that is cancelled meanwhile gets the answer
// of Esc (Cancel, no text, no file) and goes on to its next check.
class JobPrompts : public common::UserPrompts {
public:
    JobPrompts(Job& job, common::UserPrompts& prompts) : m_job(job), m_prompts(prompts) {}

    common::MessageAnswer message(const QString& title, const QString& text, common::MessageIcon icon,
                                  common::MessageButtons buttons = common::MessageButtons::Ok) override;
    common::MessageAnswer question(const QString& title, const QString& text, common::MessageIcon icon,
                                   common::MessageButtons buttons,
                                   common::MessageAnswer defaultAnswer) override;
    // A cancelled job gets the escape choice.
    common::ChoiceAnswer choose(const common::ChoiceRequest& request) override;
    std::optional<QString> input(const QString& title, const QString& prompt,
                                 const QString& initial = QString(), bool hideTyping = false) override;
    QString openFileName(const common::FileDialogRequest& request) override;
    QStringList openFileNames(const common::FileDialogRequest& request) override;
    QString saveFileName(const common::FileDialogRequest& request) override;
    QString chooseFolder(const QString& title) override;
    void setClipboardText(const QString& text) override;

private:
    template <typename T, typename F> T ask(T whenDropped, F&& f);

    Job& m_job;
    common::UserPrompts& m_prompts;
};

// The window's progress box, driven from a job's worker. The box appears once the job has
// shown it for kJobBoxDelayMs, with a "取消" button (and Esc) that cancels the job.
class JobProgressBox : public ProgressBox {
public:
    JobProgressBox(Job& job, ProgressBox& box) : m_job(job), m_box(box) {}

    void show(const QString& text, const QString& caption, bool modal = false, int selfCloseMs = 0) override;
    void setText(const QString& text) override;
    void close() override;
    // As the worker last left it.
    bool isShown() const override { return m_shown; }

private:
    Job& m_job;
    ProgressBox& m_box;
    bool m_shown = false;
};

// The log, written from a job's worker: the lines go out on the window's thread, in order
// with the job's questions and box texts.
class JobLog {
public:
    JobLog(Job& job, const LogWriter& log) : m_job(job), m_log(log) {}
    void write(const QString& message, LogKind kind) const;

private:
    Job& m_job;
    const LogWriter& m_log;
};

} // namespace pw::core
