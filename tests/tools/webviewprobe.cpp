// Shows one local page through the web module in a process of its own, so a test can see the
// engine start (or take the process down) under the environment it was given.
#include "webview/webmodule.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2)
        return 2;
    pw::webview::setModuleFile(QString::fromLocal8Bit(argv[1]));
    pw::webview::WebViewFactory* views = pw::webview::webViews();
    if (!views) {
        std::printf("no module: %s\n", pw::webview::loadFailure().toUtf8().constData());
        return 3;
    }
    QTemporaryDir dir;
    QFile page(dir.filePath(QStringLiteral("page.htm")));
    if (!page.open(QIODevice::WriteOnly) || page.write("<p>shown</p>") < 0)
        return 4;
    page.close();
    QWidget window;
    pw::webview::WebView* view = views->createLocalPageView(&window);
    window.show();
    QObject::connect(view->widget(), SIGNAL(loadFinished(bool)), &app, SLOT(quit()));
    QTimer::singleShot(60000, &app, [&app] { app.exit(5); }); // no answer from the engine in time
    view->load(QUrl::fromLocalFile(page.fileName()));
    const int code = app.exec();
    if (code == 0)
        std::printf("loaded\n");
    return code;
}
