/*
 * Declares the window that joins the files in its list, in list order, into one new file, and is
 * tied to the main window. Entries come in one at a time or from a folder and can be removed.
 * start runs the join, and finishJoin receives its parameters and result.
 */
#pragma once

#include "toolwindowsupport.h"

class QGroupBox;
class QListWidget;
class QPushButton;

namespace pw::browser {
class MainWindow;
}

namespace pw::tools {

struct JoinParams;
struct JoinResult;

// frmFileAdd: joins the listed files, in list order, into one new file.
class FileAddWindow : public JobToolWindow {
    Q_OBJECT
public:
    explicit FileAddWindow(browser::MainWindow& main);

    QStringList entries() const;
    void addEntry(const QString& path);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void addFile();
    void addFolder();
    void deleteSelected();
    void start();
    void finishJoin(const JoinParams& params, const JoinResult& result);
    void writeScript(const QStringList& sources, const QString& target);

    browser::MainWindow& m_main;
    QGroupBox* m_fraList = nullptr;
    QGroupBox* m_fraControl = nullptr;
    QListWidget* m_lst = nullptr;
    QPushButton* m_cmdStart = nullptr;
};

} // namespace pw::tools
