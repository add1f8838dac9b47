/*
 * Converts plain text to a simple web page and back, and strips the blanks at the ends of a page's
 * lines, each by streaming the source a block at a time through forEachLine, which hands line
 * bytes and line ends to per-tool handlers. Output goes through a ReplacingFile opened on the
 * target and committed only after every write succeeded; any failure returns a result carrying the
 * path and reason instead. textToHtml reads its source twice, once to choose the charset the
 * header names and once to copy the lines. compressHtml copies the page to a backup first, then
 * rewrites the page from that backup.
 */
#include "htmltools.h"

#include "core/platform/filesystem.h"
#include "replacingfile.h"
#include "textencoding.h"
#include "toolnumbers.h"

#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <memory>
#include <unistd.h>

namespace pw::tools {

namespace {

// Size of each read in forEachLine and of textToHtml's validation buffer: 1 << 20 bytes, or 1 MiB.
constexpr qint64 kReadBlock = 1 << 20;

// Closes the descriptor when the scope ends, so every early return below releases it; a negative
// fd is left alone.
struct FdCloser {
    int fd;
    ~FdCloser() {
        if (fd >= 0)
            ::close(fd);
    }
};

ToolResult failure(const QString& path, const QString& reason) {
    return {false, path, reason};
}

// Strips only space characters, not tabs, from both ends: "  A B " becomes "A B", and an all-space
// string becomes empty.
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
// end of the file). Returns false with errno set when reading fails.
template <typename OnBlock, typename OnLineEnd>
bool forEachLine(int fd, OnBlock onBytes, OnLineEnd onLineEnd) {
    std::unique_ptr<char[]> buffer(new char[kReadBlock]);
    // afterCr records a CR that ended the previous block, so an LF opening the next block finishes
    // that CR LF rather than starting a line; lineOpen tells whether bytes came since the last
    // line end, which decides whether a final unterminated line still gets onLineEnd.
    bool afterCr = false;
    bool lineOpen = false;
    // Counts every byte read, terminators included; onLineEnd receives it so callers can report
    // progress against the file length.
    qint64 consumed = 0;
    for (;;) {
        const qint64 n = readSome(fd, buffer.get(), kReadBlock);
        if (n < 0)
            return false;
        if (n == 0)
            break;
        const char* p = buffer.get();
        qint64 i = 0;
        // Finishes a CR LF split across two reads; the line end was already reported in the
        // previous block, so only the count moves. n is above 0 here, so p[0] exists.
        if (afterCr && p[0] == '\n') {
            ++i;
            ++consumed;
        }
        afterCr = false;
        while (i < n) {
            // Only CR ends a line; a lone LF is handed to onBytes like any other byte. A line
            // spanning blocks reaches onBytes in several pieces, and an empty line gets onLineEnd
            // with no onBytes call.
            const void* cr = std::memchr(p + i, '\r', size_t(n - i));
            const qint64 end = cr ? static_cast<const char*>(cr) - p : n;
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
            // Example: block "ab\r\ncd" gives onBytes("ab"), onLineEnd(4), then onBytes("cd") with
            // lineOpen left set. A CR as the block's last byte leaves the LF check to the next
            // block.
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
    // Text after the last CR is still a line; a file ending in CR gets no extra empty line.
    if (lineOpen && !onLineEnd(consumed))
        return false;
    return true;
}

} // namespace

// Returns the text up to the first CR, decoded with the given code page and blank-trimmed, or an
// empty string when the file can't be opened; a read error or end of file just ends the line. The
// size cap is checked before each read, so the line can overshoot it by up to one 64 KiB buffer.
QString firstLineTitle(const QString& path, const common::CodePage& codePage) {
    const int fd = openRegularFile(path, nullptr);
    if (fd < 0)
        return {};
    FdCloser closer{fd};
    QByteArray line;
    std::unique_ptr<char[]> buffer(new char[64 << 10]);
    // A title longer than this is no title; the rest of the file is not read for it.
    while (line.size() < (1 << 20)) {
        const qint64 n = readSome(fd, buffer.get(), 64 << 10);
        if (n <= 0)
            break;
        const void* cr = std::memchr(buffer.get(), '\r', size_t(n));
        if (cr) {
            line.append(buffer.get(), static_cast<const char*>(cr) - buffer.get());
            break;
        }
        line.append(buffer.get(), n);
    }
    // A UTF-8 byte order mark is dropped before decoding so it doesn't appear in the title.
    if (line.startsWith("\xEF\xBB\xBF"))
        line.remove(0, 3);
    return trimBlanks(codePage.decodeDocument(line));
}

// Writes one header line naming the charset, then each source line as <a>bytes</a> <br> plus CR
// LF, then a closing </font> line. Only the header is encoded; the source bytes are copied
// unchanged.
ToolResult textToHtml(const TextToHtmlParams& params) {
    // First pass: the encoding the lines are in, which the header names.
    DocumentEncoding encoding;
    encoding.codePage = params.codePage;
    bool byteOrderMark = false;
    {
        QString reason;
        const int fd = openRegularFile(params.source, &reason);
        if (fd < 0)
            return failure(params.source, reason);
        FdCloser closer{fd};
        // The four spare bytes hold an incomplete UTF-8 sequence carried from the previous block
        // in front of a full new block.
        std::unique_ptr<char[]> buffer(new char[kReadBlock + 4]);
        qint64 carry = 0;
        bool valid = true;
        bool first = true;
        for (;;) {
            const qint64 n = readSome(fd, buffer.get() + carry, kReadBlock);
            if (n < 0)
                return failure(params.source, platform::systemErrorText(errno));
            const qint64 have = carry + n;
            // The mark is looked for only until three bytes are first at hand.
            if (first && have >= 3 && std::memcmp(buffer.get(), "\xEF\xBB\xBF", 3) == 0)
                byteOrderMark = true;
            first = first && have < 3;
            bool invalid = false;
            // A sequence cut by the block end is not flagged invalid; its bytes past the valid
            // prefix are carried into the next read. At end of file (n == 0) any bytes still
            // carried are a truncated sequence, so the file is not UTF-8.
            const qsizetype good = utf8ValidPrefix(QByteArrayView(buffer.get(), have), &invalid);
            if (invalid || (n == 0 && good != have)) {
                valid = false;
                break;
            }
            if (n == 0)
                break;
            carry = have - good;
            std::memmove(buffer.get(), buffer.get() + good, size_t(carry));
        }
        // A source with no invalid or cut-off UTF-8, plain ASCII included, is labelled UTF-8
        // whatever code page was chosen.
        encoding.utf8 = params.codePage.isUtf8() || valid || byteOrderMark;
    }

    QString reason;
    const int fd = openRegularFile(params.source, &reason);
    if (fd < 0)
        return failure(params.source, reason);
    FdCloser closer{fd};
    ReplacingFile out;
    if (!out.open(params.target))
        return failure(params.target, out.errorString());

    const QString header =
        QStringLiteral("<Title>") + params.title +
        QStringLiteral("</Title> <META HTTP-EQUIV='Content-Type' CONTENT='text/html; charset=") +
        QString::fromLatin1(encoding.charsetName()) + QStringLiteral("'> <body bgcolor=") + params.backColor +
        QStringLiteral("> </body> <font color=") + params.fontColor + QStringLiteral(" Size=") +
        roundedNumberText(params.fontSize) + QStringLiteral(" > ");
    // The header's own CR LF ends it like every line below.
    bool ok = out.write(encoding.encode(header)) && out.write("\r\n");
    bool lineStarted = false;
    // skipMark lasts only until the first line's first bytes or its end, so a mark is removed from
    // the start of the file and nowhere else.
    bool skipMark = byteOrderMark;
    bool readOk = true;
    if (ok) {
        readOk = forEachLine(
            fd,
            [&](const char* bytes, qint64 n) {
                if (skipMark) {
                    // The header names the encoding; the mark has no place inside the page.
                    skipMark = false;
                    if (n >= 3 && std::memcmp(bytes, "\xEF\xBB\xBF", 3) == 0)
                        bytes += 3, n -= 3;
                }
                // <a> is written on the line's first bytes, because a line can arrive in several
                // pieces.
                if (!lineStarted) {
                    lineStarted = true;
                    if (!out.write("<a>"))
                        return ok = false;
                }
                return ok = out.write(QByteArrayView(bytes, n));
            },
            [&](qint64) {
                skipMark = false;
                const bool opened = lineStarted;
                lineStarted = false;
                // An empty line still gets <a></a> <br>, so blank lines keep their place in the
                // page.
                return ok = (opened || out.write("<a>")) && out.write("</a> <br>\r\n");
            });
    }
    if (!readOk)
        return failure(params.source, platform::systemErrorText(errno));
    ok = ok && out.write("</font>\r\n") && out.commit();
    if (!ok)
        return failure(params.target, out.errorString());
    return {true, {}, {}};
}

// Keeps what lies outside < ... > tags and writes CR LF for each source line, even one that held
// only markup; progress gets the bytes read so far and the file length after each line.
ToolResult htmlToText(const QString& page, const QString& target,
                      const std::function<void(qint64, qint64)>& progress) {
    QString reason;
    qint64 length = 0;
    const int fd = openRegularFile(page, &reason, &length);
    if (fd < 0)
        return failure(page, reason);
    FdCloser closer{fd};
    ReplacingFile out;
    if (!out.open(target))
        return failure(target, out.errorString());

    // The tag flag carries over from one line to the next; blanks at either end of what is
    // kept go, so blanks are held back until something follows them.
    bool inTag = false;
    // Example: "  <b>Hi</b>  there  " becomes "Hi  there". Leading blanks are dropped while
    // keptAny is false, the inner pair is written once "t" follows, and the trailing pair is
    // discarded at the line end.
    bool keptAny = false;
    qint64 heldBlanks = 0;
    QByteArray kept;
    kept.reserve(64 << 10);
    bool ok = true;
    // Writes kept out in chunks of at least 64 KiB; smaller amounts wait, and the remainder is
    // written after the last line.
    auto flushKept = [&] {
        if (kept.size() >= (64 << 10)) {
            ok = out.write(kept);
            kept.clear();
        }
        return ok;
    };
    const bool readOk = forEachLine(
        fd,
        [&](const char* bytes, qint64 n) {
            for (qint64 i = 0; i < n; ++i) {
                const char c = bytes[i];
                // Everything after a '<' is dropped until the next '>', even across lines; a '>'
                // outside a tag is dropped as well.
                if (c == '<') {
                    inTag = true;
                } else if (c == '>') {
                    inTag = false;
                } else if (!inTag) {
                    // Only spaces count as blanks; tabs are kept like any other character.
                    if (c == ' ') {
                        if (keptAny)
                            ++heldBlanks;
                    } else {
                        if (heldBlanks) {
                            kept.append(qsizetype(heldBlanks), ' ');
                            heldBlanks = 0;
                        }
                        kept += c;
                        keptAny = true;
                    }
                }
            }
            return flushKept();
        },
        [&](qint64 consumed) {
            kept += "\r\n";
            // Line state resets but inTag does not, so a tag spanning lines still hides its
            // remainder.
            keptAny = false;
            heldBlanks = 0;
            if (!flushKept())
                return false;
            if (progress)
                progress(consumed, length);
            return true;
        });
    if (!readOk)
        return failure(page, platform::systemErrorText(errno));
    if (ok && !kept.isEmpty())
        ok = out.write(kept);
    if (!ok || !out.commit())
        return failure(target, out.errorString());
    return {true, {}, {}};
}

// result.before is the page's size and result.after the bytes written. When an error comes back
// with backupMade set, the backup holds the page's content as it was before the rewrite.
CompressResult compressHtml(const QString& page, const QString& backup, platform::FileSystem& fileSystem) {
    CompressResult result;
    QString reason;
    {
        // Opened here only to learn its size and to stop before any backup when the page can't be
        // opened.
        const int fd = openRegularFile(page, &reason, &result.before);
        if (fd < 0) {
            result.error = reason;
            return result;
        }
        ::close(fd);
    }
    if (fileSystem.fileExists(backup))
        fileSystem.removeFile(backup);
    const platform::OpResult copied = fileSystem.copyFile(page, backup, true);
    if (!copied) {
        result.error = copied.error;
        return result;
    }
    result.backupMade = true;

    // The page is rebuilt from the backup because the page itself is the output being replaced.
    const int fd = openRegularFile(backup, &reason);
    if (fd < 0) {
        result.error = reason;
        return result;
    }
    FdCloser closer{fd};
    ReplacingFile out;
    if (!out.open(page)) {
        result.error = out.errorString();
        return result;
    }
    // Leading blanks of each line are dropped while atStart is set; inner runs are held and
    // written only when a non-blank follows, so trailing runs vanish at the line end. Example: "
    // a  b   " plus CR LF, 12 bytes, becomes "a  b" plus CR LF, 6 bytes.
    bool atStart = true;
    qint64 heldBlanks = 0;
    qint64 written = 0;
    QByteArray line;
    line.reserve(64 << 10);
    bool ok = true;
    auto drain = [&](bool force) {
        if (force || line.size() >= (64 << 10)) {
            written += line.size();
            ok = out.write(line);
            line.clear();
        }
        return ok;
    };
    const bool readOk = forEachLine(
        fd,
        [&](const char* bytes, qint64 n) {
            for (qint64 i = 0; i < n; ++i) {
                const char c = bytes[i];
                if (c == ' ') {
                    if (!atStart)
                        ++heldBlanks;
                    continue;
                }
                if (heldBlanks) {
                    line.append(qsizetype(heldBlanks), ' ');
                    heldBlanks = 0;
                }
                line += c;
                atStart = false;
            }
            return drain(false);
        },
        [&](qint64) {
            // Every line end is written as CR LF, so a lone CR, or a last line with no terminator,
            // gains bytes in the output.
            line += "\r\n";
            atStart = true;
            heldBlanks = 0;
            return drain(false);
        });
    if (!readOk) {
        result.error = platform::systemErrorText(errno);
        return result;
    }
    if (!ok || !drain(true) || !out.commit()) {
        result.error = out.errorString();
        return result;
    }
    result.after = written;
    result.ok = true;
    return result;
}

} // namespace pw::tools
