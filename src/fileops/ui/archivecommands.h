#pragma once

#include "core/ui/jobrunner.h"
#include "fileops/archive/archivefolders.h"
#include "fileops/archive/archivemake.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace pw::browser {
class WindowParts;
}

namespace pw::fileops {

// What "压缩..." asks: the archive's name (in the open folder), its kind and level.
struct CompressChoice {
    QString name;
    ArchiveKind kind = ArchiveKind::Zip;
    int level = 6;
};

// Archives in the main window: an archive opens as a folder of the file list, the commands
// that would change it are off while inside, and the file menu unpacks, packs and tests.
class ArchiveCommands : public QObject {
    Q_OBJECT
public:
    explicit ArchiveCommands(browser::WindowParts& window);
    ~ArchiveCommands() override;

    ArchiveFolders& folders() { return m_folders; }
    // The choice of "压缩..."; the window's own dialog unless a test answers.
    std::function<std::optional<CompressChoice>(const CompressChoice& offered)> askCompress;

    // The commands, as the menu runs them.
    void extractHere();
    void extractToFolder();
    void extractTo();
    void compress();
    void testArchive();
    void chooseEncoding(NameEncoding encoding);
    // A copy of the entry under the scratch folder for a preview; empty when it is none or too big.
    QString previewCopy(const QString& path, qint64 limit);

private:
    struct Unpack {
        QString archive;
        QString target;
        QString innerFolder;
        QStringList items;
    };
    void onFolderShown(const QString& folder);
    // The archives the command acts on: the selected files that are archives, else the current one.
    QStringList selectedArchives() const;
    void runExtraction(std::vector<Unpack> work);
    // What the window lends to the work beside it.
    core::WindowJobParts jobParts();

    browser::WindowParts& m_window;
    QString m_scratch; // copies for previews and openings
    ArchiveFolders m_folders;
    std::unique_ptr<ArchiveAwareFileSystem> m_fileSystem;
    QStringList m_disabled; // commands turned off while inside an archive
    bool m_inside = false;
};

// Installs the archive commands on the window; owned by the window.
ArchiveCommands* installArchiveCommands(browser::WindowParts& window);

} // namespace pw::fileops
