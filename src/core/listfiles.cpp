#include "listfiles.h"

#include "binaryio.h"
#include "common/filenames.h"
#include "platform/storedfile.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace pw::core {

QStringList readTextListFile(QIODevice& device, const CodePage& codePage, qsizetype entryLimit,
                             qint64 byteLimit, bool* cut) {
    // No code page this program writes has CR or LF inside a multi-byte character, so
    // lines can be split after decoding; one decoder carries characters cut by a chunk.
    QStringDecoder decoder = codePage.streamDecoder();
    // In UTF-8 the lists keep folder names exactly: bytes that are not UTF-8 are read as the
    // name's own (a chunk's last, unfinished character waits for the next chunk).
    const bool exactNames = codePage.isUtf8();
    QByteArray carry;
    const auto decodeChunk = [&](const QByteArray& chunk, bool last) -> QString {
        if (!exactNames)
            return decoder.decode(chunk);
        QByteArray bytes = carry + chunk;
        carry.clear();
        if (!last) {
            qsizetype lead = bytes.size();
            for (qsizetype back = 1; back <= 3 && back <= bytes.size(); ++back) {
                const auto b = static_cast<unsigned char>(bytes[bytes.size() - back]);
                if (b >= 0xC0) {
                    const int length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
                    if (length > back)
                        lead = bytes.size() - back;
                    break;
                }
                if (b < 0x80)
                    break;
            }
            carry = bytes.mid(lead);
            bytes.truncate(lead);
        }
        return common::nameFromBytes(bytes);
    };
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
        if (chunk.isEmpty() && carry.isEmpty())
            break;
        taken += chunk.size();
        const QString text = decodeChunk(chunk, chunk.isEmpty());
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
    if (!more && !carry.isEmpty())
        pending += common::nameFromBytes(carry);
    // A line that the byte bound cut through is left out whole.
    if (!more && !pending.isEmpty())
        entries.append(pending);
    if (cut)
        *cut = more;
    return entries;
}

QStringList loadTextListFile(const QString& path, const CodePage& codePage) {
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

QByteArray serializeTextList(const QStringList& entries, const CodePage& codePage) {
    if (entries.isEmpty())
        return {};
    const QString text = entries.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    // A name kept in bytes that are not UTF-8 goes out in exactly those bytes, so that the
    // list leads back to it; one conversion for the whole list otherwise, as converters are
    // costly to set up per entry.
    if (!common::holdsRawBytes(text))
        return codePage.encode(text);
    QByteArray bytes;
    for (const QString& entry : entries)
        bytes +=
            (common::holdsRawBytes(entry) ? common::bytesFromName(entry) : codePage.encode(entry)) + "\r\n";
    return bytes;
}

QByteArray serializeNewFileTypes(const QList<NewFileType>& types, const CodePage& codePage) {
    BinaryWriter writer(codePage);
    const qsizetype count = std::min<qsizetype>(types.size(), 32767);
    writer.writeInt16(static_cast<qint16>(count));
    for (qsizetype i = 0; i < count; ++i) {
        writer.writeText(types.at(i).name);
        writer.writeText(types.at(i).templatePath);
    }
    return writer.bytes();
}

QList<NewFileType> deserializeNewFileTypes(QIODevice& device, const CodePage& codePage) {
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

QList<NewFileType> loadNewFileTypesFile(const QString& path, const CodePage& codePage) {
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
