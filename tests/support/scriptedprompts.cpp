#include "scriptedprompts.h"

namespace pw::testing {

using core::MessageAnswer;
using core::MessageButtons;

MessageAnswer ScriptedPrompts::message(const QString& title, const QString& text, core::MessageIcon icon,
                                       MessageButtons buttons) {
    shown.append({ShownPrompt::Message, title, text, icon, buttons, false});
    return messageAnswers.isEmpty() ? common::firstAnswer(buttons) : messageAnswers.takeFirst();
}

std::optional<QString> ScriptedPrompts::input(const QString& title, const QString& prompt,
                                              const QString& initial, bool hideTyping) {
    shown.append({ShownPrompt::Input, title, prompt, core::MessageIcon::None, MessageButtons::OkCancel,
                  hideTyping, initial});
    return inputAnswers.isEmpty() ? std::nullopt : inputAnswers.takeFirst();
}

QString ScriptedPrompts::openFileName(const core::FileDialogRequest& request) {
    shown.append({ShownPrompt::OpenFile, request.title, request.filter});
    return fileAnswers.isEmpty() ? QString() : fileAnswers.takeFirst();
}

QStringList ScriptedPrompts::openFileNames(const core::FileDialogRequest& request) {
    if (fileListAnswers.isEmpty())
        return UserPrompts::openFileNames(request);
    shown.append({ShownPrompt::OpenFile, request.title, request.filter});
    return fileListAnswers.takeFirst();
}

QString ScriptedPrompts::saveFileName(const core::FileDialogRequest& request) {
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
