#pragma once

#include "core/platform/filesystem.h"
#include "fileops/fileclipboard.h"

#include <QElapsedTimer>
#include <QString>

#include <QStringList>

#include <functional>
#include <memory>

class QMimeData;

namespace pw::core {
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
    // Lets pending window events run, so the window and the progress box repaint.
    virtual void yield() = 0;
    // The desktop's clipboard, which other programs read and fill too.
    virtual void setClipboardData(std::unique_ptr<QMimeData> data) = 0;
    virtual const QMimeData* clipboardData() = 0;
    virtual void clearClipboard() = 0;
};

// The copy, move, delete, secure delete and drop commands. Each runs one loop on the calling
// thread and lets the window repaint between items and while a large file is copied.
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
    // A drop on the file list: the local files it carries (empty when the data held none).
    void dropFiles(const QStringList& paths);
    // A drop with Shift (move) or Ctrl+Shift (link), or any drop on a folder of the folder list.
    enum class DropKind { Copy, Move, Link };
    void dropInto(const QStringList& paths, const QString& folder, DropKind kind);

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

    // True while a command runs: a second one started from the repainting window waits its turn.
    bool isBusy() const { return m_busy; }

private:
    class Run;

    bool noSelection(const QStringList& paths);
    void showError(const QString& text);
    // The text in the box, shown at once for a new item and at most every few dozen
    // milliseconds for the progress inside one.
    void pulse(const QString& text, bool force);
    void onProgress(const QString& path, qint64 done, qint64 total);
    void moveTreeOff(const QString& folder);
    platform::OpResult scrub(const QString& path, platform::ScrubKind* kind);
    // Runs remove until it succeeds or the user answers Abort or Ignore to the failure
    // message titled title; false after Abort.
    bool removeAsking(const QString& path, const QString& title,
                      const std::function<platform::OpResult()>& remove);
    platform::OpResult scrubTree(const QString& folder);
    void paste(const QString& folder);
    void dropCopyInto(const QStringList& paths, const QString& folder);
    void dropMoveOrLinkInto(const QStringList& paths, const QString& folder, DropKind kind);
    // Copies or moves one pasted item into folder; false when the paste is to stop.
    bool pasteOne(const QString& source, const QString& folder, bool cut, QString* failure);

    FileOpsHost& m_host;
    QString m_boxLead; // what stands in the box above the progress of a large file
    QElapsedTimer m_sincePulse;
    bool m_followItems = false; // folder walks show each file in hand
    bool m_busy = false;
};

using platform::joinPath;
// The last name of a path.
QString nameOf(const QString& path);
// True for the root of a mounted volume: like a drive root, it is not moved or deleted.
bool isVolumeRoot(const QString& path);

} // namespace pw::fileops
