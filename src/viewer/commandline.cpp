/*
 * Implements the command box's rules as free functions: Enter's choice between opening a file and
 * running the line, turning a shown name back into the real one, the terminal argument list, and
 * the run history. decideCommandLine gets the file test as a callback, so it touches no file
 * system itself. findTerminal supplies a path of the kind consoleCommand expects as its first
 * element. The history functions work on a list the caller owns.
 */
#include "commandline.h"

#include "common/filenames.h"

#include <QDir>
#include <QStandardPaths>

namespace pw::viewer {

CommandLineAction decideCommandLine(const QString& line, const QString& openFolder,
                                    const std::function<bool(const QString&)>& isFile) {
    if (!line.isEmpty()) {
        if (isFile(line))
            return {CommandLineAction::OpenFile, QDir::cleanPath(QDir::current().absoluteFilePath(line))};
        if (!openFolder.isEmpty()) {
            // Tried only when the line is not a file as typed, so a working-directory file wins
            // over one of the same name in the open folder.
            const QString inFolder = QDir(openFolder).filePath(line);
            if (isFile(inFolder))
                return {CommandLineAction::OpenFile, inFolder};
        }
    }
    return {CommandLineAction::RunInConsole, QString()};
}

ShownInBox shownInBox(const QString& name) {
    return {common::shownText(name), name};
}

QString lineToRun(const QString& line, const ShownInBox& shown) {
    // An empty text would match at every position, and a text equal to the name needs no change.
    if (shown.text.isEmpty() || shown.text == shown.name)
        return line;
    // Every occurrence of the shown text is replaced, not only the first.
    return QString(line).replace(shown.text, shown.name);
}

bool consoleClosesWhenDone(bool dosShellClose, bool shiftDown) {
    // Example: the setting says close and Shift is down, so this gives false and the console
    // stays.
    return dosShellClose != shiftDown;
}

QStringList consoleCommand(const QString& terminal, const QString& line, bool closeWhenDone) {
    // The line travels as a positional parameter, so the script around it stays fixed.
    const QString script = closeWhenDone ? QStringLiteral("eval \"$1\"")
                                         : QStringLiteral("eval \"$1\"; exec \"${SHELL:-/bin/sh}\" -i");
    // Example for "ls": terminal -e /bin/sh -c 'eval "$1"' sh ls; "sh" becomes $0, so the line
    // arrives as $1 without being spliced into the script.
    return {terminal,
            QStringLiteral("-e"),
            QStringLiteral("/bin/sh"),
            QStringLiteral("-c"),
            script,
            QStringLiteral("sh"),
            line};
}

QString findTerminal() {
    for (const char* name : {"x-terminal-emulator", "xterm"}) {
        const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!path.isEmpty())
            return path;
    }
    return {};
}

bool addToHistory(QStringList& history, const QString& line) {
    if (history.contains(line, Qt::CaseSensitive))
        return false;
    history.append(line);
    return true;
}

std::optional<QString> stepHistory(const QStringList& history, const QString& current, int step) {
    if (history.isEmpty())
        return std::nullopt;
    // indexOf finds the first equal entry; entries added through addToHistory are unique.
    const qsizetype at = history.indexOf(current);
    qsizetype next;
    if (at < 0)
        next = step < 0 ? history.size() - 1 : 0;
    else
        next = at + step;
    if (next < 0 || next >= history.size())
        return std::nullopt;
    return history.at(next);
}

} // namespace pw::viewer
