#pragma once

#include "core/mainwindowaccess.h"

#include <QMainWindow>

#include <functional>

class QAction;

namespace pw::core {
class AppSession;
class Shell;
class UserPrompts;
} // namespace pw::core

namespace pw::browser {

// The main window, frmMain. Its close request ends the program: whoever owns the run
// sets onCloseRequest to the shutdown.
class MainWindow : public QMainWindow, public core::MainWindowAccess {
    Q_OBJECT
public:
    MainWindow(core::AppSession& session, core::UserPrompts& prompts, core::Shell& shell,
               QWidget* parent = nullptr);

    QString currentFilePath() const override { return m_currentFile; }
    QPointF windowPositionTwips() const override;
    bool isWindowInFront() const override;

    void setCurrentFile(const QString& path) { m_currentFile = path; }

    std::function<void()> onCloseRequest;

    static QSize designedSize();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenus();
    void buildToolsMenu();
    void buildHelpMenu();
    void startCompanion(const QString& relativePath);
    void openInstalledDocument(const QString& relativePath);
    QAction* addAction(QMenu* menu, const char* objectName, const QString& text);

    core::AppSession& m_session;
    core::UserPrompts& m_prompts;
    core::Shell& m_shell;
    QString m_currentFile;
    QAction* m_windowInFront = nullptr;
    bool m_closing = false;
};

} // namespace pw::browser
