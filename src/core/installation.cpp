#include "installation.h"

#include "common/filenames.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <unistd.h>

namespace pw::core {

Installation::Installation(QString installFolder, QString stateFolder)
    : m_installFolder(QDir::cleanPath(installFolder)), m_stateFolder(QDir::cleanPath(stateFolder)) {}

QString Installation::userStateFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Pathwick");
}

Installation Installation::forFolder(const QString& installFolder) {
    return choose(installFolder, ::access(common::bytesFromName(installFolder).constData(), W_OK) == 0);
}

Installation Installation::choose(const QString& installFolder, bool installFolderWritable) {
    return Installation(installFolder, installFolderWritable ? installFolder : userStateFolder());
}

} // namespace pw::core
