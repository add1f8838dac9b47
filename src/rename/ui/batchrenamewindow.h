#pragma once

#include "rename/renamebatch.h"
#include "rename/renamerules.h"
#include "rename/renamescheme.h"
#include "renamelistmodel.h"

#include "core/jobs/job.h"

#include <QDialog>
#include <QPointer>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QTreeView;

namespace pw::core {
class CommandHost;
class ProgressBox;
class MediaTags;
} // namespace pw::core

namespace pw::rename {

// frmReFileNames: gives every file selected in the main window a new name by the rename
// rules, shows each new name (and each that would fail) before anything is touched, renames
// on start, undoes the last start and reloads the renamed files for further rules.
class BatchRenameWindow : public QDialog {
    Q_OBJECT
public:
    // Loads the window: the selected files of the host's list, the controls, and the last
    // scheme when the settings ask for it. Nothing is shown yet.
    BatchRenameWindow(core::CommandHost& host, const core::MediaTags* tags, QWidget* parent = nullptr);
    ~BatchRenameWindow() override;

    struct Pair {
        QString before;
        QString after;
    };
    const QList<Pair>& undoRecord() const { return m_undo; }
    RenameListModel& list() { return *m_model; }

    // The scheme operations of cbSaveConfig by item: 1 defaults, 2 save, 3 load, 4 save to a
    // file, 5 load from a file. Choosing an item runs it; so does this.
    void runSchemeOperation(int item);
    void setQuiet(bool quiet) { m_quiet = quiet; }

    void preview();
    void start();
    void undo();
    void reload();
    void moveSelected(bool up);
    // Opens the name-encoding converter on the listed files.
    void convertNameEncoding();

    void done(int result) override;
    // While a start or an undo works, cancels it and keeps the window.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Runs work beside the window, which waits for it disabled; done runs when it has ended.
    void runJob(std::function<void(core::Job&, core::ProgressBox&)> work, std::function<void()> done);
    void finishStart(const std::vector<Move>& moves, const BatchResult& result);
    void finishUndo(const BatchResult& result);
    void sizeColumnsToContents();
    void buildLayout();
    QWidget* buildRuleFrame();
    void appendToken(QLineEdit* box, const QString& caption);
    RuleSet currentRules() const;
    SchemeRecord currentRecord() const;
    void applyRecord(const SchemeRecord& record);
    bool saveScheme(const QString& path, const QString& title);
    bool loadScheme(const QString& path, const QString& title, const QString& successText,
                    bool createMissing);
    // The rows of the named files, with the size and time read through one reader of the folder.
    std::vector<RenameListModel::Row> rowsFor(const QStringList& names) const;
    void refreshFacts();

    core::CommandHost& m_host;
    const core::MediaTags* m_tags;
    QString m_folder;
    RenameListModel* m_model = nullptr;
    QTreeView* m_list = nullptr;
    bool m_columnsSized = false;
    QLineEdit* m_txtReFileName = nullptr;
    QLineEdit* m_txtReExtName = nullptr;
    QLineEdit* m_txtReplace[2] = {};
    QLineEdit* m_txtFileNum[2] = {};
    QComboBox* m_cbCase = nullptr;
    QComboBox* m_cbFileNum = nullptr;
    QComboBox* m_cbSaveConfig = nullptr;
    QPushButton* m_cmdStart = nullptr;
    QPushButton* m_cmdUndo = nullptr;
    QPushButton* m_cmdReload = nullptr;
    QPushButton* m_cmdClose = nullptr;
    QPushButton* m_cmdNameEncoding = nullptr;
    QPushButton* m_cmdListCtrl[2] = {};
    QLabel* m_lblHelp = nullptr;
    QList<Pair> m_undo;
    qint64 m_historyCommand = 0; // the undo history's entry of the last start
    bool m_quiet = false;
    bool m_previewHeld = true;
    bool m_closed = false;
    QPointer<core::Job> m_job;
};

} // namespace pw::rename
