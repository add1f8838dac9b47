// The icon window: pages, label, scroll bar, and saves that check their writes.
#include "common/ui/colourcontrast.h"
#include "core/jobs/job.h"
#include "iconfixtures.h"
#include "support/accessiblenames.h"
#include "support/bytenames.h"
#include "support/darkpalette.h"
#include "support/recordingprogressbox.h"
#include "support/scriptedprompts.h"
#include "support/testfiles.h"
#include "tools/icons/ui/geticonwindow.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFocusEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pw;
using namespace pw::testing;

namespace {

// Each test builds its window over the scripted prompts and the recording progress box. Every
// question the window asks takes the next queued answer and is logged in prompts.shown, so nothing
// waits for a person.
class GetIconWindowTest : public ::testing::Test {
protected:
    // Writes the bytes into the temporary folder and returns the full path, which the window's
    // constructor takes as the file to open.
    QString write(const char* name, const QByteArray& bytes) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        writeBytes(path, bytes);
        return path;
    }
    static QString label(tools::GetIconWindow& window) {
        return window.findChild<QLabel*>(QStringLiteral("lbl"))->text();
    }
    static QScrollBar* bar(tools::GetIconWindow& window) {
        return window.findChild<QScrollBar*>(QStringLiteral("hsbIcons"));
    }
    // Counts the boxes that show an icon. Each box is rendered off screen and counted when its
    // pixel at (8, 8) is not white, so this relies on an empty box being drawn white, as it is in
    // the default light palette.
    static int drawnBoxes(tools::GetIconWindow& window) {
        int drawn = 0;
        for (int b = 0; b < tools::GetIconWindow::kBoxes; ++b) {
            QWidget* box = window.findChild<QWidget*>(QStringLiteral("picIcon%1").arg(b));
            QImage shot(box->size(), QImage::Format_RGB32);
            box->render(&shot);
            drawn += shot.pixel(8, 8) != qRgb(255, 255, 255) ? 1 : 0;
        }
        return drawn;
    }
    QTemporaryDir dir;
    // Saves the page and waits for the work beside the window.
    static void save(tools::GetIconWindow& window) {
        // job() can return no job, so the wait happens only when the save started one. Without the
        // wait, file checks made right after save() could run before the icons are written.
        window.savePage();
        if (core::Job* job = window.job())
            job->waitFinished();
    }
    ScriptedPrompts prompts;
    RecordingProgressBox progress;
};

} // namespace

TEST_F(GetIconWindowTest, PagesLabelAndScrollBar) {
    struct Case {
        int icons;
        const char* label;
        bool barEnabled;
        int barMaximum;
        int drawnOnFirstPage;
        int drawnOnLastPage;
    } cases[] = {
        {0, "这个文件不包含图标", false, 0, 0, 0},
        {1, "这个文件共1个图标.\n双击图标以保存文件.", false, 0, 1, 1},
        {20, "这个文件共20个图标.\n双击图标以保存文件.", false, 0, 20, 20},
        {21, "这个文件共21个图标.\n双击图标以保存文件.", true, 1, 20, 1},
    };
    // The cases expect pages of twenty boxes. Twenty icons fill one page with the bar disabled,
    // while 21 enable the bar with maximum 1 and leave a single icon on the last page.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.icons);
        tools::GetIconWindow window(prompts, progress, write("app.exe", peFile(iconGroups(c.icons))));
        EXPECT_EQ(label(window), QString::fromUtf8(c.label));
        EXPECT_EQ(bar(window)->isEnabled(), c.barEnabled);
        EXPECT_EQ(bar(window)->maximum(), c.barMaximum);
        EXPECT_EQ(drawnBoxes(window), c.drawnOnFirstPage);
        // Moving the bar to its maximum turns to the last page. With 0 to 20 icons the maximum is
        // 0, so the first-page and last-page counts are the same.
        bar(window)->setValue(bar(window)->maximum());
        EXPECT_EQ(drawnBoxes(window), c.drawnOnLastPage);
    }
    // A file of plain text gets the same label as a file with no icon groups.
    tools::GetIconWindow text(prompts, progress, write("notes.exe", "just text"));
    EXPECT_EQ(label(text), QStringLiteral("这个文件不包含图标"));
}

TEST_F(GetIconWindowTest, AnIconSavedAsIcoOrBitmapAndFailuresSaySo) {
    // One group holds two images: a 16-pixel opaque red one and a 32-pixel one with alpha 0x80. A
    // save that lost alpha would therefore show in the .ico check below.
    const QString source =
        write("app.exe", peFile({{dibIcon(16, qRgba(255, 0, 0, 255)), dibIcon(32, 0x80FF0000)}}));
    tools::GetIconWindow window(prompts, progress, source);
    // An empty list from unnamedControls means every control in the window has an accessible name.
    EXPECT_EQ(pw::testing::unnamedControls(&window), QStringList());
    // Three file answers serve three saves in order: the menu action, then two calls of
    // saveIcon(0). The file has only one icon, so all three concern it. The extension picks the
    // format written, and the last answer names a folder that does not exist, so that save fails.
    prompts.fileAnswers = {dir.filePath(QStringLiteral("one.ico")), dir.filePath(QStringLiteral("one.bmp")),
                           dir.filePath(QStringLiteral("missing/one.ico"))};
    window.findChild<QAction*>(QStringLiteral("mnuGetIcon"))->trigger();
    window.saveIcon(0);
    window.saveIcon(0);
    // Each save shows a save-file prompt followed by a message, so the six entries alternate.
    // Indices 0, 2 and 4 are the file prompts; 1, 3 and 5 report the outcomes.
    ASSERT_EQ(prompts.shown.size(), 6);
    EXPECT_EQ(prompts.shown.at(0).kind, ShownPrompt::SaveFile);
    EXPECT_EQ(prompts.shown.at(0).title, QStringLiteral("保存图标"));
    EXPECT_EQ(prompts.shown.at(1).text, QStringLiteral("保存成功!"));
    EXPECT_EQ(prompts.shown.at(3).text, QStringLiteral("保存成功!"));
    EXPECT_TRUE(prompts.shown.at(5).text.startsWith(QStringLiteral("保存图标失败!\r\n")));
    EXPECT_EQ(prompts.shown.at(5).icon, common::MessageIcon::Critical);

    // The .ico holds both images unchanged, transparency included.
    const auto saved = tools::IconFile::open(dir.filePath(QStringLiteral("one.ico")));
    ASSERT_TRUE(saved);
    ASSERT_EQ(saved->group(0)->images.size(), 2);
    EXPECT_EQ(saved->group(0)->images.at(1).data, dibIcon(32, 0x80FF0000));
    // The bitmap is the box as drawn: the icon at the top left on white.
    const QImage bitmap(dir.filePath(QStringLiteral("one.bmp")), "BMP");
    ASSERT_FALSE(bitmap.isNull());
    // The 41 × 41 size comes from the box itself, not from the 16- or 32-pixel image.
    EXPECT_EQ(bitmap.size(), QSize(41, 41));
    EXPECT_EQ(bitmap.pixel(40, 40), qRgb(255, 255, 255));
    EXPECT_EQ(qRed(bitmap.pixel(20, 20)), 255);
    EXPECT_LT(qGreen(bitmap.pixel(20, 20)), 200);
}

TEST_F(GetIconWindowTest, PagesSaveUnderTheIconsNumbersAndAskBeforeReplacing) {
    // 23 icons make two pages: twenty on the first and three on the second.
    const QString source = write("shell.dll", peFile(iconGroups(23)));
    const QString out = dir.filePath(QStringLiteral("out"));
    QDir().mkdir(out);
    tools::GetIconWindow window(prompts, progress, source);
    // Three folder answers: one for each page saved now and one kept for the second-page save
    // further down.
    prompts.folderAnswers = {out, out, out};
    save(window);
    bar(window)->setValue(1);
    save(window);
    QStringList expected;
    // Files take the source's base name and the icon's 1-based number, so all 23 appear once both
    // pages are saved. Both lists are sorted, so only the set of names is compared.
    for (int i = 1; i <= 23; ++i)
        expected << QStringLiteral("shell%1.ico").arg(i);
    QStringList names = QDir(out).entryList(QDir::Files);
    names.sort();
    expected.sort();
    EXPECT_EQ(names, expected);
    EXPECT_EQ(progress.shownTexts().first(),
              QStringLiteral("正在提取 ") + source + QStringLiteral(" 所有的包含图标..."));
    EXPECT_FALSE(progress.isShown());
    // shell22.ico must hold index 21 of the generated groups, which checks the 1-based numbering
    // against file contents, not just names.
    const auto saved = tools::IconFile::open(out + QStringLiteral("/shell22.ico"));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->group(0)->images.at(0).data, iconGroups(23).at(21).at(0));

    // The second page again: every existing file is asked about; "No" keeps it.
    writeBytes(out + QStringLiteral("/shell21.ico"), "mine");
    prompts.shown.clear();
    prompts.messageAnswers = {common::MessageAnswer::No, common::MessageAnswer::Yes,
                              common::MessageAnswer::Yes};
    save(window);
    EXPECT_EQ(readBytes(out + QStringLiteral("/shell21.ico")), QByteArray("mine"));
    EXPECT_EQ(prompts.messageTexts().size(), 3);
    EXPECT_TRUE(prompts.messageTexts().first().contains(out + QStringLiteral("/shell21.ico")));
}

// A page is saved beside the window, which answers meanwhile and takes no second command; its
// 取消 stops it before the next icon, here while the first one's question waits.
TEST_F(GetIconWindowTest, SavingAPageRunsBesideTheWindowAndStopsAtACancel) {
    // Twenty icons fit on one page, so the whole save is a single job.
    const QString source = write("shell.dll", peFile(iconGroups(20)));
    const QString out = dir.filePath(QStringLiteral("out"));
    QDir().mkdir(out);
    // Because this file already exists, the job meets a replace question at its first icon.
    writeBytes(out + QStringLiteral("/shell1.ico"), "mine");
    tools::GetIconWindow window(prompts, progress, source);
    prompts.folderAnswers = {out};
    prompts.messageAnswers = {common::MessageAnswer::Yes};
    window.savePage();
    // These checks run while the job is unfinished. The window is disabled for the whole save,
    // which is how it refuses a second command.
    ASSERT_NE(window.job(), nullptr);
    EXPECT_FALSE(window.job()->isFinished());
    EXPECT_FALSE(window.isEnabled());
    // The queued answer is Yes, yet after the cancel shell1.ico must keep its bytes and no other
    // icon may be written. The window must also be enabled again and the progress box hidden.
    window.job()->cancel();
    window.job()->waitFinished();
    EXPECT_TRUE(window.isEnabled());
    EXPECT_EQ(QDir(out).entryList(QDir::Files), QStringList{"shell1.ico"});
    EXPECT_EQ(readBytes(out + QStringLiteral("/shell1.ico")), QByteArray("mine"));
    EXPECT_FALSE(progress.isShown());
}

// A file named in GBK bytes shows its icons and its name decoded; a page of icons lands in
// a folder named in GBK bytes under names that start with the file's own bytes.
TEST_F(GetIconWindowTest, AFileAndAFolderNamedInGbkBytes) {
    // ByteTempDir and bytePath work in raw bytes. The source and the output folder are created
    // from those bytes directly, so their names on disk are not UTF-8.
    ByteTempDir raw;
    const QByteArray gbk = QByteArray::fromHex("d6d0cec4"); // "中文"
    const QByteArray source = bytePath(raw.path(), gbk + ".dll");
    ASSERT_TRUE(writeByteFile(source, peFile(iconGroups(3))));
    const QByteArray out = bytePath(raw.path(), gbk + "_out");
    ASSERT_EQ(::mkdir(out.constData(), 0755), 0);

    // nameFromBytes turns the raw path into the QString the window takes. The file field must then
    // show the name decoded to Chinese characters.
    tools::GetIconWindow window(prompts, progress, common::nameFromBytes(source));
    EXPECT_EQ(window.findChild<QLineEdit*>(QStringLiteral("txtFile"))->text(),
              raw.path() + QStringLiteral("/中文.dll"));
    EXPECT_EQ(drawnBoxes(window), 3);
    prompts.folderAnswers = {common::nameFromBytes(out)};
    save(window);
    // The written names are compared as bytes: the GBK stem followed by the icon numbers 1 to 3.
    EXPECT_EQ(byteEntries(common::nameFromBytes(out)),
              (QList<QByteArray>{gbk + "1.ico", gbk + "2.ico", gbk + "3.ico"}));
    EXPECT_TRUE(progress.shownTexts().first().contains(QStringLiteral("/中文.dll")));
}

// The boxes take the palette's base colour, and the focused one the light blue in a light
// palette or the palette's highlight in a dark one; a saved bitmap is on white either way.
TEST_F(GetIconWindowTest, BoxesFollowTheDesktopColours) {
    const QString source = write("app.exe", peFile(iconGroups(3)));
    const struct {
        const char* name;
        QPalette palette;
        QColor box, focused;
    } cases[] = {
        {"light", QPalette(), Qt::white, QColor(0xC0, 0xC0, 0xFF)},
        {"dark", pw::testing::darkPalette(), pw::testing::darkPalette().color(QPalette::Base),
         pw::testing::darkPalette().color(QPalette::Highlight)},
    };
    // Each case builds a fresh window, applies the palette, then focuses box 1.
    for (const auto& c : cases) {
        tools::GetIconWindow window(prompts, progress, source);
        window.setPalette(c.palette);
        // Samples a pixel two in from the bottom-right corner, where the background shows clear of
        // the icon drawn at the top left.
        const auto corner = [&window](int b) {
            QWidget* box = window.findChild<QWidget*>(QStringLiteral("picIcon%1").arg(b));
            QImage shot(box->size(), QImage::Format_RGB32);
            box->render(&shot);
            return QColor(shot.pixel(box->width() - 2, box->height() - 2));
        };
        // The focus event goes straight to box 1, so only that box should show the focused colour.
        QFocusEvent focusIn(QEvent::FocusIn);
        QApplication::sendEvent(window.findChild<QWidget*>(QStringLiteral("picIcon1")), &focusIn);
        for (int b = 0; b < tools::GetIconWindow::kBoxes; ++b)
            EXPECT_EQ(corner(b), b == 1 ? c.focused : c.box) << c.name << " box " << b;
        // With the dark palette, both an ordinary box and the focused one must stay dark. The
        // focused box must still differ from the others by a contrast ratio of at least 1.5.
        if (QByteArray(c.name) == "dark") {
            for (int b : {0, 1})
                EXPECT_LT(corner(b).lightnessF(), 0.5) << "box " << b;
            EXPECT_GE(common::contrastRatio(c.focused, c.box), 1.5) << "the focused box stands out";
        }
        const QString saved = dir.filePath(QString::fromLatin1(c.name) + QStringLiteral(".bmp"));
        prompts.fileAnswers = {saved};
        // saveIcon(1) with a .bmp answer saves box 1. Its background must be white under both
        // palettes, whatever colour the box shows on screen.
        window.saveIcon(1);
        const QImage bitmap(saved, "BMP");
        ASSERT_FALSE(bitmap.isNull()) << c.name;
        EXPECT_EQ(bitmap.pixel(40, 40), qRgb(255, 255, 255)) << c.name;
    }
}
