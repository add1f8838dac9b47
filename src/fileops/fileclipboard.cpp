#include "fileclipboard.h"

#include "common/filenames.h"

#include <QDir>
#include <QMimeData>
#include <QUrl>

namespace pw::fileops {

namespace {

const QString kUriList = QStringLiteral("text/uri-list");
const QString kGnomeCopied = QStringLiteral("x-special/gnome-copied-files");
const QString kKdeCut = QStringLiteral("application/x-kde-cutselection");

// One entry of a list, as a local absolute path, or empty when it names no local file.
QString localPathOf(const QString& entry) {
    if (entry.startsWith(QLatin1Char('/')))
        return QDir::cleanPath(entry);
    const QUrl url(entry, QUrl::StrictMode);
    if (!url.isValid() || !url.isLocalFile())
        return {};
    const QString path = localPathOfUrl(url);
    return QDir::isAbsolutePath(path) ? QDir::cleanPath(path) : QString();
}

// A file URI of the path's exact bytes, so that another program reaches the same file.
QByteArray uriOf(const QString& path) {
    if (!common::holdsRawBytes(path))
        return QUrl::fromLocalFile(path).toEncoded();
    return "file://" + common::bytesFromName(path).toPercentEncoding("/");
}

// The lines of a list; a URI list may carry comment lines beginning with "#".
QStringList entriesOf(const QByteArray& bytes, bool uriList) {
    QStringList entries;
    qsizetype start = 0;
    while (start <= bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0)
            end = bytes.size();
        QByteArray line = bytes.mid(start, end - start);
        if (line.endsWith('\r'))
            line.chop(1);
        start = end + 1;
        if (line.isEmpty() || (uriList && line.startsWith('#')))
            continue;
        entries << common::nameFromBytes(line);
    }
    return entries;
}

void sortEntries(const QStringList& entries, ClipboardFiles& files) {
    for (const QString& entry : entries) {
        const QString path = localPathOf(entry);
        if (path.isEmpty())
            files.refused << entry;
        else
            files.paths << path;
    }
}

} // namespace

QString localPathOfUrl(const QUrl& url) {
    // The URI carries the name's bytes percent-encoded; Qt would read them as UTF-8.
    if (!url.host().isEmpty())
        return url.toLocalFile();
    return common::nameFromBytes(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()));
}

std::unique_ptr<QMimeData> fileClipboardData(const QStringList& paths, TransferMode mode) {
    auto data = std::make_unique<QMimeData>();
    QByteArray uris;
    for (const QString& path : paths) {
        if (!uris.isEmpty())
            uris += "\r\n";
        uris += uriOf(path);
    }
    // RFC 2483 lines end in CR LF; GNOME's list is the action and the URIs, one a line.
    data->setData(kUriList, uris + "\r\n");
    QByteArray gnome = mode == TransferMode::Cut ? QByteArrayLiteral("cut") : QByteArrayLiteral("copy");
    for (const QString& path : paths)
        gnome += '\n' + uriOf(path);
    data->setData(kGnomeCopied, gnome);
    if (mode == TransferMode::Cut)
        data->setData(kKdeCut, QByteArrayLiteral("1"));
    QStringList shown;
    for (const QString& path : paths)
        shown << common::shownText(path);
    data->setText(shown.join(QLatin1Char('\n')));
    return data;
}

ClipboardFiles readFileClipboard(const QMimeData& data) {
    ClipboardFiles files;
    if (data.hasFormat(kGnomeCopied)) {
        QStringList entries = entriesOf(data.data(kGnomeCopied), false);
        if (!entries.isEmpty() &&
            (entries.first() == QLatin1String("copy") || entries.first() == QLatin1String("cut"))) {
            files.mode = entries.takeFirst() == QLatin1String("cut") ? TransferMode::Cut : TransferMode::Copy;
            sortEntries(entries, files);
            return files;
        }
    }
    if (data.hasFormat(kUriList)) {
        sortEntries(entriesOf(data.data(kUriList), true), files);
        if (data.data(kKdeCut).trimmed() == "1")
            files.mode = TransferMode::Cut;
        return files;
    }
    if (data.hasText()) {
        const QStringList lines = entriesOf(data.text().toUtf8(), false);
        ClipboardFiles fromText;
        sortEntries(lines, fromText);
        if (fromText.refused.isEmpty())
            return fromText;
    }
    return files;
}

QString numberedCopyName(const QString& name, bool isFolder,
                         const std::function<bool(const QString&)>& taken) {
    // The extension is what follows the last dot, unless the dot opens the name (".bashrc").
    const qsizetype dot = isFolder ? -1 : name.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot > 0 ? name.left(dot) : name;
    const QString extension = dot > 0 ? name.mid(dot) : QString();
    for (int n = 2; n < 100000; ++n) {
        const QString candidate = QStringLiteral("%1 (%2)%3").arg(stem).arg(n).arg(extension);
        if (!taken(candidate))
            return candidate;
    }
    return {};
}

bool isInsideFolder(const QString& target, const QString& folder) {
    const QString clean = QDir::cleanPath(folder);
    const QString inside = QDir::cleanPath(target);
    if (inside == clean)
        return true;
    return inside.startsWith(clean.endsWith(QLatin1Char('/')) ? clean : clean + QLatin1Char('/'));
}

} // namespace pw::fileops
