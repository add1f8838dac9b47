#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <vector>

namespace pw::browser {
class MainWindow;
}

namespace pw::app {

// The paths on the program's command line: each argument one path without its double quotes;
// file:// URIs become local paths, relative paths are taken from workingFolder. An unquoted
// path with blanks that reached the program as several words is still taken whole when only the
// whole names something.
QStringList commandLineTargets(const QStringList& arguments, const QString& workingFolder);
// What "trash:", "trash:/" and "trash:///" become: the address of the trash view.
QString trashAddress();

// The path itself when it is an existing folder, else the nearest existing folder above it.
QString nearestExistingFolder(const QString& path);

// Opens in the main window what another program named (command line, hand-over, FileManager1):
// a folder itself; a file's folder with that file and every other named file of the folder
// selected, the first one current. A path that does not exist writes the locate log line, opens
// the nearest existing folder above it and says so in the status line. The folders of the other
// paths go into the folder history before the first is opened, so the history still ends with
// the open folder.
void openOutsidePaths(browser::MainWindow& window, const QStringList& paths);

// Requests from other programs, carried out only when the program can take them: after
// start-up, and never under a modal window (a question of a running command must not find
// another folder open when it is answered). The caller has been answered already.
class OutsideRequests : public QObject {
    Q_OBJECT
public:
    explicit OutsideRequests(QObject* parent = nullptr);

    void post(std::function<void()> request);
    // Start-up has shown the main window: requests may run from now on.
    void setReady();
    int pending() const { return int(m_pending.size()); }
    // Tells whether something blocks the requests now; by default a modal window.
    std::function<bool()> blocked;

private:
    void runWhenFree();

    std::vector<std::function<void()>> m_pending;
    bool m_ready = false;
    QTimer m_retry;
};

} // namespace pw::app
