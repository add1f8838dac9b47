#include "atomicfile.h"

#include "platform/filesystem.h"

#include <QSaveFile>

#include <cerrno>

namespace pw::core {

bool isReadOnlyFile(const QString& path) {
    const std::optional<int> attributes = platform::attributes(path);
    return attributes && (*attributes & platform::AttrReadOnly) && !(*attributes & platform::AttrDirectory);
}

bool writeFileAtomically(const QString& path, const QByteArray& content, QString* error) {
    // Checked here rather than left to the system: the superuser may write anything, and
    // the replacing rename never looks at the file's own permissions.
    if (isReadOnlyFile(path)) {
        if (error)
            *error = platform::systemErrorText(EACCES);
        return false;
    }
    QSaveFile file(path);
    // Never fall back to writing in place (as QSaveFile may where the folder is not
    // writable): that is exactly the half-written file this routine exists to prevent.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    if (file.write(content) != content.size()) {
        if (error)
            *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace pw::core
