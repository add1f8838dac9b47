#pragma once

namespace pw::browser {
class WindowParts;
}

namespace pw::tools {

// Binds the tools menu's file split, file join, text character conversion, Txt -> Html,
// Html -> Txt and HTML compression items.
void installSplitJoinAndTextTools(browser::WindowParts& window);

} // namespace pw::tools
