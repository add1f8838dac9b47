#pragma once

#include <QMainWindow>
#include <QString>

class QPushButton;

namespace traymate {

class OpticalDrive;
class Prompter;
class Shell;

// frmMain: the two drive buttons and the menus. Closing asks whether to quit;
// minimising hides the window.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    MainWindow(OpticalDrive& drive, Prompter& prompter, Shell& shell, QString programDir,
               QWidget* parent = nullptr);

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
    Prompter& m_prompter;
    Shell& m_shell;
    QString m_programDir;
    bool m_placed = false;
    bool m_asking = false;
};

} // namespace traymate
