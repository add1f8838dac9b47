/*
 * Builds the command lines the viewer hands to other programs: file URLs, user argument templates
 * with %f/%n/%e/%d macros, launcher Exec lines, the plain-text editor and the wallpaper commands.
 * For the editor, findDesktopFile, desktopExecLine, desktopExecCommand and findProgram are
 * chained, with a fixed list of editors as fallback; defaultDesktopIdFor asks xdg-mime for the
 * desktop id that chain starts from. Names holding raw bytes reach URLs through fileUrlText with
 * their bytes intact. When nothing fits, the functions return empty values rather than errors.
 */
#include "openrules.h"

#include "common/filenames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTextStream>
#include <QUrl>

namespace pw::viewer {

QString fileUrlText(const QString& path) {
    // Names without raw bytes go through QUrl, which percent-encodes their UTF-8 form.
    if (!common::holdsRawBytes(path))
        return QUrl::fromLocalFile(path).toString();
    // A relative path is made absolute against the working directory; cleanPath drops "." and ".."
    // parts.
    const QString absolute =
        QDir::isAbsolutePath(path) ? QDir::cleanPath(path) : QFileInfo(path).absoluteFilePath();
    // The name's own bytes are percent-encoded with "/" left as it is, so the folder structure
    // stays visible in the address.
    return QString::fromLatin1("file://" + common::bytesFromName(absolute).toPercentEncoding("/"));
}

MacroValues macroValuesOf(const QString& filePath, const QString& openFolder) {
    MacroValues values;
    values.fullPath = filePath;
    // Without a slash lastIndexOf gives -1 and mid(0) keeps the whole path as the name.
    values.fileName = filePath.mid(filePath.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = values.fileName.lastIndexOf(QLatin1Char('.'));
    // The last dot decides: "a.tar.GZ" gives "gz", ".bashrc" gives "bashrc", and a name ending in
    // a dot or without one gives an empty extension.
    values.extension = dot < 0 ? QString() : values.fileName.mid(dot + 1).toLower();
    values.openFolder = openFolder;
    return values;
}

namespace {

QString replaceMacros(const QString& argument, const MacroValues& values) {
    QString out;
    out.reserve(argument.size());
    for (qsizetype i = 0; i < argument.size(); ++i) {
        const QChar c = argument.at(i);
        // A "%" at the end or before any other character is copied unchanged, e.g. "%x%n" with
        // name "a.txt" gives "%xa.txt".
        if (c == QLatin1Char('%') && i + 1 < argument.size()) {
            const QChar code = argument.at(i + 1);
            const QString* value = code == QLatin1Char('f')   ? &values.fullPath
                                   : code == QLatin1Char('n') ? &values.fileName
                                   : code == QLatin1Char('e') ? &values.extension
                                   : code == QLatin1Char('d') ? &values.openFolder
                                                              : nullptr;
            if (value) {
                out += *value;
                // Skipping the code character means the inserted value is never scanned again.
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

} // namespace

QStringList expandArgumentTemplate(const QString& argumentTemplate, const MacroValues& values) {
    // Quotes are resolved before any macro is replaced, so a path with spaces put in by %f stays
    // one argument.
    QStringList arguments = QProcess::splitCommand(argumentTemplate);
    for (QString& argument : arguments)
        argument = replaceMacros(argument, values);
    return arguments;
}

ProgramTemplate splitProgramTemplate(const QString& setting) {
    // Only the first bar splits, so the arguments may hold more bars; the program part is trimmed,
    // the arguments keep their blanks.
    const qsizetype bar = setting.indexOf(QLatin1Char('|'));
    if (bar < 0)
        return {setting.trimmed(), QString()};
    return {setting.left(bar).trimmed(), setting.mid(bar + 1)};
}

QString findProgram(const QString& program) {
    if (program.isEmpty())
        return {};
    // A name with a slash is a path, resolved against the working directory; it only has to be an
    // existing file.
    if (program.contains(QLatin1Char('/'))) {
        const QFileInfo info(program);
        return info.isFile() ? info.absoluteFilePath() : QString();
    }
    return QStandardPaths::findExecutable(program);
}

QStringList desktopExecCommand(const QString& execLine, const QString& filePath) {
    // Split by the launcher rules first: blanks separate, double quotes group, and inside
    // quotes a backslash escapes the next character.
    QStringList words;
    QString word;
    bool inWord = false;
    bool quoted = false;
    for (qsizetype i = 0; i < execLine.size(); ++i) {
        const QChar c = execLine.at(i);
        if (quoted) {
            if (c == QLatin1Char('\\') && i + 1 < execLine.size())
                word += execLine.at(++i);
            else if (c == QLatin1Char('"'))
                quoted = false;
            else
                word += c;
        } else if (c == QLatin1Char('"')) {
            // An opening quote marks a word as begun even if nothing follows it before the closing
            // quote.
            quoted = true;
            inWord = true;
        } else if (c.isSpace()) {
            if (inWord)
                words << word;
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        words << word;

    QStringList command;
    bool fileGiven = false;
    for (const QString& w : std::as_const(words)) {
        // Only a whole word equal to a file code is replaced by the file; codes inside longer
        // words are handled by the loop below.
        if (w == QLatin1String("%f") || w == QLatin1String("%F")) {
            command << filePath;
            fileGiven = true;
            continue;
        }
        if (w == QLatin1String("%u") || w == QLatin1String("%U")) {
            command << fileUrlText(filePath);
            fileGiven = true;
            continue;
        }
        QString out;
        // Any other "%x" pair is dropped and "%%" leaves one percent, e.g. "--name=%c%%" becomes
        // "--name=%"; words left empty are omitted.
        for (qsizetype i = 0; i < w.size(); ++i) {
            if (w.at(i) == QLatin1Char('%') && i + 1 < w.size()) {
                if (w.at(i + 1) == QLatin1Char('%'))
                    out += QLatin1Char('%');
                ++i;
                continue;
            }
            out += w.at(i);
        }
        if (!out.isEmpty())
            command << out;
    }
    if (command.isEmpty())
        return {};
    // A line with no file code still gets the file, as its last argument: "gedit --new-window"
    // gives gedit --new-window and the path.
    if (!fileGiven)
        command << filePath;
    return command;
}

QString desktopExecLine(const QString& desktopFile) {
    QFile file(desktopFile);
    // The isFile test keeps folders and devices with the launcher's name from being read.
    if (!QFileInfo(desktopFile).isFile() || !file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QTextStream in(&file);
    bool inEntry = false;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            // Any later group header ends the [Desktop Entry] group, so Exec keys in action groups
            // are ignored.
            inEntry = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inEntry || !line.startsWith(QLatin1String("Exec")))
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Keys that only start with Exec, such as a localized Exec[de], are skipped; the first
        // plain Exec key of the group is returned.
        if (eq < 0 || line.left(eq).trimmed() != QLatin1String("Exec"))
            continue;
        // The value's own escapes come first; the quoting rules then see the result.
        const QString raw = line.mid(eq + 1).trimmed();
        QString value;
        for (qsizetype i = 0; i < raw.size(); ++i) {
            if (raw.at(i) == QLatin1Char('\\') && i + 1 < raw.size()) {
                const QChar next = raw.at(i + 1);
                if (next == QLatin1Char('s')) {
                    value += QLatin1Char(' ');
                    ++i;
                    continue;
                }
                if (next == QLatin1Char('\\')) {
                    value += QLatin1Char('\\');
                    ++i;
                    continue;
                }
            }
            value += raw.at(i);
        }
        return value;
    }
    return {};
}

QString findDesktopFile(const QString& desktopId) {
    // The id is joined to each applications folder as a file name, so ids holding a slash find
    // nothing.
    if (desktopId.isEmpty() || desktopId.contains(QLatin1Char('/')))
        return {};
    // Folders come in Qt's order, the user's own first, and the first match wins.
    const QStringList folders = QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation);
    for (const QString& folder : folders) {
        const QString path = QDir(folder).filePath(desktopId);
        if (QFileInfo(path).isFile())
            return path;
        // A desktop id with dashes may name a file in a subfolder ("kde-kate.desktop").
        const QString nested =
            QDir(folder).filePath(QString(desktopId).replace(QLatin1Char('-'), QLatin1Char('/')));
        if (QFileInfo(nested).isFile())
            return nested;
    }
    return {};
}

QStringList plainEditorCommand(const QString& filePath, const QString& defaultDesktopId) {
    const QString desktopFile = findDesktopFile(defaultDesktopId);
    if (!desktopFile.isEmpty()) {
        QStringList command = desktopExecCommand(desktopExecLine(desktopFile), filePath);
        // The launcher counts only when its program can be found; otherwise the fixed list below
        // is tried.
        if (!command.isEmpty() && !findProgram(command.constFirst()).isEmpty())
            return command;
    }
    // The list order decides which installed editor wins.
    static const QStringList editors = {
        QStringLiteral("gnome-text-editor"),
        QStringLiteral("gedit"),
        QStringLiteral("kate"),
        QStringLiteral("kwrite"),
        QStringLiteral("mousepad"),
        QStringLiteral("xed"),
        QStringLiteral("pluma"),
        QStringLiteral("featherpad"),
        QStringLiteral("leafpad"),
        QStringLiteral("geany"),
    };
    for (const QString& editor : editors) {
        const QString program = QStandardPaths::findExecutable(editor);
        if (!program.isEmpty())
            return {program, filePath};
    }
    return {};
}

QString defaultDesktopIdFor(const QString& mimeType) {
    const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (xdgMime.isEmpty())
        return {};
    QProcess query;
    query.start(xdgMime, {QStringLiteral("query"), QStringLiteral("default"), mimeType});
    // After three seconds the query is given up and killed, then given half a second to end, so a
    // hanging xdg-mime does not block for long.
    if (!query.waitForFinished(3000)) {
        query.kill();
        query.waitForFinished(500);
        return {};
    }
    // Only the first id of a semicolon-separated answer is kept, e.g.
    // "gedit.desktop;kate.desktop\n" gives "gedit.desktop".
    return QString::fromUtf8(query.readAllStandardOutput()).trimmed().section(QLatin1Char(';'), 0, 0);
}

QList<QStringList> wallpaperCommands(const QString& currentDesktop, const QString& filePath) {
    // The value may list several desktops, such as "ubuntu:GNOME"; they are tried in order,
    // lower-cased, and the first known one decides.
    const QStringList desktops = currentDesktop.toLower().split(QLatin1Char(':'), Qt::SkipEmptyParts);
    const QString uri = fileUrlText(filePath);
    for (const QString& desktop : desktops) {
        if (desktop == QLatin1String("gnome") || desktop == QLatin1String("unity") ||
            desktop == QLatin1String("budgie")) {
            const QString schema = QStringLiteral("org.gnome.desktop.background");
            // Both the light and the dark picture keys are set, so the wallpaper shows in either
            // style.
            return {{QStringLiteral("gsettings"), QStringLiteral("set"), schema,
                     QStringLiteral("picture-uri"), uri},
                    {QStringLiteral("gsettings"), QStringLiteral("set"), schema,
                     QStringLiteral("picture-uri-dark"), uri}};
        }
        if (desktop == QLatin1String("kde"))
            return {{QStringLiteral("plasma-apply-wallpaperimage"), filePath}};
        if (desktop == QLatin1String("xfce"))
            return {{QStringLiteral("xfconf-query"), QStringLiteral("-c"), QStringLiteral("xfce4-desktop"),
                     QStringLiteral("-p"), QStringLiteral("/backdrop/screen0/monitor0/workspace0/last-image"),
                     QStringLiteral("-s"), filePath}};
    }
    return {};
}

} // namespace pw::viewer
