#pragma once

#include "common/prompts.h"

#include <QList>
#include <QStringList>

#include <optional>

namespace pw::testing {

// One prompt the program showed, as the user would have seen it.
struct ShownPrompt {
    enum Kind { Message, Input, OpenFile, SaveFile, Folder } kind = Message;
    QString title;
    QString text;
    common::MessageIcon icon = common::MessageIcon::None;
    common::MessageButtons buttons = common::MessageButtons::Ok;
    bool hideTyping = false;
    QString initial{}; // the text an input box offered
};

// Answers prompts from a script and records every prompt shown. Unscripted messages are
// answered with their first button, unscripted inputs and dialogs are cancelled.
class ScriptedPrompts : public common::UserPrompts {
public:
    QList<ShownPrompt> shown;
    QList<common::MessageAnswer> messageAnswers;
    QList<std::optional<QString>> inputAnswers;
    QStringList fileAnswers;
    // Answers of dialogs that take several files; when none is left, such a dialog takes
    // one answer of fileAnswers.
    QList<QStringList> fileListAnswers;
    QStringList folderAnswers;
    QString clipboard;

    common::MessageAnswer message(const QString& title, const QString& text, common::MessageIcon icon,
                                  common::MessageButtons buttons) override;
    std::optional<QString> input(const QString& title, const QString& prompt, const QString& initial,
                                 bool hideTyping) override;
    QString openFileName(const common::FileDialogRequest& request) override;
    QStringList openFileNames(const common::FileDialogRequest& request) override;
    QString saveFileName(const common::FileDialogRequest& request) override;
    QString chooseFolder(const QString& title) override;
    void setClipboardText(const QString& text) override { clipboard = text; }

    // The texts of the messages shown, in order.
    QStringList messageTexts() const;
};

} // namespace pw::testing
