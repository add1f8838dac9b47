// The name converter over any names: a name it offers to convert is a clean reading that
// encodes back to the very bytes it came from, only rows that convert are ticked, no two rows
// of a folder are given the same name, and the log's escaped form leads back to the bytes.
#include "common/filenames.h"
#include "fuzzsupport.h"
#include "rename/nameencoding.h"

#include <QSet>
#include <QStringEncoder>

using namespace pw;

namespace {

// Undoes the log's escaping: each "\xHH" becomes the byte HH and every other character its Latin-1
// byte, so "a\xD6" gives the bytes 61 D6.
QByteArray unescaped(const QString& escaped) {
    QByteArray bytes;
    for (qsizetype i = 0; i < escaped.size(); ++i) {
        // i + 3 < size makes sure both hex digits exist before they are read; a trailing "\x" or
        // "\xD" is taken as plain characters.
        if (escaped[i] == QLatin1Char('\\') && i + 3 < escaped.size() && escaped[i + 1] == QLatin1Char('x')) {
            bytes += char(escaped.mid(i + 2, 2).toUInt(nullptr, 16));
            // With the loop's own ++i this steps past all four characters of the escape.
            i += 3;
        } else
            bytes += escaped[i].toLatin1();
    }
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    // The first byte picks one of the four entries of kNameEncodings.
    const rename::NameEncoding encoding = rename::kNameEncodings[data[0] % 4];
    rename::EntrySet set;
    const QString folder = QStringLiteral("/nowhere");
    // The folder's name table is created in the set and held by reference, so the names added
    // below are the ones planConversion sees as present.
    rename::FolderNames& present = set.namesIn[folder];
    // The rest is names, split at NUL and "/", which no name holds.
    QByteArray rest(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    // Turning "/" into NUL lets one split handle both separators.
    rest.replace('/', '\0');
    for (const QByteArray& bytes : rest.split('\0')) {
        // Empty pieces, from separators side by side, are skipped, as are "." and "..".
        if (bytes.isEmpty() || bytes == "." || bytes == "..")
            continue;
        const QString name = common::nameFromBytes(bytes);
        fuzz::check(unescaped(rename::escapedBytes(name)) == bytes,
                    "the log's escaped name does not lead back", bytes);
        // A repeated name is entered once; present maps each name to its index in entries, so both
        // must be filled together.
        if (present.contains(name))
            continue;
        present.insert(name, int(set.entries.size()));
        set.entries.push_back({folder, name, false, 0});
    }
    const std::vector<rename::NameConversion> rows = rename::planConversion(set, encoding);
    // The plan must give exactly one row per entry, duplicates already removed.
    fuzz::check(rows.size() == set.entries.size(), "a row was lost in the plan");
    QSet<QString> newNames;
    QStringEncoder encoder(rename::codecName(encoding));
    for (const rename::NameConversion& row : rows) {
        if (row.ticked)
            fuzz::check(row.state == rename::ConversionState::Converts,
                        "a row that does not convert is ticked", common::bytesFromName(row.entry.name));
        if (row.state != rename::ConversionState::Converts)
            continue;
        // The old name's bytes are recovered from its text, which the names harness requires to
        // come back exactly.
        const QByteArray bytes = common::bytesFromName(row.entry.name);
        fuzz::check(!row.newName.contains(QChar::ReplacementCharacter) &&
                        !row.newName.contains(QLatin1Char('/')),
                    "a new name holds a stand-in or a separator", bytes);
        // The byte-exact trip back through the encoder is required only of these two encodings.
        if (encoding == rename::NameEncoding::Gb18030 || encoding == rename::NameEncoding::Latin1)
            fuzz::check(QByteArray(encoder.encode(row.newName)) == bytes,
                        "a new name does not encode back to the old bytes", bytes);
        // present holds the folder's old names, so a new name must differ from all of them and
        // from every new name given before.
        fuzz::check(!present.contains(row.newName), "a new name takes one the folder holds", bytes);
        fuzz::check(!newNames.contains(row.newName), "two rows get the same new name", bytes);
        newNames.insert(row.newName);
    }
    return 0;
}

std::vector<QByteArray> fuzzSeeds() {
    const auto seed = [](char encoding, const QByteArray& names) { return QByteArray(1, encoding) + names; };
    return {
        seed(0, QByteArray("\xD6\xD0\xCE\xC4.txt\0M\xFCller.txt\0plain.txt\0\xCD\xA8\xD1\xB6\xC2\xBC", 36)),
        seed(1, QByteArray("\xC1\x63\xC5\xE9.txt/\xA4\xA4\xA4\xE5")),
        seed(2, QByteArray("\x82\xC9\x82\xD9\x82\xF1\x82\xB2.txt")),
        seed(3, QByteArray("caf\xE9.txt/na\xEFve")),
        seed(0, QByteArray("\xD6\xD0\xCE\xC4/\xE4\xB8\xAD\xE6\x96\x87/\xD6\xD0\xCE\xC4"))};
}
