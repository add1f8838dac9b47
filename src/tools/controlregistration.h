#pragma once

#include <QString>
#include <QStringList>

namespace pw::common {
class Shell;
}
namespace pw::platform {
class FileSystem;
}

namespace pw::tools {

// Where regsvr32 and the compatibility layer's system folder are looked for; the window takes
// it as a value so that tests can lay out their own.
struct RegistrationEnvironment {
    QString searchPath;          // PATH
    QString compatibilityPrefix; // WINEPREFIX, or the home folder's .wine
};

RegistrationEnvironment currentRegistrationEnvironment();

// The first executable regsvr32 on the search path; empty when there is none.
QString findRegsvr32(const RegistrationEnvironment& environment);

// The system32 folder of the compatibility layer that provides regsvr32; empty when regsvr32
// is missing or the layer has no such folder.
QString compatibilitySystemFolder(const RegistrationEnvironment& environment);

// A local path as the compatibility layer names it: drive Z: is the root. Every path becomes
// absolute first, so a name that begins with a dash or a slash can never pass for a switch.
QString compatibilityPath(const QString& localPath);

// The arguments regsvr32 is started with for one file.
QStringList regsvr32Arguments(const QString& localPath, bool unregister);

// The control files (dll, ocx, cpl, any letter case) among names, as paths in folder.
QStringList controlFilesIn(const QString& folder, const QStringList& names);

// One file that could not be copied into the system folder.
struct CopyFailure {
    QString path;
    QString reason;
};

// Copies each entry into systemFolder under its own name, replacing a file of that name, and
// replaces the entry by the copy's path. An entry that already is that file is left alone; an
// entry whose copy fails keeps its path and is returned as failed.
QList<CopyFailure> copyIntoSystemFolder(QStringList& entries, const QString& systemFolder,
                                        platform::FileSystem& fileSystem, QList<bool>* copied = nullptr);

} // namespace pw::tools
