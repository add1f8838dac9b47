// Files handed over by other programs — clipboard lists, drops and FileManager1's arguments:
// only absolute local paths come out, never a NUL, and whatever is taken goes back onto the
// clipboard and reads the same.
#include "fileops/fileclipboard.h"
#include "fuzzsupport.h"

#include <QDir>
#include <QMimeData>

using namespace pw;

namespace {

// The working folder is one the input cannot name, so a path resolved against it shows.
const QString& workingFolder() {
    static const QString folder = [] {
        const QString scratch = fuzz::scratchFolder();
        QDir::setCurrent(scratch);
        return scratch;
    }();
    return folder;
}

void checkPaths(const QStringList& paths, const QByteArray& input) {
    for (const QString& path : paths) {
        fuzz::check(!path.startsWith(workingFolder()),
                    "an entry was taken as a path under the working folder", input);
        fuzz::check(path.startsWith(QLatin1Char('/')), "a path taken is not absolute", input);
        fuzz::check(!path.startsWith(QLatin1String("//")), "a host became a folder", input);
        fuzz::check(!path.contains(QChar(0)), "a path taken holds a NUL", input);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    workingFolder();
    const QByteArray input(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    QMimeData mime;
    switch (data[0] % 3) {
    case 0:
        mime.setData(QStringLiteral("text/uri-list"), input);
        break;
    case 1:
        mime.setData(QStringLiteral("x-special/gnome-copied-files"), input);
        break;
    default:
        mime.setData(QStringLiteral("text/plain"), input);
        break;
    }
    const fileops::ClipboardFiles files = fileops::readFileClipboard(mime);
    checkPaths(files.paths, input);

    // What was taken goes back onto the clipboard and reads as the same files.
    if (!files.paths.isEmpty()) {
        const std::unique_ptr<QMimeData> again = fileops::fileClipboardData(files.paths, files.mode);
        const fileops::ClipboardFiles reread = fileops::readFileClipboard(*again);
        fuzz::check(reread.paths == files.paths && reread.mode == files.mode,
                    "files put back on the clipboard read otherwise", input);
    }

    // FileManager1's arguments, one per line.
    for (const QByteArray& line : input.split('\n')) {
        const QString path = fileops::localPathOfEntry(QString::fromUtf8(line));
        checkPaths(path.isEmpty() ? QStringList() : QStringList{path}, line);
        if (!path.isEmpty())
            fuzz::check(fileops::localPathOfEntry(QByteArrayView(fileops::fileUriOf(path))) == path,
                        "a path's URI does not lead back to it", line);
    }
    return 0;
}

std::vector<QByteArray> fuzzSeeds() {
    // The first byte picks the format: 0 a URI list, 1 GNOME's list, 2 plain text.
    const auto seed = [](char format, const char* text) { return QByteArray(1, format) + QByteArray(text); };
    return {seed(0, "file:///tmp/a.txt\r\nfile:///tmp/%D6%D0%CE%C4.txt\r\n"),
            seed(1, "cut\nfile:///home/u/x%20y\nfile://localhost/etc/hosts"),
            seed(2, "/tmp/plain path.txt\n/tmp/second"),
            seed(0, "file::/secret.txt\nfile://tmp/x/a.txt\nfile:///a.txt%00.evil\n"),
            seed(0, "file:///tmp/src%2Fb.txt\nhttp://example.com/x\nsmb://host/share\n"),
            seed(2, "file:///tmp/%F0%9F%BF%BE\nrelative/x")};
}
