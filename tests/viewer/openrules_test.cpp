// The opening, preview and command line rules as tables, without a window.
#include "support/bytenames.h"
#include "support/documentcases.h"
#include "support/testfiles.h"
#include "viewer/commandline.h"
#include "viewer/openrules.h"
#include "viewer/previewrules.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace pw;
using namespace pw::viewer;

namespace {

// Creates the file with the given bytes and then sets its permissions, so the write is done while
// the file is still writable even when a case asks for ReadOwner alone. The default of owner read
// and write leaves every execute bit off. Returns the full path, ready to hand to the rules under
// test.
QString makeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes = {},
                 QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner) {
    const QString path = dir.filePath(name);
    pw::testing::writeBytes(path, bytes);
    QFile::setPermissions(path, permissions);
    return path;
}

} // namespace

TEST(ExecutableGuard, FiveExtensionsLaunchersAndExecuteBitsCountAsPrograms) {
    QTemporaryDir dir;
    // The rows cover several cases. Extensions match without regard to case (Setup.EXE, b.Bat),
    // and a launcher counts by its extension. Either the owner's or another user's execute bit
    // makes even a .txt a program. Names where "exe" is the whole name or not the last suffix must
    // not count.
    const struct {
        const char* name;
        QFile::Permissions permissions;
        bool program;
    } cases[] = {
        {"Setup.EXE", QFile::ReadOwner, true},
        {"a.com", QFile::ReadOwner, true},
        {"b.Bat", QFile::ReadOwner, true},
        {"c.pif", QFile::ReadOwner, true},
        {"d.scr", QFile::ReadOwner, true},
        {"app.desktop", QFile::ReadOwner, true},
        {"run", QFile::ReadOwner | QFile::ExeOwner, true},
        {"script.txt", QFile::ReadOwner | QFile::ExeOther, true},
        {"notes.txt", QFile::ReadOwner | QFile::WriteOwner, false},
        {"exe", QFile::ReadOwner, false},
        {"a.exe.txt", QFile::ReadOwner, false},
    };
    // Each row writes a one-byte file with that row's permissions, and streams the name on failure
    // so the broken row can be told apart.
    for (const auto& c : cases) {
        const QString path = makeFile(dir, QString::fromLatin1(c.name), "x", c.permissions);
        EXPECT_EQ(runsAsProgram(path), c.program) << c.name;
    }
    // A folder is no program, whatever its bits.
    QDir(dir.path()).mkdir(QStringLiteral("folder"));
    // A folder made by mkdir normally gets search bits, which on POSIX are the same execute bits a
    // program has, so only a check of the file type can reject it.
    EXPECT_FALSE(runsAsProgram(dir.filePath(QStringLiteral("folder"))));
}

// Names in GBK, Latin-1 or other non-UTF-8 bytes: the execute bit is read from the file
// itself, and a launcher's %u gets an address of the name's exact bytes.
TEST(ByteNames, ExecuteBitsAndAddressesOfNamesThatAreNotUtf8) {
    // Paths here are built and kept as raw bytes and turn into a QString only through
    // nameFromBytes, so the name on disk is exactly the byte sequence the helper returns.
    pw::testing::ByteTempDir dir;
    for (const QByteArray& name :
         {pw::testing::gbkName(), pw::testing::latin1Name(), pw::testing::invalidUtf8Name()}) {
        SCOPED_TRACE(name.toHex().constData());
        // The "_run" suffix keeps the program apart from the plain file that is created later in
        // the same pass under the bare name.
        const QByteArray program = pw::testing::bytePath(dir.path(), name + "_run");
        ASSERT_TRUE(pw::testing::writeByteFile(program, "#!/bin/sh\n"));
        // Mode 0700 gives the owner read, write and execute. It is set through the byte path, so
        // it lands on the file with the raw name and does not depend on any decoding.
        ASSERT_EQ(::chmod(program.constData(), 0700), 0);
        // The rule gets only the QString form, so it can find the execute bit only if it maps that
        // string back to the same bytes on disk.
        EXPECT_TRUE(runsAsProgram(common::nameFromBytes(program)));

        const QByteArray file = pw::testing::bytePath(dir.path(), name);
        // %u is the single-URL field code of a desktop entry's Exec line, so the result is the
        // program followed by exactly one address.
        const QStringList command =
            desktopExecCommand(QStringLiteral("gedit %u"), common::nameFromBytes(file));
        ASSERT_EQ(command.size(), 2);
        const QUrl url(command.at(1));
        EXPECT_EQ(url.scheme(), QStringLiteral("file"));
        // Percent-decoding the fully encoded path must give back the raw bytes. Equality shows
        // that no byte was re-encoded as UTF-8 or replaced along the way.
        EXPECT_EQ(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()), file);
    }
}

TEST(ArgumentTemplate, MacrosAreReplacedInsideEachArgumentAfterSplitting) {
    // The file name carries shell syntax and a literal %n. The values keep them verbatim, and the
    // extension comes out in lower case (MP3 becomes mp3).
    const MacroValues values = macroValuesOf(QStringLiteral("/home/u/my dir/a; rm -rf ~ $(x) %n.MP3"),
                                             QStringLiteral("/home/u/my dir"));
    EXPECT_EQ(values.fileName, QStringLiteral("a; rm -rf ~ $(x) %n.MP3"));
    EXPECT_EQ(values.extension, QStringLiteral("mp3"));
    // Expansion happens after the template is split into arguments. A full path with a blank
    // therefore stays one argument whether it is quoted or not, and %d inside --log=%d/log.txt is
    // replaced within that one argument. The %n inside the file name is not expanded a second
    // time. Unknown codes %F and %x and a lone trailing % pass through unchanged, and an empty
    // template yields no arguments.
    const struct {
        const char* argumentTemplate;
        QStringList expected;
    } cases[] = {
        {"\"%f\"", {values.fullPath}},
        {"%f", {values.fullPath}},
        {"--scan %f --log=%d/log.txt", {"--scan", values.fullPath, "--log=/home/u/my dir/log.txt"}},
        {"-t %e \"%n\"", {"-t", "mp3", values.fileName}},
        {"/quiet /all", {"/quiet", "/all"}},
        {"", {}},
        {"%F %x 100%", {"%F", "%x", "100%"}},
    };
    // The table holds UTF-8 literals, so each template is decoded as UTF-8 before it is expanded.
    for (const auto& c : cases)
        EXPECT_EQ(expandArgumentTemplate(QString::fromUtf8(c.argumentTemplate), values), c.expected)
            << c.argumentTemplate;
}

TEST(ArgumentTemplate, ProgramAndTemplateSplitAtTheFirstBar) {
    // A leading bar leaves the program empty. This is the form the fixture in viewercommands_test
    // gives AVCommand when no scanner is set.
    EXPECT_EQ(splitProgramTemplate(QStringLiteral("|\"%f\"")).program, QString());
    // Only the first bar splits, so a program path with blanks stays whole and the second bar
    // remains part of the arguments.
    const ProgramTemplate av = splitProgramTemplate(QStringLiteral("/opt/av scan/clam|--a|b \"%f\""));
    EXPECT_EQ(av.program, QStringLiteral("/opt/av scan/clam"));
    EXPECT_EQ(av.arguments, QStringLiteral("--a|b \"%f\""));
    // A value with no bar is all program, with no arguments.
    EXPECT_EQ(splitProgramTemplate(QStringLiteral("clamscan")).arguments, QString());
}

TEST(DesktopLauncher, ExecLineFieldCodesAndQuoting) {
    const QString file = QStringLiteral("/tmp/a b;c.txt");
    // %U becomes one file URL formatted as QUrl::fromLocalFile does, and the blank and semicolon
    // of the path stay inside that single argument.
    EXPECT_EQ(desktopExecCommand(QStringLiteral("gedit %U"), file),
              (QStringList{"gedit", QUrl::fromLocalFile(file).toString()}));
    // The quoted program path with a blank stays one word. %i and %c leave no argument behind, so
    // only the program, --new and the file remain.
    EXPECT_EQ(desktopExecCommand(QStringLiteral("\"/opt/my editor/ed\" --new %f %i %c"), file),
              (QStringList{"/opt/my editor/ed", "--new", file}));
    // An Exec line without any field code gets the file appended as its last argument.
    EXPECT_EQ(desktopExecCommand(QStringLiteral("mousepad"), file), (QStringList{"mousepad", file}));
    // Inside a quoted argument, an escaped quote becomes a plain quote and %% becomes one percent
    // sign. %F then supplies the file as a separate argument.
    EXPECT_EQ(desktopExecCommand(QStringLiteral("sh -c \"echo \\\"x\\\" 50%%\" %F"), file),
              (QStringList{"sh", "-c", "echo \"x\" 50%", file}));
    // Blanks around a lone %f are dropped, so the command is a single argument.
    EXPECT_TRUE(desktopExecCommand(QStringLiteral("  %f "), file).size() == 1);
    // An empty Exec line yields no command at all, not even the file.
    EXPECT_TRUE(desktopExecCommand(QString(), file).isEmpty());

    QTemporaryDir dir;
    // The launcher lists an action group with its own Exec before the main group, and its Exec
    // line uses the \s escape for a blank.
    const QString launcher = makeFile(dir, QStringLiteral("ed.desktop"),
                                      "[Desktop Action new]\nExec=wrong\n[Desktop Entry]\nName=Ed\n"
                                      "Exec=ed\\s--x %F\n");
    // Only the Exec key of the [Desktop Entry] group is taken, with \s turned into a blank; the
    // earlier action's "wrong" is ignored.
    EXPECT_EQ(desktopExecLine(launcher), QStringLiteral("ed --x %F"));
}

TEST(Wallpaper, KnownDesktopsGetTheirCommandsUnknownOnesNone) {
    const QString bmp = QStringLiteral("/p/a #1.bmp");
    // The desktop name is a colon-separated list, and GNOME is recognised as one of its entries.
    const QList<QStringList> gnome = wallpaperCommands(QStringLiteral("ubuntu:GNOME"), bmp);
    ASSERT_EQ(gnome.size(), 2);
    // The first GNOME command ends with a file URL in which '#' is percent-encoded as %23 while
    // the blank stays as it is, which is exactly the string compared here.
    EXPECT_EQ(gnome.at(0).last(), QStringLiteral("file:///p/a %231.bmp"));
    EXPECT_EQ(wallpaperCommands(QStringLiteral("KDE"), bmp),
              (QList<QStringList>{{"plasma-apply-wallpaperimage", bmp}}));
    EXPECT_EQ(wallpaperCommands(QStringLiteral("XFCE"), bmp).value(0).last(), bmp);
    // A desktop the rules do not know, or no desktop name at all, gives no command, so the caller
    // can treat an empty list as "cannot set wallpaper".
    EXPECT_TRUE(wallpaperCommands(QStringLiteral("i3"), bmp).isEmpty());
    EXPECT_TRUE(wallpaperCommands(QString(), bmp).isEmpty());
}

TEST(PreviewTable, ViewersPerExtensionAndLists) {
    // The four lists are, in order, text, picture, media and web extensions, as the rows show: txt
    // sits in the first and last lists and lights both text and web. Matching ignores case, since
    // "LOG" in the list matches "log". One extension can light several viewers at once.
    const std::array<QString, 4> types = {QStringLiteral("txt;LOG"), QStringLiteral("jpg;bmp"),
                                          QStringLiteral("mp3;avi"), QStringLiteral("htm;html;txt")};
    const struct {
        const char* extension;
        PreviewPlan plan; // flash, web, media, picture, text
    } cases[] = {
        {"txt", {false, true, false, false, true}},
        {"log", {false, false, false, false, true}},
        {"jpg", {false, false, false, true, false}},
        {"mp3", {false, false, true, false, false}},
        {"html", {false, true, false, false, false}},
        {"rtf", {false, false, false, false, true}},
        {"swf", {true, false, false, false, false}},
        {"doc", {}},
        {"", {}},
    };
    // An extension found in no list, such as doc, and an empty extension both get the all-false
    // plan.
    for (const auto& c : cases)
        EXPECT_EQ(previewPlan(QString::fromLatin1(c.extension), types), c.plan) << c.extension;
    // Empty lists hold nothing, yet RTF is text and swf is Flash whatever the lists say.
    const std::array<QString, 4> none;
    // With every list empty, only the two built-in rules still apply, so a listed type like txt
    // gets nothing.
    EXPECT_EQ(previewPlan(QStringLiteral("rtf"), none), (PreviewPlan{false, false, false, false, true}));
    EXPECT_EQ(previewPlan(QStringLiteral("swf"), none), (PreviewPlan{true, false, false, false, false}));
    EXPECT_EQ(previewPlan(QStringLiteral("txt"), none), PreviewPlan{});
}

TEST(PictureFit, ShrinksToTheScreenKeepingProportionsNeverEnlarges) {
    // Each row is scaled by min(screen/picture) over both sides, never above 1, then centred. For
    // example, 4000×1000 on 1000×800 scales by 0.25 to 1000×250 at y=(800−250)/2=275. 300×200
    // keeps its size at (350,300). 1001×3 scales by 1000/1001, giving a height of 2.997 cut to 2
    // at y=399. 0×0 becomes an empty rectangle at the centre point.
    const struct {
        QSize picture, screen;
        QRect expected;
    } cases[] = {
        {{4000, 1000}, {1000, 800}, {0, 275, 1000, 250}}, {{500, 2000}, {1000, 800}, {400, 0, 200, 800}},
        {{300, 200}, {1000, 800}, {350, 300, 300, 200}},  {{3000, 3000}, {1000, 800}, {100, 0, 800, 800}},
        {{1001, 3}, {1000, 800}, {0, 399, 1000, 2}},      {{0, 0}, {1000, 800}, {500, 400, 0, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fitPictureOnScreen(c.picture, c.screen), c.expected)
            << c.picture.width() << "x" << c.picture.height();
}

TEST(TextPreview, LargeFilesAreCutAtALineWithANoticeAndPipesAreNotRead) {
    QTemporaryDir dir;
    // Each line is 23 bytes in UTF-8 (nine for the three Chinese characters), so the loop stops at
    // 131 lines, 3013 bytes. A cut at a line end within 1000 bytes keeps at most 43 whole lines,
    // or 989 bytes.
    QByteArray big;
    while (big.size() < 3000)
        big += "第一行 line of text\n";
    const QString bigPath = makeFile(dir, QStringLiteral("big.txt"), big);
    // With a limit of 1000 the excerpt must stop at a line end: no replacement character means no
    // multibyte character was split. The text may exceed the limit only by the notice and one more
    // byte.
    const TextExcerpt cut = readTextExcerpt(bigPath, common::CodePage::utf8(), false, 1000);
    ASSERT_TRUE(cut.readable);
    EXPECT_TRUE(cut.truncated);
    EXPECT_TRUE(cut.text.endsWith(truncatedNotice(1000)));
    EXPECT_FALSE(cut.text.contains(QChar::ReplacementCharacter));
    EXPECT_LE(cut.text.toUtf8().size(), 1000 + truncatedNotice(1000).toUtf8().size() + 1);

    // A limit of 1 << 20 is far above the 3013 bytes, so the whole file comes back unchanged and
    // unmarked.
    const TextExcerpt whole = readTextExcerpt(bigPath, common::CodePage::utf8(), false, 1 << 20);
    EXPECT_FALSE(whole.truncated);
    EXPECT_EQ(whole.text, QString::fromUtf8(big));

    // GBK bytes that are no UTF-8 come out in the code page; zero bytes do not end the text.
    const QString gbk = makeFile(dir, QStringLiteral("gbk.txt"), QByteArray("\xC4\xE3\xBA\xC3\0x", 6));
    EXPECT_EQ(readTextExcerpt(gbk, common::CodePage("GBK"), false).text, QStringLiteral("你好 x"));

    const QString fifo = dir.filePath(QStringLiteral("pipe.txt"));
    // Opening a FIFO for reading waits for a writer. The excerpt must refuse this .txt pipe
    // instead of reading it, or the test would hang.
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_FALSE(readTextExcerpt(fifo, common::CodePage::utf8(), false).readable);
    // A file that does not exist is reported unreadable rather than returned as empty text.
    EXPECT_FALSE(
        readTextExcerpt(dir.filePath(QStringLiteral("gone.txt")), common::CodePage::utf8(), false).readable);
}

TEST(TextPreview, ReadsEachDocumentInItsEncodingOrTheOneChosen) {
    QTemporaryDir dir;
    // Each case brings bytes, a locale code page, an optional user choice, and the text and
    // encoding name the reader must report. The same doc.txt is rewritten on every pass.
    for (const pw::testing::DocumentCase& c : pw::testing::documentCases()) {
        SCOPED_TRACE(c.name);
        const QString path = makeFile(dir, QStringLiteral("doc.txt"), c.bytes);
        // A null choice maps to nullopt, meaning that nobody picked an encoding and the reader
        // must guess from the bytes and the locale.
        const std::optional<common::CodePage> chosen =
            c.chosen ? std::optional(common::CodePage(c.chosen)) : std::nullopt;
        const TextExcerpt excerpt =
            readTextExcerpt(path, common::CodePage(c.locale), false, kTextPreviewLimit, chosen);
        EXPECT_EQ(excerpt.text, c.text);
        EXPECT_EQ(excerpt.encoding.name(), QByteArray(c.encoding));
    }
}

TEST(RtfReader, TextWithoutFontColourAndPictureGroups) {
    const struct {
        const char* rtf;
        const char* text;
    } cases[] = {
        {"{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red0;}\\f0 Hello\\par World\\tab!}",
         "Hello\nWorld\t!"},
        {"{\\rtf1\\ansi\\ansicpg936 \\'c4\\'e3\\'ba\\'c3}", "你好"},
        {"{\\rtf1\\uc1 a\\u20320?\\u22909?b}", "a你好b"},
        {"{\\rtf1 x{\\*\\generator Riched20;}{\\pict\\pngblip 89504e47}y\\{z\\}}", "xy{z}"},
        {"{\\rtf1 unclosed {\\b bold", "unclosed bold"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rtfToText(QByteArray(c.rtf), common::CodePage::utf8()), QString::fromUtf8(c.text)) << c.rtf;
}

TEST(CommandLine, EnterAndShiftEnterAgainstTheCloseSetting) {
    const struct {
        // The close rule is an exclusive or: Shift flips whatever DOSShellClose says.
        bool dosShellClose, shift, closes;
    } cases[] = {{true, false, true}, {true, true, false}, {false, false, false}, {false, true, true}};
    for (const auto& c : cases)
        EXPECT_EQ(consoleClosesWhenDone(c.dosShellClose, c.shift), c.closes) << c.dosShellClose << c.shift;

    const QString line = QStringLiteral("ls -l \"x y\" | wc; echo $HOME");
    // The line reaches the shell as $1, after "sh" as $0, and is run by eval. Its quotes, pipe and
    // $HOME are therefore read by the shell once, and never spliced into the -c script itself.
    const QStringList closing = consoleCommand(QStringLiteral("/usr/bin/xterm"), line, true);
    EXPECT_EQ(closing, (QStringList{"/usr/bin/xterm", "-e", "/bin/sh", "-c", "eval \"$1\"", "sh", line}));
    // The form that stays open differs only in the script at index 4, which contains exec; the
    // typed line is still the last argument.
    const QStringList staying = consoleCommand(QStringLiteral("/usr/bin/xterm"), line, false);
    EXPECT_EQ(staying.last(), line);
    EXPECT_TRUE(staying.at(4).contains(QStringLiteral("exec")));
}

TEST(CommandLine, ATypedFileNameIsOpenedAnythingElseRun) {
    QTemporaryDir dir;
    makeFile(dir, QStringLiteral("readme.txt"), "x");
    QDir(dir.path()).mkdir(QStringLiteral("sub"));
    // The file test goes through this lambda, so only a real regular file, resolved against the
    // folder, makes the text a name to open.
    const auto isFile = [](const QString& path) { return QFileInfo(path).isFile(); };
    const CommandLineAction named = decideCommandLine(QStringLiteral("readme.txt"), dir.path(), isFile);
    EXPECT_EQ(named.kind, CommandLineAction::OpenFile);
    EXPECT_EQ(named.path, dir.filePath(QStringLiteral("readme.txt")));
    const QString absolute = dir.filePath(QStringLiteral("readme.txt"));
    // An absolute path is kept as it is, whatever folder is open.
    EXPECT_EQ(decideCommandLine(absolute, QStringLiteral("/"), isFile).path, absolute);
    // README.TXT differs in case from the file on disk. The isFile check finds nothing on a
    // case-sensitive file system, so the text runs as a command.
    EXPECT_EQ(decideCommandLine(QStringLiteral("README.TXT"), dir.path(), isFile).kind,
              CommandLineAction::RunInConsole);
    // A folder's name is not a file, so it runs as a command too.
    EXPECT_EQ(decideCommandLine(QStringLiteral("sub"), dir.path(), isFile).kind,
              CommandLineAction::RunInConsole);
    // A line with more than the name is always a command, even when one of its words names a file.
    EXPECT_EQ(decideCommandLine(QStringLiteral("cat readme.txt"), dir.path(), isFile).kind,
              CommandLineAction::RunInConsole);
}

// A name in raw bytes shows decoded in the box; the line that runs has the name itself.
TEST(CommandLine, AShownNameLeadsBackToTheFile) {
    const QString gbk = common::nameFromBytes(pw::testing::gbkName());
    // The box gets the name decoded for display, while the ShownInBox value keeps the raw-byte
    // form it came from.
    const ShownInBox shown = shownInBox(gbk);
    EXPECT_EQ(shown.text, QStringLiteral("gbk_中文.txt"));
    // When the line is just the shown text, it maps back to the raw-byte name.
    EXPECT_EQ(lineToRun(shown.text, shown), gbk);
    // The shown text is replaced where it occurs inside a longer line, and the rest of the line
    // stays as typed.
    EXPECT_EQ(lineToRun(QStringLiteral("cat gbk_中文.txt | wc"), shown),
              QStringLiteral("cat ") + gbk + " | wc");
    // A line that does not contain the shown name passes through unchanged.
    EXPECT_EQ(lineToRun(QStringLiteral("ls"), shown), QStringLiteral("ls"));
    // For a name that is already valid UTF-8, the shown and the run forms are the same.
    const ShownInBox plain = shownInBox(QStringLiteral("中文.txt"));
    EXPECT_EQ(plain.text, QStringLiteral("中文.txt"));
    EXPECT_EQ(lineToRun(QStringLiteral("cat 中文.txt"), plain), QStringLiteral("cat 中文.txt"));
}

TEST(CommandLine, HistoryWithoutDuplicatesAndStepping) {
    QStringList history;
    // addToHistory returns whether it appended anything. An exact duplicate is refused, but the
    // comparison is case-sensitive, so "LS" is added.
    EXPECT_TRUE(addToHistory(history, QStringLiteral("ls")));
    EXPECT_FALSE(addToHistory(history, QStringLiteral("ls")));
    EXPECT_TRUE(addToHistory(history, QStringLiteral("LS")));
    EXPECT_TRUE(addToHistory(history, QStringLiteral("pwd")));
    EXPECT_EQ(history, (QStringList{"ls", "LS", "pwd"}));

    // When the current text is in the list, a step moves to its neighbour and stops at either end
    // with nullopt. Text that is not in the list, including empty text, starts from the far end:
    // −1 gives the last entry and +1 the first.
    const struct {
        const char* current;
        int step;
        std::optional<QString> expected;
    } cases[] = {
        {"LS", -1, QStringLiteral("ls")},   {"LS", 1, QStringLiteral("pwd")},
        {"ls", -1, std::nullopt},           {"pwd", 1, std::nullopt},
        {"new", -1, QStringLiteral("pwd")}, {"new", 1, QStringLiteral("ls")},
        {"", -1, QStringLiteral("pwd")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(stepHistory(history, QString::fromLatin1(c.current), c.step), c.expected)
            << c.current << c.step;
    // An empty history has nothing to step to in either direction.
    EXPECT_EQ(stepHistory({}, QStringLiteral("x"), -1), std::nullopt);
}
