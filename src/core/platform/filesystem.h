#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <atomic>
#include <optional>

// The file system as the program sees it: Windows-style attributes, no-replace renames,
// copies that keep times and attributes. Linux details stay in the implementation.
namespace pw::platform {

enum FileAttribute : int {
    AttrNormal = 0,
    AttrReadOnly = 1,
    AttrHidden = 2,
    AttrSystem = 4,
    AttrDirectory = 16,
    AttrArchive = 32,
};

struct OpResult {
    bool ok = true;
    QString error; // the system's description of what went wrong

    static OpResult success() { return {}; }
    static OpResult failure(const QString& reason) { return {false, reason}; }
    explicit operator bool() const { return ok; }
};

// The system's text for an errno value.
QString systemErrorText(int errorNumber);

bool fileExists(const QString& path); // anything that is not a folder
bool folderExists(const QString& path);

struct FileFacts {
    QDateTime created; // invalid where the file system keeps no birth time
    QDateTime modified;
    QDateTime accessed;
    QString typeDescription;
    QString shortName; // Linux volumes keep no 8.3 names: the long ones serve
    QString shortPath;
    QString parentFolder;
    qint64 size = 0;
};
std::optional<FileFacts> fileFacts(const QString& path, QString* error = nullptr);

// Bytes of all files below the folder, one walk that follows no symbolic links.
// Stops early (returning what it has counted) when cancel becomes true.
qint64 folderSize(const QString& path, const std::atomic_bool* cancel = nullptr);

struct DriveInfo {
    QString rootPath;
    QString volumeName;
    QString fileSystem;
    QString shareName; // empty for a local volume
    qint64 freeSpace = 0;
    qint64 totalSize = 0;
};
// The mounted volumes that hold real files, the root volume first.
QList<DriveInfo> drives();
// The volume that holds the path.
std::optional<DriveInfo> driveOf(const QString& path);

enum class SpecialFolder {
    Windows,
    System,
    Temporary,
    MyDocuments,
    Desktop,
    StartMenu,
    Programs,
    ApplicationData,
};
QString specialFolder(SpecialFolder which);

QString parentFolderName(const QString& path);

// Renames or moves a file or folder; never replaces an existing target. A change of
// letter case only is a valid rename. Across volumes the data is copied, then removed.
OpResult renameNoReplace(const QString& from, const QString& to);
// Copies one file keeping its modification time and attributes. With replace, an
// existing target is replaced whole (never appended to); a read-only target is refused.
OpResult copyFile(const QString& from, const QString& to, bool replace);
// Copies a folder tree into `to` (created when missing), replacing files when asked.
OpResult copyFolder(const QString& from, const QString& to, bool replace);
OpResult removeFile(const QString& path);
OpResult removeFolder(const QString& path); // the whole tree; links are removed, not followed
OpResult makeFolder(const QString& path);

std::optional<int> attributes(const QString& path, QString* error = nullptr);
OpResult setAttributes(const QString& path, int attributes);

// Sets the times that are given. Linux cannot set a birth time: a creation time is skipped.
OpResult setFileTimes(const QString& path, const std::optional<QDateTime>& created,
                      const std::optional<QDateTime>& accessed, const std::optional<QDateTime>& modified);

} // namespace pw::platform
