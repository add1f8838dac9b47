#pragma once

#include <QDialog>

class QLineEdit;
class QListWidget;
class QListWidgetItem;

namespace pw::browser {

// The mask window frmFilePattern: pick a file category or type a mask. It lives only
// while it is shown.
class FilePatternWindow : public QDialog {
    Q_OBJECT
public:
    FilePatternWindow(QWidget* owner, const QString& currentMask, bool topmost);

    // The mask after "确定(&O)" with blanks trimmed from both ends; empty after "关闭(&C)".
    QString pattern() const { return m_pattern; }

    // Shows the window modally and returns the chosen mask, or empty when cancelled.
    static QString ask(QWidget* owner, const QString& currentMask, bool topmost);

private:
    void takeCategory(const QListWidgetItem* item);

    QLineEdit* m_txtPattern;
    QListWidget* m_lstPattern;
    QString m_pattern;
};

} // namespace pw::browser
