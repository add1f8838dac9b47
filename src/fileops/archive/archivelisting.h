#pragma once

#include "common/filenames.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <atomic>
#include <cstdint>
#include <vector>

// What an archive holds, read without unpacking it: names as their stored bytes and in the
// form shown, sizes, times and how each entry is stored.
namespace pw::fileops {

// How entry names that are not flagged or valid UTF-8 are read. Auto follows the rule for
// file names (GB18030 when it decodes cleanly, else the locale's code page).
enum class NameEncoding : std::uint8_t { Auto, Gbk, Big5, ShiftJis, Utf8 };
// "自动", "GBK", "Big5", "Shift_JIS", "UTF-8", in the order of the enum.
QStringList nameEncodingCaptions();

enum class EntryKind : std::uint8_t { File, Folder, SymLink, HardLink, Special };

// One entry, kept small: its texts live in the listing's pools.
struct ArchiveEntry {
    std::uint32_t rawOffset = 0; // name bytes in rawPool
    std::uint32_t rawLength = 0;
    std::uint32_t shownOffset = 0; // shown name in shownPool
    std::uint32_t shownLength = 0;
    std::uint32_t linkOffset = 0; // link target (shown form) in shownPool
    std::uint32_t linkLength = 0;
    std::int64_t size = -1;       // -1: not stored
    std::int64_t packedSize = -1; // -1: not known (solid and compressed-stream archives)
    std::int64_t modified = 0;    // seconds since the epoch, 0 when not stored
    std::uint16_t mode = 0;       // permission bits as stored
    EntryKind kind = EntryKind::File;
    std::uint8_t method = 0; // index into ArchiveListing::methods
    common::NameForm form = common::NameForm::Plain;
    bool encrypted = false;
};

class ArchiveListing {
public:
    std::vector<ArchiveEntry> entries; // in the archive's order
    QByteArray rawPool;
    QString shownPool;
    QStringList methods{QString()}; // 0: none known
    QString format;                 // libarchive's name of the format, such as "ZIP 2.0 (deflation)"
    // False when the archive could not be read to its end; stopReason then says where and why.
    bool complete = false;
    QString stopReason;

    QByteArrayView rawName(const ArchiveEntry& e) const {
        return QByteArrayView(rawPool).sliced(e.rawOffset, e.rawLength);
    }
    QStringView shownName(const ArchiveEntry& e) const {
        return QStringView(shownPool).sliced(e.shownOffset, e.shownLength);
    }
    QStringView linkTarget(const ArchiveEntry& e) const {
        return QStringView(shownPool).sliced(e.linkOffset, e.linkLength);
    }
    QString method(const ArchiveEntry& e) const { return methods.value(e.method); }
    // Bytes held for the entries, their names and the pools' spare room.
    std::size_t memoryUse() const;
};

// Bounds a listing never passes, whatever the archive claims.
constexpr std::int64_t kMaxNameBytes = std::int64_t(1) << 30;
constexpr std::size_t kMaxEntries = 5'000'000;

// Reads the archive's table of entries. A damaged or cut archive gives the entries read
// before the damage, with complete false and the reason. Unreadable files give no entries
// and the reason.
ArchiveListing listArchive(const QString& path, NameEncoding encoding = NameEncoding::Auto,
                           const std::atomic_bool* cancel = nullptr);

// The shown form of an entry name's bytes under the chosen encoding.
common::ShownName showEntryName(QByteArrayView bytes, NameEncoding encoding);

// An entry's path as folder parts, or why it may not be unpacked: an absolute path, a drive
// ("C:"), a ".." part, a NUL, a part or a path too long for the file system. "." and empty
// parts are dropped, and "\" separates parts as "/" does.
struct EntryPath {
    QStringList parts;
    QString refusal; // empty when the path is usable
};
EntryPath entryPath(QStringView shownName);

// Whether the file's name says it is an archive this reader opens.
bool looksLikeArchive(QStringView fileName);

} // namespace pw::fileops
