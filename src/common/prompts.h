#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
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

// A question with answers in words of its own where the standard buttons cannot say the
// choice ("跳过", "自动改名"), with an optional check box under the text.
struct ChoiceRequest {
    QString title;
    QString text;
    MessageIcon icon = MessageIcon::Question;
    QStringList choices;  // the buttons in order; Enter gives the first
    int escapeChoice = 0; // what Esc and closing the box give
    QString checkBox;     // empty: none
};

struct ChoiceAnswer {
    int choice = 0;
    bool checked = false;
};

// Lets the asker take back a question that is still open because the matter settled itself
// (the work it asks about has ended). Used on the window's thread only.
class Withdrawal {
public:
    void withdraw() {
        m_withdrawn = true;
        if (m_close)
            m_close();
    }
    bool isWithdrawn() const { return m_withdrawn; }
    // For the prompts while they show the question: how to take it off the screen.
    void setCloser(std::function<void()> close) { m_close = std::move(close); }

private:
    bool m_withdrawn = false;
    std::function<void()> m_close;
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
    // A message that withdrawal can close while it is open; the answer is then that of Esc and
    // withdrawal.isWithdrawn() tells it apart. A stand-in without windows asks it as a message.
    virtual MessageAnswer withdrawableMessage(const QString& title, const QString& text, MessageIcon icon,
                                              MessageButtons buttons, Withdrawal& withdrawal) {
        (void)withdrawal;
        return message(title, text, icon, buttons);
    }
    // A stand-in that knows only the standard buttons asks OK (the first choice) or Cancel
    // (the escape choice).
    virtual ChoiceAnswer choose(const ChoiceRequest& request) {
        const MessageAnswer answer =
            message(request.title, request.text, request.icon, MessageButtons::OkCancel);
        return {answer == MessageAnswer::Ok ? 0 : request.escapeChoice, false};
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

// A text as a message box shows it: each line (a name) kept to about kShownLineLength
// characters by leaving out its middle, and the whole to a bounded number of lines and
// characters, so a name of megabytes neither freezes the box's layout nor pushes it off
// the screen.
constexpr int kShownLineLength = 200;
QString boundedMessageText(const QString& text);
// One name, its middle left out when it is longer than maxLength characters.
QString elidedMiddle(const QString& text, int maxLength = kShownLineLength);

// The folder chooser: asks until the user picks an existing folder or cancels (empty text).
QString chooseExistingFolder(UserPrompts& prompts, const QString& title);

} // namespace pw::common
