#include "logwriter.h"

#include "common/filenames.h"
#include "common/systemerrors.h"

#include "platform/filesystem.h"
#include "platform/storedfile.h"

#include <QDateTime>
#include <QFile>

namespace pw::core {

namespace {

void appendLine(const QString& path, const QByteArray& line, int attributesAfter) {
    platform::setAttributes(path, platform::AttrNormal);
    // A FIFO planted under a log's name would hold up every line, the start's among them.
    platform::appendToRegularFile(path, line);
    if (QFile::exists(path))
        platform::setAttributes(path, attributesAfter);
}

// A name kept in bytes that are not UTF-8 is logged as it is shown, word by word, since the
// log is read as text: the code page has no way to write the stray bytes.
QString readableLine(const QString& message) {
    if (!common::holdsRawBytes(message))
        return message;
    QString line;
    line.reserve(message.size());
    qsizetype start = 0;
    for (qsizetype i = 0; i <= message.size(); ++i) {
        if (i < message.size() && message[i] != QLatin1Char(' ') && message[i] != QLatin1Char('\n'))
            continue;
        line += common::shownText(QStringView(message).sliced(start, i - start));
        if (i < message.size())
            line += message[i];
        start = i + 1;
    }
    return line;
}

} // namespace

LogWriter::LogWriter(QString logFolder, const common::CodePage& codePage, const AppConfig& config)
    : m_logFolder(std::move(logFolder)), m_codePage(codePage), m_config(config) {}

QString LogWriter::softwareLogPath() const {
    return m_logFolder + QStringLiteral("/System.log");
}

QString LogWriter::fileLogPath() const {
    return m_logFolder + QStringLiteral("/File.log");
}

QString LogWriter::formatLine(const QDateTime& when, const QString& message) {
    return QLatin1Char('[') + when.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') +
           when.toString(QStringLiteral("HH:mm:ss")) + QStringLiteral("] ") + message +
           QStringLiteral("\r\n");
}

void LogWriter::write(const QString& message, LogKind kind) const {
    const QByteArray line = m_codePage.encode(
        formatLine(QDateTime::currentDateTime(), common::withBothSystemErrors(readableLine(message))));
    if (kind == LogKind::Software) {
        appendLine(softwareLogPath(), line, platform::AttrHidden | platform::AttrReadOnly);
    } else if (m_config.WriteLog != 0) {
        appendLine(fileLogPath(), line, platform::AttrReadOnly);
    }
}

void LogWriter::write(const QString& message, qint16 kind) const {
    if (kind == 0)
        write(message, LogKind::Software);
    else if (kind == 1)
        write(message, LogKind::FileOperation);
}

bool emptyFile(const QString& path) {
    const std::optional<int> remembered = platform::attributes(path);
    if (!remembered)
        return false;
    platform::setAttributes(path, platform::AttrNormal);
    QFile file(path);
    const bool emptied = file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.close();
    platform::setAttributes(path, *remembered & ~platform::AttrDirectory);
    return emptied;
}

} // namespace pw::core
