/*
 * Splits a file into numbered volumes and joins volumes back into one file, streaming each through
 * a single BlockCopier so memory use does not grow with file size. splitFile cuts the source into
 * volumes and then writes a batch script that rejoins them with COPY/B, plus a .crc text file
 * holding the source's name, size and CRC32. joinFiles concatenates the sources into the target
 * and, when a .crc file is given, compares the joined size and CRC32 with it before committing.
 * The CRC is carried across blocks and volumes, so it covers the whole stream and matches crc32Of
 * over the same bytes. Each output goes through a ReplacingFile that is only committed after its
 * data is complete.
 */
#include "filevolumes.h"

#include "core/platform/filesystem.h"
#include "replacingfile.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <fcntl.h>
#include <future>
#include <memory>
#include <unistd.h>
#include <zlib.h>

namespace pw::tools {

namespace {

// Two blocks in flight: one being checksummed while the same one is written, the next
// read meanwhile. Memory stays at this size whatever the volumes are.
constexpr qint64 kBlock = 4 << 20;

QString joinFolder(const QString& folder, const QString& name) {
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

// zlib's crc32 takes a uInt length, so the data is fed in pieces of at most 1 GiB. The running
// value is passed back in, so the result equals one CRC over all the bytes.
quint32 crcUpdate(quint32 crc, const char* data, qint64 size) {
    uLong value = crc;
    while (size > 0) {
        const uInt piece = static_cast<uInt>(std::min<qint64>(size, 1 << 30));
        value = ::crc32(value, reinterpret_cast<const Bytef*>(data), piece);
        data += piece;
        size -= piece;
    }
    return static_cast<quint32>(value);
}

// copied counts only bytes that were both read and written. errorNumber is set only for ReadFailed
// and WriteFailed.
struct CopyOutcome {
    enum Kind { Ok, ReadFailed, WriteFailed, ShortSource, Cancelled } kind = Ok;
    int errorNumber = 0;
    qint64 copied = 0;
};

// Copies up to length bytes (all that is left when length < 0) from one descriptor to the
// other, checksumming them on a second core while they are written.
class BlockCopier {
public:
    BlockCopier() : m_buffer(new char[kBlock]) {}

    // With length >= 0, a source that runs out early gives ShortSource. With length < 0, copying
    // stops at the first read that returns nothing, and the result is Ok. crc is updated in place,
    // so calls made one after another continue a single checksum.
    CopyOutcome copy(int in, int out, qint64 length, quint32& crc, const std::atomic_bool* cancel,
                     const std::function<void(qint64)>& copiedSoFar = {}) {
        CopyOutcome outcome;
        // Cancel is polled once per block, so a cancel takes effect within one block of at most 4
        // MiB.
        while (length < 0 || outcome.copied < length) {
            if (cancel && cancel->load()) {
                outcome.kind = CopyOutcome::Cancelled;
                return outcome;
            }
            const qint64 want = length < 0 ? kBlock : std::min(kBlock, length - outcome.copied);
            qint64 got = 0;
            // Keeps reading until the block is full or the source reports end. Partial reads from
            // pipes or slow file systems are merged into one block.
            while (got < want) {
                const qint64 n = readSome(in, m_buffer.get() + got, want - got);
                if (n < 0) {
                    outcome.kind = CopyOutcome::ReadFailed;
                    outcome.errorNumber = errno;
                    return outcome;
                }
                if (n == 0)
                    break;
                got += n;
            }
            if (got == 0) {
                if (length >= 0)
                    outcome.kind = CopyOutcome::ShortSource;
                return outcome;
            }
            const char* data = m_buffer.get();
            const quint32 before = crc;
            // The checksum thread and writeAll only read m_buffer. sum.get() below must finish
            // before the next readSome overwrites the buffer.
            auto sum =
                std::async(std::launch::async, [before, data, got] { return crcUpdate(before, data, got); });
            const bool written = writeAll(out, data, got);
            // errno is saved before waiting on the checksum, so the error reported is the one from
            // writeAll.
            const int writeError = errno;
            crc = sum.get();
            if (!written) {
                outcome.kind = CopyOutcome::WriteFailed;
                outcome.errorNumber = writeError;
                return outcome;
            }
            outcome.copied += got;
            if (copiedSoFar)
                copiedSoFar(outcome.copied);
            // With a fixed length, a short block just loops as well; the next read then returns 0
            // and gives ShortSource.
            if (got < want && length < 0)
                continue; // a short read is not the end; the next read says so
        }
        return outcome;
    }

private:
    std::unique_ptr<char[]> m_buffer;
};

// The path and the reason go on separate lines, joined with CRLF.
QString failureText(const QString& path, const QString& reason) {
    return path + QStringLiteral("\r\n") + reason;
}

// Eight uppercase hex digits with leading zeros, e.g. 0x1a2b becomes "00001A2B". parseCrcFile
// accepts this form.
QString crcHex(quint32 crc) {
    return QStringLiteral("%1").arg(crc, 8, 16, QLatin1Char('0')).toUpper();
}

QString shrunkText(const QString& path) {
    return failureText(path, QStringLiteral("文件在读取过程中变短了,没有读到应有的字节数."));
}

} // namespace

// A three-digit, zero-padded suffix: ("a.bin", 7) gives "a.bin.007". crcPathForFirstVolume expects
// at least three digits.
QString volumePath(const QString& targetBase, int k) {
    return targetBase + QLatin1Char('.') + QStringLiteral("%1").arg(k, 3, 10, QLatin1Char('0'));
}

// For volumes "a.000" and "a.001" and source "a", the command is: COPY/B "a.000"/B+"a.001"/B
// "a"/B. The whole text is encoded in the chosen code page.
QByteArray joinScript(const QStringList& volumeNames, const QString& sourceName,
                      const common::CodePage& codePage) {
    QString command = QStringLiteral("COPY/B ");
    for (qsizetype k = 0; k < volumeNames.size(); ++k) {
        command += QLatin1Char('"') + volumeNames.at(k) + QLatin1Char('"');
        command += k + 1 < volumeNames.size() ? QStringLiteral("/B+") : QStringLiteral("/B");
    }
    command += QStringLiteral(" \"") + sourceName + QStringLiteral("\"/B");
    const QString text =
        QStringLiteral("@echo Pathwick 文件分卷\r\n@echo 请稍等,正在重新组成文件......\r\n") + command +
        QStringLiteral("\r\n");
    return codePage.encode(text);
}

QByteArray formatCrcFile(const CrcRecord& record, const common::CodePage& codePage) {
    return codePage.encode(QStringLiteral("filename=") + record.fileName + QStringLiteral("\r\nsize=") +
                           QString::number(record.size) + QStringLiteral("\r\ncrc32=") + crcHex(record.crc) +
                           QStringLiteral("\r\n"));
}

// Keys are matched without regard to case and may come in any order. For a repeated key, the last
// occurrence wins. Lines with no '=' or nothing before it are skipped. A record needs a valid size
// and crc32; the file name is optional and may be empty.
std::optional<CrcRecord> parseCrcFile(const QByteArray& bytes, const common::CodePage& codePage) {
    CrcRecord record;
    bool haveSize = false;
    bool haveCrc = false;
    const QString text = codePage.decodeDocument(bytes);
    for (QString line : text.split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts)) {
        line = line.trimmed();
        const qsizetype eq = line.indexOf(QLatin1Char('='));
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
            // More than eight hex digits is refused even if the value would fit after leading
            // zeros.
            haveCrc = ok && value.size() <= 8;
        }
    }
    if (!haveSize || !haveCrc)
        return std::nullopt;
    return record;
}

QString crcPathForFirstVolume(const QString& firstVolume) {
    // The greedy first group takes everything before the final dot: "movie.mkv.000" gives
    // "movie.mkv.crc" in the same folder. Names ending in fewer than three digits give an empty
    // string.
    static const QRegularExpression number(QStringLiteral("^(.+)\\.[0-9]{3,}$"));
    const QFileInfo info(firstVolume);
    const QRegularExpressionMatch match = number.match(info.fileName());
    if (!match.hasMatch())
        return {};
    return joinFolder(info.path(), match.captured(1) + QStringLiteral(".crc"));
}

// Starts from 0, the same seed splitFile and joinFiles use, so the values can be compared.
quint32 crc32Of(const QByteArray& bytes) {
    return crcUpdate(0, bytes.constData(), bytes.size());
}

SplitResult splitFile(const SplitParams& params, const std::function<void(const SplitProgress&)>& progress,
                      const std::atomic_bool* cancel) {
    SplitResult result;
    QString reason;
    qint64 length = 0;
    // Returns a descriptor and fills length. On failure it fills reason instead.
    const int in = openRegularFile(params.source, &reason, &length);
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
    // A volume as large as the whole file would produce a single copy of it, so this case is
    // reported instead of being split.
    if (size <= 0 || size >= length) {
        result.status = SplitResult::VolumeNotSmaller;
        return result;
    }
    // Rounds up: a 10 MiB source with 4 MiB volumes gives 3 volumes.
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
    const QString base = joinFolder(params.saveFolder, sourceName);
    QStringList volumeNames;
    BlockCopier copier;
    quint32 crc = 0;
    for (int k = 0; k < count; ++k) {
        const QString path = volumePath(base, k);
        // Every volume but the last is full size. In the example above the last one is 10 − 2×4 =
        // 2 MiB.
        const qint64 bytes = k + 1 < count ? size : length - (count - 1) * size;
        ReplacingFile out;
        if (!out.open(path)) {
            result.error = failureText(path, out.errorString());
            return result;
        }
        // crc is not reset between volumes, so it ends up covering the whole source in order.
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
        // A volume is committed only after all its bytes have been copied.
        if (!out.commit()) {
            result.error = failureText(path, out.errorString());
            return result;
        }
        volumeNames << QFileInfo(path).fileName();
        result.volumesWritten = k + 1;
        if (progress)
            progress({k + 1, int(count), path});
    }
    // A source that grew while it was cut would rejoin to something else than was checksummed.
    char probe = 0;
    // Exactly length bytes have been read, so any further byte means the source grew after it was
    // measured.
    if (readSome(in, &probe, 1) != 0) {
        result.error = failureText(params.source, QStringLiteral("文件在分卷过程中被改变了."));
        return result;
    }
    result.crc = crc;

    result.scriptPath = base + QStringLiteral(".BAT");
    ReplacingFile script;
    // The script and the .crc file are written only after every volume has been written. On
    // failure the path is cleared, so no unwritten file is reported.
    if (!script.open(result.scriptPath) ||
        !script.write(joinScript(volumeNames, sourceName, params.codePage)) || !script.commit()) {
        result.error = failureText(result.scriptPath, script.errorString());
        result.scriptPath.clear();
        return result;
    }
    result.crcPath = base + QStringLiteral(".crc");
    ReplacingFile check;
    if (!check.open(result.crcPath) ||
        !check.write(formatCrcFile({sourceName, length, crc}, params.codePage)) || !check.commit()) {
        result.error = failureText(result.crcPath, check.errorString());
        result.crcPath.clear();
        return result;
    }
    result.status = SplitResult::Done;
    return result;
}

// For sources a, b and target c, the result is: Copy /b "a" + "b" "c".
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
    // Only used for progress. A size that cannot be read counts as 0, so total can be below the
    // bytes actually copied.
    for (const QString& source : params.sources)
        total += std::max<qint64>(0, QFileInfo(source).size());

    ReplacingFile out;
    if (!out.open(params.target)) {
        result.failedPath = params.target;
        result.error = out.errorString();
        return result;
    }
    BlockCopier copier;
    quint32 crc = 0;
    qint64 done = 0;
    for (int index = 0; index < params.sources.size(); ++index) {
        const QString& source = params.sources.at(index);
        QString reason;
        const int in = openRegularFile(source, &reason);
        if (in < 0) {
            result.failedPath = source;
            result.error = reason;
            return result;
        }
        ::posix_fadvise(in, 0, 0, POSIX_FADV_SEQUENTIAL);
        const qint64 before = done;
        // With length −1, each source is read until it ends. done is recomputed from the size this
        // source had before, so progress keeps rising across sources.
        const CopyOutcome copied = copier.copy(in, out.fd(), -1, crc, cancel, [&](qint64 n) {
            done = before + n;
            if (progress)
                progress({index, source, done, total});
        });
        ::close(in);
        switch (copied.kind) {
        case CopyOutcome::Ok:
        // ShortSource only happens with a fixed length, so it does not occur here.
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
        // Setting done again also covers an empty source, where the callback never runs.
        done = before + copied.copied;
        if (progress)
            progress({index, source, done, total});
    }
    result.size = done;
    result.crc = crc;

    // The check runs before out.commit(), and a mismatch returns without committing. An unreadable
    // or unrecognized .crc file only adds a note, and the join still commits.
    if (!params.crcFile.isEmpty()) {
        QFile file(params.crcFile);
        std::optional<CrcRecord> record;
        if (file.open(QIODevice::ReadOnly))
            record = parseCrcFile(file.read(64 * 1024), params.codePage);
        if (!record) {
            result.note = QStringLiteral("校验文件 %1 无法识别,没有校验.").arg(params.crcFile);
        } else {
            result.checked = true;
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
    if (!out.commit()) {
        result.failedPath = params.target;
        result.error = out.errorString();
        return result;
    }
    result.status = JoinResult::Done;
    return result;
}

} // namespace pw::tools
