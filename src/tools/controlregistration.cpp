/*
 * Supports registering control files through regsvr32 under a Windows compatibility layer. The
 * environment is read once into a value. From it, findRegsvr32 and compatibilitySystemFolder
 * locate the tool and the layer's system32 folder. controlFilesIn picks the files to register,
 * copyIntoSystemFolder may move them into that folder, and regsvr32Arguments builds each command
 * line with the path rewritten into the layer's Z: form.
 */
#include "tools/controlregistration.h"

#include "common/filenames.h"

#include "core/platform/entryfacts.h"
#include "core/platform/filesystem.h"

#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>

namespace pw::tools {

namespace {

bool sameFile(const QString& a, const QString& b) {
    // Links are followed, so a link in the system folder that points at the entry counts as the
    // same file.
    return platform::sameEntry(a, b, platform::FollowLinks::Yes);
}

} // namespace

RegistrationEnvironment currentRegistrationEnvironment() {
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    RegistrationEnvironment result;
    result.searchPath = env.value(QStringLiteral("PATH"));
    result.compatibilityPrefix = env.value(QStringLiteral("WINEPREFIX"));
    // An unset WINEPREFIX and an empty one both fall back to the home folder's .wine.
    if (result.compatibilityPrefix.isEmpty())
        result.compatibilityPrefix = QDir::homePath() + QStringLiteral("/.wine");
    return result;
}

QString findRegsvr32(const RegistrationEnvironment& environment) {
    // Empty PATH parts are skipped rather than read as the current folder. The first match in PATH
    // order wins.
    for (const QString& folder : environment.searchPath.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        const QFileInfo candidate(QDir(folder).filePath(QStringLiteral("regsvr32")));
        if (candidate.isFile() && candidate.isExecutable())
            return candidate.absoluteFilePath();
    }
    return {};
}

QString compatibilitySystemFolder(const RegistrationEnvironment& environment) {
    if (findRegsvr32(environment).isEmpty() || environment.compatibilityPrefix.isEmpty())
        return {};
    const QString folder =
        QDir(environment.compatibilityPrefix).filePath(QStringLiteral("drive_c/windows/system32"));
    // The folder is returned only when it exists, with redundant separators and dot parts removed.
    return QFileInfo(folder).isDir() ? QDir::cleanPath(folder) : QString();
}

QString compatibilityPath(const QString& localPath) {
    QString absolute = QDir::cleanPath(QFileInfo(localPath).absoluteFilePath());
    return QStringLiteral("Z:") + absolute.replace(QLatin1Char('/'), QLatin1Char('\\'));
}

QStringList regsvr32Arguments(const QString& localPath, bool unregister) {
    QStringList arguments;
    // The switch comes before the path, so the arguments are either the path alone or /u then the
    // path.
    if (unregister)
        arguments << QStringLiteral("/u");
    arguments << compatibilityPath(localPath);
    return arguments;
}

QStringList controlFilesIn(const QString& folder, const QStringList& names) {
    QStringList paths;
    for (const QString& name : names) {
        // Only the part after the last dot counts, so x.OCX is taken and x.dll.bak is not.
        const QString suffix = QFileInfo(name).suffix().toLower();
        if (suffix == QLatin1String("dll") || suffix == QLatin1String("ocx") ||
            suffix == QLatin1String("cpl"))
            paths << QDir(folder).filePath(name);
    }
    return paths;
}

QList<CopyFailure> copyIntoSystemFolder(QStringList& entries, const QString& systemFolder,
                                        platform::FileSystem& fileSystem, QList<bool>* copied) {
    QList<CopyFailure> failures;
    if (copied)
        copied->clear();
    for (QString& entry : entries) {
        // Only the file name is kept, so two entries with the same name from different folders
        // land on the same target.
        const QString target = QDir(systemFolder).filePath(QFileInfo(entry).fileName());
        bool ok = true;
        // Copying a file onto itself would truncate it before reading it.
        if (!sameFile(entry, target)) {
            const platform::OpResult result = fileSystem.copyFile(entry, target, true);
            if (!result) {
                failures.append({entry, result.error});
                ok = false;
            }
        }
        // An entry that already is its target also counts as copied and takes the target's path.
        // The copied flags line up one to one with entries.
        if (ok)
            entry = target;
        if (copied)
            copied->append(ok);
    }
    return failures;
}

} // namespace pw::tools
