// The opening commands, the preview tab and the command line box in the real main window,
// offscreen, with scripted prompts and a recording shell.
#include "browser/ui/mainwindow.h"
#include "support/accessiblenames.h"
#include "support/bytenames.h"
#include "support/mainwindowfixture.h"
#include "support/qtwait.h"
#include "support/testfiles.h"
#include "viewer/commandline.h"
#include "viewer/previewrules.h"
#include "viewer/ui/imagebox.h"
#include "viewer/ui/picturewindow.h"
#include "viewer/ui/playerwindow.h"
#include "viewer/ui/previewpanel.h"
#include "viewer/ui/viewercommands.h"
#include "webview/webmodule.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMediaPlayer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStringListModel>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace pw;
using namespace pw::viewer;
using common::MessageAnswer;

namespace {

// Builds folder "a" with a file for each preview kind, a runnable script, two 2000×100 pictures
// and a damaged PNG. It sets the type lists and open commands, installs the viewer commands on the
// main window, and replaces the Flash player, editor, terminal and desktop lookups with fixed
// values. The expected commands can therefore be written out exactly, and nothing outside the test
// runs.
class ViewerCommandsTest : public pw::testing::MainWindowFixture {
protected:
    void SetUp() override {
        // The web module as built, beside the program and not beside this test.
        webview::setModuleFile(QStringLiteral(PW_WEBVIEW_MODULE));
        makeFolders({"a", "empty", "other"});
        a = dir.filePath(QStringLiteral("a"));
        // Every file holds the same text, which the preview checks later compare against.
        for (const char* name : {"a.txt", "b.pif", "z.txt", "m.mp3", "f.swf", "x.RTF", "d.doc"})
            pw::testing::writeBytes(a + QLatin1Char('/') + QString::fromLatin1(name), "text of the file\n");
        pw::testing::writeBytes(a + QStringLiteral("/run"), "#!/bin/sh\n");
        QFile::setPermissions(a + QStringLiteral("/run"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The picture is wider than the 1000-pixel window, so the preview must scale it down and
        // the full-screen window must fit it.
        QImage wide(2000, 100, QImage::Format_RGB32);
        wide.fill(Qt::red);
        ASSERT_TRUE(wide.save(a + QStringLiteral("/p.png")));
        ASSERT_TRUE(wide.save(a + QStringLiteral("/p.jpg")));
        // The file starts with the PNG signature and then holds junk, so it is typed as a picture
        // but fails to decode.
        pw::testing::writeBytes(a + QStringLiteral("/broken.png"), "\x89PNG\r\n\x1a\n damaged");

        core::AppConfig& config = session.config();
        // The lists are text, picture, media and web, in that order. The web list is empty, so no
        // page is shown as a web page until a test fills index 3.
        config.FileTypes = {QStringLiteral("txt"), QStringLiteral("png;jpg;bmp"), QStringLiteral("mp3"),
                            QString()};
        config.OpenByOthersCmd = QStringLiteral("\"%f\"");
        // The leading bar leaves the virus-check program empty, which is the "not set" state the
        // virus test begins with.
        config.AVCommand = QStringLiteral("|\"%f\"");
        openWindow();
        // Needs the window that openWindow created, so the order of these two calls matters.
        viewer = installViewerCommands(*window);
        // An empty Flash command stands for "no Flash player". The fixed terminal path lets
        // expected console commands be built with consoleCommand, and an unknown desktop makes the
        // wallpaper rules offer no command.
        viewer->flashCommand = [](const QString&) { return QStringList(); };
        viewer->plainEditorCommand = [](const QString& path) { return QStringList{"/usr/bin/editor", path}; };
        viewer->terminal = [] { return QStringLiteral("/usr/bin/term"); };
        viewer->currentDesktop = [] { return QStringLiteral("unknown"); };
        window->resize(1000, 700);
        window->show();
        ASSERT_TRUE(window->goToFolder(a));
    }
    void TearDown() override {
        // The window is destroyed first, and then pending events, deferred deletions included, run
        // before the fixture goes away.
        window.reset();
        QApplication::processEvents();
    }

    // Asserts that the action exists and is enabled, as a menu click would require, and names the
    // action on failure.
    void trigger(const char* name) const {
        QAction* action = window->command(QString::fromLatin1(name));
        ASSERT_NE(action, nullptr) << name;
        ASSERT_TRUE(action->isEnabled()) << name;
        action->trigger();
    }
    // A linear scan over the listed names. Absence is a test failure, and −1 is returned.
    int rowOf(const QString& name) const {
        const browser::FileListModel& files = window->browser().files();
        for (int row = 0; row < files.count(); ++row)
            if (files.name(row) == name)
                return row;
        ADD_FAILURE() << "no row " << name.toStdString();
        return -1;
    }
    // Makes the file current and selects it alone, as a click does, and waits for its
    // preview to arrive.
    void choose(const QString& name) {
        // Selects the file alone and then makes it current. choose waits for the preview, because
        // the panel may still be reading.
        window->browser().selectNamesIgnoringCase(name);
        window->browser().setCurrentRow(rowOf(name));
        waitForPreview();
    }
    // Sets each row's selection to match the list exactly, so an empty list clears every
    // selection; the current row is left as it is.
    void select(const QStringList& names) {
        browser::FileListModel& files = window->browser().files();
        for (int row = 0; row < files.count(); ++row)
            files.setSelected(row, names.contains(files.name(row)));
    }
    void waitForPreview() const {
        PreviewPanel* panel = viewer->preview();
        // The wait happens only while a read is in progress. A finished read emits nothing
        // further, so waiting then would just time out.
        if (panel->isLoading()) {
            QSignalSpy done(panel, &PreviewPanel::loaded);
            ASSERT_TRUE(done.wait(5000));
        }
    }
    QString path(const char* name) const { return a + QLatin1Char('/') + QString::fromLatin1(name); }
    // Found by object name, since the box is part of the main window rather than the preview
    // panel.
    QComboBox* commandBox() const { return window->findChild<QComboBox*>(QStringLiteral("cbCommand")); }

    ViewerCommands* viewer = nullptr;
    QString a;
};

// ---- Opening ---------------------------------------------------------------------------------

TEST_F(ViewerCommandsTest, EveryControlHasANameAScreenReaderCanSay) {
    EXPECT_EQ(pw::testing::unnamedControls(window.get()), QStringList());
}

TEST_F(ViewerCommandsTest, OpenGuardsProgramsAskingAbortRetryIgnoreForEach) {
    session.config().OpenExe = core::kFalse;
    // With programs refused, the answers trace as follows. Ok accepts the many-files question, and
    // a.txt opens. For b.pif, Retry, Retry and Ignore make three boxes, the last of which lets it
    // open anyway. Abort on the box for run stops before z.txt.
    select({"a.txt", "b.pif", "run", "z.txt"});
    prompts.messageAnswers = {MessageAnswer::Ok, MessageAnswer::Retry, MessageAnswer::Retry,
                              MessageAnswer::Ignore, MessageAnswer::Abort};
    trigger("mnuFileOpen");
    EXPECT_EQ(shell.opened, (QStringList{path("a.txt"), path("b.pif")}));
    ASSERT_EQ(prompts.shown.size(), 5);
    EXPECT_EQ(prompts.shown.at(0).text, QStringLiteral("选择了多个文件,全部运行可能会减慢系统速度,继续吗?"));
    EXPECT_EQ(prompts.shown.at(1).text,
              QStringLiteral("文件 %1 打开失败!\n首选项中设置不允许打开可执行文件.").arg(path("b.pif")));
    EXPECT_EQ(prompts.shown.at(1).buttons, common::MessageButtons::AbortRetryIgnore);
    EXPECT_EQ(prompts.shown.at(3).text, prompts.shown.at(1).text);
    EXPECT_EQ(prompts.shown.at(4).text,
              QStringLiteral("文件 %1 打开失败!\n首选项中设置不允许打开可执行文件.").arg(path("run")));

    // Programs allowed: no guard box at all; Cancel on the question opens nothing.
    session.config().OpenExe = core::kTrue;
    shell.opened.clear();
    prompts.shown.clear();
    prompts.messageAnswers = {MessageAnswer::Ok};
    trigger("mnuFileOpen");
    EXPECT_EQ(shell.opened, (QStringList{path("a.txt"), path("b.pif"), path("run"), path("z.txt")}));
    EXPECT_EQ(prompts.shown.size(), 1);
    // Cancel on that question opens nothing, so the count stays at four.
    prompts.messageAnswers = {MessageAnswer::Cancel};
    trigger("mnuFileOpen");
    EXPECT_EQ(shell.opened.size(), 4);
}

TEST_F(ViewerCommandsTest, OneProgramIsRefusedWithTheWarningAndTheDoubleClickUsesTheSameGuard) {
    session.config().OpenExe = core::kFalse;
    // A single program gets the plain refusal without Abort, Retry and Ignore, under the title of
    // the open command.
    choose(QStringLiteral("run"));
    trigger("mnuFileOpen");
    EXPECT_TRUE(shell.opened.isEmpty());
    ASSERT_EQ(prompts.messageTexts(), QStringList{QStringLiteral("首选项中设置不允许打开可执行文件.")});
    EXPECT_EQ(prompts.shown.at(0).title, QStringLiteral("打开"));

    auto* files = window->findChild<QListView*>(QStringLiteral("FileFile"));
    const QRect rect = files->visualRect(files->model()->index(rowOf(QStringLiteral("run")), 0));
    // A double click on the program's row goes through the same guard: nothing opens, and a second
    // box is shown.
    QTest::mouseDClick(files->viewport(), Qt::LeftButton, {}, rect.center());
    EXPECT_TRUE(shell.opened.isEmpty());
    EXPECT_EQ(prompts.shown.size(), 2);

    choose(QStringLiteral("a.txt"));
    trigger("mnuFileOpen");
    EXPECT_EQ(shell.opened, QStringList{path("a.txt")});

    // With nothing selected, the command answers with the no-selection message.
    select({});
    trigger("mnuFileOpen");
    EXPECT_EQ(prompts.messageTexts().constLast(), QStringLiteral("没有选中任何文件!"));
}

TEST_F(ViewerCommandsTest, VirusCheckWithoutProgramMissingProgramAndAProgramPathWithBlanks) {
    choose(QStringLiteral("a.txt"));
    // The program part of AVCommand is empty. Ok on the question about setting it leads to an
    // information box that names the security settings page, and nothing starts.
    prompts.messageAnswers = {MessageAnswer::Ok};
    trigger("mnuFileChkVirus");
    EXPECT_TRUE(shell.started.isEmpty());
    ASSERT_EQ(prompts.shown.size(), 2);
    EXPECT_EQ(prompts.shown.at(0).text,
              QStringLiteral("还没有设置杀毒软件路径,是否到现在设置杀毒软件的路径?"));
    EXPECT_EQ(prompts.shown.at(1).icon, common::MessageIcon::Information);
    EXPECT_TRUE(prompts.shown.at(1).text.contains(QStringLiteral("安全设置")));

    QStringList pagesShown;
    viewer->showPreferencesPage = [&](const QString& page) {
        pagesShown << page;
        session.config().AVCommand = QStringLiteral("/bin/true|%f");
    };
    prompts.messageAnswers = {MessageAnswer::Ok};
    trigger("mnuFileChkVirus");
    EXPECT_EQ(pagesShown, QStringList{QStringLiteral("安全设置")});
    EXPECT_TRUE(shell.started.isEmpty()); // filled in, yet the check must be started again

    // The program path names no file, so the only result is the not-found message.
    session.config().AVCommand = dir.filePath(QStringLiteral("no such/av")) + QStringLiteral("|%f");
    prompts.shown.clear();
    trigger("mnuFileChkVirus");
    EXPECT_TRUE(shell.started.isEmpty());
    EXPECT_EQ(prompts.messageTexts(), QStringList{QStringLiteral("没有找到设置的程序!")});

    const QString av = dir.filePath(QStringLiteral("my av/scan"));
    QDir(dir.path()).mkdir(QStringLiteral("my av"));
    pw::testing::writeBytes(av, "#!/bin/sh\n");
    QFile::setPermissions(av, QFile::ReadOwner | QFile::ExeOwner);
    // The name carries a semicolon, a command substitution and blanks, and it must reach the
    // scanner as one unchanged argument.
    const QString nasty = path("a; rm -rf ~ $(id).txt");
    pw::testing::writeBytes(nasty, "x");
    window->refreshLists();
    // The program path itself contains a blank, which the split at the first bar keeps whole. %f
    // becomes the full path, and %d the open folder inside the --in= argument.
    session.config().AVCommand = av + QStringLiteral("|--scan \"%f\" --in=%d");
    select({"a.txt", "a; rm -rf ~ $(id).txt"});
    prompts.messageAnswers = {MessageAnswer::Ok};
    trigger("mnuFileChkVirus");
    // Two selected files give two runs in list order, after Ok on the many-files question.
    EXPECT_EQ(shell.started, (QList<QStringList>{{av, "--scan", path("a.txt"), "--in=" + a},
                                                 {av, "--scan", nasty, "--in=" + a}}));
}

TEST_F(ViewerCommandsTest, OpenWithProgramNotepadPropertiesAndTheDialogs) {
    select({"a.txt", "z.txt"});
    window->browser().setCurrentRow(rowOf(QStringLiteral("a.txt")));
    // %n gives only the file name. After Ok on the many-files question, the chosen program runs
    // once for each selected file.
    session.config().OpenByOthersCmd = QStringLiteral("--name %n");
    prompts.messageAnswers = {MessageAnswer::Ok};
    prompts.fileAnswers = {QStringLiteral("/opt/viewer")};
    trigger("mnuFileOpenByOther");
    EXPECT_EQ(shell.started,
              (QList<QStringList>{{"/opt/viewer", "--name", "a.txt"}, {"/opt/viewer", "--name", "z.txt"}}));
    EXPECT_EQ(prompts.shown.at(1).title, QStringLiteral("请选择打开的软件"));

    shell.started.clear();
    choose(QStringLiteral("z.txt"));
    trigger("mnuFileOpenNotePad");
    EXPECT_EQ(shell.started, (QList<QStringList>{{"/usr/bin/editor", path("z.txt")}}));

    // The file properties go to the current file and the folder properties to the open folder. In
    // an empty folder the file command falls back to the folder itself.
    trigger("mnuFileAttribute");
    trigger("mnuFolderAttribute");
    ASSERT_TRUE(window->goToFolder(dir.filePath(QStringLiteral("empty"))));
    trigger("mnuFileAttribute");
    EXPECT_EQ(shell.properties, (QStringList{path("z.txt"), a, dir.filePath(QStringLiteral("empty"))}));

    trigger("mnuFolderOpenByWindows");
    EXPECT_EQ(shell.opened, QStringList{dir.filePath(QStringLiteral("empty"))});

    // A file chosen in another folder: the browser goes there and selects that file alone.
    const QString elsewhere = dir.filePath(QStringLiteral("other/found.txt"));
    pw::testing::writeBytes(elsewhere, "x");
    prompts.fileAnswers = {elsewhere};
    // Choosing a file in another folder makes the browser go there, and the chosen file becomes
    // current.
    trigger("mnuFileOpenFromWindows");
    EXPECT_EQ(window->browser().openFolder(), dir.filePath(QStringLiteral("other")));
    EXPECT_EQ(window->browser().currentFilePath(), elsewhere);

    prompts.folderAnswers = {a};
    trigger("mnuFolderOpenFromWindows");
    EXPECT_EQ(window->browser().openFolder(), a);
}

// ---- Preview -------------------------------------------------------------------------------

TEST_F(ViewerCommandsTest, PreviewShowsTheViewersOfTheFileTypeAndReadsTextAndPictures) {
    PreviewPanel* panel = viewer->preview();
    // isHidden is used rather than isVisible because it reports the widget's own hidden state even
    // when the preview tab is not in front.
    const auto visible = [&] {
        QStringList names;
        for (const char* name : {"cmdPlayMedia1", "cmdPlayMedia0", "imgImage", "txtFileText"})
            if (!panel->findChild<QWidget*>(QString::fromLatin1(name))->isHidden())
                names << QString::fromLatin1(name);
        return names;
    };
    const struct {
        const char* file;
        QStringList viewers;
    } cases[] = {
        {"a.txt", {"txtFileText"}},   {"x.RTF", {"txtFileText"}},   {"p.png", {"imgImage"}},
        {"m.mp3", {"cmdPlayMedia0"}}, {"f.swf", {"cmdPlayMedia1"}}, {"d.doc", {}},
        {"broken.png", {"imgImage"}},
    };
    for (const auto& c : cases) {
        choose(QString::fromLatin1(c.file));
        EXPECT_EQ(visible(), c.viewers) << c.file;
    }
    // Nothing was asked, and no web view was started for files that need none.
    EXPECT_TRUE(prompts.shown.isEmpty());
    EXPECT_EQ(panel->webView(), nullptr);

    choose(QStringLiteral("a.txt"));
    EXPECT_EQ(panel->textBox()->toPlainText(), QStringLiteral("text of the file\n"));
    choose(QStringLiteral("p.png"));
    const QImage shown = panel->imageBox()->image();
    ASSERT_FALSE(shown.isNull());
    // Decoded for the box, not at the picture's own 2000 pixels.
    EXPECT_LE(shown.width(), panel->width());
    choose(QStringLiteral("broken.png"));
    EXPECT_TRUE(panel->imageBox()->image().isNull());
}

// A GBK file on a UTF-8 desktop shows as Chinese, said to be GB18030; a Big5 file, which
// reads as GB18030 just as well, is shown again as Big5 when the user picks it, and the next
// file is guessed afresh.
TEST_F(ViewerCommandsTest, PreviewSaysWhichEncodingItReadAndReadsAgainInAnother) {
    pw::testing::writeBytes(path("gbk.txt"), common::CodePage("GBK").encode(QStringLiteral("中文预览\n")));
    pw::testing::writeBytes(path("big5.txt"), common::CodePage("Big5").encode(QStringLiteral("繁體預覽\n")));
    window->refreshLists();
    // Tab 2 is the preview, put in front so that the encoding label can actually become visible.
    window->findChild<QTabWidget*>(QStringLiteral("tbsFileFun"))->setCurrentIndex(2);
    PreviewPanel* panel = viewer->preview();
    auto* label = panel->findChild<QLabel*>(QStringLiteral("lblEncoding"));
    auto* choice = panel->findChild<QComboBox*>(QStringLiteral("cboEncoding"));
    ASSERT_NE(label, nullptr);
    ASSERT_NE(choice, nullptr);

    choose(QStringLiteral("gbk.txt"));
    EXPECT_EQ(panel->textBox()->toPlainText(), QStringLiteral("中文预览\n"));
    EXPECT_EQ(label->text(), QStringLiteral("编码: GB18030"));
    EXPECT_TRUE(label->isVisible());

    choose(QStringLiteral("big5.txt"));
    EXPECT_EQ(label->text(), QStringLiteral("编码: GB18030"));
    // Choosing Big5 reads the same file again in that encoding, and waitForPreview waits for the
    // new read.
    choice->setCurrentIndex(choice->findText(QStringLiteral("Big5")));
    waitForPreview();
    EXPECT_EQ(panel->textBox()->toPlainText(), QStringLiteral("繁體預覽\n"));
    EXPECT_EQ(label->text(), QStringLiteral("编码: Big5"));

    choose(QStringLiteral("a.txt"));
    EXPECT_EQ(label->text(), QStringLiteral("编码: UTF-8"));
    // A newly chosen file resets the choice to index 0 and is guessed afresh, here as UTF-8.
    EXPECT_EQ(choice->currentIndex(), 0);
    choose(QStringLiteral("p.png"));
    // A picture has no encoding, so the label hides.
    EXPECT_FALSE(label->isVisible());
}

TEST_F(ViewerCommandsTest, ALargeTextShowsItsBeginningAndANewerSelectionWins) {
    QByteArray big;
    const QByteArray line(99, 'x');
    // Each line is 100 bytes, and the loop stops once the file is at least three times the preview
    // limit, so it is always cut.
    while (big.size() < 3 * kTextPreviewLimit)
        big += line + '\n';
    pw::testing::writeBytes(path("big.txt"), big);
    window->refreshLists();
    choose(QStringLiteral("big.txt"));
    const QString text = viewer->preview()->textBox()->toPlainText();
    EXPECT_TRUE(text.endsWith(truncatedNotice(kTextPreviewLimit)));
    // The allowance of 200 covers the notice after the limit.
    EXPECT_LE(text.size(), kTextPreviewLimit + 200);

    // The picture asked for first must not land in the box after the text was chosen.
    window->browser().setCurrentRow(rowOf(QStringLiteral("p.png")));
    window->browser().setCurrentRow(rowOf(QStringLiteral("a.txt")));
    // The panel reads one file at a time, in the order asked: the text has arrived after
    // whatever the picture's read sent back.
    waitForPreview();
    EXPECT_TRUE(viewer->preview()->imageBox()->isHidden());
    EXPECT_TRUE(viewer->preview()->imageBox()->image().isNull());
    EXPECT_EQ(viewer->preview()->textBox()->toPlainText(), QStringLiteral("text of the file\n"));
}

TEST_F(ViewerCommandsTest, PlayOpensOneReusedPlayerWindowAndRefusesWhatCannotBePlayed) {
    auto* tabs = window->findChild<QTabWidget*>(QStringLiteral("tbsFileFun"));
    tabs->setCurrentIndex(0);
    choose(QStringLiteral("a.txt"));
    trigger("mnuFilePlay");
    // Play first brings the preview tab (index 2) to the front, even for a file that cannot be
    // played.
    EXPECT_EQ(tabs->currentIndex(), 2);
    EXPECT_EQ(prompts.messageTexts(), QStringList{QStringLiteral("此文件不能被播放!")});
    EXPECT_EQ(prompts.shown.at(0).title, QStringLiteral("文件播放"));
    EXPECT_EQ(viewer->player(), nullptr);

    choose(QStringLiteral("m.mp3"));
    trigger("mnuFilePlay");
    QPointer<PlayerWindow> player = viewer->player();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->objectName(), QStringLiteral("frmPlayMedia"));
    EXPECT_TRUE(player->isVisible());
    EXPECT_EQ(player->windowTitle(), QStringLiteral("m.mp3"));
    EXPECT_TRUE(player->windowFlags() & Qt::WindowStaysOnTopHint);
    // The video fills the whole client area of the player.
    EXPECT_EQ(player->videoWidget()->geometry(), player->rect());
    // Lets the window settle before its frame is compared with the available screen area.
    QApplication::processEvents();
    const QRect screenArea = player->screen()->availableGeometry();
    EXPECT_EQ(player->frameGeometry().top(), screenArea.top());
    EXPECT_EQ(player->frameGeometry().right(), screenArea.right());

    // The Flash button plays in the same window; no Flash player here says so.
    choose(QStringLiteral("f.swf"));
    // Button 1 is the Flash button. It reuses the open player, and with no Flash command the
    // player shows a message instead of video.
    viewer->preview()->playButton(1)->click();
    EXPECT_EQ(viewer->player(), player.data());
    EXPECT_EQ(player->windowTitle(), QStringLiteral("f.swf"));
    EXPECT_TRUE(player->videoWidget()->isHidden());
    EXPECT_TRUE(player->messageLabel()->text().contains(QStringLiteral("Flash")));

    // Closed, it is gone; the next play opens a fresh one. With AutoPlay, choosing plays.
    player->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The QPointer turns null once the closed player is deleted, so a close deletes the window and
    // does not merely hide it.
    EXPECT_EQ(player, nullptr);
    session.config().AutoPlay = core::kTrue;
    choose(QStringLiteral("m.mp3"));
    ASSERT_NE(viewer->player(), nullptr);
    EXPECT_EQ(viewer->player()->windowTitle(), QStringLiteral("m.mp3"));
    // With AutoPlay, choosing m.mp3 plays it without the command. The only box shown is still the
    // earlier one about a.txt.
    EXPECT_TRUE(prompts.shown.size() == 1);
}

// A web page is shown in its own profile: it loads itself, but what it asks of the network
// never leaves the program.
TEST_F(ViewerCommandsTest, AWebPageLoadsButReachesNoServer) {
    // The browser engine's sandbox cannot run as root, as tests here do.
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // A non-blocking listener on loopback, bound to port 0 so the system picks a free port, which
    // getsockname then reads back. If nobody connected, accept returns −1 at once instead of
    // waiting.
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 4), 0);
    socklen_t length = sizeof address;
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    const QByteArray server = "http://127.0.0.1:" + QByteArray::number(ntohs(address.sin_port));

    window->findChild<QTabWidget*>(QStringLiteral("tbsFileFun"))->setCurrentIndex(2);
    // Putting html in the web list makes the page's preview a web view.
    session.config().FileTypes[3] = QStringLiteral("html");
    // The page names a picture and a script on the local server, and a picture next to the file.
    // The '#' in the file name must survive as part of the page's address.
    pw::testing::writeBytes(path("page #1.html"), "<html><body><h1>page</h1><img src=\"" + server +
                                                      "/x.png\"><script src=\"" + server +
                                                      "/x.js\"></script><img src=\"p.png\"></body></html>");
    window->refreshLists();
    choose(QStringLiteral("page #1.html"));
    QWidget* web = viewer->preview()->findChild<QWidget*>(QStringLiteral("wbWebPage"));
    ASSERT_NE(web, nullptr);
    EXPECT_FALSE(web->isHidden());
    QSignalSpy finished(web, SIGNAL(loadFinished(bool)));
    // The page has loaded once every picture and script it names has arrived or failed, so a
    // request for one of them would have connected by now.
    ASSERT_TRUE(finished.wait(20000));
    // No queued connection means neither request reached the server.
    EXPECT_LT(accept(listener, nullptr, nullptr), 0);
    close(listener);

    choose(QStringLiteral("a.txt"));
    // Choosing a text file hides the web view again.
    EXPECT_TRUE(web->isHidden());
}

// A page chosen while another tab is in front starts no browser engine until the preview
// comes to the front.
TEST_F(ViewerCommandsTest, AWebPageWaitsForThePreviewToBeSeen) {
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    auto* tabs = window->findChild<QTabWidget*>(QStringLiteral("tbsFileFun"));
    tabs->setCurrentIndex(0);
    session.config().FileTypes[3] = QStringLiteral("html");
    pw::testing::writeBytes(path("page.html"), "<html><body>page</body></html>");
    window->refreshLists();
    choose(QStringLiteral("page.html"));
    PreviewPanel* panel = viewer->preview();
    // While another tab is in front, no web view exists and the text box stays hidden too.
    EXPECT_EQ(panel->webView(), nullptr);
    EXPECT_TRUE(panel->textBox()->isHidden());

    tabs->setCurrentIndex(2);
    // QTRY_VERIFY polls while events run, because the view is created only after the tab comes to
    // the front.
    QTRY_VERIFY(panel->webView() != nullptr);
    EXPECT_FALSE(panel->webView()->isHidden());
    QSignalSpy finished(panel->webView(), SIGNAL(loadFinished(bool)));
    ASSERT_TRUE(finished.wait(20000));
}

// Without the web module a page is shown as text, under a line that says why; nothing
// else of the preview changes.
TEST_F(ViewerCommandsTest, AWebPageWithoutTheWebModuleIsShownAsText) {
    window->findChild<QTabWidget*>(QStringLiteral("tbsFileFun"))->setCurrentIndex(2);
    session.config().FileTypes[3] = QStringLiteral("html");
    pw::testing::writeBytes(path("page.html"), "<html><body>page</body></html>\n");
    // A file that exists but is not a library, used for the case where the module fails to load.
    pw::testing::writeBytes(path("junk.so"), "not a library");
    window->refreshLists();
    PreviewPanel* panel = viewer->preview();
    const struct {
        const char* module;
        const char* why;
    } cases[] = {
        {"missing.so", "找不到网页组件"},
        {"junk.so", "网页组件无法载入"},
    };
    for (const auto& c : cases) {
        // The module path is set before each choice. The next test's SetUp restores the built
        // module.
        webview::setModuleFile(path(c.module));
        choose(QStringLiteral("page.html"));
        EXPECT_EQ(panel->webView(), nullptr) << c.module;
        EXPECT_FALSE(panel->textBox()->isHidden()) << c.module;
        const QStringList lines = panel->textBox()->toPlainText().split(QLatin1Char('\n'));
        // Three lines: the reason, the page source, and an empty last line left by the page's
        // trailing newline.
        ASSERT_EQ(lines.size(), 3) << c.module;
        EXPECT_TRUE(lines[0].startsWith(QStringLiteral("无法以网页显示:") + QString::fromUtf8(c.why)))
            << lines[0].toStdString();
        EXPECT_EQ(lines[1], QStringLiteral("<html><body>page</body></html>"));
        choose(QStringLiteral("a.txt"));
        EXPECT_EQ(panel->textBox()->toPlainText(), QStringLiteral("text of the file\n"));
    }
}

// One second of a tone as a plain WAV file.
QByteArray toneWav() {
    QByteArray wav;
    // Appends v as little-endian bytes, taking the given number of bytes, as the RIFF format
    // stores its numbers.
    const auto le = [&wav](quint32 v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            wav.append(char((v >> (8 * i)) & 0xFF));
    };
    const int rate = 8000;
    wav += "RIFF";
    le(36 + rate * 2, 4);
    wav += "WAVEfmt ";
    // The fmt chunk is 16 bytes long and describes PCM (1), one channel, 8000 samples per second,
    // 16000 bytes per second, two-byte blocks and 16 bits per sample.
    le(16, 4), le(1, 2), le(1, 2), le(rate, 4), le(rate * 2, 4), le(2, 2), le(16, 2);
    wav += "data";
    // The data chunk holds 8000 two-byte samples, 16000 bytes, which is one second at this rate.
    le(rate * 2, 4);
    // A sawtooth from −8000 to 7600 that repeats every 40 samples, which is 200 Hz at 8000 samples
    // per second.
    for (int i = 0; i < rate; ++i)
        le(quint32(qint16((i % 40) * 400 - 8000)) & 0xFFFF, 2);
    return wav;
}

TEST_F(ViewerCommandsTest, ASoundPlaysThroughToItsEndWhereverItIsPlayed) {
    // Adds wav to the media list so the file can be played at all.
    session.config().FileTypes[2] = QStringLiteral("wav");
    pw::testing::writeBytes(path("tone.wav"), toneWav());
    window->refreshLists();
    choose(QStringLiteral("tone.wav"));
    trigger("mnuFilePlay");
    ASSERT_NE(viewer->player(), nullptr);
    // The sound is under way once the player's position has moved on; a player that cannot
    // write the sound stops with an error before that.
    const QPointer<QMediaPlayer> media = viewer->player()->mediaPlayer();
    PW_TRY_EXPECT_TIMEOUT(!media || media->error() != QMediaPlayer::NoError || media->position() > 0, 10000);
    ASSERT_FALSE(media.isNull());
    EXPECT_EQ(media->error(), QMediaPlayer::NoError) << media->errorString().toStdString();
    EXPECT_EQ(media->playbackState(), QMediaPlayer::PlayingState);
    ASSERT_NE(viewer->player(), nullptr);
    EXPECT_TRUE(viewer->player()->isVisible());
}

TEST_F(ViewerCommandsTest, FullScreenPictureFitsTheScreenAndClosesOnEscOrDoubleClick) {
    choose(QStringLiteral("p.png"));
    // A click on the preview picture opens the full-screen window.
    QTest::mouseClick(viewer->preview()->imageBox(), Qt::LeftButton);
    QPointer<PictureWindow> picture = viewer->picture();
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(pw::testing::unnamedControls(picture.data()), QStringList());
    EXPECT_TRUE(picture->isVisible());
    const QSize screen = picture->screen()->geometry().size();
    // The picture box is placed by the same fit rule over the whole screen, not only the available
    // area.
    EXPECT_EQ(picture->imageBox()->geometry(), fitPictureOnScreen(QSize(2000, 100), screen));
    EXPECT_FALSE(picture->imageBox()->image().isNull());
    EXPECT_EQ(picture->findChild<QLabel*>()->text(), QStringLiteral("按ESC键或双击屏幕以退出"));
    QTest::keyClick(picture, Qt::Key_Escape);
    // Escape closes the window. Running deferred deletions makes the QPointer null.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(picture, nullptr);

    trigger("mnuPicCtrlShow");
    picture = viewer->picture();
    ASSERT_NE(picture, nullptr);
    // The double click lands near the bottom-left corner, away from the centred strip of picture,
    // so it reaches the window itself.
    QTest::mouseDClick(picture, Qt::LeftButton, {}, QPoint(2, screen.height() - 2));
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(picture, nullptr);
}

TEST_F(ViewerCommandsTest, PopupCommandsCopyTextAndPictureAndRefuseAJpegAsWallpaper) {
    choose(QStringLiteral("a.txt"));
    trigger("mnuTextCtrlAll");
    trigger("mnuTextCtrlCopy");
    // The text goes through the prompts object's clipboard, and the result is checked there.
    EXPECT_EQ(prompts.clipboard, QStringLiteral("text of the file\n"));

    choose(QStringLiteral("p.jpg"));
    trigger("mnuPicCtrlCopy");
    // The picture copied is the file at full size, not the preview's scaled image.
    EXPECT_EQ(QApplication::clipboard()->image().size(), QSize(2000, 100));

    // With the fixture's unknown desktop, setting the wallpaper starts nothing and reports an
    // error.
    trigger("mnuPicCtrlToWall");
    EXPECT_TRUE(shell.started.isEmpty());
    ASSERT_EQ(prompts.messageTexts(), QStringList{QStringLiteral("设置失败!")});
    EXPECT_EQ(prompts.shown.at(0).title, QStringLiteral("错误"));
}

// ---- Command line box ------------------------------------------------------------------------

TEST_F(ViewerCommandsTest, EnterRunsTheLineInAConsoleInTheOpenFolderAsTheCloseSettingSays) {
    QComboBox* box = commandBox();
    ASSERT_TRUE(box->isEnabled());
    EXPECT_EQ(box->currentText(), QString());
    EXPECT_EQ(box->lineEdit()->placeholderText(), QStringLiteral("在此运行命令行"));
    const struct {
        bool dosShellClose;
        Qt::KeyboardModifiers modifiers;
        bool closes;
    } cases[] = {{true, Qt::NoModifier, true},
                 {true, Qt::ShiftModifier, false},
                 {false, Qt::NoModifier, false},
                 {false, Qt::ShiftModifier, true}};
    const QString line = QStringLiteral("ls | wc -l");
    for (const auto& c : cases) {
        session.config().DOSShellClose = core::flagOf(c.dosShellClose);
        shell.started.clear();
        box->setFocus();
        box->setEditText(line);
        QTest::keyClick(box, Qt::Key_Return, c.modifiers);
        EXPECT_EQ(shell.started,
                  QList<QStringList>{consoleCommand(QStringLiteral("/usr/bin/term"), line, c.closes)})
            << c.dosShellClose << int(c.modifiers);
    }
    // Four runs of the same line leave it in the history once, and the box keeps the text after
    // running it.
    EXPECT_EQ(session.shellList().stringList(), QStringList{line});
    EXPECT_EQ(box->currentText(), line);

    // A name of a file in the open folder is opened, not run, and still remembered.
    shell.started.clear();
    box->setEditText(QStringLiteral("z.txt"));
    // Enter works like Return. A file name in the open folder is opened through the shell and
    // still goes into the history.
    QTest::keyClick(box, Qt::Key_Enter);
    EXPECT_TRUE(shell.started.isEmpty());
    EXPECT_EQ(shell.opened, QStringList{path("z.txt")});
    box->setEditText(QStringLiteral("LS | WC -L"));
    QTest::keyClick(box, Qt::Key_Return);
    // The history comparison is case-sensitive, so the upper-case line is a new entry.
    EXPECT_EQ(session.shellList().stringList(), (QStringList{line, "z.txt", "LS | WC -L"}));

    // A vanished folder runs nothing anywhere else.
    ASSERT_TRUE(window->goToFolder(dir.filePath(QStringLiteral("empty"))));
    // The open folder is removed after going there, so the command has no valid working folder.
    QDir(dir.filePath(QStringLiteral("empty"))).removeRecursively();
    shell.started.clear();
    box->setEditText(QStringLiteral("rm *"));
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_TRUE(shell.started.isEmpty());
}

// Typing the start of a remembered command and Enter runs what was typed, never the longer
// remembered one that completion offers.
TEST_F(ViewerCommandsTest, EnterRunsTheTypedLineNotACompletedOne) {
    session.shellList().setStringList({QStringLiteral("ls > out.txt")});
    // The window must be active for the completer's popup to appear, as it does for a user typing.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QComboBox* box = commandBox();
    box->setFocus();
    box->setEditText(QString());
    QTest::keyClicks(box, QStringLiteral("ls"));
    EXPECT_EQ(box->currentText(), QStringLiteral("ls"));
    // Closes the popup if it opened, so that Return goes to the box and not to a completion.
    if (QWidget* popup = box->completer()->popup(); popup && popup->isVisible())
        QTest::keyClick(popup, Qt::Key_Escape);
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(shell.started,
              QList<QStringList>{consoleCommand(QStringLiteral("/usr/bin/term"), QStringLiteral("ls"),
                                                core::isOn(session.config().DOSShellClose))});
}

TEST_F(ViewerCommandsTest, HistoryStepsClearsAndTheSelectMenuFillsTheBox) {
    session.shellList().setStringList({"one", "two", "three"});
    QComboBox* box = commandBox();
    box->setEditText(QStringLiteral("two"));
    // Starting from "two", a step back gives "one". A second step finds nothing before it and
    // leaves the box alone.
    trigger("mnuNavigationLastCmd");
    EXPECT_EQ(box->currentText(), QStringLiteral("one"));
    trigger("mnuNavigationLastCmd");
    EXPECT_EQ(box->currentText(), QStringLiteral("one"));
    trigger("mnuNavigationNextCmd");
    trigger("mnuNavigationNextCmd");
    EXPECT_EQ(box->currentText(), QStringLiteral("three"));

    box->setFocus();
    // Escape empties the box but keeps the history.
    QTest::keyClick(box, Qt::Key_Escape);
    EXPECT_EQ(box->currentText(), QString());
    EXPECT_EQ(session.shellList().rowCount(), 3);

    choose(QStringLiteral("a.txt"));
    // Variant 0 puts the open folder's path in the box, and variant 1 the current file's name.
    trigger("mnuSelectShowInCommand0");
    EXPECT_EQ(box->currentText(), a);
    trigger("mnuSelectShowInCommand1");
    EXPECT_EQ(box->currentText(), QStringLiteral("a.txt"));
    trigger("mnuNavigationClearCmd0");
    EXPECT_EQ(box->currentText(), QString());
    box->setEditText(QStringLiteral("x"));
    // Variant 1 of the clear command empties the history as well as the box.
    trigger("mnuNavigationClearCmd1");
    EXPECT_EQ(session.shellList().rowCount(), 0);
    EXPECT_EQ(box->currentText(), QString());
}

// A file named in GBK bytes: "show name" puts its decoded name in the box, Enter opens the
// file itself, a command line that names it runs with the name's bytes, and a picture named
// so is read for the preview and the full-screen window.
TEST_F(ViewerCommandsTest, AGbkNamedFileShowsDecodedInTheBoxAndIsReachedByItsBytes) {
    const QByteArray text = pw::testing::bytePath(a, pw::testing::gbkName());
    const QByteArray picture = pw::testing::bytePath(a, QByteArray::fromHex("d6d0cec4") + ".png");
    // Unlinks both byte-named files when the test ends, even after a failed ASSERT.
    struct Remove {
        QList<QByteArray> paths;
        ~Remove() {
            for (const QByteArray& path : paths)
                ::unlink(path.constData());
        }
    } remove{{text, picture}};
    ASSERT_TRUE(pw::testing::writeByteFile(text, "text of the file\n"));
    QImage image(30, 20, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray png;
    QBuffer buffer(&png);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly) && image.save(&buffer, "PNG"));
    ASSERT_TRUE(pw::testing::writeByteFile(picture, png));
    window->refreshLists();

    const QString name = common::nameFromBytes(pw::testing::gbkName());
    choose(name);
    trigger("mnuSelectShowInCommand1");
    QComboBox* box = commandBox();
    EXPECT_EQ(box->currentText(), QStringLiteral("gbk_中文.txt"));
    shell.opened.clear();
    // Return on the shown name opens the file under its raw-byte name.
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(shell.opened, QStringList{common::nameFromBytes(text)});

    shell.started.clear();
    // A command line that names the file runs with the raw-byte name put back in its place.
    box->setEditText(QStringLiteral("cat gbk_中文.txt"));
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(shell.started, QList<QStringList>{consoleCommand(QStringLiteral("/usr/bin/term"),
                                                               QStringLiteral("cat ") + name,
                                                               core::isOn(session.config().DOSShellClose))});

    // Both picture readers reach the byte-named file through its QString form.
    EXPECT_EQ(pictureSize(common::nameFromBytes(picture)), QSize(30, 20));
    EXPECT_EQ(decodePicture(common::nameFromBytes(picture), QSize()).pixel(5, 5), QColor(Qt::blue).rgb());
}

// The player names a file in GBK bytes decoded in its title, gives the media engine an
// address of the name's bytes, and hands a movie to its program under those bytes.
TEST(PlayerByteNames, TitleAddressAndHandOver) {
    pw::testing::ByteTempDir dir;
    const QByteArray gbk = QByteArray::fromHex("d6d0cec4"); // "中文"
    const QString song = common::nameFromBytes(pw::testing::bytePath(dir.path(), gbk + ".mp3"));
    const QString movie = common::nameFromBytes(pw::testing::bytePath(dir.path(), gbk + ".swf"));
    pw::testing::RecordingShell shell;
    PlayerWindow player(shell, [](const QString& path) {
        return QStringList{QStringLiteral("/usr/bin/flash"), path};
    });
    player.playFile(song, PlayerWindow::Media);
    EXPECT_EQ(player.windowTitle(), QStringLiteral("中文.mp3"));
    // bytesFromName turns the QString back into bytes. The media source's address must decode to
    // exactly those bytes.
    EXPECT_EQ(
        QByteArray::fromPercentEncoding(player.mediaPlayer()->source().path(QUrl::FullyEncoded).toLatin1()),
        common::bytesFromName(song));
    player.playFile(movie, PlayerWindow::Flash);
    EXPECT_EQ(player.windowTitle(), QStringLiteral("中文.swf"));
    // The movie goes to the Flash command under its QString name, as one argument after the
    // program.
    EXPECT_EQ(shell.started, (QList<QStringList>{{QStringLiteral("/usr/bin/flash"), movie}}));
}

} // namespace

namespace {

// A BMP header claiming width × height at 24 bits, followed by only a few bytes of pixels.
QByteArray forgedBmp(qint32 width, qint32 height) {
    QByteArray bytes("BM");
    const auto put32 = [&bytes](quint32 v) {
        for (int i = 0; i < 4; ++i)
            bytes.append(char(v >> (8 * i)));
    };
    const auto put16 = [&bytes](quint16 v) {
        bytes.append(char(v));
        bytes.append(char(v >> 8));
    };
    // The fields follow the BMP file header: the file size (54 header bytes plus 12 of pixels),
    // reserved zero, and the pixel data starting at 54.
    put32(54 + 12);
    put32(0);
    put32(54);
    // Then a 40-byte info header with the claimed width and height, one plane and 24 bits per
    // pixel. Six zero fields follow for compression, image size, resolutions and colour counts.
    put32(40);
    put32(quint32(width));
    put32(quint32(height));
    put16(1);
    put16(24);
    for (int i = 0; i < 6; ++i)
        put32(0);
    // Only 12 bytes of pixels follow. 16000×16000 at 3 bytes claims 768,000,000 bytes, and even
    // 3000×3000 claims 27,000,000.
    return bytes + QByteArray(12, '\x7f');
}

} // namespace

// The preview weighs a picture's claim as the conversion tool does: beyond the bounds, or
// more than its file can hold, it shows nothing instead of decoding.
TEST(PicturePreview, RefusesClaimsBeyondThePictureBounds) {
    QTemporaryDir dir;
    // The picture is 20,000 pixels wide but only 4 high, so it is far from large in bytes yet
    // beyond the width bound.
    QImage wide(20000, 4, QImage::Format_RGB32);
    wide.fill(Qt::white);
    QImage small(30, 20, QImage::Format_RGB32);
    small.fill(Qt::blue);
    ASSERT_TRUE(wide.save(dir.filePath(QStringLiteral("wide.png")), "PNG"));
    ASSERT_TRUE(small.save(dir.filePath(QStringLiteral("small.png")), "PNG"));
    // The two forged files fail for different reasons: one is beyond the dimension bounds, and one
    // is within them but far larger than its file can hold.
    pw::testing::writeBytes(dir.filePath(QStringLiteral("forged.bmp")), forgedBmp(16000, 16000));
    pw::testing::writeBytes(dir.filePath(QStringLiteral("forged-small.bmp")), forgedBmp(3000, 3000));
    for (const char* name : {"wide.png", "forged.bmp", "forged-small.bmp"}) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        EXPECT_FALSE(pictureSize(path).isValid()) << name;
        EXPECT_TRUE(decodePicture(path, QSize()).isNull()) << name;
        // A refused picture stays refused when a target size is given, so scaling cannot be used
        // to get round the check.
        EXPECT_TRUE(decodePicture(path, QSize(100, 100)).isNull()) << name;
    }
    // A small valid picture still reads, with its size and pixels intact.
    EXPECT_EQ(pictureSize(dir.filePath(QStringLiteral("small.png"))), QSize(30, 20));
    EXPECT_EQ(decodePicture(dir.filePath(QStringLiteral("small.png")), QSize()).pixel(5, 5),
              QColor(Qt::blue).rgb());
}
