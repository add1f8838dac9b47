/*
 * Shows the questions and messages of Prompts with Qt's standard message boxes and file dialogs,
 * each parented to the widget set on the object. boxIcon maps the interface's icon to Qt's.
 */
#include "qtprompts.h"

#include <QFileDialog>
#include <QMessageBox>

namespace entitor {

namespace {

QMessageBox::Icon boxIcon(Prompts::Icon icon) {
    switch (icon) {
    case Prompts::Icon::Information:
        return QMessageBox::Information;
    case Prompts::Icon::Warning:
        return QMessageBox::Warning;
    case Prompts::Icon::Critical:
        return QMessageBox::Critical;
    case Prompts::Icon::Question:
        return QMessageBox::Question;
    }
    // Reached only for a value outside the four enumerators; such a box gets no icon.
    return QMessageBox::NoIcon;
}

} // namespace

void QtPrompts::message(Icon icon, const QString& title, const QString& text) {
    QMessageBox box(boxIcon(icon), title, text, QMessageBox::Ok, m_parent);
    box.exec();
}

bool QtPrompts::askYesNo(Icon icon, const QString& title, const QString& text) {
    QMessageBox box(boxIcon(icon), title, text, QMessageBox::Yes | QMessageBox::No, m_parent);
    // No is the default button, so pressing Enter declines.
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

QString QtPrompts::openFileName(const QString& title, const QString& filter) {
    return QFileDialog::getOpenFileName(m_parent, title, QString(), filter);
}

QString QtPrompts::saveFileName(const QString& title, const QString& filter) {
    // DontConfirmOverwrite leaves the question about an existing file to the caller, as
    // Prompts::saveFileName promises.
    return QFileDialog::getSaveFileName(m_parent, title, QString(), filter, nullptr,
                                        QFileDialog::DontConfirmOverwrite);
}

} // namespace entitor
