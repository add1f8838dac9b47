#pragma once

#include "archiveextract.h"

#include <QString>
#include <QStringList>

#include <atomic>

// Making an archive from files and folders.
namespace pw::fileops {

enum class ArchiveKind { Zip, SevenZip, TarGz, TarXz };

// ".zip", ".7z", ".tar.gz", ".tar.xz".
QString archiveSuffix(ArchiveKind kind);

struct MakeRequest {
    QStringList sources; // absolute paths; each goes in under its own name
    QString output;      // the archive to make: must not exist yet
    ArchiveKind kind = ArchiveKind::Zip;
    int level = 6; // 0 (store, for a zip) to 9
};

struct MakeReport {
    int entries = 0;
    QString error; // why no archive was made
    bool cancelled = false;
    bool ok() const { return error.isEmpty() && !cancelled; }
};

// Names go in as UTF-8 (a zip's flagged so): a name kept in GBK bytes goes in as its shown
// form. Links go in as links, special files are left out. The archive is written under a
// hidden name beside the output and given its name only when whole, never over an existing
// file: a failure or a cancel leaves nothing.
MakeReport makeArchive(const MakeRequest& request, const std::atomic_bool* cancel = nullptr,
                       const ExtractProgress& progress = {});

} // namespace pw::fileops
