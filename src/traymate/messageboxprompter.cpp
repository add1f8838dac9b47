/*
 * Shows the program's message boxes with fixed Chinese button labels. A box is parented to the
 * registered window only while that window is visible, so a box raised from the tray is not tied
 * to a hidden window.
 */
#include "messageboxprompter.h"

#include <QAbstractButton>
#include <QMessageBox>

namespace traymate {

void MessageBoxPrompter::setParentWidget(QWidget* parent) {
    m_parent = parent;
}

QWidget* MessageBoxPrompter::visibleParent() const {
    // The QPointer becomes null once the window is destroyed; that case and a hidden window both
    // give no parent, so the box is centred on the screen.
    return m_parent && m_parent->isVisible() ? m_parent.data() : nullptr;
}

// The question says "确定:退出 取消:隐藏界面", so the buttons must carry those
// words whatever translations Qt finds.
void MessageBoxPrompter::information(const QString& title, const QString& text) {
    QMessageBox box(QMessageBox::Information, title, text, QMessageBox::Ok, visibleParent());
    box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
    box.exec();
}

bool MessageBoxPrompter::confirm(const QString& title, const QString& text) {
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Ok | QMessageBox::Cancel,
                    visibleParent());
    box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
    box.button(QMessageBox::Cancel)->setText(QStringLiteral("取消"));
    // Enter picks OK and Escape or closing the box picks Cancel, so only an explicit OK returns
    // true.
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Cancel);
    return box.exec() == QMessageBox::Ok;
}

} // namespace traymate
