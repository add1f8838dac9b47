#pragma once

#include "common/prompts.h"
#include "common/shell.h"
#include "core/appsession.h"
#include "core/mainwindowaccess.h"
#include "prefs/preferencesmodel.h"

#include <QDialog>

#include <array>
#include <optional>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListView;
class QListWidget;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTableView;

namespace pw::prefs {

// The pages of lstOptions, in list order.
enum class OptionsPage {
    FileBrowsing = 0,   // "文件浏览"
    Security = 1,       // "安全设置"
    Tools = 2,          // "工具设置"
    TextConversion = 3, // "  文本字符转换"
    NewFileTypes = 4,   // "  新建文件类型"
    FileTypes = 5,      // "文件类型"
    FileScan = 6,       // "文件扫描"
    Software = 7,       // "软件设置"
    Restore = 8,        // "还原默认"
};

// frmOptions, "首选项": loaded once at start-up and only hidden when closed. The scan
// keyword list and the new-file types it shows are the session's own models.
class OptionsWindow : public QDialog {
    Q_OBJECT
public:
    OptionsWindow(core::AppSession& session, common::UserPrompts& prompts, common::Shell& shell,
                  core::MainWindowAccess& mainWindow, QWidget* owner = nullptr);

    // The window of this run, found from the main window that owns it.
    static OptionsWindow* of(const QWidget* mainWindow);

    // Apply settings, mode 1: every control from the record.
    void fillFromSettings();
    PreferencesModel& model() { return m_model; }

    // Shows the dialog modally; with a page, that page is selected first.
    void showModal();
    void showModalAt(OptionsPage page);
    void selectPage(OptionsPage page);
    // By the page's list entry or frame caption ("安全设置", "  新建文件类型", "文件扫描(!)"),
    // leading blanks ignored; false (and the page unchanged) for a name no page has.
    bool selectPage(const QString& name);
    static std::optional<OptionsPage> pageNamed(const QString& name);
    OptionsPage currentPage() const;

    // The closing steps; false when the pair-count warning keeps the dialog open.
    bool closeDialog();

    // The restore of page "还原默认" with the boxes as they are ticked.
    bool restoreDefaults(bool ask, bool announce = true);
    void setRestoreGroupTicked(int group, bool ticked);
    void setRestoreGroupsTicked(bool all);

    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildFileBrowsingPage();
    QWidget* buildSecurityPage();
    QWidget* buildToolsPage();
    QWidget* buildTextConversionPage();
    QWidget* buildNewFileTypesPage();
    QWidget* buildFileTypesPage();
    QWidget* buildFileScanPage();
    QWidget* buildSoftwarePage();
    QWidget* buildRestorePage();

    QCheckBox* flagBox(const char* objectName, const QString& caption, qint16 core::AppConfig::*field,
                       bool PreferencesModel::*control, QWidget* parent);
    QLabel* helpLabel(const char* objectName, const QString& tooltip, const QString& tipName,
                      QWidget* parent);
    void showControls();
    void readControls();

    void addPair(QListWidget* left, QListWidget* right, const QString& leftPrompt,
                 const QString& rightPrompt);
    void editPair(QListWidget* left, QListWidget* right, const QString& leftPrompt,
                  const QString& rightPrompt);
    void deletePair(QListWidget* left, QListWidget* right);
    void addNewFileType();
    void deleteNewFileType();
    void addKeyword();
    void deleteKeywords();
    void editKeywords();
    void importKeywords();
    void exportKeywords();
    void clearSoftwareLogs();
    void saveNewFileTypes();

    core::AppSession& m_session;
    common::UserPrompts& m_prompts;
    common::Shell& m_shell;
    core::MainWindowAccess& m_mainWindow;
    PreferencesModel m_model;
    QHash<QCheckBox*, bool PreferencesModel::*> m_flagBoxes;

    QListWidget* m_lstOptions = nullptr;
    QStackedWidget* m_frames = nullptr;
    QLineEdit* m_txtSearchURL = nullptr;
    QCheckBox* m_chkShowFileIcons = nullptr;
    QLineEdit* m_txtAVName = nullptr;
    QLineEdit* m_txtAVCmd = nullptr;
    QLineEdit* m_txtOpenByOthersCmd = nullptr;
    QListWidget* m_lstSBC = nullptr;
    QListWidget* m_lstDBC = nullptr;
    QListWidget* m_lstCHSInterpunction = nullptr;
    QListWidget* m_lstENGInterpunction = nullptr;
    QTableView* m_lstvNewFileType = nullptr;
    std::array<QListWidget*, 4> m_lstFileType{};
    QListView* m_lstFileScanList = nullptr;
    QRadioButton* m_obFSLScanALL = nullptr;
    QRadioButton* m_obFSLScanPart = nullptr;
    QCheckBox* m_chkReConfigsSel = nullptr;
    std::array<QCheckBox*, 7> m_chkReConfigs{};
    QProgressBar* m_pbReConfigs = nullptr;
    QHash<QLabel*, QString> m_helpTips;
};

// The named interface the other windows use while the dialog is hidden.
// Opens the preferences dialog of this run at a page; false when none is loaded.
bool showPreferencesAt(const QWidget* mainWindow, OptionsPage page);
bool showPreferencesAt(const QWidget* mainWindow, const QString& pageName);

} // namespace pw::prefs
