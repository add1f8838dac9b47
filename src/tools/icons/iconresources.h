#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace pw::tools {

// One image of an icon: its directory entry and its bytes (a DIB without file header, or a PNG).
struct IconImage {
    quint8 width = 0; // 0 stands for 256
    quint8 height = 0;
    quint8 colorCount = 0;
    quint16 planes = 0;
    quint16 bitCount = 0;
    QByteArray data;
};

// An icon: the images of one icon group (or of an .ico file).
struct IconGroup {
    QList<IconImage> images;
};

// The icons of a program, library or icon file, read from the file itself. Opening reads only
// the resource directory; each icon's bytes are read when it is asked for, so a page of a
// large library touches the directory and the icons shown and nothing else. Damaged files
// yield fewer icons (or none), never a crash, a hang or an unbounded allocation.
class IconFile {
public:
    // Null when the file cannot be read or is no PE, NE or ICO file: it holds no icons.
    static std::unique_ptr<IconFile> open(const QString& path);
    virtual ~IconFile() = default;

    int count() const { return int(m_groupCount); }
    // The icon at index in directory order; empty when its data is damaged or missing.
    virtual std::optional<IconGroup> group(int index) = 0;

protected:
    explicit IconFile(const QString& path) : m_file(path) {}
    // Bytes at offset, or fewer when the file ends first; never more than size.
    QByteArray readAt(qint64 offset, qint64 size);
    QFile m_file;
    qint64 m_size = 0;
    qsizetype m_groupCount = 0;
};

// The bytes of an .ico file holding the group's images unchanged.
QByteArray icoFileBytes(const IconGroup& group);
// The image closest to size × size, the deepest colour first among equals; -1 for none.
int bestImageIndex(const IconGroup& group, int size);

} // namespace pw::tools
