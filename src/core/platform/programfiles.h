#pragma once

#include <QString>

// Which files would run as programs when opened: what the "run executable files" preference
// guards, for the browser's own open and the opening commands alike.
namespace pw::platform {

// The five extensions the "run executable files" preference guards, compared in lower case.
bool isGuardedExtension(const QString& extension);

// Whether opening the path would run a program here: one of the five extensions, a desktop
// launcher, or a regular file with an execute permission bit. Folders are never programs.
bool runsAsProgram(const QString& path);

} // namespace pw::platform
