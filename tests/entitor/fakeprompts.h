/*
 * Test doubles for the prompt and shell interfaces: ScriptedPrompts hands out queued answers and
 * logs every prompt it shows as a ShownPrompt, and FakeShell logs what it is asked to open or
 * start. A test fills fileAnswers and answers, runs the action, then compares shown and the
 * recorded lists; each queued answer is used once, front first. Messages with only an OK button
 * need no script, while a question or file dialog beyond its queue, an input box or a folder
 * chooser adds a gtest failure.
 */
#pragma once

#include "qtprinters.h"

#include "common/prompts.h"
#include "common/shell.h"

#include <QStringList>

#include <deque>
#include <gtest/gtest.h>
#include <vector>

namespace entitor::testing {

using pw::common::FileDialogRequest;
using pw::common::MessageAnswer;
using pw::common::MessageButtons;
using pw::common::MessageIcon;

struct ShownPrompt {
    MessageIcon icon;
    QString title;
    QString text;    // the filter, for file dialogs
    // A text field lets one string comparison cover both the buttons and, for questions, the
    // default answer.
    QString buttons; // "OK", "YesNo", "YesNo default No", "Open" or "Save .htm"

    bool operator==(const ShownPrompt&) const = default;
};

inline void PrintTo(const ShownPrompt& p, std::ostream* os) {
    *os << "{icon " << int(p.icon) << ", " << p.title.toStdString() << ", " << p.text.toStdString() << ", "
        << p.buttons.toStdString() << "}";
}

// Answers come from the script in order; a question or dialog nobody scripted is a test failure.
class ScriptedPrompts : public pw::common::UserPrompts {
public:
    std::deque<QString> fileAnswers; // an empty string cancels the dialog
    std::deque<MessageAnswer> answers;
    std::vector<ShownPrompt> shown;
    QStringList clipboard;

    MessageAnswer message(const QString& title, const QString& text, MessageIcon icon,
                          MessageButtons buttons) override {
        // OK-only messages are logged and answered Ok without taking a scripted answer.
        if (buttons == MessageButtons::Ok) {
            shown.push_back({icon, title, text, "OK"});
            return MessageAnswer::Ok;
        }
        return answer({icon, title, text, buttonsName(buttons)});
    }

    MessageAnswer question(const QString& title, const QString& text, MessageIcon icon,
                           MessageButtons buttons, MessageAnswer defaultAnswer) override {
        // The default goes into the name; any default other than No is written as its enum number,
        // so the expected string depends on MessageAnswer's values.
        const QString name =
            buttonsName(buttons) + " default " +
            (defaultAnswer == MessageAnswer::No ? QString("No") : QString::number(int(defaultAnswer)));
        return answer({icon, title, text, name});
    }

    std::optional<QString> input(const QString& title, const QString&, const QString&, bool) override {
        ADD_FAILURE() << "unexpected input box: " << title.toStdString();
        return std::nullopt;
    }

    QString openFileName(const FileDialogRequest& request) override {
        // File dialogs are logged with the Question icon so they compare like messages; text holds
        // the filter.
        return nextFile({MessageIcon::Question, request.title, request.filter, "Open"});
    }

    // The name carries the default suffix, so a request with suffix htm is logged as "Save .htm".
    QString saveFileName(const FileDialogRequest& request) override {
        return nextFile(
            {MessageIcon::Question, request.title, request.filter, "Save ." + request.defaultSuffix});
    }

    QString chooseFolder(const QString& title) override {
        ADD_FAILURE() << "unexpected folder chooser: " << title.toStdString();
        return {};
    }

    void setClipboardText(const QString& text) override { clipboard.append(text); }

private:
    static QString buttonsName(MessageButtons buttons) {
        // Only YesNo gets a readable name; any other button set is written as its enum number.
        return buttons == MessageButtons::YesNo ? QString("YesNo") : QString::number(int(buttons));
    }

    // Logs the prompt even when unscripted, then returns Cancel with a failure once the queue is
    // empty.
    MessageAnswer answer(const ShownPrompt& prompt) {
        shown.push_back(prompt);
        if (answers.empty()) {
            ADD_FAILURE() << "unexpected question: " << prompt.text.toStdString();
            return MessageAnswer::Cancel;
        }
        const MessageAnswer next = answers.front();
        answers.pop_front();
        return next;
    }

    // An empty queue fails the test and returns an empty name, the same answer a cancelled dialog
    // gives.
    QString nextFile(const ShownPrompt& prompt) {
        shown.push_back(prompt);
        if (fileAnswers.empty()) {
            ADD_FAILURE() << "unexpected file dialog: " << prompt.title.toStdString();
            return {};
        }
        const QString next = fileAnswers.front();
        fileAnswers.pop_front();
        return next;
    }
};

// Records what the window hands to the desktop.
class FakeShell : public pw::common::Shell {
public:
    QStringList opened;
    QStringList started;

    bool openDocument(const QString& pathOrUrl) override {
        opened.append(pathOrUrl);
        return true;
    }
    bool startProcess(const QString& program, const QStringList&, const QString&, QString*) override {
        started.append(program);
        return true;
    }
    // Always returns false and records nothing.
    bool showProperties(const QString&) override { return false; }
};

} // namespace entitor::testing
