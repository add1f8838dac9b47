/*
 * Path helpers over text with "/" as separator, and two that ask the system:
 * fileExistsIgnoringCase tries an exact lookup and only then lists the holding folder, and
 * currentFolder asks getcwd with a growing buffer. lastComponent and folderPart clean the path
 * first, so a trailing slash adds no component.
 */
#include "pathroutines.h"

#include "common/filenames.h"
#include "core/platform/folderlisting.h"

#include <QDir>

#include <cerrno>
#include <unistd.h>

#include <vector>

namespace pw::platform {

namespace {
constexpr QChar kSeparator = QLatin1Char('/');
}

QString namePart(const QString& text) {
    const qsizetype slash = text.lastIndexOf(kSeparator);
    if (slash >= 0)
        return text.mid(slash + 1);
    // Only a bare name gets here: "a.tar.gz" gives "a.tar", and ".bashrc" gives "" as its dot is
    // at 0.
    const qsizetype dot = text.lastIndexOf(QLatin1Char('.'));
    return dot >= 0 ? text.left(dot) : text;
}

QString extensionOf(QStringView name) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot >= 0 ? name.mid(dot + 1).toString().toLower() : QString();
}

bool extensionInList(const QString& extension, const QString& list) {
    if (list.isEmpty())
        return false;
    for (QStringView entry : QStringView(list).split(QLatin1Char(';')))
        if (entry.compare(extension, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString lastComponent(const QString& path) {
    const QString clean = QDir::cleanPath(path);
    if (clean == QStringLiteral("/"))
        return QString();
    return clean.mid(clean.lastIndexOf(kSeparator) + 1);
}

QString folderPart(const QString& path) {
    const QString clean = QDir::cleanPath(path);
    const qsizetype slash = clean.lastIndexOf(kSeparator);
    // Both "/a" (slash at 0) and a name with no slash give the root.
    if (slash <= 0)
        return QStringLiteral("/");
    return clean.left(slash);
}

bool fileExistsIgnoringCase(const QString& path, QString* actualName) {
    const QString name = lastComponent(path);
    if (name.isEmpty())
        return false;
    if (platform::systemFileSystem().fileExists(path)) {
        if (actualName)
            *actualName = name;
        return true;
    }
    // The slow path: a listing that fails has no entries and so yields false, and a folder of a
    // matching name is skipped.
    const platform::FolderListing listing = platform::listFolder(folderPart(path), /*includeHidden=*/true);
    for (const platform::FolderEntry& entry : listing.entries) {
        if (!entry.isFolder && entry.name.compare(name, Qt::CaseInsensitive) == 0) {
            if (actualName)
                *actualName = entry.name;
            return true;
        }
    }
    return false;
}

QString currentFolder() {
    std::vector<char> buffer(4096);
    // ERANGE means the buffer was too short, so 4096 grows to 8192 and so on; any other failure
    // gives the root.
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE)
            return QDir::rootPath();
        buffer.resize(buffer.size() * 2);
    }
    return common::nameFromBytes(buffer.data());
}

} // namespace pw::platform
