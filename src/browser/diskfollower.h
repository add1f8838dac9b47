#pragma once

#include "core/platform/folderwatch.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>

namespace pw::browser {

// Turns what the system tells about the open folder and the current file into few re-reads:
// a burst of changes is read once it has settled, yet never later than kLatestMs after its
// first change; one read at a time, and never sooner after the last read than twice as long as
// that read took, so a huge folder that keeps changing leaves the machine most of its time.
class DiskFollower : public QObject {
    Q_OBJECT
public:
    static constexpr int kQuietMs = 60;
    static constexpr int kLatestMs = 400;
    static constexpr int kHeldRetryMs = 100;

    explicit DiskFollower(QObject* parent = nullptr);

    void setFolder(const QString& folder) { m_watch.setFolder(folder); }
    void setFile(const QString& path) { m_watch.setFile(path); }

    // True while the lists must keep still (a command is working on them); the read waits.
    std::function<bool()> held;
    // Reads the folder again, now or in the background; the reader calls readFinished() once
    // the lists show what it read (or it gave up). Changes meanwhile wait for the next read.
    std::function<void()> rereadFolder;
    void readFinished();
    // The current file's content changed.
    std::function<void()> fileChanged;

private:
    void changed(bool folder);
    void schedule();
    void due();

    platform::FolderWatch m_watch;
    QTimer m_timer;
    QElapsedTimer m_sinceFirstChange;
    QElapsedTimer m_sinceLastRead;
    QElapsedTimer m_readClock;
    bool m_reading = false;
    qint64 m_lastReadMs = 0;
    bool m_folderPending = false;
    bool m_filePending = false;
    bool m_heldRetry = false; // the timer waits to try again a read that was held
};

} // namespace pw::browser
