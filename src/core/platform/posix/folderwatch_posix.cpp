/*
 * Watches one folder and one file through a single inotify descriptor. setFolder and setFile each
 * swap their own watch, and readEvents drains the queue into at most one folderChanged and one
 * fileChanged per call, then mutes the notifier briefly so a burst of changes comes in few
 * batches. A watch whose target is deleted or moved is dropped and its id set to -1, so the next
 * set call with the same path adds it anew.
 */
#include "core/platform/folderwatch.h"

#include "common/filenames.h"

#include <QSocketNotifier>
#include <QTimer>

#include <sys/inotify.h>
#include <unistd.h>

namespace pw::platform {

namespace {

// The lists show names and the hidden state: a file written inside the folder changes neither.
constexpr uint32_t kFolderEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB |
                                   IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
constexpr uint32_t kFileEvents = IN_CLOSE_WRITE | IN_MODIFY | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;
// After a batch is told, the next is read this much later: a copy of thousands of files into
// the folder would otherwise wake the window for every few of them.
constexpr int kPauseMs = 20;

} // namespace

FolderWatch::FolderWatch(QObject* parent) : QObject(parent) {
    // Non-blocking so the read loop in readEvents ends once the queue is empty; on failure the
    // object never signals and the setters only record paths.
    m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd < 0)
        return;
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &FolderWatch::readEvents);
}

FolderWatch::~FolderWatch() {
    if (m_fd >= 0)
        ::close(m_fd);
}

void FolderWatch::setFolder(const QString& folder) {
    if (folder == m_folder && m_folderWatch >= 0)
        return;
    m_folder = folder;
    if (m_fd < 0)
        return;
    // inotify gives the same id for one inode watched twice, as when the file is the folder; that
    // shared watch stays for the other.
    if (m_folderWatch >= 0 && m_folderWatch != m_fileWatch)
        ::inotify_rm_watch(m_fd, m_folderWatch);
    m_folderWatch = folder.isEmpty()
                        ? -1
                        : ::inotify_add_watch(m_fd, common::bytesFromName(folder).constData(), kFolderEvents);
}

void FolderWatch::setFile(const QString& path) {
    if (path == m_file && m_fileWatch >= 0)
        return;
    m_file = path;
    if (m_fd < 0)
        return;
    if (m_fileWatch >= 0 && m_fileWatch != m_folderWatch)
        ::inotify_rm_watch(m_fd, m_fileWatch);
    m_fileWatch =
        path.isEmpty() ? -1 : ::inotify_add_watch(m_fd, common::bytesFromName(path).constData(), kFileEvents);
}

void FolderWatch::readEvents() {
    bool folder = false;
    bool file = false;
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        const ssize_t length = ::read(m_fd, buffer, sizeof buffer);
        if (length <= 0)
            break;
        for (ssize_t at = 0; at < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            if (event->mask & IN_Q_OVERFLOW) {
                folder = file = true;
            } else if (event->wd == m_folderWatch && m_folderWatch >= 0) {
                folder = true;
                // IN_MOVE_SELF leaves the watch on the moved inode, so it is removed here; after a
                // delete the kernel drops it itself.
                if (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) {
                    // Gone from its path: the next setFolder watches whatever is there then.
                    if (event->mask & IN_MOVE_SELF)
                        ::inotify_rm_watch(m_fd, m_folderWatch);
                    m_folderWatch = -1;
                }
            } else if (event->wd == m_fileWatch && m_fileWatch >= 0) {
                file = true;
                if (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) {
                    if (event->mask & IN_MOVE_SELF)
                        ::inotify_rm_watch(m_fd, m_fileWatch);
                    m_fileWatch = -1;
                }
            }
            // Each event is its header plus len bytes of name.
            at += ssize_t(sizeof(inotify_event)) + event->len;
        }
    }
    if (folder || file) {
        // Events that come meanwhile wait in the kernel queue and arrive as one batch after 20 ms.
        m_notifier->setEnabled(false);
        QTimer::singleShot(kPauseMs, this, [this] { m_notifier->setEnabled(true); });
    }
    if (folder)
        emit folderChanged();
    if (file)
        emit fileChanged();
}

} // namespace pw::platform
