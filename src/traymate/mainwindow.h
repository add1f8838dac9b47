#pragma once

#include <QMainWindow>
#include <QString>

class QPushButton;

namespace pw::common {
class Shell;
class UserPrompts;
} // namespace pw::common

namespace traymate {

class OpticalDrive;

// frmMain: the two drive buttons and the menus. Closing asks whether to quit;
// minimising hides the window.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    MainWindow(OpticalDrive& drive, pw::common::UserPrompts& prompts, pw::common::Shell& shell,
               QString programDir, QWidget* parent = nullptr);

    // Brought up by the hot key, never minimised.
    void showFromHotKey();

signals:
    // The user answered OK to the close question.
    void quitRequested();

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void about();
    void openReadme();
    void openBlog();

    OpticalDrive& m_drive;
    pw::common::UserPrompts& m_prompts;
    pw::common::Shell& m_shell;
    QString m_programDir;
    bool m_placed = false;
    bool m_asking = false;
};

} // namespace traymate
