#pragma once

#include "webview/webview.h"

#include <QString>

namespace pw::webview {

// The web engine is heavy and starting it sets up OpenGL, so it lives in a module loaded the
// first time a page is shown; the program itself does not link it.

// The module file: plugins/ in the program's folder unless set otherwise.
QString moduleFile();
// Points the loader at another module file. Once a module is loaded it stays: the engine
// cannot be unloaded.
void setModuleFile(const QString& path);

// Loads the module on the first call. Null when it cannot be loaded; loadFailure() then
// says why. A failed load is not tried again.
WebViewFactory* webViews();
QString loadFailure();

} // namespace pw::webview
