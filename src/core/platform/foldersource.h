#pragma once

#include "folderlisting.h"

#include <QString>

namespace pw::platform {

// Places the browser lists like folders that are no folders on disk, such as the inside of
// an archive ("/home/a/b.zip/docs"). The browser asks a source before the file system.
class FolderSource {
public:
    virtual ~FolderSource() = default;
    // Whether the path is such a place (an archive itself counts: it opens as its top).
    virtual bool handles(const QString& path) const = 0;
    // As listFolder, for a path the source handles.
    virtual FolderListing list(const QString& path, bool includeHidden) = 0;
    // A real file with the content of the file at the path, of at most limit bytes, for a
    // preview or an opening; empty with the reason when there is none.
    virtual QString localCopy(const QString& path, qint64 limit, QString* error) = 0;
};

} // namespace pw::platform
