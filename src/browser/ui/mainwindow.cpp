#include "mainwindow.h"

#include "core/appsession.h"
#include "core/productinfo.h"
#include "core/prompts.h"
#include "core/shell.h"
#include "core/ui/infobox.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QMenuBar>
#include <QUrl>

namespace pw::browser {

using core::twipsToPixels;

QSize MainWindow::designedSize() {
    return {twipsToPixels(14000), twipsToPixels(8700)};
}

MainWindow::MainWindow(core::AppSession& session, core::UserPrompts& prompts, core::Shell& shell,
                       QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                              Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                              Qt::MSWindowsFixedSizeDialogHint),
      m_session(session), m_prompts(prompts), m_shell(shell) {
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Pathwick"));
    setFixedSize(designedSize());
    setCentralWidget(new QWidget(this));
    buildMenus();
}

QAction* MainWindow::addAction(QMenu* menu, const char* objectName, const QString& text) {
    QAction* action = menu->addAction(text);
    action->setObjectName(QString::fromLatin1(objectName));
    return action;
}

void MainWindow::buildMenus() {
    QMenu* view = menuBar()->addMenu(QStringLiteral("视图(&V)"));
    view->setObjectName(QStringLiteral("mnuView"));
    m_windowInFront = addAction(view, "mnuViewWindowInFront", QStringLiteral("窗口在最前面"));
    m_windowInFront->setCheckable(true);
    m_windowInFront->setShortcut(Qt::Key_F3);
    connect(m_windowInFront, &QAction::toggled, this,
            [this](bool onTop) { core::setWindowOnTop(this, onTop); });

    buildToolsMenu();

    QMenu* options = menuBar()->addMenu(QStringLiteral("配置(&O)"));
    options->setObjectName(QStringLiteral("mnuOptions"));
    connect(addAction(options, "mnuOptionsSaveAllConfigs", QStringLiteral("立即保存所有配置(&C)")),
            &QAction::triggered, this, [this] { m_session.saveSettings(); });
    options->addSeparator();
    connect(addAction(options, "mnuLogFile", QStringLiteral("查看文件操作日志(&L)...")), &QAction::triggered,
            this, [this] { m_shell.openDocument(m_session.log().fileLogPath()); });
    connect(addAction(options, "mnuLogSystem", QStringLiteral("查看软件日志(&S)...")), &QAction::triggered,
            this, [this] { m_shell.openDocument(m_session.log().softwareLogPath()); });
    options->addSeparator();
    const struct {
        const char* text;
        QStringListModel* list;
    } histories[] = {
        {"清空DOS命令行记录(&H)", &m_session.shellList()},
        {"清空文件查找记录(&F)", &m_session.fileFindList()},
        {"清空文件夹地址记录(&A)", &m_session.folderList()},
    };
    for (int i = 0; i < 3; ++i) {
        QAction* clear = options->addAction(QString::fromUtf8(histories[i].text));
        clear->setObjectName(QStringLiteral("mnuOptionsClearHistory%1").arg(i));
        QStringListModel* list = histories[i].list;
        connect(clear, &QAction::triggered, this, [list] {
            list->setStringList({});
            QApplication::beep();
        });
    }

    buildHelpMenu();
}

void MainWindow::buildToolsMenu() {
    QMenu* tools = menuBar()->addMenu(QStringLiteral("工具(&T)"));
    tools->setObjectName(QStringLiteral("mnuTools"));
    connect(addAction(tools, "mnuToolsAscii", QStringLiteral("Entitor (2.0 Beta)...")), &QAction::triggered,
            this, [this] { startCompanion(QStringLiteral("Tools/Entitor/Entitor")); });
    connect(addAction(tools, "mnuToolsTraymate", QStringLiteral("Traymate (2.0 Beta)...")),
            &QAction::triggered, this, [this] { startCompanion(QStringLiteral("Tools/Traymate/Traymate")); });
}

void MainWindow::buildHelpMenu() {
    QMenu* help = menuBar()->addMenu(QStringLiteral("帮助(&H)"));
    help->setObjectName(QStringLiteral("mnuHelp"));
    const auto document = [this](QMenu* menu, const char* objectName, const QString& text,
                                 const QString& path) {
        connect(addAction(menu, objectName, text), &QAction::triggered, this,
                [this, path] { openInstalledDocument(path); });
    };
    connect(addAction(help, "mnuHelpContents", QStringLiteral("目录(&C)...")), &QAction::triggered, this,
            [this] { m_shell.openDocument(QString::fromLatin1(core::kOnlineHelpAddress)); });
    document(help, "mnuHelpVarHistory", QStringLiteral("版本历史..."), QStringLiteral("History.txt"));
    document(help, "mnuHelpShortKey", QStringLiteral("快捷键列表..."), QStringLiteral("ShortcutKey.txt"));
    QMenu* readme = help->addMenu(QStringLiteral("自述文件"));
    readme->setObjectName(QStringLiteral("mnuReadme"));
    document(readme, "mnuPWReadme", QStringLiteral("Pathwick..."), QStringLiteral("Readme.txt"));
    document(readme, "mnuEntitorReadme", QStringLiteral("Entitor..."),
             QStringLiteral("Tools/Entitor/Readme.txt"));
    document(readme, "mnuTraymateReadme", QStringLiteral("Traymate..."),
             QStringLiteral("Tools/Traymate/Readme.txt"));
    document(help, "mnuHelpLicense", QStringLiteral("最终用户使用许可协议..."),
             QStringLiteral("License.txt"));
    help->addSeparator();
    const QString mail = QStringLiteral("mailto:") + QString::fromLatin1(core::kAuthorMailAddress);
    connect(addAction(help, "mnuHelpGoToBlog", QStringLiteral("作者的Blog...")), &QAction::triggered, this,
            [this] { m_shell.openDocument(QString::fromLatin1(core::kAuthorBlogAddress)); });
    connect(addAction(help, "mnuMailToMe", QStringLiteral("给作者写信(&M)...")), &QAction::triggered, this,
            [this, mail] { m_shell.openDocument(mail); });
    connect(addAction(help, "mnuHelpReportError", QStringLiteral("软件错误报告(&R)...")), &QAction::triggered,
            this, [this, mail] {
                m_shell.openDocument(
                    mail + QStringLiteral("?subject=") +
                    QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("软件错误"))));
            });
}

void MainWindow::startCompanion(const QString& relativePath) {
    const QString program = m_session.installation().installPath(relativePath);
    QString error;
    if (!m_shell.startProcess(program, {}, QFileInfo(program).absolutePath(), &error))
        m_prompts.message(QStringLiteral("错误"), error, core::MessageIcon::Critical);
}

void MainWindow::openInstalledDocument(const QString& relativePath) {
    m_shell.openDocument(m_session.installation().installPath(relativePath));
}

QPointF MainWindow::windowPositionTwips() const {
    return {core::pixelsToTwips(x()), core::pixelsToTwips(y())};
}

bool MainWindow::isWindowInFront() const {
    return m_windowInFront && m_windowInFront->isChecked();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // Every close path ends the run, and the close request is never refused.
    event->accept();
    if (m_closing)
        return;
    m_closing = true;
    if (onCloseRequest)
        onCloseRequest();
}

} // namespace pw::browser
