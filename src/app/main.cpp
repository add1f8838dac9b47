#include "apphost.h"
#include "closesignals.h"
#include "filemanagerservice.h"
#include "outsidepaths.h"

#include "browser/ui/mainwindow.h"
#include "common/instancechannel.h"
#include "common/instanceguard.h"
#include "common/programoptions.h"
#include "common/ui/qttranslations.h"
#include "core/platform/udisksvolumes.h"
#include "core/ui/qtprompts.h"
#include "core/ui/qtshell.h"
#include "prefs/ui/aboutwindow.h"

#include <QApplication>
#include <QDir>

#include <clocale>

namespace {

// How long a later start waits for the running instance to take its paths.
constexpr int kHandOverTimeoutMs = 2000;

} // namespace

int main(int argc, char* argv[]) {
    std::setlocale(LC_ALL, "");
    // Answered before any window or display is needed.
    const int optionsExit = pw::common::answerProgramOptions(
        argc, argv,
        {QStringLiteral("pathwick"), pw::prefs::AboutWindow::titleText(), QStringLiteral("[路径]"),
         QStringLiteral("Pathwick 文件管理器。给出文件夹时打开它,给出文件时打开它所在的文件夹并选中它。")});
    if (optionsExit >= 0)
        return optionsExit;
    QApplication app(argc, argv);
    pw::common::installQtTranslations(app);
    QApplication::setApplicationName(QStringLiteral("Pathwick"));
    // The program ends when the main window's shutdown has run, not when the splash closes.
    QApplication::setQuitOnLastWindowClosed(false);

    using namespace pw;
    const QStringList paths = app::commandLineTargets(
        common::withoutOptionsEnd(common::argumentsOf(argc, argv)), QDir::currentPath());
    common::InstanceGuard instances;
    const QString channelPath = common::InstanceChannel::socketPathFor(instances.lockPath());
    // A later start in the same desktop session gives its paths to the running instance and
    // ends; only an instance that does not answer leaves it to start-up's "已运行" box. Asked
    // before the lock: the running instance listens from its first moment, before it takes it.
    if (common::InstanceChannel::handOver(channelPath, paths, kHandOverTimeoutMs) ==
        common::InstanceChannel::HandOver::Accepted)
        return 0;

    // Before the windows and the session: it outlives them, so a late signal cannot cut
    // their teardown short.
    app::CloseSignals closeSignals;
    // The code page is read once, here; everything that reads or writes text gets it from
    // the session.
    core::AppSession session(core::Installation::forFolder(QCoreApplication::applicationDirPath()),
                             common::CodePage::system());
    core::QtPrompts prompts;
    core::QtShell shell;
    // The disk service on the system bus; it outlives the window that lists its volumes.
    platform::UDisksVolumes volumes(QDBusConnection::systemBus(), [&session](const QString& line) {
        session.log().write(line, core::LogKind::Software);
    });
    app::AppHost host(session, prompts, shell);
    host.setVolumeService(&volumes);

    // Other programs reach the program from the start: their calls are answered at once and
    // carried out once the main window is up and no modal window waits for an answer.
    app::OutsideRequests requests;
    common::InstanceChannel channel(channelPath);
    channel.onRequest = [&session, &requests, &host](const QStringList& handed) {
        // Several instances allowed: the later start runs its own.
        if (core::isOn(session.config().RunMT))
            return false;
        requests.post([&host, handed] {
            if (!handed.isEmpty())
                host.openPaths(handed);
            host.bringToFront();
        });
        return true;
    };
    channel.listen();
    app::FileManagerService::Actions desktopCalls;
    desktopCalls.showFolders = [&requests, &host](const QStringList& folders) {
        requests.post([&host, folders] {
            host.openPaths(folders);
            host.bringToFront();
        });
    };
    desktopCalls.showItems = desktopCalls.showFolders;
    desktopCalls.showProperties = [&requests, &shell](const QString& path) {
        requests.post([&shell, path] { shell.showProperties(path); });
    };
    app::FileManagerService fileManager(std::move(desktopCalls), QDBusConnection::sessionBus());

    core::StartupSequence startup(session, instances, prompts, host);
    if (startup.run(paths) == core::StartupOutcome::Exit)
        return 0;
    closeSignals.watch(host.mainWindow());
    // As "立即保存所有配置": the histories are kept whatever the session does next.
    closeSignals.onCommitData = [&session] { session.saveSettings(); };
    closeSignals.holdClose = [&host](bool bySignal) { return host.holdClose(bySignal); };
    prompts.setOwner(host.mainWindow());
    prompts.setStartFolder([&host] { return host.mainWindow()->openFolder(); });
    shell.setOwner(host.mainWindow());
    requests.setReady();
    return app.exec();
}
