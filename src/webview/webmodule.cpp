#include "webview/webmodule.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QOpenGLContext>
#include <QPluginLoader>

#include <unistd.h>

// Exported by Qt Gui; the web engine composites through the context set here.
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);

namespace pw::webview {

namespace {

struct ModuleState {
    QString file;
    bool tried = false;
    WebViewFactory* factory = nullptr;
    QString failure;
};

ModuleState& state() {
    static ModuleState s;
    return s;
}

// The web engine wants a context that its views share, made before the engine starts. Made
// at program start it would load the OpenGL driver (a software one: Mesa and LLVM) for
// every session; made here, only sessions that show a page pay for it. The engine expects the
// context to exist even where it could not be created (it then draws in software).
void prepareSharedContext() {
    if (QOpenGLContext::globalShareContext())
        return;
    auto* context = new QOpenGLContext;
    context->create();
    qt_gl_set_global_share_context(context);
}

// The engine's helper program: without it the engine ends the whole program when it starts.
QString engineProcess() {
    const QString set = qEnvironmentVariable("QTWEBENGINEPROCESS_PATH");
    if (!set.isEmpty())
        return set;
    return QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath) + QStringLiteral("/QtWebEngineProcess");
}

// The engine's sandbox refuses to start for the superuser, and the engine then ends the whole
// program. It reads the switch when its first view is made.
void allowEngineToStart() {
    if (::geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

} // namespace

QString moduleFile() {
    ModuleState& s = state();
    if (s.file.isEmpty())
        return QCoreApplication::applicationDirPath() + QStringLiteral("/plugins/libpw_webview.so");
    return s.file;
}

void setModuleFile(const QString& path) {
    ModuleState& s = state();
    s.file = path;
    if (!s.factory) {
        s.tried = false;
        s.failure.clear();
    }
}

WebViewFactory* webViews() {
    ModuleState& s = state();
    if (s.tried)
        return s.factory;
    s.tried = true;
    const QString file = moduleFile();
    if (!QFileInfo::exists(file)) {
        s.failure = QStringLiteral("找不到网页组件 %1").arg(file);
        return nullptr;
    }
    const QString helper = engineProcess();
    if (!QFileInfo(helper).isExecutable()) {
        s.failure = QStringLiteral("找不到网页引擎的程序 %1").arg(helper);
        return nullptr;
    }
    allowEngineToStart();
    prepareSharedContext();
    // The loader stays loaded for the rest of the session: the engine cannot be unloaded.
    auto* loader = new QPluginLoader(file, QCoreApplication::instance());
    QObject* instance = loader->instance();
    s.factory = qobject_cast<WebViewFactory*>(instance);
    if (!s.factory) {
        s.failure = instance ? QStringLiteral("网页组件 %1 不是本程序的组件").arg(file)
                             : QStringLiteral("网页组件无法载入:%1").arg(loader->errorString());
        if (!instance)
            delete loader;
    }
    return s.factory;
}

QString loadFailure() {
    return state().failure;
}

} // namespace pw::webview
