#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

// Archives made in the tests with libarchive's writer.
namespace pw::testing {

struct FixtureEntry {
    enum Kind { File, Folder, SymLink, HardLink, Fifo, CharDevice };
    QByteArray name{}; // stored as these bytes
    QByteArray data{};
    Kind kind = File;
    QByteArray link{}; // a link's target
    int perm = 0644;
    std::int64_t claimed = -1; // a size to claim in place of the data's
    std::int64_t zeros = 0;    // that many zero bytes as the data, written in blocks
    std::int64_t mtime = 1700000000;
};

struct FixtureFormat {
    const char* format = "zip";  // libarchive's format name: zip, 7zip, pax, ustar, iso9660, cpio, raw
    const char* filter = "none"; // none, gzip, bzip2, xz, zstd
    const char* options = "";    // archive_write_set_options text
    const char* passphrase = nullptr;
    // Names go out as their bytes (no conversion): a zip then carries no UTF-8 flag.
    bool rawNames = true;
};

// Writes the archive; fails the test (and returns false) when libarchive refuses.
bool writeArchive(const QString& path, const std::vector<FixtureEntry>& entries,
                  const FixtureFormat& format = {});

// The bytes of a name in an encoding ("GB18030", "Big5", "Shift_JIS").
QByteArray encoded(const QString& text, const char* encoding);

} // namespace pw::testing
