#pragma once

#include "common/instanceguard.h"

#include <QObject>
#include <QString>

#include <memory>

class QSystemTrayIcon;

namespace pw::common {
class Shell;
class UserPrompts;
} // namespace pw::common

namespace traymate {

class HotKeyRegistrar;
class MainWindow;
class OpticalDrive;
struct HotKeyEvent;

// The running program: instance check, tray icon, hot keys and the hidden
// main window, and their teardown when the user quits.
class TraymateApp : public QObject {
    Q_OBJECT

public:
    struct Services {
        OpticalDrive& drive;
        pw::common::UserPrompts& prompts;
        pw::common::Shell& shell;
        HotKeyRegistrar& hotKeys;
    };

    TraymateApp(const Services& services, QString programDir, const QString& lockPath,
                QObject* parent = nullptr);
    ~TraymateApp() override;

    // False when another instance runs; the user has been told so and this
    // instance should end.
    bool start();

    MainWindow* window() const;
    QSystemTrayIcon* trayIcon() const;

    static QString toolTipText();
    static QString balloonText();

signals:
    // Everything is torn down; the process may end.
    void finished();

private:
    void handleHotKey(const HotKeyEvent& event);
    void quit();

    Services m_services;
    QString m_programDir;
    pw::common::InstanceGuard m_guard;
    std::unique_ptr<MainWindow> m_window;
    QSystemTrayIcon* m_tray = nullptr;
    bool m_hotKeysRegistered = false;
};

} // namespace traymate
