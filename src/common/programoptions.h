#pragma once

#include <QString>
#include <QStringList>

namespace pw::common {

// What a program says about itself on its command line.
struct ProgramDescription {
    QString command; // as typed: "pathwick"
    QString version; // one line: "Pathwick 1.1 Beta (Build 120)"
    QString usage;   // what follows the options in the usage line: "[路径]"
    QString summary; // one or two lines under the usage line
};

// What the command line asks before any window exists.
struct OptionsVerdict {
    enum class Action { Run, PrintAndExit, FailAndExit } action = Action::Run;
    QString text; // for standard output (PrintAndExit) or standard error (FailAndExit)
};

// --help and --version are answered at once; any other word that starts with "-" is an error,
// never taken for a path. Qt's own options (-platform, -style, …) pass through for QApplication.
// "--" ends the options: what follows is taken as it stands, so a file named "-x" can be opened.
OptionsVerdict readProgramOptions(const QStringList& arguments, const ProgramDescription& program);

// The arguments of main() as text, without the program name.
QStringList argumentsOf(int argc, char** argv);

// Runs readProgramOptions on main()'s arguments, prints what it says and returns the exit code
// to end with, or -1 when the program is to start.
int answerProgramOptions(int argc, char** argv, const ProgramDescription& program);

// Removes a leading "--" that ended the options, once QApplication has taken its own.
QStringList withoutOptionsEnd(QStringList arguments);

} // namespace pw::common
