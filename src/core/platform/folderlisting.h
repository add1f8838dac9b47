#pragma once

#include <QString>

#include <vector>

namespace pw::platform {

// One entry of a folder as the browser lists it.
struct FolderEntry {
    QString name;
    bool isFolder = false; // a link to a folder counts as a folder
};

struct FolderListing {
    std::vector<FolderEntry> entries; // in the order the system returns them
    bool ok = false;
    QString error; // the system's reason when the folder could not be read
    // Names that differ only in letter case name one file here: FAT and exFAT volumes, SMB
    // shares, and folders with case folding turned on.
    bool ignoresLetterCase = false;
};

// Reads a folder in one pass. Entries that count as hidden (a name starting with "." or
// the stored hidden attribute) are left out unless includeHidden is set. Facts beyond
// "file or folder" are not read: the browser asks for them one file at a time.
FolderListing listFolder(const QString& path, bool includeHidden);

// The same read with the files and the subfolders apart, each vector made at its final size:
// a folder of millions of entries is never copied or regrown on its way to the lists.
struct SplitFolderListing {
    std::vector<QString> files;
    std::vector<QString> folders;
    bool ok = false;
    QString error;
    bool ignoresLetterCase = false;
};
SplitFolderListing listFolderSplit(const QString& path, bool includeHidden);

} // namespace pw::platform
