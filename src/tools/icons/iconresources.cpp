/*
 * Reads icon groups out of portable executables, 16-bit NE executables and icon libraries, and
 * .ico files, and writes a group back out as .ico bytes. IconFile::open checks that the path is a
 * regular file, then hands it to one parser after another, each on a fresh object whose file
 * prepare opened and sized. parse() walks the headers, records where groups and icons lie and sets
 * m_groupCount; group(index) later reads one group's directory on demand and attaches each image's
 * bytes. Every read goes through readAt, which clamps to the file's size, and sizes taken from the
 * file are also bounded by the limits here. bestImageIndex picks one image of a group by width and
 * depth.
 */
#include "tools/icons/iconresources.h"

#include "common/filenames.h"
#include "core/platform/entryfacts.h"
#include "core/platform/storedfile.h"

#include <QFileInfo>
#include <QtEndian>

#include <algorithm>

namespace pw::tools {

namespace {

// No real icon image comes near these; anything larger is damage.
constexpr qint64 kLargestImage = 16 * 1024 * 1024;
// Largest group directory: a 6-byte header plus 65535 entries (the count is 16-bit) of 14 bytes, 6
// + 917490 = 917496 bytes.
constexpr qint64 kLargestGroup = 6 + 14 * 0xFFFF;

// Little-endian reads that give 0 when the field lies even partly outside the bytes, so a short
// read yields zero values instead of reading past the array.
quint16 u16(const QByteArray& bytes, qsizetype at) {
    if (at < 0 || at + 2 > bytes.size())
        return 0;
    return quint16(quint8(bytes.at(at)) | quint8(bytes.at(at + 1)) << 8);
}

quint32 u32(const QByteArray& bytes, qsizetype at) {
    if (at < 0 || at + 4 > bytes.size())
        return 0;
    return quint32(u16(bytes, at)) | quint32(u16(bytes, at + 2)) << 16;
}

// image holds the header fields only; bytes is the size the directory states, and id names the
// icon resource holding the image.
struct GroupEntry {
    IconImage image; // without data
    quint32 bytes = 0;
    quint16 id = 0;
};

// The directory of an icon group resource.
QList<GroupEntry> groupEntries(const QByteArray& data) {
    QList<GroupEntry> entries;
    // Reserved word 0 and type 1 are required; anything else yields no entries.
    if (data.size() < 6 || u16(data, 0) != 0 || u16(data, 2) != 1)
        return entries;
    const int count = u16(data, 4);
    // Entries are 14 bytes each, with the byte at +3 skipped and the icon id at +12; the stated
    // count is cut short where the data ends.
    for (int i = 0; i < count && 6 + (i + 1) * 14 <= data.size(); ++i) {
        const qsizetype at = 6 + qsizetype(i) * 14;
        GroupEntry entry;
        entry.image.width = quint8(data.at(at));
        entry.image.height = quint8(data.at(at + 1));
        entry.image.colorCount = quint8(data.at(at + 2));
        entry.image.planes = u16(data, at + 4);
        entry.image.bitCount = u16(data, at + 6);
        entry.bytes = u32(data, at + 8);
        entry.id = u16(data, at + 12);
        entries.append(entry);
    }
    return entries;
}

// Portable executables: the resource tree's icon groups (type 14) and icons (type 3).
class PeIconFile : public IconFile {
public:
    explicit PeIconFile(const QString& path) : IconFile(path) {}

    // Follows the word at 0x3C to the PE signature, then reads the section count and optional
    // header size from the file header. The optional header's magic locates the data directories:
    // 0x10B (32-bit) puts the directory count at 92 and the directories at 96, 0x20B at 108 and
    // 112, each past the 24 bytes of signature and file header. Directory 2 is the resource table,
    // so at least three directories are needed.
    bool parse() {
        const QByteArray dos = readAt(0, 64);
        if (dos.size() < 64 || !dos.startsWith("MZ"))
            return false;
        const qint64 pe = u32(dos, 0x3C);
        const QByteArray headers = readAt(pe, 24 + 240);
        if (headers.size() < 24 + 96 || !headers.startsWith(QByteArray("PE\0\0", 4)))
            return false;
        // The cap also bounds the section table read below to 96 * 40 bytes.
        const int sections = std::min<int>(u16(headers, 6), 96);
        const qint64 optionalSize = u16(headers, 20);
        const quint16 magic = u16(headers, 24);
        qsizetype directories;
        qsizetype directoryCount;
        if (magic == 0x10B) {
            directoryCount = 24 + 92;
            directories = 24 + 96;
        } else if (magic == 0x20B) {
            directoryCount = 24 + 108;
            directories = 24 + 112;
        } else {
            return false;
        }
        if (u32(headers, directoryCount) < 3)
            return false;
        const quint32 resourceRva = u32(headers, directories + 2 * 8);
        if (resourceRva == 0)
            return false;
        // Section entries are 40 bytes: virtual size at 8, address at 12, raw size at 16, raw
        // offset at 20. The larger of the two sizes is taken as the section's extent.
        const QByteArray table = readAt(pe + 24 + optionalSize, qint64(sections) * 40);
        for (int i = 0; i + 1 <= sections && (i + 1) * 40 <= table.size(); ++i) {
            const qsizetype at = qsizetype(i) * 40;
            m_sections.append({u32(table, at + 12), std::max(u32(table, at + 8), u32(table, at + 16)),
                               u32(table, at + 20)});
        }
        const std::optional<qint64> root = fileOffset(resourceRva);
        if (!root)
            return false;
        m_root = *root;
        // At the root, a name with the high bit set is a string name and a target without it is a
        // data entry; neither can lead to a numbered type directory. Only the first directory of
        // type 14 and the first of type 3 are taken.
        for (const auto& [name, target] : directory(0)) {
            if ((name & 0x80000000u) || !(target & 0x80000000u))
                continue;
            if (name == 14 && m_groups.isEmpty())
                m_groups = directory(target & 0x7FFFFFFFu);
            else if (name == 3 && m_icons.isEmpty())
                m_icons = directory(target & 0x7FFFFFFFu);
        }
        m_groupCount = m_groups.size();
        return true;
    }

    // For each directory entry, finds the icon with the same numeric id and takes its data.
    // Entries with no such icon or no readable data are left out, and a group left with no images
    // gives nullopt.
    std::optional<IconGroup> group(int index) override {
        if (index < 0 || index >= m_groups.size())
            return std::nullopt;
        const QByteArray directoryBytes = resourceData(m_groups.at(index).second, kLargestGroup);
        IconGroup group;
        for (const GroupEntry& entry : groupEntries(directoryBytes)) {
            const auto icon = std::find_if(m_icons.cbegin(), m_icons.cend(), [&](const auto& e) {
                return !(e.first & 0x80000000u) && e.first == entry.id;
            });
            if (icon == m_icons.cend())
                continue;
            IconImage image = entry.image;
            image.data = resourceData(icon->second, kLargestImage);
            if (!image.data.isEmpty())
                group.images.append(image);
        }
        if (group.images.isEmpty())
            return std::nullopt;
        return group;
    }

private:
    struct Section {
        quint32 address;
        quint32 size;
        quint32 rawOffset;
    };

    // Maps an address to a file offset through the section that contains it. Example: a section at
    // 0x3000 with raw offset 0x400 maps 0x3010 to 0x410. Addresses in no section, or offsets at or
    // past the file's end, give nullopt.
    std::optional<qint64> fileOffset(quint32 rva) const {
        for (const Section& section : m_sections) {
            if (rva >= section.address && qint64(rva) < qint64(section.address) + section.size) {
                const qint64 offset = qint64(rva) - section.address + section.rawOffset;
                if (offset < m_size)
                    return offset;
            }
        }
        return std::nullopt;
    }

    // The entries of a resource directory at an offset from the tree's root. The counts are
    // trusted only as far as the file has bytes for them.
    QList<std::pair<quint32, quint32>> directory(quint32 offset) {
        QList<std::pair<quint32, quint32>> entries;
        const QByteArray header = readAt(m_root + offset, 16);
        if (header.size() < 16)
            return entries;
        // Named and numbered entries follow the 16-byte header together, 8 bytes each: name, then
        // target.
        const qint64 count = qint64(u16(header, 12)) + u16(header, 14);
        const QByteArray bytes = readAt(m_root + offset + 16, count * 8);
        for (qsizetype at = 0; at + 8 <= bytes.size(); at += 8)
            entries.append({u32(bytes, at), u32(bytes, at + 4)});
        return entries;
    }

    // The data of a name entry: its first language's data entry.
    QByteArray resourceData(quint32 nameTarget, qint64 largest) {
        // The name entry must point to a subdirectory, the languages, whose first entry must be a
        // data entry; that entry's 16 bytes hold the data's address at 0 and its size at 4.
        if (!(nameTarget & 0x80000000u))
            return {};
        const QList<std::pair<quint32, quint32>> languages = directory(nameTarget & 0x7FFFFFFFu);
        if (languages.isEmpty() || (languages.first().second & 0x80000000u))
            return {};
        const QByteArray entry = readAt(m_root + languages.first().second, 16);
        if (entry.size() < 16)
            return {};
        const quint32 size = u32(entry, 4);
        const std::optional<qint64> at = fileOffset(u32(entry, 0));
        // A size of 0, a size over the limit, or data the file can't supply in full all give an
        // empty array, which callers treat as no image.
        if (!at || size == 0 || size > largest)
            return {};
        const QByteArray data = readAt(*at, size);
        return data.size() == qsizetype(size) ? data : QByteArray();
    }

    QList<Section> m_sections;
    qint64 m_root = 0;
    QList<std::pair<quint32, quint32>> m_groups;
    QList<std::pair<quint32, quint32>> m_icons;
};

// 16-bit executables and icon libraries: the resource table of the NE header.
class NeIconFile : public IconFile {
public:
    explicit NeIconFile(const QString& path) : IconFile(path) {}

    // The resource table sits at the NE header's offset plus the word at 0x24. It opens with an
    // alignment shift, then 8-byte type blocks (type id, count), each followed by count 12-byte
    // entries (offset, length, id at +6). Offsets and lengths are in units of 1 << shift bytes:
    // with shift 4, offset 0x0120 puts the resource at 0x1200.
    bool parse() {
        const QByteArray dos = readAt(0, 64);
        if (dos.size() < 64 || !dos.startsWith("MZ"))
            return false;
        const qint64 ne = u32(dos, 0x3C);
        const QByteArray header = readAt(ne, 64);
        if (header.size() < 64 || !header.startsWith("NE"))
            return false;
        qint64 at = ne + u16(header, 0x24);
        const int shift = u16(readAt(at, 2), 0);
        // A shift above 20 is taken as damage and the file is rejected.
        if (shift > 20)
            return false;
        at += 2;
        // Every type block moves forward, so a damaged table ends at the end of the file.
        while (at < m_size) {
            const QByteArray type = readAt(at, 8);
            const quint16 typeId = u16(type, 0);
            if (type.size() < 8 || typeId == 0)
                break;
            const int count = u16(type, 2);
            const QByteArray names = readAt(at + 8, qint64(count) * 12);
            for (qsizetype n = 0; n + 12 <= names.size(); n += 12) {
                const Resource resource{u16(names, n + 6), qint64(u16(names, n)) << shift,
                                        qint64(u16(names, n + 2)) << shift};
                // 0x800E and 0x8003 are the group icon (14) and icon (3) types with the high bit
                // set; other types are not kept, but their entries are still stepped over.
                if (typeId == 0x800E)
                    m_groups.append(resource);
                else if (typeId == 0x8003)
                    m_icons.append(resource);
            }
            at += 8 + qint64(count) * 12;
        }
        m_groupCount = m_groups.size();
        return true;
    }

    // Reads the group directory from the table's extent, capped at kLargestGroup, and attaches
    // each matching icon's bytes; icons that are missing, empty or over kLargestImage are skipped.
    std::optional<IconGroup> group(int index) override {
        if (index < 0 || index >= m_groups.size())
            return std::nullopt;
        const Resource& resource = m_groups.at(index);
        IconGroup group;
        for (const GroupEntry& entry :
             groupEntries(readAt(resource.offset, std::min(resource.length, kLargestGroup)))) {
            const auto icon = std::find_if(m_icons.cbegin(), m_icons.cend(), [&](const Resource& r) {
                return (r.id & 0x8000) && (r.id & 0x7FFF) == entry.id;
            });
            if (icon == m_icons.cend() || icon->length > kLargestImage || icon->length == 0)
                continue;
            IconImage image = entry.image;
            // The table gives lengths in alignment units; the entry's byte count is exact.
            const qint64 length =
                entry.bytes != 0 && entry.bytes <= icon->length ? entry.bytes : icon->length;
            image.data = readAt(icon->offset, length);
            // Example: with shift 4 the table can give 816 bytes for an image whose entry states
            // 808; 808 bytes are read, and the image is kept only if all of them arrive.
            if (image.data.size() == length)
                group.images.append(image);
        }
        if (group.images.isEmpty())
            return std::nullopt;
        return group;
    }

private:
    struct Resource {
        quint16 id;
        qint64 offset;
        qint64 length;
    };
    QList<Resource> m_groups;
    QList<Resource> m_icons;
};

// An .ico file: one icon.
class IcoIconFile : public IconFile {
public:
    explicit IcoIconFile(const QString& path) : IconFile(path) {}

    // Requires reserved word 0, type 1 and a nonzero count. A file whose entries yield no image
    // still parses, with m_groupCount 0, so open returns it rather than nullptr.
    bool parse() {
        const QByteArray header = readAt(0, 6);
        if (header.size() < 6 || u16(header, 0) != 0 || u16(header, 2) != 1 || u16(header, 4) == 0)
            return false;
        m_groupCount = group(0) ? 1 : 0;
        return true;
    }

    std::optional<IconGroup> group(int index) override {
        if (index != 0)
            return std::nullopt;
        // The header is read again so group(0) stands on its own. Entries are 16 bytes, with the
        // image size at +8 and its absolute file offset at +12.
        const int count = u16(readAt(0, 6), 4);
        const QByteArray entries = readAt(6, qint64(count) * 16);
        IconGroup group;
        for (qsizetype at = 0; at + 16 <= entries.size(); at += 16) {
            IconImage image;
            image.width = quint8(entries.at(at));
            image.height = quint8(entries.at(at + 1));
            image.colorCount = quint8(entries.at(at + 2));
            image.planes = u16(entries, at + 4);
            image.bitCount = u16(entries, at + 6);
            const quint32 bytes = u32(entries, at + 8);
            if (bytes == 0 || bytes > kLargestImage)
                continue;
            image.data = readAt(u32(entries, at + 12), bytes);
            if (image.data.size() == qsizetype(bytes))
                group.images.append(image);
        }
        if (group.images.isEmpty())
            return std::nullopt;
        return group;
    }
};

} // namespace

// Gives an empty array for a negative offset, a size of 0 or less, an offset at or past the end,
// or a failed seek, and clamps the size to what the file has; callers compare the length they get
// with what they asked for to spot truncation.
QByteArray IconFile::readAt(qint64 offset, qint64 size) {
    if (offset < 0 || size <= 0 || offset >= m_size)
        return {};
    size = std::min(size, m_size - offset);
    if (!m_file.seek(offset))
        return {};
    return m_file.read(size);
}

// With a suffix other than ico or cur, the PE parser is tried, then NE, then .ico; ico and cur go
// straight to .ico. Each attempt opens the file anew on a fresh object. nullptr means the path is
// not a regular file or no parser accepted it.
std::unique_ptr<IconFile> IconFile::open(const QString& path) {
    // A FIFO or a device would block or never end.
    const std::optional<platform::EntryFacts> facts = platform::entryFacts(path, platform::FollowLinks::Yes);
    if (!facts || !facts->isFile())
        return nullptr;
    const auto prepare = [&](IconFile& file) {
        if (!platform::openRegularFile(file.m_file))
            return false;
        file.m_size = file.m_file.size();
        return true;
    };
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix != QLatin1String("ico") && suffix != QLatin1String("cur")) {
        auto pe = std::make_unique<PeIconFile>(path);
        if (prepare(*pe) && pe->parse())
            return pe;
        auto ne = std::make_unique<NeIconFile>(path);
        if (prepare(*ne) && ne->parse())
            return ne;
    }
    auto ico = std::make_unique<IcoIconFile>(path);
    if (prepare(*ico) && ico->parse())
        return ico;
    return nullptr;
}

// Builds an .ico: a 6-byte header, one 16-byte entry per image with reserved byte 0, then the
// image data in the same order. Offsets start after the directory; two images of 40 and 100 bytes
// get offsets 38 and 78, 178 bytes in all. Groups with more than 65535 images are cut to 65535.
QByteArray icoFileBytes(const IconGroup& group) {
    QByteArray out;
    const auto put16 = [&out](quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        out.append(b, 2);
    };
    const auto put32 = [&out](quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        out.append(b, 4);
    };
    const int count = int(std::min<qsizetype>(group.images.size(), 0xFFFF));
    put16(0);
    put16(1);
    put16(quint16(count));
    quint32 offset = 6 + 16 * quint32(count);
    for (int i = 0; i < count; ++i) {
        const IconImage& image = group.images.at(i);
        out.append(char(image.width));
        out.append(char(image.height));
        out.append(char(image.colorCount));
        out.append('\0');
        put16(image.planes);
        put16(image.bitCount);
        put32(quint32(image.data.size()));
        put32(offset);
        offset += quint32(image.data.size());
    }
    for (int i = 0; i < count; ++i)
        out += group.images.at(i).data;
    return out;
}

// Picks the image whose width (0 read as 256) is nearest to size, breaking ties by higher bitCount
// and then by lower index; height is ignored, and -1 means the group has no images. Example: for
// size 40, widths 32 at 8 bits and 48 at 32 bits are both 8 away, so the 48 wins.
int bestImageIndex(const IconGroup& group, int size) {
    int best = -1;
    int bestDistance = 0;
    int bestDepth = 0;
    for (int i = 0; i < group.images.size(); ++i) {
        const IconImage& image = group.images.at(i);
        const int width = image.width == 0 ? 256 : image.width;
        const int distance = std::abs(width - size);
        const int depth = image.bitCount;
        if (best < 0 || distance < bestDistance || (distance == bestDistance && depth > bestDepth)) {
            best = i;
            bestDistance = distance;
            bestDepth = depth;
        }
    }
    return best;
}

} // namespace pw::tools
