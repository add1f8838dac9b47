#pragma once

#include "rename/nameencoding.h"

#include <QDialog>
#include <QPointer>
#include <QStringList>

#include <functional>

#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTreeView;

namespace pw::core {
class CommandHost;
class Job;
class ProgressBox;
} // namespace pw::core

namespace pw::rename {

class NameEncodingListModel;

// frmNameEncoding: converts names written in GBK, Big5, Shift_JIS or Latin-1 bytes to UTF-8.
// Lists every chosen entry with its new name and what stands in its way before anything is
// touched, ticks the rows it trusts, renames the ticked ones on start without replacing
// anything, beside the window with progress and 取消, and undoes the last start.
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
    // The running start or undo, if any.
    core::Job* job() const { return m_job; }

    // Esc and 关闭 while a start or an undo runs cancel it and keep the window.
    void reject() override;

private:
    void buildLayout();
    NameEncoding encoding() const;
    void updateControls();
    // Top-level names that a step renamed, as they are now.
    void followSteps(const std::vector<RenameStep>& steps, bool back);
    // Runs work beside the window, through the host's queue; done runs here afterwards.
    void runJob(std::function<void(core::Job&, core::ProgressBox&)> work, std::function<void()> done);
    void finishStart(const ConversionRun& run);
    void finishUndo(const std::vector<RenameStep>& tried, const std::vector<UndoFailure>& failures);

    core::CommandHost& m_host;
    QString m_folder;
    QStringList m_names;
    std::vector<RenameStep> m_undo;
    qint64 m_historyCommand = 0; // the undo history's entry of the last start that renamed
    QPointer<core::Job> m_job;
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
