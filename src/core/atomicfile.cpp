#include "atomicfile.h"

#include <QSaveFile>

namespace pw::core {

bool writeFileAtomically(const QString& path, const QByteArray& content, QString* error) {
    QSaveFile file(path);
    // A read-only target must not stop the save: the program's own files are replaced
    // whatever their attributes, as the old delete-then-write did.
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
