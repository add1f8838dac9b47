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
    QString m_logFolder;
    const common::CodePage& m_codePage;
    const AppConfig& m_config;
};

// Replaces the file by an empty one of the same name and attributes. A missing file
// stays missing. Returns false when the file could not be emptied.
bool emptyFile(const QString& path);

} // namespace pw::core
