#pragma once

#include "../prompts.h"

#include <QPointer>
#include <QWidget>

namespace pw::core {

// The real prompts: Qt message boxes, input boxes and file dialogs owned by a window.
class QtPrompts : public UserPrompts {
public:
    explicit QtPrompts(QWidget* owner = nullptr) : m_owner(owner) {}
    void setOwner(QWidget* owner) { m_owner = owner; }

    MessageAnswer message(const QString& title, const QString& text, MessageIcon icon,
                          MessageButtons buttons) override;
    std::optional<QString> input(const QString& title, const QString& prompt, const QString& initial,
                                 bool hideTyping) override;
    QString openFileName(const FileDialogRequest& request) override;
    QString saveFileName(const FileDialogRequest& request) override;
    QString chooseFolder(const QString& title) override;
    void setClipboardText(const QString& text) override;

private:
    QPointer<QWidget> m_owner;
};

} // namespace pw::core
