/*
 * Holds the helpers of the new-folder and new-file commands: reading a count box, building
 * numbered names, checking a name, and making the numbered folders or files. Each maker checks the
 * count and the name, then makes its items one by one, and records each step in an undo record
 * that marks it done or not done. createNewFiles picks one source (the template, a chosen file, or
 * a scratch file holding the encoded text) and copies it to every target without replacing
 * anything, so the first failure stops the run and leaves the items already made in place. A
 * ScratchContent removes its scratch file when it goes out of scope, on every return.
 */
#include "newitems.h"

#include "common/fileio.h"
#include "common/filenames.h"
#include "history/undohistory.h"

#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <unistd.h>

namespace pw::fileops {

using platform::OpResult;

int leadingInteger(const QString& text) {
    qsizetype i = 0;
    // Only spaces and tabs count as leading blanks.
    while (i < text.size() && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    qint64 value = 0;
    // The bound is checked after each digit, while value is at most INT_MAX, so value * 10 + 9
    // always fits in qint64. For "-2147483648", value reaches 2147483648, which is above the
    // maximum, and the function returns INT_MIN. For "+" alone, or for "abc", no digit is read and
    // the result is 0.
    for (; i < text.size() && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'); ++i) {
        value = value * 10 + (text[i].unicode() - '0');
        if (value > std::numeric_limits<int>::max())
            return negative ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max();
    }
    return static_cast<int>(negative ? -value : value);
}

QString numberedName(const QString& name, int i, int count, const QString& extension) {
    QString result = name;
    // Any count other than 1 gets numbers, so 0 or a negative count would too. The callers stop
    // before that.
    if (count != 1)
        result += QStringLiteral(" (%1)").arg(i);
    if (!extension.isEmpty())
        result += QLatin1Char('.') + extension;
    return result;
}

QString invalidNameReason(const QString& name) {
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return QStringLiteral("文件名、目录名或卷标语法不正确。");
    for (QChar c : name) {
        // Every code below 0x20 is refused, which covers NUL, tab and both line breaks.
        if (c == QLatin1Char('/') || c.unicode() < 0x20)
            return QStringLiteral("文件名、目录名或卷标语法不正确。");
    }
    return {};
}

namespace {

OpResult checkCount(int count) {
    // Only the upper bound is checked here. The callers handle zero and negative counts: the
    // folder loop simply does not run, and createNewFiles returns success early.
    if (count > kMaxNewItems)
        return OpResult::failure(QStringLiteral("个数不能超过 %1。").arg(kMaxNewItems));
    return OpResult::success();
}

// The content written once, so every copy of it goes through the same no-replace copy.
// Made with the permissions of a freshly made file (0666 under the umask), which the copies
// take; the umask is never changed, so no other thread makes a file meanwhile without it.
class ScratchContent {
public:
    ScratchContent(platform::FileSystem& fs, const QString& folder, const QByteArray& bytes) : m_fs(fs) {
        // The name is "NewFile-" followed by a random 32-bit number in hex.
        const QString base = platform::joinPath(folder, QStringLiteral("NewFile-"));
        int fd = -1;
        // Up to 100 names are tried, but only EEXIST leads to another try. Any other error ends
        // the loop at once.
        for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
            m_path = base + QString::number(QRandomGenerator::global()->generate(), 16);
            fd = m_fs.createFile(m_path);
            if (fd < 0 && errno != EEXIST)
                break;
        }
        // On failure the path is cleared, so the destructor never removes a file that this object
        // did not create.
        if (fd < 0) {
            m_error = platform::systemErrorText(errno);
            m_path.clear();
            return;
        }
        // After a failed write the path is kept, so the destructor removes the partial file. The
        // fd is closed here, because the return skips the close below.
        if (const int reason = common::writeAll(fd, bytes.constData(), size_t(bytes.size()))) {
            m_error = platform::systemErrorText(reason);
            ::close(fd);
            return;
        }
        if (::close(fd) != 0) {
            m_error = platform::systemErrorText(errno);
            return;
        }
        m_ok = true;
    }
    // Removes the file whenever a path was kept, whether the content was written or not.
    ~ScratchContent() {
        if (!m_path.isEmpty())
            m_fs.removeFile(m_path);
    }
    ScratchContent(const ScratchContent&) = delete;
    ScratchContent& operator=(const ScratchContent&) = delete;
    bool ok() const { return m_ok; }
    QString error() const { return m_error; }
    QString path() const { return m_path; }

private:
    platform::FileSystem& m_fs;
    QString m_path;
    QString m_error;
    bool m_ok = false;
};

} // namespace

OpResult makeNumberedFolders(platform::FileSystem& fs, const QString& folder, const QString& name,
                             int count) {
    if (OpResult r = checkCount(count); !r)
        return r;
    if (const QString reason = invalidNameReason(name); !reason.isEmpty())
        return OpResult::failure(reason);
    history::CommandRecord record(QStringLiteral("批量新建文件夹"));
    for (int i = 1; i <= count; ++i) {
        // The folders are always numbered, even when count is 1, unlike numberedName. The name is
        // checked alone, before the " (i)" is added.
        const QString path = platform::joinPath(folder, QStringLiteral("%1 (%2)").arg(name).arg(i));
        // The step is begun before the folder is made, then marked not done on failure or done on
        // success. Folders made earlier stay recorded as done.
        const int step = record.begin(history::StepKind::Make, {}, path);
        if (OpResult r = fs.makeFolder(path); !r) {
            record.notDone(step);
            return r;
        }
        record.done(step);
    }
    return OpResult::success();
}

OpResult createNewFiles(platform::FileSystem& fs, const common::CodePage& codePage,
                        const NewFilesRequest& request) {
    if (OpResult r = checkCount(request.count); !r)
        return r;
    // A count of 0 or less makes nothing and counts as success.
    if (request.count <= 0)
        return OpResult::success();
    // Only the first name is checked, since the others differ from it only by their " (i)".
    if (const QString reason =
            invalidNameReason(numberedName(request.name, 1, request.count, request.extension));
        !reason.isEmpty())
        return OpResult::failure(reason);

    std::unique_ptr<ScratchContent> scratch;
    QString source;
    switch (request.content) {
    case NewFileContent::Empty:
        source = request.templatePath;
        break;
    case NewFileContent::FromFile:
        source = request.sourcePath;
        break;
    case NewFileContent::Text:
        // The text is encoded once and written to a scratch file in request.scratchFolder. Every
        // copy then comes from that file. If the scratch file fails, the command stops before any
        // target is made.
        scratch = std::make_unique<ScratchContent>(fs, request.scratchFolder,
                                                   codePage.encode(request.text) + QByteArrayLiteral("\r\n"));
        if (!scratch->ok())
            return OpResult::failure(scratch->error());
        source = scratch->path();
        break;
    }
    history::CommandRecord record(QStringLiteral("新建文件"));
    for (int i = 1; i <= request.count; ++i) {
        const QString target = platform::joinPath(
            request.folder, numberedName(request.name, i, request.count, request.extension));
        const int step = record.begin(history::StepKind::Make, {}, target);
        // The false asks copyFile not to replace the target, so an existing name fails like any
        // other error and ends the loop.
        if (OpResult r = fs.copyFile(source, target, false); !r) {
            record.notDone(step);
            return r;
        }
        record.done(step);
    }
    return OpResult::success();
}

} // namespace pw::fileops
