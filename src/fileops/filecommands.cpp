#include "filecommands.h"

#include "common/filenames.h"
#include "common/prompts.h"
#include "core/jobs/jobseams.h"
#include "core/logwriter.h"
#include "core/platform/entryfacts.h"
#include "core/platform/folderlisting.h"
#include "core/platform/trash.h"
#include "core/progressbox.h"
#include "history/undohistory.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMimeData>
#include <QRandomGenerator>
#include <QStandardPaths>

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

// The entry itself, a link not followed; empty when nothing has the name.
std::optional<platform::EntryFacts> entryOf(const QString& path) {
    return platform::entryFacts(path, platform::FollowLinks::No);
}

bool isLink(const QString& path) {
    const std::optional<platform::EntryFacts> entry = entryOf(path);
    return entry && entry->isLink();
}

bool existsOrIsLink(const QString& path) {
    return entryOf(path).has_value();
}

bool isRealFolder(const QString& path) {
    const std::optional<platform::EntryFacts> entry = entryOf(path);
    return entry && entry->isFolder();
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
          m_log(job, host.log()), m_logWriter(host.log()), m_fileSystem(host.fileSystem()),
          m_scratch(host.scratchFilePath()) {}

    common::UserPrompts& prompts() { return m_prompts; }
    core::ProgressBox& progressBox() { return m_box; }
    const core::JobLog& log() const { return m_log; }
    // For core::LogLines: the lines of a long run written straight from the work.
    const core::LogWriter& logWriter() const { return m_logWriter; }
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
    const core::LogWriter& m_logWriter;
    platform::FileSystem& m_fileSystem;
    QString m_scratch;
};

const QString kPasteTitle = QStringLiteral("粘贴");
const QString kTrashTitle = QStringLiteral("移到回收站");
// After the question of a delete that the undo history cannot take back.
const QString kCannotUndo = QStringLiteral("\n此操作不能撤销");
constexpr int kNamesShown = 20;

// The first names of a long list, then how many more: a box never outgrows the screen.
QString shortList(const QStringList& names) {
    QStringList shown;
    for (const QString& name : names.mid(0, kNamesShown))
        shown << common::elidedMiddle(name);
    if (names.size() > kNamesShown)
        shown << QStringLiteral("等 %1 个项目").arg(names.size());
    return shown.join(QLatin1Char('\n'));
}

// The same file or folder under two names (a folder reached through a link, say).
bool sameEntry(const QString& a, const QString& b) {
    if (QDir::cleanPath(a) == QDir::cleanPath(b))
        return true;
    return platform::sameEntry(a, b, platform::FollowLinks::No);
}

QString homeTrash() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Trash");
}

class BatchRun;

// What became of one item of a batch.
struct Step {
    // PassedOver: it failed, and the user chose to go on with the next. Stopped: the user
    // answered 取消 to a question about it.
    enum Kind { Done, Skipped, Failed, PassedOver, Stopped, Ended };
    Kind kind = Done;
    QString reason; // of a failure

    static Step done() { return {Done, {}}; }
    static Step skipped() { return {Skipped, {}}; }
    static Step failed(const QString& reason) { return {Failed, reason}; }
    static Step passedOver() { return {PassedOver, {}}; }
    static Step stopped() { return {Stopped, {}}; }
    // The batch ends here without a word: what was done stays, the lists are not refreshed.
    static Step ended() { return {Ended, {}}; }
    static Step of(const OpResult& result) { return result ? done() : failed(result.error); }
};

// What the cuts of this window moved, source to target: a second paste of a cut that was
// stopped half-way names those as moved instead of as missing.
using MovedItems = QHash<QString, QString>;

// The answers of the question about a name already taken at the target.
enum class ClashChoice { Replace, Skip, Rename, Cancel };

// A question a command asks before its work; anything but OK leaves everything as it is.
struct Confirmation {
    QString title;
    QString text;
    MessageIcon icon = MessageIcon::Question;
    bool namesFolder = false; // the folder's path goes below the text
    bool cannotUndo = false;  // a delete the undo history cannot take back: said last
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
    bool lastFirst = false;     // from the last item to the first
    bool followItems = false;   // folder walks show each file in hand
    bool fewItemsShown = false; // the box shows the item in hand every few dozen milliseconds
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
    // Where a cut records what it moved.
    std::shared_ptr<MovedItems> moved;
    // What each item's step is for the undo history when it goes to its own name in the target
    // (a trash's items go to a name of the trash's): written ahead for the whole batch at once.
    std::optional<history::StepKind> plannedStep;
    QString successLine;
    QString successMessage;
};

namespace {

// The work of one command, on its own thread; while it runs, the file system reports its
// progress to the box and stops at a cancel.
class BatchRun : public core::Job {
public:
    BatchRun(FileOpsHost& host, FileBatch batch)
        : m_host(*this, host), m_batch(std::move(batch)),
          m_record(std::make_unique<history::CommandRecord>(m_batch.name)) {}
    ~BatchRun() override { stopAndWait(); }

    // ---- For the steps ----
    WorkHost& host() { return m_host; }
    platform::FileSystem& fileSystem() { return m_host.fileSystem(); }
    // What the file system's long calls report to and stop at.
    const platform::WorkContext& work() const { return m_work; }
    // The item in hand, in the box.
    // The item in hand, in the box: each one, or for a batch that may hold thousands of small
    // items (a paste), the one in hand whenever the box is due, its text made only then.
    void showItem(const QString& path) {
        m_itemInHand = path;
        m_boxLead.clear();
        if (!m_batch.fewItemsShown || pulseDue())
            pulse(boxLead());
    }
    void moveTreeOff(const QString& folder);
    // Runs remove until it succeeds, or the user answers Ignore (skipped) or Abort (the batch
    // ends) to the failure message titled title.
    Step removeAsking(const QString& path, const QString& title, const std::function<OpResult()>& remove);
    OpResult scrub(const QString& path, ScrubKind* kind);
    OpResult scrubTree(const QString& folder);
    int filesCopied() const { return m_filesDone; }
    int filesScrubbed() const { return m_scrubbed; }
    // Asks what to do about the name taken at target, unless the user answered for every
    // later clash. Without canReplace (a folder on either side) replacing is not offered.
    // Cancel stops the whole batch.
    ClashChoice askClash(const QString& title, const QString& source, const QString& target, bool canReplace);
    // A cut's item arrived at target.
    void noteMoved(const QString& source, const QString& target);
    // The steps the undo history keeps: each is written down before it is done, marked after.
    OpResult recordedMove(const QString& from, const QString& to, bool replacing = false,
                          const std::function<OpResult()>& move = {});
    OpResult recordedCopy(const QString& from, const QString& to, bool replace, bool folder);
    history::CommandRecord& record() { return *m_record; }

protected:
    void run() override {
        m_work = {[this](const QString& path, qint64 done, qint64 total) { onProgress(path, done, total); },
                  cancelFlag()};
        m_work.staging = platform::newCopyStaging();
        m_sincePulse.start();
        walk();
        m_record.reset();
    }

private:
    void walk();
    void closeBox();
    // " (完成 2 个,跳过 1 个,失败 0 个)": what became of the items, for the closing line.
    QString counts() const;
    // The work stopped at the user's cancel: the box goes, the log says what was done before
    // it, the lists show it.
    void stop();
    void fail(const QString& item, const QString& reason);
    // The text in the box, shown at once for a new item and at most every few dozen
    // milliseconds for the progress inside one.
    bool pulseDue() const { return m_sincePulse.elapsed() >= kPulseMs; }
    void pulse(const QString& text);
    const QString& boxLead();
    void onProgress(const QString& path, qint64 done, qint64 total);

    WorkHost m_host;
    platform::WorkContext m_work;
    FileBatch m_batch;
    std::unique_ptr<history::CommandRecord> m_record;
    QString m_boxLead;    // what stands in the box above the progress of a large file
    QString m_itemInHand; // the item whose name m_boxLead shows once made
    QElapsedTimer m_sincePulse;
    int m_filesDone = 0; // whole files a folder walk has copied
    int m_scrubbed = 0;  // files a secure folder removal has removed
    QString m_lastDone;
    int m_done = 0;
    int m_skipped = 0;
    int m_failed = 0;
    std::optional<ClashChoice> m_clashRule; // the answer for every later clash
};

void BatchRun::walk() {
    const int total = m_batch.items.size();
    if (m_batch.plannedStep && m_record->isActive()) {
        std::vector<history::CommandRecord::PlannedName> plan;
        plan.reserve(size_t(total));
        for (int i = 0; i < total; ++i) {
            const QString& item = m_batch.items.at(m_batch.lastFirst ? total - 1 - i : i);
            plan.push_back({*m_batch.plannedStep, item,
                            *m_batch.plannedStep == history::StepKind::Trash
                                ? QString()
                                : joinPath(m_batch.target, nameOf(item))});
        }
        m_record->planNames(plan);
    }
    m_boxLead = m_batch.boxText;
    if (!m_batch.boxCaption.isEmpty() && total > 0)
        m_host.progressBox().show(m_boxLead, m_batch.boxCaption);
    for (int i = 0; i < total; ++i) {
        if (isCancelled())
            return stop();
        const QString& item = m_batch.items.at(m_batch.lastFirst ? total - 1 - i : i);
        const Step step = m_batch.step(*this, item, m_batch.target);
        switch (step.kind) {
        case Step::Done:
            ++m_done;
            break;
        case Step::Skipped:
            ++m_skipped;
            break;
        case Step::Stopped:
            return stop();
        case Step::PassedOver:
            ++m_failed;
            break;
        case Step::Ended:
            return closeBox();
        case Step::Failed:
            // What the cancel broke off is no failure.
            if (isCancelled())
                return stop();
            ++m_failed;
            return fail(item, step.reason);
        }
    }
    closeBox();
    // A cut is moved once: what was moved is no longer on the clipboard to be moved again.
    // What the user skipped stays there to be pasted elsewhere.
    if (m_batch.clearClipboardAfter && m_skipped == 0)
        m_host.clearClipboard();
    m_host.refreshLists();
    if (!m_batch.successLine.isEmpty())
        m_host.log().write(m_batch.successLine + counts(), LogKind::FileOperation);
    if (!m_batch.successMessage.isEmpty())
        m_host.prompts().message(m_batch.messageTitle, m_batch.successMessage, MessageIcon::Information,
                                 MessageButtons::Ok);
}

void BatchRun::closeBox() {
    // Every end of the work passes here, before the lists are read again: the copies' hidden
    // folder goes first.
    m_work.staging.reset();
    if (m_host.progressBox().isShown())
        m_host.progressBox().close();
}

QString BatchRun::counts() const {
    return QStringLiteral(" (完成 %1 个,跳过 %2 个,失败 %3 个)").arg(m_done).arg(m_skipped).arg(m_failed);
}

void BatchRun::stop() {
    closeBox();
    const QString doneText =
        m_batch.doneText ? m_batch.doneText(*this, m_done, m_batch.items.size()) : QString();
    m_host.log().write(QStringLiteral("取消 ") + m_batch.name +
                           (doneText.isEmpty() ? QString() : QLatin1Char(' ') + doneText) + counts(),
                       LogKind::FileOperation);
    m_host.refreshLists();
}

namespace {

bool isDiskFull(const QString& reason) {
    return reason == platform::systemErrorText(ENOSPC) || reason == platform::systemErrorText(EDQUOT);
}

} // namespace

void BatchRun::fail(const QString& item, const QString& reason) {
    closeBox();
    Failure failure = m_batch.failure(item, reason);
    // "No space left on device" names neither the volume nor what got there before it.
    if (isDiskFull(reason) && !m_batch.target.isEmpty()) {
        const std::optional<platform::DriveInfo> drive = fileSystem().driveOf(m_batch.target);
        const QString volume = drive ? drive->rootPath : m_batch.target;
        failure.text += QStringLiteral("\n目标磁盘 %1 已满,在此之前已复制 %2 个项目(%3 个文件)。")
                            .arg(shown(volume))
                            .arg(m_done)
                            .arg(m_filesDone);
        failure.line += QStringLiteral(" 目标磁盘 %1 已满").arg(shown(volume));
    }
    failure.line += counts();
    m_host.prompts().message(m_batch.messageTitle, failure.text, MessageIcon::Critical, MessageButtons::Ok);
    m_host.log().write(failure.line, LogKind::FileOperation);
    if (m_batch.failureInSoftwareLog)
        m_host.log().write(failure.line, LogKind::Software);
    if (m_batch.refreshAfterFailure)
        m_host.refreshLists();
}

ClashChoice BatchRun::askClash(const QString& title, const QString& source, const QString& target,
                               bool canReplace) {
    if (m_clashRule && (canReplace || *m_clashRule != ClashChoice::Replace))
        return *m_clashRule;
    QList<ClashChoice> offered{ClashChoice::Skip, ClashChoice::Rename, ClashChoice::Cancel};
    QStringList words{QStringLiteral("跳过"), QStringLiteral("自动改名"), QStringLiteral("取消")};
    if (canReplace) {
        offered.prepend(ClashChoice::Replace);
        words.prepend(QStringLiteral("确定"));
    }
    common::ChoiceRequest request;
    request.title = title;
    request.text = QStringLiteral("文件重名,覆盖吗?\n要复制的文件:") + shown(source) +
                   QStringLiteral("\n此目录重名的文件:") + shown(target);
    request.choices = words;
    request.escapeChoice = int(words.size()) - 1;
    request.checkBox = QStringLiteral("以后的重名文件都这样处理");
    const common::ChoiceAnswer answer = m_host.prompts().choose(request);
    const ClashChoice choice = answer.choice >= 0 && answer.choice < offered.size()
                                   ? offered.at(answer.choice)
                                   : ClashChoice::Cancel;
    if (choice == ClashChoice::Cancel) {
        // As the progress box's 取消 would: the work stops here.
        cancel();
        return choice;
    }
    if (answer.checked)
        m_clashRule = choice;
    return choice;
}

void BatchRun::noteMoved(const QString& source, const QString& target) {
    if (!m_batch.moved)
        return;
    std::shared_ptr<MovedItems> moved = m_batch.moved;
    postOwner([moved, source, target] { moved->insert(source, target); });
}

OpResult BatchRun::recordedMove(const QString& from, const QString& to, bool replacing,
                                const std::function<OpResult()>& move) {
    const int step = m_record->begin(history::StepKind::Move, from, to, replacing);
    const OpResult moved = move ? move() : fileSystem().renameNoReplace(from, to, work());
    if (moved)
        m_record->done(step);
    else
        m_record->notDone(step);
    return moved;
}

OpResult BatchRun::recordedCopy(const QString& from, const QString& to, bool replace, bool folder) {
    const int step = m_record->begin(history::StepKind::Copy, from, to, replace && existsOrIsLink(to));
    const OpResult copied = folder ? fileSystem().copyFolder(from, to, replace, work())
                                   : fileSystem().copyFile(from, to, replace, work());
    if (copied)
        m_record->done(step);
    else
        m_record->notDone(step);
    return copied;
}

void BatchRun::pulse(const QString& text) {
    m_sincePulse.restart();
    m_host.progressBox().setText(text);
}

const QString& BatchRun::boxLead() {
    if (m_boxLead.isEmpty() && !m_itemInHand.isEmpty())
        m_boxLead = shown(m_itemInHand);
    return m_boxLead;
}

void BatchRun::onProgress(const QString& path, qint64 done, qint64 total) {
    report(path, done, total);
    if (done == total && path != m_lastDone) {
        m_lastDone = path;
        ++m_filesDone;
    }
    const bool large = total >= kLargeFile;
    if ((!large && !m_batch.followItems) || !pulseDue())
        return;
    QString text = m_batch.followItems ? boxLead() + QLatin1Char('\n') + shown(path) : boxLead();
    if (large)
        text += QStringLiteral("\n已完成 %1%").arg(done * 100 / total);
    pulse(text);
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
            return Step::passedOver();
    }
}

OpResult BatchRun::scrub(const QString& path, ScrubKind* kind) {
    platform::FileSystem& fs = m_host.fileSystem();
    const OpResult scrubbed = fs.scrubFile(path, kind, m_work);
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
            if (pulseDue())
                pulse(boxLead() + QLatin1Char('\n') + shown(path));
            r = scrub(path, nullptr);
            if (r)
                ++m_scrubbed;
        }
        if (!r)
            return r;
    }
    fs.setAttributes(folder, platform::AttrNormal);
    return fs.removeFolder(folder, m_work);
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
    batch.plannedStep = move ? history::StepKind::Move : history::StepKind::Copy;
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
            return Step::of(move ? run.recordedMove(source, target)
                                 : run.recordedCopy(source, target, true, false));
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
            return Step::of(run.recordedCopy(source, target, true, true));
        if (isVolumeRoot(source))
            return Step::of(volumeRootRefused());
        if (source == run.host().openFolder())
            run.host().goUp();
        return Step::of(run.recordedMove(source, target));
    };
    return batch;
}

// Delete and secure delete of the selected files: each failing file is asked about.
FileBatch fileRemoval(bool secure) {
    const QString name = secure ? QStringLiteral("文件安全删除") : QStringLiteral("文件删除");
    FileBatch batch;
    batch.source = FileBatch::Source::SelectedFiles;
    batch.confirmations = {
        {name, (secure ? QStringLiteral("确定要安全删除选择的文件吗?\n警告:文件删除后无法进行数据恢复!")
                       : QStringLiteral("确定要删除选择的文件吗?")) +
                   kCannotUndo}};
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
    batch.plannedStep = history::StepKind::Trash;
    batch.doneText = itemsDone(QStringLiteral("移动"), QStringLiteral("项目"));
    batch.failure = [folder](const QString& path, const QString& reason) {
        return Failure{(folder ? QStringLiteral("不能移到回收站,文件夹没有删除:\n")
                               : QStringLiteral("不能移到回收站,文件没有删除:\n")) +
                           shown(path) + QLatin1Char('\n') + reason,
                       QStringLiteral("失败 移到回收站 ") + shown(path) + QLatin1Char(' ') + reason};
    };
    batch.refreshAfterFailure = true;
    // One trash for the batch: it finds and readies each folder's trash once, not per item.
    // The log is opened once for the batch too: a line per item through the window cost more
    // than the trashing itself.
    struct Run {
        std::unique_ptr<platform::TrashBin> bin;
        std::unique_ptr<core::LogLines> lines;
    };
    auto state = std::make_shared<Run>();
    batch.step = [folder, state](BatchRun& run, const QString& path, const QString&) {
        if (!folder) {
            run.showItem(path);
        } else if (isVolumeRoot(path)) {
            return Step::of(volumeRootRefused());
        } else {
            run.moveTreeOff(path);
        }
        if (!state->bin)
            state->bin = std::make_unique<platform::TrashBin>(homeTrash(), run.fileSystem(), run.work());
        const int recorded = run.record().begin(history::StepKind::Trash, path, {});
        QString trashedAs;
        const OpResult trashed = state->bin->moveToTrash(path, &trashedAs);
        if (trashed)
            run.record().done(recorded, trashedAs);
        else
            run.record().notDone(recorded);
        if (trashed) {
            if (!state->lines)
                state->lines =
                    std::make_unique<core::LogLines>(run.host().logWriter(), LogKind::FileOperation);
            state->lines->write(QStringLiteral("成功 移到回收站 ") + shown(path));
        }
        return Step::of(trashed);
    };
    return batch;
}

// Puts the item under the next free numbered name in folder ("a (2).txt"); place never
// replaces, so a name taken meanwhile by another program only moves it on to the next number.
Step placeUnderFreeName(const QString& source, const QString& folder, bool isFolder,
                        const std::function<OpResult(const QString& target)>& place) {
    for (int attempt = 0; attempt < 5; ++attempt) {
        const QString name = numberedCopyName(nameOf(source), isFolder, [&folder](const QString& n) {
            return existsOrIsLink(joinPath(folder, n));
        });
        if (name.isEmpty())
            return Step::failed(platform::systemErrorText(EEXIST));
        const QString target = joinPath(folder, name);
        const OpResult placed = place(target);
        if (placed || !existsOrIsLink(target))
            return Step::of(placed);
    }
    return Step::failed(platform::systemErrorText(EEXIST));
}

// A move the user agreed may replace the file at target. The source first goes beside the
// target under a hidden name of its own, then takes the target's place in one step: a failure
// on the way puts it back and leaves the target as it was.
OpResult moveReplacing(platform::FileSystem& fs, const platform::WorkContext& work, const QString& source,
                       const QString& target, const QString& folder) {
    const std::optional<platform::EntryFacts> existing = entryOf(target);
    // As a copy would, a read-only file is not replaced.
    if (existing && !existing->isLink() && !existing->ownerMayWrite())
        return OpResult::failure(platform::systemErrorText(EACCES));
    const QString parked =
        joinPath(folder, QLatin1Char('.') + nameOf(target) + QStringLiteral(".pwmove-") +
                             QString::number(QRandomGenerator::global()->generate64(), 36));
    const OpResult arrived = fs.renameNoReplace(source, parked, work);
    if (!arrived)
        return arrived;
    const OpResult placed = fs.putInPlace(parked, target, true);
    if (!placed)
        fs.renameNoReplace(parked, source);
    return placed;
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
    const QString target = joinPath(folder, nameOf(source));
    const bool taken = existsOrIsLink(target);
    if (cut) {
        // Cut and pasted into its own folder: nothing to move.
        if (taken && sameEntry(source, target))
            return Step::skipped();
        if (isFolder)
            run.moveTreeOff(source);
        // Also finishes a move to another volume that was broken off, when the target holds
        // only what that move had copied.
        const OpResult moved = run.recordedMove(source, target);
        if (moved) {
            run.noteMoved(source, target);
            return Step::done();
        }
        if (!existsOrIsLink(target))
            return Step::failed(moved.error);
        const bool canReplace = !isFolder && !isRealFolder(target);
        switch (run.askClash(kPasteTitle, source, target, canReplace)) {
        case ClashChoice::Replace: {
            const OpResult replaced = run.recordedMove(
                source, target, true, [&] { return moveReplacing(fs, run.work(), source, target, folder); });
            if (replaced)
                run.noteMoved(source, target);
            return Step::of(replaced);
        }
        case ClashChoice::Rename:
            return placeUnderFreeName(source, folder, isFolder, [&](const QString& to) {
                const OpResult r = run.recordedMove(source, to);
                if (r)
                    run.noteMoved(source, to);
                return r;
            });
        case ClashChoice::Skip:
            break;
        case ClashChoice::Cancel:
            return Step::stopped();
        }
        return Step::skipped();
    }
    const auto copyTo = [&run, &source, isFolder](const QString& to) {
        return run.recordedCopy(source, to, false, isFolder);
    };
    if (!taken)
        return Step::of(copyTo(target));
    // A copy onto itself becomes a numbered copy beside it; folders are never merged into one
    // another by a paste.
    if (sameEntry(source, target) || isFolder || isRealFolder(target))
        return placeUnderFreeName(source, folder, isFolder, copyTo);
    switch (run.askClash(kPasteTitle, source, target, true)) {
    case ClashChoice::Replace:
        return Step::of(run.recordedCopy(source, target, true, false));
    case ClashChoice::Rename:
        return placeUnderFreeName(source, folder, false, copyTo);
    case ClashChoice::Skip:
        break;
    case ClashChoice::Cancel:
        return Step::stopped();
    }
    return Step::skipped();
}

FileBatch pasting(const QStringList& sources, const QString& folder, bool cut,
                  const std::shared_ptr<MovedItems>& moved) {
    const QString verb = cut ? QStringLiteral("移动") : QStringLiteral("复制");
    FileBatch batch;
    batch.items = sources;
    batch.target = folder;
    batch.followItems = true;
    batch.fewItemsShown = true;
    batch.boxText = QStringLiteral("正在") + verb + QStringLiteral("...");
    batch.boxCaption = verb + QStringLiteral("文件");
    batch.name = kPasteTitle;
    batch.plannedStep = cut ? history::StepKind::Move : history::StepKind::Copy;
    batch.doneText = itemsDone(verb, QStringLiteral("项目"));
    batch.failure = [](const QString& source, const QString& reason) {
        return Failure{QStringLiteral("粘贴失败!\n") + shown(source) + QLatin1Char('\n') + reason,
                       QStringLiteral("失败 粘贴 ") + shown(source) + QLatin1Char(' ') + reason};
    };
    batch.refreshAfterFailure = true;
    batch.clearClipboardAfter = cut;
    if (cut)
        batch.moved = moved;
    batch.successLine = QStringLiteral("成功 粘贴%1到 %2").arg(verb, shown(folder));
    batch.step = [cut](BatchRun& run, const QString& source, const QString& target) {
        return pasteOne(run, source, target, cut);
    };
    return batch;
}

FileBatch dropCopy(const QStringList& paths, const QString& folder) {
    const QString title = QStringLiteral("拖拽复制");
    FileBatch batch;
    batch.items = paths;
    batch.target = folder;
    batch.boxText = QStringLiteral("正在复制...");
    batch.boxCaption = QStringLiteral("复制文件");
    batch.name = title;
    batch.plannedStep = history::StepKind::Copy;
    batch.doneText = itemsDone(QStringLiteral("复制"), QStringLiteral("项目"));
    batch.failure = [](const QString&, const QString& reason) {
        return Failure{QStringLiteral("复制失败!\n") + reason, QStringLiteral("错误 拖拽复制 ") + reason};
    };
    batch.failureInSoftwareLog = true;
    batch.successLine = QStringLiteral("完成 拖拽复制.");
    batch.step = [title](BatchRun& run, const QString& source, const QString& folder) {
        platform::FileSystem& fs = run.fileSystem();
        const QString target = joinPath(folder, nameOf(source));
        // A file dropped on its own folder ends the drop quietly.
        if (target == source)
            return Step::ended();
        const bool isFolder = isRealFolder(source);
        if (isFolder && isInsideFolder(folder, source))
            return Step::failed(QStringLiteral("不能把文件夹复制到它自己里面"));
        run.showItem(source);
        // A folder from another program is copied as the folder it is, with all it holds.
        const auto copyTo = [&run, &source, isFolder](const QString& to) {
            return run.recordedCopy(source, to, false, isFolder);
        };
        if (!existsOrIsLink(target))
            return Step::of(copyTo(target));
        const bool canReplace = !isFolder && !isRealFolder(target);
        switch (run.askClash(title, source, target, canReplace)) {
        case ClashChoice::Replace:
            break;
        case ClashChoice::Rename:
            return placeUnderFreeName(source, folder, isFolder, copyTo);
        case ClashChoice::Skip:
            return Step::skipped();
        case ClashChoice::Cancel:
            return Step::stopped();
        }
        // The new copy takes the old one's place only once it is whole; until then the old
        // one stays, with its attributes given back if the copy fails.
        const std::optional<int> before = isLink(target) ? std::nullopt : fs.attributes(target);
        if (before)
            fs.setAttributes(target, platform::AttrNormal);
        const OpResult copied = run.recordedCopy(source, target, true, false);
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
    batch.plannedStep = move ? history::StepKind::Move : history::StepKind::Link;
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
            return Step::of(run.recordedMove(source, target));
        }
        // A link never takes the place of what is there.
        if (existsOrIsLink(target))
            return Step::failed(platform::systemErrorText(EEXIST));
        const int recorded = run.record().begin(history::StepKind::Link, source, target);
        const OpResult linked = run.fileSystem().makeLink(source, target);
        if (!linked) {
            run.record().notDone(recorded);
            return Step::failed(linked.error);
        }
        run.record().done(recorded);
        return Step::done();
    };
    return batch;
}

} // namespace

// ---- The commands ---------------------------------------------------------------------------

FileCommands::FileCommands(FileOpsHost& host) : m_host(host), m_moved(std::make_shared<MovedItems>()) {}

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
                                                        shown(batch.items.constFirst()) +
                                                        (question.cannotUndo ? kCannotUndo : QString())
                                                  : question.text;
        if (m_host.prompts().message(question.title, text, question.icon, MessageButtons::OkCancel) !=
            MessageAnswer::Ok)
            return;
    }
    const QString caption = batch.boxCaption.isEmpty() ? batch.name : batch.boxCaption;
    auto run = std::make_unique<BatchRun>(m_host, std::move(batch));
    run->setCaption(caption);
    m_host.jobs().enqueue(std::move(run));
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
                            MessageIcon::Question, true, true}};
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
        return Step::of(run.fileSystem().removeFolder(folder, run.work()));
    };
    launch(std::move(batch));
}

void FileCommands::secureDeleteFolder() {
    const QString title = QStringLiteral("安全删除");
    FileBatch batch;
    batch.source = FileBatch::Source::HighlightedFolder;
    batch.confirmations = {
        {title, QStringLiteral("确定继续吗?删除后整个文件夹将无法恢复!"), MessageIcon::Question, true, true},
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

void FileCommands::dropFiles(const ClipboardFiles& dropped) {
    dropInto(dropped, m_host.openFolder(), DropKind::Copy);
}

void FileCommands::dropInto(const ClipboardFiles& dropped, const QString& folder, DropKind kind) {
    FileBatch batch = kind == DropKind::Copy ? dropCopy(dropped.paths, folder)
                                             : dropMoveOrLink(dropped.paths, folder, kind == DropKind::Move);
    reportForeign(dropped.refused, batch.name);
    launch(std::move(batch));
}

void FileCommands::reportForeign(const QStringList& names, const QString& title) {
    if (names.isEmpty())
        return;
    m_host.prompts().message(
        title, QStringLiteral("以下项目不是这台电脑上存在的文件,没有粘贴:\n") + shortList(names),
        MessageIcon::Warning, MessageButtons::Ok);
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
    const bool cut = files.mode == TransferMode::Cut;
    // What cannot be pasted is named once, then left out; the rest goes ahead. What a cut
    // stopped half-way already moved is named as moved, not as missing.
    QStringList skipped = files.refused;
    QStringList moved;
    QStringList sources;
    platform::FileSystem& fs = m_host.fileSystem();
    for (const QString& path : files.paths) {
        // An entry of an open archive exists only for the file system the window was given.
        if (existsOrIsLink(path) || fs.fileExists(path) || fs.folderExists(path)) {
            sources << path;
        } else if (const auto at = m_moved->constFind(path);
                   cut && at != m_moved->constEnd() && existsOrIsLink(at.value())) {
            moved << shown(path) + QStringLiteral(" → ") + shown(at.value());
        } else {
            skipped << shown(path);
        }
    }
    if (!moved.isEmpty())
        m_host.prompts().message(kPasteTitle,
                                 QStringLiteral("以下项目已经移动过,不再移动:\n") + shortList(moved),
                                 MessageIcon::Information, MessageButtons::Ok);
    reportForeign(skipped, kPasteTitle);
    if (sources.isEmpty())
        return;
    if (!m_host.fileSystem().folderExists(folder)) {
        showError(QStringLiteral("粘贴失败!\n") + shown(folder) + QLatin1Char('\n') +
                  platform::systemErrorText(ENOENT));
        return;
    }
    launch(pasting(sources, folder, cut, m_moved));
}

void FileCommands::trashFiles() {
    launch(trashing(false));
}

void FileCommands::trashFolder() {
    launch(trashing(true));
}

} // namespace pw::fileops
