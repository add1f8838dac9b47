#include "core/appsession.h"
#include "prefs/tipsbook.h"
#include "prefs/ui/tipswindow.h"
#include "support/accessiblenames.h"
#include "support/recordingshell.h"
#include "support/testfiles.h"

#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace pw::common;
using namespace pw::core;
using namespace pw::prefs;

namespace {

class TipsWindowTest : public ::testing::Test {
protected:
    QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/tips-XXXXXX")};
    Installation installation{dir.path(), dir.path()};
    AppSession session{installation, CodePage("GBK")};
    pw::testing::RecordingShell shell;

    void writeTips(const QStringList& lines) {
        pw::testing::writeBytes(dir.filePath(QStringLiteral("Tips.tip")),
                                CodePage("GBK").encode(lines.join(QStringLiteral("\r\n"))));
    }
    static QString label(const TipsWindow& window, const char* name) {
        return window.findChild<QLabel*>(QString::fromLatin1(name))->text();
    }
    static void click(TipsWindow& window, const char* name) {
        window.findChild<QPushButton*>(QString::fromLatin1(name))->click();
    }
};

const QString S = TipsBook::separator();

} // namespace

TEST_F(TipsWindowTest, HeadingsLinksAndStepping) {
    writeTips({"A" + S + "x", "---B" + S + "y", "C" + S + "z||||帮助::::GoTo:A",
               "D" + S + "one\\ntwo||||说明::::%AppPath%/Readme.txt"});
    TipsWindow window(session, shell);
    window.show();
    EXPECT_EQ(pw::testing::unnamedControls(&window), QStringList());
    auto* list = window.findChild<QListWidget*>(QStringLiteral("lstTips"));
    ASSERT_EQ(list->count(), 4);
    EXPECT_EQ(list->item(1)->text(), QStringLiteral("---B"));
    EXPECT_NE(window.shownIndex(), 1) << "a heading is never the shown tip";

    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
    EXPECT_EQ(window.shownIndex(), 2);
    EXPECT_EQ(label(window, "lblTipTitle"), QStringLiteral("C"));
    EXPECT_EQ(label(window, "lblLink"), QStringLiteral("相关帖子:帮助"));
    EXPECT_EQ(window.findChild<QLabel*>(QStringLiteral("lblLink"))->toolTip(),
              QStringLiteral("点击定位到相关帖子"));
    QTest::mouseClick(window.findChild<QLabel*>(QStringLiteral("lblLink")), Qt::LeftButton);
    EXPECT_EQ(window.shownIndex(), 0);
    EXPECT_EQ(label(window, "lblTipText"), QStringLiteral("x"));
    EXPECT_EQ(label(window, "lblLink"), QStringLiteral("没有相关链接或帖子"));

    click(window, "cmdBack");
    EXPECT_EQ(window.shownIndex(), 3) << "back from the first goes to the last";
    EXPECT_EQ(label(window, "lblTipText"), QStringLiteral("one\ntwo"));
    EXPECT_EQ(label(window, "lblLink"), QStringLiteral("链接到:说明"));
    QTest::mouseClick(window.findChild<QLabel*>(QStringLiteral("lblLink")), Qt::LeftButton);
    EXPECT_EQ(shell.opened, QStringList{dir.path() + QStringLiteral("/Readme.txt")});
    click(window, "cmdNext");
    EXPECT_EQ(window.shownIndex(), 0) << "next from the last goes to the first";
    window.selectEntry(2);
    click(window, "cmdBack");
    EXPECT_EQ(window.shownIndex(), 0) << "back from C skips the heading";

    window.GoToTip(QStringLiteral("D"));
    EXPECT_EQ(window.shownIndex(), 3);
    EXPECT_EQ(list->currentRow(), 3);
}

TEST_F(TipsWindowTest, MissingOrOneTipFileLeavesOnlyClose) {
    {
        TipsWindow window(session, shell);
        EXPECT_EQ(label(window, "lblTipText"), QStringLiteral("打开数据文件失败!"));
        EXPECT_FALSE(window.findChild<QPushButton*>(QStringLiteral("cmdNext"))->isEnabled());
        EXPECT_FALSE(window.findChild<QPushButton*>(QStringLiteral("cmdBack"))->isEnabled());
        EXPECT_TRUE(window.findChild<QPushButton*>(QStringLiteral("cmdClose"))->isDefault());
    }
    for (const QStringList& lines :
         {QStringList{"---a" + S, "---b" + S}, QStringList{}, QStringList{"only" + S + "t"}}) {
        writeTips(lines);
        TipsWindow window(session, shell);
        EXPECT_FALSE(window.findChild<QPushButton*>(QStringLiteral("cmdNext"))->isEnabled());
        click(window, "cmdNext");
        click(window, "cmdBack");
    }
}
