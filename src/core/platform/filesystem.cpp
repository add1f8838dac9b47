#include "filesystem.h"

#include "common/systemerrors.h"

#include <cerrno>
#include <cstring>

namespace pw::platform {

QString joinPath(const QString& folder, const QString& name) {
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

std::optional<FileFacts> FileSystem::fileFactsOf(const QString& path, int parts, QString* error) const {
    std::optional<FileFacts> facts = fileFacts(path, error);
    if (facts && (parts & FactAttributes))
        facts->attributes = attributes(path).value_or(0);
    return facts;
}

QString FileSystem::replaceWithFinished(const QString& finished, const QString& target) {
    const OpResult placed = putInPlace(finished, target, true);
    if (placed)
        return {};
    return placed.error.isEmpty() ? systemErrorText(EIO) : placed.error;
}

namespace {

class PathByPathReader : public FolderReader {
public:
    PathByPathReader(const FileSystem& fileSystem, const QString& folder)
        : m_fileSystem(fileSystem),
          m_prefix(folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/')) {}

    std::optional<FileFacts> factsOf(const QString& name, int parts, QString* error) override {
        return m_fileSystem.fileFactsOf(m_prefix + name, parts, error);
    }

private:
    const FileSystem& m_fileSystem;
    QString m_prefix;
};

} // namespace

qint64 FileSystem::folderSize(const QString& path, const std::atomic_bool* cancel) const {
    return folderTally(path, cancel).bytes;
}

std::unique_ptr<FolderReader> FileSystem::folderReader(const QString& folder) const {
    return std::make_unique<PathByPathReader>(*this, folder);
}

bool fileExists(const QString& path) {
    return systemFileSystem().fileExists(path);
}

bool folderExists(const QString& path) {
    return systemFileSystem().folderExists(path);
}

std::optional<FileFacts> fileFacts(const QString& path, QString* error) {
    return systemFileSystem().fileFacts(path, error);
}

qint64 folderSize(const QString& path, const std::atomic_bool* cancel) {
    return systemFileSystem().folderSize(path, cancel);
}

FolderTally folderTally(const QString& path, const std::atomic_bool* cancel) {
    return systemFileSystem().folderTally(path, cancel);
}

QList<DriveInfo> drives() {
    return systemFileSystem().drives();
}

std::optional<DriveInfo> driveOf(const QString& path) {
    return systemFileSystem().driveOf(path);
}

QString specialFolder(SpecialFolder which) {
    return systemFileSystem().specialFolder(which);
}

QString parentFolderName(const QString& path) {
    return systemFileSystem().parentFolderName(path);
}

OpResult renameNoReplace(const QString& from, const QString& to) {
    return systemFileSystem().renameNoReplace(from, to);
}

OpResult copyFile(const QString& from, const QString& to, bool replace) {
    return systemFileSystem().copyFile(from, to, replace);
}

OpResult copyFolder(const QString& from, const QString& to, bool replace) {
    return systemFileSystem().copyFolder(from, to, replace);
}

OpResult removeFile(const QString& path) {
    return systemFileSystem().removeFile(path);
}

OpResult removeFolder(const QString& path) {
    return systemFileSystem().removeFolder(path);
}

OpResult makeFolder(const QString& path) {
    return systemFileSystem().makeFolder(path);
}

std::optional<int> attributes(const QString& path, QString* error) {
    return systemFileSystem().attributes(path, error);
}

bool isReadOnlyFile(const QString& path) {
    const std::optional<int> found = attributes(path);
    return found && (*found & AttrReadOnly) && !(*found & AttrDirectory);
}

OpResult setAttributes(const QString& path, int attributes) {
    return systemFileSystem().setAttributes(path, attributes);
}

OpResult setFileTimes(const QString& path, const std::optional<QDateTime>& created,
                      const std::optional<QDateTime>& accessed, const std::optional<QDateTime>& modified) {
    return systemFileSystem().setFileTimes(path, created, accessed, modified);
}

} // namespace pw::platform
