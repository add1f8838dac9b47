#include "apphost.h"
#include "closesignals.h"
#include "filemanagerservice.h"

#include "browser/ui/mainwindow.h"
#include "common/instanceguard.h"
#include "common/programoptions.h"
#include "common/ui/qttranslations.h"
#include "core/platform/udisksvolumes.h"
#include "core/ui/qtprompts.h"
#include "core/ui/qtshell.h"
#include "prefs/ui/aboutwindow.h"

#include <QApplication>

#include <clocale>

int main(int argc, char* argv[]) {
    std::setlocale(LC_ALL, "");
    // Answered before any window or display is needed.
    const int optionsExit = pw::common::answerProgramOptions(
        argc, argv,
        {QStringLiteral("pathwick"), pw::prefs::AboutWindow::titleText(), QStringLiteral("[路径]"),
         QStringLiteral("Pathwick 文件管理器。给出路径时打开它所在的文件夹并选中它。")});
    if (optionsExit >= 0)
        return optionsExit;
    QApplication app(argc, argv);
    pw::common::installQtTranslations(app);
    QApplication::setApplicationName(QStringLiteral("Pathwick"));
    // The program ends when the main window's shutdown has run, not when the splash closes.
    QApplication::setQuitOnLastWindowClosed(false);

    using namespace pw;
    // Before the windows and the session: it outlives them, so a late signal cannot cut
    // their teardown short.
    app::CloseSignals closeSignals;
    // The code page is read once, here; everything that reads or writes text gets it from
    // the session.
    core::AppSession session(core::Installation::forFolder(QCoreApplication::applicationDirPath()),
                             common::CodePage::system());
    common::InstanceGuard instances;
    core::QtPrompts prompts;
    core::QtShell shell;
    // The disk service on the system bus; it outlives the window that lists its volumes.
    platform::UDisksVolumes volumes(QDBusConnection::systemBus(), [&session](const QString& line) {
        session.log().write(line, core::LogKind::Software);
    });
    app::AppHost host(session, prompts, shell);
    host.setVolumeService(&volumes);
    core::StartupSequence startup(session, instances, prompts, host);
    if (startup.run(core::commandLinePath(pw::common::withoutOptionsEnd(
            pw::common::argumentsOf(argc, argv)))) == core::StartupOutcome::Exit)
        return 0;
    closeSignals.watch(host.mainWindow());
    // As "立即保存所有配置": the histories are kept whatever the session does next.
    closeSignals.onCommitData = [&session] { session.saveSettings(); };
    closeSignals.holdClose = [&host](bool bySignal) { return host.holdClose(bySignal); };
    prompts.setOwner(host.mainWindow());
    prompts.setStartFolder([&host] { return host.mainWindow()->openFolder(); });
    shell.setOwner(host.mainWindow());

    browser::MainWindow* window = host.mainWindow();
    const auto bringToFront = [window] {
        if (window->isMinimized())
            window->showNormal();
        window->raise();
        window->activateWindow();
    };
    app::FileManagerService fileManager({[window, bringToFront](const QString& folder) {
                                             window->goToFolder(folder);
                                             bringToFront();
                                         },
                                         [&host, bringToFront](const QString& path) {
                                             host.locate(path);
                                             bringToFront();
                                         },
                                         [&shell](const QString& path) { shell.showProperties(path); }},
                                        QDBusConnection::sessionBus());
    return app.exec();
}
