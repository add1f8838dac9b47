#pragma once

#include "archivelisting.h"

#include "common/prompts.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>

// Unpacking an archive into a folder without ever writing outside it.
namespace pw::fileops {

struct ExtractRequest {
    QString archivePath;
    NameEncoding encoding = NameEncoding::Auto;
    QString target; // an existing folder
    // The folder inside the archive ("a/b", empty for its top) whose entries are unpacked,
    // placed relative to it; with items, only those entries and folders of it (names
    // relative to the folder, parts joined by "/").
    QString innerFolder{};
    QStringList items{};
    // Asked between steps beside the cancel flag, for callers whose stop request is no flag.
    std::function<bool()> stopAsked{};
};

// The bounds that stop an archive bomb: the unpacked bytes may pass neither the archive's
// size times ratio nor the free space of the target's volume.
struct ExtractLimits {
    std::int64_t ratio = 1000;
    std::int64_t freeSpace = -1; // -1: asked of the target's volume
};

struct ExtractReport {
    int made = 0;        // files, folders and links now in the target
    QStringList refused; // "name: reason", entries that were not unpacked
    QString stopped;     // why the work ended early; empty when it went through
    bool cancelled = false;
    bool ok() const { return stopped.isEmpty() && !cancelled && refused.isEmpty(); }
};

using ExtractProgress = std::function<void(const QString& item, std::int64_t done, std::int64_t total)>;

// Each file is written under a hidden name in its folder and given its own name only when
// whole, never over an existing one without the user's yes. Entries that would land outside
// the target (absolute paths, "..", drives, links) are refused by name, devices and pipes
// are not made, set-id bits are dropped. A bomb ends the work and takes back everything this
// run made; a cancel or a damaged archive keeps the entries finished before it. Passwords
// are asked through the prompts.
ExtractReport extractArchive(const ExtractRequest& request, common::UserPrompts& prompts,
                             const std::atomic_bool* cancel = nullptr, const ExtractProgress& progress = {},
                             const ExtractLimits& limits = {});

// Reads every entry's data through to its end. The names of the damaged entries, each with
// the reason, and, when the archive cannot be read to its end, where it stops.
struct ArchiveCheck {
    int entries = 0;
    QStringList damaged;
    QString stopped;
    bool cancelled = false;
    bool ok() const { return damaged.isEmpty() && stopped.isEmpty() && !cancelled; }
};
ArchiveCheck checkArchive(const QString& archivePath, common::UserPrompts& prompts,
                          NameEncoding encoding = NameEncoding::Auto,
                          const std::atomic_bool* cancel = nullptr, const ExtractProgress& progress = {});

} // namespace pw::fileops
