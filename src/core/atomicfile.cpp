#include "atomicfile.h"

#include <QSaveFile>

namespace pw::core {

bool writeFileAtomically(const QString& path, const QByteArray& content, QString* error) {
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
