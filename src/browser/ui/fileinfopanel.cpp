/*
 * Builds the file information pages inside the main window's panel pages and keeps them in step
 * with the folder browser's current file. refresh is the central path: it cancels any folder
 * count, describes the current file (or clears the record when there is none), hands the record to
 * the window, updates labels and buttons, and emits fileDescribed. Folder and drive clicks put
 * summaries on the status line, and a folder's size is counted by a background job. At most one
 * job is awaited, through m_counting, and any change of current file or folder cancels it. Copy,
 * save and web-search commands work on the last description.
 */
#include "fileinfopanel.h"

#include "browser/ui/filelistview.h"
#include "browser/ui/mainwindow.h"
#include "browser/ui/partialmenu.h"
#include "browser/ui/windowparts.h"
#include "common/atomicfile.h"
#include "common/filenames.h"
#include "core/appsession.h"
#include "core/jobs/foldersizejob.h"
#include "core/platform/pathroutines.h"
#include "core/taglibmediatags.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include <cerrno>

namespace pw::browser {

namespace {

// Line break used to join saved lines and in the failure message; the labels show these texts with
// plain newlines instead.
const QString kCrLf = QStringLiteral("\r\n");

// The label fills its page with stretch 1 and keeps its text at the top left. Its custom
// context-menu policy lets showTextMenu supply the menu.
QLabel* textLabel(QWidget* page, const QString& objectName) {
    auto* label = new QLabel(page);
    label->setObjectName(objectName);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setWordWrap(true);
    label->setContextMenuPolicy(Qt::CustomContextMenu);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(label, 1);
    return label;
}

// The labels show lines; the texts keep their CR LF for copying and saving.
QString shownText(const QString& text) {
    // The copy is needed because QString::replace changes its string in place, and the caller's
    // text must keep its CR LF.
    QString lines = text;
    return lines.replace(kCrLf, QStringLiteral("\n"));
}

} // namespace

// m_ownTags is declared before m_tags, so it already exists when m_tags binds to it. It is created
// only when the caller gives no reader. The host window is the QObject parent, so the panel goes
// with the window. The pages must exist before refresh fills them at the end.
FileInfoPanel::FileInfoPanel(WindowParts& window, const core::MediaTags* tags)
    : QObject(window.hostWindow()), m_window(window),
      m_ownTags(tags ? nullptr : std::make_unique<core::TagLibMediaTags>()),
      m_tags(tags ? *tags : *m_ownTags) {
    buildPages();

    FolderBrowser& browser = window.browser();
    // Any new current entry describes the file again. Showing a folder only cancels a pending
    // count.
    connect(&browser, &FolderBrowser::currentChanged, this, &FileInfoPanel::refresh);
    connect(&browser, &FolderBrowser::folderShown, this, &FileInfoPanel::moveOn);
    // The menu's save command and the label menu's "save as" command run the same save.
    window.bindCommand(QStringLiteral("mnuSaveFileInfo"), [this] { saveInformation(); });
    window.bindCommand(QStringLiteral("mnuFileInfoCtrlSaveAs"), [this] { saveInformation(); });
    window.bindCommand(QStringLiteral("mnuFileInfoCtrlCopy"), [this] { copyInformation(); });
    refresh();
}

// A click on the current row changes no current file, only possibly the selection. The status line
// is updated only while the described file is still the current one.
void FileInfoPanel::currentRowClicked() {
    if (m_window.browser().currentFilePath() == m_info.record.path)
        showSelectionCount();
}

FileInfoPanel::~FileInfoPanel() {
    // The window is going: only the counting jobs are left to stop, each as it is deleted.
    for (core::FolderSizeJob* job : findChildren<core::FolderSizeJob*>(Qt::FindDirectChildrenOnly))
        job->cancel();
    // Deleting the jobs here, while the panel's members still exist, comes before the QObject base
    // destroys any remaining children.
    qDeleteAll(findChildren<core::FolderSizeJob*>(Qt::FindDirectChildrenOnly));
}

void FileInfoPanel::buildPages() {
    m_lblFileInfo[0] =
        textLabel(m_window.panelPage(QStringLiteral("fraFileInfo0")), QStringLiteral("lblFileInfo0"));
    m_lblFileInfo[1] =
        textLabel(m_window.panelPage(QStringLiteral("fraFileInfo1")), QStringLiteral("lblFileInfo1"));
    // Both labels open the same shared menu, positioned at the click inside the label that was
    // clicked.
    for (QLabel* label : m_lblFileInfo)
        connect(label, &QWidget::customContextMenuRequested, this,
                [this, label](const QPoint& at) { showTextMenu(label, at); });

    QWidget* other = m_window.panelPage(QStringLiteral("fraFileInfo2"));
    auto* layout = new QVBoxLayout(other);
    m_cmdExtNameInfo = new QPushButton(QStringLiteral("此文件没有扩展名"), other);
    m_cmdExtNameInfo->setObjectName(QStringLiteral("cmdExtNameInfo"));
    // The button starts disabled; showTexts enables it once a file with an extension is described.
    m_cmdExtNameInfo->setEnabled(false);
    // The button is the menu's lookup of the current extension: usable exactly when the menu
    // item has its command.
    if (QAction* lookup = m_window.command(QStringLiteral("mnuToolsExtNameInfo"))) {
        connect(m_cmdExtNameInfo, &QPushButton::clicked, lookup, &QAction::trigger);
        // When the menu command is enabled or disabled, the button's state is worked out again.
        connect(lookup, &QAction::changed, this, &FileInfoPanel::showTexts);
    }
    m_cmdSearchWeb = new QPushButton(QStringLiteral("搜索文件信息(&S)"), other);
    m_cmdSearchWeb->setObjectName(QStringLiteral("cmdSearchWeb"));
    connect(m_cmdSearchWeb, &QPushButton::clicked, this, &FileInfoPanel::searchWeb);
    layout->addWidget(m_cmdExtNameInfo);
    layout->addWidget(m_cmdSearchWeb);
    layout->addStretch(1);
}

void FileInfoPanel::refresh() {
    moveOn();
    const QString path = m_window.browser().currentFilePath();
    if (path.isEmpty()) {
        m_info = FileInformation{};
        m_info.extensionCaption = QStringLiteral("此文件没有扩展名");
        // No file is current any more: what the line said about the last one is stale, while
        // what others put there since (a refresh, a folder summary) stays.
        if (!m_fileStatus.isEmpty() && m_window.statusText() == m_fileStatus)
            m_window.setStatusText(QString());
        m_fileStatus.clear();
    } else {
        // The description uses the path, the name as shown in the browser, the window's file
        // system and the tag reader. It then replaces the status line with this file's text.
        m_info = describeFile(path, m_window.browser().currentName(), m_window.fileSystem(), m_tags);
        showSelectionCount();
    }
    m_window.setCurrentFile(m_info.record);
    showTexts();
    emit fileDescribed(m_info);
}

void FileInfoPanel::showTexts() {
    m_lblFileInfo[0]->setText(shownText(m_info.generalText));
    m_lblFileInfo[1]->setText(shownText(m_info.id3Text));
    m_cmdExtNameInfo->setText(m_info.extensionCaption);
    const QAction* lookup = m_window.command(QStringLiteral("mnuToolsExtNameInfo"));
    // Enabled only when the file has an extension and the menu command exists and is enabled.
    m_cmdExtNameInfo->setEnabled(m_info.hasExtension && lookup && lookup->isEnabled());
    // Web search needs a described file; a cleared record disables it.
    m_cmdSearchWeb->setEnabled(!m_info.record.isEmpty());
}

void FileInfoPanel::showSelectionCount() {
    const int selected = m_window.browser().selFileCount();
    // Two or more selected files show a selection count (for example, 3 selected gives
    // selectionStatusText(3)); otherwise the file's own status text is shown. The text is
    // remembered so refresh can later clear it only if it is still the one on show.
    m_fileStatus = selected >= 2 ? selectionStatusText(selected) : m_info.statusText;
    m_window.setStatusText(m_fileStatus);
}

// Clearing m_counting as well as cancelling makes the job's finished handler drop a late result,
// because m_counting no longer equals that job.
void FileInfoPanel::moveOn() {
    if (m_counting)
        m_counting->cancel();
    m_counting.clear();
}

void FileInfoPanel::showFolderSummary(const QString& folder) {
    moveOn();
    // With folder information switched off, a click only cancels the previous count.
    if (!core::isOn(m_window.session().config().ShowFolderInfo))
        return;
    platform::FileSystem& fs = m_window.fileSystem();
    const std::optional<platform::DriveInfo> drive = fs.driveOf(folder);
    // A folder that is the root of its drive gets the drive summary instead of a size count.
    if (drive && drive->rootPath == folder) {
        showDriveSummary(folder);
        return;
    }
    // Without a short name there is nothing sound to show: the status line stays as it is.
    const std::optional<platform::FileFacts> facts = fs.fileFacts(folder);
    if (!facts)
        return;
    const QString shortName = facts->shortName;
    // Parenting the job to the panel is what lets the destructor find and stop it.
    auto* job = new core::FolderSizeJob(fs, folder, this);
    m_counting = job;
    connect(job, &core::Job::finished, this, [this, job, folder, shortName] {
        // The job is released whether its result is used or not.
        job->deleteLater();
        // A cancelled job, or one replaced by a later click, leaves the status line alone.
        if (job->isCancelled() || m_counting != job)
            return;
        m_counting.clear();
        const QString text = folderSummary(folder, shortName, job->result());
        m_window.setStatusText(text);
        emit folderSummaryShown(text);
    });
    job->start();
}

void FileInfoPanel::showDriveSummary(const QString& root) {
    moveOn();
    // When the drive cannot be found, the status line stays as it is.
    if (const std::optional<platform::DriveInfo> drive = m_window.fileSystem().driveOf(root))
        m_window.setStatusText(driveSummary(*drive));
}

QString FileInfoPanel::informationText() const {
    return browser::informationText(m_info.generalText, m_info.id3Text);
}

void FileInfoPanel::copyInformation() {
    m_window.prompts().setClipboardText(informationText());
}

// Asks for a target file and refuses read-only targets with the access-denied system text.
// Otherwise it writes the save time, the open folder, the file's path and the information text,
// joined by CR LF with a closing CR LF, encoded in the session's code page. The outcome is
// reported in a message box and written to the log.
void FileInfoPanel::saveInformation() {
    common::FileDialogRequest request;
    request.title = QStringLiteral("保存文件信息");
    request.filter = QStringLiteral("文本文件(*.txt)|*.txt");
    request.defaultSuffix = QStringLiteral("txt");
    const QString target = m_window.prompts().saveFileName(request);
    // An empty name means the dialog was cancelled: no message and no log entry.
    if (target.isEmpty())
        return;
    core::AppSession& session = m_window.session();
    QString error;
    bool saved = false;
    // Replacing the file would go past its read-only flag.
    if (platform::systemFileSystem().isReadOnlyFile(target)) {
        error = platform::systemErrorText(EACCES);
    } else {
        const QStringList lines =
            savedInformationLines(QDateTime::currentDateTime(), m_window.browser().openFolder(),
                                  m_info.record.path, informationText());
        saved =
            common::writeFileAtomically(target, session.codePage().encode(lines.join(kCrLf) + kCrLf), &error);
    }
    if (saved) {
        m_window.prompts().message(QStringLiteral("保存文件信息"), QStringLiteral("保存成功!"),
                                   common::MessageIcon::Information);
        session.log().write(QStringLiteral("完成 保存文件信息."), core::LogKind::FileOperation);
        return;
    }
    // A failure is logged both as a file operation and as a software error.
    m_window.prompts().message(QStringLiteral("错误"), error + kCrLf + QStringLiteral("保存失败!"),
                               common::MessageIcon::Critical);
    session.log().write(QStringLiteral("错误 保存文件信息."), core::LogKind::FileOperation);
    session.log().write(QStringLiteral("错误 保存文件信息."), core::LogKind::Software);
}

void FileInfoPanel::searchWeb() {
    const QString name = m_window.browser().currentName();
    const QString searchUrl = m_window.session().config().SearchURL;
    // Nothing happens without a current name or a configured search address.
    if (name.isEmpty() || searchUrl.isEmpty())
        return;
    m_window.shell().openDocument(searchAddress(searchUrl, common::shownText(name)));
}

void FileInfoPanel::showTextMenu(QWidget* label, const QPoint& at) {
    // The popup is looked up by object name on the host window; without it, no menu appears.
    auto* menu = m_window.hostWindow()->findChild<QMenu*>(QStringLiteral("mnuFileCtrl"));
    if (!menu)
        return;
    // The popup is shared with the preview; here only copy and save are offered.
    execMenuShowing(
        menu,
        [](const QAction& action) {
            // Only the copy and save-as entries pass the filter; the menu's other actions are
            // hidden for this popup.
            return action.objectName() == QLatin1String("mnuFileInfoCtrlCopy") ||
                   action.objectName() == QLatin1String("mnuFileInfoCtrlSaveAs");
        },
        label->mapToGlobal(at));
}

namespace {

// Connects the signals that exist only on MainWindow. The file list named "FileFile" is optional;
// without it, row clicks are simply not followed.
FileInfoPanel* followWindow(MainWindow& window, FileInfoPanel* panel) {
    if (auto* list = window.findChild<FileListView*>(QStringLiteral("FileFile")))
        QObject::connect(list, &FileListView::rowClicked, panel, &FileInfoPanel::currentRowClicked);
    QObject::connect(&window, &MainWindow::folderClicked, panel, &FileInfoPanel::showFolderSummary);
    QObject::connect(&window, &MainWindow::driveChosenByUser, panel, &FileInfoPanel::showDriveSummary);
    return panel;
}

} // namespace

FileInfoPanel* installFileInformation(MainWindow& window) {
    // The panel is parented to the window, which owns it; this form reads tags with TagLib.
    return followWindow(window, new FileInfoPanel(window, nullptr));
}

FileInfoPanel* installFileInformation(MainWindow& window, const core::MediaTags& tags) {
    // The caller's reader is used by reference and must outlive the window.
    return followWindow(window, new FileInfoPanel(window, &tags));
}

} // namespace pw::browser
