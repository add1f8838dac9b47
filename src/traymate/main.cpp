#include "cdromdrive.h"
#include "common/ui/screenfit.h"
#include "mainwindow.h"
#include "recordingdrive.h"
#include "traymateapp.h"
#include "x11hotkeyregistrar.h"

#include "common/instanceguard.h"
#include "common/programoptions.h"
#include "common/ui/buttonfocus.h"
#include "common/ui/qtprompts.h"
#include "common/ui/qtshell.h"
#include "common/ui/qttranslations.h"

#include <QApplication>

#include <clocale>
#include <memory>

using namespace traymate;

namespace {

std::unique_ptr<OpticalDrive> makeDrive() {
    // Test hook, off unless the variable is set: the end-to-end test watches
    // the door commands through a record file instead of real hardware.
    const QString record = qEnvironmentVariable("TRAYMATE_TEST_DRIVE_RECORD");
    if (!record.isEmpty())
        return std::make_unique<RecordingDrive>(record);
    return std::make_unique<CdromDrive>();
}

} // namespace

int main(int argc, char* argv[]) {
    std::setlocale(LC_ALL, "");
    const int optionsExit = pw::common::answerProgramOptions(
        argc, argv,
        {QStringLiteral("traymate"), QStringLiteral("Traymate 1.1 (Build %1)").arg(PW_BUILD_NUMBER),
         QString(),
         QStringLiteral("Traymate:在系统托盘中用按钮和全局热键打开、关闭光驱托盘。\n"
                        "热键: Shift+F8 打开, Shift+F9 关闭, Shift+F11 显示窗口。")});
    if (optionsExit >= 0)
        return optionsExit;
    QApplication app(argc, argv);
    pw::common::installQtTranslations(app);
    pw::common::fitWindowsToScreen();
    pw::common::showButtonFocus();
    app.setApplicationName(QStringLiteral("Traymate"));
    // Lives in the tray: closing a message box while the window is hidden
    // must not end the program.
    app.setQuitOnLastWindowClosed(false);

    const std::unique_ptr<OpticalDrive> drive = makeDrive();
    pw::common::QtPrompts prompts;
    pw::common::QtShell shell;
    X11HotKeyRegistrar hotKeys;
    TraymateApp traymate({*drive, prompts, shell, hotKeys}, QCoreApplication::applicationDirPath(),
                         pw::common::InstanceGuard::defaultLockPath());
    if (!traymate.start())
        return 0;
    prompts.setOwner(traymate.window());
    QObject::connect(&traymate, &TraymateApp::finished, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    return app.exec();
}
