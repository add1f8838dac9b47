#pragma once

#include "opticaldrive.h"

#include <QString>

namespace traymate {

// Stands in for the drive in tests: each command appends "open" or "close" as
// one line to a file, so a test can watch a running program from outside.
class RecordingDrive : public OpticalDrive {
public:
    explicit RecordingDrive(QString recordPath);

    void openDoor() override;
    void closeDoor() override;

private:
    void record(const char* line);

    QString m_recordPath;
};

} // namespace traymate
