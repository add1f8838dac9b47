/*
 * Keeps the undo history as an append-only file of tab-separated lines, mirrored in memory as a
 * list of commands and their steps. Loading parses the file's tail back into those records, and
 * each begin, plan, done, not-done, end and undone call on UndoHistory changes them under one
 * mutex and queues or writes the matching line. Disk syncs go to a background thread on a
 * duplicated descriptor. The file is rewritten whole when it was unreadable, damaged, oversized or
 * holds too many commands. CommandRecord stands between an operation and the history: it begins
 * its command on the first step, matches steps against a plan made ahead, and on destruction marks
 * untaken planned steps not done and ends the command.
 */
#include "undohistory.h"

#include "common/atomicfile.h"
#include "common/filenames.h"
#include "common/systemerrors.h"
#include "core/platform/filesystem.h"

#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstring>
#include <string_view>
#include <unordered_map>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pw::history {

namespace {

// Written only into an empty file; load skips it like any line starting with '#'.
constexpr char kHeader[] =
    "# Pathwick undo history: C command, I step begun, D done, X not done, E end, U undone\n";
// A plain step line asks for a background sync once this long has passed since the last one.
constexpr qint64 kSyncEveryMs = 1000;
// Done and undone lines wait in m_pending until this long after the last write, unless something
// else flushes them first.
constexpr qint64 kPendingMs = 100;

// One history for the whole process, read from any thread; the destructor clears it only if it
// still points at that history.
std::atomic<UndoHistory*> g_active{nullptr};

// The word stored in a step line for each kind; kindFromCode reads it back, with a trailing '+'
// marking a replacing step.
const char* kindCode(StepKind kind) {
    switch (kind) {
    case StepKind::Move:
        return "move";
    case StepKind::Rename:
        return "rename";
    case StepKind::Copy:
        return "copy";
    case StepKind::Make:
        return "make";
    case StepKind::Link:
        return "link";
    case StepKind::Trash:
        return "trash";
    case StepKind::Restore:
        return "restore";
    }
    // Reached only for a value outside the enum.
    return "move";
}

// Example: "copy+" sets *replaced and gives Copy; "copy" gives Copy with *replaced false; an
// unknown word gives nullopt, which the caller counts as garbage.
std::optional<StepKind> kindFromCode(QByteArray code, bool* replaced) {
    *replaced = code.endsWith('+');
    if (*replaced)
        code.chop(1);
    for (StepKind kind : {StepKind::Move, StepKind::Rename, StepKind::Copy, StepKind::Make, StepKind::Link,
                          StepKind::Trash, StepKind::Restore})
        if (code == kindCode(kind))
            return kind;
    return std::nullopt;
}

// Numbers go straight into the line, with no text made for them on the way.
template <typename N> void appendNumber(QByteArray& out, N value) {
    // 24 bytes hold any 64-bit integer in decimal: at most 20 digits and a sign.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end - digits);
}

// "<type>\t<id>\t<step>": how every step's line begins.
void appendStepHead(QByteArray& out, char type, qint64 id, int step) {
    out += type;
    out += '\t';
    appendNumber(out, id);
    out += '\t';
    appendNumber(out, step);
}

// "-" is an identity left unknown: id stays invalid, yet the field still counts as well formed.
// "dev:ino" is a partial identity (whole false, as planSteps writes it from a folder read);
// "dev:ino:size:mtimeNs" is a whole one. Any other number of parts, or any part that is not a
// number, fails.
bool parseIdentity(const QByteArray& field, Identity* id) {
    *id = {};
    if (field == "-")
        return true;
    const QList<QByteArray> parts = field.split(':');
    if (parts.size() != 4 && parts.size() != 2)
        return false;
    bool ok[4] = {true, true, true, true};
    id->device = parts[0].toULongLong(&ok[0]);
    id->inode = parts[1].toULongLong(&ok[1]);
    id->whole = parts.size() == 4;
    if (id->whole) {
        id->size = parts[2].toLongLong(&ok[2]);
        id->mtimeNs = parts[3].toLongLong(&ok[3]);
    }
    id->valid = ok[0] && ok[1] && ok[2] && ok[3];
    return id->valid;
}

// The length of the valid UTF-8 sequence at i, 0 when there is none.
int utf8Length(const QByteArray& s, qsizetype i) {
    // Rejects overlong forms, surrogates and code points above U+10FFFF. Example: C3 A9 gives cp =
    // (0x03 << 6) | 0x29 = 0xE9 and length 2; E0 80 80 decodes to 0, below 0x800, so it gives 0
    // and each byte gets escaped.
    const auto c = uchar(s[i]);
    int n = 0;
    uint cp = 0;
    if (c >= 0xc2 && c <= 0xdf) {
        n = 2;
        cp = c & 0x1f;
    } else if (c >= 0xe0 && c <= 0xef) {
        n = 3;
        cp = c & 0x0f;
    } else if (c >= 0xf0 && c <= 0xf4) {
        n = 4;
        cp = c & 0x07;
    } else {
        return 0;
    }
    if (i + n > s.size())
        return 0;
    for (int k = 1; k < n; ++k) {
        const auto b = uchar(s[i + k]);
        if ((b & 0xc0) != 0x80)
            return 0;
        cp = (cp << 6) | (b & 0x3f);
    }
    if ((n == 3 && (cp < 0x800 || (cp >= 0xd800 && cp <= 0xdfff))) ||
        (n == 4 && (cp < 0x10000 || cp > 0x10ffff)))
        return 0;
    return n;
}

// -1 for anything that is not a hex digit, in either case.
int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// "/a/b" gives "/a"; both "/a" (slash at 0) and a name with no slash at all give "/".
QByteArray parentOf(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    return slash <= 0 ? QByteArray("/") : path.left(slash);
}

// The entries of one folder as one read of it tells them: for a plan of many steps in a folder
// this costs a fraction of a stat of each. Trusted only where the folder's entries tell the
// inodes a stat tells (not so on some layered volumes): that is tried on one of them.
class FolderEntries {
public:
    struct Entry {
        quint64 inode;
        unsigned char type;
    };
    // Any failure to open or read the folder leaves it untrusted, so every lookup falls back to a
    // stat of the path.
    explicit FolderEntries(const QByteArray& folder) : m_folder(folder) {
        const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return;
        struct stat st {};
        DIR* dir = ::fstat(fd, &st) == 0 ? ::fdopendir(fd) : nullptr;
        if (!dir) {
            ::close(fd);
            return;
        }
        m_device = quint64(st.st_dev);
        struct Raw {
            qsizetype offset;
            qsizetype length;
            Entry entry;
        };
        std::vector<Raw> raw;
        // Names are packed into one buffer first and indexed only after the loop, as appending can
        // move the buffer and would leave earlier views dangling.
        while (const dirent* e = ::readdir(dir)) {
            const qsizetype length = qsizetype(std::strlen(e->d_name));
            raw.push_back({m_names.size(), length, {quint64(e->d_ino), e->d_type}});
            m_names.append(e->d_name, length);
        }
        ::closedir(dir);
        m_index.reserve(raw.size());
        bool tried = false;
        for (const Raw& r : raw) {
            const std::string_view name(m_names.constData() + r.offset, size_t(r.length));
            m_index.emplace(name, r.entry);
            // Only the first regular file is checked against lstat; if its device or inode
            // differs, construction stops here with m_trusted still false.
            if (!tried && r.entry.type == DT_REG) {
                tried = true;
                const Identity id =
                    Identity::of(folder + '/' + QByteArray(name.data(), qsizetype(name.size())));
                if (!id.valid || id.device != m_device || id.inode != r.entry.inode)
                    return;
            }
        }
        m_trusted = true;
    }
    const QByteArray& folder() const { return m_folder; }
    bool trusted() const { return m_trusted; }
    quint64 device() const { return m_device; }
    const Entry* find(std::string_view name) const {
        const auto it = m_index.find(name);
        return it == m_index.end() ? nullptr : &it->second;
    }

private:
    // Compared by planSteps to decide whether the next path's parent can reuse this read.
    QByteArray m_folder;
    QByteArray m_names; // every name, one after the other; the index points into it
    // Keys are views into m_names, which is not changed after construction, so they stay valid
    // while the object lives.
    std::unordered_map<std::string_view, Entry> m_index;
    quint64 m_device = 0;
    bool m_trusted = false;
};

} // namespace

// lstat, so a link is identified as itself and not its target. A folder's size and time are left
// 0, so a folder is matched by device and inode alone. A missing path or an empty one gives an
// invalid identity.
Identity Identity::of(const QByteArray& path) {
    struct stat st {};
    if (path.isEmpty() || ::lstat(path.constData(), &st) != 0)
        return {};
    Identity id;
    id.device = quint64(st.st_dev);
    id.inode = quint64(st.st_ino);
    id.size = S_ISDIR(st.st_mode) ? 0 : qint64(st.st_size);
    id.mtimeNs = S_ISDIR(st.st_mode) ? 0 : qint64(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    id.valid = true;
    return id;
}

// The word shown to the user for each kind of step; the empty string is only for a value outside
// the enum.
QString kindWord(StepKind kind) {
    switch (kind) {
    case StepKind::Move:
        return QStringLiteral("移动");
    case StepKind::Rename:
        return QStringLiteral("重命名");
    case StepKind::Copy:
        return QStringLiteral("复制");
    case StepKind::Make:
        return QStringLiteral("新建");
    case StepKind::Link:
        return QStringLiteral("链接");
    case StepKind::Trash:
        return QStringLiteral("移到回收站");
    case StepKind::Restore:
        return QStringLiteral("还原");
    }
    return {};
}

namespace {

// Appends the field as escapedField gives it, straight into out.
void appendEscaped(QByteArray& out, const QByteArray& bytes);

} // namespace

// Same bytes as LineWriter::escaped; the reserve covers inputs that need only a few escapes.
QByteArray escapedField(const QByteArray& bytes) {
    QByteArray out;
    out.reserve(bytes.size() + 8);
    appendEscaped(out, bytes);
    return out;
}

// Reverses escapedField: "-" becomes empty and "a%2Db" becomes "a-b". A '%' without two hex digits
// after it sets *ok false and gives an empty result, which parseLine counts as garbage.
QByteArray unescapedField(const QByteArray& field, bool* ok) {
    if (ok)
        *ok = true;
    if (field == "-")
        return {};
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] != '%') {
            out.append(field[i]);
            continue;
        }
        // i + 2 < size makes sure both digits exist; "%4" at the end of a field fails.
        const int hi = i + 2 < field.size() ? hexValue(field[i + 1]) : -1;
        const int lo = i + 2 < field.size() ? hexValue(field[i + 2]) : -1;
        if (hi < 0 || lo < 0) {
            if (ok)
                *ok = false;
            return {};
        }
        out.append(char(hi * 16 + lo));
        i += 2;
    }
    return out;
}

bool HistoryCommand::isUnfinished() const {
    // A step still Begun means the command stopped between beginning a step and learning its
    // outcome, even when its end line was written.
    return !ended || std::any_of(steps.begin(), steps.end(),
                                 [](const HistoryStep& s) { return s.state == HistoryStep::Begun; });
}

// True only when nothing is Done or Begun and at least one step is Undone; NotDone steps do not
// count either way. Steps {Undone, NotDone} give true; no steps at all give false.
bool HistoryCommand::isUndone() const {
    bool any = false;
    for (const HistoryStep& s : steps) {
        if (s.state == HistoryStep::Done || s.state == HistoryStep::Begun)
            return false;
        any = any || s.state == HistoryStep::Undone;
    }
    return any;
}

int HistoryCommand::doneCount() const {
    // A Begun step counts as done, as its outcome is unknown and it may have happened.
    return int(std::count_if(steps.begin(), steps.end(), [](const HistoryStep& s) {
        return s.state == HistoryStep::Done || s.state == HistoryStep::Begun;
    }));
}

// Checked in this order, so a command with every done step undone reads as undone even if it never
// ended.
QString HistoryCommand::stateText() const {
    const bool anyUndone = std::any_of(steps.begin(), steps.end(),
                                       [](const HistoryStep& s) { return s.state == HistoryStep::Undone; });
    if (isUndone())
        return QStringLiteral("已撤销");
    if (anyUndone)
        return QStringLiteral("部分撤销");
    if (isUnfinished())
        return QStringLiteral("未完成");
    return QStringLiteral("完成");
}

// NotDone steps are skipped, as nothing happened for them. A step with no source, as a new item
// has, is named by its target; the name is the part after the last '/'.
QStringList HistoryCommand::firstNames(int count) const {
    QStringList names;
    for (const HistoryStep& s : steps) {
        if (names.size() >= count)
            break;
        if (s.state == HistoryStep::NotDone)
            continue;
        const QByteArray& path = s.from.isEmpty() ? s.to : s.from;
        names << common::shownText(common::nameFromBytes(path.mid(path.lastIndexOf('/') + 1)));
    }
    return names;
}

// ---- The file ----

UndoHistory::UndoHistory(QString file, std::function<void(const QString&)> logLine)
    : m_file(std::move(file)), m_log(std::move(logLine)) {
    // Started before load so the first append's timing checks read from construction.
    m_sinceSync.start();
    m_sinceWrite.start();
    load();
}

UndoHistory::~UndoHistory() {
    // Cleared first so no other thread picks up a history that is being torn down.
    if (g_active.load() == this)
        g_active.store(nullptr);
    {
        std::lock_guard lock(m_mutex);
        if (m_fd >= 0) {
            // Lines still waiting are written and synced here in the caller's thread; the syncer
            // thread may still be busy with its own descriptor.
            if (!m_pending.isEmpty())
                append({}, false);
            ::fdatasync(m_fd);
            ::close(m_fd);
        }
    }
    // Stopped after the file is closed; syncLoop still syncs any request it was handed before it
    // sees m_syncStop.
    if (m_syncer.joinable()) {
        {
            std::lock_guard lock(m_syncMutex);
            m_syncStop = true;
        }
        m_syncWake.notify_one();
        m_syncer.join();
    }
}

// Every message names the history file, so a log with several histories tells them apart.
void UndoHistory::tell(const QString& line) const {
    if (m_log)
        m_log(QStringLiteral("撤销历史 ") + common::shownText(m_file) + QLatin1Char(' ') + line);
}

// Any problem found here only sets m_needsRewrite; the file is not touched until the first append,
// when openForAppend moves a non-regular entry aside and rewrites it from what was read.
void UndoHistory::load() {
    const QByteArray path = common::bytesFromName(m_file);
    // Never blocks on a FIFO, never follows a link out of the state folder.
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        // A missing file is a fresh history and needs no rewrite.
        if (errno != ENOENT) {
            tell(QStringLiteral("无法读取: ") + common::systemErrorText(errno));
            m_needsRewrite = true;
        }
        return;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        tell(QStringLiteral("不是普通文件,已另存并重新开始"));
        m_needsRewrite = true;
        return;
    }
    qint64 offset = 0;
    // Only the last kReadLimit bytes are read; the older commands are dropped when the file is
    // rewritten.
    if (st.st_size > kReadLimit) {
        offset = st.st_size - kReadLimit;
        tell(QStringLiteral("文件过大 (%1 字节),只读取最后 %2 字节").arg(st.st_size).arg(kReadLimit));
        m_needsRewrite = true;
    }
    QByteArray data(qsizetype(std::min<qint64>(st.st_size, kReadLimit)), Qt::Uninitialized);
    qsizetype got = 0;
    while (got < data.size()) {
        // pread at an absolute offset, retried on EINTR; a short file, an error or end of file
        // stops the loop, and data is cut to what arrived.
        const ssize_t n = ::pread(fd, data.data() + got, size_t(data.size() - got), offset + got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += n;
    }
    ::close(fd);
    data.truncate(got);
    // A tail read begins inside a line: that line is not whole.
    qsizetype start = 0;
    if (offset > 0) {
        // With no newline in the whole tail, start becomes data.size() and nothing is parsed.
        start = data.indexOf('\n') + 1;
        if (start <= 0)
            start = data.size();
    }
    int garbage = 0;
    while (start < data.size()) {
        qsizetype end = data.indexOf('\n', start);
        const bool whole = end >= 0;
        if (!whole)
            end = data.size();
        // Overlong lines are counted as garbage without being parsed.
        if (end - start > kLineLimit)
            ++garbage;
        else if (whole) // a last line without its end was cut off by a kill: it is left out
            parseLine(data.mid(start, end - start), &garbage);
        else
            m_needsRewrite = true;
        start = end + 1;
    }
    if (garbage > 0) {
        tell(QStringLiteral("跳过 %1 行无法识别的内容").arg(garbage));
        m_needsRewrite = true;
    }
    // Too many commands in the file also calls for a rewrite, which trims them to the newest
    // kKeptCommands.
    if (int(m_commands.size()) > kKeptCommands)
        m_needsRewrite = true;
}

HistoryCommand* UndoHistory::find(qint64 id) {
    // The newest are looked up most.
    for (auto it = m_commands.rbegin(); it != m_commands.rend(); ++it)
        if (it->id == id)
            return &*it;
    return nullptr;
}

// Each line is "<type>\t<id>…", and a command's C line must come before its other lines, or those
// count as garbage. C: id, seconds, title. I: id, step, kind, from, to, identity before, and for a
// restore the kept info. D: id, step, path reached, identity made. X, U: id, step. E: id.
void UndoHistory::parseLine(const QByteArray& line, int* garbage) {
    if (line.isEmpty() || line.startsWith('#'))
        return;
    const QList<QByteArray> f = line.split('\t');
    bool ok = false;
    const qint64 id = f.size() >= 2 ? f[1].toLongLong(&ok) : 0;
    if (!ok || id <= 0 || f[0].size() != 1) {
        ++*garbage;
        return;
    }
    const char type = f[0][0];
    if (type == 'C') {
        const qint64 secs = f.size() == 4 ? f[2].toLongLong(&ok) : 0;
        bool titleOk = false;
        const QByteArray title = f.size() == 4 ? unescapedField(f[3], &titleOk) : QByteArray();
        // A second C line with a known id is garbage, so the first one's steps cannot be taken
        // over.
        if (!ok || !titleOk || find(id)) {
            ++*garbage;
            return;
        }
        HistoryCommand c;
        c.id = id;
        c.when = QDateTime::fromSecsSinceEpoch(secs, Qt::UTC);
        c.title = QString::fromUtf8(title);
        m_commands.push_back(std::move(c));
        // Keeps new command ids above every id loaded.
        m_nextId = std::max(m_nextId, id + 1);
        return;
    }
    HistoryCommand* c = find(id);
    if (!c) {
        ++*garbage;
        return;
    }
    if (type == 'E' && f.size() == 2) {
        c->ended = true;
        return;
    }
    const int number = f.size() >= 3 ? f[2].toInt(&ok) : 0;
    if (!ok || number <= 0) {
        ++*garbage;
        return;
    }
    if (type == 'I' && (f.size() == 7 || f.size() == 8)) {
        HistoryStep s;
        s.number = number;
        bool okFrom = false, okTo = false, okKept = true;
        const std::optional<StepKind> kind = kindFromCode(f[3], &s.replaced);
        s.from = unescapedField(f[4], &okFrom);
        s.to = unescapedField(f[5], &okTo);
        if (f.size() == 8)
            s.kept = unescapedField(f[7], &okKept);
        // A kept field must come exactly with a Restore step, and numbers must run 1, 2, 3… in
        // order, so a step's number is always its index plus one.
        if (!kind || !okFrom || !okTo || !okKept || (f.size() == 8) != (*kind == StepKind::Restore) ||
            !parseIdentity(f[6], &s.before) || number != int(c->steps.size()) + 1) {
            ++*garbage;
            return;
        }
        s.kind = *kind;
        c->steps.push_back(std::move(s));
        return;
    }
    if (number > int(c->steps.size())) {
        ++*garbage;
        return;
    }
    HistoryStep& s = c->steps[size_t(number - 1)];
    if (type == 'D' && f.size() == 5) {
        bool okAt = false;
        s.at = unescapedField(f[3], &okAt);
        if (!okAt || !parseIdentity(f[4], &s.made)) {
            ++*garbage;
            return;
        }
        // D turns only a Begun step into Done; an X or U seen earlier stays. Its completion order
        // is taken either way so a rewrite writes the D lines back in the same order.
        if (s.state == HistoryStep::Begun)
            s.state = HistoryStep::Done;
        s.doneOrder = m_nextDoneOrder++;
    } else if (type == 'X' && f.size() == 3) {
        // X changes only a step still Begun; a done step is not taken back.
        if (s.state == HistoryStep::Begun)
            s.state = HistoryStep::NotDone;
    } else if (type == 'U' && f.size() == 3) {
        // U applies whatever the step's state, so an undo recorded after a D line wins on reload.
        s.state = HistoryStep::Undone;
    } else {
        ++*garbage;
    }
}

// A copy taken under the lock, so the caller can read it while other threads keep recording.
std::vector<HistoryCommand> UndoHistory::commands() const {
    std::lock_guard lock(m_mutex);
    return m_commands;
}

std::optional<HistoryCommand> UndoHistory::command(qint64 id) const {
    std::lock_guard lock(m_mutex);
    for (const HistoryCommand& c : m_commands)
        if (c.id == id)
            return c;
    return std::nullopt;
}

// Opens lazily on the first line to write; while m_fd is open this returns at once.
bool UndoHistory::openForAppend() {
    if (m_fd >= 0)
        return true;
    const QByteArray path = common::bytesFromName(m_file);
    struct stat st {};
    // lstat, so a link standing at the path is moved aside too and never written through.
    if (::lstat(path.constData(), &st) == 0 && !S_ISREG(st.st_mode)) {
        // Whatever stands there is kept, under another name; the history starts again.
        const QByteArray aside = path + ".bad-" + QByteArray::number(QDateTime::currentSecsSinceEpoch());
        // RENAME_NOREPLACE keeps an older ".bad-" entry of the same second; if the name is taken,
        // nothing is opened and the lines are dropped.
        if (::renameat2(AT_FDCWD, path.constData(), AT_FDCWD, aside.constData(), RENAME_NOREPLACE) != 0) {
            tell(QStringLiteral("无法另存: ") + common::systemErrorText(errno));
            return false;
        }
        m_needsRewrite = true;
    }
    // Writes the loaded commands afresh before appending, so new lines go after a clean copy.
    if (m_needsRewrite)
        rewrite();
    m_fd =
        ::open(path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
    if (m_fd < 0) {
        tell(QStringLiteral("无法写入: ") + common::systemErrorText(errno));
        return false;
    }
    if (::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(m_fd);
        m_fd = -1;
        return false;
    }
    // A new or emptied file gets the header; a failed header write is ignored, as load would not
    // need it.
    if (st.st_size == 0) {
        const ssize_t n = ::write(m_fd, kHeader, sizeof kHeader - 1);
        (void)n;
    }
    return true;
}

namespace {

// A line written in place: out grows by the most it can take, and is cut to what was written
// when done. The lines of every step go through here, without a growth check per byte.
class LineWriter {
public:
    // Grows out once by the most the line can take, so the puts need no bounds checks; the
    // destructor cuts out back to the bytes written. Every put must stay within the size given
    // here.
    LineWriter(QByteArray& out, qsizetype most) : m_out(out) {
        const qsizetype start = out.size();
        out.resize(start + most);
        m_p = out.data() + start;
    }
    ~LineWriter() { m_out.resize(m_p - m_out.constData()); }
    LineWriter(const LineWriter&) = delete;
    LineWriter& operator=(const LineWriter&) = delete;

    // The most a field of n bytes can take escaped.
    static qsizetype most(const QByteArray& field) { return 3 * field.size() + 4; }

    void put(char c) { *m_p++ = c; }
    void put(const char* text) {
        const size_t n = std::strlen(text);
        std::memcpy(m_p, text, n);
        m_p += n;
    }
    // Up to 24 bytes per number, which the room given by the caller accounts for.
    template <typename N> void number(N value) { m_p = std::to_chars(m_p, m_p + 24, value).ptr; }
    void head(char type, qint64 id, int step) {
        put(type);
        put('\t');
        number(id);
        put('\t');
        number(step);
    }
    void identity(const Identity& id) {
        if (!id.valid) {
            put('-');
            return;
        }
        number(id.device);
        put(':');
        number(id.inode);
        if (!id.whole)
            return;
        put(':');
        number(id.size);
        put(':');
        number(id.mtimeNs);
    }
    // As escapedField gives it: the runs that need no escape go in whole.
    void escaped(const QByteArray& bytes) {
        // An empty field is written as "-" and a field of a lone "-" as "%2D", so unescapedField
        // reads each back as it was.
        if (bytes.isEmpty()) {
            put('-');
            return;
        }
        if (bytes.size() == 1 && bytes[0] == '-') {
            put("%2D");
            return;
        }
        static const char hex[] = "0123456789ABCDEF";
        const char* p = bytes.constData();
        const qsizetype n = bytes.size();
        qsizetype run = 0;
        for (qsizetype i = 0; i < n;) {
            const auto c = uchar(p[i]);
            // Printable ASCII other than '%' and space goes through, as do valid UTF-8 sequences.
            // Tabs, newlines, spaces, other controls and stray bytes become %XX, so a field can
            // never split the tab-separated line. "a b" gives "a%20b"; a lone 0xFF gives "%FF".
            if (c > 0x20 && c < 0x7f && c != '%') {
                ++i;
                continue;
            }
            if (c >= 0x80) {
                if (const int len = utf8Length(bytes, i)) {
                    i += len;
                    continue;
                }
            }
            // The run of plain bytes since the last escape is copied in one go before the escape
            // itself.
            std::memcpy(m_p, p + run, size_t(i - run));
            m_p += i - run;
            put('%');
            put(hex[c >> 4]);
            put(hex[c & 15]);
            run = ++i;
        }
        std::memcpy(m_p, p + run, size_t(n - run));
        m_p += n - run;
    }

private:
    QByteArray& m_out;
    char* m_p;
};

// Sized by LineWriter::most, which covers the worst case of three bytes out per byte in.
void appendEscaped(QByteArray& out, const QByteArray& bytes) {
    LineWriter line(out, LineWriter::most(bytes));
    line.escaped(bytes);
}

// Room for a line's numbers, tabs, kind and identities.
constexpr qsizetype kLineFrame = 192;

void appendStepLine(QByteArray& out, qint64 id, const HistoryStep& s) {
    LineWriter line(out, kLineFrame + LineWriter::most(s.from) + LineWriter::most(s.to) +
                             (s.kind == StepKind::Restore ? LineWriter::most(s.kept) : 0));
    line.head('I', id, s.number);
    line.put('\t');
    line.put(kindCode(s.kind));
    if (s.replaced)
        line.put('+');
    line.put('\t');
    line.escaped(s.from);
    line.put('\t');
    line.escaped(s.to);
    line.put('\t');
    line.identity(s.before);
    if (s.kind == StepKind::Restore) {
        line.put('\t');
        line.escaped(s.kept);
    }
    line.put('\n');
}

// The D line: where the step ended up and the identity of what it made.
void appendDoneLine(QByteArray& out, qint64 id, const HistoryStep& s) {
    LineWriter line(out, kLineFrame + LineWriter::most(s.at));
    line.head('D', id, s.number);
    line.put('\t');
    line.escaped(s.at);
    line.put('\t');
    line.identity(s.made);
    line.put('\n');
}

// The C line: id, seconds since the epoch (UTC), and the title as UTF-8, escaped.
void appendCommandLine(QByteArray& out, const HistoryCommand& c) {
    out += "C\t";
    appendNumber(out, c.id);
    out += '\t';
    appendNumber(out, c.when.toSecsSinceEpoch());
    out += '\t';
    appendEscaped(out, c.title.toUtf8());
    out += '\n';
}

} // namespace

void UndoHistory::rewrite() {
    m_needsRewrite = false;
    // Keeps the newest kKeptCommands; the oldest go first.
    if (int(m_commands.size()) > kKeptCommands)
        m_commands.erase(m_commands.begin(), m_commands.end() - kKeptCommands);
    QByteArray out = kHeader;
    for (const HistoryCommand& c : m_commands) {
        appendCommandLine(out, c);
        std::vector<const HistoryStep*> doneOrder;
        for (const HistoryStep& s : c.steps) {
            appendStepLine(out, c.id, s);
            if (s.doneOrder > 0)
                doneOrder.push_back(&s);
        }
        std::sort(doneOrder.begin(), doneOrder.end(),
                  [](const HistoryStep* a, const HistoryStep* b) { return a->doneOrder < b->doneOrder; });
        for (const HistoryStep* s : doneOrder)
            appendDoneLine(out, c.id, *s);
        for (const HistoryStep& s : c.steps) {
            if (s.state == HistoryStep::NotDone || s.state == HistoryStep::Undone) {
                appendStepHead(out, s.state == HistoryStep::NotDone ? 'X' : 'U', c.id, s.number);
                out += '\n';
            }
        }
        if (c.ended) {
            out += "E\t";
            appendNumber(out, c.id);
            out += '\n';
        }
    }
    // Closed so the next append opens the file anew by its name.
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    QString error;
    if (!common::writeFileAtomically(m_file, out, &error))
        tell(QStringLiteral("无法重写: ") + error);
}

// Lines are written as one block, with any waiting lines before the new ones, retrying on EINTR.
// Both openForAppend and a write error drop the block after a log line, and m_pending is emptied
// either way. The sync request goes out when asked, or once kSyncEveryMs has passed.
void UndoHistory::append(const QByteArray& lines, bool mustReachDisk) {
    if (!openForAppend())
        return;
    // What waits goes first, in the same write.
    if (!m_pending.isEmpty())
        m_pending += lines;
    const QByteArray& data = m_pending.isEmpty() ? lines : m_pending;
    const char* p = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t n = ::write(m_fd, p, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            tell(QStringLiteral("写入失败: ") + common::systemErrorText(errno));
            break;
        }
        p += n;
        left -= n;
    }
    m_pending.resize(0); // keeps its room for the next lines
    m_sinceWrite.restart();
    if (mustReachDisk || m_sinceSync.elapsed() >= kSyncEveryMs) {
        askForSync();
        m_sinceSync.restart();
    }
}

void UndoHistory::askForSync() {
    // A duplicate, so the syncer owns a descriptor that stays valid even if rewrite or the
    // destructor closes m_fd meanwhile. When duplicating fails, the sync is done here, blocking.
    const int fd = ::fcntl(m_fd, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) {
        ::fdatasync(m_fd);
        return;
    }
    {
        std::lock_guard lock(m_syncMutex);
        if (m_syncFd >= 0)
            ::close(m_syncFd); // the newer request syncs the same lines and more
        m_syncFd = fd;
    }
    // The thread starts on the first request and runs until the destructor stops it.
    if (!m_syncer.joinable())
        m_syncer = std::thread([this] { syncLoop(); });
    m_syncWake.notify_one();
}

// Runs in the syncer thread. The lock is released around fdatasync so new requests can be queued
// while a sync runs. With m_syncStop set and a request still queued, that request is synced before
// the loop returns.
void UndoHistory::syncLoop() {
    std::unique_lock lock(m_syncMutex);
    for (;;) {
        m_syncWake.wait(lock, [this] { return m_syncStop || m_syncFd >= 0; });
        if (m_syncFd >= 0) {
            const int fd = std::exchange(m_syncFd, -1);
            lock.unlock();
            ::fdatasync(fd);
            ::close(fd);
            lock.lock();
            continue;
        }
        return;
    }
}

// Flushes what waits and syncs in the caller's thread, so the lines are on disk when it returns.
void UndoHistory::sync() {
    std::lock_guard lock(m_mutex);
    append({}, false);
    if (m_fd >= 0) {
        ::fdatasync(m_fd);
        m_sinceSync.restart();
    }
}

qint64 UndoHistory::beginCommand(const QString& title) {
    std::lock_guard lock(m_mutex);
    // The file is allowed a fifth over the kept count before it is trimmed, so a rewrite does not
    // come with every command.
    if (int(m_commands.size()) >= kKeptCommands + kKeptCommands / 5)
        m_needsRewrite = true;
    // Waiting lines are written out first so they are not appended again after a rewrite that
    // already holds their state. With no file open, openForAppend does the rewrite on the next
    // append instead.
    if (m_needsRewrite && m_fd >= 0) {
        append({}, false);
        rewrite();
    }
    HistoryCommand c;
    c.id = m_nextId++;
    c.when = QDateTime::currentDateTimeUtc();
    c.title = title;
    QByteArray line;
    appendCommandLine(line, c);
    m_commands.push_back(std::move(c));
    append(line, false);
    return m_commands.back().id;
}

int UndoHistory::beginStep(qint64 id, StepKind kind, const QByteArray& from, const QByteArray& to,
                           bool replaced) {
    // A single step is a plan of one; an unknown command id gives 0.
    const std::vector<int> n = planSteps(id, {{kind, from, to, replaced, {}}});
    return n.empty() ? 0 : n.front();
}

std::vector<int> UndoHistory::planSteps(qint64 id, const std::vector<Planned>& steps) {
    std::lock_guard lock(m_mutex);
    HistoryCommand* c = find(id);
    if (!c)
        return {};
    std::vector<int> numbers;
    numbers.reserve(steps.size());
    QByteArray lines;
    lines.reserve(qsizetype(steps.size()) * 160);
    c->steps.reserve(c->steps.size() + steps.size());
    // A plan of many reads each folder once instead of a stat of each step's name.
    std::unique_ptr<FolderEntries> folder;
    QByteArray sameVolumeFolder; // a move's target folder known to be on the source's volume
    // Move, rename, trash and restore identify the entry they take away, at the source; copy, make
    // and link identify what stood at the target before, if anything.
    const auto identityBefore = [&](const Planned& p) {
        const bool takesAway = p.kind == StepKind::Move || p.kind == StepKind::Rename ||
                               p.kind == StepKind::Trash || p.kind == StepKind::Restore;
        const QByteArray& path = takesAway ? p.from : p.to;
        // Short plans stat each path; a folder read pays off only from kReadFolderFrom steps on.
        if (steps.size() < kReadFolderFrom)
            return Identity::of(path);
        const QByteArray parent = parentOf(path);
        // Only the last folder read is kept, so the saving comes from consecutive steps in one
        // folder.
        if (!folder || folder->folder() != parent)
            folder = std::make_unique<FolderEntries>(parent);
        if (!folder->trusted())
            return Identity::of(path);
        const qsizetype nameAt = path.lastIndexOf('/') + 1;
        const FolderEntries::Entry* entry =
            folder->find(std::string_view(path.constData() + nameAt, size_t(path.size() - nameAt)));
        if (!entry)
            return takesAway ? Identity::of(path) : Identity(); // nothing stands there
        // Only a regular file or link is taken as read: a folder may be a mount point.
        if (!takesAway || (entry->type != DT_REG && entry->type != DT_LNK))
            return Identity::of(path);
        // A move to another volume is undone by size and time: those need the stat.
        if (p.kind == StepKind::Move) {
            const QByteArray target = parentOf(p.to);
            // The target folder is stat'ed once per run of moves into it; a different device gives
            // the full identity, with size and time.
            if (target != sameVolumeFolder) {
                struct stat st {};
                if (::stat(target.constData(), &st) != 0 || quint64(st.st_dev) != folder->device())
                    return Identity::of(path);
                sameVolumeFolder = target;
            }
        }
        // Device and inode only, with whole false, so the identity line reads "dev:ino".
        Identity id;
        id.device = folder->device();
        id.inode = entry->inode;
        id.valid = true;
        id.whole = false;
        return id;
    };
    for (const Planned& p : steps) {
        HistoryStep& s = c->steps.emplace_back();
        s.number = int(c->steps.size());
        s.kind = p.kind;
        s.from = p.from;
        s.to = p.to;
        s.replaced = p.replaced;
        s.kept = p.kept;
        // What the step takes away, or for what it makes, what stood at its name before.
        s.before = identityBefore(p);
        appendStepLine(lines, id, s);
        numbers.push_back(s.number);
    }
    // The first steps of a command, and a plan of many, are flushed to the disk soon;
    // single later ones at least once a second.
    append(lines, c->steps.size() == steps.size() || steps.size() > 1);
    return numbers;
}

// An out-of-range step or an unknown command is ignored. The D line is queued and written at once
// for kinds whose undo relies on it, or when 100 ms have passed since the last write, or when over
// 60000 bytes wait.
void UndoHistory::stepDone(qint64 id, int step, const QByteArray& at) {
    std::lock_guard lock(m_mutex);
    HistoryCommand* c = find(id);
    if (!c || step <= 0 || step > int(c->steps.size()))
        return;
    HistoryStep& s = c->steps[size_t(step - 1)];
    // An empty at means the step ended at its planned target.
    s.at = at.isEmpty() ? s.to : at;
    // A move keeps the entry, or (across volumes) its size and time: what it moved is known
    // already, and its undo accepts either.
    // A restore's undo sends the entry to the trash: only while it is the same file, known by
    // all of its identity, as for what a copy made.
    const bool moved = (s.kind == StepKind::Move || s.kind == StepKind::Rename) && s.before.valid;
    s.made = moved && at.isEmpty() ? s.before : Identity::of(s.at);
    s.state = HistoryStep::Done;
    s.doneOrder = m_nextDoneOrder++;
    appendDoneLine(m_pending, id, s);
    // What a new item or a link made is known by its identity alone: that line goes out at
    // once. A move's line may wait a moment, as its undo finds the moved entry by the identity
    // it had before; so may a file copy's, as its undo knows the copy by its source's size and
    // time.
    if (s.kind == StepKind::Make || s.kind == StepKind::Link || s.kind == StepKind::Trash ||
        s.kind == StepKind::Restore || m_sinceWrite.elapsed() >= kPendingMs || m_pending.size() > 60000)
        append({}, false);
}

// The X line only waits; it goes out with the next write.
void UndoHistory::stepNotDone(qint64 id, int step) {
    std::lock_guard lock(m_mutex);
    HistoryCommand* c = find(id);
    if (!c || step <= 0 || step > int(c->steps.size()))
        return;
    c->steps[size_t(step - 1)].state = HistoryStep::NotDone;
    appendStepHead(m_pending, 'X', id, step);
    m_pending += '\n';
}

// The end line is written at once together with any waiting lines, and the sync request goes out.
void UndoHistory::endCommand(qint64 id) {
    std::lock_guard lock(m_mutex);
    HistoryCommand* c = find(id);
    if (!c)
        return;
    c->ended = true;
    m_pending += "E\t";
    appendNumber(m_pending, id);
    m_pending += '\n';
    append({}, true);
}

// The U line waits like a D line, under the same time and size limits.
void UndoHistory::markUndone(qint64 id, int step) {
    std::lock_guard lock(m_mutex);
    HistoryCommand* c = find(id);
    if (!c || step <= 0 || step > int(c->steps.size()))
        return;
    c->steps[size_t(step - 1)].state = HistoryStep::Undone;
    appendStepHead(m_pending, 'U', id, step);
    m_pending += '\n';
    if (m_sinceWrite.elapsed() >= kPendingMs || m_pending.size() > 60000)
        append({}, false);
}

void setActiveHistory(UndoHistory* history) {
    g_active.store(history);
}

UndoHistory* activeHistory() {
    return g_active.load();
}

// ---- One command's recording ----

namespace {

// The '\0' separators keep ("ab", "c") and ("a", "bc") from giving one key.
QByteArray planKey(StepKind kind, const QByteArray& from, const QByteArray& to) {
    return QByteArray::number(int(kind)) + '\0' + from + '\0' + to;
}

} // namespace

// Nothing is written until the first step; a record with no steps leaves the history untouched.
CommandRecord::CommandRecord(QString title, UndoHistory* history)
    : m_history(history), m_title(std::move(title)) {}

// Planned steps that no operation took are marked not done, so an undo does not act on them, then
// the command ends. A record that never began a command writes nothing.
CommandRecord::~CommandRecord() {
    if (!m_history || m_id == 0)
        return;
    for (const PlannedStep& planned : m_plan)
        if (!planned.taken)
            m_history->stepNotDone(m_id, planned.number);
    m_history->endCommand(m_id);
}

// Begins the command on first use; every path that adds a step calls this before it needs m_id.
void CommandRecord::ensureBegun() {
    if (m_id == 0)
        m_id = m_history->beginCommand(m_title);
}

// With no history, every step number is 0, which done and notDone ignore. A replacing step is
// never matched to the plan, as planned steps are made without replacing, so it always begins a
// step of its own.
int CommandRecord::begin(StepKind kind, const QString& from, const QString& to, bool replaced) {
    if (!m_history)
        return 0;
    // The next planned step, as the batch planned it by name: taken without a conversion.
    if (m_next < m_plan.size() && !replaced) {
        PlannedStep& next = m_plan[m_next];
        if (next.byName && next.step.kind == kind && next.fromName == from && next.toName == to) {
            next.taken = true;
            // m_next passes over every step already taken, including any matched out of order by
            // beginBytes.
            while (m_next < m_plan.size() && m_plan[m_next].taken)
                ++m_next;
            return next.number;
        }
    }
    return beginBytes(kind, common::bytesFromName(from), common::bytesFromName(to), replaced);
}

// A restore is always a step of its own, carrying the trash info it will need for its undo; it is
// never matched to a plan.
int CommandRecord::beginRestore(const QString& from, const QString& to, const QByteArray& info) {
    if (!m_history)
        return 0;
    ensureBegun();
    const std::vector<int> n = m_history->planSteps(
        m_id, {{StepKind::Restore, common::bytesFromName(from), common::bytesFromName(to), false, info}});
    return n.empty() ? 0 : n.front();
}

// Tries the next planned step, then any untaken planned step with the same kind and paths through
// the index; only when neither matches does it begin a new step. A step matched through the index
// leaves m_next where it is.
int CommandRecord::beginBytes(StepKind kind, const QByteArray& from, const QByteArray& to, bool replaced) {
    if (!m_history)
        return 0;
    if (m_next < m_plan.size() && !replaced) {
        PlannedStep& next = m_plan[m_next];
        if (next.step.kind == kind && next.step.from == from && next.step.to == to) {
            next.taken = true;
            while (m_next < m_plan.size() && m_plan[m_next].taken)
                ++m_next;
            return next.number;
        }
        // The index is built on the first out-of-order step only, and plan clears it when new
        // steps arrive.
        if (m_planIndex.isEmpty())
            indexPlan();
        const auto at = m_planIndex.constFind(planKey(kind, from, to));
        if (at != m_planIndex.constEnd() && !m_plan[at.value()].taken) {
            m_plan[at.value()].taken = true;
            return m_plan[at.value()].number;
        }
    }
    ensureBegun();
    return m_history->beginStep(m_id, kind, from, to, replaced);
}

// Planned steps are matched later only by bytes.
void CommandRecord::plan(const std::vector<UndoHistory::Planned>& steps) {
    if (!m_history || steps.empty())
        return;
    ensureBegun();
    const std::vector<int> numbers = m_history->planSteps(m_id, steps);
    m_plan.reserve(m_plan.size() + numbers.size());
    for (size_t i = 0; i < numbers.size(); ++i)
        m_plan.push_back({steps[i], numbers[i], false, false, {}, {}});
    m_planIndex.clear();
}

// Keeps the names alongside the bytes, so begin can match the next step by name without converting
// it again.
void CommandRecord::planNames(const std::vector<PlannedName>& steps) {
    if (!m_history || steps.empty())
        return;
    std::vector<UndoHistory::Planned> planned;
    planned.reserve(steps.size());
    for (const PlannedName& p : steps)
        planned.push_back({p.kind, common::bytesFromName(p.from), common::bytesFromName(p.to), false, {}});
    ensureBegun();
    const std::vector<int> numbers = m_history->planSteps(m_id, planned);
    m_plan.reserve(m_plan.size() + numbers.size());
    for (size_t i = 0; i < numbers.size(); ++i)
        m_plan.push_back({std::move(planned[i]), numbers[i], false, true, steps[i].from, steps[i].to});
    m_planIndex.clear();
}

void CommandRecord::indexPlan() {
    m_planIndex.reserve(qsizetype(m_plan.size()));
    for (size_t i = 0; i < m_plan.size(); ++i)
        m_planIndex.insert(planKey(m_plan[i].step.kind, m_plan[i].step.from, m_plan[i].step.to), i);
}

// step 0, as given when there is no history, is ignored.
void CommandRecord::done(int step, const QString& at) {
    if (m_history && step > 0)
        m_history->stepDone(m_id, step, at.isEmpty() ? QByteArray() : common::bytesFromName(at));
}

void CommandRecord::doneBytes(int step, const QByteArray& at) {
    if (m_history && step > 0)
        m_history->stepDone(m_id, step, at);
}

void CommandRecord::notDone(int step) {
    if (m_history && step > 0)
        m_history->stepNotDone(m_id, step);
}

// Something already at the path makes this a replacing step, so it is begun as a new step and
// never matched to a plan.
MadeStep::MadeStep(CommandRecord& record, const QString& path, const QString& from) : m_record(record) {
    if (!record.isActive())
        return;
    struct stat st {};
    const bool replaces = ::lstat(common::bytesFromName(path).constData(), &st) == 0;
    m_step = record.begin(StepKind::Make, from, path, replaces);
}

// A step that did not reach done() is marked not done, so an early return or an exception leaves
// no step looking Begun.
MadeStep::~MadeStep() {
    if (!m_done)
        m_record.notDone(m_step);
}

void MadeStep::done() {
    m_done = true;
    m_record.done(m_step);
}

// The step is begun before make runs and is done only if make reports success; on failure
// MadeStep's destructor marks it not done.
bool recordedMaking(CommandRecord& record, const QString& path, const QString& from,
                    const std::function<bool()>& make) {
    MadeStep made(record, path, from);
    const bool ok = make();
    if (ok)
        made.done();
    return ok;
}

// The step is begun before the rename and marked by its result. Without an active record this is a
// plain rename with nothing recorded.
platform::OpResult recordedRename(platform::FileSystem& fs, CommandRecord* record, const QString& from,
                                  const QString& to, StepKind kind) {
    if (!record || !record->isActive())
        return fs.renameNoReplace(from, to);
    const int step = record->begin(kind, from, to);
    const platform::OpResult r = fs.renameNoReplace(from, to);
    if (r)
        record->done(step);
    else
        record->notDone(step);
    return r;
}

} // namespace pw::history
