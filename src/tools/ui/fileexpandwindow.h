/*
 * Declares the fixed-size window that expands one compressed file into a chosen target. It has a
 * read-only box and a browse button for each of the two paths. The real paths live in m_paths,
 * apart from the boxes' shown text. The prompts and progress box are held by reference, so they
 * must outlive the window.
 */
#pragma once

#include "core/jobs/job.h"
#include "tools/ui/toolwindowsupport.h"

#include <QDialog>
#include <QPointer>

class QLineEdit;
class QPushButton;

namespace pw::common {
class UserPrompts;
}
namespace pw::core {
class ProgressBox;
}

namespace pw::tools {

// frmFileExpand: expands one compressed installation file (SZDD, KWAJ or a one-file cabinet).
class FileExpandWindow : public JobToolWindow {
    Q_OBJECT
public:
    FileExpandWindow(common::UserPrompts& prompts, core::ProgressBox& box, const QString& source,
                     QWidget* owner = nullptr);

private:
    void browse(int index);
    void setPath(int index, const QString& path);
    void start();

    common::UserPrompts& m_prompts;
    QString m_paths[2];
    core::ProgressBox& m_box;
    QLineEdit* m_txtFile[2] = {};
    QPushButton* m_cmdBrowse[2] = {};
    QPushButton* m_cmdStart = nullptr;
};

} // namespace pw::tools
