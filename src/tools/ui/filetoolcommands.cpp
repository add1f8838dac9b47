/*
 * Binds the file-tool menu commands of a browser window to modal dialogs. Each handler builds its
 * dialog on the stack from the window's prompts, progress box or session and from the current file
 * or selection, then runs it with exec, so the dialog is gone once it closes. Dialogs are put on
 * top when the host window is in front. A current file is handed in only when its suffix fits the
 * tool; otherwise the dialog starts empty.
 */
#include "tools/ui/filetoolcommands.h"

#include "browser/folderbrowser.h"
#include "browser/ui/windowparts.h"
#include "core/appsession.h"
#include "core/ui/infobox.h"
#include "tools/controlregistration.h"
#include "tools/icons/ui/geticonwindow.h"
#include "tools/pictures/ui/pictopicwindow.h"
#include "tools/ui/controlfileswindow.h"
#include "tools/ui/fileexpandwindow.h"
#include "tools/ui/folderaccesswindow.h"

#include <QFileInfo>

namespace pw::tools {

namespace {

void showModal(browser::WindowParts& window, QDialog& dialog) {
    if (window.isWindowInFront())
        core::setWindowOnTop(&dialog, true);
    dialog.exec();
}

QStringList selectedNames(browser::WindowParts& window) {
    QStringList names;
    // Only names are collected; the open folder is passed to controlFilesIn separately.
    const auto& files = window.browser().files();
    for (int row : files.selectedRows())
        names << files.name(row);
    return names;
}

QString currentExtension(browser::WindowParts& window) {
    const QString path = window.browser().currentFilePath();
    return path.isEmpty() ? QString() : QFileInfo(path).suffix().toLower();
}

} // namespace

void installFileToolCommands(browser::WindowParts& window) {
    window.bindCommand(QStringLiteral("mnuToolsRegCtrlFile"), [&window] {
        ControlFilesWindow dialog(
            window.prompts(), window.shell(), window.fileSystem(), currentRegistrationEnvironment(),
            controlFilesIn(window.browser().openFolder(), selectedNames(window)), window.hostWindow());
        showModal(window, dialog);
    });
    window.bindCommand(QStringLiteral("mnuToolsExpand"), [&window] {
        const QString current = window.browser().currentFilePath();
        // Only suffixes ending in an underscore, such as "dl_", count as compressed. Any other
        // file opens the dialog with no source.
        const bool compressed = !current.isEmpty() && currentExtension(window).endsWith(QLatin1Char('_'));
        FileExpandWindow dialog(window.prompts(), window.progressBox(), compressed ? current : QString(),
                                window.hostWindow());
        showModal(window, dialog);
    });
    window.bindCommand(QStringLiteral("mnuToolsGetIcon"), [&window] {
        // Compared with the lower-cased suffix, so "App.EXE" gives "exe" and qualifies, while
        // "a.png" does not.
        static const QStringList kIconFiles{"exe", "dll", "ocx", "icl", "ico"};
        const bool holdsIcons = kIconFiles.contains(currentExtension(window));
        GetIconWindow dialog(window.prompts(), window.progressBox(),
                             holdsIcons ? window.browser().currentFilePath() : QString(),
                             window.hostWindow());
        showModal(window, dialog);
    });
    window.bindCommand(QStringLiteral("mnuToolsPicTo"), [&window] {
        PicToPicWindow dialog(window.prompts(), window.progressBox(), window.session().log(),
                              window.hostWindow());
        if (window.isWindowInFront())
            core::setWindowOnTop(&dialog, true);
        dialog.setSource(window.browser().currentFilePath());
        dialog.exec();
    });
    // Its menu item stays disabled; the key runs it.
    window.bindCommand(QStringLiteral("mnuFolderSetAccess"), [&window] {
        // The store lives on the stack for the dialog's run. The folder is supplied through a
        // callback, so the dialog asks for the highlighted folder each time it reads or saves.
        PosixAclStore store;
        FolderAccessWindow dialog(
            window.prompts(), store, [&window] { return window.highlightedFolder(); }, window.hostWindow());
        showModal(window, dialog);
    });
}

} // namespace pw::tools
