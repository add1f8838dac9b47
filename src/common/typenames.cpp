/*
 * Gives each MIME type's Simplified Chinese comment by reading the type's own XML file from the
 * shared MIME database. It falls back to the comment Qt gives when the file has none. Results are
 * cached by type name behind a mutex, so each file is read about once per run.
 */
#include "typenames.h"

#include <QFile>
#include <QHash>
#include <QMutex>
#include <QStandardPaths>
#include <QXmlStreamReader>

namespace pw::common {

namespace {

// Reads the comments of one type from the database's file of that type
// (mime/TYPE/SUBTYPE.xml under the shared data folders).
QString readChineseComment(const QString& typeName) {
    const QString file = QStandardPaths::locate(QStandardPaths::GenericDataLocation,
                                                QStringLiteral("mime/%1.xml").arg(typeName));
    QFile in(file);
    // A type with no file, or a file that cannot be opened, gives an empty text and so the
    // fallback.
    if (file.isEmpty() || !in.open(QIODevice::ReadOnly))
        return {};
    QXmlStreamReader xml(&in);
    QString simplified, chinese;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != QLatin1String("comment"))
            continue;
        const QString language = xml.attributes().value(QStringLiteral("xml:lang")).toString();
        const QString text = xml.readElementText();
        // A later zh_CN comment replaces an earlier one. For plain zh only the first is kept, and
        // zh_CN wins over zh whatever their order.
        if (language == QLatin1String("zh_CN"))
            simplified = text;
        else if (language == QLatin1String("zh") && chinese.isEmpty())
            chinese = text;
    }
    return simplified.isEmpty() ? chinese : simplified;
}

} // namespace

QString chineseTypeName(const QMimeType& type) {
    static QMutex mutex;
    static QHash<QString, QString> known;
    const QString name = type.name();
    {
        QMutexLocker lock(&mutex);
        const auto found = known.constFind(name);
        if (found != known.cend())
            return *found;
    }
    // The file is read with the mutex released, so other threads are not held up. Two threads
    // asking for the same new type may both read it, and the second insert stores the same text
    // again.
    QString comment = readChineseComment(name);
    if (comment.isEmpty())
        comment = type.comment();
    QMutexLocker lock(&mutex);
    known.insert(name, comment);
    return comment;
}

} // namespace pw::common
