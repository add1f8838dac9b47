#pragma once

namespace pw::browser {
class WindowParts;
}

namespace pw::fileops {

// Gives the main window its copy, move, delete and secure delete commands (menus, toolbar,
// keys) and the copy of files dropped on the file list.
void installFileCommands(browser::WindowParts& window);

} // namespace pw::fileops
