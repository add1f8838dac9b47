/*
 * Works out where a program keeps its configuration, state and cache. An installation folder
 * holding a regular file named "portable" keeps all three in its own Config, Log and Temp folders;
 * otherwise each goes into a "pathwick" folder under the user's XDG base folders.
 * earlierUserStateFolder names a "Pathwick" folder under XDG_DATA_HOME.
 */
#include "statefolders.h"

#include "filenames.h"

#include <QDir>

#include <sys/stat.h>

namespace pw::common {

namespace {

QString xdgBase(const char* variable, const char* underHome) {
    const QString value = qEnvironmentVariable(variable);
    // A relative value would depend on the working folder: ignored, as desktops do.
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    // For example, with XDG_STATE_HOME unset and the home folder /home/u, this gives
    // /home/u/.local/state.
    return QDir::homePath() + QLatin1Char('/') + QLatin1String(underHome);
}

} // namespace

bool isPortableInstallation(const QString& installFolder) {
    struct stat facts {};
    // Only a regular file counts; a folder named "portable" leaves the installation a per-user
    // one.
    return ::stat(bytesFromName(installFolder + QStringLiteral("/portable")).constData(), &facts) == 0 &&
           S_ISREG(facts.st_mode);
}

StateFolders userStateFolders() {
    return {xdgBase("XDG_CONFIG_HOME", ".config") + QStringLiteral("/pathwick"),
            xdgBase("XDG_STATE_HOME", ".local/state") + QStringLiteral("/pathwick"),
            xdgBase("XDG_CACHE_HOME", ".cache") + QStringLiteral("/pathwick"), false};
}

StateFolders stateFoldersFor(const QString& installFolder) {
    if (!isPortableInstallation(installFolder))
        return userStateFolders();
    const QString base = QDir::cleanPath(installFolder);
    return {base + QStringLiteral("/Config"), base + QStringLiteral("/Log"), base + QStringLiteral("/Temp"),
            true};
}

QString earlierUserStateFolder() {
    return xdgBase("XDG_DATA_HOME", ".local/share") + QStringLiteral("/Pathwick");
}

} // namespace pw::common
