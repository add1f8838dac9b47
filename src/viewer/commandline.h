#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The command line box's rules: what Enter does with the typed line, the console command
// that runs it in the open folder, and the history.
namespace pw::viewer {

// What Enter in the command box does with the line.
struct CommandLineAction {
    enum Kind { OpenFile, RunInConsole } kind = RunInConsole;
    QString path; // OpenFile: the file to open
};
// The line names a file as typed (relative to the working directory), or as a name in the
// open folder: that file is opened. Anything else is run. isFile answers whether a path is
// an existing file (hidden, read-only files count; folders do not).
CommandLineAction decideCommandLine(const QString& line, const QString& openFolder,
                                    const std::function<bool(const QString&)>& isFile);

// A name put into the box by the "show name" commands: shown readably, while the line that
// runs still reaches the file. A name in raw bytes (GBK, say) shows decoded; where the line
// still holds that text when it runs, the name itself takes its place.
struct ShownInBox {
    QString text; // what the box shows
    QString name; // the folder or file name it stands for
};
ShownInBox shownInBox(const QString& name);
QString lineToRun(const QString& line, const ShownInBox& shown);

// Whether the console closes when the command ends: the setting, reversed by Shift.
bool consoleClosesWhenDone(bool dosShellClose, bool shiftDown);

// The program and arguments that run the line in a terminal window; the caller starts it in
// the open folder. When the console stays, an interactive shell follows the command. The
// line is the user's own command and goes to sh -c as one argument.
QStringList consoleCommand(const QString& terminal, const QString& line, bool closeWhenDone);
// The terminal emulator of this desktop (x-terminal-emulator, else xterm); empty when none.
QString findTerminal();

// The history keeps the order in which lines were first run; a line already there (with
// the same letter case) is not added again. Returns whether it was added.
bool addToHistory(QStringList& history, const QString& line);
// The entry one step before (step -1) or after (step 1) the one equal to current. A current
// text that is no entry starts from the end for a step back and from the start for a step
// forward; there is nothing before the first entry or after the last.
std::optional<QString> stepHistory(const QStringList& history, const QString& current, int step);

} // namespace pw::viewer
