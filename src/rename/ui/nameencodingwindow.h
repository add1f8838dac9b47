#pragma once

#include "rename/nameencoding.h"

#include <QDialog>
#include <QStringList>

#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTreeView;

namespace pw::core {
class CommandHost;
}

namespace pw::rename {

class NameEncodingListModel;

// frmNameEncoding: converts names written in GBK, Big5 or Shift_JIS bytes to UTF-8. Lists every
// chosen entry with its new name and what stands in its way before anything is touched,
// renames on start without replacing anything, and undoes the last start.
class NameEncodingWindow : public QDialog {
    Q_OBJECT
public:
    // The entries `names` of `folder`; nothing is shown yet.
    NameEncodingWindow(core::CommandHost& host, const QString& folder, const QStringList& names,
                       QWidget* parent = nullptr);
    ~NameEncodingWindow() override;

    // The names given, each as it is called now.
    const QStringList& names() const { return m_names; }
    const std::vector<RenameStep>& undoRecord() const { return m_undo; }

    void preview();
    void start();
    void undo();

private:
    void buildLayout();
    NameEncoding encoding() const;
    void updateControls();
    // Top-level names that a step renamed, as they are now.
    void followSteps(const std::vector<RenameStep>& steps, bool back);

    core::CommandHost& m_host;
    QString m_folder;
    QStringList m_names;
    std::vector<RenameStep> m_undo;
    NameEncodingListModel* m_model = nullptr;
    QTreeView* m_list = nullptr;
    QComboBox* m_cbEncoding = nullptr;
    QCheckBox* m_chkSubFolders = nullptr;
    QLabel* m_lblSummary = nullptr;
    QPushButton* m_cmdStart = nullptr;
    QPushButton* m_cmdUndo = nullptr;
    QPushButton* m_cmdClose = nullptr;
};

// Opens frmNameEncoding over `owner`, modal, on the named entries of the folder; it is
// released when it closes.
NameEncodingWindow* openNameEncodingWindow(core::CommandHost& host, const QString& folder,
                                           const QStringList& names, QWidget* owner);

} // namespace pw::rename
