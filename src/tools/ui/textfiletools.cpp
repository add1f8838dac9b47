#include "textfiletools.h"

#include "browser/ui/mainwindow.h"
#include "fileaddwindow.h"
#include "filecutwindow.h"
#include "htmlwindows.h"
#include "toolwindowsupport.h"
#include "txttowindow.h"

namespace pw::tools {

void installSplitJoinAndTextTools(browser::MainWindow& window) {
    browser::MainWindow* main = &window;
    window.bindCommand(QStringLiteral("mnuToolsCut"), [main] {
        if (main->currentFilePath().isEmpty()) {
            main->prompts().message(QStringLiteral("文件分卷"), QStringLiteral("请选择一个文件!"),
                                    common::MessageIcon::Warning);
            return;
        }
        showModal(new FileCutWindow(*main));
    });
    window.bindCommand(QStringLiteral("mnuToolsFileAdd"), [main] { showModal(new FileAddWindow(*main)); });
    window.bindCommand(QStringLiteral("mnuToolsTxtTo"), [main] { showModal(new TxtToWindow(*main)); });
    window.bindCommand(QStringLiteral("mnuToolsTxtToHtml"),
                       [main] { showModal(new TxtToHtmlWindow(*main)); });
    window.bindCommand(QStringLiteral("mnuToolsHtmlToTxt"),
                       [main] { showModal(new HtmlToTxtWindow(*main)); });
    window.bindCommand(QStringLiteral("mnuToolsHTMLCompress"),
                       [main] { showModal(new HtmlCompressWindow(*main)); });
}

} // namespace pw::tools
