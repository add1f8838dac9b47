#pragma once

#include <QtGlobal>

namespace pw::tools {

// The CRC-32 of zip and the common .crc/.sfv files, continued from crc (0 to start). Uses the
// processor's carry-less multiply where it has one, so checksumming costs next to nothing
// beside the copy it rides along with.
quint32 crc32Update(quint32 crc, const char* data, qint64 size);

} // namespace pw::tools
