#pragma once

#include "tools/ui/toolwindowsupport.h"

class QGroupBox;
class QListWidget;
class QPushButton;

namespace pw::tools {

struct JoinParams;
struct JoinResult;

// frmFileAdd: joins the listed files, in list order, into one new file.
class FileAddWindow : public JobToolWindow {
    Q_OBJECT
public:
    // files: the paths the list starts with.
    FileAddWindow(core::CommandHost& host, const QStringList& files, QWidget* parent);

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

    core::CommandHost& m_host;
    QGroupBox* m_fraList = nullptr;
    QGroupBox* m_fraControl = nullptr;
    QListWidget* m_lst = nullptr;
    QPushButton* m_cmdStart = nullptr;
};

} // namespace pw::tools
