#pragma once

#include "common/shell.h"

#include <QDialog>

class QPlainTextEdit;

namespace pw::prefs {

// Shown after an improper exit: asks the user to describe what happened and mail it.
class SendErrorInfoWindow : public QDialog {
    Q_OBJECT
public:
    SendErrorInfoWindow(QString systemLogPath, common::Shell& shell, QWidget* parent = nullptr);

    QPlainTextEdit* txtErrorInfo() const { return m_txtErrorInfo; }

    // The mail link that "发送(&S)" opens for the given description.
    static QString mailLink(const QString& description);

private:
    void send();

    QString m_systemLogPath;
    common::Shell& m_shell;
    QPlainTextEdit* m_txtErrorInfo;
};

} // namespace pw::prefs
