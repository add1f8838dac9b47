#include "filecommands.h"

#include "common/filenames.h"
#include "common/prompts.h"
#include "core/jobs/jobseams.h"
#include "core/logwriter.h"
#include "core/platform/folderlisting.h"
#include "core/platform/trash.h"
#include "core/progressbox.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMimeData>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

namespace pw::fileops {

using common::MessageAnswer;
using common::MessageButtons;
using common::MessageIcon;
using core::LogKind;
using platform::OpResult;
using platform::ScrubKind;

namespace {

// Below this a file is copied before anyone could read a percentage.
constexpr qint64 kLargeFile = 32LL << 20;
constexpr qint64 kPulseMs = 50;

const QString kNoFilesTitle = QStringLiteral("没有文件");
const QString kNoFilesText = QStringLiteral("没有选中任何文件!");
const QString kErrorTitle = QStringLiteral("错误");

// How a path is put into a message, a log line or the progress box.
QString shown(const QString& path) {
    return common::shownText(path);
}

// The entry itself, a link not followed; false when nothing has the name.
bool lstatOf(const QString& path, struct stat* st) {
    return ::lstat(common::bytesFromName(path).constData(), st) == 0;
}

bool isLink(const QString& path) {
    struct stat st {};
    return lstatOf(path, &st) && S_ISLNK(st.st_mode);
}

bool existsOrIsLink(const QString& path) {
    struct stat st {};
    return lstatOf(path, &st);
}

bool isRealFolder(const QString& path) {
    struct stat st {};
    return lstatOf(path, &st) && S_ISDIR(st.st_mode);
}

} // namespace

QString nameOf(const QString& path) {
    QString p = path;
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    return p.mid(p.lastIndexOf(QLatin1Char('/')) + 1);
}

bool isVolumeRoot(const QString& path) {
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (clean == QDir::rootPath())
        return true;
    const QString root = platform::volumeRootOf(clean);
    return !root.isEmpty() && QDir::cleanPath(root) == clean;
}

namespace {

// Refused before anything is touched: emptying a whole volume is never what a folder command means.
OpResult volumeRootRefused() {
    return OpResult::failure(platform::systemErrorText(EBUSY));
}

// The window as a command's work sees it from its worker: questions, box texts and log lines
// go to the window's thread in order, and what is read of the window is read there.
class WorkHost {
    template <typename F> auto onWindow(F f) -> decltype(f()) {
        using T = decltype(f());
        if constexpr (std::is_void_v<T>) {
            m_job.callOwner(f);
        } else {
            auto result = std::make_shared<T>();
            m_job.callOwner([result, f] { *result = f(); });
            return *result;
        }
    }

public:
    WorkHost(core::Job& job, FileOpsHost& host)
        : m_job(job), m_window(host), m_prompts(job, host.prompts()), m_box(job, host.progressBox()),
          m_log(job, host.log()), m_fileSystem(host.fileSystem()), m_scratch(host.scratchFilePath()) {}

    common::UserPrompts& prompts() { return m_prompts; }
    core::ProgressBox& progressBox() { return m_box; }
    const core::JobLog& log() const { return m_log; }
    platform::FileSystem& fileSystem() { return m_fileSystem; }
    QString scratchFilePath() const { return m_scratch; }
    QString openFolder() {
        return onWindow([this] { return m_window.openFolder(); });
    }
    void goUp() {
        onWindow([this] { m_window.goUp(); });
    }
    void reopenOpenFolder() {
        onWindow([this] { m_window.reopenOpenFolder(); });
    }
    void refreshLists() {
        onWindow([this] { m_window.refreshLists(); });
    }
    void clearClipboard() {
        onWindow([this] { m_window.clearClipboard(); });
    }

private:
    core::Job& m_job;
    FileOpsHost& m_window;
    core::JobPrompts m_prompts;
    core::JobProgressBox m_box;
    core::JobLog m_log;
    platform::FileSystem& m_fileSystem;
    QString m_scratch;
};

const QString kPasteTitle = QStringLiteral("粘贴");
const QString kTrashTitle = QStringLiteral("移到回收站");
constexpr int kNamesShown = 20;

// The first names of a long list, then how many more: a box never outgrows the screen.
QString shortList(const QStringList& names) {
    QStringList shown = names.mid(0, kNamesShown);
    if (names.size() > kNamesShown)
        shown << QStringLiteral("等 %1 个项目").arg(names.size());
    return shown.join(QLatin1Char('\n'));
}

// The same file or folder under two names (a folder reached through a link, say).
bool sameEntry(const QString& a, const QString& b) {
    if (QDir::cleanPath(a) == QDir::cleanPath(b))
        return true;
    struct stat first {
    }, second{};
    return lstatOf(a, &first) && lstatOf(b, &second) && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

QString homeTrash() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Trash");
}

class BatchRun;

// What became of one item of a batch.
struct Step {
    enum Kind { Done, Skipped, Failed, Ended };
    Kind kind = Done;
    QString reason; // of a failure

    static Step done() { return {Done, {}}; }
    static Step skipped() { return {Skipped, {}}; }
    static Step failed(const QString& reason) { return {Failed, reason}; }
    // The batch ends here without a word: what was done stays, the lists are not refreshed.
    static Step ended() { return {Ended, {}}; }
    static Step of(const OpResult& result) { return result ? done() : failed(result.error); }
};

// A question a command asks before its work; anything but OK leaves everything as it is.
struct Confirmation {
    QString title;
    QString text;
    MessageIcon icon = MessageIcon::Question;
    bool namesFolder = false; // the folder's path goes below the text
};

// What the message box and the log say of a failure.
struct Failure {
    QString text;
    QString line;
};

using DoneText = std::function<QString(const BatchRun& run, int done, int total)>;

// "已复制 2/3 个文件": how far a walk over the items came before the user's cancel.
DoneText itemsDone(const QString& verb, const QString& unit) {
    return [verb, unit](const BatchRun&, int done, int total) {
        return QStringLiteral("已%1 %2/%3 个%4").arg(verb).arg(done).arg(total).arg(unit);
    };
}

// A failure told by its reason alone.
Failure reasonOnly(const QString& name, const QString& reason) {
    return {reason, QStringLiteral("失败 ") + name + QLatin1Char(' ') + reason};
}

} // namespace

// One command as a batch: what it works on and asks before its work, the work on each item,
// and what the box, the messages and the log show around that work. The steps around the
// work are the same for every command; a batch says only where its own differ.
struct FileBatch {
    enum class Source { SelectedFiles, HighlightedFolder, Given };
    Source source = Source::Given;
    QStringList items;
    QString target;         // the folder the items go to
    QString targetQuestion; // the folder chooser's title; empty: the target is given
    QList<Confirmation> confirmations;

    std::function<Step(BatchRun& run, const QString& item, const QString& target)> step;
    bool lastFirst = false;   // from the last item to the first
    bool followItems = false; // folder walks show each file in hand
    QString boxText;
    QString boxCaption; // empty: no box

    // After the user's cancel the log says "取消 <name> <done text>".
    QString name;
    DoneText doneText;

    QString messageTitle = kErrorTitle; // of the failure box and of the success message
    std::function<Failure(const QString& item, const QString& reason)> failure;
    bool failureInSoftwareLog = false;
    bool refreshAfterFailure = false;

    bool clearClipboardAfter = false;
    QString successLine;
    QString successMessage;
};

namespace {

// The work of one command, on its own thread; while it runs, the file system reports its
// progress to the box and stops at a cancel.
class BatchRun : public core::Job {
public:
    BatchRun(FileOpsHost& host, FileBatch batch) : m_host(*this, host), m_batch(std::move(batch)) {}
    ~BatchRun() override { stopAndWait(); }

    // ---- For the steps ----
    WorkHost& host() { return m_host; }
    platform::FileSystem& fileSystem() { return m_host.fileSystem(); }
    // The item in hand, in the box.
    void showItem(const QString& path) {
        m_boxLead = shown(path);
        pulse(m_boxLead, true);
    }
    void moveTreeOff(const QString& folder);
    // Runs remove until it succeeds, or the user answers Ignore (skipped) or Abort (the batch
    // ends) to the failure message titled title.
    Step removeAsking(const QString& path, const QString& title, const std::function<OpResult()>& remove);
    OpResult scrub(const QString& path, ScrubKind* kind);
    OpResult scrubTree(const QString& folder);
    int filesCopied() const { return m_filesDone; }
    int filesScrubbed() const { return m_scrubbed; }

protected:
    void run() override {
        platform::FileSystem& fs = m_host.fileSystem();
        fs.setProgressHandler(
            [this](const QString& path, qint64 done, qint64 total) { onProgress(path, done, total); });
        fs.setCancelFlag(cancelFlag());
        m_sincePulse.start();
        struct Reset {
            platform::FileSystem& fs;
            ~Reset() {
                fs.setProgressHandler({});
                fs.setCancelFlag(nullptr);
            }
        } reset{fs};
        walk();
    }

private:
    void walk();
    void closeBox();
    // The work stopped at the user's cancel: the box goes, the log says what was done before
    // it, the lists show it.
    void stop(int done);
    void fail(const QString& item, const QString& reason);
    // The text in the box, shown at once for a new item and at most every few dozen
    // milliseconds for the progress inside one.
    void pulse(const QString& text, bool force);
    void onProgress(const QString& path, qint64 done, qint64 total);

    WorkHost m_host;
    FileBatch m_batch;
    QString m_boxLead; // what stands in the box above the progress of a large file
    QElapsedTimer m_sincePulse;
    int m_filesDone = 0; // whole files a folder walk has copied
    int m_scrubbed = 0;  // files a secure folder removal has removed
    QString m_lastDone;
};

void BatchRun::walk() {
    const int total = m_batch.items.size();
    m_boxLead = m_batch.boxText;
    if (!m_batch.boxCaption.isEmpty() && total > 0)
        m_host.progressBox().show(m_boxLead, m_batch.boxCaption);
    int done = 0;
    for (int i = 0; i < total; ++i) {
        if (isCancelled())
            return stop(done);
        const QString& item = m_batch.items.at(m_batch.lastFirst ? total - 1 - i : i);
        const Step step = m_batch.step(*this, item, m_batch.target);
        switch (step.kind) {
        case Step::Done:
            ++done;
            break;
        case Step::Skipped:
            break;
        case Step::Ended:
            return closeBox();
        case Step::Failed:
            // What the cancel broke off is no failure.
            return isCancelled() ? stop(done) : fail(item, step.reason);
        }
    }
    closeBox();
    // A cut is moved once: what was moved is no longer on the clipboard to be moved again.
    if (m_batch.clearClipboardAfter)
        m_host.clearClipboard();
    m_host.refreshLists();
    if (!m_batch.successLine.isEmpty())
        m_host.log().write(m_batch.successLine, LogKind::FileOperation);
    if (!m_batch.successMessage.isEmpty())
        m_host.prompts().message(m_batch.messageTitle, m_batch.successMessage, MessageIcon::Information,
                                 MessageButtons::Ok);
}

void BatchRun::closeBox() {
    if (m_host.progressBox().isShown())
        m_host.progressBox().close();
}

void BatchRun::stop(int done) {
    closeBox();
    const QString doneText =
        m_batch.doneText ? m_batch.doneText(*this, done, m_batch.items.size()) : QString();
    m_host.log().write(QStringLiteral("取消 ") + m_batch.name +
                           (doneText.isEmpty() ? QString() : QLatin1Char(' ') + doneText),
                       LogKind::FileOperation);
    m_host.refreshLists();
}

void BatchRun::fail(const QString& item, const QString& reason) {
    closeBox();
    const Failure failure = m_batch.failure(item, reason);
    m_host.prompts().message(m_batch.messageTitle, failure.text, MessageIcon::Critical, MessageButtons::Ok);
    m_host.log().write(failure.line, LogKind::FileOperation);
    if (m_batch.failureInSoftwareLog)
        m_host.log().write(failure.line, LogKind::Software);
    if (m_batch.refreshAfterFailure)
        m_host.refreshLists();
}

void BatchRun::pulse(const QString& text, bool force) {
    if (!force && m_sincePulse.elapsed() < kPulseMs)
        return;
    m_sincePulse.restart();
    m_host.progressBox().setText(text);
}

void BatchRun::onProgress(const QString& path, qint64 done, qint64 total) {
    report(path, done, total);
    if (done == total && path != m_lastDone) {
        m_lastDone = path;
        ++m_filesDone;
    }
    const bool large = total >= kLargeFile;
    if (!large && !m_batch.followItems)
        return;
    QString text = m_batch.followItems ? m_boxLead + QLatin1Char('\n') + shown(path) : m_boxLead;
    if (large)
        text += QStringLiteral("\n已完成 %1%").arg(done * 100 / total);
    pulse(text, false);
}

void BatchRun::moveTreeOff(const QString& folder) {
    const QString open = m_host.openFolder();
    if (folder == open)
        m_host.goUp();
    else if (QFileInfo(folder).absolutePath() == open)
        m_host.reopenOpenFolder();
}

Step BatchRun::removeAsking(const QString& path, const QString& title,
                            const std::function<OpResult()>& remove) {
    while (true) {
        const OpResult removed = remove();
        if (removed)
            return Step::done();
        m_host.log().write(QStringLiteral("删除失败 ") + shown(path) + QLatin1Char(' ') + removed.error,
                           LogKind::FileOperation);
        const MessageAnswer answer = m_host.prompts().message(
            title, QStringLiteral("文件 ") + shown(path) + QStringLiteral(" 删除失败!\n") + removed.error,
            MessageIcon::Warning, MessageButtons::AbortRetryIgnore);
        if (answer == MessageAnswer::Abort)
            return Step::ended();
        if (answer != MessageAnswer::Retry)
            return Step::skipped();
    }
}

OpResult BatchRun::scrub(const QString& path, ScrubKind* kind) {
    platform::FileSystem& fs = m_host.fileSystem();
    const OpResult scrubbed = fs.scrubFile(path, kind);
    if (!scrubbed)
        return scrubbed;
    // The empty scratch file under the old name, removed again. It never replaces anything,
    // and without the scratch file this step is skipped: the file is gone either way. A
    // copy that stays behind is reported, as the name is still there.
    if (fs.copyFile(m_host.scratchFilePath(), path, false))
        return fs.removeFile(path);
    return scrubbed;
}

OpResult BatchRun::scrubTree(const QString& folder) {
    platform::FileSystem& fs = m_host.fileSystem();
    // A link that stands for a folder is only a name here: what it points to is not in the tree.
    if (isLink(folder))
        return fs.removeFile(folder);
    const platform::FolderListing listing = platform::listFolder(folder, true);
    if (!listing.ok)
        return OpResult::failure(listing.error);
    for (const platform::FolderEntry& entry : listing.entries) {
        // A file is overwritten whole once begun: half zeros would leave it neither kept nor gone.
        if (isCancelled())
            return OpResult::failure(platform::systemErrorText(ECANCELED));
        const QString path = joinPath(folder, entry.name);
        OpResult r;
        if (entry.isFolder && isRealFolder(path)) {
            r = scrubTree(path);
        } else {
            pulse(m_boxLead + QLatin1Char('\n') + shown(path), false);
            r = scrub(path, nullptr);
            if (r)
                ++m_scrubbed;
        }
        if (!r)
            return r;
    }
    fs.setAttributes(folder, platform::AttrNormal);
    return fs.removeFolder(folder);
}

// ---- The batches ----------------------------------------------------------------------------

// Copy and move of the selected files or of the highlighted folder, into a folder the user
// chooses: the two differ only in their words, their order and the call that does the work.
FileBatch transfer(bool folder, bool move) {
    const QString verb = move ? QStringLiteral("移动") : QStringLiteral("复制");
    const QString what = folder ? QStringLiteral("文件夹") : QStringLiteral("文件");
    FileBatch batch;
    batch.source = folder ? FileBatch::Source::HighlightedFolder : FileBatch::Source::SelectedFiles;
    batch.targetQuestion = QStringLiteral("请选择") + what + verb + QStringLiteral("目标");
    batch.name = what + verb;
    if (!folder) {
        batch.lastFirst = move;
        batch.boxCaption = QStringLiteral("正在") + verb;
        batch.doneText = itemsDone(verb, QStringLiteral("文件"));
        batch.failure = [move](const QString& source, const QString& reason) {
            return move ? Failure{QStringLiteral("无法移动 ") + shown(source) + QLatin1Char('\n') + reason,
                                  QStringLiteral("失败 文件移动 ") + reason}
                        : Failure{shown(source) + QLatin1Char('\n') + reason,
                                  QStringLiteral("失败 文件复制") + reason};
        };
        batch.successLine = move ? QStringLiteral("完成 文件移动.") : QStringLiteral("成功 文件复制.");
        batch.step = [move](BatchRun& run, const QString& source, const QString& destination) {
            run.showItem(source);
            const QString target = joinPath(destination, nameOf(source));
            // A move across volumes takes back its copy.
            return Step::of(move ? run.fileSystem().renameNoReplace(source, target)
                                 : run.fileSystem().copyFile(source, target, true));
        };
        return batch;
    }
    batch.followItems = true;
    batch.boxText = QStringLiteral("正在") + verb + QStringLiteral("...");
    batch.boxCaption = verb + what;
    if (!move) {
        batch.doneText = [](const BatchRun& run, int, int) {
            return QStringLiteral("已复制 %1 个文件").arg(run.filesCopied());
        };
    }
    batch.failure = [name = batch.name](const QString&, const QString& reason) {
        return reasonOnly(name, reason);
    };
    batch.successLine = QStringLiteral("成功 ") + batch.name;
    batch.step = [move](BatchRun& run, const QString& source, const QString& destination) {
        // The folder arrives inside the chosen one, beside what is there already.
        const QString target = joinPath(destination, nameOf(source));
        if (!move)
            return Step::of(run.fileSystem().copyFolder(source, target, true));
        if (isVolumeRoot(source))
            return Step::of(volumeRootRefused());
        if (source == run.host().openFolder())
            run.host().goUp();
        return Step::of(run.fileSystem().renameNoReplace(source, target));
    };
    return batch;
}

// Delete and secure delete of the selected files: each failing file is asked about.
FileBatch fileRemoval(bool secure) {
    const QString name = secure ? QStringLiteral("文件安全删除") : QStringLiteral("文件删除");
    FileBatch batch;
    batch.source = FileBatch::Source::SelectedFiles;
    batch.confirmations = {
        {name, secure ? QStringLiteral("确定要安全删除选择的文件吗?\n警告:文件删除后无法进行数据恢复!")
                      : QStringLiteral("确定要删除选择的文件吗?")}};
    batch.lastFirst = true;
    batch.boxCaption = QStringLiteral("正在删除");
    batch.name = name;
    batch.doneText = itemsDone(QStringLiteral("删除"), QStringLiteral("文件"));
    batch.step = [secure, name](BatchRun& run, const QString& path, const QString&) {
        run.showItem(path);
        return run.removeAsking(path, name, [&run, &path, secure] {
            platform::FileSystem& fs = run.fileSystem();
            ScrubKind kind = ScrubKind::NameOnly;
            if (!secure && !isLink(path)) {
                // A link's attributes are its target's: the target is not ours to change.
                fs.setAttributes(path, platform::AttrNormal);
            }
            const OpResult removed = secure ? run.scrub(path, &kind) : fs.removeFile(path);
            if (removed) {
                // Other names still hold the data of a linked file: say that only the name went.
                const QString line = !secure                          ? QStringLiteral("成功删除 ")
                                     : kind == ScrubKind::Overwritten ? QStringLiteral("成功 安全删除 ")
                                                                      : QStringLiteral("完成 删除链接 ");
                run.host().log().write(line + shown(path), LogKind::FileOperation);
            }
            return removed;
        });
    };
    return batch;
}

// The selected files or the highlighted folder into the desktop's trash.
FileBatch trashing(bool folder) {
    FileBatch batch;
    batch.source = folder ? FileBatch::Source::HighlightedFolder : FileBatch::Source::SelectedFiles;
    if (!folder) {
        batch.lastFirst = true;
        batch.boxText = QStringLiteral("正在移到回收站...");
        batch.boxCaption = kTrashTitle;
    }
    batch.name = kTrashTitle;
    batch.doneText = itemsDone(QStringLiteral("移动"), QStringLiteral("项目"));
    batch.failure = [folder](const QString& path, const QString& reason) {
        return Failure{(folder ? QStringLiteral("不能移到回收站,文件夹没有删除:\n")
                               : QStringLiteral("不能移到回收站,文件没有删除:\n")) +
                           shown(path) + QLatin1Char('\n') + reason,
                       QStringLiteral("失败 移到回收站 ") + shown(path) + QLatin1Char(' ') + reason};
    };
    batch.refreshAfterFailure = true;
    batch.step = [folder](BatchRun& run, const QString& path, const QString&) {
        if (!folder) {
            run.showItem(path);
        } else if (isVolumeRoot(path)) {
            return Step::of(volumeRootRefused());
        } else {
            run.moveTreeOff(path);
        }
        const OpResult trashed = platform::TrashBin(homeTrash(), run.fileSystem()).moveToTrash(path);
        if (trashed)
            run.host().log().write(QStringLiteral("成功 移到回收站 ") + shown(path), LogKind::FileOperation);
        return Step::of(trashed);
    };
    return batch;
}

// Copies or moves one pasted item into folder.
Step pasteOne(BatchRun& run, const QString& source, const QString& folder, bool cut) {
    platform::FileSystem& fs = run.fileSystem();
    const bool isFolder = isRealFolder(source);
    if (isFolder && isInsideFolder(folder, source))
        return Step::failed(QStringLiteral("不能把文件夹粘贴到它自己里面"));
    if (isFolder && isVolumeRoot(source))
        return Step::failed(platform::systemErrorText(EBUSY));
    run.showItem(source);
    QString target = joinPath(folder, nameOf(source));
    const bool taken = existsOrIsLink(target);
    if (cut) {
        if (taken && sameEntry(source, target))
            return Step::done();
        if (isFolder)
            run.moveTreeOff(source);
        return Step::of(fs.renameNoReplace(source, target));
    }
    bool replace = false;
    // A copy onto itself becomes a numbered copy beside it; folders are never merged into one
    // another by a paste.
    if (taken && (sameEntry(source, target) || isFolder || isRealFolder(target))) {
        const QString name = numberedCopyName(nameOf(source), isFolder, [&folder](const QString& n) {
            return existsOrIsLink(joinPath(folder, n));
        });
        if (name.isEmpty())
            return Step::failed(platform::systemErrorText(EEXIST));
        target = joinPath(folder, name);
    } else if (taken) {
        const MessageAnswer answer =
            run.host().prompts().message(kPasteTitle,
                                         QStringLiteral("文件重名,覆盖吗?\n要复制的文件:") + shown(source) +
                                             QStringLiteral("\n此目录重名的文件:") + shown(target),
                                         MessageIcon::Question, MessageButtons::OkCancel);
        if (answer != MessageAnswer::Ok)
            return Step::done();
        replace = true;
    }
    return Step::of(isFolder ? fs.copyFolder(source, target, false) : fs.copyFile(source, target, replace));
}

FileBatch pasting(const QStringList& sources, const QString& folder, bool cut) {
    const QString verb = cut ? QStringLiteral("移动") : QStringLiteral("复制");
    FileBatch batch;
    batch.items = sources;
    batch.target = folder;
    batch.followItems = true;
    batch.boxText = QStringLiteral("正在") + verb + QStringLiteral("...");
    batch.boxCaption = verb + QStringLiteral("文件");
    batch.name = kPasteTitle;
    batch.doneText = itemsDone(verb, QStringLiteral("项目"));
    batch.failure = [](const QString& source, const QString& reason) {
        return Failure{QStringLiteral("粘贴失败!\n") + shown(source) + QLatin1Char('\n') + reason,
                       QStringLiteral("失败 粘贴 ") + shown(source) + QLatin1Char(' ') + reason};
    };
    batch.refreshAfterFailure = true;
    batch.clearClipboardAfter = cut;
    // Each item either fails, which ends the paste, or counts as pasted.
    batch.successLine =
        QStringLiteral("成功 粘贴%1 %2 个项目到 %3").arg(verb).arg(sources.size()).arg(shown(folder));
    batch.step = [cut](BatchRun& run, const QString& source, const QString& target) {
        return pasteOne(run, source, target, cut);
    };
    return batch;
}

FileBatch dropCopy(const QStringList& paths, const QString& folder) {
    FileBatch batch;
    batch.items = paths;
    batch.target = folder;
    batch.boxText = QStringLiteral("正在复制...");
    batch.boxCaption = QStringLiteral("复制文件");
    batch.name = QStringLiteral("拖拽复制");
    batch.doneText = itemsDone(QStringLiteral("复制"), QStringLiteral("文件"));
    batch.failure = [](const QString&, const QString& reason) {
        return Failure{QStringLiteral("复制失败!\n") + reason, QStringLiteral("错误 拖拽复制 ") + reason};
    };
    batch.failureInSoftwareLog = true;
    batch.successLine = QStringLiteral("完成 拖拽复制.");
    batch.step = [](BatchRun& run, const QString& source, const QString& folder) {
        platform::FileSystem& fs = run.fileSystem();
        const QString target = joinPath(folder, nameOf(source));
        // A file dropped on its own folder ends the drop quietly.
        if (target == source)
            return Step::ended();
        run.showItem(source);
        if (!existsOrIsLink(target))
            return Step::of(fs.copyFile(source, target, false));
        const MessageAnswer answer =
            run.host().prompts().message(QStringLiteral("拖拽复制"),
                                         QStringLiteral("文件重名,覆盖吗?\n要复制的文件:") + shown(source) +
                                             QStringLiteral("\n此目录重名的文件:") + shown(target),
                                         MessageIcon::Question, MessageButtons::OkCancel);
        if (answer != MessageAnswer::Ok)
            return Step::skipped();
        // The new copy takes the old one's place only once it is whole; until then the old
        // one stays, with its attributes given back if the copy fails.
        const std::optional<int> before = isLink(target) ? std::nullopt : fs.attributes(target);
        if (before)
            fs.setAttributes(target, platform::AttrNormal);
        const OpResult copied = fs.copyFile(source, target, true);
        if (!copied && before)
            fs.setAttributes(target, *before & ~platform::AttrDirectory);
        return Step::of(copied);
    };
    return batch;
}

FileBatch dropMoveOrLink(const QStringList& paths, const QString& folder, bool move) {
    const QString name = move ? QStringLiteral("拖拽移动") : QStringLiteral("拖拽链接");
    FileBatch batch;
    batch.items = paths;
    batch.target = folder;
    batch.boxText = move ? QStringLiteral("正在移动...") : QStringLiteral("正在创建链接...");
    batch.boxCaption = name;
    batch.name = name;
    batch.doneText = itemsDone(QStringLiteral("完成"), QStringLiteral("项目"));
    batch.failure = [move, name](const QString& source, const QString& reason) {
        return Failure{(move ? QStringLiteral("移动失败!\n") : QStringLiteral("创建链接失败!\n")) +
                           shown(source) + QLatin1Char('\n') + reason,
                       QStringLiteral("错误 ") + name + QLatin1Char(' ') + shown(source) + QLatin1Char(' ') +
                           reason};
    };
    batch.refreshAfterFailure = true;
    batch.successLine = QStringLiteral("完成 ") + name + QLatin1Char('.');
    batch.step = [move](BatchRun& run, const QString& source, const QString& folder) {
        const QString target = joinPath(folder, nameOf(source));
        if (sameEntry(source, target))
            return Step::skipped();
        if (isRealFolder(source) && isInsideFolder(folder, source))
            return Step::failed(QStringLiteral("不能把文件夹放到它自己里面"));
        run.showItem(source);
        if (move) {
            if (isRealFolder(source))
                run.moveTreeOff(source);
            return Step::of(run.fileSystem().renameNoReplace(source, target));
        }
        // A link never takes the place of what is there.
        if (existsOrIsLink(target))
            return Step::failed(platform::systemErrorText(EEXIST));
        if (::symlink(common::bytesFromName(source).constData(), common::bytesFromName(target).constData()) !=
            0)
            return Step::failed(platform::systemErrorText(errno));
        return Step::done();
    };
    return batch;
}

} // namespace

// ---- The commands ---------------------------------------------------------------------------

FileCommands::FileCommands(FileOpsHost& host) : m_host(host) {}

bool FileCommands::noSelection(const QStringList& paths) {
    if (!paths.isEmpty())
        return false;
    m_host.prompts().message(kNoFilesTitle, kNoFilesText, MessageIcon::Warning, MessageButtons::Ok);
    return true;
}

void FileCommands::showError(const QString& text) {
    m_host.prompts().message(kErrorTitle, text, MessageIcon::Critical, MessageButtons::Ok);
}

void FileCommands::launch(FileBatch batch) {
    if (batch.source == FileBatch::Source::SelectedFiles) {
        batch.items = m_host.selectedPaths();
        if (noSelection(batch.items))
            return;
    } else if (batch.source == FileBatch::Source::HighlightedFolder) {
        const QString folder = m_host.highlightedFolder();
        if (folder.isEmpty())
            return;
        batch.items = QStringList{folder};
    }
    if (!batch.targetQuestion.isEmpty()) {
        batch.target = common::chooseExistingFolder(m_host.prompts(), batch.targetQuestion);
        if (batch.target.isEmpty())
            return;
    }
    for (const Confirmation& question : batch.confirmations) {
        const QString text = question.namesFolder ? question.text + QStringLiteral("\n文件夹路径:") +
                                                        shown(batch.items.constFirst())
                                                  : question.text;
        if (m_host.prompts().message(question.title, text, question.icon, MessageButtons::OkCancel) !=
            MessageAnswer::Ok)
            return;
    }
    m_host.jobs().enqueue(std::make_unique<BatchRun>(m_host, std::move(batch)));
}

void FileCommands::copyFiles() {
    launch(transfer(false, false));
}

void FileCommands::moveFiles() {
    launch(transfer(false, true));
}

void FileCommands::copyFolder() {
    launch(transfer(true, false));
}

void FileCommands::moveFolder() {
    launch(transfer(true, true));
}

void FileCommands::deleteFiles() {
    launch(fileRemoval(false));
}

void FileCommands::secureDeleteFiles() {
    launch(fileRemoval(true));
}

void FileCommands::deleteFolder() {
    FileBatch batch;
    batch.source = FileBatch::Source::HighlightedFolder;
    batch.confirmations = {{QStringLiteral("文件夹删除"), QStringLiteral("确定要删除这个文件夹吗?"),
                            MessageIcon::Question, true}};
    // Only a long removal shows it: the box is there for its cancel button.
    batch.boxText = QStringLiteral("正在删除...");
    batch.boxCaption = QStringLiteral("正在删除");
    batch.name = QStringLiteral("文件夹删除");
    batch.failure = [](const QString&, const QString& reason) {
        return reasonOnly(QStringLiteral("文件夹删除"), reason);
    };
    batch.successLine = QStringLiteral("成功 文件夹删除");
    batch.step = [](BatchRun& run, const QString& folder, const QString&) {
        if (isVolumeRoot(folder))
            return Step::of(volumeRootRefused());
        run.moveTreeOff(folder);
        return Step::of(run.fileSystem().removeFolder(folder));
    };
    launch(std::move(batch));
}

void FileCommands::secureDeleteFolder() {
    const QString title = QStringLiteral("安全删除");
    FileBatch batch;
    batch.source = FileBatch::Source::HighlightedFolder;
    batch.confirmations = {
        {title, QStringLiteral("确定继续吗?删除后整个文件夹将无法恢复!"), MessageIcon::Question, true},
        {title, QStringLiteral("确定继续吗?"), MessageIcon::Warning}};
    batch.boxText = QStringLiteral("正在删除...");
    batch.boxCaption = batch.boxText;
    batch.name = QStringLiteral("文件夹安全删除");
    batch.doneText = [](const BatchRun& run, int, int) {
        return QStringLiteral("已删除 %1 个文件").arg(run.filesScrubbed());
    };
    batch.messageTitle = title;
    batch.failure = [](const QString&, const QString& reason) {
        return Failure{QStringLiteral("删除失败!\n") + reason, QStringLiteral("失败 文件夹安全删除")};
    };
    batch.failureInSoftwareLog = true;
    batch.successLine = QStringLiteral("完成 文件夹安全删除");
    batch.successMessage = QStringLiteral("删除成功!");
    batch.step = [](BatchRun& run, const QString& folder, const QString&) {
        if (isVolumeRoot(folder))
            return Step::of(volumeRootRefused());
        run.moveTreeOff(folder);
        return Step::of(run.scrubTree(folder));
    };
    launch(std::move(batch));
}

void FileCommands::dropFiles(const QStringList& paths) {
    launch(dropCopy(paths, m_host.openFolder()));
}

void FileCommands::dropInto(const QStringList& paths, const QString& folder, DropKind kind) {
    launch(kind == DropKind::Copy ? dropCopy(paths, folder)
                                  : dropMoveOrLink(paths, folder, kind == DropKind::Move));
}

// ---- Clipboard and trash -------------------------------------------------------------------

void FileCommands::filesToClipboard(TransferMode mode) {
    const QStringList paths = m_host.selectedPaths();
    if (noSelection(paths))
        return;
    m_host.setClipboardData(fileClipboardData(paths, mode));
}

void FileCommands::folderToClipboard(TransferMode mode) {
    const QString folder = m_host.highlightedFolder();
    if (folder.isEmpty() || isVolumeRoot(folder))
        return;
    m_host.setClipboardData(fileClipboardData({folder}, mode));
}

void FileCommands::pasteIntoOpenFolder() {
    paste(m_host.openFolder());
}

void FileCommands::pasteIntoHighlightedFolder() {
    paste(m_host.highlightedFolder());
}

void FileCommands::paste(const QString& folder) {
    const QMimeData* data = m_host.clipboardData();
    if (!data)
        return;
    const ClipboardFiles files = readFileClipboard(*data);
    if (files.isEmpty())
        return;
    // What cannot be pasted is named once, then left out; the rest goes ahead.
    QStringList skipped = files.refused;
    QStringList sources;
    platform::FileSystem& fs = m_host.fileSystem();
    for (const QString& path : files.paths) {
        // An entry of an open archive exists only for the file system the window was given.
        if (existsOrIsLink(path) || fs.fileExists(path) || fs.folderExists(path))
            sources << path;
        else
            skipped << shown(path);
    }
    if (!skipped.isEmpty())
        m_host.prompts().message(
            kPasteTitle, QStringLiteral("以下项目不是这台电脑上存在的文件,没有粘贴:\n") + shortList(skipped),
            MessageIcon::Warning, MessageButtons::Ok);
    if (sources.isEmpty())
        return;
    if (!m_host.fileSystem().folderExists(folder)) {
        showError(QStringLiteral("粘贴失败!\n") + shown(folder) + QLatin1Char('\n') +
                  platform::systemErrorText(ENOENT));
        return;
    }
    launch(pasting(sources, folder, files.mode == TransferMode::Cut));
}

void FileCommands::trashFiles() {
    launch(trashing(false));
}

void FileCommands::trashFolder() {
    launch(trashing(true));
}

} // namespace pw::fileops
