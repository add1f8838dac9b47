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

} // namespace

namespace {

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

} // namespace

// The work of one command, on its own thread; while it runs, the file system reports its
// progress to the box and stops at a cancel.
class FileCommands::Run : public core::Job {
public:
    Run(FileOpsHost& host, bool followItems, std::function<void(Run&)> work)
        : m_host(*this, host), m_followItems(followItems), m_work(std::move(work)) {}
    ~Run() override { stopAndWait(); }

    void copyFiles(const QStringList& sources, const QString& destination);
    void moveFiles(const QStringList& sources, const QString& destination);
    void deleteFiles(const QStringList& paths);
    void copyFolder(const QString& folder, const QString& destination);
    void moveFolder(const QString& folder, const QString& destination);
    void deleteFolder(const QString& folder);
    void secureDeleteFiles(const QStringList& paths);
    void secureDeleteFolder(const QString& folder);
    void dropCopyInto(const QStringList& paths, const QString& open);
    void dropMoveOrLinkInto(const QStringList& paths, const QString& folder, DropKind kind);
    void paste(const QStringList& sources, const QString& folder, bool cut);
    void trashFiles(const QStringList& paths);
    void trashFolder(const QString& folder);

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
        m_work(*this);
    }

private:
    void showError(const QString& text);
    // The text in the box, shown at once for a new item and at most every few dozen
    // milliseconds for the progress inside one.
    void pulse(const QString& text, bool force);
    void onProgress(const QString& path, qint64 done, qint64 total);
    // The work stopped at the user's cancel: the box goes, the log says what was done before
    // it, the lists show it.
    void stopped(const QString& command, const QString& done);
    void moveTreeOff(const QString& folder);
    platform::OpResult scrub(const QString& path, platform::ScrubKind* kind);
    // Runs remove until it succeeds or the user answers Abort or Ignore to the failure
    // message titled title; false after Abort.
    bool removeAsking(const QString& path, const QString& title,
                      const std::function<platform::OpResult()>& remove);
    platform::OpResult scrubTree(const QString& folder);
    // Copies or moves one pasted item into folder; false when the paste is to stop.
    bool pasteOne(const QString& source, const QString& folder, bool cut, QString* failure);

    WorkHost m_host;
    QString m_boxLead; // what stands in the box above the progress of a large file
    QElapsedTimer m_sincePulse;
    bool m_followItems = false; // folder walks show each file in hand
    std::function<void(Run&)> m_work;
    int m_filesDone = 0; // whole files a folder walk has copied
    int m_scrubbed = 0;  // files a secure folder removal has removed
    QString m_lastDone;
};

FileCommands::FileCommands(FileOpsHost& host) : m_host(host) {}

void FileCommands::start(bool followItems, std::function<void(Run&)> work) {
    m_host.jobs().enqueue(std::make_unique<Run>(m_host, followItems, std::move(work)));
}

bool FileCommands::noSelection(const QStringList& paths) {
    if (!paths.isEmpty())
        return false;
    m_host.prompts().message(kNoFilesTitle, kNoFilesText, MessageIcon::Warning, MessageButtons::Ok);
    return true;
}

void FileCommands::showError(const QString& text) {
    m_host.prompts().message(kErrorTitle, text, MessageIcon::Critical, MessageButtons::Ok);
}

void FileCommands::Run::showError(const QString& text) {
    m_host.prompts().message(kErrorTitle, text, MessageIcon::Critical, MessageButtons::Ok);
}

void FileCommands::Run::pulse(const QString& text, bool force) {
    if (!force && m_sincePulse.elapsed() < kPulseMs)
        return;
    m_sincePulse.restart();
    m_host.progressBox().setText(text);
}

void FileCommands::Run::stopped(const QString& command, const QString& done) {
    m_host.progressBox().close();
    m_host.log().write(QStringLiteral("取消 ") + command +
                           (done.isEmpty() ? QString() : QLatin1Char(' ') + done),
                       LogKind::FileOperation);
    m_host.refreshLists();
}

void FileCommands::Run::onProgress(const QString& path, qint64 done, qint64 total) {
    report(path, done, total);
    if (done == total && path != m_lastDone) {
        m_lastDone = path;
        ++m_filesDone;
    }
    const bool large = total >= kLargeFile;
    if (!large && !m_followItems)
        return;
    QString text = m_followItems ? m_boxLead + QLatin1Char('\n') + shown(path) : m_boxLead;
    if (large)
        text += QStringLiteral("\n已完成 %1%").arg(done * 100 / total);
    pulse(text, false);
}

// ---- Files ---------------------------------------------------------------------------------

void FileCommands::copyFiles() {
    const QStringList sources = m_host.selectedPaths();
    if (noSelection(sources))
        return;
    const QString destination =
        common::chooseExistingFolder(m_host.prompts(), QStringLiteral("请选择文件复制目标"));
    if (destination.isEmpty())
        return;
    start(false, [sources, destination](Run& run) { run.copyFiles(sources, destination); });
}

void FileCommands::Run::copyFiles(const QStringList& sources, const QString& destination) {
    core::ProgressBox& box = m_host.progressBox();
    box.show(QString(), QStringLiteral("正在复制"));
    int done = 0;
    const auto stop = [&] {
        stopped(QStringLiteral("文件复制"),
                QStringLiteral("已复制 %1/%2 个文件").arg(done).arg(sources.size()));
    };
    for (const QString& source : sources) {
        if (isCancelled())
            return stop();
        m_boxLead = shown(source);
        pulse(m_boxLead, true);
        const OpResult copied =
            m_host.fileSystem().copyFile(source, joinPath(destination, nameOf(source)), true);
        if (!copied && isCancelled())
            return stop();
        if (!copied) {
            box.close();
            showError(shown(source) + QLatin1Char('\n') + copied.error);
            m_host.log().write(QStringLiteral("失败 文件复制") + copied.error, LogKind::FileOperation);
            return;
        }
        ++done;
    }
    box.close();
    m_host.log().write(QStringLiteral("成功 文件复制."), LogKind::FileOperation);
    m_host.refreshLists();
}

void FileCommands::moveFiles() {
    const QStringList sources = m_host.selectedPaths();
    if (noSelection(sources))
        return;
    const QString destination =
        common::chooseExistingFolder(m_host.prompts(), QStringLiteral("请选择文件移动目标"));
    if (destination.isEmpty())
        return;
    start(false, [sources, destination](Run& run) { run.moveFiles(sources, destination); });
}

void FileCommands::Run::moveFiles(const QStringList& sources, const QString& destination) {
    core::ProgressBox& box = m_host.progressBox();
    box.show(QString(), QStringLiteral("正在移动"));
    int done = 0;
    const auto stop = [&] {
        stopped(QStringLiteral("文件移动"),
                QStringLiteral("已移动 %1/%2 个文件").arg(done).arg(sources.size()));
    };
    for (auto it = sources.crbegin(); it != sources.crend(); ++it) {
        if (isCancelled())
            return stop();
        const QString& source = *it;
        m_boxLead = shown(source);
        pulse(m_boxLead, true);
        const OpResult moved =
            m_host.fileSystem().renameNoReplace(source, joinPath(destination, nameOf(source)));
        // A move across volumes takes back its copy.
        if (!moved && isCancelled())
            return stop();
        if (!moved) {
            box.close();
            showError(QStringLiteral("无法移动 ") + shown(source) + QLatin1Char('\n') + moved.error);
            m_host.log().write(QStringLiteral("失败 文件移动 ") + moved.error, LogKind::FileOperation);
            return;
        }
        ++done;
    }
    box.close();
    m_host.log().write(QStringLiteral("完成 文件移动."), LogKind::FileOperation);
    m_host.refreshLists();
}

void FileCommands::deleteFiles() {
    const QStringList paths = m_host.selectedPaths();
    if (noSelection(paths))
        return;
    if (m_host.prompts().message(QStringLiteral("文件删除"), QStringLiteral("确定要删除选择的文件吗?"),
                                 MessageIcon::Question, MessageButtons::OkCancel) != MessageAnswer::Ok)
        return;
    start(false, [paths](Run& run) { run.deleteFiles(paths); });
}

void FileCommands::Run::deleteFiles(const QStringList& paths) {
    core::ProgressBox& box = m_host.progressBox();
    box.show(QString(), QStringLiteral("正在删除"));
    platform::FileSystem& fs = m_host.fileSystem();
    int done = 0;
    for (auto it = paths.crbegin(); it != paths.crend(); ++it) {
        if (isCancelled()) {
            stopped(QStringLiteral("文件删除"),
                    QStringLiteral("已删除 %1/%2 个文件").arg(done).arg(paths.size()));
            return;
        }
        const QString& path = *it;
        pulse(shown(path), true);
        const bool goOn = removeAsking(path, QStringLiteral("文件删除"), [&] {
            // A link's attributes are its target's: the target is not ours to change.
            if (!isLink(path))
                fs.setAttributes(path, platform::AttrNormal);
            const OpResult removed = fs.removeFile(path);
            if (removed) {
                m_host.log().write(QStringLiteral("成功删除 ") + shown(path), LogKind::FileOperation);
                ++done;
            }
            return removed;
        });
        if (!goOn) {
            box.close();
            return;
        }
    }
    box.close();
    m_host.refreshLists();
}

// ---- Folders -------------------------------------------------------------------------------

void FileCommands::Run::moveTreeOff(const QString& folder) {
    const QString open = m_host.openFolder();
    if (folder == open)
        m_host.goUp();
    else if (QFileInfo(folder).absolutePath() == open)
        m_host.reopenOpenFolder();
}

void FileCommands::copyFolder() {
    const QString folder = m_host.highlightedFolder();
    const QString destination =
        common::chooseExistingFolder(m_host.prompts(), QStringLiteral("请选择文件夹复制目标"));
    if (destination.isEmpty())
        return;
    start(true, [folder, destination](Run& run) { run.copyFolder(folder, destination); });
}

void FileCommands::Run::copyFolder(const QString& folder, const QString& destination) {
    core::ProgressBox& box = m_host.progressBox();
    m_boxLead = QStringLiteral("正在复制...");
    box.show(m_boxLead, QStringLiteral("复制文件夹"));
    // The folder arrives inside the chosen one, beside what is there already.
    const OpResult copied =
        m_host.fileSystem().copyFolder(folder, joinPath(destination, nameOf(folder)), true);
    box.close();
    if (!copied && isCancelled()) {
        stopped(QStringLiteral("文件夹复制"), QStringLiteral("已复制 %1 个文件").arg(m_filesDone));
        return;
    }
    if (!copied) {
        showError(copied.error);
        m_host.log().write(QStringLiteral("失败 文件夹复制 ") + copied.error, LogKind::FileOperation);
        return;
    }
    m_host.refreshLists();
    m_host.log().write(QStringLiteral("成功 文件夹复制"), LogKind::FileOperation);
}

void FileCommands::moveFolder() {
    const QString folder = m_host.highlightedFolder();
    const QString destination =
        common::chooseExistingFolder(m_host.prompts(), QStringLiteral("请选择文件夹移动目标"));
    if (destination.isEmpty())
        return;
    start(true, [folder, destination](Run& run) { run.moveFolder(folder, destination); });
}

void FileCommands::Run::moveFolder(const QString& folder, const QString& destination) {
    core::ProgressBox& box = m_host.progressBox();
    m_boxLead = QStringLiteral("正在移动...");
    box.show(m_boxLead, QStringLiteral("移动文件夹"));
    const bool root = isVolumeRoot(folder);
    if (folder == m_host.openFolder() && !root)
        m_host.goUp();
    const OpResult moved =
        root ? volumeRootRefused()
             : m_host.fileSystem().renameNoReplace(folder, joinPath(destination, nameOf(folder)));
    box.close();
    if (!moved && isCancelled()) {
        stopped(QStringLiteral("文件夹移动"), QString());
        return;
    }
    if (!moved) {
        showError(moved.error);
        m_host.log().write(QStringLiteral("失败 文件夹移动 ") + moved.error, LogKind::FileOperation);
        return;
    }
    m_host.refreshLists();
    m_host.log().write(QStringLiteral("成功 文件夹移动"), LogKind::FileOperation);
}

void FileCommands::deleteFolder() {
    const QString folder = m_host.highlightedFolder();
    if (m_host.prompts().message(QStringLiteral("文件夹删除"),
                                 QStringLiteral("确定要删除这个文件夹吗?\n文件夹路径:") + shown(folder),
                                 MessageIcon::Question, MessageButtons::OkCancel) != MessageAnswer::Ok)
        return;
    start(false, [folder](Run& run) { run.deleteFolder(folder); });
}

void FileCommands::Run::deleteFolder(const QString& folder) {
    const bool root = isVolumeRoot(folder);
    if (!root)
        moveTreeOff(folder);
    // Only a long removal shows it: the box is there for its cancel button.
    core::ProgressBox& box = m_host.progressBox();
    box.show(QStringLiteral("正在删除..."), QStringLiteral("正在删除"));
    const OpResult removed = root ? volumeRootRefused() : m_host.fileSystem().removeFolder(folder);
    box.close();
    if (!removed && isCancelled()) {
        stopped(QStringLiteral("文件夹删除"), QString());
        return;
    }
    if (!removed) {
        showError(removed.error);
        m_host.log().write(QStringLiteral("失败 文件夹删除 ") + removed.error, LogKind::FileOperation);
        return;
    }
    m_host.refreshLists();
    m_host.log().write(QStringLiteral("成功 文件夹删除"), LogKind::FileOperation);
}

// ---- Drop ----------------------------------------------------------------------------------

void FileCommands::dropFiles(const QStringList& paths) {
    dropCopyInto(paths, m_host.openFolder());
}

void FileCommands::dropInto(const QStringList& paths, const QString& folder, DropKind kind) {
    if (kind == DropKind::Copy)
        dropCopyInto(paths, folder);
    else
        dropMoveOrLinkInto(paths, folder, kind);
}

void FileCommands::dropCopyInto(const QStringList& paths, const QString& open) {
    start(false, [paths, open](Run& run) { run.dropCopyInto(paths, open); });
}

void FileCommands::Run::dropCopyInto(const QStringList& paths, const QString& open) {
    platform::FileSystem& fs = m_host.fileSystem();
    core::ProgressBox& box = m_host.progressBox();
    const auto fail = [&](const QString& reason) {
        box.close();
        showError(QStringLiteral("复制失败!\n") + reason);
        const QString line = QStringLiteral("错误 拖拽复制 ") + reason;
        m_host.log().write(line, LogKind::FileOperation);
        m_host.log().write(line, LogKind::Software);
    };
    if (!paths.isEmpty()) {
        box.show(QStringLiteral("正在复制..."), QStringLiteral("复制文件"));
        int done = 0;
        const auto stop = [&] {
            stopped(QStringLiteral("拖拽复制"),
                    QStringLiteral("已复制 %1/%2 个文件").arg(done).arg(paths.size()));
        };
        for (const QString& source : paths) {
            if (isCancelled())
                return stop();
            const QString target = joinPath(open, nameOf(source));
            // A file dropped on its own folder ends the drop quietly.
            if (target == source) {
                box.close();
                return;
            }
            m_boxLead = shown(source);
            pulse(m_boxLead, true);
            if (existsOrIsLink(target)) {
                const MessageAnswer answer = m_host.prompts().message(
                    QStringLiteral("拖拽复制"),
                    QStringLiteral("文件重名,覆盖吗?\n要复制的文件:") + shown(source) +
                        QStringLiteral("\n此目录重名的文件:") + shown(target),
                    MessageIcon::Question, MessageButtons::OkCancel);
                if (answer != MessageAnswer::Ok)
                    continue;
                // The new copy takes the old one's place only once it is whole; until then
                // the old one stays, with its attributes given back if the copy fails.
                const std::optional<int> before = isLink(target) ? std::nullopt : fs.attributes(target);
                if (before)
                    fs.setAttributes(target, platform::AttrNormal);
                const OpResult copied = fs.copyFile(source, target, true);
                if (!copied) {
                    if (before)
                        fs.setAttributes(target, *before & ~platform::AttrDirectory);
                    if (isCancelled())
                        return stop();
                    fail(copied.error);
                    return;
                }
                ++done;
                continue;
            }
            const OpResult copied = fs.copyFile(source, target, false);
            if (!copied && isCancelled())
                return stop();
            if (!copied) {
                fail(copied.error);
                return;
            }
            ++done;
        }
        box.close();
    }
    m_host.refreshLists();
    m_host.log().write(QStringLiteral("完成 拖拽复制."), LogKind::FileOperation);
}

bool FileCommands::Run::removeAsking(const QString& path, const QString& title,
                                     const std::function<OpResult()>& remove) {
    while (true) {
        const OpResult removed = remove();
        if (removed)
            return true;
        m_host.log().write(QStringLiteral("删除失败 ") + shown(path) + QLatin1Char(' ') + removed.error,
                           LogKind::FileOperation);
        const MessageAnswer answer = m_host.prompts().message(
            title, QStringLiteral("文件 ") + shown(path) + QStringLiteral(" 删除失败!\n") + removed.error,
            MessageIcon::Warning, MessageButtons::AbortRetryIgnore);
        if (answer != MessageAnswer::Retry)
            return answer != MessageAnswer::Abort;
    }
}

// ---- Secure delete -------------------------------------------------------------------------

OpResult FileCommands::Run::scrub(const QString& path, ScrubKind* kind) {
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

void FileCommands::secureDeleteFiles() {
    const QStringList paths = m_host.selectedPaths();
    if (noSelection(paths))
        return;
    if (m_host.prompts().message(
            QStringLiteral("文件安全删除"),
            QStringLiteral("确定要安全删除选择的文件吗?\n警告:文件删除后无法进行数据恢复!"),
            MessageIcon::Question, MessageButtons::OkCancel) != MessageAnswer::Ok)
        return;
    start(false, [paths](Run& run) { run.secureDeleteFiles(paths); });
}

void FileCommands::Run::secureDeleteFiles(const QStringList& paths) {
    core::ProgressBox& box = m_host.progressBox();
    box.show(QString(), QStringLiteral("正在删除"));
    int done = 0;
    for (auto it = paths.crbegin(); it != paths.crend(); ++it) {
        if (isCancelled()) {
            stopped(QStringLiteral("文件安全删除"),
                    QStringLiteral("已删除 %1/%2 个文件").arg(done).arg(paths.size()));
            return;
        }
        const QString& path = *it;
        m_boxLead = shown(path);
        pulse(m_boxLead, true);
        const bool goOn = removeAsking(path, QStringLiteral("文件安全删除"), [&] {
            ScrubKind kind = ScrubKind::NameOnly;
            const OpResult removed = scrub(path, &kind);
            // Other names still hold the data of a linked file: say that only the name went.
            if (removed) {
                m_host.log().write((kind == ScrubKind::Overwritten ? QStringLiteral("成功 安全删除 ")
                                                                   : QStringLiteral("完成 删除链接 ")) +
                                       shown(path),
                                   LogKind::FileOperation);
                ++done;
            }
            return removed;
        });
        if (!goOn) {
            box.close();
            return;
        }
    }
    box.close();
    m_host.refreshLists();
}

OpResult FileCommands::Run::scrubTree(const QString& folder) {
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

void FileCommands::secureDeleteFolder() {
    const QString folder = m_host.highlightedFolder();
    if (m_host.prompts().message(QStringLiteral("安全删除"),
                                 QStringLiteral("确定继续吗?删除后整个文件夹将无法恢复!\n文件夹路径:") +
                                     shown(folder),
                                 MessageIcon::Question, MessageButtons::OkCancel) != MessageAnswer::Ok)
        return;
    if (m_host.prompts().message(QStringLiteral("安全删除"), QStringLiteral("确定继续吗?"),
                                 MessageIcon::Warning, MessageButtons::OkCancel) != MessageAnswer::Ok)
        return;
    start(false, [folder](Run& run) { run.secureDeleteFolder(folder); });
}

void FileCommands::Run::secureDeleteFolder(const QString& folder) {
    core::ProgressBox& box = m_host.progressBox();
    m_boxLead = QStringLiteral("正在删除...");
    box.show(m_boxLead, QStringLiteral("正在删除..."));
    const bool root = isVolumeRoot(folder);
    if (!root)
        moveTreeOff(folder);
    const OpResult removed = root ? volumeRootRefused() : scrubTree(folder);
    if (!removed && isCancelled()) {
        stopped(QStringLiteral("文件夹安全删除"), QStringLiteral("已删除 %1 个文件").arg(m_scrubbed));
        return;
    }
    if (!removed) {
        box.close();
        m_host.prompts().message(QStringLiteral("安全删除"), QStringLiteral("删除失败!\n") + removed.error,
                                 MessageIcon::Critical, MessageButtons::Ok);
        const QString line = QStringLiteral("失败 文件夹安全删除");
        m_host.log().write(line, LogKind::FileOperation);
        m_host.log().write(line, LogKind::Software);
        return;
    }
    m_host.refreshLists();
    box.close();
    m_host.log().write(QStringLiteral("完成 文件夹安全删除"), LogKind::FileOperation);
    m_host.prompts().message(QStringLiteral("安全删除"), QStringLiteral("删除成功!"),
                             MessageIcon::Information, MessageButtons::Ok);
}

} // namespace pw::fileops

namespace pw::fileops {

// ---- Clipboard and trash -------------------------------------------------------------------

namespace {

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

} // namespace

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
    for (const QString& path : files.paths) {
        if (existsOrIsLink(path))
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
    const bool cut = files.mode == TransferMode::Cut;
    start(true, [sources, folder, cut](Run& run) { run.paste(sources, folder, cut); });
}

void FileCommands::Run::paste(const QStringList& sources, const QString& folder, bool cut) {
    core::ProgressBox& box = m_host.progressBox();
    m_boxLead = cut ? QStringLiteral("正在移动...") : QStringLiteral("正在复制...");
    box.show(m_boxLead, cut ? QStringLiteral("移动文件") : QStringLiteral("复制文件"));
    int done = 0;
    const auto stop = [&] {
        stopped(kPasteTitle, QStringLiteral("已%1 %2/%3 个项目")
                                 .arg(cut ? QStringLiteral("移动") : QStringLiteral("复制"))
                                 .arg(done)
                                 .arg(sources.size()));
    };
    for (const QString& source : sources) {
        if (isCancelled())
            return stop();
        QString failure;
        const bool pasted = pasteOne(source, folder, cut, &failure);
        if (!pasted && isCancelled())
            return stop();
        if (!pasted) {
            box.close();
            showError(QStringLiteral("粘贴失败!\n") + shown(source) + QLatin1Char('\n') + failure);
            m_host.log().write(QStringLiteral("失败 粘贴 ") + shown(source) + QLatin1Char(' ') + failure,
                               LogKind::FileOperation);
            m_host.refreshLists();
            return;
        }
        ++done;
    }
    box.close();
    // A cut is moved once: what was moved is no longer on the clipboard to be moved again.
    if (cut)
        m_host.clearClipboard();
    m_host.refreshLists();
    m_host.log().write(QStringLiteral("成功 粘贴%1 %2 个项目到 %3")
                           .arg(cut ? QStringLiteral("移动") : QStringLiteral("复制"))
                           .arg(done)
                           .arg(shown(folder)),
                       LogKind::FileOperation);
}

bool FileCommands::Run::pasteOne(const QString& source, const QString& folder, bool cut, QString* failure) {
    platform::FileSystem& fs = m_host.fileSystem();
    const bool isFolder = isRealFolder(source);
    if (isFolder && isInsideFolder(folder, source)) {
        *failure = QStringLiteral("不能把文件夹粘贴到它自己里面");
        return false;
    }
    if (isFolder && isVolumeRoot(source)) {
        *failure = platform::systemErrorText(EBUSY);
        return false;
    }
    m_boxLead = shown(source);
    pulse(m_boxLead, true);
    QString target = joinPath(folder, nameOf(source));
    const bool taken = existsOrIsLink(target);
    if (cut) {
        if (taken && sameEntry(source, target))
            return true;
        if (isFolder)
            moveTreeOff(source);
        const OpResult moved = fs.renameNoReplace(source, target);
        if (!moved)
            *failure = moved.error;
        return moved.ok;
    }
    bool replace = false;
    if (taken && sameEntry(source, target)) {
        // A copy onto itself becomes a numbered copy beside it.
        const QString name = numberedCopyName(nameOf(source), isFolder, [&folder](const QString& n) {
            return existsOrIsLink(joinPath(folder, n));
        });
        if (name.isEmpty()) {
            *failure = platform::systemErrorText(EEXIST);
            return false;
        }
        target = joinPath(folder, name);
    } else if (taken) {
        if (isFolder || isRealFolder(target)) {
            // Folders are never merged into one another by a paste.
            const QString name = numberedCopyName(nameOf(source), isFolder, [&folder](const QString& n) {
                return existsOrIsLink(joinPath(folder, n));
            });
            if (name.isEmpty()) {
                *failure = platform::systemErrorText(EEXIST);
                return false;
            }
            target = joinPath(folder, name);
        } else {
            const MessageAnswer answer =
                m_host.prompts().message(kPasteTitle,
                                         QStringLiteral("文件重名,覆盖吗?\n要复制的文件:") + shown(source) +
                                             QStringLiteral("\n此目录重名的文件:") + shown(target),
                                         MessageIcon::Question, MessageButtons::OkCancel);
            if (answer != MessageAnswer::Ok)
                return true;
            replace = true;
        }
    }
    const OpResult copied =
        isFolder ? fs.copyFolder(source, target, false) : fs.copyFile(source, target, replace);
    if (!copied)
        *failure = copied.error;
    return copied.ok;
}

void FileCommands::trashFiles() {
    const QStringList paths = m_host.selectedPaths();
    if (noSelection(paths))
        return;
    start(false, [paths](Run& run) { run.trashFiles(paths); });
}

void FileCommands::Run::trashFiles(const QStringList& paths) {
    core::ProgressBox& box = m_host.progressBox();
    box.show(QStringLiteral("正在移到回收站..."), kTrashTitle);
    platform::TrashBin trash(homeTrash(), m_host.fileSystem());
    int done = 0;
    for (auto it = paths.crbegin(); it != paths.crend(); ++it) {
        if (isCancelled()) {
            stopped(kTrashTitle, QStringLiteral("已移动 %1/%2 个项目").arg(done).arg(paths.size()));
            return;
        }
        pulse(shown(*it), true);
        const OpResult trashed = trash.moveToTrash(*it);
        if (!trashed) {
            box.close();
            showError(QStringLiteral("不能移到回收站,文件没有删除:\n") + shown(*it) + QLatin1Char('\n') +
                      trashed.error);
            m_host.log().write(QStringLiteral("失败 移到回收站 ") + shown(*it) + QLatin1Char(' ') +
                                   trashed.error,
                               LogKind::FileOperation);
            m_host.refreshLists();
            return;
        }
        m_host.log().write(QStringLiteral("成功 移到回收站 ") + shown(*it), LogKind::FileOperation);
        ++done;
    }
    box.close();
    m_host.refreshLists();
}

void FileCommands::trashFolder() {
    const QString folder = m_host.highlightedFolder();
    if (folder.isEmpty())
        return;
    start(false, [folder](Run& run) { run.trashFolder(folder); });
}

void FileCommands::Run::trashFolder(const QString& folder) {
    const bool root = isVolumeRoot(folder);
    if (!root)
        moveTreeOff(folder);
    platform::TrashBin trash(homeTrash(), m_host.fileSystem());
    const OpResult trashed = root ? volumeRootRefused() : trash.moveToTrash(folder);
    if (!trashed) {
        showError(QStringLiteral("不能移到回收站,文件夹没有删除:\n") + shown(folder) + QLatin1Char('\n') +
                  trashed.error);
        m_host.log().write(QStringLiteral("失败 移到回收站 ") + shown(folder) + QLatin1Char(' ') +
                               trashed.error,
                           LogKind::FileOperation);
        m_host.refreshLists();
        return;
    }
    m_host.refreshLists();
    m_host.log().write(QStringLiteral("成功 移到回收站 ") + shown(folder), LogKind::FileOperation);
}

void FileCommands::dropMoveOrLinkInto(const QStringList& paths, const QString& folder, DropKind kind) {
    start(false, [paths, folder, kind](Run& run) { run.dropMoveOrLinkInto(paths, folder, kind); });
}

void FileCommands::Run::dropMoveOrLinkInto(const QStringList& paths, const QString& folder, DropKind kind) {
    const bool move = kind == DropKind::Move;
    const QString name = move ? QStringLiteral("拖拽移动") : QStringLiteral("拖拽链接");
    core::ProgressBox& box = m_host.progressBox();
    const auto fail = [&](const QString& source, const QString& reason) {
        box.close();
        showError((move ? QStringLiteral("移动失败!\n") : QStringLiteral("创建链接失败!\n")) + shown(source) +
                  QLatin1Char('\n') + reason);
        m_host.log().write(QStringLiteral("错误 ") + name + QLatin1Char(' ') + shown(source) +
                               QLatin1Char(' ') + reason,
                           LogKind::FileOperation);
        m_host.refreshLists();
    };
    if (!paths.isEmpty())
        box.show(move ? QStringLiteral("正在移动...") : QStringLiteral("正在创建链接..."), name);
    int done = 0;
    const auto stop = [&] {
        stopped(name, QStringLiteral("已完成 %1/%2 个项目").arg(done).arg(paths.size()));
    };
    for (const QString& source : paths) {
        if (isCancelled())
            return stop();
        const QString target = joinPath(folder, nameOf(source));
        if (sameEntry(source, target))
            continue;
        if (isRealFolder(source) && isInsideFolder(folder, source)) {
            fail(source, QStringLiteral("不能把文件夹放到它自己里面"));
            return;
        }
        m_boxLead = shown(source);
        pulse(m_boxLead, true);
        if (move) {
            if (isRealFolder(source))
                moveTreeOff(source);
            const OpResult moved = m_host.fileSystem().renameNoReplace(source, target);
            if (!moved && isCancelled())
                return stop();
            if (!moved) {
                fail(source, moved.error);
                return;
            }
        } else if (existsOrIsLink(target)) {
            // A link never takes the place of what is there.
            fail(source, platform::systemErrorText(EEXIST));
            return;
        } else if (::symlink(common::bytesFromName(source).constData(),
                             common::bytesFromName(target).constData()) != 0) {
            fail(source, platform::systemErrorText(errno));
            return;
        }
        ++done;
    }
    box.close();
    m_host.refreshLists();
    m_host.log().write(QStringLiteral("完成 ") + name + QLatin1Char('.'), LogKind::FileOperation);
}

} // namespace pw::fileops
