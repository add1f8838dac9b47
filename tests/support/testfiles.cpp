#include "testfiles.h"

#include <QFile>

namespace pw::testing {

QByteArray readBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

QStringList logMessages(const QString& path) {
    QStringList messages;
    const QString text = QString::fromUtf8(readBytes(path));
    for (const QString& line : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        const qsizetype end = line.indexOf(QStringLiteral("] "));
        messages.append(end < 0 ? line : line.mid(end + 2));
    }
    return messages;
}

} // namespace pw::testing
