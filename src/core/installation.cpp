/*
 * Builds the folder layout from an installation folder plus Config, Log and Temp folders. These
 * are either given, put under one state folder as a portable layout, or chosen by
 * common::stateFoldersFor. Paths are cleaned, so joining them with '/' gives a single separator.
 * moveEarlierState renames the state folders of an earlier per-user location into this layout,
 * once.
 */
#include "installation.h"

#include "platform/filesystem.h"

#include <QDir>
#include <QStringList>

namespace pw::core {

// The trailing true sets the portable flag that isPortable() reads.
Installation::Installation(QString installFolder, const QString& stateFolder)
    : Installation(std::move(installFolder),
                   common::StateFolders{QDir::cleanPath(stateFolder) + QStringLiteral("/Config"),
                                        QDir::cleanPath(stateFolder) + QStringLiteral("/Log"),
                                        QDir::cleanPath(stateFolder) + QStringLiteral("/Temp"), true}) {}

Installation::Installation(QString installFolder, common::StateFolders folders)
    : m_installFolder(QDir::cleanPath(installFolder)), m_folders(std::move(folders)) {}

Installation Installation::forFolder(const QString& installFolder) {
    return Installation(installFolder, common::stateFoldersFor(installFolder));
}

QString Installation::moveEarlierState(const QString& earlierFolder) const {
    // A portable copy keeps its state beside the program, so nothing is moved; a missing earlier
    // folder means there is nothing to do.
    if (isPortable() || !platform::systemFileSystem().folderExists(earlierFolder))
        return {};
    const struct {
        QString from, to;
    } moves[] = {
        {earlierFolder + QStringLiteral("/Config"), configFolder()},
        {earlierFolder + QStringLiteral("/Log"), logFolder()},
        {earlierFolder + QStringLiteral("/Temp"), tempFolder()},
    };
    // Once: a state folder of this version already in use is never overwritten.
    if (platform::systemFileSystem().folderExists(configFolder()) ||
        platform::systemFileSystem().folderExists(logFolder()))
        return {};
    QStringList moved;
    for (const auto& move : moves) {
        if (!platform::systemFileSystem().folderExists(move.from))
            continue;
        // Creates the target's parent so the rename has somewhere to land; the target itself must
        // not exist, because renameNoReplace does not replace it.
        QDir().mkpath(QDir::cleanPath(move.to + QStringLiteral("/..")));
        // Across file systems this copies and then removes.
        if (platform::systemFileSystem().renameNoReplace(move.from, move.to))
            moved << move.to;
    }
    // Nothing was moved, so no log line is written and the earlier folder is left alone.
    if (moved.isEmpty())
        return {};
    // Gone only when nothing else was left in it.
    QDir().rmdir(earlierFolder);
    // The log line names the earlier folder and each destination that was moved, separated by ",
    // ".
    return QStringLiteral("完成 已将旧的状态文件夹 %1 移到 %2")
        .arg(earlierFolder, moved.join(QStringLiteral(", ")));
}

} // namespace pw::core
