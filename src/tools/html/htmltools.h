#pragma once

#include "common/codepage.h"

#include <QString>

#include <atomic>
#include <functional>
#include <optional>

namespace pw::platform {
class FileSystem;
}

namespace pw::tools {

// Outcome of a converter: on failure the file in question and the system's reason.
struct ToolResult {
    bool ok = false;
    QString path;
    QString error;
    bool cancelled = false; // stopped at a cancel; the target is as it was
};

struct TextToHtmlParams {
    QString source;
    QString target;
    QString title;
    QString backColor;
    QString fontColor;
    QString fontSize;
    common::CodePage codePage = common::CodePage::utf8(); // the locale's
    // What the text is in; found from the file's bytes when not given.
    std::optional<common::CodePage> encoding;
    const std::atomic_bool* cancel = nullptr; // polled every block read
};

// What a file's bytes show it is written in (see common::DocumentSniffer), read a block at a
// time; nothing when it cannot be read.
std::optional<common::CodePage> detectFileEncoding(const QString& path, const common::CodePage& locale,
                                                   QString* error = nullptr);

// The first line of a file (up to the first CR), decoded in the encoding given or else the
// one the file's bytes show, with blanks trimmed at both ends; empty when the file cannot be
// read.
QString firstLineTitle(const QString& path, const common::CodePage& locale,
                       const std::optional<common::CodePage>& encoding = std::nullopt);

// Wraps every line of the text file into the page: a header line, "<a>line</a> <br>" per
// line, "</font>". The lines' bytes are copied as they are; the header's charset names
// the encoding they are in.
ToolResult textToHtml(const TextToHtmlParams& params);

// Copies the text outside the markup, one output line per line of the page. progress gets
// the bytes read and the page's length after each line.
ToolResult htmlToText(const QString& page, const QString& target,
                      const std::function<void(qint64 done, qint64 total)>& progress = {},
                      const std::atomic_bool* cancel = nullptr);

struct CompressResult {
    bool ok = false;
    bool backupMade = false;
    qint64 before = 0;
    qint64 after = 0;
    QString error;
    bool cancelled = false; // stopped at a cancel: the page is as it was, the backup stays
};

// Copies the page to the backup, then writes the backup's lines, blanks trimmed at both ends
// (tabs stay), as the page's new content. The page is replaced only once the new content is
// complete, so a failure at any point leaves it as it was.
CompressResult compressHtml(const QString& page, const QString& backup, platform::FileSystem& fileSystem,
                            const std::atomic_bool* cancel = nullptr);

} // namespace pw::tools
