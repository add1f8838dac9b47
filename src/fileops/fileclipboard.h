#pragma once

#include <QStringList>

#include <functional>
#include <memory>

class QMimeData;
class QUrl;

namespace pw::fileops {

// Files on the clipboard, as every Linux file manager exchanges them.
enum class TransferMode { Copy, Cut };

// One entry naming a file, as another program hands it over (a line of a clipboard list, a
// dropped URL, an argument over D-Bus), as the local absolute path it names; empty when it
// names no file of this computer. Taken are absolute paths and file URIs whose host is empty
// or "localhost"; the URI's percent-encoded bytes are the name's bytes as they are (a name
// kept in GBK bytes arrives as those bytes). Refused are relative paths, other schemes, Qt's
// resource form "file::/x", other hosts, queries and fragments, and any NUL (raw or %00),
// which the system would silently cut the name at. An encoded "/" (%2F) cannot be part of a
// name, and the folder separator it would become is not what the sender wrote: refused too.
QString localPathOfEntry(QByteArrayView entry);
QString localPathOfEntry(const QString& entry);
QString localPathOfUrl(const QUrl& url);

// The file URI of a path's exact bytes, every byte outside the unreserved set percent-encoded.
QByteArray fileUriOf(const QString& path);

// text/uri-list (percent-encoded file URIs), x-special/gnome-copied-files ("copy" or "cut", then
// the URIs), application/x-kde-cutselection ("1") for a cut, and text/plain with the paths.
std::unique_ptr<QMimeData> fileClipboardData(const QStringList& paths, TransferMode mode);

struct ClipboardFiles {
    TransferMode mode = TransferMode::Copy;
    QStringList paths;   // local and absolute; whether they exist is the paste's to find out
    QStringList refused; // what names no local file: other schemes, relative or malformed entries
    bool isEmpty() const { return paths.isEmpty() && refused.isEmpty(); }
};

// Sorts entries into the paths they name and the refused ones; a path named twice is kept once.
ClipboardFiles filesOfEntries(const QList<QByteArray>& entries);
// Dropped URLs, as their encoded form says them.
ClipboardFiles filesOfUrls(const QList<QUrl>& urls);

// What another program (or this one) put on the clipboard as files. GNOME's list says whether it
// was a cut; KDE's mark says so for the plain URI list; plain text counts when every line is an
// absolute path or a file URI, so that a copied paragraph is not taken for files.
ClipboardFiles readFileClipboard(const QMimeData& data);

// A free name for a copy of `name` in the same folder: "a (2).txt", then "a (3).txt", …; a
// folder or a name without an extension gets the number at its end ("docs (2)", ".bashrc (2)").
// Empty when no number is free.
QString numberedCopyName(const QString& name, bool isFolder,
                         const std::function<bool(const QString&)>& taken);

// Whether target lies inside (or is) folder: a folder is never copied or moved into itself.
bool isInsideFolder(const QString& target, const QString& folder);

} // namespace pw::fileops
