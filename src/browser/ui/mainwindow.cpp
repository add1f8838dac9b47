#include "mainwindow.h"

#include "core/appsession.h"
#include "core/shell.h"
#include "core/ui/infobox.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QMenuBar>

namespace pw::browser {

using core::twipsToPixels;

QSize MainWindow::designedSize()
{
    return {twipsToPixels(14000), twipsToPixels(8700)};
}

MainWindow::MainWindow(core::AppSession& session, core::Shell& shell, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                              Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                              Qt::MSWindowsFixedSizeDialogHint),
      m_session(session), m_shell(shell)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Pathwick"));
    setFixedSize(designedSize());
    setCentralWidget(new QWidget(this));
    buildMenus();
}

QAction* MainWindow::addAction(QMenu* menu, const char* objectName, const QString& text)
{
    QAction* action = menu->addAction(text);
    action->setObjectName(QString::fromLatin1(objectName));
    return action;
}

void MainWindow::buildMenus()
{
    QMenu* view = menuBar()->addMenu(QStringLiteral("视图(&V)"));
    view->setObjectName(QStringLiteral("mnuView"));
    m_windowInFront = addAction(view, "mnuViewWindowInFront", QStringLiteral("窗口在最前面"));
    m_windowInFront->setCheckable(true);
    m_windowInFront->setShortcut(Qt::Key_F3);
    connect(m_windowInFront, &QAction::toggled, this,
            [this](bool onTop) { core::setWindowOnTop(this, onTop); });

    QMenu* options = menuBar()->addMenu(QStringLiteral("配置(&O)"));
    options->setObjectName(QStringLiteral("mnuOptions"));
    connect(addAction(options, "mnuOptionsSaveAllConfigs", QStringLiteral("立即保存所有配置(&C)")),
            &QAction::triggered, this, [this] { m_session.saveSettings(); });
    options->addSeparator();
    connect(addAction(options, "mnuLogFile", QStringLiteral("查看文件操作日志(&L)...")), &QAction::triggered, this,
            [this] { m_shell.openDocument(m_session.log().fileLogPath()); });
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
}

QPointF MainWindow::windowPositionTwips() const
{
    return {core::pixelsToTwips(x()), core::pixelsToTwips(y())};
}

bool MainWindow::isWindowInFront() const
{
    return m_windowInFront && m_windowInFront->isChecked();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // Every close path ends the run, and the close request is never refused.
    event->accept();
    if (m_closing)
        return;
    m_closing = true;
    if (onCloseRequest)
        onCloseRequest();
}

} // namespace pw::browser
