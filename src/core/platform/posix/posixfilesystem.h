#pragma once

#include "../filesystem.h"

#include <QByteArray>

#include <atomic>
#include <mutex>
#include <set>
#include <sys/types.h>

namespace pw::platform {

class PosixDiskOps;

// The file system of a Linux machine.
class PosixFileSystem : public FileSystem {
public:
    // The calls that change something on disk. Copy is one file's copy as a whole (also each
    // file of a folder copy), Write each block written by a copy or an overwrite, Truncate the
    // emptying of an overwritten file, Unnamed the creation of a copy's file without a name
    // (refused, the copy goes under a hidden name as on volumes that cannot do it), Create
    // the making of a new named file by createFile.
    enum class Call { Copy, Write, Rename, Link, Symlink, Unlink, Mkdir, Rmdir, Truncate, Unnamed, Create };

    PosixFileSystem() = default;

    bool fileExists(const QString& path) const override;
    bool folderExists(const QString& path) const override;
    std::optional<FileFacts> fileFacts(const QString& path, QString* error = nullptr) const override;
    std::optional<FileFacts> fileFactsOf(const QString& path, int parts,
                                         QString* error = nullptr) const override;
    std::unique_ptr<FolderReader> folderReader(const QString& folder) const override;
    FolderTally folderTally(const QString& path, const std::atomic_bool* cancel = nullptr) const override;
    QList<DriveInfo> drives() const override;
    std::optional<DriveInfo> driveOf(const QString& path) const override;
    QString specialFolder(SpecialFolder which) const override;
    QString parentFolderName(const QString& path) const override;

    OpResult renameNoReplace(const QString& from, const QString& to, const WorkContext& work = {}) override;
    OpResult copyFile(const QString& from, const QString& to, bool replace,
                      const WorkContext& work = {}) override;
    OpResult copyFolder(const QString& from, const QString& to, bool replace,
                        const WorkContext& work = {}) override;
    OpResult putInPlace(const QString& finished, const QString& target, bool replace) override;
    int createFile(const QString& path) override;
    OpResult removeFile(const QString& path) override;
    OpResult removeFolder(const QString& path, const WorkContext& work = {}) override;
    OpResult makeFolder(const QString& path) override;
    OpResult makeLink(const QString& linkTarget, const QString& path) override;
    OpResult scrubFile(const QString& path, ScrubKind* kind = nullptr, const WorkContext& work = {}) override;

    std::optional<int> attributes(const QString& path, QString* error = nullptr) const override;
    OpResult setAttributes(const QString& path, int attributes) override;
    OpResult setFileTimes(const QString& path, const std::optional<QDateTime>& created,
                          const std::optional<QDateTime>& accessed,
                          const std::optional<QDateTime>& modified) override;

protected:
    // Asked before each call that changes the disk, also inside folder walks and fallbacks:
    // an errno value makes the call fail with it, zero lets it run. renameFlags are the flags
    // of a rename (RENAME_NOREPLACE), zero for other calls.
    virtual int refusal(Call call, unsigned renameFlags);

private:
    friend class PosixDiskOps;

    // The folders already cleared of the partial copies of killed runs.
    std::mutex m_sweptLock;
    std::set<QByteArray> m_swept;
    // The last volume whose files were found unable to share blocks with a copy, so that the
    // copies of a big batch from it do not each ask again.
    std::atomic<dev_t> m_noCloneFrom{0};
};

} // namespace pw::platform
