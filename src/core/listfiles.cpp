#include "listfiles.h"

#include "binaryio.h"

namespace pw::core {

QStringList readTextListFile(QIODevice& device, const CodePage& codePage)
{
    QStringList entries;
    QByteArray pending;
    constexpr qint64 kChunk = 64 * 1024;
    bool pendingCr = false;
    while (true) {
        const QByteArray chunk = device.read(kChunk);
        if (chunk.isEmpty())
            break;
        qsizetype start = 0;
        for (qsizetype i = 0; i < chunk.size(); ++i) {
            const char c = chunk.at(i);
            if (pendingCr) {
                pendingCr = false;
                if (c == '\n') {
                    start = i + 1;
                    continue;
                }
            }
            if (c == '\r' || c == '\n') {
                pending.append(chunk.constData() + start, i - start);
                entries.append(codePage.decode(pending));
                pending.clear();
                pendingCr = c == '\r';
                start = i + 1;
            }
        }
        pending.append(chunk.constData() + start, chunk.size() - start);
    }
    if (!pending.isEmpty())
        entries.append(codePage.decode(pending));
    return entries;
}

QByteArray serializeTextList(const QStringList& entries, const CodePage& codePage)
{
    QByteArray out;
    for (const QString& entry : entries) {
        out.append(codePage.encode(entry));
        out.append("\r\n", 2);
    }
    return out;
}

QByteArray serializeNewFileTypes(const QList<NewFileType>& types, const CodePage& codePage)
{
    BinaryWriter writer(codePage);
    const qsizetype count = std::min<qsizetype>(types.size(), 32767);
    writer.writeInt16(static_cast<qint16>(count));
    for (qsizetype i = 0; i < count; ++i) {
        writer.writeText(types.at(i).name);
        writer.writeText(types.at(i).templatePath);
    }
    return writer.bytes();
}

QList<NewFileType> deserializeNewFileTypes(QIODevice& device, const CodePage& codePage)
{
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

QList<NewFileType> defaultNewFileTypes()
{
    const auto t = [](const char* name, const char* file) {
        return NewFileType{QString::fromUtf8(name),
                           QStringLiteral("%APP_PATH%\\FileModel\\") + QString::fromLatin1(file)};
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

} // namespace pw::core
