// The lookup window opened from the main window, and asked again while it is open.
#include "browser/ui/mainwindow.h"
#include "support/accessiblenames.h"
#include "support/mainwindowfixture.h"
#include "support/testfiles.h"
#include "tools/extensionlookup.h"
#include "tools/ui/extensionlookupwindow.h"
#include "webview/webmodule.h"

#include <QAccessible>
#include <QAction>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace pw;

using ExtensionLookupWindowTest = pw::testing::MainWindowFixture;

TEST_F(ExtensionLookupWindowTest, OpensForTheCurrentFileAndRequeriesWhenAskedAgain) {
    // The engine refuses to start its sandbox as root; it reads this when the first view is made.
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // The web module as built, beside the program and not beside this test.
    webview::setModuleFile(QStringLiteral(PW_WEBVIEW_MODULE));
    makeFolders({"work"});
    pw::testing::writeBytes(dir.filePath(QStringLiteral("work/report.DOC")), "x");
    openWindow();
    ASSERT_TRUE(window->goToFolder(dir.filePath(QStringLiteral("work"))));
    window->browser().setCurrentRow(0);
    tools::installExtensionLookup(*window);

    window->command(QStringLiteral("mnuToolsExtNameInfo"))->trigger();
    auto* lookup = window->findChild<tools::ExtensionLookupWindow*>(QStringLiteral("frmOLTFileExtName"));
    ASSERT_NE(lookup, nullptr);
    EXPECT_TRUE(lookup->isVisible());
    EXPECT_EQ(pw::testing::unnamedControls(lookup), QStringList());
    EXPECT_NE(lookup->findChild<QWidget*>(QStringLiteral("wbShowPage")), nullptr);
    auto* txt = lookup->findChild<QLineEdit*>(QStringLiteral("txt"));
    EXPECT_EQ(txt->text(), QStringLiteral("doc"));
    EXPECT_EQ(lookup->lastQuery(), tools::extensionQueryUrl(QStringLiteral("doc")));

    // The information page's button asks for another extension: same window, new query.
    EXPECT_EQ(tools::openExtensionLookup(*window, QStringLiteral("c++")), lookup);
    EXPECT_EQ(txt->text(), QStringLiteral("c++"));
    EXPECT_EQ(lookup->lastQuery().toString(QUrl::FullyEncoded),
              QStringLiteral("https://pathwick.org/fileext/?action=search&from=pathwick&extension=c%2B%2B"));

    txt->setText(QStringLiteral("x#y"));
    lookup->findChild<QPushButton*>(QStringLiteral("cmdGO"))->click();
    EXPECT_EQ(lookup->lastQuery(), tools::extensionQueryUrl(QStringLiteral("x#y")));
    lookup->close();
}

// The engine starts for the superuser too, without the sandbox switch set by hand; without
// its helper program it is not started at all and the reason is given. Before, either ended
// the whole program.
TEST(WebModule, StartsWithoutTheSandboxSwitchAndNeverEndsTheProgram) {
    const struct {
        const char* name;
        const char* helper; // QTWEBENGINEPROCESS_PATH, or null for the installed one
        int exitCode;
        const char* output;
    } cases[] = {
        {"as set up", nullptr, 0, "loaded\n"},
        {"helper missing", "/nonexistent/QtWebEngineProcess", 3,
         "no module: 找不到网页引擎的程序 /nonexistent/QtWebEngineProcess\n"},
    };
    for (const auto& c : cases) {
        QProcess probe;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"));
        environment.remove(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"));
        environment.remove(QStringLiteral("QTWEBENGINEPROCESS_PATH"));
        if (c.helper)
            environment.insert(QStringLiteral("QTWEBENGINEPROCESS_PATH"), QString::fromLatin1(c.helper));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        probe.setProcessEnvironment(environment);
        probe.start(QStringLiteral(PW_WEBVIEW_PROBE), {QStringLiteral(PW_WEBVIEW_MODULE)});
        ASSERT_TRUE(probe.waitForFinished(90000)) << c.name;
        EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit)
            << c.name << probe.readAllStandardError().right(2000).toStdString();
        EXPECT_EQ(probe.exitCode(), c.exitCode) << c.name;
        EXPECT_EQ(QString::fromUtf8(probe.readAllStandardOutput()), QString::fromUtf8(c.output)) << c.name;
    }
}

// Without the web module the window says so in place of the page, and still takes queries.
TEST(ExtensionLookupWindow, SaysTheWebComponentIsMissing) {
    QTemporaryDir dir;
    webview::setModuleFile(dir.filePath(QStringLiteral("libpw_webview.so")));
    tools::ExtensionLookupWindow lookup;
    lookup.lookUp(QStringLiteral("doc"));
    EXPECT_EQ(lookup.findChild<QWidget*>(QStringLiteral("wbShowPage")), nullptr);
    auto* missing = lookup.findChild<QLabel*>(QStringLiteral("lblNoWebComponent"));
    ASSERT_NE(missing, nullptr);
    EXPECT_TRUE(missing->text().startsWith(QStringLiteral("缺少网页组件")));
    EXPECT_EQ(lookup.lastQuery(), tools::extensionQueryUrl(QStringLiteral("doc")));
}

// A dialog to screen readers that Esc and "关闭" close, wherever the focus is in it.
TEST(ExtensionLookupWindow, EscAndCloseButtonCloseIt) {
    QTemporaryDir dir;
    webview::setModuleFile(dir.filePath(QStringLiteral("libpw_webview.so")));
    for (const char* how : {"Esc", "关闭"}) {
        QPointer<tools::ExtensionLookupWindow> lookup = new tools::ExtensionLookupWindow;
        lookup->setAttribute(Qt::WA_DeleteOnClose);
        lookup->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(lookup));
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(lookup);
        ASSERT_NE(accessible, nullptr);
        EXPECT_EQ(accessible->role(), QAccessible::Dialog);
        auto* cmdClose = lookup->findChild<QPushButton*>(QStringLiteral("cmdClose"));
        ASSERT_NE(cmdClose, nullptr);
        EXPECT_EQ(cmdClose->text(), QStringLiteral("关闭"));
        EXPECT_EQ(pw::testing::unnamedControls(lookup), QStringList());
        if (QByteArray(how) == "Esc")
            QTest::keyClick(lookup->findChild<QLineEdit*>(QStringLiteral("txt")), Qt::Key_Escape);
        else
            QTest::mouseClick(cmdClose, Qt::LeftButton);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(lookup.isNull()) << how;
        delete lookup;
    }
}

// Enter in the box asks the service through the default button.
TEST(ExtensionLookupWindow, EnterInTheBoxQueries) {
    QTemporaryDir dir;
    webview::setModuleFile(dir.filePath(QStringLiteral("libpw_webview.so")));
    tools::ExtensionLookupWindow lookup;
    lookup.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&lookup));
    auto* txt = lookup.findChild<QLineEdit*>(QStringLiteral("txt"));
    txt->setText(QStringLiteral("mp3"));
    QTest::keyClick(txt, Qt::Key_Return);
    EXPECT_EQ(lookup.lastQuery(), tools::extensionQueryUrl(QStringLiteral("mp3")));
    EXPECT_TRUE(lookup.isVisible());
}
