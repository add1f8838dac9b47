/*
 * Splits one file into numbered volumes and joins volumes back into one file, computing the CRC-32
 * of the bytes as they are copied. The split also writes a .BAT join script and a .crc record.
 * BlockCopier carries every copy: it tries the kernel's copy_file_range first and falls back to a
 * page-aligned buffer for good once the file systems refuse. While the kernel copies, a second
 * task reads back what was copied to keep the checksum going. Every file made is registered with
 * an undo CommandRecord through MadeStep, written through AtomicFileWriter, and marked done only
 * after its commit succeeds.
 */
#include "tools/volumes/filevolumes.h"

#include "common/atomicfile.h"
#include "common/fileio.h"
#include "common/filenames.h"
#include "core/platform/entryfacts.h"
#include "core/platform/filesystem.h"
#include "core/platform/storedfile.h"
#include "history/undohistory.h"
#include "tools/volumes/crc32.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <future>
#include <memory>
#include <unistd.h>

namespace pw::tools {

namespace {

// Small enough that a block read is still in the processor's cache when it is checksummed
// and written; memory stays at this size whatever the volumes are.
constexpr qint64 kBlock = 128 << 10;
// What the kernel copies from file to file in one call; only kBlock of it passes through here.
constexpr qint64 kKernelStep = 1 << 20;
// How far the copy runs ahead before the stretch behind it is handed to the checksum.
constexpr qint64 kCheckStretch = 8 << 20;

// copied counts the bytes that reached the output; errorNumber holds errno for ReadFailed and
// WriteFailed.
struct CopyOutcome {
    enum Kind { Ok, ReadFailed, WriteFailed, ShortSource, Cancelled } kind = Ok;
    int errorNumber = 0;
    qint64 copied = 0;
};

// The checksum of bytes read back from a file, or why they could not be read.
struct ReadBack {
    quint32 crc = 0;
    CopyOutcome::Kind kind = CopyOutcome::Ok;
    int errorNumber = 0;
};

// Reads length bytes at absolute offsets starting at position, extending the crc it was given, and
// stops at the first short or failed read. A negative count is reported as ReadFailed with errno;
// a count that is too small is reported as ShortSource.
ReadBack readBack(int fd, off_t position, qint64 length, quint32 crc, char* buffer, qint64 bufferSize) {
    ReadBack result{crc};
    for (qint64 read = 0; read < length;) {
        const qint64 want = std::min(bufferSize, length - read);
        const ssize_t n = common::readAt(fd, buffer, size_t(want), position + read);
        if (n < want) {
            // The file shrank between the copy and the read-back: what was copied is unknown.
            result.kind = n < 0 ? CopyOutcome::ReadFailed : CopyOutcome::ShortSource;
            result.errorNumber = n < 0 ? errno : 0;
            return result;
        }
        result.crc = crc32Update(result.crc, buffer, n);
        read += n;
    }
    return result;
}

// Copies up to length bytes (all that is left when length < 0) from one descriptor to the
// other, checksumming them on the way.
class BlockCopier {
public:
    // Page-aligned: the kernel copies from a misaligned buffer at a fraction of the speed.
    explicit BlockCopier(bool checksum = true)
        : m_checksum(checksum), m_buffer(static_cast<char*>(std::aligned_alloc(4096, kBlock))) {}

    // The running crc is taken in and written back, so successive calls, such as one per volume,
    // form a single checksum. Progress is reported after each step that moved bytes.
    CopyOutcome copy(int in, int out, qint64 length, quint32& crc, const std::atomic_bool* cancel,
                     const std::function<void(qint64)>& copiedSoFar = {}) {
        CopyOutcome outcome;
        // Starts from the input's current offset, so a second call on the same descriptor carries
        // on where the previous one stopped.
        off_t position = ::lseek(in, 0, SEEK_CUR);
        // What the kernel copied is read back for the checksum on a second thread, a stretch
        // behind the copy, so the two run side by side.
        std::future<ReadBack> checking;
        // Bytes before unchecked are already in crc or in the pending read-back; bytes from
        // unchecked up to position have been copied but not yet checksummed.
        off_t unchecked = position;
        // Waits for the pending read-back and takes its crc as the running value. It returns
        // false, with outcome filled in, when the read-back failed, and true when nothing was
        // pending.
        const auto settle = [&]() {
            if (!checking.valid())
                return true;
            const ReadBack done = checking.get();
            crc = done.crc;
            if (done.kind == CopyOutcome::Ok)
                return true;
            outcome.kind = done.kind;
            outcome.errorNumber = done.errorNumber;
            return false;
        };
        // Only one read-back runs at a time: each starts from the crc the previous one ended with,
        // and all of them share m_buffer.
        const auto checkUpTo = [&](off_t end) {
            if (!settle())
                return false;
            if (end > unchecked) {
                // Where no thread can be had, the read-back runs when it is waited for. Part of
                // the job's own work, not a job of its own.
                checking = std::async(std::launch::async | std::launch::deferred, readBack, in, unchecked,
                                      qint64(end - unchecked), crc, m_buffer.get(), kBlock);
                unchecked = end;
            }
            return true;
        };

        // A negative length copies until the source ends.
        while (length < 0 || outcome.copied < length) {
            if (cancel && cancel->load()) {
                // The pending read-back is settled before returning, so it no longer uses the
                // buffer once the caller moves on.
                settle();
                outcome.kind = CopyOutcome::Cancelled;
                return outcome;
            }
            const qint64 step = m_kernelCopy ? kKernelStep : kBlock;
            // For example, 300 KiB copied through the buffer goes in steps of 128, 128 and 44 KiB.
            const qint64 want = length < 0 ? step : std::min(step, length - outcome.copied);
            // Once kernel copy has been switched off, it is not tried again, and -1 goes straight
            // to the buffered path.
            qint64 got = m_kernelCopy ? kernelCopy(in, out, want, outcome) : -1;
            // The kernel copy failed and outcome already says why.
            if (got == -2) {
                settle();
                return outcome;
            }
            if (got < 0) {
                // The buffer is the read-back's until it is done.
                if (m_checksum && (!checkUpTo(position) || !settle()))
                    return outcome;
                // The step may be the 1 MiB kernel step, so it is capped at the buffer's size. The
                // kernel-copied stretch before it was checksummed just above, so the crc still
                // follows file order.
                got = bufferCopy(in, out, std::min(want, kBlock), outcome);
                if (got < 0)
                    return outcome;
                if (m_checksum)
                    crc = crc32Update(crc, m_buffer.get(), got);
                // These bytes are already in crc, so no later read-back covers them again.
                unchecked = position + got;
            }
            // End of source: when a length was asked for, this means the source was short; when
            // the length was negative, it is the normal end.
            if (got == 0) {
                if (length >= 0)
                    outcome.kind = CopyOutcome::ShortSource;
                break;
            }
            position += got;
            outcome.copied += got;
            // Once 8 MiB of kernel-copied bytes are waiting, they are handed to a read-back. On
            // the buffered path the gap is always zero here.
            if (m_checksum && position - unchecked >= kCheckStretch && !checkUpTo(position))
                return outcome;
            if (copiedSoFar)
                copiedSoFar(outcome.copied);
        }
        // The last stretch is checksummed only after a clean copy, and settle then waits for it.
        if (m_checksum && outcome.kind == CopyOutcome::Ok)
            checkUpTo(position);
        settle();
        return outcome;
    }

private:
    // The kernel copies the block from file to file (one copy, no trip through this process).
    // -1 when the file systems cannot do this (then blocks go through the buffer from here
    // on), -2 on failure.
    qint64 kernelCopy(int in, int out, qint64 want, CopyOutcome& outcome) {
        qint64 copied = 0;
        while (copied < want) {
            // Null offsets make the kernel advance both descriptors' own offsets, as read and
            // write would.
            const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, size_t(want - copied), 0);
            if (n < 0) {
                const int e = errno;
                if (e == EINTR)
                    continue;
                // Falls back only when nothing was copied in this call. An error after some bytes
                // have moved is treated as a real failure, since those bytes are already written.
                if (copied == 0 && (e == EXDEV || e == ENOSYS || e == EINVAL || e == EOPNOTSUPP ||
                                    e == EBADF || e == ETXTBSY || e == EPERM)) {
                    m_kernelCopy = false;
                    return -1;
                }
                // Space, size limit, quota and read-only errors are blamed on the output; every
                // other error is blamed on the source.
                const bool writeSide = e == ENOSPC || e == EFBIG || e == EDQUOT || e == EROFS;
                outcome.kind = writeSide ? CopyOutcome::WriteFailed : CopyOutcome::ReadFailed;
                outcome.errorNumber = e;
                return -2;
            }
            // The source ended, so fewer than want bytes are returned.
            if (n == 0)
                break;
            copied += n;
        }
        return copied;
    }

    // Fills the buffer through short reads until want bytes are in or the source ends, then writes
    // them in one go. It returns 0 at the end of the source, and -1 with outcome set on failure.
    qint64 bufferCopy(int in, int out, qint64 want, CopyOutcome& outcome) {
        qint64 got = 0;
        while (got < want) {
            const qint64 n = common::readSome(in, m_buffer.get() + got, size_t(want - got));
            if (n < 0) {
                outcome.kind = CopyOutcome::ReadFailed;
                outcome.errorNumber = errno;
                return -1;
            }
            if (n == 0)
                break;
            got += n;
        }
        // writeAll returns an error number, zero meaning success; nothing is written when nothing
        // was read.
        if (const int reason = got > 0 ? common::writeAll(out, m_buffer.get(), size_t(got)) : 0) {
            outcome.kind = CopyOutcome::WriteFailed;
            outcome.errorNumber = reason;
            return -1;
        }
        return got;
    }

    // Once cleared, it stays cleared for the copier's life, so in a split every later volume also
    // goes through the buffer.
    bool m_kernelCopy = true;
    bool m_checksum = true;
    // aligned_alloc memory is released with std::free, not delete.
    struct Free {
        void operator()(char* p) const { std::free(p); }
    };
    std::unique_ptr<char, Free> m_buffer;
};

// The path is shown as the main window shows names, followed by CRLF and the reason.
QString failureText(const QString& path, const QString& reason) {
    return common::shownText(path) + QStringLiteral("\r\n") + reason;
}

QString crcHex(quint32 crc) {
    // For example, 0xABC becomes "00000ABC".
    return QStringLiteral("%1").arg(crc, 8, 16, QLatin1Char('0')).toUpper();
}

QString shrunkText(const QString& path) {
    return failureText(path, QStringLiteral("文件在读取过程中变短了,没有读到应有的字节数."));
}

} // namespace

QString volumePath(const QString& targetBase, int k) {
    // For example, base "a.iso" and k 7 give "a.iso.007". The width is a minimum, so k 1000 gives
    // "a.iso.1000".
    return targetBase + QLatin1Char('.') + QStringLiteral("%1").arg(k, 3, 10, QLatin1Char('0'));
}

namespace {

// Inside double quotes the command interpreter still expands "%" in a batch file.
QString scriptName(QString name) {
    // For example, "50%.txt" becomes "50%%.txt".
    return name.replace(QLatin1Char('%'), QStringLiteral("%%"));
}

} // namespace

QString joinScriptRefusal(const QString& sourceName) {
    // A double quote or any character below 0x20 cannot sit inside the script's quotes. When the
    // name has neither, the refusal is empty.
    const bool unquotable = std::any_of(sourceName.begin(), sourceName.end(),
                                        [](QChar c) { return c == QLatin1Char('"') || c.unicode() < 0x20; });
    if (!unquotable)
        return {};
    return QStringLiteral("文件名含有双引号或控制字符,Windows 的文件名中不能有这些字符,"
                          "写进组装文件会被当作命令执行,所以没有生成分卷组装文件(.BAT).");
}

namespace {

// A name kept in raw bytes (GBK from an older system, say) is written as those bytes, so
// the script and the checksum name the file that is on disk; other names take the code page.
QByteArray encodeName(const QString& name, const common::CodePage& codePage) {
    return common::holdsRawBytes(name) ? common::bytesFromName(name) : codePage.encode(name);
}

} // namespace

// For volumes "a.000" and "a.001" and source "a", the command is COPY/B "a.000"/B+"a.001"/B "a"/B.
// It follows two echo lines, and each line ends in CRLF.
QByteArray joinScript(const QStringList& volumeNames, const QString& sourceName,
                      const common::CodePage& codePage) {
    QByteArray command = codePage.encode(QStringLiteral("COPY/B "));
    for (qsizetype k = 0; k < volumeNames.size(); ++k) {
        command += '"' + encodeName(scriptName(volumeNames.at(k)), codePage) + '"';
        command += k + 1 < volumeNames.size() ? "/B+" : "/B";
    }
    command += " \"" + encodeName(scriptName(sourceName), codePage) + "\"/B";
    return codePage.encode(
               QStringLiteral("@echo Pathwick 文件分卷\r\n@echo 请稍等,正在重新组成文件......\r\n")) +
           command + "\r\n";
}

// Writes three CRLF-ended lines: filename, size in decimal and crc32 as eight uppercase hex
// digits. This is the form parseCrcFile reads.
QByteArray formatCrcFile(const CrcRecord& record, const common::CodePage& codePage) {
    return "filename=" + encodeName(record.fileName, codePage) +
           codePage.encode(QStringLiteral("\r\nsize=") + QString::number(record.size) +
                           QStringLiteral("\r\ncrc32=") + crcHex(record.crc) + QStringLiteral("\r\n"));
}

// Lines split on any run of CR and LF, and keys are matched without regard to case. Unknown keys
// are skipped, and a key that comes again overwrites its earlier value. A record needs a valid
// size and crc32; filename may stay empty.
std::optional<CrcRecord> parseCrcFile(const QByteArray& bytes, const common::CodePage& codePage) {
    CrcRecord record;
    bool haveSize = false;
    bool haveCrc = false;
    const QString text = codePage.decodeDocument(bytes);
    for (QString line : text.split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts)) {
        line = line.trimmed();
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Skips lines with no "=" or with nothing before it.
        if (eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed().toLower();
        const QString value = line.mid(eq + 1).trimmed();
        bool ok = false;
        if (key == QLatin1String("filename")) {
            record.fileName = value;
        } else if (key == QLatin1String("size")) {
            record.size = value.toLongLong(&ok);
            haveSize = ok && record.size >= 0;
        } else if (key == QLatin1String("crc32")) {
            record.crc = value.toUInt(&ok, 16);
            // More than eight hex digits is rejected even when the value fits.
            haveCrc = ok && value.size() <= 8;
        }
    }
    if (!haveSize || !haveCrc)
        return std::nullopt;
    return record;
}

// For example, "dir/a.iso.000" gives "dir/a.iso.crc". The name is rejected, and the result is
// empty, when it has no dot, starts with one, or has fewer than three digits or anything but
// digits after the last dot.
QString crcPathForFirstVolume(const QString& firstVolume) {
    // Read by hand: a regular expression matches no name that keeps raw bytes.
    const QFileInfo info(firstVolume);
    const QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QStringView number = QStringView(name).mid(dot + 1);
    if (dot < 1 || number.size() < 3 ||
        !std::all_of(number.begin(), number.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return {};
    return platform::joinPath(info.path(), name.left(dot) + QStringLiteral(".crc"));
}

quint32 crc32Of(const QByteArray& bytes) {
    return crc32Update(0, bytes.constData(), bytes.size());
}

SplitResult splitFile(const SplitParams& params, const std::function<void(const SplitProgress&)>& progress,
                      const std::atomic_bool* cancel) {
    SplitResult result;
    QString reason;
    qint64 length = 0;
    // Gives the descriptor and the source's length, or a reason when it cannot be opened.
    const int in = platform::openRegularDescriptor(params.source, &reason, &length);
    if (in < 0) {
        result.error = failureText(params.source, reason);
        return result;
    }
    // Closes the source on every return below.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closeIn{in};

    result.sourceSize = length;
    const qint64 size = params.volumeSize;
    // For example, a 100-byte source with a volume size of 100 or more is left whole.
    if (size <= 0 || size >= length) {
        result.status = SplitResult::VolumeNotSmaller;
        return result;
    }
    // Rounds up: 250 bytes in volumes of 100 make 2 + 1 = 3 volumes.
    const qint64 count = length / size + (length % size ? 1 : 0);
    result.volumeCount = count;
    if (count > kMaxVolumes) {
        result.status = SplitResult::TooManyVolumes;
        result.error =
            QStringLiteral("这个卷大小需要 %1 个分卷,最多只能生成 %2 个分卷.\r\n请设置更大的分卷大小.")
                .arg(count)
                .arg(kMaxVolumes);
        return result;
    }
    ::posix_fadvise(in, 0, 0, POSIX_FADV_SEQUENTIAL);

    const QString sourceName = QFileInfo(params.source).fileName();
    const QString base = platform::joinPath(params.saveFolder, sourceName);
    QStringList volumeNames;
    // One copier and one crc serve all volumes. The copy carries on from the source's offset, so
    // crc covers the whole source, not each volume.
    BlockCopier copier;
    quint32 crc = 0;
    history::CommandRecord undoRecord(QStringLiteral("文件分割"));
    for (int k = 0; k < count; ++k) {
        const QString path = volumePath(base, k);
        // For the example above, the last volume holds 250 - 2 * 100 = 50 bytes.
        const qint64 bytes = k + 1 < count ? size : length - (count - 1) * size;
        history::MadeStep made(undoRecord, path, params.source);
        common::AtomicFileWriter out(path);
        if (!out.open()) {
            result.error = failureText(path, out.errorString());
            return result;
        }
        // Exactly bytes are asked for, so a source that ends early comes back as ShortSource.
        const CopyOutcome copied = copier.copy(in, out.fd(), bytes, crc, cancel);
        switch (copied.kind) {
        case CopyOutcome::Ok:
            break;
        case CopyOutcome::Cancelled:
            result.status = SplitResult::Cancelled;
            return result;
        case CopyOutcome::ReadFailed:
            result.error = failureText(params.source, platform::systemErrorText(copied.errorNumber));
            return result;
        case CopyOutcome::ShortSource:
            result.error = shrunkText(params.source);
            return result;
        case CopyOutcome::WriteFailed:
            result.error = failureText(path, platform::systemErrorText(copied.errorNumber));
            return result;
        }
        if (!out.commit()) {
            result.error = failureText(path, out.errorString());
            return result;
        }
        // The volume counts as made only after a successful commit.
        made.done();
        volumeNames << QFileInfo(path).fileName();
        result.volumesWritten = k + 1;
        if (progress)
            progress({k + 1, int(count), path});
    }
    // A source that grew while it was cut would rejoin to something else than was checksummed.
    char probe = 0;
    // After the last volume the offset stands at the length measured when the file was opened, so
    // any further byte means the file grew.
    if (common::readSome(in, &probe, 1) != 0) {
        result.error = failureText(params.source, QStringLiteral("文件在分卷过程中被改变了."));
        return result;
    }
    result.crc = crc;

    // The volumes and the checksum serve the join tool whatever the name holds.
    result.scriptRefusal = joinScriptRefusal(sourceName);
    // A refused name skips only the script; the checksum record is still written.
    if (result.scriptRefusal.isEmpty()) {
        result.scriptPath = base + QStringLiteral(".BAT");
        history::MadeStep made(undoRecord, result.scriptPath);
        common::AtomicFileWriter script(result.scriptPath);
        if (!script.open() || !script.write(joinScript(volumeNames, sourceName, params.codePage)) ||
            !script.commit()) {
            result.error = failureText(result.scriptPath, script.errorString());
            // A failed script leaves no script path in the result.
            result.scriptPath.clear();
            return result;
        }
        made.done();
    }
    result.crcPath = base + QStringLiteral(".crc");
    history::MadeStep madeCheck(undoRecord, result.crcPath);
    common::AtomicFileWriter check(result.crcPath);
    // The record holds the source's name, its full length and the crc of all volumes together.
    if (!check.open() || !check.write(formatCrcFile({sourceName, length, crc}, params.codePage)) ||
        !check.commit()) {
        result.error = failureText(result.crcPath, check.errorString());
        result.crcPath.clear();
        return result;
    }
    madeCheck.done();
    result.status = SplitResult::Done;
    return result;
}

// Builds only the text of the command. For example, "a.000" and "a.001" into "a" give Copy /b
// "a.000" + "a.001" "a".
QString joinCommandLine(const QStringList& sources, const QString& target) {
    QString line = QStringLiteral("Copy /b ");
    for (qsizetype k = 0; k < sources.size(); ++k) {
        line += QLatin1Char('"') + sources.at(k) + QLatin1Char('"');
        if (k + 1 < sources.size())
            line += QStringLiteral(" + ");
    }
    return line + QStringLiteral(" \"") + target + QLatin1Char('"');
}

JoinResult joinFiles(const JoinParams& params, const std::function<void(const JoinProgress&)>& progress,
                     const std::atomic_bool* cancel) {
    JoinResult result;
    qint64 total = 0;
    for (const QString& source : params.sources) {
        // Sources whose facts cannot be read add nothing, so total serves progress only and can
        // fall short of the bytes copied.
        if (const std::optional<platform::EntryFacts> facts =
                platform::entryFacts(source, platform::FollowLinks::Yes))
            total += facts->size;
    }

    history::CommandRecord undoRecord(QStringLiteral("文件合并"));
    // value(0) gives an empty path when there are no sources.
    history::MadeStep made(undoRecord, params.target, params.sources.value(0));
    common::AtomicFileWriter out(params.target);
    if (!out.open()) {
        result.failedPath = params.target;
        result.error = out.errorString();
        return result;
    }
    // Without a checksum file to compare with, the kernel copies alone, as cat would.
    BlockCopier copier(!params.crcFile.isEmpty());
    quint32 crc = 0;
    qint64 done = 0;
    for (int index = 0; index < params.sources.size(); ++index) {
        const QString& source = params.sources.at(index);
        QString reason;
        const int in = platform::openRegularDescriptor(source, &reason);
        if (in < 0) {
            result.failedPath = source;
            result.error = reason;
            return result;
        }
        ::posix_fadvise(in, 0, 0, POSIX_FADV_SEQUENTIAL);
        // Progress is cumulative over all sources, so each source's counts are offset by what came
        // before it.
        const qint64 before = done;
        // A negative length copies each source to its end.
        const CopyOutcome copied = copier.copy(in, out.fd(), -1, crc, cancel, [&](qint64 n) {
            done = before + n;
            if (progress)
                progress({index, source, done, total});
        });
        ::close(in);
        switch (copied.kind) {
        case CopyOutcome::Ok:
        case CopyOutcome::ShortSource:
            break;
        case CopyOutcome::Cancelled:
            result.status = JoinResult::Cancelled;
            return result;
        case CopyOutcome::ReadFailed:
            result.failedPath = source;
            result.error = platform::systemErrorText(copied.errorNumber);
            return result;
        case CopyOutcome::WriteFailed:
            result.failedPath = params.target;
            result.error = platform::systemErrorText(copied.errorNumber);
            return result;
        }
        // Taken from the outcome, so done is right even when no progress callback ran for the last
        // step.
        done = before + copied.copied;
        if (progress)
            progress({index, source, done, total});
    }
    result.size = done;
    result.crc = crc;

    if (!params.crcFile.isEmpty()) {
        // Reads at most 64 KiB of the checksum file.
        const platform::BoundedRead read = platform::readRegularFile(params.crcFile, 64 * 1024);
        std::optional<CrcRecord> record;
        if (read.ok)
            record = parseCrcFile(read.bytes, params.codePage);
        // A checksum file that is unreadable or unrecognised does not fail the join; it only adds
        // a note, and checked stays false.
        if (!record) {
            result.note =
                QStringLiteral("校验文件 %1 无法识别,没有校验.").arg(common::shownText(params.crcFile));
        } else {
            result.checked = true;
            // Both the size and the crc have to match. A mismatch returns before the commit, so
            // the target is not committed.
            if (record->size != done || record->crc != crc) {
                result.status = JoinResult::Mismatch;
                result.failedPath = params.crcFile;
                result.error =
                    QStringLiteral("合并结果为 %1 字节,CRC32 %2;校验文件记录的是 %3 字节,CRC32 %4.")
                        .arg(done)
                        .arg(crcHex(crc))
                        .arg(record->size)
                        .arg(crcHex(record->crc));
                return result;
            }
        }
    }
    // The commit comes last, after any check has passed.
    if (!out.commit()) {
        result.failedPath = params.target;
        result.error = out.errorString();
        return result;
    }
    made.done();
    result.status = JoinResult::Done;
    return result;
}

} // namespace pw::tools
