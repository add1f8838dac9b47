#pragma once

#include "appconfig.h"
#include "common/codepage.h"

#include <QString>

namespace pw::core {

enum class LogKind : qint16 {
    Software = 0,      // Log/System.log
    FileOperation = 1, // Log/File.log, written only while WriteLog is on
};

// Appends "[date time] message" lines to the two logs. A line that cannot be written is
// dropped: logging never disturbs the command that logs.
class LogWriter {
public:
    LogWriter(QString logFolder, const common::CodePage& codePage, const AppConfig& config);

    void write(const QString& message, LogKind kind) const;
    // Kinds arrive as 16-bit numbers from callers; anything but 0 and 1 writes nothing.
    void write(const QString& message, qint16 kind) const;

    QString softwareLogPath() const;
    QString fileLogPath() const;

    static QString formatLine(const QDateTime& when, const QString& message);

private:
    friend class LogLines;
    QString pathOf(LogKind kind) const;

    QString m_logFolder;
    const common::CodePage m_codePage;
    const AppConfig& m_config;
};

// The lines of one long command (one per file of thousands): the log is opened once for them,
// and each line still reaches it with one write as it comes, so a run cut short has logged
// what it did. From one thread at a time; the log gets its attributes back at the end.
class LogLines {
public:
    LogLines(const LogWriter& log, LogKind kind);
    ~LogLines();
    LogLines(const LogLines&) = delete;
    LogLines& operator=(const LogLines&) = delete;

    void write(const QString& message);

private:
    const LogWriter& m_log;
    LogKind m_kind;
    int m_fd = -1;
    bool m_tried = false;
    qint64 m_second = -1; // the second m_stamp was made for
    QString m_stamp;
};

// Replaces the file by an empty one of the same name and attributes. A missing file
// stays missing. Returns false when the file could not be emptied.
bool emptyFile(const QString& path);

} // namespace pw::core
