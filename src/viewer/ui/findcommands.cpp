#include "findcommands.h"

#include "browser/ui/mainwindow.h"
#include "core/appsession.h"
#include "core/platform/folderlisting.h"
#include "core/prompts.h"
#include "filescanwindow.h"
#include "viewer/filefind.h"

#include <QComboBox>
#include <QCompleter>
#include <QKeyEvent>
#include <QLineEdit>

namespace pw::viewer {

FindCommands::FindCommands(browser::MainWindow& window) : QObject(&window), m_window(window) {
    runScanWindow = [](FileScanWindow& dialog) { dialog.exec(); };
    m_refreshCurrent.setSingleShot(true);
    m_refreshCurrent.setInterval(0);
    connect(&m_refreshCurrent, &QTimer::timeout, this, [this] { m_window.browser().refreshCurrent(); });
}

FindCommands* installFindCommands(browser::MainWindow& window) {
    auto* commands = new FindCommands(window);
    commands->setObjectName(QStringLiteral("FindCommands"));
    if (auto* box = window.findChild<QComboBox*>(QStringLiteral("cbFileFind"))) {
        commands->m_cbFileFind = box;
        box->setInsertPolicy(QComboBox::NoInsert);
        box->setModel(&window.session().fileFindList());
        // As in the command box: Enter finds what was typed, not a longer remembered entry.
        box->completer()->setCompletionMode(QCompleter::PopupCompletion);
        box->setEditText(QString());
        box->setEnabled(true);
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
        m_refreshCurrent.start();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            findFromBox();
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
    if (m_window.browser().files().count() == 0)
        return;
    const QString keyword = m_window.prompts()
                                .input(QStringLiteral("文件查找"), QStringLiteral("请输入关键字:"))
                                .value_or(QString());
    if (keyword.isEmpty())
        return;
    findSelection(keyword);
}

void FindCommands::scan(const QString& folder) {
    const QStringList keywords = m_window.session().fileScanList().stringList();
    if (keywords.isEmpty())
        return;
    QStringList hits;
    if (core::isOn(m_window.session().config().FSLScanPart)) {
        // Only what the file list shows: its mask and the hidden-file setting apply.
        const browser::FileListModel& files = m_window.browser().files();
        std::vector<QString> shown;
        shown.reserve(static_cast<size_t>(files.count()));
        for (int row = 0; row < files.count(); ++row)
            shown.push_back(files.name(row));
        hits = scanNamesContaining(shown, keywords);
    } else if (m_window.browser().showsHiddenFiles()) {
        hits = scanNamesEqual(m_window.browser().files().allNames(), keywords);
    } else {
        // Hidden files count here even while the list leaves them out.
        std::vector<QString> names;
        for (platform::FolderEntry& entry : platform::listFolder(folder, true).entries) {
            if (!entry.isFolder)
                names.push_back(std::move(entry.name));
        }
        hits = scanNamesEqual(names, keywords);
    }
    if (hits.isEmpty())
        return;
    FileScanWindow dialog({m_window.fileSystem(), m_window.prompts(), m_window.shell(),
                           m_window.progressBox(), m_window.session().log()},
                          folder, hits, &m_window, m_window.isWindowInFront());
    runScanWindow(dialog);
    m_window.refreshLists();
}

} // namespace pw::viewer
