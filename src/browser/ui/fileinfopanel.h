#pragma once

#include "browser/fileinformation.h"

#include <QObject>
#include <QPointer>

#include <memory>

class QLabel;
class QPushButton;

namespace pw::core {
class FolderSizeJob;
}

namespace pw::browser {

class WindowParts;
class MainWindow;

// The information page of the main window: the "常规" and "ID3" texts, the extension and web
// search buttons, the status-line summaries of files, folders and drives, and the current-file
// record it hands to the window. It follows the file list's current entry.
class FileInfoPanel : public QObject {
    Q_OBJECT
public:
    // Without a tag reader of the caller's, the panel reads tags with TagLib.
    FileInfoPanel(WindowParts& window, const core::MediaTags* tags);
    ~FileInfoPanel() override;

    // The file information routine for the file list's current entry.
    void refresh();
    const FileInformation& information() const { return m_info; }
    const core::MediaTags& mediaTags() const { return m_tags; }
    // What "复制(&C)" copies and "另存为文件(&S)..." saves.
    QString informationText() const;
    // True while a folder's size is being counted for the status line.
    bool isCountingFolder() const { return !m_counting.isNull(); }

    // The user clicked a folder of the folder list, picked a drive, or clicked the file
    // list's current row (which changes no row but may change the selection).
    void showFolderSummary(const QString& folder);
    void showDriveSummary(const QString& root);
    void currentRowClicked();

signals:
    // The routine described a file (an empty record when there is no current file); the
    // attributes page fills its fields from it.
    void fileDescribed(const pw::browser::FileInformation& info);
    // A folder summary reached the status line.
    void folderSummaryShown(const QString& text);

private:
    void buildPages();
    void showTexts();
    void showSelectionCount();
    void moveOn();
    void copyInformation();
    void saveInformation();
    void searchWeb();
    void showTextMenu(QWidget* label, const QPoint& at);

    WindowParts& m_window;
    std::unique_ptr<core::MediaTags> m_ownTags;
    const core::MediaTags& m_tags;
    FileInformation m_info;
    // What this panel last put into the status line about the current file.
    QString m_fileStatus;
    QLabel* m_lblFileInfo[2] = {};
    QPushButton* m_cmdExtNameInfo = nullptr;
    QPushButton* m_cmdSearchWeb = nullptr;
    // The folder size job whose result the status line waits for; cancelled when the user moves on.
    QPointer<core::FolderSizeJob> m_counting;
};

// Puts the information page into the main window and binds its commands. The panel reads
// tags with TagLib; the second form takes the reader, which must outlive the window.
FileInfoPanel* installFileInformation(MainWindow& window);
FileInfoPanel* installFileInformation(MainWindow& window, const core::MediaTags& tags);

} // namespace pw::browser
