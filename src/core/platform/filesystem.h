#pragma once

#include "common/atomicfile.h"
#include "common/systemerrors.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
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

// The system's text for an errno value, from the one table the program has.
using common::systemErrorText;

// folder + "/" + name, without doubling the separator after the root.
QString joinPath(const QString& folder, const QString& name);

struct FileFacts {
    QDateTime created; // invalid where the file system keeps no birth time
    QDateTime modified;
    QDateTime accessed;
    QString typeDescription;
    QString shortName; // Linux volumes keep no 8.3 names: the long ones serve
    QString shortPath;
    QString parentFolder;
    qint64 size = 0;
    int attributes = 0; // FileAttribute bits, read only with FactAttributes
};

// Parts of FileFacts that a caller can ask for alone: the type description costs a look-up
// in the type database, so a caller that needs only times or the size should not pay for it.
enum FactPart : int {
    FactCreated = 1,
    FactSize = 2,
    FactType = 4,
    FactNames = 8,
    FactModified = 16,
    FactAccessed = 32,
    FactTimes = FactCreated | FactModified | FactAccessed,
    FactAllParts = 63, // what the information panel shows; the attributes have a call of their own
    FactAttributes = 64,
};

struct DriveInfo {
    QString rootPath;
    QString volumeName;
    QString fileSystem;
    QString shareName; // empty for a local volume
    qint64 freeSpace = 0;
    qint64 totalSize = 0;
};

// How a long copy or overwrite goes: the file in hand and its bytes done of total. Told when
// a file starts and every few megabytes, so a handler can keep the window painted.
using ProgressHandler = std::function<void(const QString& path, qint64 done, qint64 total)>;

// What a long call reports to and stops at, handed to it by the work that makes it: copies
// report the file in hand and its bytes; copies (between files and every few megabytes inside
// one) and folder removals (between entries) stop once *cancel turns true and fail with the
// system's text for ECANCELED. A file cut short is removed; what was finished before stays.
class CopyStaging;

struct WorkContext {
    ProgressHandler progress;
    const std::atomic_bool* cancel = nullptr;
    // Given (newCopyStaging), the copies of one run write small files in a locked hidden folder
    // of their own beside the target and move each into place once whole: cheaper on a big
    // folder than a hidden name beside the target each. The folders go when it is released.
    std::shared_ptr<CopyStaging> staging = nullptr;

    bool cancelRequested() const { return cancel && cancel->load(std::memory_order_relaxed); }
};

// The staging of one run's copies, for a WorkContext; used from one thread at a time.
std::shared_ptr<CopyStaging> newCopyStaging();

// What a secure removal did to a name.
enum class ScrubKind {
    Overwritten, // the data was overwritten in place and flushed before the name went
    NameOnly,    // a symbolic link, a file with other hard links, or no regular file: only the name went
};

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

// What a walk of a folder tree counted.
struct FolderTally {
    qint64 bytes = 0;   // of all files that could be read
    QString error;      // the folder itself could not be read: the system's reason
    int unreadable = 0; // folders below it that could not be read; their files are not counted
};

// Reads the facts of many entries of one folder. A reader of the real file system looks the
// folder up once, so each entry costs the look-up of its own name instead of a walk down the
// whole path, and asks once what kind of volume holds it.
class FolderReader {
public:
    FolderReader() = default;
    virtual ~FolderReader() = default;
    FolderReader(const FolderReader&) = delete;
    FolderReader& operator=(const FolderReader&) = delete;

    // As FileSystem::fileFactsOf for the entry `name` of the folder.
    virtual std::optional<FileFacts> factsOf(const QString& name, int parts, QString* error = nullptr) = 0;
};

// What the commands are handed to reach files, folders and drives, so that a test can put a
// file system in their way that refuses a chosen call.
class FileSystem : public common::WriteSteps {
public:
    FileSystem() = default;
    virtual ~FileSystem() = default;
    FileSystem(const FileSystem&) = delete;
    FileSystem& operator=(const FileSystem&) = delete;

    virtual bool fileExists(const QString& path) const = 0; // anything that is not a folder
    virtual bool folderExists(const QString& path) const = 0;

    virtual std::optional<FileFacts> fileFacts(const QString& path, QString* error = nullptr) const = 0;
    // Only the FactPart bits asked for; the other fields stay empty.
    virtual std::optional<FileFacts> fileFactsOf(const QString& path, int parts,
                                                 QString* error = nullptr) const;
    // A reader for the entries of one folder. This one asks fileFactsOf path by path, so a
    // file system that overrides that call is read the same way through its reader.
    virtual std::unique_ptr<FolderReader> folderReader(const QString& folder) const;
    // Bytes of all files below the folder, one walk that follows no symbolic links.
    // Stops early (returning what it has counted) when cancel becomes true.
    virtual FolderTally folderTally(const QString& path, const std::atomic_bool* cancel = nullptr) const = 0;
    // The bytes of folderTally alone.
    virtual qint64 folderSize(const QString& path, const std::atomic_bool* cancel = nullptr) const;

    // The mounted volumes that hold real files, the root volume first.
    virtual QList<DriveInfo> drives() const = 0;
    // The volume that holds the path.
    virtual std::optional<DriveInfo> driveOf(const QString& path) const = 0;
    virtual QString specialFolder(SpecialFolder which) const = 0;
    virtual QString parentFolderName(const QString& path) const = 0;

    // Renames or moves a file or folder; never replaces an existing target, also on volumes
    // that know no no-replace rename. A change of letter case only is a valid rename. Across
    // volumes the data is copied, then removed. A folder cannot go inside itself.
    virtual OpResult renameNoReplace(const QString& from, const QString& to,
                                     const WorkContext& work = {}) = 0;
    // Copies one file keeping its modification time and attributes. With replace, an
    // existing target is replaced whole (never appended to); a read-only target is refused.
    virtual OpResult copyFile(const QString& from, const QString& to, bool replace,
                              const WorkContext& work = {}) = 0;
    // Copies a folder tree into `to` (created when missing), replacing files when asked. The
    // named folder is copied as a folder even when `from` is a symbolic link to it; links
    // inside the tree are copied as links. A copy into the folder itself or below it is
    // refused, however the path is written. A failure leaves what was copied before it.
    virtual OpResult copyFolder(const QString& from, const QString& to, bool replace,
                                const WorkContext& work = {}) = 0;
    // Puts a finished file, written under a temporary name beside the target, under the
    // target's name in one step. With replace an existing target gives way to it (a save the
    // user agreed to); without, an existing target is never replaced.
    virtual OpResult putInPlace(const QString& finished, const QString& target, bool replace) = 0;
    // The safe writer's steps, so that a test can refuse them: createFile makes its hidden
    // file, and the finished file is put in place through putInPlace.
    int createFile(const QString& path) override = 0;
    QString replaceWithFinished(const QString& finished, const QString& target) override;
    virtual OpResult removeFile(const QString& path) = 0;
    // The whole tree; links are removed, not followed.
    virtual OpResult removeFolder(const QString& path, const WorkContext& work = {}) = 0;
    virtual OpResult makeFolder(const QString& path) = 0;
    // A symbolic link at path that points to linkTarget; an existing path is never replaced.
    virtual OpResult makeLink(const QString& linkTarget, const QString& path) = 0;
    // Removes a file so that its data cannot be read back through the file system: the
    // contents are overwritten in place and flushed, the file is emptied, renamed to a random
    // name and removed. A symbolic link, a file that has other hard links (their names still
    // hold the data) or a special file only loses its name. A read-only file is made writable.
    virtual OpResult scrubFile(const QString& path, ScrubKind* kind = nullptr,
                               const WorkContext& work = {}) = 0;

    virtual std::optional<int> attributes(const QString& path, QString* error = nullptr) const = 0;
    virtual OpResult setAttributes(const QString& path, int attributes) = 0;
    // Sets the times that are given. Linux cannot set a birth time: a creation time is skipped.
    virtual OpResult setFileTimes(const QString& path, const std::optional<QDateTime>& created,
                                  const std::optional<QDateTime>& accessed,
                                  const std::optional<QDateTime>& modified) = 0;

    // True when the file exists and carries the read-only attribute.
    bool isReadOnlyFile(const QString& path) const;
};

// The real file system of this machine, for the program's start-up, its own files and the
// code that runs before a window hands one over.
FileSystem& systemFileSystem();

// The root folder of the mounted volume that holds the path; empty when it cannot be read.
QString volumeRootOf(const QString& path);

} // namespace pw::platform
