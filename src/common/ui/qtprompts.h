#pragma once

#include "common/prompts.h"

#include <QPointer>
#include <QWidget>

#include <functional>

namespace pw::common {

// The real prompts: Qt message boxes, input boxes and file dialogs. Each one belongs to the
// window that asks (the open modal dialog, else the active window, else the owner while it
// is shown), so a question from a window kept on top opens above it, not behind it.
class QtPrompts : public UserPrompts {
public:
    explicit QtPrompts(QWidget* owner = nullptr) : m_owner(owner) {}
    void setOwner(QWidget* owner) { m_owner = owner; }
    // Where file dialogs and folder choosers open when the caller names no folder: the
    // program's open folder, not the process's working folder or "/".
    void setStartFolder(std::function<QString()> startFolder) { m_startFolder = std::move(startFolder); }

    MessageAnswer message(const QString& title, const QString& text, MessageIcon icon,
                          MessageButtons buttons) override;
    MessageAnswer question(const QString& title, const QString& text, MessageIcon icon,
                           MessageButtons buttons, MessageAnswer defaultAnswer) override;
    MessageAnswer withdrawableMessage(const QString& title, const QString& text, MessageIcon icon,
                                      MessageButtons buttons, Withdrawal& withdrawal) override;
    ChoiceAnswer choose(const ChoiceRequest& request) override;
    std::optional<QString> input(const QString& title, const QString& prompt, const QString& initial,
                                 bool hideTyping) override;
    QString openFileName(const FileDialogRequest& request) override;
    QStringList openFileNames(const FileDialogRequest& request) override;
    QString saveFileName(const FileDialogRequest& request) override;
    QString chooseFolder(const QString& title) override;
    void setClipboardText(const QString& text) override;

    // The window the next dialog will belong to; null puts it on its own, centred on the screen.
    QWidget* dialogParent() const;

private:
    MessageAnswer ask(const QString& title, const QString& text, MessageIcon icon, MessageButtons buttons,
                      MessageAnswer defaultAnswer, Withdrawal* withdrawal);
    QStringList openFiles(const FileDialogRequest& request, bool several);

    QPointer<QWidget> m_owner;
    std::function<QString()> m_startFolder;
    // The caller's path, placed in the start folder when it names no folder of its own.
    QString startingPath(const QString& requested) const;
};

} // namespace pw::common
