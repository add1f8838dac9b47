#pragma once

#include "core/jobs/job.h"
#include "core/mediatag.h"
#include "core/ui/jobrunner.h"

#include <QDateTime>
#include <QLocale>
#include <QObject>

#include <functional>
#include <memory>
#include <vector>

class QDialog;

namespace pw::browser {
class WindowParts;
}
namespace pw::core {
class ProgressBox;
}

namespace pw::fileops {

// The commands that make new folders and files and write what the file list shows: new
// folders, new files, information reports, file lists, playlists and the two name-case
// commands. Owned by the main window.
class CreateCommands : public QObject {
    Q_OBJECT
public:
    explicit CreateCommands(browser::WindowParts& window);

    // Shows a modal window; tests answer it themselves.
    std::function<void(QDialog&)> runDialog;
    // Shows the preferences dialog on the named page, modally; the new-files window's ">"
    // opens it on "  新建文件类型" when it is set.
    std::function<void(const QString& page)> showPreferencesPage;
    // Reads MP3 tags for the reports (TagLib unless a test hands in its own); without one,
    // the tag fields stay empty.
    const core::MediaTags* mediaTags = nullptr;
    // The regional formats and the clock of the report headers.
    QLocale locale = QLocale::system();
    std::function<QDateTime()> clock = [] { return QDateTime::currentDateTime(); };

    void newFolder();
    void newFolders();
    void newFiles();
    void saveInformation(bool all);
    void saveFileList(bool all);
    void createPlaylist();
    void convertNameCase(bool toUpper);

private:
    // What the window lends to work beside it.
    core::WindowJobParts jobParts();
    bool refuseWithoutSelection();
    std::vector<QString> names(bool all) const;
    void folderFailed(const QString& command, const QString& reason);

    browser::WindowParts& m_window;
    std::unique_ptr<core::MediaTags> m_ownTags;
};

// Binds the menu items of these commands.
CreateCommands* installCreateCommands(browser::WindowParts& window);

} // namespace pw::fileops
