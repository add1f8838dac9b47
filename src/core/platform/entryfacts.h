#pragma once

#include <QString>

#include <optional>

// What the system keeps about one name, for code that must tell a link from what it points
// to, or two names of one file apart, without the Windows-style view of FileSystem.
namespace pw::platform {

enum class FollowLinks { No, Yes };

struct EntryFacts {
    enum class Kind { File, Folder, Link, Other };
    Kind kind = Kind::Other; // Other: a FIFO, a socket or a device
    quint64 device = 0;
    quint64 inode = 0;
    unsigned permissions = 0; // the mode's permission bits, 07777
    qint64 size = 0;
    unsigned owner = 0; // user and group numbers
    unsigned group = 0;

    bool isFile() const { return kind == Kind::File; }
    bool isFolder() const { return kind == Kind::Folder; }
    bool isLink() const { return kind == Kind::Link; }
    bool ownerMayWrite() const { return permissions & 0200; }
    // The same file under two names (or twice the same name).
    bool sameEntryAs(const EntryFacts& other) const { return device == other.device && inode == other.inode; }
};

// The facts of the name itself (FollowLinks::No) or of what a link leads to. Empty when the
// name cannot be read; *error then holds the errno value.
std::optional<EntryFacts> entryFacts(const QString& path, FollowLinks follow = FollowLinks::No,
                                     int* error = nullptr);

// Whether both names can be read and lead to one file (links followed as given).
bool sameEntry(const QString& a, const QString& b, FollowLinks follow = FollowLinks::No);

} // namespace pw::platform
