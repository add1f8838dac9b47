#include "undohistory.h"

#include "common/atomicfile.h"
#include "common/filenames.h"
#include "common/systemerrors.h"
#include "core/platform/filesystem.h"

#include <QFileInfo>

#include <algorithm>
#include <atomic>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pw::history {

namespace {

constexpr char kHeader[] =
    "# Pathwick undo history: C command, I step begun, D done, X not done, E end, U undone\n";
constexpr qint64 kSyncEveryMs = 1000;
constexpr qint64 kPendingMs = 100;

std::atomic<UndoHistory*> g_active{nullptr};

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
    }
    return "move";
}

std::optional<StepKind> kindFromCode(QByteArray code, bool* replaced) {
    *replaced = code.endsWith('+');
    if (*replaced)
        code.chop(1);
    for (StepKind kind :
         {StepKind::Move, StepKind::Rename, StepKind::Copy, StepKind::Make, StepKind::Link, StepKind::Trash})
        if (code == kindCode(kind))
            return kind;
    return std::nullopt;
}

QByteArray identityField(const Identity& id) {
    if (!id.valid)
        return "-";
    return QByteArray::number(id.device) + ':' + QByteArray::number(id.inode) + ':' +
           QByteArray::number(id.size) + ':' + QByteArray::number(id.mtimeNs);
}

bool parseIdentity(const QByteArray& field, Identity* id) {
    *id = {};
    if (field == "-")
        return true;
    const QList<QByteArray> parts = field.split(':');
    if (parts.size() != 4)
        return false;
    bool ok[4] = {};
    id->device = parts[0].toULongLong(&ok[0]);
    id->inode = parts[1].toULongLong(&ok[1]);
    id->size = parts[2].toLongLong(&ok[2]);
    id->mtimeNs = parts[3].toLongLong(&ok[3]);
    id->valid = ok[0] && ok[1] && ok[2] && ok[3];
    return id->valid;
}

// The length of the valid UTF-8 sequence at i, 0 when there is none.
int utf8Length(const QByteArray& s, qsizetype i) {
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

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

} // namespace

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
    }
    return {};
}

namespace {

// Appends the field as escapedField gives it.
void appendEscaped(QByteArray& out, const QByteArray& bytes) {
    if (bytes.isEmpty() || bytes == "-") {
        out += bytes.isEmpty() ? "-" : "%2D";
        return;
    }
    // Most names need no escape: plain printable ASCII goes in as it is, in one piece.
    qsizetype plain = 0;
    for (const char ch : bytes) {
        const auto c = uchar(ch);
        if (c <= 0x20 || c >= 0x7f || c == '%')
            break;
        ++plain;
    }
    if (plain == bytes.size()) {
        out += bytes;
        return;
    }
    out += escapedField(bytes);
}

} // namespace

QByteArray escapedField(const QByteArray& bytes) {
    if (bytes.isEmpty())
        return "-";
    QByteArray out;
    out.reserve(bytes.size() + 8);
    static const char hex[] = "0123456789ABCDEF";
    for (qsizetype i = 0; i < bytes.size();) {
        const auto c = uchar(bytes[i]);
        if (c >= 0x80) {
            if (const int n = utf8Length(bytes, i)) {
                out.append(bytes.constData() + i, n);
                i += n;
                continue;
            }
        } else if (c > 0x20 && c != 0x7f && c != '%' && !(i == 0 && c == '-' && bytes.size() == 1)) {
            out.append(char(c));
            ++i;
            continue;
        }
        out.append('%');
        out.append(hex[c >> 4]);
        out.append(hex[c & 15]);
        ++i;
    }
    return out;
}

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
    return !ended || std::any_of(steps.begin(), steps.end(),
                                 [](const HistoryStep& s) { return s.state == HistoryStep::Begun; });
}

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
    return int(std::count_if(steps.begin(), steps.end(), [](const HistoryStep& s) {
        return s.state == HistoryStep::Done || s.state == HistoryStep::Begun;
    }));
}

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
    m_sinceSync.start();
    m_sinceWrite.start();
    load();
}

UndoHistory::~UndoHistory() {
    if (g_active.load() == this)
        g_active.store(nullptr);
    {
        std::lock_guard lock(m_mutex);
        if (m_fd >= 0) {
            if (!m_pending.isEmpty())
                append({}, true);
            ::close(m_fd);
        }
    }
}

void UndoHistory::tell(const QString& line) const {
    if (m_log)
        m_log(QStringLiteral("撤销历史 ") + common::shownText(m_file) + QLatin1Char(' ') + line);
}

void UndoHistory::load() {
    const QByteArray path = common::bytesFromName(m_file);
    // Never blocks on a FIFO, never follows a link out of the state folder.
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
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
    if (st.st_size > kReadLimit) {
        offset = st.st_size - kReadLimit;
        tell(QStringLiteral("文件过大 (%1 字节),只读取最后 %2 字节").arg(st.st_size).arg(kReadLimit));
        m_needsRewrite = true;
    }
    QByteArray data(qsizetype(std::min<qint64>(st.st_size, kReadLimit)), Qt::Uninitialized);
    qsizetype got = 0;
    while (got < data.size()) {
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
        if (!ok || !titleOk || find(id)) {
            ++*garbage;
            return;
        }
        HistoryCommand c;
        c.id = id;
        c.when = QDateTime::fromSecsSinceEpoch(secs, Qt::UTC);
        c.title = QString::fromUtf8(title);
        m_commands.push_back(std::move(c));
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
    if (type == 'I' && f.size() == 7) {
        HistoryStep s;
        s.number = number;
        bool okFrom = false, okTo = false;
        const std::optional<StepKind> kind = kindFromCode(f[3], &s.replaced);
        s.from = unescapedField(f[4], &okFrom);
        s.to = unescapedField(f[5], &okTo);
        if (!kind || !okFrom || !okTo || !parseIdentity(f[6], &s.before) ||
            number != int(c->steps.size()) + 1) {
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
        if (s.state == HistoryStep::Begun)
            s.state = HistoryStep::Done;
        s.doneOrder = m_nextDoneOrder++;
    } else if (type == 'X' && f.size() == 3) {
        if (s.state == HistoryStep::Begun)
            s.state = HistoryStep::NotDone;
    } else if (type == 'U' && f.size() == 3) {
        s.state = HistoryStep::Undone;
    } else {
        ++*garbage;
    }
}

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

bool UndoHistory::openForAppend() {
    if (m_fd >= 0)
        return true;
    const QByteArray path = common::bytesFromName(m_file);
    struct stat st {};
    if (::lstat(path.constData(), &st) == 0 && !S_ISREG(st.st_mode)) {
        // Whatever stands there is kept, under another name; the history starts again.
        const QByteArray aside = path + ".bad-" + QByteArray::number(QDateTime::currentSecsSinceEpoch());
        if (::renameat2(AT_FDCWD, path.constData(), AT_FDCWD, aside.constData(), RENAME_NOREPLACE) != 0) {
            tell(QStringLiteral("无法另存: ") + common::systemErrorText(errno));
            return false;
        }
        m_needsRewrite = true;
    }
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
    if (st.st_size == 0) {
        const ssize_t n = ::write(m_fd, kHeader, sizeof kHeader - 1);
        (void)n;
    }
    return true;
}

void UndoHistory::rewrite() {
    m_needsRewrite = false;
    if (int(m_commands.size()) > kKeptCommands)
        m_commands.erase(m_commands.begin(), m_commands.end() - kKeptCommands);
    QByteArray out = kHeader;
    for (const HistoryCommand& c : m_commands) {
        out += "C\t" + QByteArray::number(c.id) + '\t' + QByteArray::number(c.when.toSecsSinceEpoch()) +
               '\t' + escapedField(c.title.toUtf8()) + '\n';
        std::vector<const HistoryStep*> doneOrder;
        for (const HistoryStep& s : c.steps) {
            out += "I\t" + QByteArray::number(c.id) + '\t' + QByteArray::number(s.number) + '\t' +
                   kindCode(s.kind) + (s.replaced ? "+" : "") + '\t' + escapedField(s.from) + '\t' +
                   escapedField(s.to) + '\t' + identityField(s.before) + '\n';
            if (s.doneOrder > 0)
                doneOrder.push_back(&s);
        }
        std::sort(doneOrder.begin(), doneOrder.end(),
                  [](const HistoryStep* a, const HistoryStep* b) { return a->doneOrder < b->doneOrder; });
        for (const HistoryStep* s : doneOrder)
            out += "D\t" + QByteArray::number(c.id) + '\t' + QByteArray::number(s->number) + '\t' +
                   escapedField(s->at) + '\t' + identityField(s->made) + '\n';
        for (const HistoryStep& s : c.steps) {
            if (s.state == HistoryStep::NotDone)
                out += "X\t" + QByteArray::number(c.id) + '\t' + QByteArray::number(s.number) + '\n';
            else if (s.state == HistoryStep::Undone)
                out += "U\t" + QByteArray::number(c.id) + '\t' + QByteArray::number(s.number) + '\n';
        }
        if (c.ended)
            out += "E\t" + QByteArray::number(c.id) + '\n';
    }
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    QString error;
    if (!common::writeFileAtomically(m_file, out, &error))
        tell(QStringLiteral("无法重写: ") + error);
}

void UndoHistory::append(const QByteArray& lines, bool mustReachDisk) {
    if (!openForAppend())
        return;
    QByteArray data = m_pending + lines;
    m_pending.clear();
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
    m_sinceWrite.restart();
    if (mustReachDisk || m_sinceSync.elapsed() >= kSyncEveryMs) {
        ::fdatasync(m_fd);
        m_sinceSync.restart();
    }
}

void UndoHistory::sync() {
    std::lock_guard lock(m_mutex);
    append({}, true);
}

qint64 UndoHistory::beginCommand(const QString& title) {
    std::lock_guard lock(m_mutex);
    if (int(m_commands.size()) >= kKeptCommands + kKeptCommands / 5)
        m_needsRewrite = true;
    if (m_needsRewrite && m_fd >= 0) {
        append({}, false);
        rewrite();
    }
    HistoryCommand c;
    c.id = m_nextId++;
    c.when = QDateTime::currentDateTimeUtc();
    c.title = title;
    m_commands.push_back(c);
    append("C\t" + QByteArray::number(c.id) + '\t' + QByteArray::number(c.when.toSecsSinceEpoch()) + '\t' +
               escapedField(title.toUtf8()) + '\n',
           false);
    return c.id;
}

int UndoHistory::beginStep(qint64 id, StepKind kind, const QByteArray& from, const QByteArray& to,
                           bool replaced) {
    const std::vector<int> n = planSteps(id, {{kind, from, to, replaced}});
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
    const QByteArray idText = QByteArray::number(id);
    c->steps.reserve(c->steps.size() + steps.size());
    for (const Planned& p : steps) {
        HistoryStep& s = c->steps.emplace_back();
        s.number = int(c->steps.size());
        s.kind = p.kind;
        s.from = p.from;
        s.to = p.to;
        s.replaced = p.replaced;
        // What the step takes away, or for what it makes, what stood at its name before.
        s.before = p.kind == StepKind::Move || p.kind == StepKind::Rename || p.kind == StepKind::Trash
                       ? Identity::of(p.from)
                       : Identity::of(p.to);
        lines.reserve(lines.size() + p.from.size() + p.to.size() + 96);
        lines += "I\t";
        lines += idText;
        lines += '\t';
        lines += QByteArray::number(s.number);
        lines += '\t';
        lines += kindCode(s.kind);
        if (s.replaced)
            lines += '+';
        lines += '\t';
        appendEscaped(lines, s.from);
        lines += '\t';
        appendEscaped(lines, s.to);
        lines += '\t';
        lines += identityField(s.before);
        lines += '\n';
        numbers.push_back(s.number);
    }
    // The first steps of a command, and a plan of many, reach the disk before they are done;
    // single later ones at least once a second.
    append(lines, c->steps.size() == steps.size() || steps.size() > 1);
    return numbers;
}

void UndoHistory::stepDone(qint64 id, int step, const QByteArray& at) {
    std::lock_guard lock(m_mutex);
    HistoryCommand* c = find(id);
    if (!c || step <= 0 || step > int(c->steps.size()))
        return;
    HistoryStep& s = c->steps[size_t(step - 1)];
    s.at = at.isEmpty() ? s.to : at;
    // A move keeps the entry, or (across volumes) its size and time: what it moved is known
    // already, and its undo accepts either.
    const bool moved = (s.kind == StepKind::Move || s.kind == StepKind::Rename) && s.before.valid;
    s.made = moved && at.isEmpty() ? s.before : Identity::of(s.at);
    s.state = HistoryStep::Done;
    s.doneOrder = m_nextDoneOrder++;
    m_pending += "D\t";
    m_pending += QByteArray::number(id);
    m_pending += '\t';
    m_pending += QByteArray::number(step);
    m_pending += '\t';
    appendEscaped(m_pending, s.at);
    m_pending += '\t';
    m_pending += identityField(s.made);
    m_pending += '\n';
    // What a copy made is known by its identity alone: that line goes out at once. A move's
    // line may wait a moment, as its undo finds the moved entry by the identity it had before.
    if (s.kind == StepKind::Copy || s.kind == StepKind::Make || s.kind == StepKind::Link ||
        s.kind == StepKind::Trash || m_sinceWrite.elapsed() >= kPendingMs || m_pending.size() > 60000)
        append({}, false);
}

void UndoHistory::stepNotDone(qint64 id, int step) {
    std::lock_guard lock(m_mutex);
    HistoryCommand* c = find(id);
    if (!c || step <= 0 || step > int(c->steps.size()))
        return;
    c->steps[size_t(step - 1)].state = HistoryStep::NotDone;
    m_pending += "X\t" + QByteArray::number(id) + '\t' + QByteArray::number(step) + '\n';
}

void UndoHistory::endCommand(qint64 id) {
    std::lock_guard lock(m_mutex);
    HistoryCommand* c = find(id);
    if (!c)
        return;
    c->ended = true;
    // Without its end line a command only shows as 未完成: no reason to wait for the disk.
    append("E\t" + QByteArray::number(id) + '\n', false);
}

void UndoHistory::markUndone(qint64 id, int step) {
    std::lock_guard lock(m_mutex);
    HistoryCommand* c = find(id);
    if (!c || step <= 0 || step > int(c->steps.size()))
        return;
    c->steps[size_t(step - 1)].state = HistoryStep::Undone;
    m_pending += "U\t" + QByteArray::number(id) + '\t' + QByteArray::number(step) + '\n';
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

QByteArray planKey(StepKind kind, const QByteArray& from, const QByteArray& to) {
    return QByteArray::number(int(kind)) + '\0' + from + '\0' + to;
}

} // namespace

CommandRecord::CommandRecord(QString title, UndoHistory* history)
    : m_history(history), m_title(std::move(title)) {}

CommandRecord::~CommandRecord() {
    if (!m_history || m_id == 0)
        return;
    for (const PlannedStep& planned : m_plan)
        if (!planned.taken)
            m_history->stepNotDone(m_id, planned.number);
    m_history->endCommand(m_id);
}

void CommandRecord::ensureBegun() {
    if (m_id == 0)
        m_id = m_history->beginCommand(m_title);
}

int CommandRecord::begin(StepKind kind, const QString& from, const QString& to, bool replaced) {
    if (!m_history)
        return 0;
    return beginBytes(kind, common::bytesFromName(from), common::bytesFromName(to), replaced);
}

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

void CommandRecord::plan(const std::vector<UndoHistory::Planned>& steps) {
    if (!m_history || steps.empty())
        return;
    ensureBegun();
    const std::vector<int> numbers = m_history->planSteps(m_id, steps);
    m_plan.reserve(m_plan.size() + numbers.size());
    for (size_t i = 0; i < numbers.size(); ++i)
        m_plan.push_back({steps[i], numbers[i], false});
    m_planIndex.clear();
}

void CommandRecord::indexPlan() {
    m_planIndex.reserve(qsizetype(m_plan.size()));
    for (size_t i = 0; i < m_plan.size(); ++i)
        m_planIndex.insert(planKey(m_plan[i].step.kind, m_plan[i].step.from, m_plan[i].step.to), i);
}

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

MadeStep::MadeStep(CommandRecord& record, const QString& path, const QString& from) : m_record(record) {
    if (!record.isActive())
        return;
    struct stat st {};
    const bool replaces = ::lstat(common::bytesFromName(path).constData(), &st) == 0;
    m_step = record.begin(StepKind::Make, from, path, replaces);
}

MadeStep::~MadeStep() {
    if (!m_done)
        m_record.notDone(m_step);
}

void MadeStep::done() {
    m_done = true;
    m_record.done(m_step);
}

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
