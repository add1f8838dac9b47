#pragma once

#include "core/platform/filesystem.h"
#include "fileops/fileclipboard.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QMimeData;

namespace pw::core {
class JobQueue;
class LogWriter;
class ProgressBox;
} // namespace pw::core
namespace pw::common {
class UserPrompts;
}

namespace pw::fileops {

// What the file commands need from the window that runs them.
class FileOpsHost {
public:
    virtual ~FileOpsHost() = default;

    virtual common::UserPrompts& prompts() = 0;
    virtual core::ProgressBox& progressBox() = 0;
    virtual const core::LogWriter& log() = 0;
    virtual platform::FileSystem& fileSystem() = 0;
    // Temp/Del.del.
    virtual QString scratchFilePath() = 0;
    // The selected files of the file list, first row to last, as full paths.
    virtual QStringList selectedPaths() = 0;
    virtual QString openFolder() = 0;
    // The folder list's highlighted entry.
    virtual QString highlightedFolder() = 0;
    // The folder list goes up one level / shows the open folder again, clearing the highlight.
    virtual void goUp() = 0;
    virtual void reopenOpenFolder() = 0;
    virtual void refreshLists() = 0;
    // Where the commands' work waits its turn: one command works at a time.
    virtual core::JobQueue& jobs() = 0;
    // The desktop's clipboard, which other programs read and fill too.
    virtual void setClipboardData(std::unique_ptr<QMimeData> data) = 0;
    virtual const QMimeData* clipboardData() = 0;
    virtual void clearClipboard() = 0;
};

// One command's work and what is shown and asked around it.
struct FileBatch;

// The copy, move, delete, secure delete and drop commands. Each asks its questions on the
// calling thread, then works on a thread of its own, in the host's job queue: the window keeps
// answering, the progress box can cancel the work, and the questions, box texts, log lines and
// list refreshes of the work reach the window in the order the work makes them.
class FileCommands {
public:
    explicit FileCommands(FileOpsHost& host);

    void copyFiles();
    void moveFiles();
    void deleteFiles();
    void copyFolder();
    void moveFolder();
    void deleteFolder();
    void secureDeleteFiles();
    void secureDeleteFolder();
    // A drop on the file list: the local files it carries (none when the data held none) and
    // what it carried that names no file of this computer.
    void dropFiles(const ClipboardFiles& dropped);
    // A drop with Shift (move) or Ctrl+Shift (link), or any drop on a folder of the folder list.
    enum class DropKind { Copy, Move, Link };
    void dropInto(const ClipboardFiles& dropped, const QString& folder, DropKind kind);

    // Beside the commands above, for exchange with other programs: the selected files or the
    // highlighted folder on the clipboard, to be copied or moved by whichever program pastes.
    void filesToClipboard(TransferMode mode);
    void folderToClipboard(TransferMode mode);
    // What the clipboard holds, copied or moved into the open folder (or the highlighted one).
    void pasteIntoOpenFolder();
    void pasteIntoHighlightedFolder();
    // Into the desktop's trash, from where any file manager restores them; nothing is deleted.
    void trashFiles();
    void trashFolder();

private:
    bool noSelection(const QStringList& paths);
    void showError(const QString& text);
    // Asks what the batch asks before its work, then queues the work.
    void launch(FileBatch batch);
    void paste(const QString& folder);
    // Names once what another program handed over that is no file here.
    void reportForeign(const QStringList& names, const QString& title);

    FileOpsHost& m_host;
    // What this window's cuts have moved, source to target.
    std::shared_ptr<QHash<QString, QString>> m_moved;
};

using platform::joinPath;
// The last name of a path.
QString nameOf(const QString& path);
// True for the root of a mounted volume: like a drive root, it is not moved or deleted.
bool isVolumeRoot(const QString& path);

} // namespace pw::fileops
