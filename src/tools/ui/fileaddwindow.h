#pragma once

#include <QDialog>

#include <atomic>

class QGroupBox;
class QListWidget;
class QPushButton;

namespace pw::browser {
class MainWindow;
}

namespace pw::tools {

// frmFileAdd: joins the listed files, in list order, into one new file.
class FileAddWindow : public QDialog {
    Q_OBJECT
public:
    explicit FileAddWindow(browser::MainWindow& main);

    QStringList entries() const;
    void addEntry(const QString& path);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void addFile();
    void addFolder();
    void deleteSelected();
    void start();
    void writeScript(const QStringList& sources, const QString& target);

    browser::MainWindow& m_main;
    QGroupBox* m_fraList = nullptr;
    QGroupBox* m_fraControl = nullptr;
    QListWidget* m_lst = nullptr;
    QPushButton* m_cmdStart = nullptr;
    bool m_running = false;
    std::atomic_bool m_cancel{false};
};

} // namespace pw::tools
