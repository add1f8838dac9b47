// Screenshots of the main windows, for looking at the program in another style or scale:
//   uishots OUT_FOLDER [dark]     (under X; QT_SCALE_FACTOR picks the scale)
// "dark" shows them in the Fusion style with a dark palette. Each window is taken with the
// frame the window manager draws, and the whole screen once at the end.
#include "browser/ui/fileinfopanel.h"
#include "browser/ui/mainwindow.h"
#include "common/ui/qtprompts.h"
#include "core/appsession.h"
#include "fileops/ui/attributepages.h"
#include "prefs/ui/aboutwindow.h"
#include "prefs/ui/optionswindow.h"
#include "rename/ui/batchrenamewindow.h"
#include "support/recordingshell.h"
#include "support/scriptedprompts.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPalette>
#include <QScreen>
#include <QStyleFactory>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <cstdio>

using namespace pw;

namespace {

// Grey windows, darker edit fields and light text. Only the Disabled group's text roles are greyed
// out; all other roles and groups keep QPalette's defaults.
QPalette darkPalette() {
    QPalette p;
    const QColor window(0x35, 0x35, 0x35), base(0x23, 0x23, 0x23), text(0xe6, 0xe6, 0xe6);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::ToolTipBase, base);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, QColor(0x9a, 0x9a, 0x9a));
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, window);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, Qt::red);
    p.setColor(QPalette::Link, QColor(0x6c, 0xb4, 0xff));
    p.setColor(QPalette::Highlight, QColor(0x2a, 0x82, 0xda));
    p.setColor(QPalette::HighlightedText, Qt::black);
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(0x80, 0x80, 0x80));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x80, 0x80, 0x80));
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x80, 0x80, 0x80));
    return p;
}

// Shows the window and waits for it to be exposed. It then waits up to 2 s for the window manager
// to report frame margins, and finally 300 ms more for painting.
void shoot(QWidget* window, const QString& file) {
    window->show();
    window->raise();
    (void)QTest::qWaitForWindowExposed(window);
    (void)QTest::qWaitFor(
        [&] { return window->windowHandle() && !window->windowHandle()->frameMargins().isNull(); }, 2000);
    // Neither wait is checked, so a window still without a frame after 2 s is shot anyway.
    QTest::qWait(300);
    const QRect frame = window->frameGeometry();
    QScreen* screen = window->screen();
    // Grabs from the root window (id 0) over the frame rectangle, so the title bar and border are
    // included. grabWindow takes coordinates relative to the screen, hence the screen origin is
    // subtracted.
    const QPixmap shot =
        screen->grabWindow(0, frame.x() - screen->geometry().x(), frame.y() - screen->geometry().y(),
                           frame.width(), frame.height());
    shot.save(file);
    // Prints each file with its frame position and size.
    std::printf("%s: frame %d,%d %dx%d\n", qPrintable(file), frame.x(), frame.y(), frame.width(),
                frame.height());
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    // Without an output folder it ends with 2, printing nothing.
    if (argc < 2)
        return 2;
    const QString out = QString::fromLocal8Bit(argv[1]);
    // Only a second argument of exactly "dark" switches the style.
    const bool dark = argc > 2 && qstrcmp(argv[2], "dark") == 0;
    if (dark) {
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        QApplication::setPalette(darkPalette());
    }
    QDir().mkpath(out);
    // The installation folders and the sample files live in a temporary folder that is removed
    // when main returns.
    QTemporaryDir dir;
    for (const char* folder : {"inst/Config", "inst/Log", "inst/Temp", "files"})
        QDir(dir.path()).mkpath(QString::fromLatin1(folder));
    const QString files = dir.filePath(QStringLiteral("files"));
    // Names with Chinese characters, a space and various extensions; each file holds the single
    // byte "x", and failures to open go unchecked.
    for (const char* name : {"报告.txt", "a.mp3", "照片 2024-05-01.jpg", "说明.doc", "setup.exe"}) {
        QFile file(files + QLatin1Char('/') + QString::fromUtf8(name));
        file.open(QIODevice::WriteOnly);
        file.write("x");
    }
    core::AppSession session(
        core::Installation(dir.filePath(QStringLiteral("inst")), dir.filePath(QStringLiteral("inst"))),
        common::CodePage::utf8());
    pw::testing::ScriptedPrompts prompts;
    pw::testing::RecordingShell shell;
    browser::MainWindow window(session, prompts, shell);
    session.setMainWindow(&window);
    browser::FileInfoPanel* info = browser::installFileInformation(window);
    fileops::installAttributePages(window, *info);
    window.applySettings(core::ApplySettingsMode::RefreshLists);
    window.goToFolder(files);
    // Every file is selected, so the shots show a selection.
    window.browser().selectAll();
    window.show();
    shoot(&window, out + QStringLiteral("/main.png"));
    // The second tab of tbsFileFun is what main-attributes.png shows.
    window.findChild<QTabWidget*>(QStringLiteral("tbsFileFun"))->setCurrentIndex(1);
    shoot(&window, out + QStringLiteral("/main-attributes.png"));

    prefs::OptionsWindow options(session, prompts, shell, window, &window);
    options.fillFromSettings();
    // The page is picked by its title text.
    options.selectPage(QStringLiteral("文本字符转换"));
    shoot(&options, out + QStringLiteral("/options-text.png"));
    options.hide();

    rename::BatchRenameWindow batchRename(window, nullptr, &window);
    shoot(&batchRename, out + QStringLiteral("/batchrename.png"));
    batchRename.hide();

    // The program's own message box, with a title longer than its text.
    common::QtPrompts boxes(&window);
    // message() below blocks in the box's modal loop, so the shot is queued first. The zero timer
    // runs inside that loop, shoots the active modal box and closes it, which lets message()
    // return.
    QTimer::singleShot(0, [&] {
        if (QWidget* box = QApplication::activeModalWidget()) {
            shoot(box, out + QStringLiteral("/messagebox.png"));
            box->close();
        }
    });
    window.activateWindow();
    boxes.message(QStringLiteral("还原默认设置"), QStringLiteral("确定吗?"), common::MessageIcon::Question,
                  common::MessageButtons::YesNo);

    // Created without a parent and deleted only after the whole-screen grab, so it still appears
    // in screen.png.
    auto* about = new prefs::AboutWindow(session.installation().installFolder(), session.codePage(), false);
    about->prepareAbout(prompts, shell);
    shoot(about, out + QStringLiteral("/about.png"));
    QScreen* screen = window.screen();
    screen->grabWindow(0).save(out + QStringLiteral("/screen.png"));
    delete about;
    return 0;
}
