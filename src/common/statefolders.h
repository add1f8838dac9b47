#pragma once

#include <QString>

namespace pw::common {

// Where a Pathwick installation keeps its Config, Log and Temp folders. A portable
// installation (a file named "portable" beside the program, as in the build tree) keeps them
// in its own folder. Every other one — installed anywhere, run by root as by any user — keeps
// them in the user's XDG folders and never writes under its installation folder.
struct StateFolders {
    QString config;
    QString log;
    QString temp;
    bool portable = false;
};

bool isPortableInstallation(const QString& installFolder);
StateFolders stateFoldersFor(const QString& installFolder);

// $XDG_CONFIG_HOME/pathwick, $XDG_STATE_HOME/pathwick, $XDG_CACHE_HOME/pathwick, each base
// folder taken from its variable when that holds an absolute path, else its default in home.
StateFolders userStateFolders();

// The folder earlier versions kept the state of an installed copy in: $XDG_DATA_HOME/Pathwick.
QString earlierUserStateFolder();

} // namespace pw::common
