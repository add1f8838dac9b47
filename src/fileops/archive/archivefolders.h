#pragma once

#include "archiveextract.h"
#include "archivelisting.h"

#include "core/platform/foldersource.h"
#include "core/platform/posix/posixfilesystem.h"

#include <QHash>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>

// Archives browsed as folders: "/home/a/b.zip/docs" is the folder "docs" inside b.zip.
namespace pw::fileops {

struct ArchiveLocation {
    QString archive; // the archive file
    QString inner;   // the folder or entry inside it, parts joined by "/", empty for its top
};

class ArchiveFolders : public platform::FolderSource {
public:
    // Where entries are unpacked for a preview or an opening.
    explicit ArchiveFolders(QString scratchFolder);

    bool handles(const QString& path) const override;
    platform::FolderListing list(const QString& path, bool includeHidden) override;

    // Where the path lies: inside an archive file (the archive itself included), or nothing.
    std::optional<ArchiveLocation> locate(const QString& path) const;
    // The archive's listing (read once and kept until the file changes); null when it cannot
    // be read, with the reason.
    std::shared_ptr<const ArchiveListing> listing(const QString& archive, QString* error = nullptr);
    // The entry at the path (an archive's top or a folder made only by its files' paths has
    // none), and whether the path is a folder inside the archive.
    struct Found {
        std::shared_ptr<const ArchiveListing> listing;
        const ArchiveEntry* entry = nullptr;
        bool isFolder = false;
    };
    std::optional<Found> find(const QString& path);

    void setEncoding(const QString& archive, NameEncoding encoding);
    NameEncoding encoding(const QString& archive) const;

    // Unpacks the entry (files and folders) under the path to `to`, which must not exist (or,
    // with replace, may be a file that gives way). For the copy commands.
    platform::OpResult copyOut(const QString& path, const QString& to, bool replace,
                               const std::function<bool()>& stopAsked);
    // Unpacks one file of at most limit bytes into the scratch folder for a preview or an
    // opening: its path there, or empty with the reason.
    QString localCopy(const QString& path, std::int64_t limit, common::UserPrompts& prompts, QString* error);
    // The same without a password: an encrypted entry has no copy.
    QString localCopy(const QString& path, qint64 limit, QString* error) override;

private:
    struct Cached {
        std::shared_ptr<const ArchiveListing> listing;
        std::int64_t size = -1;
        std::int64_t modifiedNs = -1;
        NameEncoding encoding = NameEncoding::Auto;
    };

    QString m_scratch;
    mutable std::mutex m_lock;
    QHash<QString, Cached> m_cache;
    QHash<QString, NameEncoding> m_encodings;
    int m_copies = 0;
};

// The file system as the browser's commands see it once archives open as folders: an entry
// of an open archive exists, has facts (its type text names the packed size and the method)
// and is copied out by unpacking it; nothing inside an archive can be changed.
class ArchiveAwareFileSystem : public platform::PosixFileSystem {
public:
    explicit ArchiveAwareFileSystem(ArchiveFolders& folders) : m_folders(folders) {}

    bool fileExists(const QString& path) const override;
    bool folderExists(const QString& path) const override;
    std::optional<platform::FileFacts> fileFacts(const QString& path,
                                                 QString* error = nullptr) const override;
    std::optional<platform::FileFacts> fileFactsOf(const QString& path, int parts,
                                                   QString* error = nullptr) const override;
    std::optional<int> attributes(const QString& path, QString* error = nullptr) const override;
    platform::OpResult copyFile(const QString& from, const QString& to, bool replace,
                                const platform::WorkContext& work = {}) override;
    platform::OpResult copyFolder(const QString& from, const QString& to, bool replace,
                                  const platform::WorkContext& work = {}) override;

private:
    ArchiveFolders& m_folders;
};

// The type text of an entry: its kind, packed size and method.
QString entryTypeText(const ArchiveListing& listing, const ArchiveEntry& entry);

} // namespace pw::fileops
