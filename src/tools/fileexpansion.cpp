/*
 * Expands a single compressed file (SZDD, KWAJ, or a cabinet holding one file) into a chosen
 * target through libmspack. expandFile checks the source and target, reads eight bytes to pick the
 * kind, and opens an atomic writer on the target. It hands the writer's descriptor to extractInto,
 * normally run in a forked child through runInChildProcess, so a crash or a kill there ends only
 * the child. extractInto drives libmspack through the IoSystem callbacks, which record errno, cap
 * output at the promised length and count the bytes written. The outcome comes back as a plain
 * Extraction, resultOf turns it into a message, and only a success is committed through the undo
 * history.
 */
#include "tools/fileexpansion.h"

#include "common/atomicfile.h"
#include "common/fileio.h"
#include "common/filenames.h"
#include "core/platform/entryfacts.h"
#include "core/platform/filesystem.h"
#include "history/undohistory.h"

#include <QByteArray>
#include <QFileInfo>

#include <mspack.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pw::tools {

namespace {

// The largest length accepted is 2147483647 bytes, which the 2 GB message refers to.
constexpr qint64 kLargestFile = std::numeric_limits<qint32>::max();

// The I/O that libmspack is given: plain stdio, but it remembers the system's reason for a
// failure, refuses to read anything but a regular file (a FIFO would block for ever), writes
// only into the safe writer's hidden file, and stops writing at the length the header
// promised, so a damaged stream cannot fill the disk.
struct IoSystem {
    // This must stay the first member: ownerOf casts the mspack_system pointer that libmspack
    // passes back into the IoSystem containing it.
    mspack_system base{};
    // The writer's descriptor. Each open for writing duplicates it, so closing the stream never
    // closes the writer's own descriptor.
    int outputFd = -1;
    int lastErrno = 0;
    // Set from the header's length before extraction; until then it is the largest file size.
    qint64 writeLimit = kLargestFile;
    bool limitHit = false;
    // Bytes written since the output was last opened.
    qint64 written = 0;
};

struct IoFile {
    FILE* stream = nullptr;
    IoSystem* owner = nullptr;
    // Only an output file counts toward written and the limit.
    bool output = false;
};

IoSystem* ownerOf(mspack_system* self) {
    return reinterpret_cast<IoSystem*>(self);
}

mspack_file* ioOpen(mspack_system* self, const char* filename, int mode) {
    IoSystem* system = ownerOf(self);
    FILE* stream = nullptr;
    if (mode == MSPACK_SYS_OPEN_READ) {
        // A FIFO or a device under the name would block the unpacking for ever.
        const int fd = common::openRegularFileBytes(filename, O_RDONLY);
        if (fd < 0) {
            system->lastErrno = errno;
            return nullptr;
        }
        stream = ::fdopen(fd, "rb");
        if (!stream) {
            system->lastErrno = errno;
            ::close(fd);
            return nullptr;
        }
    } else if (mode == MSPACK_SYS_OPEN_WRITE) {
        // The output starts again from the beginning of the hidden file at every open.
        const int fd = system->outputFd >= 0 ? ::fcntl(system->outputFd, F_DUPFD_CLOEXEC, 0) : -1;
        if (fd < 0 || ::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) < 0) {
            // With no writer descriptor at all, the failure is recorded as EBADF.
            system->lastErrno = system->outputFd < 0 ? EBADF : errno;
            if (fd >= 0)
                ::close(fd);
            return nullptr;
        }
        stream = ::fdopen(fd, "wb");
        if (!stream) {
            system->lastErrno = errno;
            ::close(fd);
            return nullptr;
        }
        // Reset together with the truncation, so the limit and the length check count only the
        // current pass.
        system->written = 0;
    } else {
        system->lastErrno = EINVAL;
        return nullptr;
    }
    // The stream is fully buffered with 1 MiB. A write error can therefore first appear at fclose,
    // which ioClose records.
    std::setvbuf(stream, nullptr, _IOFBF, 1 << 20);
    auto* file = new IoFile{stream, system, mode == MSPACK_SYS_OPEN_WRITE};
    return reinterpret_cast<mspack_file*>(file);
}

void ioClose(mspack_file* handle) {
    auto* file = reinterpret_cast<IoFile*>(handle);
    if (!file)
        return;
    // Only an output close error is kept, and only when no earlier error was recorded, so the
    // first cause wins.
    if (std::fclose(file->stream) != 0 && file->output && file->owner->lastErrno == 0)
        file->owner->lastErrno = errno;
    delete file;
}

int ioRead(mspack_file* handle, void* buffer, int bytes) {
    auto* file = reinterpret_cast<IoFile*>(handle);
    if (bytes <= 0)
        return 0;
    const size_t got = std::fread(buffer, 1, static_cast<size_t>(bytes), file->stream);
    // A short read at end of file returns what was read. It returns -1 only when nothing came and
    // the stream reports an error.
    if (got == 0 && std::ferror(file->stream)) {
        file->owner->lastErrno = errno;
        return -1;
    }
    return static_cast<int>(got);
}

int ioWrite(mspack_file* handle, void* buffer, int bytes) {
    auto* file = reinterpret_cast<IoFile*>(handle);
    IoSystem* system = file->owner;
    if (bytes < 0)
        return -1;
    // The limit is checked before writing, so the output never passes it. With a limit of 100 and
    // 90 bytes written, a 20-byte write is refused whole and sets limitHit.
    if (file->output && system->written + bytes > system->writeLimit) {
        system->limitHit = true;
        return -1;
    }
    const size_t put = std::fwrite(buffer, 1, static_cast<size_t>(bytes), file->stream);
    // A partial fwrite counts as a failure; errno is kept for the message.
    if (put != static_cast<size_t>(bytes)) {
        system->lastErrno = errno;
        return -1;
    }
    if (file->output)
        system->written += bytes;
    return bytes;
}

int ioSeek(mspack_file* handle, off_t offset, int mode) {
    auto* file = reinterpret_cast<IoFile*>(handle);
    // Any mode other than start or current is taken as relative to the end.
    const int whence = mode == MSPACK_SYS_SEEK_START ? SEEK_SET
                       : mode == MSPACK_SYS_SEEK_CUR ? SEEK_CUR
                                                     : SEEK_END;
    if (::fseeko(file->stream, offset, whence) != 0) {
        file->owner->lastErrno = errno;
        return -1;
    }
    return 0;
}

off_t ioTell(mspack_file* handle) {
    // ftello's -1 on failure is passed on unchanged.
    return ::ftello(reinterpret_cast<IoFile*>(handle)->stream);
}

// libmspack's diagnostic messages are dropped.
void ioMessage(mspack_file*, const char*, ...) {}

// Zeroed: libmspack frees fields of a header it could not read (a KWAJ file cut inside its
// header), trusting them to be null.
void* ioAlloc(mspack_system*, size_t bytes) {
    return std::calloc(1, bytes);
}

void ioFree(void* pointer) {
    std::free(pointer);
}

void ioCopy(void* source, void* target, size_t bytes) {
    // libmspack gives the source before the target, while memmove takes the target first. memmove
    // also allows the two areas to overlap.
    std::memmove(target, source, bytes);
}

void initialise(IoSystem& system) {
    // Every callback is filled in before the structure is handed to a decompressor.
    system.base.open = ioOpen;
    system.base.close = ioClose;
    system.base.read = ioRead;
    system.base.write = ioWrite;
    system.base.seek = ioSeek;
    system.base.tell = ioTell;
    system.base.message = ioMessage;
    system.base.alloc = ioAlloc;
    system.base.free = ioFree;
    system.base.copy = ioCopy;
}

ExpandResult failure(const QString& reason) {
    return {false, reason};
}

QString damaged() {
    return QStringLiteral("压缩数据已损坏或不完整");
}

// What the decompressor came to, in plain data: it is found in a child process and sent
// back through a pipe.
struct Extraction {
    // The struct travels through the pipe byte for byte, so it holds only plain values: no
    // pointers and no Qt types.
    enum Status { Ok, Failed, TooLarge, NoFiles, ManyFiles, Short, NoMemory } status = Failed;
    int code = MSPACK_ERR_OK; // libmspack's error for Failed
    int lastErrno = 0;
    bool limitHit = false;
};

ExpandResult resultOf(const Extraction& extraction) {
    // A write refused at the limit is reported as damage before the status is looked at, since the
    // status it caused is only a write error.
    if (extraction.limitHit)
        return failure(damaged());
    switch (extraction.status) {
    case Extraction::Ok:
        return {true, {}};
    case Extraction::TooLarge:
        return failure(QStringLiteral("展开后的文件超过 2 GB"));
    case Extraction::NoFiles:
        return failure(QStringLiteral("压缩包里没有文件"));
    case Extraction::ManyFiles:
        return failure(QStringLiteral("压缩包里有多个文件，只能展开单个文件的压缩包"));
    case Extraction::NoMemory:
        return failure(platform::systemErrorText(ENOMEM));
    case Extraction::Short:
        return failure(damaged());
    // Failed falls through to the libmspack code below.
    case Extraction::Failed:
        break;
    }
    switch (extraction.code) {
    case MSPACK_ERR_OPEN:
    case MSPACK_ERR_READ:
    case MSPACK_ERR_SEEK:
    case MSPACK_ERR_WRITE:
        // For I/O errors the system's reason comes first. Without one, a write error and the other
        // errors get different texts.
        if (extraction.lastErrno != 0)
            return failure(platform::systemErrorText(extraction.lastErrno));
        return failure(extraction.code == MSPACK_ERR_WRITE ? QStringLiteral("无法写入展开的文件")
                                                           : damaged());
    case MSPACK_ERR_SIGNATURE:
        return failure(QStringLiteral("这不是可以展开的压缩文件"));
    case MSPACK_ERR_NOMEMORY:
        return failure(platform::systemErrorText(ENOMEM));
    default:
        return failure(damaged());
    }
}

Extraction finished(Extraction::Status status, int code, const IoSystem& system) {
    Extraction e;
    e.status = status;
    e.code = code;
    // Both values come from the I/O layer, so resultOf can still see them after the child has
    // gone.
    e.lastErrno = system.lastErrno;
    e.limitHit = system.limitHit;
    return e;
}

// Checks how an extraction ended: its code, then whether it wrote exactly the promised length.
Extraction checked(int code, qint64 expected, const IoSystem& system) {
    if (code != MSPACK_ERR_OK)
        return finished(Extraction::Failed, code, system);
    // An expected value of -1 skips the length check. Otherwise the bytes written must match
    // exactly, so a stream that ends early reports Short.
    if (expected >= 0 && system.written != expected)
        return finished(Extraction::Short, code, system);
    return finished(Extraction::Ok, code, system);
}

// Runs the decompressor of the source's kind, writing into the open output. Runs in the
// child process: plain C calls only, nothing of Qt.
Extraction extractInto(CompressedKind kind, const char* source, int outputFd) {
    IoSystem system;
    initialise(system);
    system.outputFd = outputFd;
    // libmspack names the output only to hand the name back to ioOpen.
    const char* scratch = "output";
    switch (kind) {
    case CompressedKind::Szdd: {
        msszdd_decompressor* d = mspack_create_szdd_decompressor(&system.base);
        // With no decompressor there was no memory for one.
        if (!d)
            return finished(Extraction::NoMemory, 0, system);
        Extraction result;
        if (msszddd_header* header = d->open(d, source)) {
            // A negative or oversized length from the header is refused before any output is
            // written.
            if (header->length < 0 || header->length > kLargestFile) {
                result = finished(Extraction::TooLarge, 0, system);
            } else {
                // The promised length becomes the cap, so a stream longer than its header cannot
                // write past it.
                system.writeLimit = header->length;
                result = checked(d->extract(d, header, scratch), header->length, system);
            }
            // The header is closed before the decompressor that opened it is destroyed.
            d->close(d, header);
        } else {
            result = finished(Extraction::Failed, d->last_error(d), system);
        }
        mspack_destroy_szdd_decompressor(d);
        return result;
    }
    case CompressedKind::Kwaj: {
        mskwaj_decompressor* d = mspack_create_kwaj_decompressor(&system.base);
        if (!d)
            return finished(Extraction::NoMemory, 0, system);
        Extraction result;
        if (mskwajd_header* header = d->open(d, source)) {
            // A KWAJ header need not carry a length. Without one, the cap is the largest file and
            // the written bytes are not compared.
            const bool hasLength = (header->headers & MSKWAJ_HDR_HASLENGTH) != 0;
            if (hasLength && (header->length < 0 || header->length > kLargestFile)) {
                result = finished(Extraction::TooLarge, 0, system);
            } else {
                system.writeLimit = hasLength ? header->length : kLargestFile;
                result = checked(d->extract(d, header, scratch), hasLength ? header->length : -1, system);
            }
            d->close(d, header);
        } else {
            result = finished(Extraction::Failed, d->last_error(d), system);
        }
        mspack_destroy_kwaj_decompressor(d);
        return result;
    }
    case CompressedKind::Cabinet: {
        mscab_decompressor* d = mspack_create_cab_decompressor(&system.base);
        if (!d)
            return finished(Extraction::NoMemory, 0, system);
        // Larger blocks through the decompressor: fewer calls per megabyte.
        d->set_param(d, MSCABD_PARAM_DECOMPBUF, 1 << 16);
        Extraction result;
        if (mscabd_cabinet* cabinet = d->open(d, source)) {
            int count = 0;
            // Counting stops at two, which is enough to tell none, one and several apart without
            // walking a long list.
            for (mscabd_file* file = cabinet->files; file && count < 2; file = file->next)
                ++count;
            if (count == 0) {
                result = finished(Extraction::NoFiles, 0, system);
            } else if (count > 1) {
                result = finished(Extraction::ManyFiles, 0, system);
            } else {
                mscabd_file* file = cabinet->files;
                system.writeLimit = file->length;
                // The file's length serves as both the cap and the expected size.
                result = checked(d->extract(d, file, scratch), qint64(file->length), system);
            }
            d->close(d, cabinet);
        } else {
            result = finished(Extraction::Failed, d->last_error(d), system);
        }
        mspack_destroy_cab_decompressor(d);
        return result;
    }
    case CompressedKind::Unknown:
        break;
    }
    // An unknown kind is reported as a signature error, which resultOf turns into the
    // not-a-compressed-file message.
    return finished(Extraction::Failed, MSPACK_ERR_SIGNATURE, system);
}

} // namespace

CompressedKind compressedKindOf(const QByteArray& head) {
    // Two SZDD signature forms are accepted. Only the start of head is compared, so a head shorter
    // than a signature never matches.
    if (head.startsWith(QByteArrayLiteral("SZDD\x88\xF0\x27\x33")) ||
        head.startsWith(QByteArrayLiteral("SZ \x88\xF0\x27\x33\xD1")))
        return CompressedKind::Szdd;
    if (head.startsWith(QByteArrayLiteral("KWAJ\x88\xF0\x27\xD1")))
        return CompressedKind::Kwaj;
    if (head.startsWith(QByteArrayLiteral("MSCF\0\0\0\0")))
        return CompressedKind::Cabinet;
    return CompressedKind::Unknown;
}

bool runInChildProcess(const std::function<void(void*)>& work, void* answer, size_t size, int* endSignal,
                       const std::atomic_bool* cancel) {
    // Cleared first, so the caller sees 0 unless the child ended by a signal.
    if (endSignal)
        *endSignal = 0;
    int channel[2];
    // O_CLOEXEC keeps the pipe out of any program the process later starts.
    if (::pipe2(channel, O_CLOEXEC) != 0)
        return false;
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(channel[0]);
        ::close(channel[1]);
        return false;
    }
    // In the child, work fills the child's own copy of answer, and those bytes go back through the
    // pipe. If the pipe cannot take them all, the child exits with status 1.
    if (child == 0) {
        ::close(channel[0]);
        work(answer);
        const char* bytes = static_cast<const char*>(answer);
        size_t sent = 0;
        while (sent < size) {
            const ssize_t n = ::write(channel[1], bytes + sent, size - sent);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                ::_exit(1);
            sent += size_t(n);
        }
        // No exit handlers: they belong to the program the child was copied from.
        ::_exit(0);
    }
    ::close(channel[1]);
    char* bytes = static_cast<char*>(answer);
    size_t got = 0;
    // The parent reads until size bytes have arrived, the pipe closes, or a cancel comes.
    while (got < size) {
        if (cancel) {
            pollfd waiting{channel[0], POLLIN, 0};
            // With a cancel flag, the wait happens in 40 ms polls, so the flag is checked about 25
            // times a second. A set flag kills the child at once, even if data was ready.
            const int ready = ::poll(&waiting, 1, 40);
            if (cancel->load()) {
                ::kill(child, SIGKILL);
                break;
            }
            if (ready == 0 || (ready < 0 && errno == EINTR))
                continue;
        }
        const ssize_t n = ::read(channel[0], bytes + got, size - got);
        if (n < 0 && errno == EINTR)
            continue;
        // End of file before size bytes means the child ended without a full answer. got then
        // stays short and the call fails.
        if (n <= 0)
            break;
        got += size_t(n);
    }
    ::close(channel[0]);
    int status = 0;
    // The child is reaped after every run, also after a kill, retrying when a signal interrupts
    // the wait.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFSIGNALED(status) && endSignal)
        *endSignal = WTERMSIG(status);
    // Success needs the whole answer and a normal exit with status 0. A child killed by a signal
    // fails even if its answer had arrived.
    return got == size && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

ExpandResult expandFile(const QString& source, const QString& target, const std::atomic_bool* cancel,
                        ExpandIsolation isolation) {
    const QByteArray sourceName = common::bytesFromName(source);
    int error = 0;
    const std::optional<platform::EntryFacts> facts =
        platform::entryFacts(source, platform::FollowLinks::Yes, &error);
    if (!facts)
        return failure(platform::systemErrorText(error));
    if (!facts->isFile())
        return failure(QStringLiteral("压缩文件不是普通文件"));
    // A target is refused when its absolute path matches the source's, or when it is the same file
    // through links. This keeps writing from ever truncating the source.
    if (QFileInfo(source).absoluteFilePath() == QFileInfo(target).absoluteFilePath() ||
        platform::sameEntry(source, target, platform::FollowLinks::Yes))
        return failure(QStringLiteral("展开文件不能是压缩文件本身"));
    const std::optional<platform::EntryFacts> targetFacts =
        platform::entryFacts(target, platform::FollowLinks::Yes);
    // A missing target is fine; only an existing folder is refused.
    if (targetFacts && targetFacts->isFolder())
        return failure(platform::systemErrorText(EISDIR));

    IoSystem system;
    initialise(system);
    QByteArray head(8, '\0');
    {
        // Opened through ioOpen, so the same regular-file check applies to this sniffing read.
        mspack_file* in = ioOpen(&system.base, sourceName.constData(), MSPACK_SYS_OPEN_READ);
        if (!in)
            return failure(platform::systemErrorText(system.lastErrno));
        const int got = ioRead(in, head.data(), int(head.size()));
        ioClose(in);
        // A read error returns -1, which leaves an empty head that matches no kind.
        head.truncate(qMax(got, 0));
    }
    const CompressedKind kind = compressedKindOf(head);
    if (kind == CompressedKind::Unknown)
        return failure(QStringLiteral("这不是可以展开的压缩文件"));

    // The user chose this target in a save dialog, which asked before replacing it; the safe
    // writer puts the expanded file in its place only once it is whole.
    common::AtomicFileWriter output(target);
    if (!output.open())
        return failure(output.errorString());
    // This descriptor is what extractInto duplicates, in the child as well, since a fork keeps
    // open descriptors.
    const int outputFd = output.fd();

    Extraction extraction;
    int endSignal = 0;
    ExpandResult result;
    // The lambda captures by reference. In the child, those references point into the child's copy
    // of this frame.
    const auto work = [&](void* answer) {
        *static_cast<Extraction*>(answer) = extractInto(kind, sourceName.constData(), outputFd);
    };
    bool answered = true;
    if (isolation == ExpandIsolation::InProcess)
        work(&extraction);
    else
        answered = runInChildProcess(work, &extraction, sizeof extraction, &endSignal, cancel);
    // A failed child run counts as cancelled only when the flag is set. Otherwise it is reported
    // as damage, naming the signal that ended the child if there was one.
    if (!answered && cancel && cancel->load()) {
        result.cancelled = true;
    } else if (!answered)
        result = failure(damaged() + QStringLiteral(" (展开时压缩库出错") +
                         (endSignal ? QStringLiteral(", 信号 %1)").arg(endSignal) : QStringLiteral(")")));
    else
        result = resultOf(extraction);
    // Uncommitted, the hidden file goes with the writer.
    history::CommandRecord record(QStringLiteral("文件展开"));
    // Only a success is committed. The commit runs through recordedMaking with this command
    // record, and if that returns false the writer's error becomes the result.
    if (result.ok && !history::recordedMaking(record, target, source, [&] { return output.commit(); }))
        result = failure(output.errorString());
    return result;
}

} // namespace pw::tools
