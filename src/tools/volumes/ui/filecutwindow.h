#pragma once

#include "tools/ui/toolwindowsupport.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace pw::tools {

struct SplitParams;
struct SplitResult;

// frmFileCut: cuts the current file into volumes with a join script beside them.
class FileCutWindow : public JobToolWindow {
    Q_OBJECT
public:
    // source is the file to cut, saveFolder where the volumes go at first.
    FileCutWindow(core::CommandHost& host, const QString& source, const QString& saveFolder, QWidget* parent);

private:
    void start();
    void split(qint64 volumeSize);
    void finishSplit(const SplitParams& params, const SplitResult& result);
    void fail(const QString& description);
    void setSource(const QString& path);
    void setSaveFolder(const QString& folder);

    core::CommandHost& m_host;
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
