#include "listfiles.h"

#include "binaryio.h"
#include "common/filenames.h"
#include "platform/storedfile.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace pw::core {

QStringList readTextListFile(QIODevice& device, const common::CodePage& codePage, qsizetype entryLimit,
                             qint64 byteLimit, bool* cut) {
    // No code page this program writes has CR or LF inside a multi-byte character, so
    // lines can be split after decoding; one decoder carries characters cut by a chunk.
    // In UTF-8 a name's raw bytes must come back as they were, which the stream decoder would
    // turn into U+FFFD: there, whole lines are decoded as names, and the bytes after the last
    // line break wait for the next chunk.
    QStringDecoder decoder = codePage.streamDecoder();
    const bool asNames = codePage.isUtf8();
    QByteArray carry;
    QStringList entries;
    QString pending;
    bool pendingCr = false;
    bool more = false; // data past a bound
    constexpr qint64 kChunk = 256 * 1024;
    qint64 taken = 0;
    while (!more) {
        qint64 room = kChunk;
        if (byteLimit >= 0 && byteLimit - taken < room) {
            room = byteLimit - taken;
            if (room <= 0) {
                QByteArray next = device.peek(2);
                if (pendingCr && next.startsWith('\n'))
                    next.remove(0, 1);
                more = !next.isEmpty();
                break;
            }
        }
        const QByteArray chunk = device.read(room);
        if (chunk.isEmpty())
            break;
        taken += chunk.size();
        QString text;
        if (asNames) {
            carry += chunk;
            const qsizetype end = std::max(carry.lastIndexOf('\n'), carry.lastIndexOf('\r')) + 1;
            text = common::nameFromBytes(QByteArrayView(carry).first(end));
            carry.remove(0, end);
        } else {
            text = decoder.decode(chunk);
        }
        qsizetype start = 0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text.at(i);
            if (pendingCr) {
                pendingCr = false;
                if (c == QLatin1Char('\n')) {
                    start = i + 1;
                    continue;
                }
            }
            if (entryLimit >= 0 && entries.size() >= entryLimit) {
                more = true; // a character after the last entry allowed
                break;
            }
            if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
                pending.append(QStringView(text).mid(start, i - start));
                entries.append(pending);
                pending.clear();
                pendingCr = c == QLatin1Char('\r');
                start = i + 1;
            }
        }
        if (!more)
            pending.append(QStringView(text).mid(start));
    }
    if (!more && !carry.isEmpty()) {
        if (entryLimit >= 0 && entries.size() >= entryLimit)
            more = true;
        else
            pending.append(common::nameFromBytes(carry));
    }
    // A line that the byte bound cut through is left out whole.
    if (!more && !pending.isEmpty())
        entries.append(pending);
    if (cut)
        *cut = more;
    return entries;
}

QStringList loadTextListFile(const QString& path, const common::CodePage& codePage) {
    QFile file(path);
    QString reason;
    if (!platform::openRegularFile(file, &reason)) {
        platform::reportUnreadable(path, reason);
        return {};
    }
    bool cut = false;
    const QStringList entries = readTextListFile(file, codePage, kListEntryLimit, kListByteLimit, &cut);
    if (cut)
        platform::reportCut(path, QStringLiteral("只读取了前 %1 项 (最多 %2 项, %3 字节)")
                                      .arg(entries.size())
                                      .arg(kListEntryLimit)
                                      .arg(kListByteLimit));
    return entries;
}

QByteArray serializeTextList(const QStringList& entries, const common::CodePage& codePage) {
    if (entries.isEmpty())
        return {};
    // One conversion for the whole list: converters are costly to set up per entry.
    return codePage.encode(entries.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

QByteArray serializeNewFileTypes(const QList<NewFileType>& types, const common::CodePage& codePage) {
    BinaryWriter writer(codePage);
    const qsizetype count = std::min<qsizetype>(types.size(), 32767);
    writer.writeInt16(static_cast<qint16>(count));
    for (qsizetype i = 0; i < count; ++i) {
        writer.writeText(types.at(i).name);
        writer.writeText(types.at(i).templatePath);
    }
    return writer.bytes();
}

QList<NewFileType> deserializeNewFileTypes(QIODevice& device, const common::CodePage& codePage) {
    QList<NewFileType> types;
    BinaryReader reader(device, codePage);
    qint16 count = 0;
    if (!reader.readInt16(count))
        return types;
    for (qint16 i = 0; i < count; ++i) {
        NewFileType type;
        if (!reader.readText(type.name) || !reader.readText(type.templatePath))
            break;
        types.append(type);
    }
    return types;
}

QList<NewFileType> loadNewFileTypesFile(const QString& path, const common::CodePage& codePage) {
    platform::BoundedRead read = platform::readRegularFile(path, kNewFileTypesByteLimit);
    if (!read.ok) {
        platform::reportUnreadable(path, read);
        return {};
    }
    QBuffer buffer(&read.bytes);
    buffer.open(QIODevice::ReadOnly);
    const QList<NewFileType> types = deserializeNewFileTypes(buffer, codePage);
    if (read.cut)
        platform::reportCut(
            path,
            QStringLiteral("只读取了前 %1 字节中的 %2 个类型").arg(kNewFileTypesByteLimit).arg(types.size()));
    return types;
}

QList<NewFileType> defaultNewFileTypes() {
    const auto t = [](const char* name, const char* file) {
        return NewFileType{
            QString::fromUtf8(name),
            QDir::toNativeSeparators(QStringLiteral("%APP_PATH%/FileModel/") + QString::fromLatin1(file))};
    };
    return {t("文本文档", "text.txt"),
            t("WinRAR 压缩文件", "winrar.rar"),
            t("WinRAR ZIP 压缩文件", "winrar_zip.zip"),
            t("Microsoft Word 文档", "ms_word.doc"),
            t("Microsoft Excel 工作表", "ms_excel.xls"),
            t("Microsoft PowerPoint 演示文稿", "ms_powerpoint.ppt"),
            t("Microsoft Office Publisher 文档", "ms_publisher.pub"),
            t("Microsoft Office Access 应用程序", "ms_access.mdb"),
            t("HTML网页", "html.html")};
}

QString expandTemplatePath(const QString& stored, const QString& installFolder) {
    const QString folder = QDir::toNativeSeparators(installFolder);
    const QString asWritten = QString(stored).replace(QStringLiteral("%APP_PATH%"), folder);
    if (QFileInfo::exists(asWritten) || !stored.contains(QLatin1Char('\\')))
        return asWritten;
    // Earlier builds stored the defaults with backslashes, which name no folder here. A
    // backslash is a valid file-name character on this system, so the path as written
    // was tried first. Only the stored part is converted, never the installation folder.
    const QString native =
        QDir::toNativeSeparators(QString(stored).replace(QLatin1Char('\\'), QLatin1Char('/')))
            .replace(QStringLiteral("%APP_PATH%"), folder);
    return QFileInfo::exists(native) ? native : asWritten;
}

} // namespace pw::core
