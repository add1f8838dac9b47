/*
 * Shows what an online service reports about a file extension in a web view, with at most one such
 * window per owner. openExtensionLookup finds the open window by its object name or builds one
 * that deletes itself on close. lookUp then fills the box, and query turns the text into an
 * address and loads it. When no browser engine is available, a label takes the page's place and
 * query only records the address.
 */
#include "tools/ui/extensionlookupwindow.h"

#include "browser/folderbrowser.h"
#include "browser/ui/windowparts.h"
#include "core/ui/infobox.h"
#include "tools/extensionlookup.h"
#include "webview/webmodule.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace pw::tools {

// A window of its own, sizable, with its own task bar entry.
ExtensionLookupWindow::ExtensionLookupWindow(QWidget* owner) : QDialog(owner, Qt::Window) {
    setObjectName(QStringLiteral("frmOLTFileExtName"));
    setWindowTitle(QStringLiteral("扩展名信息查询"));

    auto* label = new QLabel(QStringLiteral("要查询的文件扩展名:"), this);
    m_txt = new QLineEdit(this);
    m_txt->setObjectName(QStringLiteral("txt"));
    m_txt->setAccessibleName(QStringLiteral("扩展名"));
    auto* cmdGO = new QPushButton(QStringLiteral("查询"), this);
    cmdGO->setObjectName(QStringLiteral("cmdGO"));
    cmdGO->setDefault(true);
    // The web module's view keeps nothing on disk: the service needs no cookies of ours.
    QWidget* page = nullptr;
    if (webview::WebViewFactory* views = webview::webViews()) {
        m_wbShowPage = views->createOnlineView(this);
        // A failed load is replaced by a generated page for the same address, so the view still
        // shows which address was asked for.
        m_wbShowPage->onLoadFailed = [this](const QUrl& address, int domain, int code, const QString&) {
            m_wbShowPage->showHtml(unreachablePage(address, domain, code), address);
        };
        page = m_wbShowPage->widget();
        page->setObjectName(QStringLiteral("wbShowPage"));
    } else {
        auto* missing = new QLabel(
            QStringLiteral("缺少网页组件,无法显示查询结果。\n%1").arg(webview::loadFailure()), this);
        missing->setObjectName(QStringLiteral("lblNoWebComponent"));
        missing->setAlignment(Qt::AlignCenter);
        missing->setWordWrap(true);
        page = missing;
    }
    auto* cmdClose = new QPushButton(QStringLiteral("关闭"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    cmdClose->setAutoDefault(false);

    auto* bar = new QHBoxLayout;
    bar->addWidget(label);
    bar->addWidget(m_txt, 1);
    bar->addWidget(cmdGO);
    auto* closeRow = new QHBoxLayout;
    closeRow->addStretch();
    closeRow->addWidget(cmdClose);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(page, 1);
    layout->addLayout(closeRow);
    resize(640, 480);

    // Enter in the box presses the default button.
    connect(cmdGO, &QPushButton::clicked, this, &ExtensionLookupWindow::query);
    connect(cmdClose, &QPushButton::clicked, this, &ExtensionLookupWindow::close);
}

void ExtensionLookupWindow::lookUp(const QString& extension) {
    m_txt->setText(extension);
    query();
}

void ExtensionLookupWindow::query() {
    // The address is kept even without a web view, so lastQuery still reports what was asked for
    // when no page can show it.
    m_lastQuery = extensionQueryUrl(m_txt->text());
    if (m_wbShowPage)
        m_wbShowPage->load(m_lastQuery);
}

ExtensionLookupWindow* openExtensionLookup(browser::WindowParts& window, const QString& extension) {
    QWidget* owner = window.hostWindow();
    // Found by the object name the constructor sets. Because the window deletes itself on close, a
    // closed window is not found and a fresh one is built.
    auto* lookup = owner->findChild<ExtensionLookupWindow*>(QStringLiteral("frmOLTFileExtName"));
    if (!lookup) {
        lookup = new ExtensionLookupWindow(owner);
        lookup->setAttribute(Qt::WA_DeleteOnClose);
        if (window.isWindowInFront())
            core::setWindowOnTop(lookup, true);
        // Centred on the owner only when built; a reused window stays where the user left it.
        lookup->move(owner->geometry().center() - lookup->rect().center());
    }
    lookup->lookUp(extension);
    lookup->show();
    lookup->raise();
    lookup->activateWindow();
    return lookup;
}

void installExtensionLookup(browser::WindowParts& window) {
    window.bindCommand(QStringLiteral("mnuToolsExtNameInfo"), [&window] {
        const QString path = window.browser().currentFilePath();
        // The suffix is the text after the last dot, lower-cased, so "/d/Photo.JPG" asks for
        // "jpg". A name without a dot, or no current file, asks with an empty box.
        openExtensionLookup(window, path.isEmpty() ? QString() : QFileInfo(path).suffix().toLower());
    });
}

} // namespace pw::tools
