/*
 * Reads an archive's table of entries through libarchive without unpacking anything and packs it
 * into an ArchiveListing. listArchive drives an ArchiveReader entry by entry, and ListingBuilder
 * appends each entry's stored name bytes, its shown name from showEntryName and any link target
 * into the listing's shared pools, keeping only offsets and lengths per entry. Method names are
 * interned in the listing's methods list, so each entry keeps a one-byte index. entryPath
 * separately vets a shown name before anything is unpacked, and looksLikeArchive decides by suffix
 * alone.
 */
#include "archivelisting.h"

#include "archivereader.h"

#include "common/codepage.h"

#include <QHash>

#include <archive.h>
#include <archive_entry.h>

namespace pw::fileops {

QStringList nameEncodingCaptions() {
    return {QStringLiteral("自动"), QStringLiteral("GBK"), QStringLiteral("Big5"),
            QStringLiteral("Shift_JIS"), QStringLiteral("UTF-8")};
}

// Counts capacity rather than size, so reserved but unused room in the vector and in both pools is
// included.
std::size_t ArchiveListing::memoryUse() const {
    return entries.capacity() * sizeof(ArchiveEntry) + std::size_t(rawPool.capacity()) +
           std::size_t(shownPool.capacity()) * sizeof(QChar);
}

common::ShownName showEntryName(QByteArrayView bytes, NameEncoding encoding) {
    const char* forced = nullptr;
    // Only the three legacy choices force a decoder, and the Gbk choice decodes with GB18030; Utf8
    // and Auto leave forced null and fall through to the general naming rule.
    switch (encoding) {
    case NameEncoding::Gbk:
        forced = "GB18030";
        break;
    case NameEncoding::Big5:
        forced = "Big5";
        break;
    case NameEncoding::ShiftJis:
        forced = "Shift_JIS";
        break;
    case NameEncoding::Utf8:
    case NameEncoding::Auto:
        break;
    }
    // With no forced decoder, valid UTF-8 is taken as is at once, unless it begins with that
    // three-byte prefix, which then goes through the general rule.
    if (!forced && common::isValidUtf8(bytes) && !bytes.startsWith("\xEF\xBB\xBF"))
        return {QString::fromUtf8(bytes), common::NameForm::Plain};
    // The general rule's reading of the bytes serves both as the comparison for a forced decoding
    // and as the fallback when that decoding fails.
    const QString name = common::nameFromBytes(bytes);
    if (forced) {
        // Each name is decoded on its own; a decoder error or any replacement character rejects
        // the forced result instead of showing a damaged name.
        QStringDecoder decoder(forced, QStringDecoder::Flag::Stateless);
        if (decoder.isValid()) {
            QString decoded = decoder.decode(bytes);
            // The form is Plain only when the forced reading equals the general rule's reading;
            // any other clean forced reading is marked with the Gbk form.
            if (!decoder.hasError() && !decoded.contains(QChar::ReplacementCharacter))
                return {decoded, decoded == name ? common::NameForm::Plain : common::NameForm::Gbk};
        }
    }
    // A name read without raw bytes is shown as is; with the Utf8 choice, bytes kept raw go
    // straight to showName and the locale is never tried.
    if (!common::holdsRawBytes(name) || encoding == NameEncoding::Utf8) {
        if (!common::holdsRawBytes(name))
            return {name, common::NameForm::Plain};
        return common::showName(name);
    }
    // Reached for Auto, or when a forced decoder failed: if showName cannot render the kept bytes,
    // a non-UTF-8 system code page gets one more try, looked up once and reused.
    common::ShownName shown = common::showName(name);
    if (shown.form == common::NameForm::Undecodable) {
        static const common::CodePage locale = common::CodePage::system();
        if (!locale.isUtf8()) {
            QStringDecoder decoder(locale.name().constData(), QStringDecoder::Flag::Stateless);
            if (decoder.isValid()) {
                QString decoded = decoder.decode(bytes);
                if (!decoder.hasError() && !decoded.contains(QChar::ReplacementCharacter))
                    return {decoded, common::NameForm::Gbk};
            }
        }
    }
    return shown;
}

EntryPath entryPath(QStringView shownName) {
    EntryPath path;
    if (shownName.isEmpty()) {
        path.refusal = QStringLiteral("名称为空");
        return path;
    }
    if (shownName.contains(QChar(0))) {
        path.refusal = QStringLiteral("名称中含有空字符");
        return path;
    }
    if (shownName.front() == u'/' || shownName.front() == u'\\') {
        path.refusal = QStringLiteral("使用了绝对路径");
        return path;
    }
    qsizetype bytes = 0;
    qsizetype start = 0;
    const qsizetype n = shownName.size();
    // Runs to i == n so the text after the last separator is handled as a part; "a\b/" gives the
    // parts "a" and "b", and the trailing empty part is dropped.
    for (qsizetype i = 0; i <= n; ++i) {
        if (i < n && shownName[i] != u'/' && shownName[i] != u'\\')
            continue;
        const QStringView part = shownName.sliced(start, i - start);
        start = i + 1;
        if (part.isEmpty() || part == u".")
            continue;
        // Any ".." refuses the whole path, even "a/../b", which would stay inside; the parts
        // gathered so far are cleared, so a refused path carries none.
        if (part == u"..") {
            path.refusal = QStringLiteral("路径中含有 \"..\"");
            path.parts.clear();
            return path;
        }
        // Only the first kept part is tested for a drive, so "C:x" is refused while "a/C:x" is
        // accepted.
        if (path.parts.isEmpty() && part.size() >= 2 && part[1] == u':' && part[0].isLetter()) {
            path.refusal = QStringLiteral("使用了盘符路径");
            path.parts.clear();
            return path;
        }
        // Lengths are counted in on-disk bytes plus one per part: "ab/cde" adds 3 and then 4, 7 in
        // all against the 4000 total, and a single part may take at most 255.
        const qsizetype partBytes = common::bytesFromName(part).size();
        bytes += partBytes + 1;
        if (partBytes > 255 || bytes > 4000) {
            path.refusal = QStringLiteral("名称过长");
            path.parts.clear();
            return path;
        }
        path.parts.append(part.toString());
    }
    if (path.parts.isEmpty())
        path.refusal = QStringLiteral("名称为空");
    return path;
}

bool looksLikeArchive(QStringView fileName) {
    static const char16_t* const suffixes[] = {
        u".zip",  u".7z", u".tar", u".tgz", u".tbz", u".tbz2", u".txz", u".tzst", u".rar", u".iso",
        u".cpio", u".gz", u".bz2", u".xz",  u".zst", u".jar",  u".cab", u".lzh",  u".lha", u".ar"};
    for (const char16_t* suffix : suffixes) {
        const QStringView s(suffix);
        // The name must be longer than the suffix, so a file named just ".zip" is not taken for an
        // archive; case is ignored, so "A.ZIP" matches.
        if (fileName.size() > s.size() && fileName.endsWith(s, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

namespace {

class ListingBuilder {
public:
    ListingBuilder(ArchiveListing& listing, NameEncoding encoding)
        : m_listing(listing), m_encoding(encoding) {}

    // False when the listing's bounds are passed.
    bool add(archive_entry* e, QByteArrayView raw, const ZipDirectoryEntry* zip, int filterMethod) {
        ArchiveEntry entry;
        // Checked before anything is appended, so a refused entry leaves the pools and the vector
        // unchanged; the name-byte bound keeps raw offsets within 32 bits.
        if (m_listing.rawPool.size() + raw.size() > kMaxNameBytes || m_listing.entries.size() >= kMaxEntries)
            return false;
        entry.rawOffset = std::uint32_t(m_listing.rawPool.size());
        entry.rawLength = std::uint32_t(raw.size());
        m_listing.rawPool.append(raw);
        const common::ShownName shown = showEntryName(raw, m_encoding);
        entry.form = shown.form;
        entry.shownOffset = std::uint32_t(m_listing.shownPool.size());
        entry.shownLength = std::uint32_t(shown.text.size());
        m_listing.shownPool.append(shown.text);

        const char* hardlink = archive_entry_hardlink(e);
        const char* symlink = archive_entry_symlink(e);
        const mode_t type = archive_entry_filetype(e);
        // A hard link is classed as such whatever its file type says; a type of 0 counts as a
        // plain file.
        if (hardlink) {
            entry.kind = EntryKind::HardLink;
        } else if (type == AE_IFDIR) {
            entry.kind = EntryKind::Folder;
        } else if (type == AE_IFLNK) {
            entry.kind = EntryKind::SymLink;
        } else if (type == AE_IFREG || type == 0) {
            entry.kind = EntryKind::File;
        } else {
            entry.kind = EntryKind::Special;
        }
        // A symlink's target is kept only for entries classed as symlinks, and it goes into
        // shownPool in its shown form.
        const char* link = hardlink ? hardlink : (entry.kind == EntryKind::SymLink ? symlink : nullptr);
        if (link) {
            const QString target = showEntryName(QByteArrayView(link), m_encoding).text;
            entry.linkOffset = std::uint32_t(m_listing.shownPool.size());
            entry.linkLength = std::uint32_t(target.size());
            m_listing.shownPool.append(target);
        }
        if (archive_entry_size_is_set(e))
            entry.size = archive_entry_size(e);
        if (entry.kind == EntryKind::Folder)
            entry.size = 0;
        if (archive_entry_mtime_is_set(e))
            entry.modified = archive_entry_mtime(e);
        entry.mode = std::uint16_t(archive_entry_perm(e) & 07777);
        entry.encrypted = archive_entry_is_encrypted(e);
        if (zip) {
            entry.packedSize = zip->packedSize;
            // The last zip method's index is cached, so a run of entries stored the same way skips
            // the name lookup; the start value of -1 forces a lookup for the first one.
            if (zip->method != m_lastZipMethod) {
                m_lastZipMethod = zip->method;
                m_lastZipIndex = methodIndex(zipMethodName(zip->method));
            }
            entry.method = m_lastZipIndex;
        } else {
            entry.method = std::uint8_t(filterMethod);
        }
        m_listing.entries.push_back(entry);
        return true;
    }

    // Returns a known name's index or appends the name. Index 0 is the listing's empty
    // placeholder; once methods holds 255 names, every new one maps to 0, so each index fits in a
    // byte.
    std::uint8_t methodIndex(const QString& name) {
        const auto found = m_methodIndex.constFind(name);
        if (found != m_methodIndex.constEnd())
            return *found;
        if (m_listing.methods.size() >= 255)
            return 0;
        m_listing.methods.append(name);
        const auto index = std::uint8_t(m_listing.methods.size() - 1);
        m_methodIndex.insert(name, index);
        return index;
    }

private:
    ArchiveListing& m_listing;
    NameEncoding m_encoding;
    QHash<QString, std::uint8_t> m_methodIndex;
    int m_lastZipMethod = -1;
    std::uint8_t m_lastZipIndex = 0;
};

} // namespace

ArchiveListing listArchive(const QString& path, NameEncoding encoding, const std::atomic_bool* cancel) {
    ArchiveListing listing;
    ArchiveReader reader(path);
    if (!reader.open()) {
        listing.stopReason = reader.errorText();
        return listing;
    }
    ListingBuilder builder(listing, encoding);
    const QString filter = reader.filterName();
    const int filterMethod = filter.isEmpty() ? 0 : builder.methodIndex(filter);

    StoredNames names;
    bool started = false;
    archive_entry* e = nullptr;
    int r;
    while ((r = reader.next(&e)) == 1) {
        // The format and the stored-name helper are set up on the first entry, once a header has
        // been read; an archive with no entries takes the format after the loop.
        if (!started) {
            started = true;
            listing.format = reader.formatName();
            names.start(reader);
        }
        const ZipDirectoryEntry* zipEntry = names.zipEntry(e);
        if (!builder.add(e, names.rawName(e, zipEntry), zipEntry, filterMethod)) {
            listing.stopReason = QStringLiteral("条目过多或名称合计超过 1 GiB,只列出了前 %1 个条目")
                                     .arg(listing.entries.size());
            return listing;
        }
        // Checked after the entry is added, so a cancelled listing keeps the entry just read.
        if (cancel && cancel->load(std::memory_order_relaxed)) {
            listing.stopReason = QStringLiteral("已取消");
            return listing;
        }
    }
    if (!started)
        listing.format = reader.formatName();
    if (r < 0) {
        listing.stopReason =
            QStringLiteral("读到第 %1 个条目后停止。%2").arg(listing.entries.size()).arg(reader.errorText());
        return listing;
    }
    listing.complete = true;
    return listing;
}

} // namespace pw::fileops
