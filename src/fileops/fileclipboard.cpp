#include "fileclipboard.h"

#include "common/filenames.h"

#include <QDir>
#include <QMimeData>
#include <QSet>
#include <QUrl>

namespace pw::fileops {

namespace {

const QString kUriList = QStringLiteral("text/uri-list");
const QString kGnomeCopied = QStringLiteral("x-special/gnome-copied-files");
const QString kKdeCut = QStringLiteral("application/x-kde-cutselection");

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The bytes of a URI's path, its escapes decoded; empty when the path is no name of a file.
QByteArray decodedUriPath(QByteArrayView path) {
    QByteArray bytes;
    bytes.reserve(path.size());
    for (qsizetype i = 0; i < path.size(); ++i) {
        const char c = path[i];
        // A query or fragment names no file; a name holding these characters arrives escaped.
        if (c == '?' || c == '#' || c == '\0')
            return {};
        if (c != '%') {
            bytes += c;
            continue;
        }
        const int high = i + 2 < path.size() ? hexValue(path[i + 1]) : -1;
        const int low = high >= 0 ? hexValue(path[i + 2]) : -1;
        if (low < 0)
            return {};
        const char decoded = char(high * 16 + low);
        if (decoded == '\0' || decoded == '/')
            return {};
        bytes += decoded;
        i += 2;
    }
    return bytes;
}

// A refused entry as the user is shown it: a NUL would end the text where it stands.
QString shownEntry(QByteArrayView entry) {
    return common::shownText(common::nameFromBytes(entry)).replace(QChar(0), QChar(0x2400));
}

// A file URI of the path's exact bytes, so that another program reaches the same file.
QByteArray uriOf(const QString& path) {
    return fileUriOf(path);
}

// The lines of a list; a URI list may carry comment lines beginning with "#".
QList<QByteArray> entriesOf(const QByteArray& bytes, bool uriList) {
    QList<QByteArray> entries;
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
        entries << line;
    }
    return entries;
}

ClipboardFiles filesOfLines(const QByteArray& bytes, bool uriList) {
    return filesOfEntries(entriesOf(bytes, uriList));
}

} // namespace

QString localPathOfEntry(QByteArrayView entry) {
    if (entry.isEmpty())
        return {};
    QByteArray bytes;
    if (entry.front() == '/') {
        if (entry.contains('\0'))
            return {};
        bytes = entry.toByteArray();
    } else {
        constexpr QByteArrayView scheme("file:");
        if (entry.size() < scheme.size() ||
            QByteArrayView(entry.first(scheme.size())).compare(scheme, Qt::CaseInsensitive) != 0)
            return {};
        QByteArrayView rest = entry.sliced(scheme.size());
        if (rest.startsWith("//")) {
            rest = rest.sliced(2);
            const qsizetype slash = rest.indexOf('/');
            if (slash < 0)
                return {};
            const QByteArrayView host = rest.first(slash);
            if (!host.isEmpty() && host.compare(QByteArrayView("localhost"), Qt::CaseInsensitive) != 0)
                return {};
            rest = rest.sliced(slash);
        }
        // "file:/x" names /x; "file::/x" is Qt's resource form and "file:x" a relative name.
        if (!rest.startsWith('/'))
            return {};
        bytes = decodedUriPath(rest);
        if (bytes.isEmpty())
            return {};
    }
    // Most entries are clean already; cleaning is the costly part of a list of a million.
    const bool clean =
        !bytes.contains("//") && !bytes.contains("/.") && (bytes.size() == 1 || !bytes.endsWith('/'));
    const QString path = common::nameFromBytes(bytes);
    return clean ? path : QDir::cleanPath(path);
}

QString localPathOfEntry(const QString& entry) {
    return localPathOfEntry(QByteArrayView(common::bytesFromName(entry)));
}

QString localPathOfUrl(const QUrl& url) {
    return localPathOfEntry(QByteArrayView(url.toEncoded()));
}

QByteArray fileUriOf(const QString& path) {
    return "file://" + common::bytesFromName(path).toPercentEncoding("/");
}

ClipboardFiles filesOfEntries(const QList<QByteArray>& entries) {
    ClipboardFiles files;
    QSet<QString> seen;
    for (const QByteArray& entry : entries) {
        const QString path = localPathOfEntry(QByteArrayView(entry));
        if (path.isEmpty())
            files.refused << shownEntry(entry);
        else if (!seen.contains(path)) {
            seen.insert(path);
            files.paths << path;
        }
    }
    return files;
}

ClipboardFiles filesOfUrls(const QList<QUrl>& urls) {
    QList<QByteArray> entries;
    entries.reserve(urls.size());
    for (const QUrl& url : urls)
        entries << url.toEncoded();
    return filesOfEntries(entries);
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
    // The text is for pasting into a command line or a document: a path that reads as itself.
    // Where the shown form would not lead back to the file (a line break would split it, bytes
    // that are not UTF-8 would show as other characters), the URI stands instead.
    QStringList shown;
    for (const QString& path : paths) {
        const bool plain = !common::holdsRawBytes(path) && !path.contains(QLatin1Char('\n')) &&
                           !path.contains(QLatin1Char('\r'));
        shown << (plain ? path : QString::fromLatin1(uriOf(path)));
    }
    data->setText(shown.join(QLatin1Char('\n')));
    return data;
}

ClipboardFiles readFileClipboard(const QMimeData& data) {
    if (data.hasFormat(kGnomeCopied)) {
        QList<QByteArray> entries = entriesOf(data.data(kGnomeCopied), false);
        if (!entries.isEmpty() && (entries.first() == "copy" || entries.first() == "cut")) {
            const bool cut = entries.takeFirst() == "cut";
            ClipboardFiles files = filesOfEntries(entries);
            files.mode = cut ? TransferMode::Cut : TransferMode::Copy;
            return files;
        }
    }
    if (data.hasFormat(kUriList)) {
        ClipboardFiles files = filesOfLines(data.data(kUriList), true);
        if (data.data(kKdeCut).trimmed() == "1")
            files.mode = TransferMode::Cut;
        return files;
    }
    if (data.hasText()) {
        ClipboardFiles fromText = filesOfLines(data.text().toUtf8(), false);
        if (fromText.refused.isEmpty())
            return fromText;
    }
    return {};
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
