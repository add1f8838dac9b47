#include "apphost.h"
#include "closesignals.h"

#include "browser/ui/mainwindow.h"
#include "core/instanceguard.h"
#include "core/ui/qtprompts.h"
#include "core/ui/qtshell.h"

#include <QApplication>

#include <clocale>

int main(int argc, char* argv[]) {
    std::setlocale(LC_ALL, "");
    QApplication app(argc, argv);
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
                             core::CodePage::system());
    core::InstanceGuard instances;
    core::QtPrompts prompts;
    core::QtShell shell;
    app::AppHost host(session, prompts, shell);
    core::StartupSequence startup(session, instances, prompts, host);
    if (startup.run(core::commandLinePath(app.arguments().mid(1))) == core::StartupOutcome::Exit)
        return 0;
    closeSignals.watch(host.mainWindow());
    // As "立即保存所有配置": the histories are kept whatever the session does next.
    closeSignals.onCommitData = [&session] { session.saveSettings(); };
    prompts.setOwner(host.mainWindow());
    shell.setOwner(host.mainWindow());
    return app.exec();
}
