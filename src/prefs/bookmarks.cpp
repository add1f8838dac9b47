#include "bookmarks.h"

#include "core/atomicfile.h"
#include "core/binaryio.h"
#include "core/platform/storedfile.h"

#include <QBuffer>
#include <QFile>

#include <limits>

namespace pw::prefs {

namespace {

const QString kSignature = QStringLiteral("Pathwick");

} // namespace

QByteArray serializeBookmarks(const QList<Bookmark>& bookmarks, const core::CodePage& codePage) {
    // A larger count would wrap to a negative number and the whole file would read as empty.
    const qsizetype count = std::min<qsizetype>(bookmarks.size(), std::numeric_limits<qint16>::max());
    core::BinaryWriter writer(codePage);
    writer.writeText(kSignature);
    writer.writeInt16(static_cast<qint16>(count));
    for (qsizetype i = 0; i < count; ++i) {
        writer.writeText(bookmarks.at(i).name);
        writer.writeText(bookmarks.at(i).path);
    }
    return writer.bytes();
}

QList<Bookmark> deserializeBookmarks(QIODevice& device, const core::CodePage& codePage) {
    QList<Bookmark> bookmarks;
    core::BinaryReader reader(device, codePage);
    QString signature;
    qint16 count = 0;
    if (!reader.readText(signature) || signature != kSignature || !reader.readInt16(count))
        return bookmarks;
    // No reserve(count): the count is whatever the file claims, the records are what it holds.
    for (qint16 i = 0; i < count; ++i) {
        Bookmark bookmark;
        if (!reader.readText(bookmark.name) || !reader.readText(bookmark.path))
            break;
        bookmarks.append(bookmark);
    }
    return bookmarks;
}

QList<Bookmark> readBookmarkFile(const QString& path, const core::CodePage& codePage,
                                 WhenMissing whenMissing) {
    QFile file(path);
    if (whenMissing == WhenMissing::CreateEmpty && !file.exists()) {
        file.open(QIODevice::WriteOnly);
        file.close();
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

bool writeBookmarkFile(const QString& path, const QList<Bookmark>& bookmarks, const core::CodePage& codePage,
                       QString* error) {
    return core::writeFileAtomically(path, serializeBookmarks(bookmarks, codePage), error);
}

} // namespace pw::prefs
