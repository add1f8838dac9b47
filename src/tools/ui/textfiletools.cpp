/*
 * Binds the tools menu commands that open the file split, file join and text conversion windows,
 * each shown modally over the main window through showModal. Every binding keeps a pointer to the
 * WindowParts it was installed on, so that object has to outlive the commands. The split command
 * warns and opens nothing when no file is current. The join window is given the browser's selected
 * files.
 */
#include "tools/ui/textfiletools.h"

#include "browser/folderbrowser.h"
#include "browser/ui/windowparts.h"
#include "tools/html/ui/htmlwindows.h"
#include "tools/textencodings/ui/txttowindow.h"
#include "tools/ui/toolwindowsupport.h"
#include "tools/volumes/ui/fileaddwindow.h"
#include "tools/volumes/ui/filecutwindow.h"

namespace pw::tools {

namespace {

// Collects the full paths of the selected rows, in the order selectedRows gives them; an empty
// selection gives an empty list.
QStringList selectedPaths(const browser::FolderBrowser& browser) {
    QStringList paths;
    for (int row : browser.files().selectedRows())
        paths.append(browser.pathOf(row));
    return paths;
}

// The text tools open on the current file when it is of their type.
template <typename Window> void bindTextTool(browser::WindowParts& window, const char* name) {
    // The lambda captures a pointer rather than the reference, so it reads the browser's current
    // file each time the command runs, not when it is bound.
    browser::WindowParts* main = &window;
    window.bindCommand(QString::fromLatin1(name), [main] {
        // The current path is passed even when it is empty or of another type.
        showModal(new Window(*main, main->browser().currentFilePath(), main->hostWindow()));
    });
}

} // namespace

void installSplitJoinAndTextTools(browser::WindowParts& window) {
    browser::WindowParts* main = &window;
    window.bindCommand(QStringLiteral("mnuToolsCut"), [main] {
        const QString current = main->browser().currentFilePath();
        // No current file: only a warning, no window.
        if (current.isEmpty()) {
            main->prompts().message(QStringLiteral("文件分卷"), QStringLiteral("请选择一个文件!"),
                                    common::MessageIcon::Warning);
            return;
        }
        showModal(new FileCutWindow(*main, current, main->openFolder(), main->hostWindow()));
    });
    window.bindCommand(QStringLiteral("mnuToolsFileAdd"), [main] {
        showModal(new FileAddWindow(*main, selectedPaths(main->browser()), main->hostWindow()));
    });
    bindTextTool<TxtToWindow>(window, "mnuToolsTxtTo");
    bindTextTool<TxtToHtmlWindow>(window, "mnuToolsTxtToHtml");
    bindTextTool<HtmlToTxtWindow>(window, "mnuToolsHtmlToTxt");
    bindTextTool<HtmlCompressWindow>(window, "mnuToolsHTMLCompress");
}

} // namespace pw::tools
