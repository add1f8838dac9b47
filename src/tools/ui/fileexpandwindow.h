#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace pw::common {
class UserPrompts;
}

namespace pw::tools {

// frmFileExpand: expands one compressed installation file (SZDD, KWAJ or a one-file cabinet).
class FileExpandWindow : public QDialog {
    Q_OBJECT
public:
    FileExpandWindow(common::UserPrompts& prompts, const QString& source, QWidget* owner = nullptr);

private:
    void browse(int index);
    void setPath(int index, const QString& path);
    void start();

    common::UserPrompts& m_prompts;
    QString m_paths[2];
    QLineEdit* m_txtFile[2] = {};
    QPushButton* m_cmdStart = nullptr;
};

} // namespace pw::tools
