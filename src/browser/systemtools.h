#pragma once

#include <QString>
#include <QStringList>

namespace pw::browser {

// The "Windows 自带工具" submenu maps each of the nine Windows tools to the desktop program
// that does the same job here. The first candidate found on PATH is started; the caption
// names what is started.
struct SystemTool {
    QString caption;        // when one of the candidates is installed; %1 is its name
    QStringList candidates; // program names, best first
};
const QList<SystemTool>& systemTools();

// The first candidate that is installed, as a full path; empty when none is.
QString installedProgram(const QStringList& candidates);
// The caption of entry i: names the program that would start (the first candidate when
// none is installed).
QString systemToolCaption(int index);

} // namespace pw::browser
