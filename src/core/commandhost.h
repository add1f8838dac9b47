#pragma once

#include <QString>
#include <QStringList>

namespace pw::common {
class Shell;
class UserPrompts;
} // namespace pw::common
namespace pw::platform {
class FileSystem;
}

namespace pw::core {

class AppSession;
class JobQueue;
class ProgressBox;

// What a window or command opened from the main window needs of it.
class CommandHost {
public:
    virtual ~CommandHost() = default;

    virtual AppSession& session() = 0;
    virtual common::UserPrompts& prompts() = 0;
    virtual common::Shell& shell() = 0;
    virtual ProgressBox& progressBox() = 0;
    virtual platform::FileSystem& fileSystem() = 0;
    // Where long work waits its turn behind the file commands' work.
    virtual JobQueue& jobs() = 0;
    // The list refresh after the folder changed.
    virtual void refreshLists() = 0;
    // Whether "窗口在最前面" is ticked: windows opened from here stay on top too.
    virtual bool isWindowInFront() const = 0;
    // The folder of the file list and the names selected there, first row to last.
    virtual QString openFolder() const = 0;
    virtual QStringList selectedNames() const = 0;
};

} // namespace pw::core
