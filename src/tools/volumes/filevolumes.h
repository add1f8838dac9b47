#pragma once

#include "common/codepage.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <optional>

namespace pw::tools {

// The most volumes one split may write.
constexpr int kMaxVolumes = 32767;

// Volume k of a split: the target base, a dot and k with at least three digits.
QString volumePath(const QString& targetBase, int k);
// The three lines of the join script for the volumes' bare names and the source's bare
// name, CR LF after each, in the code page. A "%" in a name is doubled, so the command
// interpreter reads it as the character.
QByteArray joinScript(const QStringList& volumeNames, const QString& sourceName,
                      const common::CodePage& codePage);
// Why a source of this bare name gets no join script, or empty when it can have one: a
// double quote or a line break would end the quoted name, and what follows would run as
// commands. No Windows file can carry such a name.
QString joinScriptRefusal(const QString& sourceName);

// The checksum file written beside the volumes: filename=, size= and crc32= lines.
struct CrcRecord {
    QString fileName;
    qint64 size = 0;
    quint32 crc = 0;
};
QByteArray formatCrcFile(const CrcRecord& record, const common::CodePage& codePage);
std::optional<CrcRecord> parseCrcFile(const QByteArray& bytes, const common::CodePage& codePage);
// For the first volume "x.avi.000", "x.avi.crc" beside it; empty when the name carries no
// volume number.
QString crcPathForFirstVolume(const QString& firstVolume);

quint32 crc32Of(const QByteArray& bytes);

struct SplitParams {
    QString source;
    QString saveFolder;
    qint64 volumeSize = 0;
    common::CodePage codePage = common::CodePage::utf8();
};

struct SplitProgress {
    int volume = 0; // 1-based: volumes written so far
    int volumeCount = 0;
    QString volumePath;
};

struct SplitResult {
    enum Status { Done, VolumeNotSmaller, TooManyVolumes, Failed, Cancelled };
    Status status = Failed;
    qint64 sourceSize = 0;
    qint64 volumeCount = 0;
    int volumesWritten = 0;
    QString scriptPath;    // empty when no script could be written for the name
    QString scriptRefusal; // then, why
    QString crcPath;
    quint32 crc = 0;
    QString error; // the path that failed and the system's reason
};

// Cuts the source into volumes beside each other in the save folder, then writes the join
// script and the checksum file. Every file is written under a temporary name and renamed
// into place once complete. progress is called from the calling thread after volumes;
// cancel is polled between blocks.
SplitResult splitFile(const SplitParams& params,
                      const std::function<void(const SplitProgress&)>& progress = {},
                      const std::atomic_bool* cancel = nullptr);

// The join script's one line: Copy /b "a" + "b" "target".
QString joinCommandLine(const QStringList& sources, const QString& target);

struct JoinParams {
    QStringList sources;
    QString target;
    // When set, the joined file is checked against it before it takes the target's name.
    QString crcFile;
    common::CodePage codePage = common::CodePage::utf8();
};

struct JoinProgress {
    int index = 0; // the source in hand, 0-based
    QString source;
    qint64 done = 0;
    qint64 total = 0;
};

struct JoinResult {
    enum Status { Done, Failed, Cancelled, Mismatch };
    Status status = Failed;
    qint64 size = 0;
    quint32 crc = 0;
    bool checked = false; // a checksum file was read and compared
    QString failedPath;   // Failed: the file that could not be read or written
    QString error;        // the system's reason, or what did not match
    QString note;         // a checksum file that could not be read: joined unchecked
};

JoinResult joinFiles(const JoinParams& params, const std::function<void(const JoinProgress&)>& progress = {},
                     const std::atomic_bool* cancel = nullptr);

} // namespace pw::tools
