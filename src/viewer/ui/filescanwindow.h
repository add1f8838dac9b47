#pragma once

#include "core/jobs/job.h"
#include "viewer/scanfileops.h"

#include <QDialog>
#include <QPointer>

#include <atomic>
#include <functional>
#include <vector>

class QLabel;
class QListWidget;

namespace pw::core {
class LogWriter;
class ProgressBox;
} // namespace pw::core
namespace pw::common {
class Shell;
class UserPrompts;
} // namespace pw::common
namespace pw::platform {
class FileSystem;
}

namespace pw::viewer {

// What the scan window works with, handed in by the main window.
struct ScanWindowServices {
    platform::FileSystem& fileSystem;
    common::UserPrompts& prompts;
    common::Shell& shell;
    core::ProgressBox& progressBox;
    const core::LogWriter& log;
};

// The scan window frmFileScan: the names that matched the scan keywords, each with a check
// box, and five commands for the checked ones. Each entry names a file of the folder.
class FileScanWindow : public QDialog {
    Q_OBJECT
public:
    FileScanWindow(const ScanWindowServices& services, QString folder, const QStringList& hits,
                   QWidget* owner, bool topmost);

    QStringList entries() const;
    void setChecked(int row, bool checked);
    // While a file command works, cancels it and keeps the window.
    void reject() override;

private:
    // Runs work beside the window, which waits for it disabled; done runs when it has ended.
    void runJob(const QString& boxText, const QString& caption,
                std::function<ScanOpOutcome(platform::FileSystem&, const std::atomic_bool*)> work,
                std::function<void(const ScanOpOutcome&)> done);
    std::vector<int> checkedRows() const;
    void removeRows(const std::vector<int>& rowsLastFirst);
    void deleteChecked();
    // Copies, or moves, the checked files into a folder the user picks.
    void transferChecked(bool move);
    void runChecked();

    ScanWindowServices m_services;
    QString m_folder;
    QLabel* m_lblInfo;
    QListWidget* m_lstFiles;
    QPointer<core::Job> m_job;
};

} // namespace pw::viewer
