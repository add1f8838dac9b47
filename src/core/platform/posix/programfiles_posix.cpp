/*
 * Decides whether opening a path would start a program: first by the text after the name's last
 * dot, then by the execute bits of the file the path finally names.
 */
#include "core/platform/programfiles.h"

#include "core/platform/entryfacts.h"

#include <QFileInfo>
#include <QStringList>

namespace pw::platform {

bool isGuardedExtension(const QString& extension) {
    static const QStringList guarded = {QStringLiteral("exe"), QStringLiteral("com"), QStringLiteral("bat"),
                                        QStringLiteral("pif"), QStringLiteral("scr")};
    return guarded.contains(extension.toLower());
}

bool runsAsProgram(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A name without a dot has no extension, and "setup.tar.EXE" gives "exe", which is guarded.
    const QString extension = dot < 0 ? QString() : name.mid(dot + 1).toLower();
    if (isGuardedExtension(extension) || extension == QLatin1String("desktop"))
        return true;
    // Links are followed; a path that cannot be examined, or a folder, is not a program.
    const std::optional<platform::EntryFacts> facts = platform::entryFacts(path, platform::FollowLinks::Yes);
    // Executable by its owner, its group or anyone.
    return facts && facts->isFile() && (facts->permissions & 0111) != 0;
}

} // namespace pw::platform
