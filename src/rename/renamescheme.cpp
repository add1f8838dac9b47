/*
 * Saves and loads a rename scheme as one binary record: four texts, four 16-bit integers and a
 * closing signature text, written by BinaryWriter and read by BinaryReader in the given code page.
 * encodeScheme and readRecord use the same field order, and the record counts only when every
 * field reads and the last text equals kSignature. decodeScheme reads from a byte array.
 * loadSchemeFile reads at most one record's worth of a regular file before decoding, and
 * saveSchemeFile replaces the file atomically.
 */
#include "renamescheme.h"

#include "common/atomicfile.h"
#include "core/binaryio.h"
#include "core/platform/filesystem.h"
#include "core/platform/storedfile.h"

#include <QBuffer>

namespace pw::rename {

namespace {
const QString kSignature = QStringLiteral("Pathwick");
// Four text fields of at most 65535 bytes, four integers and the signature field.
constexpr qint64 kLongestRecord = 4 * (2 + 65535) + 4 * 2 + 2 + 8;

// The && chain stops at the first field that fails, so a short or cut record gives nothing rather
// than a half-filled one; the order must match encodeScheme field for field.
std::optional<SchemeRecord> readRecord(QIODevice& device, const common::CodePage& codePage) {
    core::BinaryReader reader(device, codePage);
    SchemeRecord r;
    QString signature;
    const bool ok =
        reader.readText(r.nameRule) && reader.readText(r.extensionRule) && reader.readText(r.findText) &&
        reader.readText(r.replaceText) && reader.readInt16(r.caseIndex) && reader.readInt16(r.counterStart) &&
        reader.readInt16(r.counterIncrement) && reader.readInt16(r.digitsIndex) && reader.readText(signature);
    if (!ok || signature != kSignature)
        return std::nullopt;
    return r;
}
} // namespace

qint16 schemeCounter(qint64 value) {
    // For example 40000 and -40000 both become 0, while -32768 and 32767 are kept as they are.
    return value < -32768 || value > 32767 ? qint16(0) : qint16(value);
}

QByteArray encodeScheme(const SchemeRecord& record, const common::CodePage& codePage) {
    core::BinaryWriter writer(codePage);
    writer.writeText(record.nameRule);
    writer.writeText(record.extensionRule);
    writer.writeText(record.findText);
    writer.writeText(record.replaceText);
    writer.writeInt16(record.caseIndex);
    writer.writeInt16(record.counterStart);
    writer.writeInt16(record.counterIncrement);
    writer.writeInt16(record.digitsIndex);
    writer.writeText(kSignature);
    return writer.bytes();
}

std::optional<SchemeRecord> decodeScheme(const QByteArray& bytes, const common::CodePage& codePage) {
    // QBuffer needs a non-const QByteArray pointer, so it reads a local copy of the const input.
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    return readRecord(buffer, codePage);
}

std::optional<SchemeRecord> loadSchemeFile(const QString& path, const common::CodePage& codePage,
                                           bool createWhenMissing) {
    // A missing file yields nothing even when an empty one is created; the next load of that empty
    // file also fails, because no field can be read from it.
    if (!platform::systemFileSystem().fileExists(path)) {
        if (createWhenMissing)
            common::writeFileAtomically(path, QByteArray());
        return std::nullopt;
    }
    // A pipe or device named like a scheme would block the read. A huge or endless file is
    // read no further than the longest record.
    const platform::BoundedRead read = platform::readRegularFile(path, kLongestRecord);
    if (!read.ok) {
        platform::reportUnreadable(path, read);
        return std::nullopt;
    }
    // Bytes after the signature are left unread, so trailing data does not make the record fail.
    return decodeScheme(read.bytes, codePage);
}

bool saveSchemeFile(const QString& path, const SchemeRecord& record, const common::CodePage& codePage,
                    QString* error) {
    return common::writeFileAtomically(path, encodeScheme(record, codePage), error);
}

} // namespace pw::rename
