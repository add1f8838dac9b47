#include "scriptedprompts.h"

namespace pw::testing {

using common::MessageAnswer;
using common::MessageButtons;

MessageAnswer ScriptedPrompts::message(const QString& title, const QString& text, common::MessageIcon icon,
                                       MessageButtons buttons) {
    shown.append({ShownPrompt::Message, title, text, icon, buttons, false});
    return messageAnswers.isEmpty() ? common::firstAnswer(buttons) : messageAnswers.takeFirst();
}

std::optional<QString> ScriptedPrompts::input(const QString& title, const QString& prompt,
                                              const QString& initial, bool hideTyping) {
    shown.append({ShownPrompt::Input, title, prompt, common::MessageIcon::None, MessageButtons::OkCancel,
                  hideTyping, initial});
    return inputAnswers.isEmpty() ? std::nullopt : inputAnswers.takeFirst();
}

QString ScriptedPrompts::openFileName(const common::FileDialogRequest& request) {
    shown.append({ShownPrompt::OpenFile, request.title, request.filter});
    return fileAnswers.isEmpty() ? QString() : fileAnswers.takeFirst();
}

QStringList ScriptedPrompts::openFileNames(const common::FileDialogRequest& request) {
    if (fileListAnswers.isEmpty())
        return UserPrompts::openFileNames(request);
    shown.append({ShownPrompt::OpenFile, request.title, request.filter});
    return fileListAnswers.takeFirst();
}

QString ScriptedPrompts::saveFileName(const common::FileDialogRequest& request) {
    shown.append({ShownPrompt::SaveFile, request.title, request.filter});
    return fileAnswers.isEmpty() ? QString() : fileAnswers.takeFirst();
}

QString ScriptedPrompts::chooseFolder(const QString& title) {
    shown.append({ShownPrompt::Folder, title, QString()});
    return folderAnswers.isEmpty() ? QString() : folderAnswers.takeFirst();
}

QStringList ScriptedPrompts::messageTexts() const {
    QStringList texts;
    for (const ShownPrompt& p : shown) {
        if (p.kind == ShownPrompt::Message)
            texts.append(p.text);
    }
    return texts;
}

} // namespace pw::testing
