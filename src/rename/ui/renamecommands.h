#pragma once

#include <QStringList>

class QWidget;

namespace pw::browser {
class WindowParts;
}
namespace pw::core {
class CommandHost;
class MediaTags;
} // namespace pw::core

namespace pw::rename {

// Binds mnuToolsReFileNames (with its key and toolbar button) to the batch rename window, and
// mnuFileNameEncoding to the name-encoding converter over the selected files and the folder
// highlighted in the folder list when it lies in the open folder.
// tags reads the MP3 tags of the [M.*] tokens; null leaves them empty.
void installRenameCommands(browser::WindowParts& window, const core::MediaTags* tags = nullptr);

// The names of the open folder that the converter starts on: the highlighted subfolder first,
// then the selected files.
QStringList namesToConvert(const browser::WindowParts& window);

// Loads frmReFileNames over owner on the host's selected files; it shows itself modally once loaded and is
// released when it closes. Also what the attributes page's cmdReFileNames runs.
void openBatchRenameWindow(core::CommandHost& host, QWidget* owner, const core::MediaTags* tags = nullptr);

} // namespace pw::rename
