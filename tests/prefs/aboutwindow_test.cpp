/*
 * Tests the About window and the donation window it leads to, in three parts: the document cycle,
 * keyboard and screen reader access, and the links; the readability and fit of its texts; and the
 * list of libraries with their licences. Each test builds an AboutWindow on a temporary folder
 * holding only the documents it writes. It calls prepareAbout with ScriptedPrompts and
 * RecordingShell before show, so every question asked and every address opened is recorded instead
 * of reaching the desktop.
 */
#include "core/productinfo.h"
#include "prefs/ui/aboutwindow.h"
#include "prefs/ui/donatewindow.h"
#include "support/accessiblenames.h"
#include "support/recordingshell.h"
#include "support/scriptedprompts.h"
#include "support/testfiles.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

using namespace pw::prefs;

TEST(AboutWindow, AboutModeCyclesTheDocumentsAndFollowsItsLinks) {
    // Documents are read from this folder, and only the two written here exist, so Thanks.txt is
    // absent.
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/about-XXXXXX"));
    pw::testing::writeBytes(dir.filePath(QStringLiteral("History.txt")), "history");
    pw::testing::writeBytes(dir.filePath(QStringLiteral("ShortcutKey.txt")), "keys");
    pw::testing::ScriptedPrompts prompts;
    pw::testing::RecordingShell shell;
    // QPointer turns null when the window is deleted, which the donation step checks.
    QPointer<AboutWindow> about = new AboutWindow(dir.path(), pw::common::CodePage::utf8(), false);
    about->prepareAbout(prompts, shell);
    about->show();
    EXPECT_EQ(pw::testing::unnamedControls(about.data()), QStringList());
    // In about mode the boot info label stays hidden and the document box shows History.txt first.
    EXPECT_FALSE(about->lblBootInfo()->isVisible());
    EXPECT_TRUE(about->txtSoftInfo()->isVisible());
    EXPECT_EQ(about->txtSoftInfo()->toPlainText(), QStringLiteral("history"));

    auto* showList = about->findChild<QLabel*>(QStringLiteral("lblShowList"));
    const struct {
        const char* caption;
        const char* text;
    } cycle[] = {{"显示感谢名单", "keys"}, {"显示软件历史", "keys"}, {"显示快捷键列表", "history"}};
    for (const auto& step : cycle) {
        QTest::mouseClick(showList, Qt::LeftButton);
        EXPECT_EQ(showList->text(), QString::fromUtf8(step.caption));
        EXPECT_EQ(about->txtSoftInfo()->toPlainText(), QString::fromUtf8(step.text))
            << "a missing Thanks.txt leaves the text as it was";
    }

    // From the keyboard: Tab reaches the links and commands, Enter and Space press them, and
    // screen readers hear links and buttons by their captions.
    const struct {
        const char* label;
        QAccessible::Role role;
    } pressable[] = {{"lblMail", QAccessible::Link},       {"lblBlog", QAccessible::Link},
                     {"lblDonate", QAccessible::Link},     {"lblSysInfo", QAccessible::Button},
                     {"lblShowList", QAccessible::Button}, {"lblClose", QAccessible::Button}};
    for (const auto& p : pressable) {
        auto* label = about->findChild<QLabel*>(QString::fromLatin1(p.label));
        ASSERT_NE(label, nullptr) << p.label;
        // Tab focus lets the keyboard reach each label, and its accessible interface must carry
        // the role, the caption as its name, and a press action.
        EXPECT_TRUE(label->focusPolicy() & Qt::TabFocus) << p.label;
        QAccessibleInterface* said = QAccessible::queryAccessibleInterface(label);
        EXPECT_EQ(said->role(), p.role) << p.label;
        EXPECT_EQ(said->text(QAccessible::Name), label->text()) << p.label;
        EXPECT_TRUE(said->actionInterface() && said->actionInterface()->actionNames().contains(
                                                   QAccessibleActionInterface::pressAction()))
            << p.label;
    }
    // Return, Space and an accessible press each advance the same cycle one step, just as a click
    // does.
    QTest::keyClick(showList, Qt::Key_Return);
    EXPECT_EQ(showList->text(), QStringLiteral("显示感谢名单")) << "Enter presses it as a click does";
    QTest::keyClick(showList, Qt::Key_Space);
    EXPECT_EQ(showList->text(), QStringLiteral("显示软件历史"));
    QAccessible::queryAccessibleInterface(showList)->actionInterface()->doAction(
        QAccessibleActionInterface::pressAction());
    EXPECT_EQ(showList->text(), QStringLiteral("显示快捷键列表")) << "a screen reader's press";

    // Title clicks count up: bold from the 5th, underline from the 10th, italic from the 20th;
    // e.g. click 12 is bold and underlined but not italic.
    for (int click = 1; click <= 20; ++click) {
        QTest::mouseClick(about->lblTitle(), Qt::LeftButton);
        const QFont font = about->lblTitle()->font();
        EXPECT_EQ(font.bold(), click >= 5) << click;
        EXPECT_EQ(font.underline(), click >= 10) << click;
        EXPECT_EQ(font.italic(), click >= 20) << click;
    }

    // The mail link hands a mailto address to the shell, which only records it.
    QTest::mouseClick(about->findChild<QLabel*>(QStringLiteral("lblMail")), Qt::LeftButton);
    EXPECT_EQ(shell.opened,
              QStringList{QStringLiteral("mailto:") + QString::fromLatin1(pw::core::kAuthorMailAddress)});

    QTest::mouseClick(about->findChild<QLabel*>(QStringLiteral("lblDonate")), Qt::LeftButton);
    // Processing events lets a deletion posted when the About window closed run, so the QPointer
    // can turn null.
    QApplication::processEvents();
    EXPECT_TRUE(about.isNull()) << "the About window closes for the donation window";
    DonateWindow* donate = nullptr;
    // The donation window is found among the top-level widgets by object name and visibility.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->objectName() == QStringLiteral("frmDonate") && window->isVisible())
            donate = qobject_cast<DonateWindow*>(window);
    }
    ASSERT_NE(donate, nullptr);
    EXPECT_EQ(pw::testing::unnamedControls(donate), QStringList());
    EXPECT_EQ(donate->windowTitle(), QStringLiteral("软件捐助"));
    // obDonate1 selects services().at(1), whose address the shell must receive.
    donate->findChild<QRadioButton*>(QStringLiteral("obDonate1"))->click();
    donate->findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
    EXPECT_EQ(shell.opened.last(), QString::fromLatin1(DonateWindow::services().at(1).address));
    EXPECT_EQ(prompts.messageTexts(), QStringList{"感谢您的捐助!"});

    // No browser could be started: no thanks, but the address to visit.
    shell.openFails = true;
    // The same choice again, now with the shell failing to open it.
    donate->findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
    const QString address = QString::fromLatin1(DonateWindow::services().at(1).address);
    EXPECT_EQ(shell.opened.last(), address);
    EXPECT_EQ(prompts.messageTexts().last(),
              QStringLiteral("无法打开捐助页面,请在浏览器中访问:\n") + address);
    EXPECT_EQ(prompts.shown.last().icon, pw::common::MessageIcon::Warning);
    EXPECT_EQ(prompts.shown.last().title, QStringLiteral("软件捐助"));
    donate->close();
}

namespace {

// Relative luminance of an sRGB colour: each channel is linearised (small values divided by 12.92,
// the rest raised to the power 2.4) and then weighted, green most and blue least.
double luminance(QColor colour) {
    const auto channel = [](double c) {
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
           0.0722 * channel(colour.blueF());
}

// Contrast ratio from 1 to 21, the lighter luminance over the darker with 0.05 added to each;
// white on black gives 1.05 / 0.05 = 21, and two equal colours give 1.
double contrast(QColor a, QColor b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace

// The links keep their grey and red, in shades that can be read on the window's dark blue,
// and every text is whole: the labels as wide as their lines, the documents' long lines
// wrapped inside the box.
TEST(AboutWindow, LinksAreReadableAndTextsWhole) {
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/about-XXXXXX"));
    // One line of over 200 characters, which the text box must wrap.
    pw::testing::writeBytes(dir.filePath(QStringLiteral("History.txt")),
                            QByteArray("2024-05-01 1.1 Beta: ") + QByteArray(200, 'x'));
    pw::testing::ScriptedPrompts prompts;
    pw::testing::RecordingShell shell;
    QPointer<AboutWindow> about = new AboutWindow(dir.path(), pw::common::CodePage::utf8(), false);
    about->prepareAbout(prompts, shell);
    about->show();
    // The rendered image gives the colour actually behind each label, whatever paints the dark
    // background.
    const QImage shown = about->grab().toImage();
    for (const char* name : {"lblMail", "lblBlog", "lblDonate"}) {
        auto* label = about->findChild<QLabel*>(QString::fromLatin1(name));
        ASSERT_NE(label, nullptr) << name;
        const QColor text = label->palette().color(label->foregroundRole());
        // Geometry is in logical pixels, so the top-left corner is scaled by the image's device
        // pixel ratio to find the pixel.
        const QColor behind = shown.pixelColor(label->geometry().topLeft() * shown.devicePixelRatio());
        // 4.5 is the usual minimum contrast ratio for normal-size text.
        EXPECT_GE(contrast(text, behind), 4.5)
            << name << " " << text.name().toStdString() << " on " << behind.name().toStdString();
    }
    // Equal red and blue in the mail link's colour; a tint toward either fails it.
    EXPECT_EQ(
        about->findChild<QLabel*>(QStringLiteral("lblMail"))->palette().color(QPalette::WindowText).red(),
        about->findChild<QLabel*>(QStringLiteral("lblMail"))->palette().color(QPalette::WindowText).blue())
        << "still grey";
    // Wrapping labels may be narrower than their hint; every other visible label must be at least
    // as wide as its line and end inside the window.
    for (QLabel* label : about->findChildren<QLabel*>()) {
        if (!label->isVisible() || label->wordWrap())
            continue;
        EXPECT_GE(label->width(), label->sizeHint().width()) << label->objectName().toStdString();
        EXPECT_LE(label->geometry().right(), about->width()) << label->objectName().toStdString();
    }
    EXPECT_EQ(about->txtSoftInfo()->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    QApplication::processEvents();
    // A maximum of 0 leaves the horizontal scroll bar nowhere to go, so the wrapped lines fit the
    // box.
    EXPECT_EQ(about->txtSoftInfo()->horizontalScrollBar()->maximum(), 0) << "nothing beyond the right edge";
    delete about;
}

// The libraries the program is really built on, each with its licence, and none of the
// Windows controls it does not use.
TEST(AboutWindow, ListsTheLibrariesInUseWithTheirLicences) {
    // An empty folder, as this test reads no documents.
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/about-XXXXXX"));
    pw::testing::ScriptedPrompts prompts;
    pw::testing::RecordingShell shell;
    QPointer<AboutWindow> about = new AboutWindow(dir.path(), pw::common::CodePage::utf8(), false);
    about->prepareAbout(prompts, shell);
    about->show();
    auto* libraries = about->findChild<QLabel*>(QStringLiteral("lblControls"));
    ASSERT_NE(libraries, nullptr);
    // The label lists its libraries one per line.
    const QStringList lines = libraries->text().split(QLatin1Char('\n'));
    const struct {
        const char* library;
        const char* licence;
    } used[] = {
        {"Qt ", "LGPL-3.0"},       {"TagLib", "LGPL-2.1"}, {"ImageMagick", "ImageMagick License"},
        {"libmspack", "LGPL-2.1"}, {"libacl", "LGPL-2.1"}, {"libarchive", "BSD-2-Clause"},
        {"zlib", "zlib License"},
    };
    for (const auto& entry : used) {
        const QStringList found = lines.filter(QString::fromLatin1(entry.library));
        // Exactly one line per library, and that line names its licence.
        ASSERT_EQ(found.size(), 1) << entry.library;
        EXPECT_TRUE(found[0].contains(QString::fromLatin1(entry.licence))) << found[0].toStdString();
    }
    // qVersion() gives the Qt version the program runs against, which the Qt line must show.
    EXPECT_TRUE(lines.filter(QStringLiteral("Qt ")).value(0).contains(QString::fromLatin1(qVersion())));
    // None of these words may appear anywhere in the label.
    for (const char* leftover : {"Macromedia", "Shockwave", "Windows", "Microsoft", "NCT", "ActiveX", "控件"})
        EXPECT_FALSE(libraries->text().contains(QString::fromUtf8(leftover))) << leftover;
    EXPECT_GE(libraries->width(), libraries->sizeHint().width());
    EXPECT_GE(libraries->height(), libraries->sizeHint().height());
    EXPECT_LE(libraries->geometry().right(), about->width());
    // The bottom above the text box's top keeps the two from overlapping.
    EXPECT_LT(libraries->geometry().bottom(), about->txtSoftInfo()->geometry().top())
        << "clear of the text box";
    delete about;
}
