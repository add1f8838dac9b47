/*
 * Appends one line per door command to the record file, reopening it each time; if the open fails,
 * the line is dropped.
 */
#include "recordingdrive.h"

#include <QFile>

namespace traymate {

RecordingDrive::RecordingDrive(QString recordPath) : m_recordPath(std::move(recordPath)) {}

void RecordingDrive::openDoor() {
    record("open\n");
}

void RecordingDrive::closeDoor() {
    record("close\n");
}

void RecordingDrive::record(const char* line) {
    QFile file(m_recordPath);
    if (file.open(QIODevice::WriteOnly | QIODevice::Append))
        file.write(line);
}

} // namespace traymate
