/*
 * Shows TipsWindow on tip files written in GBK into a temporary folder and drives it as a user
 * would, clicking in the list, on the link label and on the Back and Next buttons. A
 * RecordingShell keeps the paths the window opens. The tests check which tip is shown, the label
 * texts and which buttons are enabled. They also check that the tip panel and its labels keep
 * readable colours under both a light and a dark palette.
 */
#include "common/ui/colourcontrast.h"
#include "core/appsession.h"
#include "prefs/tipsbook.h"
#include "prefs/ui/tipswindow.h"
#include "support/accessiblenames.h"
#include "support/darkpalette.h"
#include "support/recordingshell.h"
#include "support/testfiles.h"

#include <QDir>
#include <QImage>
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
        // The lines are joined with CRLF and encoded with the same code page the session was
        // given, then written as Tips.tip inside the temporary folder.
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
    // The tip shown at start is not pinned to an index, and the test only requires that it is not
    // the heading row.
    EXPECT_NE(window.shownIndex(), 1) << "a heading is never the shown tip";

    // Clicking the heading row moves the shown tip to the next one, C, whose link is a GoTo to A.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
    EXPECT_EQ(window.shownIndex(), 2);
    EXPECT_EQ(label(window, "lblTipTitle"), QStringLiteral("C"));
    EXPECT_EQ(label(window, "lblLink"), QStringLiteral("相关帖子:帮助"));
    EXPECT_EQ(window.findChild<QLabel*>(QStringLiteral("lblLink"))->toolTip(),
              QStringLiteral("点击定位到相关帖子"));
    // Following the GoTo link shows A, which has no link, so the label switches to its no-link
    // text.
    QTest::mouseClick(window.findChild<QLabel*>(QStringLiteral("lblLink")), Qt::LeftButton);
    EXPECT_EQ(window.shownIndex(), 0);
    EXPECT_EQ(label(window, "lblTipText"), QStringLiteral("x"));
    EXPECT_EQ(label(window, "lblLink"), QStringLiteral("没有相关链接或帖子"));

    click(window, "cmdBack");
    EXPECT_EQ(window.shownIndex(), 3) << "back from the first goes to the last";
    EXPECT_EQ(label(window, "lblTipText"), QStringLiteral("one\ntwo"));
    EXPECT_EQ(label(window, "lblLink"), QStringLiteral("链接到:说明"));
    QTest::mouseClick(window.findChild<QLabel*>(QStringLiteral("lblLink")), Qt::LeftButton);
    // %AppPath% in D's target expands to the temporary folder given to the Installation.
    EXPECT_EQ(shell.opened, QStringList{dir.path() + QStringLiteral("/Readme.txt")});
    click(window, "cmdNext");
    EXPECT_EQ(window.shownIndex(), 0) << "next from the last goes to the first";
    window.selectEntry(2);
    click(window, "cmdBack");
    EXPECT_EQ(window.shownIndex(), 0) << "back from C skips the heading";

    // GoToTip looks the tip up by its title and moves the list's current row along with the shown
    // tip.
    window.GoToTip(QStringLiteral("D"));
    EXPECT_EQ(window.shownIndex(), 3);
    EXPECT_EQ(list->currentRow(), 3);
}

TEST_F(TipsWindowTest, MissingOrOneTipFileLeavesOnlyClose) {
    {
        // No Tips.tip has been written yet, so the window shows its open-failure text and leaves
        // Close as the only enabled button.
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

// The tip page follows the palette: white with black text in a light one, dark in a dark one,
// and the link's colour is read on the window in both.
TEST_F(TipsWindowTest, PanelAndLinkFollowTheDesktopColours) {
    writeTips({"A" + S + "x||||帮助::::GoTo:A"});
    const struct {
        const char* name;
        QPalette palette;
    } palettes[] = {{"light", QPalette()}, {"dark", pw::testing::darkPalette()}};
    for (const auto& c : palettes) {
        TipsWindow window(session, shell);
        window.setPalette(c.palette);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        auto* panel = window.findChild<QWidget*>(QStringLiteral("picTip"));
        ASSERT_NE(panel, nullptr);
        const QColor base = c.palette.color(QPalette::Base);
        const QImage page = panel->grab().toImage();
        // Two pixels near opposite corners must show the palette's Base colour, and in the light
        // case that colour must be white.
        EXPECT_EQ(QColor(page.pixel(2, 2)), base) << c.name;
        EXPECT_EQ(QColor(page.pixel(page.width() - 3, page.height() - 3)), base) << c.name;
        if (QByteArray(c.name) == "light") {
            EXPECT_EQ(QColor(page.pixel(2, 2)), QColor(Qt::white));
        }
        for (const char* name : {"lblTipTitle", "lblTipText"}) {
            auto* label = window.findChild<QLabel*>(QString::fromLatin1(name));
            const QColor text = label->palette().color(label->foregroundRole());
            // 4.5 is the WCAG contrast ratio for normal text, and the title and text are measured
            // against the panel's Base colour.
            EXPECT_GE(pw::common::contrastRatio(text, base), 4.5) << c.name << " " << name;
        }
        auto* link = window.findChild<QLabel*>(QStringLiteral("lblLink"));
        ASSERT_EQ(link->text(), QStringLiteral("相关帖子:帮助"));
        const QColor linkColour = link->palette().color(link->foregroundRole());
        // The link sits on the window background, so its contrast is taken against Window rather
        // than Base. It must also differ from the button text colour.
        const QColor behind = window.palette().color(QPalette::Window);
        EXPECT_GE(pw::common::contrastRatio(linkColour, behind), 4.5) << c.name;
        EXPECT_NE(linkColour, link->palette().color(QPalette::ButtonText)) << c.name << ": a link stands out";
        if (QByteArray(c.name) == "light") {
            EXPECT_EQ(linkColour, c.palette.color(QPalette::Link)) << "blue";
        }
        // A palette changed while the window is open is followed too.
        window.setPalette(QByteArray(c.name) == "light" ? pw::testing::darkPalette() : QPalette());
        const QColor changed = link->palette().color(link->foregroundRole());
        EXPECT_GE(pw::common::contrastRatio(changed, window.palette().color(QPalette::Window)), 4.5)
            << c.name;
    }
}
