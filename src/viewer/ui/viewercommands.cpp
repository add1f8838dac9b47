/*
 * Ties the host window's named commands to opening files, previewing and playing the current file,
 * showing its picture and running the command-line box. The constructor sets lookup functions for
 * a Flash player, a plain editor, a terminal and the desktop name, then binds the three groups.
 * bindPreview builds the PreviewPanel in the page named FileFun2 and keeps it in step with the
 * browser's current file. The player and picture windows are made on demand under the host window
 * and delete themselves when closed. Lines run from the box join the session's shared history.
 */
#include "viewercommands.h"

#include "browser/folderbrowser.h"
#include "browser/ui/partialmenu.h"
#include "browser/ui/windowparts.h"
#include "common/filenames.h"
#include "common/prompts.h"
#include "common/shell.h"
#include "core/appsession.h"
#include "core/platform/filesystem.h"
#include "core/ui/infobox.h"
#include "imagebox.h"
#include "picturewindow.h"
#include "playerwindow.h"
#include "previewpanel.h"
#include "viewer/commandline.h"
#include "viewer/openrules.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QCompleter>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringListModel>
#include <QTextCursor>
#include <QVBoxLayout>

namespace pw::viewer {

namespace {

// These titles and texts are shared by several of the prompts below.
const QString kOpenTitle = QStringLiteral("打开");
const QString kExeRefused = QStringLiteral("首选项中设置不允许打开可执行文件.");
const QString kManyFilesSlow = QStringLiteral("你选择了多个文件,这样打开会减慢系统速度,是否继续?");
const QString kVirusTitle = QStringLiteral("检查病毒");

// Only the extension of the macro values is used, so no folder is passed.
QString extensionOfPath(const QString& path) {
    return macroValuesOf(path, QString()).extension;
}

} // namespace

// Parented to the host window, which therefore owns it.
ViewerCommands::ViewerCommands(browser::WindowParts& window)
    : QObject(window.hostWindow()), m_window(window) {
    setObjectName(QStringLiteral("ViewerCommands"));
    // An empty list means no desktop file handles Flash movies here, and PlayerWindow then says
    // that no Flash player is installed.
    flashCommand = [](const QString& path) {
        const QString id = defaultDesktopIdFor(QStringLiteral("application/x-shockwave-flash"));
        const QString desktopFile = findDesktopFile(id);
        return desktopFile.isEmpty() ? QStringList() : desktopExecCommand(desktopExecLine(desktopFile), path);
    };
    plainEditorCommand = [](const QString& path) {
        return viewer::plainEditorCommand(path, defaultDesktopIdFor(QStringLiteral("text/plain")));
    };
    terminal = [] { return findTerminal(); };
    // Passed to wallpaperCommands so that the commands suit the running desktop.
    currentDesktop = [] { return qEnvironmentVariable("XDG_CURRENT_DESKTOP"); };

    // bindPreview ends with updatePreview, so the current file is previewed as soon as the
    // commands exist.
    bindOpening();
    bindPreview();
    bindCommandLine();
}

// Both windows are children of the host window, not of this object, so they are deleted here. Each
// check skips a window that has already closed and deleted itself.
ViewerCommands::~ViewerCommands() {
    if (m_picture)
        delete m_picture.data();
    if (m_player)
        delete m_player.data();
}

PlayerWindow* ViewerCommands::player() const {
    return m_player;
}

PictureWindow* ViewerCommands::picture() const {
    return m_picture;
}

// Returns nothing, so callers can end with return noSelection().
void ViewerCommands::noSelection() {
    m_window.prompts().message(QStringLiteral("没有文件"), QStringLiteral("没有选中任何文件!"),
                               common::MessageIcon::Warning);
}

// ---- Opening ---------------------------------------------------------------------------------

void ViewerCommands::bindOpening() {
    auto& w = m_window;
    w.bindCommand(QStringLiteral("mnuFileOpen"), [this] { openSelected(); });
    // Both folder commands open the highlighted folder itself with the desktop's default handler.
    w.bindCommand(QStringLiteral("mnuFileOpenFolderByWindows"),
                  [this] { m_window.shell().openDocument(m_window.highlightedFolder()); });
    w.bindCommand(QStringLiteral("mnuFolderOpenByWindows"),
                  [this] { m_window.shell().openDocument(m_window.highlightedFolder()); });
    w.bindCommand(QStringLiteral("mnuFileOpenNotePad"), [this] { openInPlainEditor(); });
    w.bindCommand(QStringLiteral("mnuFileOpenByOther"), [this] { openWithProgram(); });
    w.bindCommand(QStringLiteral("mnuFileAttribute"), [this] {
        // With no current file, the properties shown are those of the highlighted folder.
        const QString file = m_window.browser().currentFilePath();
        m_window.shell().showProperties(file.isEmpty() ? m_window.highlightedFolder() : file);
    });
    w.bindCommand(QStringLiteral("mnuFolderAttribute"),
                  [this] { m_window.shell().showProperties(m_window.highlightedFolder()); });
    w.bindCommand(QStringLiteral("mnuFileChkVirus"), [this] { checkVirus(); });
    w.bindCommand(QStringLiteral("mnuFileOpenFromWindows"), [this] { openFileFromDialog(); });
    w.bindCommand(QStringLiteral("mnuFolderOpenFromWindows"), [this] { openFolderFromDialog(); });
}

// Opens one path with the desktop's handler. Empty paths are ignored, and executables are refused
// unless OpenExe is on.
void ViewerCommands::openSingle(const QString& given) {
    if (given.isEmpty())
        return;
    QString path = given;
    // An archive opens as a folder in the same list; a file inside one opens from a copy.
    if (m_window.browser().isSourceFolder(path)) {
        if (m_window.goToFolder(path))
            return;
        QString error;
        path = m_window.browser().localCopyOf(given, qint64(1) << 30, &error);
        if (path.isEmpty()) {
            m_window.setStatusText(QStringLiteral("无法打开: %1").arg(error));
            return;
        }
    }
    // Checked on the path that will actually be opened, so a copied-out executable is refused just
    // like a local one.
    if (!core::isOn(m_window.session().config().OpenExe) && runsAsProgram(path)) {
        m_window.prompts().message(kOpenTitle, kExeRefused, common::MessageIcon::Warning);
        return;
    }
    m_window.shell().openDocument(path);
}

void ViewerCommands::openSelected() {
    browser::FolderBrowser& browser = m_window.browser();
    const int selected = browser.selFileCount();
    if (selected == 0)
        return noSelection();
    if (selected == 1) {
        QString path = browser.currentFilePath();
        // When the current path is empty, the first selected row's path is used.
        if (path.isEmpty())
            path = browser.pathOf(browser.files().selectedRows().front());
        return openSingle(path);
    }
    common::UserPrompts& prompts = m_window.prompts();
    // Opening several files always asks first; any answer but OK stops before a single file is
    // opened.
    if (prompts.message(kOpenTitle, QStringLiteral("选择了多个文件,全部运行可能会减慢系统速度,继续吗?"),
                        common::MessageIcon::Question,
                        common::MessageButtons::OkCancel) != common::MessageAnswer::Ok)
        return;
    const bool openExe = core::isOn(m_window.session().config().OpenExe);
    for (int row : browser.files().selectedRows()) {
        const QString path = browser.pathOf(row);
        // Example: three files, the second an executable, OpenExe off. The first opens, then the
        // prompt appears. Retry only shows the same prompt again, and Abort ends the run, so the
        // third file is never opened.
        if (!openExe && runsAsProgram(path)) {
            common::MessageAnswer answer;
            do {
                answer =
                    prompts.message(kOpenTitle,
                                    QStringLiteral("文件 ") + common::shownText(path) +
                                        QStringLiteral(" 打开失败!\n") + kExeRefused,
                                    common::MessageIcon::Warning, common::MessageButtons::AbortRetryIgnore);
            } while (answer == common::MessageAnswer::Retry);
            if (answer != common::MessageAnswer::Ignore)
                return;
        }
        m_window.shell().openDocument(path);
    }
}

void ViewerCommands::openInPlainEditor() {
    browser::FolderBrowser& browser = m_window.browser();
    // A current file is required even when several files are selected.
    if (browser.selFileCount() == 0 || browser.currentFilePath().isEmpty())
        return noSelection();
    QStringList paths;
    if (browser.selFileCount() == 1) {
        paths << browser.currentFilePath();
    } else {
        if (m_window.prompts().message(QStringLiteral("用记事本打开"), kManyFilesSlow,
                                       common::MessageIcon::Question,
                                       common::MessageButtons::OkCancel) != common::MessageAnswer::Ok)
            return;
        for (int row : browser.files().selectedRows())
            paths << browser.pathOf(row);
    }
    for (const QString& path : std::as_const(paths)) {
        // Files for which no editor command is found are skipped without a word. Each editor
        // starts in the open folder.
        const QStringList command = plainEditorCommand(path);
        if (!command.isEmpty())
            m_window.shell().startProcess(command.constFirst(), command.mid(1), browser.openFolder());
    }
}

void ViewerCommands::openWithProgram() {
    browser::FolderBrowser& browser = m_window.browser();
    if (browser.selFileCount() == 0 || browser.currentFilePath().isEmpty())
        return noSelection();
    common::UserPrompts& prompts = m_window.prompts();
    // With several files selected, the user confirms once, before the program is chosen.
    if (browser.selFileCount() > 1 &&
        prompts.message(QStringLiteral("用指定程序打开"), kManyFilesSlow, common::MessageIcon::Question,
                        common::MessageButtons::OkCancel) != common::MessageAnswer::Ok)
        return;
    // Programs here carry no extension, so the dialog offers every file.
    common::FileDialogRequest request;
    request.title = QStringLiteral("请选择打开的软件");
    request.filter = QStringLiteral("*|*");
    const QString program = prompts.openFileName(request);
    if (program.isEmpty())
        return;
    // OpenByOthersCmd is a template that is expanded for each file with that file's macro values
    // and the open folder, giving the argument list. The chosen program then starts once per
    // selected row, in the open folder.
    const QString argumentTemplate = m_window.session().config().OpenByOthersCmd;
    for (int row : browser.files().selectedRows()) {
        const QStringList arguments = expandArgumentTemplate(
            argumentTemplate, macroValuesOf(browser.pathOf(row), browser.openFolder()));
        m_window.shell().startProcess(program, arguments, browser.openFolder());
    }
}

void ViewerCommands::checkVirus() {
    browser::FolderBrowser& browser = m_window.browser();
    if (browser.selFileCount() == 0 || browser.currentFilePath().isEmpty())
        return noSelection();
    common::UserPrompts& prompts = m_window.prompts();
    // AVCommand holds the program and an argument template in one string; splitProgramTemplate
    // separates them.
    const ProgramTemplate av = splitProgramTemplate(m_window.session().config().AVCommand);
    if (av.program.isEmpty()) {
        if (prompts.message(
                kVirusTitle, QStringLiteral("还没有设置杀毒软件路径,是否到现在设置杀毒软件的路径?"),
                common::MessageIcon::Warning, common::MessageButtons::OkCancel) != common::MessageAnswer::Ok)
            return;
        // showPreferencesPage may be unset; the user is then told where to set the path instead.
        if (showPreferencesPage)
            showPreferencesPage(QStringLiteral("安全设置"));
        else
            prompts.message(
                kVirusTitle,
                QStringLiteral("首选项窗口还不能打开.请以后在首选项的\"安全设置\"页中设置杀毒软件路径."),
                common::MessageIcon::Information);
        return;
    }
    QStringList paths;
    if (browser.selFileCount() == 1) {
        paths << browser.currentFilePath();
    } else {
        if (prompts.message(kVirusTitle, QStringLiteral("选择了多个文件,确定继续吗?"),
                            common::MessageIcon::Question,
                            common::MessageButtons::OkCancel) != common::MessageAnswer::Ok)
            return;
        for (int row : browser.files().selectedRows())
            paths << browser.pathOf(row);
    }
    // Looked up after the confirmations, so a missing program is reported only once the user has
    // agreed to go on, and then nothing starts.
    const QString program = findProgram(av.program);
    if (program.isEmpty()) {
        prompts.message(kVirusTitle, QStringLiteral("没有找到设置的程序!"), common::MessageIcon::Warning);
        return;
    }
    // One scan starts per file, each in the open folder, with the template expanded for that file.
    for (const QString& path : std::as_const(paths))
        m_window.shell().startProcess(
            program, expandArgumentTemplate(av.arguments, macroValuesOf(path, browser.openFolder())),
            browser.openFolder());
}

void ViewerCommands::openFileFromDialog() {
    common::FileDialogRequest request;
    request.title = QStringLiteral("通过资源管理器打开文件");
    request.filter = QStringLiteral("*.*(所有文件)|*");
    const QString path = m_window.prompts().openFileName(request);
    // A cancelled dialog gives an empty path and does nothing.
    if (!path.isEmpty())
        m_window.locateFile(path);
}

void ViewerCommands::openFolderFromDialog() {
    const QString folder =
        common::chooseExistingFolder(m_window.prompts(), QStringLiteral("通过资源管理器打开文件夹"));
    // A cancelled folder choice does nothing.
    if (!folder.isEmpty())
        m_window.goToFolder(folder);
}

// ---- Preview -------------------------------------------------------------------------------

void ViewerCommands::bindPreview() {
    // The panel fills the page named FileFun2 edge to edge, with no margins.
    QWidget* page = m_window.panelPage(QStringLiteral("FileFun2"));
    m_preview = new PreviewPanel(m_window.session().codePage(), page);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_preview);

    // Every change of the browser's current file rebuilds the preview.
    connect(&m_window.browser(), &browser::FolderBrowser::currentChanged, this,
            &ViewerCommands::updatePreview);
    connect(m_preview, &PreviewPanel::playRequested, this, &ViewerCommands::play);
    connect(m_preview, &PreviewPanel::imageClicked, this, &ViewerCommands::showFullPicture);
    // true picks the picture entries of the shared menu, and false picks the text entries.
    connect(m_preview, &PreviewPanel::imageMenuRequested, this,
            [this](const QPoint& at) { showFileCtrl(true, at); });
    connect(m_preview, &PreviewPanel::textMenuRequested, this,
            [this](const QPoint& at) { showFileCtrl(false, at); });

    auto& w = m_window;
    w.bindCommand(QStringLiteral("mnuFilePlay"), [this] { playCurrent(); });
    w.bindCommand(QStringLiteral("mnuPicCtrlShow"), [this] { showFullPicture(); });
    w.bindCommand(QStringLiteral("mnuPicCtrlCopy"), [this] { copyPicture(); });
    w.bindCommand(QStringLiteral("mnuPicCtrlToWall"), [this] { setWallpaper(); });
    w.bindCommand(QStringLiteral("mnuTextCtrlAll"), [this] {
        m_preview->textBox()->selectAll();
        m_preview->textBox()->setFocus();
    });
    w.bindCommand(QStringLiteral("mnuTextCtrlCopy"), [this] {
        // selectedText marks line breaks with U+2029, and these become newlines before copying.
        QString text = m_preview->textBox()->textCursor().selectedText();
        text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
        m_window.prompts().setClipboardText(text);
    });
    updatePreview();
}

// Runs on every current-file change, so the preview always follows the browser. With AutoPlay on,
// it then starts each kind of player the plan names.
void ViewerCommands::updatePreview() {
    // A file inside an open archive is previewed from a copy, within the preview's bound.
    const QString path = m_window.browser().localCopyOf(m_window.browser().currentFilePath(), 16 << 20);
    // The copy bound 16 << 20 is 16 MiB. The plan comes from the extension and the FileTypes
    // setting, and the panel shows exactly the viewers it names.
    const PreviewPlan plan = previewPlan(extensionOfPath(path), m_window.session().config().FileTypes);
    m_preview->showFile(path, plan);
    if (path.isEmpty() || !core::isOn(m_window.session().config().AutoPlay))
        return;
    // When a plan names both kinds, Flash is handed off first, and then the same window plays the
    // file as media.
    if (plan.flash)
        play(PlayerWindow::Flash);
    if (plan.media)
        play(PlayerWindow::Media);
}

void ViewerCommands::play(int mode) {
    const QString path = m_window.browser().currentFilePath();
    if (path.isEmpty())
        return;
    // The window is made on first use, and again after the last one has closed and deleted itself.
    // It starts above other windows when the host window is in front.
    if (!m_player) {
        m_player = new PlayerWindow(m_window.shell(), flashCommand, m_window.hostWindow());
        if (m_window.isWindowInFront())
            core::setWindowOnTop(m_player, true);
    }
    m_player->playFile(path, mode);
    m_player->show();
}

void ViewerCommands::playCurrent() {
    const QString path = m_window.browser().currentFilePath();
    if (path.isEmpty())
        return noSelection();
    // Runs the command named mnuFileSide2 before deciding.
    m_window.runCommand(QStringLiteral("mnuFileSide2"));
    // A stale preview is rebuilt first, because the choice below reads which play button the
    // preview shows. Media wins when both buttons show.
    if (m_preview->shownFile() != path)
        updatePreview();
    if (!m_preview->playButton(PlayerWindow::Media)->isHidden())
        play(PlayerWindow::Media);
    else if (!m_preview->playButton(PlayerWindow::Flash)->isHidden())
        play(PlayerWindow::Flash);
    else
        m_window.prompts().message(QStringLiteral("文件播放"), QStringLiteral("此文件不能被播放!"),
                                   common::MessageIcon::Warning);
}

void ViewerCommands::showFullPicture() {
    const QString path = m_window.browser().currentFilePath();
    // Only a picture that the preview can show opens full-screen.
    if (path.isEmpty() || m_preview->imageBox()->isHidden())
        return;
    // Closing deletes the old window, so at most one full-screen picture is open at a time.
    if (m_picture)
        m_picture->close();
    m_picture = new PictureWindow(m_window.hostWindow());
    m_picture->showPicture(path);
}

void ViewerCommands::copyPicture() {
    const QString path = m_window.browser().currentFilePath();
    // An empty size decodes the picture at its own size. When that fails, the preview's smaller
    // image is copied instead.
    QImage image = path.isEmpty() ? QImage() : decodePicture(path, QSize());
    if (image.isNull())
        image = m_preview->imageBox()->image();
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Cleared first, so a failure leaves the clipboard empty rather than holding older content.
    clipboard->clear();
    if (!image.isNull())
        clipboard->setImage(image);
}

void ViewerCommands::setWallpaper() {
    const QString path = m_window.browser().currentFilePath();
    bool done = false;
    // Only an existing file with the bmp extension is tried.
    if (!path.isEmpty() && extensionOfPath(path) == QLatin1String("bmp") &&
        platform::systemFileSystem().fileExists(path)) {
        const QList<QStringList> commands = wallpaperCommands(currentDesktop(), path);
        done = !commands.isEmpty();
        for (const QStringList& command : commands) {
            const QString program = findProgram(command.constFirst());
            // Every command must be found and started. After the first failure done stays false,
            // and the && skips starting the rest. Example: with two commands whose first program
            // is missing, neither starts and the failure message shows.
            done = done && !program.isEmpty() && m_window.shell().startProcess(program, command.mid(1));
        }
    }
    if (!done)
        m_window.prompts().message(QStringLiteral("错误"), QStringLiteral("设置失败!"),
                                   common::MessageIcon::Warning);
}

void ViewerCommands::showFileCtrl(bool picture, const QPoint& at) {
    // The menu is looked up by name on each request; without it, nothing shows.
    auto* menu = m_window.hostWindow()->findChild<QMenu*>(QStringLiteral("mnuFileCtrl"));
    if (!menu)
        return;
    // The menu is shared with the information panel: only our entries show.
    const QLatin1String mine = picture ? QLatin1String("mnuPicCtrl") : QLatin1String("mnuTextCtrl");
    // The picture menu is also passed the mnuPicCtrlShow action; the text menu gets null.
    browser::execMenuShowing(
        menu, [mine](const QAction& action) { return action.objectName().startsWith(mine); }, at,
        picture ? m_window.command(QStringLiteral("mnuPicCtrlShow")) : nullptr);
}

// ---- Command line box ------------------------------------------------------------------------

void ViewerCommands::bindCommandLine() {
    m_command = m_window.hostWindow()->findChild<QComboBox*>(QStringLiteral("cbCommand"));
    // Without the box, none of the command-line commands are bound and m_command stays null.
    if (!m_command)
        return;
    // The box shows the session's shared history. NoInsert keeps the box from adding lines itself,
    // since runCommandLine appends them.
    m_command->setModel(&m_window.session().shellList());
    m_command->setInsertPolicy(QComboBox::NoInsert);
    // Completion offers old commands in a list; it never adds to the typed line, so Enter
    // runs exactly what was typed, never a longer command from the history.
    m_command->completer()->setCompletionMode(QCompleter::PopupCompletion);
    // At the start no history row is selected and the edit line is empty.
    m_command->setCurrentIndex(-1);
    m_command->setEditText(QString());
    // Enter and Esc in the box are handled by eventFilter below.
    m_command->installEventFilter(this);
    m_command->setEnabled(true);

    auto& w = m_window;
    w.bindCommand(QStringLiteral("mnuNavigationLastCmd"), [this] {
        // stepHistory moves one entry back or forward from the current text. When it gives no
        // entry, the line stays as it is.
        if (const auto entry =
                stepHistory(m_window.session().shellList().stringList(), m_command->currentText(), -1))
            setCommandText(*entry);
    });
    w.bindCommand(QStringLiteral("mnuNavigationNextCmd"), [this] {
        if (const auto entry =
                stepHistory(m_window.session().shellList().stringList(), m_command->currentText(), 1))
            setCommandText(*entry);
    });
    w.bindCommand(QStringLiteral("mnuNavigationClearCmd0"), [this] { setCommandText(QString()); });
    w.bindCommand(QStringLiteral("mnuNavigationClearCmd1"), [this] {
        QStringListModel& history = m_window.session().shellList();
        // Rows are removed one at a time from the last to the first, leaving the history empty.
        for (int row = history.rowCount() - 1; row >= 0; --row)
            history.removeRows(row, 1);
        setCommandText(QString());
    });
    w.bindCommand(QStringLiteral("mnuSelectShowInCommand0"),
                  [this] { showInCommand(m_window.browser().openFolder()); });
    w.bindCommand(QStringLiteral("mnuSelectShowInCommand1"),
                  [this] { showInCommand(m_window.browser().currentName()); });
}

void ViewerCommands::showInCommand(const QString& name) {
    // The shown text is kept so that runCommandLine can pass it to lineToRun together with the
    // typed line.
    m_shownInBox = shownInBox(name);
    setCommandText(m_shownInBox.text);
}

void ViewerCommands::setCommandText(const QString& text) {
    // The index is set to -1 first, so the edit text is not tied to a selected history row.
    m_command->setCurrentIndex(-1);
    m_command->setEditText(text);
}

bool ViewerCommands::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_command && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Enter is consumed so the combo box does nothing of its own; holding Shift passes true to
        // runCommandLine.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            runCommandLine(key->modifiers() & Qt::ShiftModifier);
            return true;
        }
        // Only a bare Esc clears the line. Esc with modifiers, and every other key, goes on to the
        // box.
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
            setCommandText(QString());
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void ViewerCommands::runCommandLine(bool shiftDown) {
    const QString line = m_command->currentText();
    // An empty line runs nothing and is no history entry.
    if (line.trimmed().isEmpty())
        return;
    const QString folder = m_window.browser().openFolder();
    const QString run = lineToRun(line, m_shownInBox);
    // decideCommandLine gets a file-exists test, so it can tell a line naming a file from a
    // command.
    const CommandLineAction action = decideCommandLine(
        run, folder, [](const QString& path) { return platform::systemFileSystem().fileExists(path); });
    if (action.kind == CommandLineAction::OpenFile) {
        m_window.shell().openDocument(action.path);
    } else if (platform::systemFileSystem().folderExists(folder)) {
        // The line runs in the open folder or not at all: when the folder has gone, running
        // it somewhere else could do harm there.
        const QString program = terminal();
        if (!program.isEmpty()) {
            // DOSShellClose and Shift together decide whether the console closes when done.
            // Without a terminal program, nothing runs.
            const bool closes =
                consoleClosesWhenDone(core::isOn(m_window.session().config().DOSShellClose), shiftDown);
            const QStringList command = consoleCommand(program, run, closes);
            m_window.shell().startProcess(command.constFirst(), command.mid(1), folder);
        }
    }
    // The typed line, not the line actually run, goes into history, and only when addToHistory
    // accepts it. Only its answer is used; the new row is appended at the end of the model.
    QStringListModel& history = m_window.session().shellList();
    QStringList entries = history.stringList();
    if (addToHistory(entries, line)) {
        const int row = history.rowCount();
        history.insertRows(row, 1);
        history.setData(history.index(row), line);
    }
    // The line stays in the box, with no history row selected.
    setCommandText(line);
}

ViewerCommands* installViewerCommands(browser::WindowParts& window) {
    // The object is owned by the host window through its parent, so callers need not delete it.
    return new ViewerCommands(window);
}

} // namespace pw::viewer
