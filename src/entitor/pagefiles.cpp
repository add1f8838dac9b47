#include "pagefiles.h"

#include "common/atomicfile.h"
#include "common/fileio.h"
#include "common/filenames.h"
#include "common/statefolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>

namespace entitor {

QString previewFilePath(const QString& programDir) {
    // The main program's Temp, found by the main program's own rule.
    const QString installDir = QDir::cleanPath(programDir + QStringLiteral("/../.."));
    return pw::common::stateFoldersFor(installDir).temp + QStringLiteral("/ASCII.htm");
}

QString withDefaultSuffix(const QString& path, const QString& suffix) {
    if (path.isEmpty() || QFileInfo(path).fileName().contains(u'.'))
        return path;
    return path + u'.' + suffix;
}

std::optional<pw::common::DocumentText> readDocument(const QString& path, const pw::common::CodePage& locale,
                                                     const std::optional<pw::common::CodePage>& chosen,
                                                     bool* cut) {
    // By the name's exact bytes, and only a regular file: a pipe under the name would hang.
    const int fd = pw::common::openRegularFileBytes(pw::common::bytesFromName(path).constData(), O_RDONLY);
    QFile file;
    if (fd < 0 || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        if (fd >= 0)
            ::close(fd);
        return std::nullopt;
    }
    // One byte past the bound tells a file that holds more.
    QByteArray bytes = file.read(pw::common::kLargestDocument + 1);
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    const bool tooLong = bytes.size() > pw::common::kLargestDocument;
    if (tooLong)
        bytes.truncate(pw::common::documentCutAt(bytes, pw::common::kLargestDocument));
    if (cut)
        *cut = tooLong;
    return pw::common::decodeDocumentAs(bytes, locale, chosen);
}

std::optional<QString> readTextFile(const QString& path, const pw::common::CodePage& locale) {
    if (auto document = readDocument(path, locale))
        return std::move(document->text);
    return std::nullopt;
}

QString writePage(const QString& path, const QString& text, const pw::common::CodePage& codePage,
                  pw::common::WriteSteps& steps) {
    // A file the user may replace in a folder they may not write to still gets written.
    pw::common::AtomicFileWriter file(path, pw::common::InPlace::Allowed, steps);
    if (file.open() && file.write(codePage.encode(text)) && file.write("\r\n") && file.commit())
        return {};
    return file.errorString();
}

QString writeResult(const QString& path, const QByteArray& ascii, pw::common::WriteSteps& steps) {
    pw::common::AtomicFileWriter file(path, pw::common::InPlace::Allowed, steps);
    if (file.open() && file.write(ascii) && file.write("\r\n") && file.commit())
        return {};
    return file.errorString();
}

} // namespace entitor
