#pragma once

#include <QString>

namespace pw::browser {
class WindowParts;
}

namespace pw::tools {

// Binds the file tools of the tools and folder menus: control registration, expansion, folder
// permissions, icon extraction, picture conversion and the extension lookup.
void installFileToolCommands(browser::WindowParts& window);

} // namespace pw::tools
