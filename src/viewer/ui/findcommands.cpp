/*
 * Drives file find and the folder scan for the main window. Enter in the find box and the two menu
 * commands end in findSelection, which selects the matching names in the current file list and
 * reports the count. Each folderChanged runs scan, which takes names from the shown list, the
 * model's full list or a fresh folder listing and matches them against the scan keywords in a
 * window job. On success it queues showScanHits, which opens the modal FileScanWindow only if that
 * folder is still open; runScanWindow is the seam that shows it.
 */
#include "findcommands.h"

#include "browser/folderbrowser.h"
#include "browser/ui/windowparts.h"
#include "common/prompts.h"
#include "common/shell.h"
#include "core/appsession.h"
#include "core/jobs/jobseams.h"
#include "core/platform/folderlisting.h"
#include "core/ui/jobrunner.h"
#include "filescanwindow.h"
#include "viewer/filefind.h"

#include <QComboBox>
#include <QCompleter>
#include <QKeyEvent>
#include <QLineEdit>

namespace pw::viewer {

FindCommands::FindCommands(browser::WindowParts& window) : QObject(window.hostWindow()), m_window(window) {
    // By default the dialog is shown modally; the function can be replaced before a scan ends.
    runScanWindow = [](FileScanWindow& dialog) { dialog.exec(); };
    m_refreshCurrent.setSingleShot(true);
    // A zero-interval single-shot timer fires once pending events are handled, and restarting it
    // on each key folds keys that arrive together into one refreshCurrent.
    m_refreshCurrent.setInterval(0);
    connect(&m_refreshCurrent, &QTimer::timeout, this, [this] { m_window.browser().refreshCurrent(); });
}

FindCommands* installFindCommands(browser::WindowParts& window) {
    auto* commands = new FindCommands(window);
    commands->setObjectName(QStringLiteral("FindCommands"));
    // Without a box named cbFileFind, m_cbFileFind stays null and only the menu commands find.
    if (auto* box = window.hostWindow()->findChild<QComboBox*>(QStringLiteral("cbFileFind"))) {
        commands->m_cbFileFind = box;
        // NoInsert keeps the combo box from adding typed text itself; findFromBox puts it into the
        // shared history model instead.
        box->setInsertPolicy(QComboBox::NoInsert);
        box->setModel(&window.session().fileFindList());
        // As in the command box: Enter finds what was typed, not a longer remembered entry.
        box->completer()->setCompletionMode(QCompleter::PopupCompletion);
        box->setEditText(QString());
        box->setEnabled(true);
        // The filter sits on both the combo box and its line edit, since typed keys reach the line
        // edit.
        box->installEventFilter(commands);
        if (box->lineEdit())
            box->lineEdit()->installEventFilter(commands);
    }
    window.bindCommand(QStringLiteral("mnuFileFind"), [commands] { commands->findByInput(); });
    window.bindCommand(QStringLiteral("mnuSelectKeyword"), [commands] { commands->findByInput(); });
    QObject::connect(&window.browser(), &browser::FolderBrowser::folderChanged, commands,
                     &FindCommands::scan);
    return commands;
}

bool FindCommands::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && m_cbFileFind &&
        (watched == m_cbFileFind || watched == m_cbFileFind->lineEdit())) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Every key in the box, not only Enter, restarts the refresh timer.
        m_refreshCurrent.start();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            findFromBox();
            // Enter is consumed, so the combo box does not handle it as well.
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void FindCommands::findSelection(const QString& keyword) {
    browser::FileListModel& files = m_window.browser().files();
    const int found =
        selectNamesContaining(files, keyword, core::isOn(m_window.session().config().FileFindULCase));
    m_window.setStatusText(QStringLiteral("查找到了 %1 个文件").arg(found));
    // The status line shows any count; a count of zero also gets a message box.
    if (found == 0)
        m_window.prompts().message(QStringLiteral("文件查找"), QStringLiteral("没有查找到任何文件!"),
                                   common::MessageIcon::Information);
}

void FindCommands::findFromBox() {
    const QString keyword = m_cbFileFind ? m_cbFileFind->currentText() : QString();
    addFindHistory(m_window.session().fileFindList(), keyword);
    // A new history entry may have become the box's current item; the typed text stays.
    if (m_cbFileFind && m_cbFileFind->currentText() != keyword)
        m_cbFileFind->setEditText(keyword);
    findSelection(keyword);
}

void FindCommands::findByInput() {
    // With an empty file list the input box never opens.
    if (m_window.browser().files().count() == 0)
        return;
    const QString keyword = m_window.prompts()
                                .input(QStringLiteral("文件查找"), QStringLiteral("请输入关键字:"))
                                .value_or(QString());
    // A cancelled input box and an empty entry both give an empty keyword and stop here.
    if (keyword.isEmpty())
        return;
    findSelection(keyword);
}

void FindCommands::scan(const QString& folder) {
    const QStringList keywords = m_window.session().fileScanList().stringList();
    // Without scan keywords no job is started.
    if (keywords.isEmpty())
        return;
    // The names come from the list where it shows them; the listing and the matching of a
    // large folder run beside the window.
    enum class Source { Shown, All, Listed };
    // Listed stays chosen when the setting to scan only what the list shows is off and the list
    // hides hidden files; the folder is then listed afresh inside the job.
    Source source = Source::Listed;
    std::vector<QString> names;
    if (core::isOn(m_window.session().config().FSLScanPart)) {
        // Only what the file list shows: its mask and the hidden-file setting apply.
        source = Source::Shown;
        const browser::FileListModel& files = m_window.browser().files();
        names.reserve(static_cast<size_t>(files.count()));
        for (int row = 0; row < files.count(); ++row)
            names.push_back(files.name(row));
    } else if (m_window.browser().showsHiddenFiles()) {
        source = Source::All;
        names = m_window.browser().files().allNames();
    }
    auto hits = std::make_shared<QStringList>();
    core::runWindowJob(
        {m_window.jobs(), m_window.progressBox(), m_window.prompts(), m_window.fileSystem()}, *this,
        [source, names = std::move(names), keywords, folder, hits](core::JobContext& job) mutable {
            job.progress.show(QStringLiteral("正在扫描..."), QStringLiteral("扫描文件夹"));
            // Closer shuts the progress box on every way out of the lambda, the early return
            // included.
            struct Closer {
                core::ProgressBox& box;
                ~Closer() { box.close(); }
            } closer{job.progress};
            if (source == Source::Shown) {
                *hits = scanNamesContaining(names, keywords);
                return;
            }
            if (source == Source::Listed) {
                // Hidden files count here even while the list leaves them out.
                for (platform::FolderEntry& entry : platform::listFolder(folder, true).entries) {
                    // Only entries that are not folders are scanned.
                    if (!entry.isFolder)
                        names.push_back(std::move(entry.name));
                }
            }
            // A cancel during the listing leaves hits empty.
            if (!job.isCancelled())
                *hits = scanNamesEqual(names, keywords);
        },
        [this, folder, hits](bool cancelled) {
            // A cancelled scan opens no window.
            if (cancelled)
                return;
            // The scan window's own work joins the same queue: it opens once this job has left it.
            QMetaObject::invokeMethod(
                this, [this, folder, hits] { showScanHits(folder, *hits); }, Qt::QueuedConnection);
        });
}

void FindCommands::showScanHits(const QString& folder, const QStringList& hits) {
    // A folder left meanwhile is no longer the one the window would speak of.
    if (hits.isEmpty() || m_window.browser().openFolder() != folder)
        return;
    FileScanWindow dialog({m_window.fileSystem(), m_window.prompts(), m_window.shell(),
                           m_window.progressBox(), m_window.session().log()},
                          folder, hits, m_window.hostWindow(), m_window.isWindowInFront());
    runScanWindow(dialog);
    // Runs once the scan window has closed, so the lists show the files its commands changed.
    m_window.refreshLists();
}

} // namespace pw::viewer
