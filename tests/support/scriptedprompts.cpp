/*
 * Answers each prompt the program shows from queues the test filled beforehand, oldest answer
 * first, and appends a ShownPrompt record to shown so that tests can check what the user would
 * have seen. When a queue is empty, the prompt falls back to a cancel-like or default answer. With
 * failUnscripted set, an empty queue also adds a gtest failure that names the prompt. Questions
 * and choices share the message queue.
 */
#include "scriptedprompts.h"

#include <gtest/gtest.h>

namespace pw::testing {

using common::MessageAnswer;
using common::MessageButtons;

void PrintTo(const ShownPrompt& p, std::ostream* out) {
    // Indexed by the prompt's kind, so this order must match the order of ShownPrompt's kind
    // values.
    static const char* const kinds[] = {"message", "input", "open", "save", "folder"};
    *out << '{' << kinds[p.kind] << " \"" << p.title.toStdString() << "\" \"" << p.text.toStdString()
         << "\" icon " << int(p.icon) << " buttons " << int(p.buttons);
    if (p.defaultAnswer)
        *out << " default " << int(*p.defaultAnswer);
    if (!p.defaultSuffix.isEmpty())
        *out << " suffix " << p.defaultSuffix.toStdString();
    if (p.kind == ShownPrompt::Input)
        *out << " initial \"" << p.initial.toStdString() << '"' << (p.hideTyping ? " hidden" : "");
    *out << '}';
}

void ScriptedPrompts::unscripted(const char* what, const QString& title) const {
    // With failUnscripted off, an unscripted prompt stays silent and the caller's fallback answer
    // stands.
    if (failUnscripted)
        ADD_FAILURE() << "unexpected " << what << ": " << title.toStdString();
}

MessageAnswer ScriptedPrompts::message(const QString& title, const QString& text, common::MessageIcon icon,
                                       MessageButtons buttons) {
    shown.append({ShownPrompt::Message, title, text, icon, buttons, false});
    // Each scripted answer is used once.
    if (!messageAnswers.isEmpty())
        return messageAnswers.takeFirst();
    // A plain Ok message needs no script. A message with other buttons counts as a question: with
    // failUnscripted set it fails the test and answers Cancel.
    if (buttons != MessageButtons::Ok && failUnscripted) {
        unscripted("question", text);
        return MessageAnswer::Cancel;
    }
    return common::firstAnswer(buttons);
}

MessageAnswer ScriptedPrompts::question(const QString& title, const QString& text, common::MessageIcon icon,
                                        MessageButtons buttons, MessageAnswer defaultAnswer) {
    // The index is taken first so the default can be written onto the record that message()
    // appends. The check covers the case where nothing was appended.
    const qsizetype at = shown.size();
    const MessageAnswer answer = message(title, text, icon, buttons);
    if (at < shown.size())
        shown[at].defaultAnswer = defaultAnswer;
    return answer;
}

MessageAnswer ScriptedPrompts::withdrawableMessage(const QString& title, const QString& text,
                                                   common::MessageIcon icon, MessageButtons buttons,
                                                   common::Withdrawal& withdrawal) {
    // A message that is already withdrawn is neither recorded nor answered.
    if (withdrawal.isWithdrawn())
        return MessageAnswer::Cancel;
    bool closed = false;
    // The closer only notes the withdrawal; whileShown may trigger it, as if the program withdrew
    // the message while it was on screen.
    withdrawal.setCloser([&closed] { closed = true; });
    if (whileShown)
        whileShown();
    // Cleared before returning, because the closer captures a local.
    withdrawal.setCloser({});
    if (closed) {
        shown.append({ShownPrompt::Message, title, text, icon, buttons, false});
        // A withdrawn message is recorded but uses no scripted answer: Yes/No buttons give No, and
        // any other buttons give Cancel.
        return buttons == MessageButtons::YesNo ? MessageAnswer::No : MessageAnswer::Cancel;
    }
    return message(title, text, icon, buttons);
}

common::ChoiceAnswer ScriptedPrompts::choose(const common::ChoiceRequest& request) {
    ShownPrompt prompt{ShownPrompt::Message, request.title, request.text, request.icon,
                       MessageButtons::OkCancel};
    prompt.choices = request.choices;
    prompt.checkBox = request.checkBox;
    shown.append(prompt);
    if (!choiceAnswers.isEmpty())
        return choiceAnswers.takeFirst();
    // Without a choice answer, a message answer stands in: Ok picks the first choice and any other
    // answer the escape choice. The check box stays unticked.
    if (!messageAnswers.isEmpty())
        return {messageAnswers.takeFirst() == MessageAnswer::Ok ? 0 : request.escapeChoice, false};
    if (failUnscripted) {
        unscripted("question", request.text);
        return {request.escapeChoice, false};
    }
    return {0, false};
}

std::optional<QString> ScriptedPrompts::input(const QString& title, const QString& prompt,
                                              const QString& initial, bool hideTyping) {
    shown.append({ShownPrompt::Input, title, prompt, common::MessageIcon::None, MessageButtons::OkCancel,
                  hideTyping, initial});
    // Unlike a message, an input box always counts as unscripted when its queue is empty, and it
    // then acts as cancelled.
    if (inputAnswers.isEmpty()) {
        unscripted("input box", title);
        return std::nullopt;
    }
    return inputAnswers.takeFirst();
}

QString ScriptedPrompts::openFileName(const common::FileDialogRequest& request) {
    shown.append({ShownPrompt::OpenFile, request.title, request.filter});
    // Open and save dialogs draw from one queue, fileAnswers, in the order the dialogs are shown.
    if (fileAnswers.isEmpty()) {
        unscripted("file dialog", request.title);
        return QString();
    }
    return fileAnswers.takeFirst();
}

QStringList ScriptedPrompts::openFileNames(const common::FileDialogRequest& request) {
    // With no list scripted, this defers to the base class and records nothing here.
    if (fileListAnswers.isEmpty())
        return UserPrompts::openFileNames(request);
    shown.append({ShownPrompt::OpenFile, request.title, request.filter});
    return fileListAnswers.takeFirst();
}

QString ScriptedPrompts::saveFileName(const common::FileDialogRequest& request) {
    ShownPrompt prompt{ShownPrompt::SaveFile, request.title, request.filter};
    prompt.defaultSuffix = request.defaultSuffix;
    shown.append(prompt);
    if (fileAnswers.isEmpty()) {
        unscripted("file dialog", request.title);
        return QString();
    }
    return fileAnswers.takeFirst();
}

QString ScriptedPrompts::chooseFolder(const QString& title) {
    shown.append({ShownPrompt::Folder, title, QString()});
    if (folderAnswers.isEmpty()) {
        unscripted("folder chooser", title);
        return QString();
    }
    return folderAnswers.takeFirst();
}

QStringList ScriptedPrompts::messageTexts() const {
    QStringList texts;
    // Keeps only message records, which include choices and withdrawn messages, in the order they
    // were shown.
    for (const ShownPrompt& p : shown) {
        if (p.kind == ShownPrompt::Message)
            texts.append(p.text);
    }
    return texts;
}

} // namespace pw::testing
