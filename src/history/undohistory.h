#pragma once

// The undo history: every command that makes, moves or renames files is one entry, each of
// its steps with the exact bytes of both names and the identity of what it moved or made.
//
// It lives in one text file, UndoHistory.txt in the program's Log folder, a line per record,
// fields apart by a tab, appended as the work goes:
//
//   # a comment (the first line says what the file is)
//   C <id> <seconds since 1970, UTC> <title>         a command begins
//   I <id> <step> <kind> <from> <to> <identity>       a step is about to be done
//   I <id> <step> restore <from> <to> <identity> <info>   (a restore: its .trashinfo's bytes)
//   D <id> <step> <at> <identity>                     the step was done; at: where it ended
//   X <id> <step>                                     the step failed or was passed over
//   E <id>                                            the command ended
//   U <id> <step>                                     the step was undone
//
// kind: move, rename, copy, make, link, trash, restore (from the trash); a "+" after it (copy+, move+) says
// that the step replaced a file that stood at <to>. Names are the exact bytes of the path: valid UTF-8 as it
// is; every other byte, and "%", tab, line ends and the other control bytes, as %HH. An empty field is "-".
// An identity is "device:inode:size:mtime-nanoseconds"; for a planned move or rename within one volume
// "device:inode" (the entry, as one read of its folder tells it, not a stat of each); or "-".
//
// Write-ahead: the I line of a step is handed to the kernel (written) before the step, the D
// line after it. A kill at any moment therefore leaves every step that was begun in the file.
// The flush to the disk (fdatasync) is asked for when a command's first steps (or a batch's
// plan) are written, at least once a second while it works, and when it ends; a thread of the history's own
// does it, so the work never waits for the disk, and a power cut loses at most the last second or so of
// lines. A step with an I line and no D or X line may or may not have happened: its undo looks at the files
// to tell. A command without its E line, or with a step of that kind, is "未完成".
//
// Recording costs a microsecond or two a step: a batch writes its I lines in one go, built in
// place in one buffer, its identities read from each folder in one pass; the steps it takes
// are matched to the plan by their names as given, without converting them again; D lines go
// out in batches (those of a new item, a link, the trash and a restore at once, as their undo
// knows them by the identity the D line holds; a file copy cut off before its D line is known
// by its source's size and time).
//
// The file keeps the last 100 commands; older ones are dropped whole when it is rewritten
// (through the safe writer, so a crash leaves the old file or the new one). Reading is
// bounded: a file that is no regular file is set aside, of a large file only the newest
// part is read, and lines that do not parse are left out, each case told to the log.

#include <QByteArray>
#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QString>
#include <QStringList>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace pw::platform {
class FileSystem;
struct OpResult;
} // namespace pw::platform

namespace pw::history {

enum class StepKind { Move, Rename, Copy, Make, Link, Trash, Restore };

// What a step moved or made, as the file system tells it apart.
struct Identity {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 mtimeNs = 0;
    bool valid = false;
    bool whole = true; // size and time known too, not only the entry

    // The entry itself, a link not followed; invalid when nothing has the name.
    static Identity of(const QByteArray& path);
    bool sameEntry(const Identity& other) const {
        return valid && other.valid && device == other.device && inode == other.inode;
    }
    bool operator==(const Identity& other) const {
        return valid == other.valid && whole == other.whole && device == other.device &&
               inode == other.inode && size == other.size && mtimeNs == other.mtimeNs;
    }
};

struct HistoryStep {
    int number = 0;
    StepKind kind = StepKind::Move;
    bool replaced = false; // a file stood at `to` and was replaced
    QByteArray from;       // empty for what a step makes from nothing
    QByteArray to;
    Identity before; // of `from` before the step (moves, renames, trash); else of what stood at `to`
    enum State { Begun, Done, NotDone, Undone };
    State state = Begun;
    QByteArray at;   // where it ended (the trash's name for it, a numbered name)
    QByteArray kept; // a restore's: the .trashinfo it had, written again by its undo
    Identity made;   // of what stands at `at` after the step
    int doneOrder = 0;
};

struct HistoryCommand {
    qint64 id = 0;
    QDateTime when;
    QString title;
    bool ended = false;
    std::vector<HistoryStep> steps;

    bool isUnfinished() const; // no end, or a step begun and never told done or not
    bool isUndone() const;     // every step that was done is undone
    int doneCount() const;     // steps done and not undone (begun ones counted too)
    QString stateText() const; // "未完成", "已撤销", "部分撤销", "完成"
    // The first names (of what stands now, shown as the program shows names).
    QStringList firstNames(int count) const;
};

QString kindWord(StepKind kind);
QByteArray escapedField(const QByteArray& bytes);
QByteArray unescapedField(const QByteArray& field, bool* ok = nullptr);

class UndoHistory {
public:
    // logLine: where what was wrong with the file is told (the program's software log).
    explicit UndoHistory(QString file, std::function<void(const QString&)> logLine = {});
    ~UndoHistory();
    UndoHistory(const UndoHistory&) = delete;
    UndoHistory& operator=(const UndoHistory&) = delete;

    static constexpr int kKeptCommands = 100;
    static constexpr qint64 kReadLimit = 16LL << 20;
    static constexpr int kLineLimit = 64 * 1024;
    static constexpr size_t kReadFolderFrom = 32; // steps planned at once

    QString file() const { return m_file; }
    // A copy of the entries, oldest first.
    std::vector<HistoryCommand> commands() const;
    std::optional<HistoryCommand> command(qint64 id) const;

    // ---- Recording (any thread) ----
    qint64 beginCommand(const QString& title);
    // The step's I line, written before the step; several at once for a planned batch.
    int beginStep(qint64 id, StepKind kind, const QByteArray& from, const QByteArray& to,
                  bool replaced = false);
    struct Planned {
        StepKind kind;
        QByteArray from;
        QByteArray to;
        bool replaced = false;
        QByteArray kept;
    };
    std::vector<int> planSteps(qint64 id, const std::vector<Planned>& steps);
    void stepDone(qint64 id, int step, const QByteArray& at);
    void stepNotDone(qint64 id, int step);
    void endCommand(qint64 id);
    void markUndone(qint64 id, int step);
    // Writes what waits in the buffer and flushes the file to the disk.
    void sync();

private:
    void load();
    void parseLine(const QByteArray& line, int* garbage);
    HistoryCommand* find(qint64 id);
    void append(const QByteArray& lines, bool mustReachDisk);
    bool openForAppend();
    void rewrite();
    void tell(const QString& line) const;
    void askForSync();
    void syncLoop();

    QString m_file;
    std::function<void(const QString&)> m_log;
    mutable std::mutex m_mutex;
    std::vector<HistoryCommand> m_commands;
    qint64 m_nextId = 1;
    int m_nextDoneOrder = 1;
    int m_fd = -1;
    bool m_needsRewrite = false;
    QByteArray m_pending; // D lines not yet written
    QElapsedTimer m_sinceSync;
    QElapsedTimer m_sinceWrite;

    // The flush to the disk, on a thread of its own: it syncs a duplicate of the file's
    // descriptor handed to it, so the file may be rewritten meanwhile.
    std::mutex m_syncMutex;
    std::condition_variable m_syncWake;
    int m_syncFd = -1; // handed over, not yet synced
    bool m_syncStop = false;
    std::thread m_syncer;
};

// The history the commands record into, set by the program once at start-up; none in tools
// and tests that do not set one, and then commands record nothing.
void setActiveHistory(UndoHistory* history);
UndoHistory* activeHistory();

// One command's recording: begun on its first step, ended when dropped. Safe to use without
// an active history (it records nothing then).
class CommandRecord {
public:
    explicit CommandRecord(QString title, UndoHistory* history = activeHistory());
    ~CommandRecord();
    CommandRecord(const CommandRecord&) = delete;
    CommandRecord& operator=(const CommandRecord&) = delete;

    bool isActive() const { return m_history != nullptr; }
    // A step about to be done: one planned with the same kind and names is taken as it is,
    // else its line is written now.
    int begin(StepKind kind, const QString& from, const QString& to, bool replaced = false);
    int beginBytes(StepKind kind, const QByteArray& from, const QByteArray& to, bool replaced = false);
    // A restore from the trash: info is the .trashinfo's text, kept for its undo.
    int beginRestore(const QString& from, const QString& to, const QByteArray& info);
    // The steps a batch expects to take, written ahead in one go (one write, one flush to the
    // disk instead of one per step). Those it never takes are told not done at its end.
    void plan(const std::vector<UndoHistory::Planned>& steps);
    // The same by names as the steps will give them to begin(): those are matched as given.
    struct PlannedName {
        StepKind kind;
        QString from;
        QString to;
    };
    void planNames(const std::vector<PlannedName>& steps);
    // at: where the step ended; empty: its `to`.
    void done(int step, const QString& at = {});
    void doneBytes(int step, const QByteArray& at);
    void notDone(int step);

    qint64 id() const { return m_id; }

private:
    void ensureBegun();

    UndoHistory* m_history;
    QString m_title;
    qint64 m_id = 0;
    // The planned steps in the order planned; a batch takes them mostly in that order, so the
    // next one is tried first and the index below is made only when one is taken out of turn.
    struct PlannedStep {
        UndoHistory::Planned step;
        int number = 0;
        bool taken = false;
        bool byName = false; // planned by the names below
        QString fromName;
        QString toName;
    };
    std::vector<PlannedStep> m_plan;
    size_t m_next = 0;
    QHash<QByteArray, size_t> m_planIndex; // kind, from and to -> its place in m_plan
    void indexPlan();
};

// A file or folder a step makes at path (from: what it is made of, if anything): begun when
// made, told not done when dropped before done(). One that replaced a file is marked so.
class MadeStep {
public:
    MadeStep(CommandRecord& record, const QString& path, const QString& from = {});
    ~MadeStep();
    MadeStep(const MadeStep&) = delete;
    MadeStep& operator=(const MadeStep&) = delete;
    void done();

private:
    CommandRecord& m_record;
    int m_step = 0;
    bool m_done = false;
};

// Makes the file at path through make (which puts it there whole or not at all), recorded
// in record as a step that makes it (from: what it is made of, if anything).
bool recordedMaking(CommandRecord& record, const QString& path, const QString& from,
                    const std::function<bool()>& make);

// A no-replace rename through fs, recorded when record is given.
platform::OpResult recordedRename(platform::FileSystem& fs, CommandRecord* record, const QString& from,
                                  const QString& to, StepKind kind = StepKind::Rename);

} // namespace pw::history
