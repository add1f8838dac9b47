/*
 * Decides, before QApplication exists, whether a command line asks for help or the version, or
 * holds an option nobody knows. readProgramOptions walks the arguments up to "--", answers -h and
 * -v at once, steps over Qt's own options together with the separate value of those that take one,
 * and rejects any other word that starts with a dash. answerProgramOptions turns that verdict into
 * printed text and an exit code. argumentsOf decodes argv with nameFromBytes so paths keep their
 * bytes, and withoutOptionsEnd later drops the "--" at which reading stopped.
 */
#include "programoptions.h"

#include "filenames.h"

#include <QSet>

#include <cstdio>

namespace pw::common {

namespace {

// QApplication's options that take a value, and those that stand alone.
const QSet<QString>& qtOptionsWithValue() {
    // Matched after the dashes and any "=value" are stripped, so "-style=fusion", "--style fusion"
    // and "-style fusion" all match "style".
    static const QSet<QString> options{
        QStringLiteral("platform"),
        QStringLiteral("platformpluginpath"),
        QStringLiteral("platformtheme"),
        QStringLiteral("plugin"),
        QStringLiteral("qwindowgeometry"),
        QStringLiteral("geometry"),
        QStringLiteral("qwindowicon"),
        QStringLiteral("qwindowtitle"),
        QStringLiteral("title"),
        QStringLiteral("style"),
        QStringLiteral("stylesheet"),
        QStringLiteral("display"),
        QStringLiteral("name"),
        QStringLiteral("session"),
        QStringLiteral("qmljsdebugger"),
        QStringLiteral("font"),
        QStringLiteral("fn"),
        QStringLiteral("bg"),
        QStringLiteral("background"),
        QStringLiteral("fg"),
        QStringLiteral("foreground"),
        QStringLiteral("btn"),
        QStringLiteral("button"),
        QStringLiteral("visual"),
        QStringLiteral("ncols"),
        QStringLiteral("cmap"),
        QStringLiteral("inputstyle"),
    };
    return options;
}

const QSet<QString>& qtOptionsAlone() {
    static const QSet<QString> options{
        QStringLiteral("reverse"), QStringLiteral("widgetcount"), QStringLiteral("sync"),
        QStringLiteral("nograb"),  QStringLiteral("dograb"),      QStringLiteral("testability"),
    };
    return options;
}

// For example, command "pathwick" with usage "[路径]" gives the first line "用法: pathwick [选项] [路径]",
// then the summary when there is one, then the fixed list of options.
QString helpText(const ProgramDescription& program) {
    QString text = QStringLiteral("用法: %1 [选项]").arg(program.command);
    if (!program.usage.isEmpty())
        text += QLatin1Char(' ') + program.usage;
    text += QLatin1Char('\n');
    if (!program.summary.isEmpty())
        text += program.summary + QLatin1Char('\n');
    text += QStringLiteral("\n选项:\n"
                           "  -h, --help       显示本帮助并退出\n"
                           "  -v, --version    显示版本并退出\n"
                           "  --               其后的参数都不是选项\n");
    return text;
}

} // namespace

OptionsVerdict readProgramOptions(const QStringList& arguments, const ProgramDescription& program) {
    using Action = OptionsVerdict::Action;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (argument == QLatin1String("--"))
            break;
        // A lone "-" or any word without a leading dash is an ordinary argument, such as a path,
        // and is left for the program.
        if (argument.size() < 2 || !argument.startsWith(QLatin1Char('-')))
            continue;
        if (argument == QLatin1String("-h") || argument == QLatin1String("--help"))
            return {Action::PrintAndExit, helpText(program)};
        if (argument == QLatin1String("-v") || argument == QLatin1String("--version"))
            return {Action::PrintAndExit, program.version + QLatin1Char('\n')};
        // Qt reads its options with one dash or two.
        QString name = argument.mid(argument.startsWith(QLatin1String("--")) ? 2 : 1);
        // For example, "--platform=xcb" gives the name "platform" with its value attached, so the
        // next argument is not skipped.
        const qsizetype equals = name.indexOf(QLatin1Char('='));
        const bool valueAttached = equals >= 0;
        if (valueAttached)
            name.truncate(equals);
        if (qtOptionsWithValue().contains(name)) {
            // The value is the next argument; it is skipped even when it starts with a dash, so it
            // is never read as a path or an option.
            if (!valueAttached)
                ++i;
            continue;
        }
        if (qtOptionsAlone().contains(name))
            continue;
        // The message repeats the argument as typed, dashes included; answerProgramOptions prints
        // it to standard error and ends with code 2.
        return {Action::FailAndExit,
                QStringLiteral("%1: 无法识别的选项 \"%2\"\n请用 \"%1 --help\" 查看可用的选项。\n")
                    .arg(program.command, argument)};
    }
    return {};
}

QStringList argumentsOf(int argc, char** argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << nameFromBytes(argv[i]); // a path argument keeps its exact bytes
    return arguments;
}

int answerProgramOptions(int argc, char** argv, const ProgramDescription& program) {
    const OptionsVerdict verdict = readProgramOptions(argumentsOf(argc, argv), program);
    switch (verdict.action) {
    case OptionsVerdict::Action::Run:
        // -1 tells main to go on starting the program.
        return -1;
    case OptionsVerdict::Action::PrintAndExit:
        // Converted to the local 8-bit encoding for the terminal.
        std::fputs(verdict.text.toLocal8Bit().constData(), stdout);
        return 0;
    case OptionsVerdict::Action::FailAndExit:
        std::fputs(verdict.text.toLocal8Bit().constData(), stderr);
        return 2;
    }
    // Reached only for a value outside the enum, which is then treated as Run.
    return -1;
}

QStringList withoutOptionsEnd(QStringList arguments) {
    // Only the first "--" is removed; a later one stays as an argument, so a file named "--" can
    // still be given after the separator.
    const qsizetype end = arguments.indexOf(QStringLiteral("--"));
    if (end >= 0)
        arguments.removeAt(end);
    return arguments;
}

} // namespace pw::common
