#pragma once

#include "core/platform/programfiles.h"

#include <QString>
#include <QStringList>

#include <optional>

// What the opening commands decide before they hand anything to the desktop: which files
// count as programs, how an argument template becomes an argument list, which program
// plays the part of the plain-text editor and how the wallpaper is set.
namespace pw::viewer {

// The executable guard lives with the platform, where the browser reaches it too.
using platform::isGuardedExtension;
using platform::runsAsProgram;

// The file address of a path for another program: its name's exact bytes, percent-encoded.
QString fileUrlText(const QString& path);

// What a template's macros stand for, for one file.
struct MacroValues {
    QString fullPath;   // %f
    QString fileName;   // %n
    QString extension;  // %e, lower case, without the dot
    QString openFolder; // %d
};
MacroValues macroValuesOf(const QString& filePath, const QString& openFolder);

// Splits the template into arguments (blanks separate, double quotes group, as a command
// line is written) and only then replaces %f, %n, %e and %d inside each argument, in one
// pass, so a file name is always part of one argument and a "%n" inside a replaced value is
// never replaced again. A template without macros gives its own words.
QStringList expandArgumentTemplate(const QString& argumentTemplate, const MacroValues& values);

// The antivirus setting: program path and argument template joined by the first "|".
struct ProgramTemplate {
    QString program;
    QString arguments;
};
ProgramTemplate splitProgramTemplate(const QString& setting);

// The program a path names: an existing file as given, a bare name looked up on PATH.
// Empty when there is none.
QString findProgram(const QString& program);

// A launcher's Exec line with its field codes applied to one file: %f %F %u %U become the
// file (a URL for %u/%U), %% a percent sign, other codes vanish. Quoting as the desktop
// entry rules define it. Empty when the line has no program.
QStringList desktopExecCommand(const QString& execLine, const QString& filePath);
// The Exec line of a launcher file (the [Desktop Entry] group); empty when none.
QString desktopExecLine(const QString& desktopFile);
// The launcher file of a desktop id such as "org.gnome.gedit.desktop" in the data folders.
QString findDesktopFile(const QString& desktopId);

// The program and arguments that open a file in the desktop's plain-text editor: the
// default application of text/plain, else the first installed plain editor. Empty when
// there is none. defaultDesktopId is what the desktop names as the default.
QStringList plainEditorCommand(const QString& filePath, const QString& defaultDesktopId);
// The desktop's default application for a MIME type ("" when it names none).
QString defaultDesktopIdFor(const QString& mimeType);

// The commands that make the file the desktop wallpaper on the named desktop (the value of
// XDG_CURRENT_DESKTOP); empty when the desktop is not one we know how to tell.
QList<QStringList> wallpaperCommands(const QString& currentDesktop, const QString& filePath);

} // namespace pw::viewer
