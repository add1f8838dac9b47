/*
 * Drives the program's life. start checks the instance guard, then creates the hidden main window
 * and the tray icon, then registers the hot keys. Hot-key events are mapped through the hot-key
 * table to drive commands or to showing the window. quit tears down in order and then signals
 * finished.
 */
#include "traymateapp.h"

#include "appicon.h"
#include "hotkeyregistrar.h"
#include "mainwindow.h"
#include "opticaldrive.h"

#include "common/prompts.h"

#include <QSystemTrayIcon>

namespace traymate {

TraymateApp::TraymateApp(const Services& services, QString programDir, const QString& lockPath,
                         QObject* parent)
    : QObject(parent), m_services(services), m_programDir(std::move(programDir)), m_guard(lockPath) {}

TraymateApp::~TraymateApp() {
    // The registrar's handler points at this object.
    if (m_hotKeysRegistered)
        m_services.hotKeys.unregisterHotKeys();
}

QString TraymateApp::toolTipText() {
    return QStringLiteral("Traymate\n\n") + balloonText();
}

QString TraymateApp::balloonText() {
    return QStringLiteral("打开光驱: Shift + F8\n关闭光驱: Shift + F9\n显示主界面: Shift + F11");
}

bool TraymateApp::start() {
    // If another instance is found, this one drops its own registration before telling the user,
    // so the guard is not left holding anything.
    m_guard.registerInstance();
    if (m_guard.otherInstanceRunning()) {
        m_guard.release();
        m_services.prompts.message(QStringLiteral("Traymate"), QStringLiteral("Traymate已经运行!"),
                                   pw::common::MessageIcon::Information);
        return false;
    }

    // The window is created but not shown; it appears only through Shift+F11.
    m_window =
        std::make_unique<MainWindow>(m_services.drive, m_services.prompts, m_services.shell, m_programDir);
    m_window->setWindowIcon(appIcon());
    connect(m_window.get(), &MainWindow::quitRequested, this, &TraymateApp::quit);

    // No menu and no activation handler: clicking the icon does nothing.
    m_tray = new QSystemTrayIcon(appIcon(), this);
    m_tray->setToolTip(toolTipText());
    m_tray->show();
    m_tray->showMessage(QStringLiteral("Traymate"), balloonText(), QSystemTrayIcon::Information);

    // The handler captures this, which is why the destructor unregisters if quit never ran.
    m_services.hotKeys.registerHotKeys(hotKeyTable(),
                                       [this](const HotKeyEvent& event) { handleHotKey(event); });
    m_hotKeysRegistered = true;
    return true;
}

MainWindow* TraymateApp::window() const {
    return m_window.get();
}

QSystemTrayIcon* TraymateApp::trayIcon() const {
    return m_tray;
}

void TraymateApp::handleHotKey(const HotKeyEvent& event) {
    const std::optional<HotKeyAction> action = hotKeyAction(event);
    // Events whose modifiers or key do not match their table entry exactly are ignored.
    if (!action)
        return;
    switch (*action) {
    case HotKeyAction::OpenDoor:
        m_services.drive.openDoor();
        break;
    case HotKeyAction::CloseDoor:
        m_services.drive.closeDoor();
        break;
    case HotKeyAction::ShowWindow:
        m_window->showFromHotKey();
        break;
    }
}

void TraymateApp::quit() {
    // The order runs from tray to keys to lock; finished comes last so that everything is torn
    // down before it is emitted.
    m_tray->hide();
    m_services.hotKeys.unregisterHotKeys();
    m_hotKeysRegistered = false;
    m_guard.release();
    emit finished();
}

} // namespace traymate
