/*
 * Answers the program's prompt interface with Qt dialogs owned by m_owner. The program's icon and
 * button enums are mapped to QMessageBox values, and the pressed button is mapped back. Standard
 * buttons get Chinese captions. File, folder and clipboard requests go to the matching Qt classes.
 * Every dialog runs modally, so each call blocks until the user answers and returns an empty or
 * cancel result when dismissed.
 */
#include "qtprompts.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

namespace pw::core {

namespace {

// MessageIcon::None, and any value the switch does not list, map to NoIcon.
QMessageBox::Icon toQtIcon(MessageIcon icon) {
    switch (icon) {
    case MessageIcon::Critical:
        return QMessageBox::Critical;
    case MessageIcon::Warning:
        return QMessageBox::Warning;
    case MessageIcon::Information:
        return QMessageBox::Information;
    case MessageIcon::Question:
        return QMessageBox::Question;
    case MessageIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

// A value the switch does not list falls back to a single Ok button.
QMessageBox::StandardButtons toQtButtons(MessageButtons buttons) {
    switch (buttons) {
    case MessageButtons::Ok:
        return QMessageBox::Ok;
    case MessageButtons::OkCancel:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case MessageButtons::YesNo:
        return QMessageBox::Yes | QMessageBox::No;
    case MessageButtons::YesNoCancel:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case MessageButtons::AbortRetryIgnore:
        return QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;
    case MessageButtons::RetryCancel:
        return QMessageBox::Retry | QMessageBox::Cancel;
    }
    return QMessageBox::Ok;
}

// Any value not listed here, Cancel included, becomes MessageAnswer::Cancel.
MessageAnswer fromQtButton(int button) {
    switch (button) {
    case QMessageBox::Ok:
        return MessageAnswer::Ok;
    case QMessageBox::Yes:
        return MessageAnswer::Yes;
    case QMessageBox::No:
        return MessageAnswer::No;
    case QMessageBox::Abort:
        return MessageAnswer::Abort;
    case QMessageBox::Retry:
        return MessageAnswer::Retry;
    case QMessageBox::Ignore:
        return MessageAnswer::Ignore;
    default:
        return MessageAnswer::Cancel;
    }
}

// The filters are joined with ";;", the separator QFileDialog expects between filters in one
// string.
QString joinedFilters(const QString& filter) {
    return dialogNameFilters(filter).join(QStringLiteral(";;"));
}

} // namespace

MessageAnswer QtPrompts::message(const QString& title, const QString& text, MessageIcon icon,
                                 MessageButtons buttons) {
    QMessageBox box(toQtIcon(icon), title, text, toQtButtons(buttons), m_owner);
    // Button captions in Chinese. The (&Y)-style suffixes keep a keyboard accelerator on each
    // button.
    const std::pair<QMessageBox::StandardButton, const char*> captions[] = {
        {QMessageBox::Ok, "确定"},         {QMessageBox::Cancel, "取消"},    {QMessageBox::Yes, "是(&Y)"},
        {QMessageBox::No, "否(&N)"},       {QMessageBox::Abort, "终止(&A)"}, {QMessageBox::Retry, "重试(&R)"},
        {QMessageBox::Ignore, "忽略(&I)"},
    };
    // box.button returns null for buttons the chosen set lacks, so only buttons actually shown are
    // renamed.
    for (const auto& [which, caption] : captions) {
        if (QAbstractButton* button = box.button(which))
            button->setText(QString::fromUtf8(caption));
    }
    // exec returns the StandardButton that closed the box, which fromQtButton turns back into an
    // answer.
    return fromQtButton(box.exec());
}

std::optional<QString> QtPrompts::input(const QString& title, const QString& prompt, const QString& initial,
                                        bool hideTyping) {
    QInputDialog dialog(m_owner);
    dialog.setWindowTitle(title);
    dialog.setLabelText(prompt);
    dialog.setTextValue(initial);
    dialog.setTextEchoMode(hideTyping ? QLineEdit::Password : QLineEdit::Normal);
    dialog.setOkButtonText(QStringLiteral("确定"));
    dialog.setCancelButtonText(QStringLiteral("取消"));
    // Cancel or closing gives nullopt, so callers can tell a dismissed dialog from an accepted
    // empty text.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

QString QtPrompts::openFileName(const FileDialogRequest& request) {
    return QFileDialog::getOpenFileName(m_owner, request.title, request.initialPath,
                                        joinedFilters(request.filter));
}

// A dialog object is used instead of a static helper so that the default suffix and the overwrite
// option can be set.
QString QtPrompts::saveFileName(const FileDialogRequest& request) {
    QFileDialog dialog(m_owner, request.title, request.initialPath);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters(dialogNameFilters(request.filter));
    dialog.setDefaultSuffix(request.defaultSuffix);
    // With promptOverwrite false the dialog asks nothing, and the caller handles an existing file
    // itself.
    if (!request.promptOverwrite)
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    // Cancelling, or accepting with nothing selected, returns an empty string.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

QString QtPrompts::chooseFolder(const QString& title) {
    return QFileDialog::getExistingDirectory(m_owner, title);
}

void QtPrompts::setClipboardText(const QString& text) {
    QClipboard* clipboard = QApplication::clipboard();
    clipboard->clear();
    clipboard->setText(text);
}

} // namespace pw::core
