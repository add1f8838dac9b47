#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace pw::common {

enum class MessageIcon { None, Critical, Warning, Information, Question };
enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel, AbortRetryIgnore, RetryCancel };
enum class MessageAnswer { Ok, Cancel, Yes, No, Abort, Retry, Ignore };

struct FileDialogRequest {
    QString title;
    QString filter; // "desc|pattern|desc|pattern", as the windows state it
    QString initialPath;
    QString defaultSuffix; // save dialogs: added when the typed name has none
    bool promptOverwrite = true;
};

// Every question a program asks the user goes through here, so that a test can script the
// whole dialogue of a command and check what was shown.
class UserPrompts {
public:
    virtual ~UserPrompts() = default;

    // Enter answers with the first of the buttons.
    virtual MessageAnswer message(const QString& title, const QString& text, MessageIcon icon,
                                  MessageButtons buttons = MessageButtons::Ok) = 0;
    // A message whose Enter key gives defaultAnswer instead, for questions where the first
    // button is the one that cannot be undone ("replace it?"). A stand-in that does not care
    // which key is the default sees it as a plain message.
    virtual MessageAnswer question(const QString& title, const QString& text, MessageIcon icon,
                                   MessageButtons buttons, MessageAnswer defaultAnswer) {
        (void)defaultAnswer;
        return message(title, text, icon, buttons);
    }
    // Empty optional when the user cancels.
    virtual std::optional<QString> input(const QString& title, const QString& prompt,
                                         const QString& initial = QString(), bool hideTyping = false) = 0;
    // Empty text when the user cancels.
    virtual QString openFileName(const FileDialogRequest& request) = 0;
    // Several existing files in the order the dialog gives them; empty when the user cancels.
    // A stand-in that offers one file at a time answers with that one.
    virtual QStringList openFileNames(const FileDialogRequest& request) {
        const QString path = openFileName(request);
        return path.isEmpty() ? QStringList() : QStringList{path};
    }
    virtual QString saveFileName(const FileDialogRequest& request) = 0;
    virtual QString chooseFolder(const QString& title) = 0;
    // Clears the clipboard and puts the text on it.
    virtual void setClipboardText(const QString& text) = 0;
};

// The answer of a message's first button: what Enter gives.
MessageAnswer firstAnswer(MessageButtons buttons);

// Turns "desc|pattern|desc|pattern" into the name filters of a file dialog,
// such as "Pathwick 书签夹配置(*.fdv)|*.fdv" into "Pathwick 书签夹配置(*.fdv) (*.fdv)".
QStringList dialogNameFilters(const QString& filter);

// The folder chooser: asks until the user picks an existing folder or cancels (empty text).
QString chooseExistingFolder(UserPrompts& prompts, const QString& title);

} // namespace pw::common
