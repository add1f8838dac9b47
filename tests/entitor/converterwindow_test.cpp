/*
 * Drives a ConverterWindow through real mouse clicks, key presses and QAction triggers, with file
 * dialogs and message boxes answered from a ScriptedPrompts script and desktop opens captured by a
 * RecordingShell. The fixture builds a throwaway install tree under a QTemporaryDir, marks it
 * portable, and opens the window on it with a chosen code page. Each test then types into txtText,
 * converts with cmdStart or Ctrl+S, and checks the txtASCII result, the prompts shown in order,
 * the files written and the paths opened. Widgets and actions are found by object name, so
 * renaming one in the window makes these tests throw.
 */
#include "common/systemerrors.h"
#include "converterwindow.h"
#include "support/accessiblenames.h"
#include "support/recordingshell.h"
#include "support/scriptedprompts.h"
#include "support/testfiles.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cerrno>

#include <memory>

namespace entitor::testing {
namespace {

using pw::common::MessageAnswer;
using pw::common::MessageButtons;
using pw::testing::readBytes;
using pw::testing::RecordingShell;
using pw::testing::ScriptedPrompts;
using pw::testing::ShownPrompt;
using pw::testing::writeBytes;
using Icon = pw::common::MessageIcon;

// The hint the source box shows while empty and unfocused; the window treats it as no input, as
// the first test checks.
const QString Placeholder = QStringLiteral("请输入需要转换的文本");
// The warning expected whenever a conversion is asked for with nothing typed.
const ShownPrompt NoInput{.title = "Entitor", .text = "请输入需要转换的文本.", .icon = Icon::Warning};
// For file dialogs .text holds the filter string, here label|pattern pairs for .htm, .html and all
// files, and defaultSuffix is what the window adds to a name typed without one.
const ShownPrompt SaveDialog{.kind = ShownPrompt::SaveFile,
                             .title = "保存文件",
                             .text = "*.htm|*.htm|*.html|*.html|*.*|*.*",
                             .defaultSuffix = "htm"};
const ShownPrompt Saved{.title = "Entitor", .text = "保存成功!", .icon = Icon::Information};

class ConverterWindowTest : public ::testing::Test {
protected:
    ConverterWindowTest() { prompts.failUnscripted = true; }

    // Must run first in each test: it creates inst/Tools/Entitor under the temp root, writes the
    // inst/portable marker, builds the window on programDir (the tool folder unless given) and
    // waits until the window is active, because the key helpers send keys to the focus widget.
    void open(const QByteArray& codePage = "UTF-8", const QString& programDir = {}) {
        ASSERT_TRUE(QDir(root.path()).mkpath("inst/Tools/Entitor"));
        // A portable installation, as the build tree is: its Temp is its own.
        writeBytes(root.filePath("inst/portable"), "");
        m_programDir = programDir.isEmpty() ? root.filePath("inst/Tools/Entitor") : programDir;
        window =
            std::make_unique<ConverterWindow>(m_programDir, pw::common::CodePage(codePage), prompts, shell);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        // The window must have no control that the accessible-names helper reports as unnamed.
        EXPECT_EQ(pw::testing::unnamedControls(window.get()), QStringList());
    }

    // Looks a widget or action up by object name and throws when none matches, so a missing name
    // ends the test with an exception instead of a null dereference.
    template <class T> T* child(const char* name) {
        T* found = window->findChild<T*>(QString::fromLatin1(name));
        if (!found)
            throw std::runtime_error(std::string("no widget ") + name);
        return found;
    }

    QPlainTextEdit* txtText() { return child<QPlainTextEdit>("txtText"); }
    QString source() { return txtText()->toPlainText(); }
    QString result() { return child<QPlainTextEdit>("txtASCII")->toPlainText(); }

    // Focuses the box first; focusing it clears the placeholder, so the typed text replaces the
    // hint instead of being appended to it.
    void typeSource(const QString& text) {
        txtText()->setFocus();
        QTest::keyClicks(txtText(), text);
    }

    void click(const char* name) { QTest::mouseClick(child<QAbstractButton>(name), Qt::LeftButton); }
    void trigger(const char* name) { child<QAction>(name)->trigger(); }

    // Sends the shortcut to whatever has focus, falling back to the window, so it reaches the same
    // receiver a user's key press would.
    void pressCtrl(Qt::Key key) {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : window.get();
        QTest::keyClick(target, key, Qt::ControlModifier);
    }

    QTemporaryDir root;
    ScriptedPrompts prompts;
    RecordingShell shell;
    std::unique_ptr<ConverterWindow> window;
    QString m_programDir;
};

TEST_F(ConverterWindowTest, NoInputWarnsAndLeavesResultUnchanged) {
    open();
    EXPECT_EQ(source(), Placeholder);
    click("cmdStart");
    EXPECT_EQ(prompts.shown, QList{NoInput});
    EXPECT_EQ(result(), QString());

    typeSource("A");
    EXPECT_EQ(source(), "A") << "focus must clear the placeholder";
    click("cmdStart");
    // 'A' is code point 65, so the result is the decimal reference &#65;.
    EXPECT_EQ(result(), "&#65;");

    // Emptied box: leaving it brings the placeholder back, which counts as no input.
    txtText()->setFocus();
    // Select all and Backspace empty the box; the mouse click on cmdStart then takes focus from
    // it, which restores the placeholder before the input is checked.
    txtText()->selectAll();
    QTest::keyClick(txtText(), Qt::Key_Backspace);
    click("cmdStart");
    EXPECT_EQ(source(), Placeholder);
    EXPECT_EQ(prompts.shown, (QList{NoInput, NoInput}));
    EXPECT_EQ(result(), "&#65;");

    // Emptied box that still has the focus.
    txtText()->setFocus();
    EXPECT_EQ(source(), QString());
    // Ctrl+S with the focused, empty box warns as well and keeps the earlier result.
    pressCtrl(Qt::Key_S);
    EXPECT_EQ(prompts.shown, (QList{NoInput, NoInput, NoInput}));
    EXPECT_EQ(result(), "&#65;");
}

TEST_F(ConverterWindowTest, CtrlSConvertsTypedLinesWithCrLf) {
    open();
    typeSource("a");
    QTest::keyClick(txtText(), Qt::Key_Return);
    QTest::keyClicks(txtText(), "b");
    EXPECT_EQ(result(), QString()) << "Enter in the text box types a line break";

    pressCtrl(Qt::Key_S);
    // The typed line break comes out as CR LF, references 13 and 10, between 97 for 'a' and 98 for
    // 'b'.
    EXPECT_EQ(result(), "&#97;&#13;&#10;&#98;");
    EXPECT_TRUE(prompts.shown.isEmpty()) << "Ctrl+S converts, it does not save";
}

TEST_F(ConverterWindowTest, MailFlagFollowsLinkModeAndKeepsItsTick) {
    open();
    auto* toMail = child<QCheckBox>("checkToMail");
    EXPECT_TRUE(child<QRadioButton>("ToText")->isChecked());
    EXPECT_FALSE(toMail->isEnabled());
    EXPECT_FALSE(toMail->isChecked());

    typeSource("a@b");
    const QString refs = "&#97;&#64;&#98;";
    // The text "mailto:" as decimal references, put before the href only while the box is ticked
    // in link mode.
    const QString mailto = "&#109;&#97;&#105;&#108;&#116;&#111;&#58;";

    click("ToURL");
    EXPECT_TRUE(toMail->isEnabled());
    click("cmdStart");
    // Link mode wraps the references in an anchor whose href and visible text are both the encoded
    // input.
    EXPECT_EQ(result(), "<a href=\"" + refs + "\">" + refs + "</a>");

    click("checkToMail");
    EXPECT_TRUE(toMail->isChecked());
    click("cmdStart");
    EXPECT_EQ(result(), "<a href=\"" + mailto + refs + "\">" + refs + "</a>");

    // Leaving link mode disables the box but keeps its tick, which takes effect again once ToURL
    // is chosen.
    click("ToText");
    EXPECT_FALSE(toMail->isEnabled());
    EXPECT_TRUE(toMail->isChecked());
    click("cmdStart");
    EXPECT_EQ(result(), refs) << "the tick counts only in link mode";

    click("ToURL");
    EXPECT_TRUE(toMail->isEnabled());
    EXPECT_TRUE(toMail->isChecked());
}

TEST_F(ConverterWindowTest, SaveAddsExtensionAndWritesResultWithCrLf) {
    open();
    typeSource("A");
    pressCtrl(Qt::Key_S);
    // The dialog answers with a name that has no extension; the window adds .htm and writes the
    // result followed by CR LF.
    prompts.fileAnswers = {root.filePath("out")};
    click("cmdSave");
    EXPECT_EQ(readBytes(root.filePath("out.htm")), "&#65;\r\n");
    EXPECT_EQ(prompts.shown, (QList{SaveDialog, Saved}));
}

TEST_F(ConverterWindowTest, SaveAsksBeforeReplacingAFile) {
    open();
    typeSource("A");
    pressCtrl(Qt::Key_S);
    const QString path = root.filePath("page.htm");
    // The old content is longer than the new, so the check after Yes also shows that the file is
    // replaced whole, not overwritten in part.
    writeBytes(path, "old page that is longer");
    const ShownPrompt replace{.title = "保存文件",
                              .text = path + " 已存在。\n要替换它吗?",
                              .icon = Icon::Warning,
                              .buttons = MessageButtons::YesNo,
                              .defaultAnswer = MessageAnswer::No};

    // No goes back to the dialog, which is then cancelled.
    prompts.fileAnswers = {path, QString()};
    prompts.messageAnswers = {MessageAnswer::No};
    trigger("mnuSave");
    EXPECT_EQ(readBytes(path), "old page that is longer");
    // After No the save dialog opens again and its empty answer cancels, so the file keeps its old
    // bytes.
    EXPECT_EQ(prompts.shown, (QList{SaveDialog, replace, SaveDialog}));

    prompts.shown.clear();
    prompts.fileAnswers = {path};
    prompts.messageAnswers = {MessageAnswer::Yes};
    trigger("mnuSave");
    EXPECT_EQ(readBytes(path), "&#65;\r\n");
    EXPECT_EQ(prompts.shown, (QList{SaveDialog, replace, Saved}));
}

TEST_F(ConverterWindowTest, SaveIsSilentOnCancelAndExplainsFailure) {
    open();
    typeSource("A");
    pressCtrl(Qt::Key_S);

    // An empty answer cancels the dialog; nothing else is shown.
    prompts.fileAnswers = {QString()};
    trigger("mnuSave");
    EXPECT_EQ(prompts.shown, QList{SaveDialog});

    prompts.shown.clear();
    // The missing folder makes the write fail with ENOENT: the critical message must name the path
    // and the system's text for that error, and no file may be left behind.
    const QString path = root.filePath("missing/page.htm");
    prompts.fileAnswers = {path};
    trigger("mnuSave");
    ASSERT_EQ(prompts.shown.size(), 2);
    const ShownPrompt& error = prompts.shown[1];
    EXPECT_EQ(error.icon, Icon::Critical);
    EXPECT_EQ(error.title, "Entitor");
    EXPECT_EQ(error.buttons, MessageButtons::Ok);
    EXPECT_TRUE(error.text.contains(path)) << error.text.toStdString();
    EXPECT_TRUE(error.text.contains(pw::common::systemErrorText(ENOENT))) << error.text.toStdString();
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(ConverterWindowTest, ImportReadsUtf8OrTheCodePage) {
    // The window's code page is GBK, so a file that is not valid UTF-8 is read as GBK.
    open("GBK");
    writeBytes(root.filePath("gbk.txt"), "\xd6\xd0\xce\xc4\r\nA");
    writeBytes(root.filePath("utf8.txt"), "\xe4\xb8\xad");

    prompts.fileAnswers = {root.filePath("gbk.txt")};
    click("cmdTxtTo");
    EXPECT_EQ(
        prompts.shown,
        (QList{ShownPrompt{.kind = ShownPrompt::OpenFile, .title = "选择文本文件", .text = "*.txt|*.txt"}}));
    // CR LF in the file shows as one line break in the box and is turned back into CR LF (13, 10)
    // on conversion.
    EXPECT_EQ(source(), "中文\nA");
    pressCtrl(Qt::Key_S);
    EXPECT_EQ(result(), "&#20013;&#25991;&#13;&#10;&#65;");

    prompts.fileAnswers = {root.filePath("utf8.txt")};
    trigger("mnuImport");
    EXPECT_EQ(source(), "中");

    // Cancel and unreadable files change nothing and say nothing.
    prompts.shown.clear();
    prompts.fileAnswers = {QString(), root.filePath("missing.txt")};
    trigger("mnuImport");
    trigger("mnuImport");
    EXPECT_EQ(source(), "中");
    // The two prompts are the two open dialogs; neither the cancel nor the missing file adds a
    // message.
    EXPECT_EQ(prompts.shown.size(), 2);
}

// A text larger than the programs' documents is imported up to that bound, at a line's end,
// and the window says so.
TEST_F(ConverterWindowTest, ImportOfAHugeTextTakesItsBeginningAndSaysSo) {
    open("UTF-8");
    const QByteArray line = "0123456789 abcdefghij \xe4\xb8\xad\xe6\x96\x87\r\n";
    // The line is 30 bytes, so this writes 209715 whole lines, about 6 MiB, above the 4 MiB bound.
    writeBytes(root.filePath("huge.txt"), line.repeated((6 << 20) / line.size()));
    prompts.fileAnswers = {root.filePath("huge.txt")};
    trigger("mnuImport");
    // The first prompt is the open dialog, the second the warning.
    ASSERT_EQ(prompts.shown.size(), 2);
    EXPECT_EQ(prompts.shown.last(),
              (ShownPrompt{.title = "Entitor", .text = "文件太大,只导入了前 4 MB。", .icon = Icon::Warning}));
    // Whole lines, as many as fit in 4 MiB (the box shows a line break as one character).
    const QString text = source();
    // Each 30-byte line shows as 25 characters once CR is dropped, and 4 MiB holds 139810 whole
    // lines, so the box must hold 3495250 characters.
    EXPECT_EQ(text.size(), QString::fromUtf8(line).remove(u'\r').size() * ((4 << 20) / line.size()));
    EXPECT_TRUE(text.endsWith(QStringLiteral("中文\n")));
}

// On a UTF-8 desktop a GBK file is read as GB18030 and said so; a Big5 file, which reads as
// GB18030 just as well, is read again as Big5 when the user picks it.
TEST_F(ConverterWindowTest, ImportSaysItsEncodingAndReadsAgainInAnother) {
    open("UTF-8");
    // The files are written with the same CodePage encoder the program uses, so the test holds no
    // byte tables.
    writeBytes(root.filePath("gbk.txt"), pw::common::CodePage("GBK").encode(QStringLiteral("中文\r\nA")));
    writeBytes(root.filePath("big5.txt"), pw::common::CodePage("Big5").encode(QStringLiteral("繁體")));
    auto* label = child<QLabel>("lblEncoding");
    auto* choice = child<QComboBox>("cboEncoding");
    EXPECT_EQ(label->text(), "编码: -");

    prompts.fileAnswers = {root.filePath("gbk.txt")};
    click("cmdTxtTo");
    EXPECT_EQ(source(), "中文\nA");
    EXPECT_EQ(label->text(), "编码: GB18030");

    prompts.fileAnswers = {root.filePath("big5.txt")};
    click("cmdTxtTo");
    // The Big5 bytes also decode as GB18030, so the guess stays GB18030 and the text is wrong
    // until the user chooses.
    EXPECT_EQ(label->text(), "编码: GB18030");
    EXPECT_NE(source(), "繁體");
    // Changing the combo box alone decodes the last file again; no new dialog is scripted for it.
    choice->setCurrentIndex(choice->findText("Big5"));
    EXPECT_EQ(source(), "繁體");
    EXPECT_EQ(label->text(), "编码: Big5");

    // A file that cannot be read changes neither the text nor what it is said to be in.
    prompts.fileAnswers = {root.filePath("missing.txt")};
    click("cmdTxtTo");
    EXPECT_EQ(source(), "繁體");
    EXPECT_EQ(label->text(), "编码: Big5");
    EXPECT_EQ(choice->currentText(), "Big5");
}

// The fixture's install is portable, so the preview page goes to inst/Temp and is opened through
// the shell without any prompt.
TEST_F(ConverterWindowTest, CtrlTWritesPreviewIntoMainProgramTemp) {
    open();
    typeSource("A");
    pressCtrl(Qt::Key_S);
    pressCtrl(Qt::Key_T);
    const QString page = root.filePath("inst/Temp/ASCII.htm");
    EXPECT_EQ(readBytes(page), "&#65;\r\n");
    EXPECT_EQ(shell.opened, QStringList{page});
    EXPECT_TRUE(prompts.shown.isEmpty());
}

TEST_F(ConverterWindowTest, PreviewOfAnInstalledEntitorGoesToTheUsersCacheFolder) {
    // programDir points into installed/, which has no portable marker, so the preview goes under
    // the cache home; the variable is unset right after the click so later tests see the usual
    // environment.
    qputenv("XDG_CACHE_HOME", root.filePath("cache").toUtf8());
    open("UTF-8", root.filePath("installed/Tools/Entitor"));
    typeSource("A");
    pressCtrl(Qt::Key_S);
    click("cmdTest");
    qunsetenv("XDG_CACHE_HOME");
    const QString page = root.filePath("cache/pathwick/ASCII.htm");
    EXPECT_EQ(readBytes(page), "&#65;\r\n");
    EXPECT_EQ(shell.opened, QStringList{page});
}

TEST_F(ConverterWindowTest, PreviewThatCannotBeWrittenSaysWhy) {
    open();
    // A file where the Temp folder should be.
    writeBytes(root.filePath("inst/Temp"), "");
    typeSource("A");
    pressCtrl(Qt::Key_S);
    trigger("mnuTest");
    EXPECT_TRUE(shell.opened.empty());
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_EQ(prompts.shown[0].icon, Icon::Critical);
    EXPECT_EQ(prompts.shown[0].title, "Entitor");
    EXPECT_TRUE(prompts.shown[0].text.contains(pw::common::systemErrorText(ENOTDIR)))
        << prompts.shown[0].text.toStdString();
}

TEST_F(ConverterWindowTest, CopyAndHelpCommands) {
    open();
    typeSource("A");
    pressCtrl(Qt::Key_S);

    // Both copy commands hand the current result to the clipboard through the prompts object.
    click("cmdCopy");
    trigger("mnuCopy");
    EXPECT_EQ(prompts.copied, (QStringList{"&#65;", "&#65;"}));

    trigger("mnuReadme");
    trigger("mnuBlog");
    // The readme is opened from the program folder given to the window.
    EXPECT_EQ(shell.opened, (QStringList{m_programDir + "/Readme.txt", "https://pathwick.org/blog/"}));

    // The about box is the only prompt this test shows.
    trigger("mnuAbout");
    EXPECT_EQ(prompts.shown, (QList{ShownPrompt{.title = "关于",
                                                .text = "Entitor\n作者:Pathwick 开发组\n版本:2.0 Beta",
                                                .icon = Icon::Information}}));
}

} // namespace
} // namespace entitor::testing
