#pragma once

#include <QDialog>

#include <atomic>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace pw::browser {
class MainWindow;
}

namespace pw::tools {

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
    void fail(const QString& description);
    void setSource(const QString& path);
    void setSaveFolder(const QString& folder);

    browser::MainWindow& m_main;
    QString m_source;
    QString m_saveFolder;
    QLineEdit* m_txtCutFile = nullptr;
    QLineEdit* m_txtSaveFolder = nullptr;
    QLineEdit* m_txtSize = nullptr;
    QComboBox* m_comboSize = nullptr;
    QCheckBox* m_chkDelFile = nullptr;
    QPushButton* m_cmdStart = nullptr;
    bool m_running = false;
    std::atomic_bool m_cancel{false};
};

} // namespace pw::tools
