/*
 * Turns a folder tree into a map from each entry's relative path bytes to a line of its facts, so
 * tests can compare whole trees with one equality. treeSnapshot starts snapshotInto at the root
 * with an empty relative path. Each entry is recorded before a folder is recursed into, and lstat
 * means links are recorded, not followed.
 */
#pragma once

#include <QByteArray>
#include <QMap>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pw::testing {

// Every entry below a folder by the raw bytes of its relative path: its type and mode, and
// the content of a file, the target of a link, the modification time where keepTimes.
inline void snapshotInto(const QByteArray& root, const QByteArray& relative, bool keepTimes,
                         QMap<QByteArray, QByteArray>& out) {
    // An empty relative path stands for the root itself, so keys never begin with a slash.
    const QByteArray folder = relative.isEmpty() ? root : root + '/' + relative;
    DIR* d = ::opendir(folder.constData());
    if (!d)
        return;
    while (dirent* e = ::readdir(d)) {
        const QByteArray name(e->d_name);
        if (name == "." || name == "..")
            continue;
        const QByteArray rel = relative.isEmpty() ? name : relative + '/' + name;
        const QByteArray path = root + '/' + rel;
        struct stat st {};
        if (::lstat(path.constData(), &st) != 0)
            continue;
        QByteArray facts = "mode=" + QByteArray::number(st.st_mode, 8);
        // Folder times are never recorded, so a folder whose entries changed and were put back
        // still compares equal.
        if (keepTimes && !S_ISDIR(st.st_mode))
            facts += " mtime=" + QByteArray::number(qint64(st.st_mtim.tv_sec)) + '.' +
                     QByteArray::number(qint64(st.st_mtim.tv_nsec));
        if (S_ISLNK(st.st_mode)) {
            char target[4096];
            const ssize_t n = ::readlink(path.constData(), target, sizeof target);
            // readlink adds no terminator, so its returned length bounds the target; a failure
            // records an empty one.
            facts += " -> " + QByteArray(target, n > 0 ? int(n) : 0);
        } else if (S_ISREG(st.st_mode)) {
            const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
            QByteArray content(int(st.st_size), '\0');
            if (fd >= 0) {
                const ssize_t n = ::read(fd, content.data(), size_t(content.size()));
                content.truncate(n > 0 ? int(n) : 0);
                ::close(fd);
            }
            facts += " data=" + content;
        }
        out.insert(rel, facts);
        if (S_ISDIR(st.st_mode))
            snapshotInto(root, rel, keepTimes, out);
    }
    ::closedir(d);
}

inline QMap<QByteArray, QByteArray> treeSnapshot(const QByteArray& root, bool keepTimes = true) {
    QMap<QByteArray, QByteArray> out;
    snapshotInto(root, {}, keepTimes, out);
    return out;
}

} // namespace pw::testing
