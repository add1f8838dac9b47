/*
 * Opens SendErrorInfoWindow with a log path and a RecordingShell that records each path or link it
 * is asked to open. It then checks the window's names and texts, the default Send button, the log
 * link and the mail link that Send builds.
 */
#include "core/productinfo.h"
#include "prefs/ui/senderrorinfowindow.h"
#include "support/accessiblenames.h"
#include "support/recordingshell.h"
#include "support/testfiles.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QUrl>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace pw::prefs;

TEST(SendErrorInfoWindow, TextsButtonsAndTheMailLink) {
    pw::testing::RecordingShell shell;
    SendErrorInfoWindow window(QStringLiteral("/inst/Log/System.log"), shell);
    EXPECT_EQ(pw::testing::unnamedControls(&window), QStringList());
    EXPECT_EQ(window.objectName(), QStringLiteral("frmSendErrorInfo"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("上次没有正确关闭"));
    EXPECT_EQ(window.findChild<QLabel*>(QStringLiteral("lblInfo0"))->text(),
              QStringLiteral("Pathwick 检测到您上次没有正确关闭软件..."));
    EXPECT_EQ(window.findChild<QLabel*>(QStringLiteral("lblInfo5"))->text(),
              QStringLiteral("3.将 Pathwick 记录下的系统日志粘贴在邮件末尾;"));
    auto* send = window.findChild<QPushButton*>(QStringLiteral("cmdSend"));
    ASSERT_NE(send, nullptr);
    EXPECT_TRUE(send->isDefault());
    EXPECT_EQ(send->text(), QStringLiteral("发送(&S)"));

    window.show();
    auto* viewLog = window.findChild<QLabel*>(QStringLiteral("lblViewLog"));
    ASSERT_NE(viewLog, nullptr);
    EXPECT_EQ(viewLog->text().contains(QStringLiteral("点击这里查看日志")), true);
    // A click on the words themselves, as the user makes it.
    const QPoint onText(viewLog->contentsRect().left() +
                            viewLog->fontMetrics().horizontalAdvance(QStringLiteral("点击")),
                        viewLog->height() / 2);
    QTest::mouseClick(viewLog, Qt::LeftButton, {}, onText);
    EXPECT_EQ(shell.opened, QStringList{"/inst/Log/System.log"});

    // The description holds an ampersand, a hash and a line break, each of which would split or
    // end the body if put into the query unencoded.
    const QString description = QStringLiteral("复制时崩溃 & 退出 #2\n第二行");
    window.txtErrorInfo()->setPlainText(description);
    QTest::mouseClick(send, Qt::LeftButton);
    // The first recorded open is the log from the click above, and the mail link is the second.
    ASSERT_EQ(shell.opened.size(), 2);
    const QUrl link(shell.opened.at(1));
    EXPECT_EQ(link.scheme(), QStringLiteral("mailto"));
    EXPECT_EQ(link.path(), QString::fromLatin1(pw::core::kAuthorMailAddress));
    const QUrlQuery query(link);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded),
              QStringLiteral("软件错误"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded), description)
        << "an & or # in the description must not cut the mail short";
}
