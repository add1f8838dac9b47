// The text and HTML tools over any page: each converts or fails with a reason, and the HTML
// compressor's backup holds the page exactly as it was.
#include "core/platform/filesystem.h"
#include "fuzzsupport.h"
#include "tools/html/htmltools.h"

#include <QDir>
#include <QFile>

using namespace pw;

namespace {

// Gives an empty array when the file cannot be opened, so a missing backup compares equal only to
// an empty page.
QByteArray contentOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QDir scratch(fuzz::scratchFolder());
    // All three tools read this one page, written with an .htm suffix and rewritten on each run.
    const QString page = fuzz::scratchFile(bytes, QStringLiteral(".htm"));

    const tools::ToolResult text = tools::htmlToText(page, scratch.filePath(QStringLiteral("out.txt")));
    fuzz::check(text.ok || !text.error.isEmpty(), "HTML to text failed without a reason", bytes.left(64));

    tools::TextToHtmlParams params;
    params.source = page;
    params.target = scratch.filePath(QStringLiteral("out.htm"));
    // The title comes from the same page under GBK, so whatever the input holds also reaches the
    // title.
    params.title = tools::firstLineTitle(page, common::CodePage("GBK"));
    params.codePage = common::CodePage("GBK");
    const tools::ToolResult html = tools::textToHtml(params);
    fuzz::check(html.ok || !html.error.isEmpty(), "text to HTML failed without a reason", bytes.left(64));

    const QString backup = scratch.filePath(QStringLiteral("page.pwbak"));
    // Removing the old backup first stops a backup left by an earlier input from being compared
    // with this one.
    QFile::remove(backup);
    const tools::CompressResult compressed = tools::compressHtml(page, backup, platform::systemFileSystem());
    // The backup is compared only when the compressor says it made one. It must then hold the
    // input bytes exactly, even if the compression after it fails.
    if (compressed.backupMade)
        fuzz::check(contentOf(backup) == bytes, "the backup is not the page as it was", bytes.left(64));
    // No detail is passed here, so a failure shows only its message.
    fuzz::check(compressed.ok || !compressed.error.isEmpty(), "compression failed without a reason");
    return 0;
}

std::vector<QByteArray> fuzzSeeds() {
    return {QByteArray(
                "<html><head><title>t</title></head>\r\n<body>  <p>\xD6\xD0\xCE\xC4</p>\t\r\n</body></html>"),
            QByteArray("\xEF\xBB\xBF<p>a &amp; b &#20013; <br/>\n<script>x<y</script>"),
            QByteArray("plain line\r\nsecond\rthird\n"), QByteArray("<<<>>><a href=\"x\n\">"),
            QByteArray("   \r\n\t\r\n")};
}
