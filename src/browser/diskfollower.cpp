/*
 * Turns the watch's folder and file signals into pending flags and one single-shot timer. When the
 * timer fires while held, it starts again; otherwise a waiting folder change starts one read
 * through rereadFolder, and a file change calls fileChanged. The reader calls readFinished(),
 * which records how long the read took and schedules again if changes arrived meanwhile.
 */
#include "diskfollower.h"

#include <algorithm>
#include <utility>

namespace pw::browser {

DiskFollower::DiskFollower(QObject* parent) : QObject(parent) {
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &DiskFollower::due);
    connect(&m_watch, &platform::FolderWatch::folderChanged, this, [this] { changed(true); });
    connect(&m_watch, &platform::FolderWatch::fileChanged, this, [this] { changed(false); });
}

void DiskFollower::changed(bool folder) {
    if (!m_folderPending && !m_filePending)
        m_sinceFirstChange.start();
    (folder ? m_folderPending : m_filePending) = true;
    schedule();
}

void DiskFollower::schedule() {
    // While held, the retry already waiting reads whatever changed meanwhile.
    if (m_heldRetry && m_timer.isActive())
        return;
    // A change 350 ms after the first change of its burst waits min(60, 400 - 350) = 50 ms. Once
    // 400 ms have passed, the delay is 0.
    qint64 delay = std::min<qint64>(kQuietMs, std::max<qint64>(0, kLatestMs - m_sinceFirstChange.elapsed()));
    if (m_folderPending && m_sinceLastRead.isValid())
        delay = std::max(delay, 2 * m_lastReadMs - m_sinceLastRead.elapsed());
    m_timer.start(int(std::max<qint64>(0, delay)));
}

void DiskFollower::due() {
    m_heldRetry = held && held();
    if (m_heldRetry) {
        m_timer.start(kHeldRetryMs);
        return;
    }
    // The file flag is cleared even when the folder read cannot start, so a file change is
    // reported once per firing.
    const bool file = std::exchange(m_filePending, false);
    if (m_folderPending && !m_reading && rereadFolder) {
        m_folderPending = false;
        m_reading = true;
        m_readClock.start();
        rereadFolder();
    }
    if (file && fileChanged)
        fileChanged();
}

void DiskFollower::readFinished() {
    if (!m_reading)
        return;
    m_reading = false;
    m_lastReadMs = m_readClock.elapsed();
    m_sinceLastRead.start();
    if (m_folderPending || m_filePending)
        schedule();
}

} // namespace pw::browser
