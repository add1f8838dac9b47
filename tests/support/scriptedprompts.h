#pragma once

#include "common/prompts.h"

#include <QList>
#include <QStringList>

#include <functional>
#include <optional>
#include <ostream>

namespace pw::testing {

// One prompt the program showed, as the user would have seen it.
struct ShownPrompt {
    enum Kind { Message, Input, OpenFile, SaveFile, Folder } kind = Message;
    QString title;
    QString text; // the filter, for file dialogs
    common::MessageIcon icon = common::MessageIcon::None;
    common::MessageButtons buttons = common::MessageButtons::Ok;
    bool hideTyping = false;
    QString initial{}; // the text an input box offered
    // Set for a question whose Enter key gives this answer rather than the first button's.
    std::optional<common::MessageAnswer> defaultAnswer{};
    QString defaultSuffix{}; // the suffix a save dialog adds
    QStringList choices{};   // the buttons of a question with answers in words of its own
    QString checkBox{};

    bool operator==(const ShownPrompt&) const = default;
};

void PrintTo(const ShownPrompt& prompt, std::ostream* out);

// Answers prompts from a script and records every prompt shown, in order. Each message takes
// the next scripted answer; unscripted messages are answered with their first button,
// unscripted inputs and dialogs are cancelled. With failUnscripted, an unscripted question,
// input or dialog is a test failure instead (a plain OK message still needs no script).
class ScriptedPrompts : public common::UserPrompts {
public:
    QList<ShownPrompt> shown;
    QList<common::MessageAnswer> messageAnswers;
    // Answers of questions with choices of their own; when none is left, such a question
    // takes a message answer (OK the first choice, anything else the escape choice).
    QList<common::ChoiceAnswer> choiceAnswers;
    // Runs while a withdrawable message is shown, as if the user were reading it: what it
    // does may withdraw the message.
    std::function<void()> whileShown;
    QList<std::optional<QString>> inputAnswers;
    QStringList fileAnswers; // an empty text cancels the dialog
    // Answers of dialogs that take several files; when none is left, such a dialog takes
    // one answer of fileAnswers.
    QList<QStringList> fileListAnswers;
    QStringList folderAnswers;
    QString clipboard;  // what the clipboard holds now
    QStringList copied; // every text put on the clipboard, in order
    bool failUnscripted = false;

    common::MessageAnswer message(const QString& title, const QString& text, common::MessageIcon icon,
                                  common::MessageButtons buttons) override;
    common::MessageAnswer question(const QString& title, const QString& text, common::MessageIcon icon,
                                   common::MessageButtons buttons,
                                   common::MessageAnswer defaultAnswer) override;
    common::MessageAnswer withdrawableMessage(const QString& title, const QString& text,
                                              common::MessageIcon icon, common::MessageButtons buttons,
                                              common::Withdrawal& withdrawal) override;
    common::ChoiceAnswer choose(const common::ChoiceRequest& request) override;
    std::optional<QString> input(const QString& title, const QString& prompt, const QString& initial,
                                 bool hideTyping) override;
    QString openFileName(const common::FileDialogRequest& request) override;
    QStringList openFileNames(const common::FileDialogRequest& request) override;
    QString saveFileName(const common::FileDialogRequest& request) override;
    QString chooseFolder(const QString& title) override;
    void setClipboardText(const QString& text) override {
        clipboard = text;
        copied.append(text);
    }

    // The texts of the messages shown, in order.
    QStringList messageTexts() const;

private:
    void unscripted(const char* what, const QString& title) const;
};

} // namespace pw::testing
