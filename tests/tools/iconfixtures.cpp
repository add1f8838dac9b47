/*
 * Builds icon containers byte by byte in memory: single 32-bit DIB images, PE32 or PE32+ files and
 * NE files whose resources hold icon groups, and .ico files. peFile and neFile both split the
 * groups into one flat list of images, numbered from 1 in order, plus one group directory per
 * group that refers to those numbers. Each group's ids therefore continue from the previous
 * group's. The little-endian helpers either append fields or patch them in a buffer allocated up
 * front, and sizeOf reads a DIB's width back to fill the size bytes of directory entries.
 */
#include "iconfixtures.h"

#include <QtEndian>

namespace pw::testing {

namespace {

void put16(QByteArray& out, quint16 v) {
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}
void put32(QByteArray& out, quint32 v) {
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}
void set16(QByteArray& out, qsizetype at, quint16 v) {
    qToLittleEndian(v, out.data() + at);
}
void set32(QByteArray& out, qsizetype at, quint32 v) {
    qToLittleEndian(v, out.data() + at);
}

// The width is the 32-bit field at offset 4 of the 40-byte header that dibIcon writes.
int sizeOf(const QByteArray& dib) {
    return qFromLittleEndian<qint32>(dib.constData() + 4);
}

// The group directory as resources store it: ids count from firstId.
QByteArray groupDirectory(const IconImages& images, int firstId) {
    // The directory is a six-byte header (0, type 1, count) followed by 14-byte entries. Each
    // entry ends in a 16-bit resource id where an .ico entry has a 32-bit file offset, so a
    // one-image group takes 20 bytes.
    QByteArray out;
    put16(out, 0);
    put16(out, 1);
    put16(out, quint16(images.size()));
    for (int i = 0; i < images.size(); ++i) {
        const int size = sizeOf(images.at(i));
        // Width and height bytes come from the DIB width; the colour count and reserved byte are
        // zero, with 1 plane and 32 bits per pixel.
        out.append(char(size));
        out.append(char(size));
        out.append('\0');
        out.append('\0');
        put16(out, 1);
        put16(out, 32);
        put32(out, quint32(images.at(i).size()));
        put16(out, quint16(firstId + i));
    }
    return out;
}

} // namespace

QByteArray dibIcon(int size, QRgb colour) {
    QByteArray out;
    put32(out, 40);
    put32(out, quint32(size));
    // The height is twice the size because the colour rows and the AND mask rows share one header.
    put32(out, quint32(size * 2));
    put16(out, 1);
    put16(out, 32);
    put32(out, 0);
    // The image size counts only the 4-byte colour pixels: size × size × 4, which is 1024 for size
    // 16.
    put32(out, quint32(size * size * 4));
    put32(out, 0);
    put32(out, 0);
    put32(out, 0);
    put32(out, 0);
    // Pixels are stored as blue, green, red, alpha, keeping the alpha of the colour argument.
    for (int i = 0; i < size * size; ++i) {
        out.append(char(qBlue(colour)));
        out.append(char(qGreen(colour)));
        out.append(char(qRed(colour)));
        out.append(char(qAlpha(colour)));
    }
    // Mask rows use 1 bit per pixel, padded to 32 bits. For 16 pixels that is (16 + 31) / 32 × 4 =
    // 4 bytes a row and 64 in all, so a 16-pixel image takes 40 + 1024 + 64 = 1128 bytes. The mask
    // is all zero.
    const int maskRow = ((size + 31) / 32) * 4;
    out.append(QByteArray(maskRow * size, '\0'));
    return out;
}

QList<IconImages> iconGroups(int n) {
    QList<IconImages> groups;
    for (int i = 0; i < n; ++i)
        groups.append({dibIcon(16, qRgba(255, (i * 37) % 256, (i * 91) % 256, 255))});
    return groups;
}

QByteArray peFile(const QList<IconImages>& groups, bool pe64, qint64 paddingPerIcon) {
    QList<QByteArray> icons;
    QList<QByteArray> directories;
    int nextId = 1;
    // Ids run on across groups: groups of 1 and 2 images get id 1, then ids 2 and 3.
    for (const IconImages& group : groups) {
        directories.append(groupDirectory(group, nextId));
        icons += group;
        nextId += int(group.size());
    }
    const quint32 base = 0x1000;
    // Tree: root, two type directories, one language directory per resource, data entries.
    const int resources = int(icons.size() + directories.size());
    // Offsets within the section, worked for three one-image groups: root at 0, icon type
    // directory at 32, group type directory at 32 + 16 + 24 = 72, language directories at 72 + 16
    // + 24 = 112, data entries at 112 + 24 × 6 = 256, and the data itself from 256 + 16 × 6 = 352.
    const quint32 rootSize = 16 + 2 * 8;
    const quint32 iconDir = rootSize;
    const quint32 groupDir = iconDir + 16 + 8 * quint32(icons.size());
    const quint32 languageDirs = groupDir + 16 + 8 * quint32(directories.size());
    const quint32 dataEntries = languageDirs + 24 * quint32(resources);
    quint32 dataAt = dataEntries + 16 * quint32(resources);

    QByteArray tree;
    // Each directory header is 16 bytes, with the named-entry count zero and the id-entry count
    // last, at offset 14. Each entry after the header is 8 bytes.
    auto dirHeader = [&tree](int ids) {
        put32(tree, 0);
        put32(tree, 0);
        put16(tree, 4);
        put16(tree, 0);
        put16(tree, 0);
        put16(tree, quint16(ids));
    };
    dirHeader(2);
    // The root has two id entries: 3 points at the directory of icon images and 14 at the
    // directory of groups. The high bit marks an offset to another directory rather than to a data
    // entry.
    put32(tree, 3);
    put32(tree, 0x80000000u | iconDir);
    put32(tree, 14);
    put32(tree, 0x80000000u | groupDir);
    dirHeader(int(icons.size()));
    for (int i = 0; i < icons.size(); ++i) {
        // Icon i gets id i + 1, the ids groupDirectory wrote. Language directories for the icons
        // come first, and those for the groups follow at icons.size() + i.
        put32(tree, quint32(i + 1));
        put32(tree, 0x80000000u | (languageDirs + 24 * quint32(i)));
    }
    dirHeader(int(directories.size()));
    for (int i = 0; i < directories.size(); ++i) {
        put32(tree, quint32(i + 1));
        put32(tree, 0x80000000u | (languageDirs + 24 * quint32(icons.size() + i)));
    }
    for (int r = 0; r < resources; ++r) {
        dirHeader(1);
        put32(tree, 0x409);
        put32(tree, dataEntries + 16 * quint32(r));
    }
    QByteArray data;
    QList<QByteArray> all = icons + directories;
    for (int r = 0; r < resources; ++r) {
        // Filler goes only before icon images, never before group directories. dataAt moves with
        // it, so each data entry still points at its image.
        if (r < icons.size() && paddingPerIcon > 0) {
            data.append(QByteArray(paddingPerIcon, '\x5A'));
            dataAt += quint32(paddingPerIcon);
        }
        // Each data entry holds base + dataAt and the resource's size; each piece of data is then
        // padded to a multiple of 4.
        put32(tree, base + dataAt);
        put32(tree, quint32(all.at(r).size()));
        put32(tree, 0);
        put32(tree, 0);
        data += all.at(r);
        dataAt += quint32(all.at(r).size());
        while (dataAt % 4) {
            data.append('\0');
            ++dataAt;
        }
    }
    const QByteArray section = tree + data;

    // A 64-byte stub starting with "MZ", whose field at 0x3C points to offset 0x40, where the "PE"
    // signature follows.
    QByteArray out(0x40, '\0');
    out[0] = 'M';
    out[1] = 'Z';
    set32(out, 0x3C, 0x40);
    out.append(QByteArray("PE\0\0", 4));
    const quint16 optionalSize = pe64 ? 240 : 224;
    // The file header gives the machine (chosen by pe64), one section, and an optional header of
    // 240 or 224 bytes.
    put16(out, pe64 ? 0x8664 : 0x14C);
    put16(out, 1);
    put32(out, 0);
    put32(out, 0);
    put32(out, 0);
    put16(out, optionalSize);
    put16(out, 0x2102);
    const qsizetype optional = out.size();
    out.append(QByteArray(optionalSize, '\0'));
    // After the optional header's magic, the data-directory count is set to 16. The entry 16 bytes
    // into the table, the third 8-byte entry, gets the section's address and size, and that is
    // where a reader finds the resource tree.
    set16(out, optional, pe64 ? 0x20B : 0x10B);
    set32(out, optional + (pe64 ? 108 : 92), 16);
    set32(out, optional + (pe64 ? 112 : 96) + 16, base);
    set32(out, optional + (pe64 ? 112 : 96) + 20, quint32(section.size()));
    // A single 40-byte section header follows: name, virtual size, address base, raw size, raw
    // offset 0x400, and 16 zero bytes. The file is then padded to 0x400, so an address base +
    // dataAt lies at file offset 0x400 + dataAt.
    out.append(QByteArray(".rsrc\0\0\0", 8));
    put32(out, quint32(section.size()));
    put32(out, base);
    put32(out, quint32(section.size()));
    put32(out, 0x400);
    out.append(QByteArray(16, '\0'));
    out.append(QByteArray(0x400 - out.size(), '\0'));
    return out + section;
}

QByteArray neFile(const QList<IconImages>& groups) {
    QList<QByteArray> icons;
    QList<QByteArray> directories;
    int nextId = 1;
    for (const IconImages& group : groups) {
        directories.append(groupDirectory(group, nextId));
        icons += group;
        nextId += int(group.size());
    }
    QByteArray out(0x80, '\0');
    out[0] = 'M';
    out[1] = 'Z';
    set32(out, 0x3C, 0x40);
    // The NE header starts at 0x40. Its field at 0x24 holds the resource table's offset from that
    // header, 0x40, which puts the table at file offset 0x80, just past the zeroed prefix.
    out[0x40] = 'N';
    out[0x41] = 'E';
    set16(out, 0x40 + 0x24, 0x40);
    const int shift = 4;
    // The table takes 2 bytes for the shift, two 8-byte type headers, 12 bytes per resource and a
    // 2-byte terminator. Three one-image groups give 2 + 8 + 36 + 8 + 36 + 2 = 92, so data starts
    // at 0x80 + 92 = 220, rounded up to 224.
    const qsizetype tableSize = 2 + 8 + 12 * icons.size() + 8 + 12 * directories.size() + 2;
    qint64 dataAt = (0x80 + tableSize + 15) / 16 * 16;
    QByteArray data;
    QByteArray table;
    put16(table, shift);
    // Offsets and lengths are in 16-byte units because the shift is 4. Each item is appended to
    // data and padded to its rounded length, so the next item's offset follows from data.size().
    // Icons come before group directories because block is called in that order.
    auto block = [&](quint16 type, const QList<QByteArray>& items) {
        put16(table, type);
        put16(table, quint16(items.size()));
        put32(table, 0);
        for (int i = 0; i < items.size(); ++i) {
            const qint64 length = (items.at(i).size() + 15) / 16;
            put16(table, quint16((dataAt + data.size()) >> shift));
            put16(table, quint16(length));
            put16(table, 0x30);
            // The high bit marks an integer id; ids start at 1 in each block.
            put16(table, quint16(0x8000 | (i + 1)));
            put32(table, 0);
            data += items.at(i);
            data.append(QByteArray(length * 16 - items.at(i).size(), '\0'));
        }
    };
    block(0x8003, icons);
    block(0x800E, directories);
    put16(table, 0);
    out += table;
    out.append(QByteArray(dataAt - out.size(), '\0'));
    return out + data;
}

QByteArray icoFile(const IconImages& images) {
    QByteArray out;
    put16(out, 0);
    put16(out, 1);
    put16(out, quint16(images.size()));
    // Images start after the 6-byte header and the 16-byte entries. With two images, the first
    // lies at 38 and the second at 38 plus the first image's length.
    quint32 offset = 6 + 16 * quint32(images.size());
    for (const QByteArray& image : images) {
        const int size = sizeOf(image);
        out.append(char(size));
        out.append(char(size));
        out.append('\0');
        out.append('\0');
        put16(out, 1);
        put16(out, 32);
        put32(out, quint32(image.size()));
        put32(out, offset);
        offset += quint32(image.size());
    }
    for (const QByteArray& image : images)
        out += image;
    return out;
}

} // namespace pw::testing
