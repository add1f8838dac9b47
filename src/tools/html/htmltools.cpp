/*
 * Streams text and HTML files a block at a time to do three jobs: turn text lines into a simple
 * page, strip the markup out of a page, and trim the blanks from a page's lines in place.
 * forEachLine is the shared reader: it splits the bytes at CR or CR LF, passes each line's pieces
 * and then its end to two callbacks, and polls the cancel flag before each block. Every converter
 * writes through common::AtomicFileWriter and commits only after the whole source has been read,
 * so a cancel or a failure returns before the commit. TrimmedLines sits between the reader and the
 * writer in htmlToText and compressHtml. textToHtml settles the encoding with detectFileEncoding
 * before it writes anything.
 */
#include "tools/html/htmltools.h"

#include "common/atomicfile.h"
#include "common/fileio.h"
#include "core/jobs/cancelflag.h"
#include "core/platform/filesystem.h"
#include "core/platform/storedfile.h"
#include "history/undohistory.h"
#include "tools/textencodings/textencoding.h"
#include "tools/toolnumbers.h"

#include "common/documentencoding.h"

#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <memory>
#include <unistd.h>

namespace pw::tools {

namespace {

// Size of each read in forEachLine and detectFileEncoding: 1 << 20 bytes, one MiB.
constexpr qint64 kReadBlock = 1 << 20;

// Closes the descriptor when the scope ends, on every return path; a negative fd is skipped.
struct FdCloser {
    int fd;
    ~FdCloser() {
        if (fd >= 0)
            ::close(fd);
    }
};

// A failed ToolResult naming the file at fault and the reason; cancelled stays false.
ToolResult failure(const QString& path, const QString& reason) {
    return {false, path, reason};
}

// ok stays false and path and error stay empty, so callers tell a cancel from a failure only by
// the cancelled flag.
ToolResult cancelledResult() {
    ToolResult result;
    result.cancelled = true;
    return result;
}

// Strips only U+0020 spaces, not tabs: "  Title \t " becomes "Title \t", because the tab stops the
// trimming from the right.
QString trimBlanks(const QString& text) {
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && text[start] == QLatin1Char(' '))
        ++start;
    while (end > start && text[end - 1] == QLatin1Char(' '))
        --end;
    return text.mid(start, end - start);
}

// Streams a file's lines through a handler a block at a time: onByte for each byte of a
// line, onLineEnd after each line (a line ends at CR or CR LF; the last one may end at the
// end of the file). Returns false with errno set when reading fails, ECANCELED at a cancel.
template <typename OnBlock, typename OnLineEnd>
bool forEachLine(int fd, OnBlock onBytes, OnLineEnd onLineEnd, const std::atomic_bool* cancel) {
    // One buffer serves the whole file, so a line longer than a block reaches onBytes in several
    // pieces.
    std::unique_ptr<char[]> buffer(new char[kReadBlock]);
    // Remembers a CR that was the last byte of a block, so an LF that opens the next block
    // finishes that CR LF instead of starting text.
    bool afterCr = false;
    // True when bytes have been handed out since the last line end; it decides whether text left
    // at the end of the file still gets an onLineEnd.
    bool lineOpen = false;
    // Bytes of the file passed so far, line ends included; this is the number onLineEnd receives.
    qint64 consumed = 0;
    for (;;) {
        // Checked before every read, so a cancel is seen within one block.
        if (core::cancelRequested(cancel)) {
            errno = ECANCELED;
            return false;
        }
        // A negative count is a read failure; the function returns with whatever errno that read
        // left.
        const qint64 n = common::readSome(fd, buffer.get(), kReadBlock);
        if (n < 0)
            return false;
        if (n == 0)
            break;
        const char* p = buffer.get();
        qint64 i = 0;
        // Example: a block ending in "ab\r" ends the line "ab" there, and the "\n" at the start of
        // the next block is counted in consumed without reaching onBytes.
        if (afterCr && p[0] == '\n') {
            ++i;
            ++consumed;
        }
        afterCr = false;
        while (i < n) {
            // A lone LF is not a line end; it passes through inside the line's bytes.
            const void* cr = std::memchr(p + i, '\r', size_t(n - i));
            const qint64 end = cr ? static_cast<const char*>(cr) - p : n;
            // An empty stretch, such as between two CRs, calls no onBytes, so an empty line is
            // only an onLineEnd.
            if (end > i) {
                if (!onBytes(p + i, end - i))
                    return false;
                lineOpen = true;
            }
            consumed += end - i;
            if (!cr)
                break;
            i = end + 1;
            ++consumed;
            // Example: "ab\r\ncd" gives onBytes("ab"), then onLineEnd(4) with the CR and LF
            // counted, then onBytes("cd").
            if (i < n && p[i] == '\n') {
                ++i;
                ++consumed;
            } else if (i == n) {
                afterCr = true;
            }
            lineOpen = false;
            if (!onLineEnd(consumed))
                return false;
        }
    }
    // A last line with no CR still ends. A file ending in CR or CR LF gets no extra empty line,
    // because lineOpen was cleared at that line end.
    if (lineOpen && !onLineEnd(consumed))
        return false;
    return true;
}

// Writes each line's kept text with the blanks (only the blank, not tabs) at both ends
// removed. Text arrives in pieces, so blanks are held back until something follows them.
class TrimmedLines {
public:
    // Holds a reference to the writer, which must outlive this object.
    explicit TrimmedLines(common::AtomicFileWriter& out) : m_out(out) {}

    // Takes the pieces of one line in order. Leading blanks are dropped until the line's first
    // other byte. Trailing blanks of each piece are counted in m_held and written only if text
    // follows in a later piece. Example: the pieces "  ab " and "  cd  " write "ab", then three
    // blanks and "cd", and endLine drops the last two.
    bool add(const char* p, qint64 n) {
        qint64 i = 0;
        if (!m_started) {
            while (i < n && p[i] == ' ')
                ++i;
            if (i == n)
                return true;
            m_started = true;
        }
        qint64 j = n;
        while (j > i && p[j - 1] == ' ')
            --j;
        // The rest of the piece is blank, so all of it waits, since the line may still end here.
        if (j == i) {
            m_held += n - i;
            return true;
        }
        if (m_held && !writeBlanks())
            return false;
        m_written += j - i;
        m_held = n - j;
        return m_out.write(QByteArrayView(p + i, j - i));
    }
    // Blanks still held are trailing blanks of the line and are dropped; resetting m_started makes
    // the next line trim its leading blanks.
    bool endLine() {
        m_started = false;
        m_held = 0;
        // Counts the two bytes of CR LF, so written() matches the output, where every line ends in
        // CR LF whatever the input used.
        m_written += 2;
        return m_out.write("\r\n");
    }
    qint64 written() const { return m_written; }

private:
    // Writes the held count in chunks of at most 256 from one shared buffer of blanks; 600 held go
    // out as 256, 256 and 88.
    bool writeBlanks() {
        static const QByteArray blanks(256, ' ');
        for (; m_held > 0; m_held -= std::min<qint64>(m_held, 256)) {
            m_written += std::min<qint64>(m_held, 256);
            if (!m_out.write(QByteArrayView(blanks.constData(), std::min<qint64>(m_held, 256))))
                return false;
        }
        return true;
    }

    common::AtomicFileWriter& m_out;
    bool m_started = false;
    // Blanks seen after the last written text of the line and not yet written.
    qint64 m_held = 0;
    // Bytes handed to the writer so far; compressHtml reports this as the size after.
    qint64 m_written = 0;
};

} // namespace

// Feeds the whole file to a DocumentSniffer. While finishPass reports the pass unsettled, the file
// is opened and read again from the start; encoding() is asked only after a settled pass. A failed
// open or read returns nothing, with its reason in error when error is given.
std::optional<common::CodePage> detectFileEncoding(const QString& path, const common::CodePage& locale,
                                                   QString* error) {
    common::DocumentSniffer sniffer(locale);
    std::unique_ptr<char[]> buffer(new char[kReadBlock]);
    for (bool settled = false; !settled;) {
        const int fd = platform::openRegularDescriptor(path, error);
        if (fd < 0)
            return std::nullopt;
        FdCloser closer{fd};
        for (;;) {
            const qint64 n = common::readSome(fd, buffer.get(), kReadBlock);
            if (n < 0) {
                if (error)
                    *error = platform::systemErrorText(errno);
                return std::nullopt;
            }
            if (n == 0)
                break;
            sniffer.add(QByteArrayView(buffer.get(), n));
        }
        settled = sniffer.finishPass();
    }
    return sniffer.encoding();
}

QString firstLineTitle(const QString& path, const common::CodePage& locale,
                       const std::optional<common::CodePage>& encoding) {
    // Decoding needs an encoding, so a missing one is detected first; no encoding, or a file that
    // cannot be opened, gives an empty title.
    const std::optional<common::CodePage> readIn = encoding ? encoding : detectFileEncoding(path, locale);
    if (!readIn)
        return {};
    const int fd = platform::openRegularDescriptor(path, nullptr);
    if (fd < 0)
        return {};
    FdCloser closer{fd};
    QByteArray line;
    std::unique_ptr<char[]> buffer(new char[64 << 10]);
    // A title longer than this is no title; the rest of the file is not read for it.
    while (line.size() < (1 << 20)) {
        const qint64 n = common::readSome(fd, buffer.get(), 64 << 10);
        if (n <= 0)
            break;
        // Only CR ends the title, as in forEachLine. In a file with bare LFs the title runs past
        // them up to the limit, and because the limit is checked before each read the line can
        // pass it by less than one 64 KiB chunk.
        const void* cr = std::memchr(buffer.get(), '\r', size_t(n));
        if (cr) {
            line.append(buffer.get(), static_cast<const char*>(cr) - buffer.get());
            break;
        }
        line.append(buffer.get(), n);
    }
    // Decoded in the encoding found, then trimmed of spaces only.
    return trimBlanks(common::decodeDocumentAs(line, locale, readIn).text);
}

ToolResult textToHtml(const TextToHtmlParams& params) {
    DocumentEncoding encoding;
    if (params.encoding) {
        encoding = DocumentEncoding::of(*params.encoding);
    } else {
        // The header names the encoding, so it is known before the first line is written.
        QString reason;
        const std::optional<common::CodePage> found =
            detectFileEncoding(params.source, params.codePage, &reason);
        if (!found)
            return failure(params.source, reason);
        encoding = DocumentEncoding::of(*found);
    }
    QString reason;
    const int fd = platform::openRegularDescriptor(params.source, &reason);
    if (fd < 0)
        return failure(params.source, reason);
    FdCloser closer{fd};
    common::AtomicFileWriter out(params.target);
    if (!out.open())
        return failure(params.target, out.errorString());

    // The header is text, so it is encoded into the document's encoding; the lines after it are
    // raw bytes already in that encoding. The font size goes through roundedNumberText.
    const QString header =
        QStringLiteral("<Title>") + params.title +
        QStringLiteral("</Title> <META HTTP-EQUIV='Content-Type' CONTENT='text/html; charset=") +
        QString::fromLatin1(encoding.charsetName()) + QStringLiteral("'> <body bgcolor=") + params.backColor +
        QStringLiteral("> </body> <font color=") + params.fontColor + QStringLiteral(" Size=") +
        roundedNumberText(params.fontSize) + QStringLiteral(" > ");
    // If the header cannot be written nothing is read; ok is false, so the code after the loop
    // reports the target as failed.
    bool ok = out.write(encoding.encode(header)) && out.write("\r\n");
    // Delays "<a>" until a line's first bytes, so a line that arrives in several pieces still
    // opens only once.
    bool lineStarted = false;
    // The header names the encoding; the mark has no place inside the page.
    bool skipMark = encoding.utf8;
    bool readOk = true;
    if (ok) {
        readOk = forEachLine(
            fd,
            [&](const char* bytes, qint64 n) {
                // The mark is looked for only in the first piece of the first line. A line end
                // clears the flag too, so when the first line is empty the later lines are left
                // alone.
                if (skipMark) {
                    skipMark = false;
                    if (n >= 3 && std::memcmp(bytes, "\xEF\xBB\xBF", 3) == 0)
                        bytes += 3, n -= 3;
                }
                if (!lineStarted) {
                    lineStarted = true;
                    if (!out.write("<a>"))
                        return ok = false;
                }
                return ok = out.write(QByteArrayView(bytes, n));
            },
            [&](qint64) {
                skipMark = false;
                // An empty line still gets its tags: the lines "x", "" and "y" give "<a>x</a>
                // <br>", "<a></a> <br>" and "<a>y</a> <br>". Setting ok from the writes lets a
                // write failure stop the reading.
                const bool opened = lineStarted;
                lineStarted = false;
                return ok = (opened || out.write("<a>")) && out.write("</a> <br>\r\n");
            },
            params.cancel);
    }
    // Checked before readOk, because a cancel makes forEachLine fail too and must end as a cancel,
    // with the target left uncommitted.
    if (core::cancelRequested(params.cancel))
        return cancelledResult();
    if (!readOk)
        return failure(params.source, platform::systemErrorText(errno));
    // The closing tag and the commit happen only while ok holds; the commit runs inside
    // history::recordedMaking with a command record for this conversion.
    ok = ok && out.write("</font>\r\n");
    history::CommandRecord record(QStringLiteral("Txt 转换 Html"));
    ok = ok && history::recordedMaking(record, params.target, params.source, [&] { return out.commit(); });
    if (!ok)
        return failure(params.target, out.errorString());
    return {true, {}, {}};
}

ToolResult htmlToText(const QString& page, const QString& target,
                      const std::function<void(qint64, qint64)>& progress, const std::atomic_bool* cancel) {
    QString reason;
    qint64 length = 0;
    // The length returned by the open is the total that progress is given.
    const int fd = platform::openRegularDescriptor(page, &reason, &length);
    if (fd < 0)
        return failure(page, reason);
    FdCloser closer{fd};
    common::AtomicFileWriter out(target);
    if (!out.open())
        return failure(target, out.errorString());

    // The tag flag carries over from one line to the next.
    bool inTag = false;
    TrimmedLines lines(out);
    const bool readOk = forEachLine(
        fd,
        [&](const char* p, qint64 n) {
            qint64 i = 0;
            while (i < n) {
                // Inside a tag, everything up to the next '>' is dropped, even across pieces and
                // lines; with no '>' in the rest of the piece the tag stays open.
                if (inTag) {
                    const void* close = std::memchr(p + i, '>', size_t(n - i));
                    if (!close)
                        return true;
                    inTag = false;
                    i = static_cast<const char*>(close) - p + 1;
                    continue;
                }
                // Outside a tag, text runs to the next '<' or '>', and a stray '>' is dropped as
                // well: "a<b>c>d" writes "acd".
                qint64 k = i;
                while (k < n && p[k] != '<' && p[k] != '>')
                    ++k;
                if (k > i && !lines.add(p + i, k - i))
                    return false;
                if (k < n && p[k] == '<')
                    inTag = true;
                i = k + 1;
            }
            return true;
        },
        [&](qint64 consumed) {
            // Each page line gives one output line, and that line is empty when all of it was
            // markup.
            if (!lines.endLine())
                return false;
            if (progress)
                progress(consumed, length);
            return true;
        },
        cancel);
    if (core::cancelRequested(cancel))
        return cancelledResult();
    // A write failure leaves an error in the writer, so an empty error string means the read
    // failed and the page is named; otherwise the target is named.
    if (!readOk && out.errorString().isEmpty())
        return failure(page, platform::systemErrorText(errno));
    history::CommandRecord record(QStringLiteral("Html 转换 Txt"));
    if (!readOk || !history::recordedMaking(record, target, page, [&] { return out.commit(); }))
        return failure(target, out.errorString());
    return {true, {}, {}};
}

CompressResult compressHtml(const QString& page, const QString& backup, platform::FileSystem& fileSystem,
                            const std::atomic_bool* cancel) {
    CompressResult result;
    QString reason;
    {
        // The page is opened only to check it and to take its size as before; it is closed again
        // before the copy.
        const int fd = platform::openRegularDescriptor(page, &reason, &result.before);
        if (fd < 0) {
            result.error = reason;
            return result;
        }
        ::close(fd);
    }
    // An older backup is removed first; the copy is then made with the overwrite argument set to
    // true.
    if (fileSystem.fileExists(backup))
        fileSystem.removeFile(backup);
    const platform::OpResult copied = fileSystem.copyFile(page, backup, true);
    if (!copied) {
        result.error = copied.error;
        return result;
    }
    result.backupMade = true;

    // From here the lines are read from the backup while the writer targets the page.
    const int fd = platform::openRegularDescriptor(backup, &reason);
    if (fd < 0) {
        result.error = reason;
        return result;
    }
    FdCloser closer{fd};
    common::AtomicFileWriter out(page);
    if (!out.open()) {
        result.error = out.errorString();
        return result;
    }
    TrimmedLines lines(out);
    const bool readOk = forEachLine(
        fd, [&](const char* p, qint64 n) { return lines.add(p, n); }, [&](qint64) { return lines.endLine(); },
        cancel);
    // On a cancel the backup stays and the page is never committed.
    if (core::cancelRequested(cancel)) {
        result.cancelled = true;
        return result;
    }
    if (!readOk || !out.commit()) {
        // The writer's own error wins; errno's text is used only when the writer has none.
        result.error = out.errorString().isEmpty() ? platform::systemErrorText(errno) : out.errorString();
        return result;
    }
    // After is the number of bytes written, with every line ending in CR LF, so a last line that
    // had no CR gains two bytes.
    result.after = lines.written();
    result.ok = true;
    return result;
}

} // namespace pw::tools
