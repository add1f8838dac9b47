/*
 * Declares the window that cuts the current file into volumes, keeping the source path and save
 * folder apart from the boxes that show them. start leads to split, which takes the volume size as
 * a 64-bit count. The work ends in finishSplit with its parameters and result, or in fail with a
 * description.
 */
#pragma once

#include "toolwindowsupport.h"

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
class FileCutWindow : public JobToolWindow {
    Q_OBJECT
public:
    explicit FileCutWindow(browser::MainWindow& main);

private:
    void start();
    void split(qint64 volumeSize);
    void finishSplit(const SplitParams& params, const SplitResult& result);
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
};

} // namespace pw::tools
