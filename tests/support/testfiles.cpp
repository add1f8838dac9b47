/*
 * Reads and writes whole files as bytes for tests, and turns a log file into its message texts.
 * The log's bytes are decoded as UTF-8 or with a given code page, split at CRLF with empty lines
 * dropped, and each line is cut after its first "] ".
 */
#include "testfiles.h"

#include <QFile>

namespace pw::testing {

QByteArray readBytes(const QString& path) {
    QFile file(path);
    // A file that cannot be opened reads as an empty array, just like an empty file.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

namespace {

QStringList messagesOf(const QString& text) {
    QStringList messages;
    for (const QString& line : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        // A line without "] " is kept whole; "[x] Copied" gives "Copied".
        const qsizetype end = line.indexOf(QStringLiteral("] "));
        messages.append(end < 0 ? line : line.mid(end + 2));
    }
    return messages;
}

} // namespace

QStringList logMessages(const QString& path) {
    return messagesOf(QString::fromUtf8(readBytes(path)));
}

QStringList logMessages(const QString& path, const common::CodePage& codePage) {
    return messagesOf(codePage.decode(readBytes(path)));
}

} // namespace pw::testing
