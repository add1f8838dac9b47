/*
 * Builds the main window: two drive buttons and a drive menu wired straight to the OpticalDrive,
 * plus a help menu that goes through the prompts and the shell. Window events carry the tray
 * behaviour. Minimising hides the window after the state change has finished. Closing asks whether
 * to quit, and emits quitRequested on OK or hides the window otherwise. The first show centres the
 * window on its screen.
 */
#include "mainwindow.h"

#include "opticaldrive.h"

#include "common/prompts.h"
#include "common/shell.h"

#include <QCloseEvent>
#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace traymate {

namespace {

const char* const kAuthor = "Pathwick 开发组";
const char* const kBlogUrl = "https://pathwick.org/blog/";

// Both drive buttons share this minimum size, so the row keeps the same shape whatever the label
// lengths are.
QPushButton* makeDriveButton(const QString& objectName, const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    button->setMinimumSize(140, 64);
    return button;
}

} // namespace

// With CustomizeWindowHint only the listed hints apply, so the title bar offers minimise and close
// but no maximise.
MainWindow::MainWindow(OpticalDrive& drive, pw::common::UserPrompts& prompts, pw::common::Shell& shell,
                       QString programDir, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                              Qt::WindowCloseButtonHint),
      m_drive(drive), m_prompts(prompts), m_shell(shell), m_programDir(std::move(programDir)) {
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Traymate 2.0 Beta"));

    QMenu* driveMenu = menuBar()->addMenu(QStringLiteral("光驱控制(&T)"));
    driveMenu->setObjectName(QStringLiteral("mnuDrive"));
    QAction* openAction = driveMenu->addAction(QStringLiteral("打开光驱(&O)"));
    openAction->setObjectName(QStringLiteral("mnuOpenCDrive"));
    QAction* closeAction = driveMenu->addAction(QStringLiteral("关闭光驱(&C)"));
    closeAction->setObjectName(QStringLiteral("mnuCloseCDrive"));

    QMenu* helpMenu = menuBar()->addMenu(QStringLiteral("帮助(&H)"));
    helpMenu->setObjectName(QStringLiteral("mnuHelp"));
    QAction* aboutAction = helpMenu->addAction(QStringLiteral("关于(&A)"));
    aboutAction->setObjectName(QStringLiteral("mnuAbout"));
    QAction* readmeAction = helpMenu->addAction(QStringLiteral("自述文件(&R)..."));
    readmeAction->setObjectName(QStringLiteral("mnuReadme"));
    QAction* blogAction = helpMenu->addAction(QStringLiteral("作者Blog..."));
    blogAction->setObjectName(QStringLiteral("mnuBlog"));

    auto* central = new QWidget(this);
    auto* frame = new QGroupBox(QStringLiteral("光驱控制"), central);
    frame->setObjectName(QStringLiteral("fraDrive"));
    QPushButton* openButton =
        makeDriveButton(QStringLiteral("cmdOpenCDrive"), QStringLiteral("打开光驱(&O)"), frame);
    QPushButton* closeButton =
        makeDriveButton(QStringLiteral("cmdColseCDrive"), QStringLiteral("关闭光驱(&C)"), frame);
    auto* buttons = new QHBoxLayout(frame);
    buttons->addWidget(openButton);
    buttons->addWidget(closeButton);
    auto* layout = new QVBoxLayout(central);
    layout->addWidget(frame);
    setCentralWidget(central);

    // These calls run on the GUI thread, and OpticalDrive returns only once the door has moved, so
    // the window does not respond while the door travels.
    connect(openButton, &QPushButton::clicked, this, [this] { m_drive.openDoor(); });
    connect(closeButton, &QPushButton::clicked, this, [this] { m_drive.closeDoor(); });
    connect(openAction, &QAction::triggered, this, [this] { m_drive.openDoor(); });
    connect(closeAction, &QAction::triggered, this, [this] { m_drive.closeDoor(); });
    connect(aboutAction, &QAction::triggered, this, &MainWindow::about);
    connect(readmeAction, &QAction::triggered, this, &MainWindow::openReadme);
    connect(blogAction, &QAction::triggered, this, &MainWindow::openBlog);

    // Fixes the window at the size its layout asks for once every widget exists, so the user
    // cannot resize it.
    setFixedSize(sizeHint());
}

void MainWindow::showFromHotKey() {
    // showNormal also clears a leftover minimised or maximised state before raising and activating
    // the window.
    showNormal();
    raise();
    activateWindow();
}

void MainWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // The base class runs first so the state change is fully handled. The hide is then queued
    // through a zero-length timer.
    if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized)) {
        // Leave the state change first; hiding from inside it confuses some
        // window managers. Hidden first, so that the restore never maps it.
        QTimer::singleShot(0, this, [this] {
            // The window may have been restored before the queued call runs; in that case it must
            // stay visible.
            if (!(windowState() & Qt::WindowMinimized))
                return;
            hide();
            // The minimised flag is cleared while the window is hidden, so a later show brings it
            // back in the normal state.
            setWindowState(windowState() & ~Qt::WindowMinimized);
        });
    }
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // A second close request while the question is open (window manager,
    // session) must not stack a second question.
    if (m_asking) {
        event->ignore();
        return;
    }
    // The prompt blocks in its own event loop, during which another close event can arrive; this
    // flag makes that event be ignored.
    m_asking = true;
    using pw::common::MessageAnswer;
    const bool quit = m_prompts.message(QStringLiteral("退出"),
                                        QStringLiteral("确定要退出 Traymate 吗?\n确定:退出 取消:隐藏界面"),
                                        pw::common::MessageIcon::Question,
                                        pw::common::MessageButtons::OkCancel) == MessageAnswer::Ok;
    // The flag is cleared before acting on the answer, so a later close after hiding asks again.
    m_asking = false;
    if (quit) {
        event->accept();
        // TraymateApp reacts to this by tearing down the tray, the hot keys and the instance lock.
        emit quitRequested();
    } else {
        event->ignore();
        // Ignoring the event keeps the window object alive; hiding it leaves the program running
        // in the tray.
        hide();
    }
}

void MainWindow::showEvent(QShowEvent* event) {
    // Only the first show centres the window; later shows keep the position the user chose.
    // Example: available geometry 1920x1040 at (0,0) has centre (959,519), and a 300x200 window's
    // rect centre is (149,99), so the window moves to (810,420).
    if (!m_placed) {
        m_placed = true;
        if (QScreen* s = screen())
            move(s->availableGeometry().center() - rect().center());
    }
    QMainWindow::showEvent(event);
}

void MainWindow::about() {
    // The author constant is stored as UTF-8, so it is decoded explicitly before it is put into
    // the text.
    m_prompts.message(QStringLiteral("关于"),
                      QStringLiteral("Traymate\n作者:%1\n版本:2.0 Beta").arg(QString::fromUtf8(kAuthor)),
                      pw::common::MessageIcon::Information);
}

void MainWindow::openReadme() {
    // Readme.txt is looked up in the program directory passed to the constructor, not in the
    // working directory.
    m_shell.openDocument(QDir(m_programDir).filePath(QStringLiteral("Readme.txt")));
}

void MainWindow::openBlog() {
    // The blog address goes through the same shell call as the readme path.
    m_shell.openDocument(QString::fromUtf8(kBlogUrl));
}

} // namespace traymate
