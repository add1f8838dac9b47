#pragma once

#include "common/statefolders.h"

#include <QString>

namespace pw::core {

// Where the program's files are. Documents, templates and tools sit in the installation
// folder (the program file's folder); Config, Log and Temp sit where common::stateFoldersFor
// puts them: in the installation folder when it is portable, else in the user's XDG folders.
class Installation {
public:
    // A portable layout: Config, Log and Temp under stateFolder.
    Installation(QString installFolder, const QString& stateFolder);
    Installation(QString installFolder, common::StateFolders folders);

    static Installation forFolder(const QString& installFolder);

    QString installFolder() const { return m_installFolder; }
    bool isPortable() const { return m_folders.portable; }

    QString configFolder() const { return m_folders.config; }
    QString logFolder() const { return m_folders.log; }
    QString tempFolder() const { return m_folders.temp; }

    QString configPath(const QString& fileName) const { return configFolder() + QLatin1Char('/') + fileName; }
    QString tempPath(const QString& fileName) const { return tempFolder() + QLatin1Char('/') + fileName; }
    QString installPath(const QString& relative) const {
        return m_installFolder + QLatin1Char('/') + relative;
    }

    // An installed copy whose state is still in the earlier per-user folder (Config, Log and
    // Temp under earlierFolder) and not yet in its own: moves it over, once. Returns the log
    // line that says what was moved, or nothing when there was nothing to move.
    QString moveEarlierState(const QString& earlierFolder = common::earlierUserStateFolder()) const;

private:
    QString m_installFolder;
    common::StateFolders m_folders;
};

} // namespace pw::core
