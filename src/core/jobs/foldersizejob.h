#pragma once

#include "core/jobs/job.h"
#include "core/platform/filesystem.h"

namespace pw::core {

// The size of everything below a folder, counted by one walk that stops at a cancel.
// fileSystem must outlive the job. Not a window job (runWindowJob): the count is a fact shown
// beside the list, started and dropped as the selection moves, with no box and no questions,
// and must not wait behind a copy in the window's queue.
class FolderSizeJob : public Job {
public:
    FolderSizeJob(platform::FileSystem& fileSystem, QString folder, QObject* parent = nullptr)
        : Job(parent), m_fileSystem(fileSystem), m_folder(std::move(folder)) {}
    ~FolderSizeJob() override { stopAndWait(); }

    const QString& folder() const { return m_folder; }
    // Once finished; a cancelled count holds what it had counted.
    const platform::FolderTally& result() const { return m_result; }

protected:
    void run() override { m_result = m_fileSystem.folderTally(m_folder, cancelFlag()); }

private:
    platform::FileSystem& m_fileSystem;
    QString m_folder;
    platform::FolderTally m_result;
};

} // namespace pw::core
