#pragma once

namespace pw::browser {
class MainWindow;
}

namespace pw::tools {

// Binds the tools menu's file split, file join, text character conversion, Txt -> Html,
// Html -> Txt and HTML compression items.
void installSplitJoinAndTextTools(browser::MainWindow& window);

} // namespace pw::tools
