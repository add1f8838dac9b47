/*
 * Tests readProgramOptions, which reads the arguments after the program's name and returns an
 * OptionsVerdict: Run, PrintAndExit with help or version text, or FailAndExit with an error
 * message. Qt's own options and their values are let through for QApplication, and after "--"
 * every argument counts as a path. withoutOptionsEnd drops that mark from a path list, and
 * argumentsOf turns argv into arguments whose raw bytes bytesFromName gives back.
 */
#include "common/filenames.h"
#include "common/programoptions.h"

#include <gtest/gtest.h>

using pw::common::OptionsVerdict;
using pw::common::ProgramDescription;
using pw::common::readProgramOptions;
using Action = OptionsVerdict::Action;

namespace {

// Its first, second and third texts show up in the help and version texts checked below.
const ProgramDescription kProgram{QStringLiteral("pathwick"), QStringLiteral("Pathwick 1.1 Beta (Build 7)"),
                                  QStringLiteral("[路径]"), QStringLiteral("文件管理器。")};

TEST(ProgramOptions, AnswersHelpAndVersionAndRefusesUnknownOptions) {
    struct Case {
        QStringList arguments;
        Action action;
        QString textHas;
    };
    // The "-v" row shows that a version option is answered even after a path.
    const Case cases[] = {
        {{}, Action::Run, {}},
        {{QStringLiteral("/home/u/a.txt")}, Action::Run, {}},
        {{QStringLiteral("--help")}, Action::PrintAndExit, QStringLiteral("用法: pathwick [选项] [路径]")},
        {{QStringLiteral("-h")}, Action::PrintAndExit, QStringLiteral("--version")},
        {{QStringLiteral("--version")},
         Action::PrintAndExit,
         QStringLiteral("Pathwick 1.1 Beta (Build 7)\n")},
        {{QStringLiteral("/tmp/x"), QStringLiteral("-v")}, Action::PrintAndExit, QStringLiteral("Build 7")},
        // An unknown option is an error, never a path to open.
        {{QStringLiteral("--frobnicate")},
         Action::FailAndExit,
         QStringLiteral("无法识别的选项 \"--frobnicate\"")},
        {{QStringLiteral("-x")}, Action::FailAndExit, QStringLiteral("pathwick --help")},
        // Qt's own options, with their values, are QApplication's to take.
        {{QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("/a")}, Action::Run, {}},
        {{QStringLiteral("--style=Fusion")}, Action::Run, {}},
        {{QStringLiteral("-reverse")}, Action::Run, {}},
        // The value of a Qt option is not read as an option.
        {{QStringLiteral("-style"), QStringLiteral("-weird")}, Action::Run, {}},
        // After "--" everything is a path, even names that begin with a dash.
        {{QStringLiteral("--"), QStringLiteral("-x"), QStringLiteral("--help")}, Action::Run, {}},
        {{QStringLiteral("-")}, Action::Run, {}},
    };
    for (const Case& c : cases) {
        const OptionsVerdict verdict = readProgramOptions(c.arguments, kProgram);
        EXPECT_EQ(verdict.action, c.action) << c.arguments.join(QLatin1Char(' ')).toStdString();
        // An empty textHas matches any text, so those rows check the action alone.
        EXPECT_TRUE(verdict.text.contains(c.textHas)) << verdict.text.toStdString();
    }
}

TEST(ProgramOptions, TheOptionsEndMarkIsNotPartOfThePath) {
    // A leading "--" is dropped and what follows is kept, even when it starts with a dash. A list
    // without one comes back unchanged.
    EXPECT_EQ(pw::common::withoutOptionsEnd({QStringLiteral("--"), QStringLiteral("-x.txt")}),
              QStringList{QStringLiteral("-x.txt")});
    EXPECT_EQ(pw::common::withoutOptionsEnd({QStringLiteral("a"), QStringLiteral("b")}),
              (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
}

} // namespace

TEST(ProgramOptions, APathArgumentKeepsItsExactBytes) {
    char program[] = "Pathwick";
    // Raw bytes in argv, as the system passes them; the path must reach the program byte for byte.
    char path[] = "/tmp/gbk_\xd6\xd0\xce\xc4.txt";
    char* argv[] = {program, path, nullptr};
    // argc counts the program's name, which argumentsOf drops.
    const QStringList arguments = pw::common::argumentsOf(2, argv);
    ASSERT_EQ(arguments.size(), 1) << "the program's own name is not an argument";
    EXPECT_EQ(pw::common::bytesFromName(arguments.at(0)), QByteArray(path));
}
