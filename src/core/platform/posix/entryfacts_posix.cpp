/*
 * Reads one entry's stat facts, following a final link or not, and compares two entries by those
 * facts.
 */
#include "core/platform/entryfacts.h"

#include "common/filenames.h"

#include <cerrno>
#include <sys/stat.h>

namespace pw::platform {

std::optional<EntryFacts> entryFacts(const QString& path, FollowLinks follow, int* error) {
    const QByteArray native = common::bytesFromName(path);
    struct stat st {};
    const int r =
        follow == FollowLinks::Yes ? ::stat(native.constData(), &st) : ::lstat(native.constData(), &st);
    if (r != 0) {
        if (error)
            *error = errno;
        return std::nullopt;
    }
    EntryFacts facts;
    // Pipes, devices and sockets keep whatever kind facts was made with.
    if (S_ISREG(st.st_mode))
        facts.kind = EntryFacts::Kind::File;
    else if (S_ISDIR(st.st_mode))
        facts.kind = EntryFacts::Kind::Folder;
    else if (S_ISLNK(st.st_mode))
        facts.kind = EntryFacts::Kind::Link;
    facts.device = quint64(st.st_dev);
    facts.inode = quint64(st.st_ino);
    // 07777 keeps the permission, setuid, setgid and sticky bits and drops the type bits.
    facts.permissions = unsigned(st.st_mode & 07777);
    facts.size = qint64(st.st_size);
    facts.owner = unsigned(st.st_uid);
    facts.group = unsigned(st.st_gid);
    return facts;
}

bool sameEntry(const QString& a, const QString& b, FollowLinks follow) {
    // A path that cannot be read makes the answer false; the second is looked at only when the
    // first exists.
    const std::optional<EntryFacts> first = entryFacts(a, follow);
    if (!first)
        return false;
    const std::optional<EntryFacts> second = entryFacts(b, follow);
    return second && first->sameEntryAs(*second);
}

} // namespace pw::platform
