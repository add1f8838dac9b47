/*
 * Reverses commands recorded in an UndoHistory. undoCommands runs a CommandUndo for each command
 * in the order given. CommandUndo walks that command's steps newest first and, before touching a
 * file, checks by identity that the entry is still the one the step left. Moves and renames go
 * back without replacing anything, copies and new files go to the trash, trashed items are
 * restored, restores return to the trash with their kept info text, and links are removed. Each
 * success is marked undone; each refusal goes into the UndoReport with a reason and stays in the
 * history. recordedRestore records trash restores so they can be undone this way.
 */
#include "undo.h"

#include "common/filenames.h"
#include "common/systemerrors.h"
#include "core/platform/filesystem.h"
#include "core/platform/trash.h"
#include "core/platform/trashcontents.h"

#include <QStandardPaths>

#include <algorithm>
#include <map>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pw::history {

namespace {

QString shownPath(const QByteArray& path) {
    return common::shownText(common::nameFromBytes(path));
}

// lstat does not follow links, so a dangling symbolic link still counts as present.
bool exists(const QByteArray& path) {
    struct stat st {};
    return ::lstat(path.constData(), &st) == 0;
}

// readlink adds no terminator, so the buffer is cut to the n bytes returned. An error gives an
// empty array.
QByteArray linkTarget(const QByteArray& path) {
    QByteArray buffer(4096, Qt::Uninitialized);
    const ssize_t n = ::readlink(path.constData(), buffer.data(), size_t(buffer.size()));
    return n < 0 ? QByteArray() : buffer.left(n);
}

// "/a/b" gives "/a"; "/a" and a name with no slash both give "/".
QByteArray parentOf(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    return slash <= 0 ? QByteArray("/") : path.left(slash);
}

// Everything after the last slash, or the whole path when there is no slash.
QByteArray baseOf(const QByteArray& path) {
    return path.mid(path.lastIndexOf('/') + 1);
}

const QString kChanged = QStringLiteral("此后已被改动或替换");
const QString kUnsure = QStringLiteral("无法确认这一步是否已经完成");

// Undoes one command, holding references to the history, the command and the shared report. The
// TrashBin is made only when a copy or new file first needs trashing, and parked moves are
// finished after all other steps.
class CommandUndo {
public:
    CommandUndo(UndoHistory& history, const HistoryCommand& command, platform::FileSystem& fs,
                const QString& homeTrash, UndoReport& report)
        : m_history(history), m_command(command), m_fs(fs), m_homeTrash(homeTrash), m_report(report) {}

    // false: cancelled
    bool run(const UndoHooks& hooks, int& stepsDone, int total) {
        // Only steps recorded as done or begun are taken; the others left nothing to reverse.
        std::vector<const HistoryStep*> order;
        for (const HistoryStep& s : m_command.steps)
            if (s.state == HistoryStep::Done || s.state == HistoryStep::Begun)
                order.push_back(&s);
        // Newest first: the steps begun and never told done were the last ones at work.
        std::sort(order.begin(), order.end(), [](const HistoryStep* a, const HistoryStep* b) {
            // Begun steps sort first, then by doneOrder descending, with ties broken by number
            // descending. For A done first, B done second and C begun, the order is C, B, A.
            const int ka = a->state == HistoryStep::Begun ? INT_MAX : a->doneOrder;
            const int kb = b->state == HistoryStep::Begun ? INT_MAX : b->doneOrder;
            return ka != kb ? ka > kb : a->number > b->number;
        });
        for (const HistoryStep* s : order) {
            // Cancel is checked before each step, so a step once started runs to its end.
            if (hooks.cancel && hooks.cancel->load())
                return false;
            if (hooks.onStep)
                hooks.onStep(shownPath(s->at.isEmpty() ? s->to : s->at), stepsDone, total);
            // stepsDone counts steps attempted, whether they end undone or skipped.
            ++stepsDone;
            undoStep(*s);
        }
        // A name held by a later step of the same command (a swap, a chain) is free now.
        for (const Parked& p : m_parked) {
            // Each parked entry first tries its original name. Failing that, it goes back to where
            // it stood before parking and is reported with the error of the first try.
            const platform::OpResult back =
                m_fs.renameNoReplace(common::nameFromBytes(p.parked), common::nameFromBytes(p.step->from));
            if (back) {
                done(*p.step);
            } else {
                m_fs.renameNoReplace(common::nameFromBytes(p.parked), common::nameFromBytes(p.at));
                skipMove(*p.step, p.at, back.error);
            }
        }
        return true;
    }

private:
    struct Parked {
        const HistoryStep* step;
        QByteArray at;
        QByteArray parked;
    };

    // One success: the history marks the step undone and the report counts it.
    void done(const HistoryStep& s) {
        m_history.markUndone(m_command.id, s.number);
        ++m_report.undone;
    }
    void skip(const HistoryStep& s, const QByteArray& name, const QString& reason) {
        // skips keeps the command id, step number and reason; skipped keeps the line for the
        // closing box.
        m_report.skips.push_back({m_command.id, s.number, reason});
        m_report.skipped << shownPath(name) + QStringLiteral(": ") + reason;
    }
    // "now → back": the way back that is closed.
    void skipMove(const HistoryStep& s, const QByteArray& at, const QString& reason) {
        m_report.skips.push_back({m_command.id, s.number, reason});
        m_report.skipped << shownPath(at) + QStringLiteral(" → ") + shownPath(s.from) + QStringLiteral(": ") +
                                reason;
    }
    // The entry a step was to move was moved by a later step of the command instead (a batch
    // parks a file whose new name is still taken, and moves it on from there).
    bool takenOnLater(const HistoryStep& s) const {
        // The scan starts at position s.number in steps and compares each later entry's before
        // identity with this step's.
        return std::any_of(m_command.steps.begin() + s.number, m_command.steps.end(),
                           [&s](const HistoryStep& later) { return later.before.sameEntry(s.before); });
    }
    // A step shown not to have happened is marked so in the history and counted neither as undone
    // nor as skipped.
    void neverHappened(const HistoryStep& s) { m_history.stepNotDone(m_command.id, s.number); }

    // A file copy is put in place whole, with the source's size and time: a regular file at a
    // name where nothing stood, that matches its source so, is the copy whose D line a kill
    // cut off.
    static bool isCopyOf(const HistoryStep& s, const Identity& there) {
        // The source's identity is read again now, so a source changed since the copy fails the
        // match, and the step is then reported as unsure.
        if (s.kind != StepKind::Copy || s.replaced || s.before.valid || !there.valid)
            return false;
        struct stat st {};
        const Identity source = Identity::of(s.from);
        return ::lstat(s.to.constData(), &st) == 0 && S_ISREG(st.st_mode) && source.valid &&
               !source.sameEntry(there) && source.size == there.size && source.mtimeNs == there.mtimeNs;
    }

    void undoStep(const HistoryStep& s) {
        // at and made start as recorded. A begun step whose effect is confirmed below replaces
        // them with where the entry was found and what it was.
        QByteArray at = s.at;
        Identity made = s.made;
        if (s.state == HistoryStep::Begun) {
            // Cut off before its end was written: the files tell whether it happened.
            switch (s.kind) {
            case StepKind::Move:
            case StepKind::Rename:
            case StepKind::Restore:
                // A later step moved the same entry: this one's move was made by others (a
                // batch parks a file and moves it on), since a step's D line is written before
                // any later step's I line.
                if (s.kind != StepKind::Restore && takenOnLater(s))
                    return neverHappened(s);
                // The entry now at the target is the one that stood at the source, so the move
                // happened and is undone as if recorded done.
                if (Identity::of(s.to).sameEntry(s.before)) {
                    at = s.to;
                    made = s.before;
                    break;
                }
                if (Identity::of(s.from).sameEntry(s.before) || takenOnLater(s))
                    return neverHappened(s);
                // Not at its source, not at its target, and not taken by a later step: whether it
                // moved cannot be told.
                return skip(s, s.from, kUnsure);
            case StepKind::Trash:
                // A begun trash step is never undone here: either it did not happen, or it is
                // reported as unsure.
                if (Identity::of(s.from).sameEntry(s.before) || takenOnLater(s))
                    return neverHappened(s);
                return skip(s, s.from, kUnsure);
            case StepKind::Link:
                // Whatever now stands at the target becomes at. The link check below then decides
                // whether it is the link this step made.
                if (!exists(s.to))
                    return neverHappened(s);
                at = s.to;
                break;
            case StepKind::Copy:
            case StepKind::Make: {
                // Nothing there, or still what stood there before: it was not made.
                const Identity there = Identity::of(s.to);
                // A copy to a free name that finds nothing there did not happen. Neither did one
                // that finds the same entry that stood there before.
                if ((!there.valid && !s.replaced) || (s.before.valid && there == s.before))
                    return neverHappened(s);
                if (isCopyOf(s, there)) {
                    at = s.to;
                    made = there;
                    break;
                }
                return skip(s, s.to, kUnsure);
            }
            }
        }
        // From here the step counts as having happened, and its entry must still exist at at.
        const Identity now = Identity::of(at);
        if (!now.valid)
            return skip(s, at, common::systemErrorText(ENOENT));
        switch (s.kind) {
        case StepKind::Move:
        case StepKind::Rename: {
            // Across volumes a move is a copy: the same size and time on another volume.
            const bool copiedAcross =
                now.device != made.device && now.size == made.size && now.mtimeNs == made.mtimeNs;
            if (made.valid && !now.sameEntry(made) && !copiedAcross)
                return skip(s, at, kChanged);
            return moveBack(s, at);
        }
        case StepKind::Trash:
            // Here only the same entry is required; Restore below requires full Identity equality.
            if (made.valid && !now.sameEntry(made))
                return skip(s, at, kChanged);
            return restore(s, at);
        case StepKind::Restore:
            if (!(now == made))
                return skip(s, at, kChanged);
            return backToTrash(s, at);
        case StepKind::Link: {
            struct stat st {};
            // The link must still be a symbolic link whose target is exactly the recorded source
            // bytes.
            if (::lstat(at.constData(), &st) != 0 || !S_ISLNK(st.st_mode) || linkTarget(at) != s.from)
                return skip(s, at, kChanged);
            if (::unlink(at.constData()) != 0)
                return skip(s, at, common::systemErrorText(errno));
            return done(s);
        }
        case StepKind::Copy:
        case StepKind::Make: {
            // A copy or new file that replaced an entry is refused in any state, since removing it
            // would not bring the old entry back.
            if (s.replaced)
                return skip(s, at, QStringLiteral("它替换了原有的同名文件,原文件无法找回"));
            if (!(now == made))
                return skip(s, at, kChanged);
            // One TrashBin per command, created on first use.
            if (!m_trash)
                m_trash = std::make_unique<platform::TrashBin>(m_homeTrash, m_fs);
            const platform::OpResult trashed = m_trash->moveToTrash(common::nameFromBytes(at));
            if (!trashed)
                return skip(s, at, trashed.error);
            return done(s);
        }
        }
    }

    void moveBack(const HistoryStep& s, const QByteArray& at) {
        const QString from = common::nameFromBytes(s.from);
        const platform::OpResult back = m_fs.renameNoReplace(common::nameFromBytes(at), from);
        if (back)
            return done(s);
        // When the rename fails, only a move or rename whose source name is taken again gets
        // parked. Any other failure is reported with the rename's error.
        if (exists(s.from) && (s.kind == StepKind::Rename || s.kind == StepKind::Move)) {
            // Perhaps a later step of this command holds the name; that one is undone later
            // in this run, and this one finishes after it.
            const QByteArray parked = parentOf(at) + "/.pwundo-" + QByteArray::number(m_command.id) + '-' +
                                      QByteArray::number(s.number) + '-' + baseOf(at).left(180);
            // For command 12, step 3 and at "/d/b.txt", the entry parks as
            // "/d/.pwundo-12-3-b.txt". This is in the same folder, so the rename stays on its
            // volume, and the base name is cut to 180 bytes. If parking fails, the first error is
            // reported.
            if (m_fs.renameNoReplace(common::nameFromBytes(at), common::nameFromBytes(parked))) {
                m_parked.push_back({&s, at, parked});
                return;
            }
        }
        skipMove(s, at, back.error);
    }

    void restore(const HistoryStep& s, const QByteArray& at) {
        // A trashed item sits in a "files" folder whose sibling "info" holds NAME.trashinfo. At
        // "/h/Trash/files/a.txt", the pair is "/h/Trash/info/a.txt.trashinfo".
        const QByteArray filesFolder = parentOf(at);
        if (baseOf(filesFolder) != "files")
            return skip(s, at, kChanged);
        const QByteArray info = parentOf(filesFolder) + "/info/" + baseOf(at) + ".trashinfo";
        const platform::OpResult back =
            m_fs.renameNoReplace(common::nameFromBytes(at), common::nameFromBytes(s.from));
        if (!back)
            return skipMove(s, at, back.error);
        struct stat st {};
        // The info file is removed only after the item is back, and only when it is a regular
        // file. Failing to remove it does not fail the step.
        if (::lstat(info.constData(), &st) == 0 && S_ISREG(st.st_mode))
            ::unlink(info.constData());
        done(s);
    }

    // What a restore took out of the trash goes back under its name there, with the info file
    // it had: the info first, as a trash is filled, and neither replaces anything.
    void backToTrash(const HistoryStep& s, const QByteArray& at) {
        // The kept text is the info file content recordedRestore read before restoring. Without
        // it, the item is not put back.
        const QByteArray filesFolder = parentOf(s.from);
        if (baseOf(filesFolder) != "files" || s.kept.isEmpty())
            return skip(s, at, kChanged);
        const QByteArray info = parentOf(filesFolder) + "/info/" + baseOf(s.from) + ".trashinfo";
        // O_EXCL refuses an existing info file and O_NOFOLLOW refuses a link in its place; 0600
        // limits it to the owner.
        const int fd = ::open(info.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0)
            return skipMove(s, at, common::systemErrorText(errno));
        const bool written = ::write(fd, s.kept.constData(), size_t(s.kept.size())) == s.kept.size();
        // errno is saved right after write, since close may change it. A short write reports
        // write's error; a failed close reports close's own.
        const int writeError = errno;
        if (::close(fd) != 0 || !written) {
            ::unlink(info.constData());
            return skipMove(s, at, common::systemErrorText(written ? errno : writeError));
        }
        const platform::OpResult back =
            m_fs.renameNoReplace(common::nameFromBytes(at), common::nameFromBytes(s.from));
        if (!back) {
            ::unlink(info.constData());
            return skipMove(s, at, back.error);
        }
        done(s);
    }

    UndoHistory& m_history;
    const HistoryCommand& m_command;
    platform::FileSystem& m_fs;
    QString m_homeTrash;
    UndoReport& m_report;
    std::unique_ptr<platform::TrashBin> m_trash;
    std::vector<Parked> m_parked;
};

} // namespace

// On Linux this is typically "~/.local/share/Trash".
QString homeTrashFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Trash");
}

// Newest first, and only commands with at least one done step.
std::vector<qint64> undoableCommands(const UndoHistory& history) {
    std::vector<qint64> ids;
    const std::vector<HistoryCommand> all = history.commands();
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if (it->doneCount() > 0)
            ids.push_back(it->id);
    return ids;
}

UndoReport undoCommands(UndoHistory& history, const std::vector<qint64>& ids, platform::FileSystem& fs,
                        const QString& homeTrash, const UndoHooks& hooks) {
    UndoReport report;
    std::vector<HistoryCommand> commands;
    // total sums doneCount over the commands found and serves only as the progress denominator.
    int total = 0;
    for (qint64 id : ids)
        if (std::optional<HistoryCommand> c = history.command(id)) {
            total += c->doneCount();
            commands.push_back(std::move(*c));
        }
    int stepsDone = 0;
    for (const HistoryCommand& c : commands) {
        CommandUndo undo(history, c, fs, homeTrash, report);
        // A cancel stops inside the current command, and later commands are not started.
        if (!undo.run(hooks, stepsDone, total)) {
            report.cancelled = true;
            break;
        }
    }
    // The history is synced once after the loop, whether or not the run was cancelled.
    history.sync();
    return report;
}

QString undoQuestion(const std::vector<HistoryCommand>& commands) {
    QStringList lines;
    for (const HistoryCommand& c : commands) {
        // Fifteen lines at most, then a line giving the total number of commands.
        if (lines.size() >= 15) {
            lines << QStringLiteral("等 %1 个命令").arg(commands.size());
            break;
        }
        lines << QStringLiteral("%1  %2  %3 个项目: %4")
                     .arg(c.when.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), c.title)
                     .arg(c.doneCount())
                     .arg(c.firstNames(3).join(QStringLiteral(", ")));
    }
    return QStringLiteral("确定要撤销以下命令吗?(从新到旧)\n\n") + lines.join(QLatin1Char('\n')) +
           QStringLiteral("\n\n移动和重命名的项目将不覆盖地移回原处;复制、新建的项目将移到回收站;"
                          "移到回收站的项目将还原;链接将被删除。\n无法撤销的步骤会列出原因并保留在历史中。");
}

namespace {

// The info file's text, read bounded and never through a link or from a FIFO.
QByteArray infoText(const QString& path) {
    // O_NONBLOCK keeps open from waiting on a FIFO. fstat then admits only a regular file of at
    // most kTrashInfoLimit bytes, read in one call; any failure gives an empty result.
    const int fd =
        ::open(common::bytesFromName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return {};
    QByteArray text;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= platform::kTrashInfoLimit) {
        text.resize(qsizetype(st.st_size));
        const ssize_t n = ::read(fd, text.data(), size_t(text.size()));
        text.resize(n < 0 ? 0 : qsizetype(n));
    }
    ::close(fd);
    return text;
}

} // namespace

// Without an active record, the restore runs unrecorded. Otherwise the step is begun before
// restoring, with the expected target and the info text kept for backToTrash. A process killed
// mid-restore therefore leaves a begun step that undoStep can check.
platform::RestoreOutcome recordedRestore(CommandRecord* record, const platform::TrashItem& item,
                                         platform::FileSystem& fs, const QString& newName) {
    if (!record || !record->isActive())
        return platform::restoreFromTrash(item, fs, newName);
    const QString to =
        newName.isEmpty() ? item.originalPath : platform::joinPath(item.originalFolder(), newName);
    const int step = record->beginRestore(item.filePath(), to, infoText(item.infoPath()));
    platform::RestoreOutcome outcome = platform::restoreFromTrash(item, fs, newName);
    // done receives the actual path only when restoreFromTrash chose a different one; an empty
    // string stands for the expected target. Any other result marks the step not done.
    if (outcome.result == platform::RestoreResult::Restored)
        record->done(step, outcome.restoredTo == to ? QString() : outcome.restoredTo);
    else
        record->notDone(step);
    return outcome;
}

} // namespace pw::history
