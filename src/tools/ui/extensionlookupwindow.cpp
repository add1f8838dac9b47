#include "tools/ui/extensionlookupwindow.h"

#include "browser/ui/mainwindow.h"
#include "core/ui/infobox.h"
#include "tools/extensionlookup.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

namespace pw::tools {

ExtensionLookupWindow::ExtensionLookupWindow(QWidget* owner) : QWidget(owner, Qt::Window) {
    setObjectName(QStringLiteral("frmOLTFileExtName"));
    setWindowTitle(QStringLiteral("扩展名信息查询"));

    auto* label = new QLabel(QStringLiteral("要查询的文件扩展名:"), this);
    m_txt = new QLineEdit(this);
    m_txt->setObjectName(QStringLiteral("txt"));
    auto* cmdGO = new QPushButton(QStringLiteral("查询"), this);
    cmdGO->setObjectName(QStringLiteral("cmdGO"));
    cmdGO->setDefault(true);
    // A profile of its own that keeps nothing on disk: the service needs no cookies of ours.
    auto* profile = new QWebEngineProfile(this);
    m_wbShowPage = new QWebEngineView(this);
    m_wbShowPage->setObjectName(QStringLiteral("wbShowPage"));
    m_wbShowPage->setPage(new QWebEnginePage(profile, m_wbShowPage));

    auto* bar = new QHBoxLayout;
    bar->addWidget(label);
    bar->addWidget(m_txt, 1);
    bar->addWidget(cmdGO);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(m_wbShowPage, 1);
    resize(640, 480);

    connect(cmdGO, &QPushButton::clicked, this, &ExtensionLookupWindow::query);
    connect(m_txt, &QLineEdit::returnPressed, this, &ExtensionLookupWindow::query);
    connect(m_wbShowPage->page(), &QWebEnginePage::windowCloseRequested, this, &QWidget::close);
}

ExtensionLookupWindow::~ExtensionLookupWindow() {
    // The page must go before the profile it was made with.
    delete m_wbShowPage;
}

void ExtensionLookupWindow::lookUp(const QString& extension) {
    m_txt->setText(extension);
    query();
}

void ExtensionLookupWindow::query() {
    m_lastQuery = extensionQueryUrl(m_txt->text());
    m_wbShowPage->setUrl(m_lastQuery);
}

ExtensionLookupWindow* openExtensionLookup(browser::MainWindow& window, const QString& extension) {
    auto* lookup = window.findChild<ExtensionLookupWindow*>(QStringLiteral("frmOLTFileExtName"));
    if (!lookup) {
        lookup = new ExtensionLookupWindow(&window);
        lookup->setAttribute(Qt::WA_DeleteOnClose);
        if (window.isWindowInFront())
            core::setWindowOnTop(lookup, true);
        lookup->move(window.geometry().center() - lookup->rect().center());
    }
    lookup->lookUp(extension);
    lookup->show();
    lookup->raise();
    lookup->activateWindow();
    return lookup;
}

void installExtensionLookup(browser::MainWindow& window) {
    window.bindCommand(QStringLiteral("mnuToolsExtNameInfo"), [&window] {
        const QString path = window.browser().currentFilePath();
        openExtensionLookup(window, path.isEmpty() ? QString() : QFileInfo(path).suffix().toLower());
    });
}

} // namespace pw::tools
