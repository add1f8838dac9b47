#pragma once

#include "core/jobs/job.h"

#include <QDialog>
#include <QPointer>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace pw::browser {
class MainWindow;
}

namespace pw::tools {

struct SplitParams;
struct SplitResult;

// frmFileCut: cuts the current file into volumes with a join script beside them.
class FileCutWindow : public QDialog {
    Q_OBJECT
public:
    explicit FileCutWindow(browser::MainWindow& main);

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void start();
    void split(qint64 volumeSize);
    void finishSplit(const SplitParams& params, const SplitResult& result);
    void fail(const QString& description);

    browser::MainWindow& m_main;
    QLineEdit* m_txtCutFile = nullptr;
    QLineEdit* m_txtSaveFolder = nullptr;
    QLineEdit* m_txtSize = nullptr;
    QComboBox* m_comboSize = nullptr;
    QCheckBox* m_chkDelFile = nullptr;
    QPushButton* m_cmdStart = nullptr;
    QPointer<core::Job> m_job;
};

} // namespace pw::tools
