/*
 * Supplies the shared parts of FileSystem built on its pure virtual calls: path joining, facts
 * with the attributes added when asked, and the safe writer's final step through putInPlace. It
 * also gives folder sizes through folderTally and a folder reader that asks fileFactsOf for each
 * entry, so a file system that overrides fileFactsOf is read the same way.
 */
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
    // Attributes that cannot be read give 0 instead of failing the facts.
    if (facts && (parts & FactAttributes))
        facts->attributes = attributes(path).value_or(0);
    return facts;
}

QString FileSystem::replaceWithFinished(const QString& finished, const QString& target) {
    const OpResult placed = putInPlace(finished, target, true);
    if (placed)
        return {};
    // An empty return means success, so a failure that came without text is given EIO's text and
    // never looks like success.
    return placed.error.isEmpty() ? systemErrorText(EIO) : placed.error;
}

namespace {

class PathByPathReader : public FolderReader {
public:
    PathByPathReader(const FileSystem& fileSystem, const QString& folder)
        : m_fileSystem(fileSystem),
          m_prefix(folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/')) {}

    // Each name is joined to the prefix made once in the constructor: folder "/tmp" and name "a"
    // give "/tmp/a", and "/" gives "/a" without a doubled slash.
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

// A folder with the read-only bit does not count, and a path whose attributes cannot be read is
// not read-only.
bool FileSystem::isReadOnlyFile(const QString& path) const {
    const std::optional<int> found = attributes(path);
    return found && (*found & AttrReadOnly) && !(*found & AttrDirectory);
}

} // namespace pw::platform
