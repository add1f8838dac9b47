#pragma once

class QWidget;

namespace pw::browser {
class MainWindow;
}
namespace pw::core {
class CommandHost;
class MediaTags;
} // namespace pw::core

namespace pw::rename {

// Binds mnuToolsReFileNames (with its key and toolbar button) to the batch rename window, and
// mnuFileNameEncoding to the name-encoding converter over the selected files.
// tags reads the MP3 tags of the [M.*] tokens; null leaves them empty.
void installRenameCommands(browser::MainWindow& window, const core::MediaTags* tags = nullptr);

// Loads frmReFileNames over owner on the host's selected files; it shows itself modally once loaded and is
// released when it closes. Also what the attributes page's cmdReFileNames runs.
void openBatchRenameWindow(core::CommandHost& host, QWidget* owner, const core::MediaTags* tags = nullptr);

} // namespace pw::rename
