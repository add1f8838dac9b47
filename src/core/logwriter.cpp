/*
 * Formats "[date time] message" lines, encodes them in the code page and appends them to
 * System.log or File.log. Each log is set to normal attributes for the write and then set back:
 * hidden and read-only for System.log, read-only for File.log. LogWriter::write opens and appends
 * once per line. LogLines sends its first line through LogWriter::write, which makes a missing
 * log, then keeps one descriptor open for later lines and restores the attributes when destroyed.
 * File-operation lines are dropped while the config's WriteLog is 0.
 */
#include "logwriter.h"

#include "common/filenames.h"
#include "common/systemerrors.h"

#include "common/fileio.h"
#include "platform/filesystem.h"
#include "platform/storedfile.h"

#include <QDateTime>
#include <QFile>

#include <fcntl.h>
#include <unistd.h>

namespace pw::core {

namespace {

// Read-only is cleared first so the append can open the log; the attributes are set again only
// when a file exists afterwards, so a failed first append puts nothing on a missing name.
void appendLine(const QString& path, const QByteArray& line, int attributesAfter) {
    platform::systemFileSystem().setAttributes(path, platform::AttrNormal);
    // A FIFO planted under a log's name would hold up every line, the start's among them.
    platform::appendToRegularFile(path, line);
    if (QFile::exists(path))
        platform::systemFileSystem().setAttributes(path, attributesAfter);
}

// A name kept in bytes that are not UTF-8 is logged as it is shown, word by word, since the
// log is read as text: the code page has no way to write the stray bytes.
QString readableLine(const QString& message) {
    if (!common::holdsRawBytes(message))
        return message;
    QString line;
    line.reserve(message.size());
    qsizetype start = 0;
    // The loop runs one past the end so the last word, which has no separator after it, is still
    // flushed; each word goes through shownText and the space or line break is kept. For "a b",
    // "a" is flushed at i=1 and "b" at i=3.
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

// Software lines always go to System.log; file-operation lines reach File.log only while WriteLog
// is nonzero, otherwise the encoded line is dropped.
void LogWriter::write(const QString& message, LogKind kind) const {
    const QByteArray line = m_codePage.encode(
        formatLine(QDateTime::currentDateTime(), common::withBothSystemErrors(readableLine(message))));
    if (kind == LogKind::Software) {
        appendLine(softwareLogPath(), line, platform::AttrHidden | platform::AttrReadOnly);
    } else if (m_config.WriteLog != 0) {
        appendLine(fileLogPath(), line, platform::AttrReadOnly);
    }
}

QString LogWriter::pathOf(LogKind kind) const {
    return kind == LogKind::Software ? softwareLogPath() : fileLogPath();
}

LogLines::LogLines(const LogWriter& log, LogKind kind) : m_log(log), m_kind(kind) {}

// With no descriptor open (nothing written, or the open failed), there is nothing to close, and a
// failed open already put the attributes back itself.
LogLines::~LogLines() {
    if (m_fd < 0)
        return;
    ::close(m_fd);
    platform::systemFileSystem().setAttributes(
        m_log.pathOf(m_kind),
        m_kind == LogKind::Software ? platform::AttrHidden | platform::AttrReadOnly : platform::AttrReadOnly);
}

void LogLines::write(const QString& message) {
    if (m_kind == LogKind::FileOperation && m_log.m_config.WriteLog == 0)
        return;
    if (m_fd < 0) {
        // The first line goes the usual way, which makes the log when it is missing.
        m_log.write(message, m_kind);
        // Only the first call tries to open a descriptor; when that open failed, every later line
        // takes LogWriter::write's per-line path.
        if (m_tried)
            return;
        m_tried = true;
        const QString path = m_log.pathOf(m_kind);
        // The log keeps normal attributes while the descriptor is open, since appending needs
        // read-only cleared; the destructor sets them back, or the code below does at once if the
        // open fails.
        platform::systemFileSystem().setAttributes(path, platform::AttrNormal);
        m_fd = common::openRegularFileBytes(common::bytesFromName(path).constData(), O_WRONLY | O_APPEND);
        if (m_fd < 0)
            platform::systemFileSystem().setAttributes(
                path, m_kind == LogKind::Software ? platform::AttrHidden | platform::AttrReadOnly
                                                  : platform::AttrReadOnly);
        return;
    }
    // The local time is worked out once a second, not for every line.
    const qint64 second = QDateTime::currentMSecsSinceEpoch() / 1000;
    if (second != m_second) {
        m_second = second;
        m_stamp = LogWriter::formatLine(QDateTime::currentDateTime(), QString());
        m_stamp.chop(2); // the line end
    }
    const QByteArray line = m_log.m_codePage.encode(m_stamp + readableLine(message) + QStringLiteral("\r\n"));
    common::writeAll(m_fd, line.constData(), size_t(line.size()));
}

void LogWriter::write(const QString& message, qint16 kind) const {
    if (kind == 0)
        write(message, LogKind::Software);
    else if (kind == 1)
        write(message, LogKind::FileOperation);
}

// A name whose attributes cannot be read returns false without a file being created.
bool emptyFile(const QString& path) {
    const std::optional<int> remembered = platform::systemFileSystem().attributes(path);
    if (!remembered)
        return false;
    platform::systemFileSystem().setAttributes(path, platform::AttrNormal);
    QFile file(path);
    const bool emptied = file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.close();
    // The attributes go back whether or not the truncation worked, with the directory bit masked
    // out.
    platform::systemFileSystem().setAttributes(path, *remembered & ~platform::AttrDirectory);
    return emptied;
}

} // namespace pw::core
