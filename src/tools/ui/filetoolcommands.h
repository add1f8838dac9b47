#pragma once

#include <QString>

namespace pw::browser {
class MainWindow;
}

namespace pw::tools {

// Binds the file tools of the tools and folder menus: control registration, expansion, folder
// permissions, icon extraction, picture conversion and the extension lookup.
void installFileToolCommands(browser::MainWindow& window);

} // namespace pw::tools
