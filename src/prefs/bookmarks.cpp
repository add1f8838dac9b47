#include "bookmarks.h"

#include "common/atomicfile.h"
#include "common/filenames.h"
#include "core/binaryio.h"
#include "core/platform/filesystem.h"
#include "core/platform/storedfile.h"

#include <QBuffer>
#include <QtEndian>

#include <limits>

namespace pw::prefs {

namespace {

const QString kSignature = QStringLiteral("Pathwick");

// The path field holds the folder's name as it is on disk when that name is not text (GBK
// bytes on a UTF-8 system, say), so the bookmark leads back to it; other paths are text
// of the code page, as before.
QByteArray pathField(const QString& path, const common::CodePage& codePage) {
    QByteArray bytes = common::holdsRawBytes(path) ? common::bytesFromName(path) : codePage.encode(path);
    if (bytes.size() > 0xFFFF)
        bytes.truncate(0xFFFF);
    char count[2];
    qToLittleEndian<quint16>(quint16(bytes.size()), count);
    return QByteArray(count, 2) + bytes;
}

// Under UTF-8 the bytes are the name. Under another code page the same bytes may be text
// of that page or a name kept as bytes: the text wins unless only the name leads to a folder.
QString pathFromField(const QByteArray& bytes, const common::CodePage& codePage) {
    if (codePage.isUtf8())
        return common::nameFromBytes(bytes);
    const QString text = codePage.decode(bytes);
    const QString name = common::nameFromBytes(bytes);
    if (text == name || !common::holdsRawBytes(name))
        return text;
    return platform::systemFileSystem().folderExists(name) && !platform::systemFileSystem().folderExists(text)
               ? name
               : text;
}

bool readField(QIODevice& device, QByteArray& bytes) {
    char count[2];
    if (device.read(count, 2) != 2)
        return false;
    const qint64 size = qFromLittleEndian<quint16>(count);
    if (size > device.bytesAvailable())
        return false;
    bytes = device.read(size);
    return bytes.size() == size;
}

} // namespace

QByteArray serializeBookmarks(const QList<Bookmark>& bookmarks, const common::CodePage& codePage) {
    // A larger count would wrap to a negative number and the whole file would read as empty.
    const qsizetype count = std::min<qsizetype>(bookmarks.size(), std::numeric_limits<qint16>::max());
    core::BinaryWriter writer(codePage);
    writer.writeText(kSignature);
    writer.writeInt16(static_cast<qint16>(count));
    QByteArray bytes = writer.bytes();
    for (qsizetype i = 0; i < count; ++i) {
        core::BinaryWriter name(codePage);
        name.writeText(bookmarks.at(i).name);
        bytes += name.bytes() + pathField(bookmarks.at(i).path, codePage);
    }
    return bytes;
}

QList<Bookmark> deserializeBookmarks(QIODevice& device, const common::CodePage& codePage) {
    QList<Bookmark> bookmarks;
    core::BinaryReader reader(device, codePage);
    QString signature;
    qint16 count = 0;
    if (!reader.readText(signature) || signature != kSignature || !reader.readInt16(count))
        return bookmarks;
    // No reserve(count): the count is whatever the file claims, the records are what it holds.
    for (qint16 i = 0; i < count; ++i) {
        Bookmark bookmark;
        QByteArray path;
        if (!reader.readText(bookmark.name) || !readField(device, path))
            break;
        bookmark.path = pathFromField(path, codePage);
        bookmarks.append(bookmark);
    }
    return bookmarks;
}

QList<Bookmark> readBookmarkFile(const QString& path, const common::CodePage& codePage,
                                 WhenMissing whenMissing) {
    if (whenMissing == WhenMissing::CreateEmpty && !platform::systemFileSystem().fileExists(path) &&
        !platform::systemFileSystem().folderExists(path)) {
        platform::appendToRegularFile(path, {});
        return {};
    }
    // An imported name may be a FIFO or a device: opening one would wait forever.
    platform::BoundedRead read = platform::readRegularFile(path, kBookmarkFileByteLimit);
    if (!read.ok) {
        platform::reportUnreadable(path, read);
        return {};
    }
    QBuffer buffer(&read.bytes);
    buffer.open(QIODevice::ReadOnly);
    QList<Bookmark> bookmarks = deserializeBookmarks(buffer, codePage);
    if (read.cut)
        platform::reportCut(path, QStringLiteral("只读取了前 %1 字节中的 %2 个书签")
                                      .arg(kBookmarkFileByteLimit)
                                      .arg(bookmarks.size()));
    return bookmarks;
}

bool writeBookmarkFile(const QString& path, const QList<Bookmark>& bookmarks,
                       const common::CodePage& codePage, QString* error) {
    return common::writeFileAtomically(path, serializeBookmarks(bookmarks, codePage), error);
}

} // namespace pw::prefs
