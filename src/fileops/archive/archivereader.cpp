/*
 * Opens an archive file through libarchive and reads a zip's central directory directly.
 * ArchiveReader opens the file by descriptor and tries the listed archive formats. When that fails
 * on data that is only compressed, it rewinds and reopens in raw mode, giving one entry named
 * after the file. The first header is read while opening and handed out by the first next() call,
 * so callers see a single stream of entries. readZipDirectory and StoredNames supply what
 * libarchive leaves out of zip entries, matched to entries in local-header order.
 */
#include "archivereader.h"

#include "common/fileio.h"
#include "common/filenames.h"
#include "common/systemerrors.h"

#include <QFileInfo>

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pw::fileops {

Utf8NameLocale::Utf8NameLocale() {
    // If the locale cannot be made, m_utf8 stays null, the thread's locale is left alone and the
    // destructor does nothing.
    m_utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
    if (m_utf8)
        m_before = uselocale(m_utf8);
}

Utf8NameLocale::~Utf8NameLocale() {
    if (m_utf8) {
        // The earlier locale is put back before the one made here is freed, because a locale still
        // in use by the thread must not be freed.
        uselocale(m_before);
        freelocale(m_utf8);
    }
}

namespace {

// The archive formats, without those that take plain text for an archive (mtree) or whose
// reader is for mail and web captures.
void supportArchiveFormats(struct archive* a) {
    archive_read_support_format_7zip(a);
    archive_read_support_format_ar(a);
    archive_read_support_format_cab(a);
    archive_read_support_format_cpio(a);
    archive_read_support_format_empty(a);
    archive_read_support_format_iso9660(a);
    archive_read_support_format_lha(a);
    archive_read_support_format_rar(a);
    archive_read_support_format_rar5(a);
    archive_read_support_format_tar(a);
    archive_read_support_format_xar(a);
    archive_read_support_format_zip(a);
}

} // namespace

ArchiveReader::ArchiveReader(QString path) : m_path(std::move(path)) {}

ArchiveReader::~ArchiveReader() {
    // The archive handle is freed before the descriptor it reads from is closed.
    closeArchive();
    if (m_fd >= 0)
        ::close(m_fd);
}

void ArchiveReader::closeArchive() {
    if (m_archive) {
        archive_read_free(m_archive);
        m_archive = nullptr;
    }
}

bool ArchiveReader::open() {
    struct stat facts {};
    // facts supplies the size that readZipDirectory later needs to find the end record.
    m_fd = common::openRegularFileBytes(common::bytesFromName(m_path).constData(), O_RDONLY, &facts);
    if (m_fd < 0) {
        m_error = QStringLiteral("无法打开压缩文件: %1").arg(common::systemErrorText(errno));
        return false;
    }
    m_fileSize = facts.st_size;
    if (openWith(false))
        return true;
    // A file that is compressed but holds no archive format is one compressed file.
    const bool compressed =
        m_archive && archive_filter_count(m_archive) > 1 && archive_format(m_archive) == 0;
    // The first attempt's handle is still open here, so its filter count and format code can be
    // checked. Any other failure keeps the first attempt's error text.
    if (!compressed)
        return false;
    // The first attempt has already read from the descriptor, so it is rewound before the raw
    // attempt.
    if (::lseek(m_fd, 0, SEEK_SET) != 0) {
        m_error = common::systemErrorText(errno);
        return false;
    }
    // This drops the first attempt's error, so a raw open that works leaves no stale text.
    m_error.clear();
    if (!openWith(true))
        return false;
    m_single = true;
    QString name = QFileInfo(m_path).fileName();
    // Only the last suffix is removed: "notes.txt.gz" gives "notes.txt". A name whose only dot is
    // its first character, such as ".gz", is kept whole.
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot > 0)
        name.truncate(dot);
    m_singleName = name.isEmpty() ? QStringLiteral("data") : name;
    return true;
}

bool ArchiveReader::openWith(bool raw) {
    closeArchive();
    m_archive = archive_read_new();
    archive_read_support_filter_all(m_archive);
    // Raw mode treats the whole decompressed stream as one entry, and none of the archive formats
    // are tried.
    if (raw)
        archive_read_support_format_raw(m_archive);
    else
        supportArchiveFormats(m_archive);
    // The callback is set before the open and the first header read, which may already need a
    // password.
    if (m_passphrase)
        archive_read_set_passphrase_callback(m_archive, m_passphraseData, m_passphrase);
    if (archive_read_open_fd(m_archive, m_fd, 64 * 1024) != ARCHIVE_OK) {
        m_error = archiveError(QStringLiteral("无法读取压缩文件"));
        return false;
    }
    // Reading the first header here settles the format that open() and formatName() ask for. The
    // result and the entry are kept for next().
    m_firstResult = archive_read_next_header(m_archive, &m_firstEntry);
    m_firstPending = true;
    // Warnings and ARCHIVE_EOF are accepted, so an archive with no entries still opens. A format
    // code of 0 at this point means nothing was recognised, which gets its own message.
    if (m_firstResult < ARCHIVE_WARN && m_firstResult != ARCHIVE_EOF) {
        m_error = archive_format(m_archive) == 0 ? QStringLiteral("不是可以识别的压缩文件")
                                                 : archiveError(QStringLiteral("无法读取压缩文件"));
        return false;
    }
    return true;
}

int ArchiveReader::next(archive_entry** entry) {
    int r;
    // The header read while opening is returned once, before any new one is read.
    if (m_firstPending) {
        m_firstPending = false;
        r = m_firstResult;
        *entry = m_firstEntry;
    } else {
        r = archive_read_next_header(m_archive, entry);
    }
    if (r == ARCHIVE_OK || r == ARCHIVE_WARN) {
        // In single-file mode, whatever name raw mode gives the entry is replaced by m_singleName.
        if (m_single)
            archive_entry_set_pathname_utf8(*entry, m_singleName.toUtf8().constData());
        return 1;
    }
    if (r == ARCHIVE_EOF)
        return 0;
    // Any result other than OK, WARN or EOF ends the listing, with libarchive's reason in the
    // text.
    m_error = archiveError(QStringLiteral("压缩文件已损坏或不完整"));
    return -1;
}

QString ArchiveReader::formatName() const {
    if (!m_archive)
        return {};
    // A single compressed file has no archive format, so its filter's name is reported instead.
    if (m_single)
        return filterName();
    const char* name = archive_format_name(m_archive);
    return name ? QString::fromUtf8(name) : QString();
}

QString ArchiveReader::filterName() const {
    // A filter count below two is taken to mean the data is not compressed as a whole.
    if (!m_archive || archive_filter_count(m_archive) < 2)
        return {};
    const char* name = archive_filter_name(m_archive, 0);
    return name ? QString::fromUtf8(name) : QString();
}

QString ArchiveReader::archiveError(const QString& lead) const {
    const char* text = m_archive ? archive_error_string(m_archive) : nullptr;
    if (!text || !*text)
        return lead;
    return lead + QStringLiteral(": ") + QString::fromUtf8(text);
}

namespace {

// These are little-endian reads; the caller must make sure that 4, 2 or 8 bytes are available.
std::uint32_t le32(const unsigned char* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}
std::uint16_t le16(const unsigned char* p) {
    return std::uint16_t(p[0] | p[1] << 8);
}
std::uint64_t le64(const unsigned char* p) {
    return std::uint64_t(le32(p)) | std::uint64_t(le32(p + 4)) << 32;
}

bool readExact(int fd, QByteArray& out, std::int64_t offset, std::int64_t size) {
    // Negative values and sizes above 2 GiB are refused before the buffer is sized, and a short
    // read counts as a failure.
    if (offset < 0 || size < 0 || size > (std::int64_t(1) << 31))
        return false;
    out.resize(size);
    return common::readAt(fd, out.data(), size_t(size), off_t(offset)) == size;
}

} // namespace

std::vector<ZipDirectoryEntry> readZipDirectory(int fd, std::int64_t fileSize) {
    std::vector<ZipDirectoryEntry> entries;
    if (fileSize < 22)
        return entries;
    // The end record sits in the last 64 KiB and 22 bytes (its comment is at most 65535 bytes).
    const std::int64_t tailSize = std::min<std::int64_t>(fileSize, 65557);
    QByteArray tail;
    if (!readExact(fd, tail, fileSize - tailSize, tailSize))
        return entries;
    const auto* t = reinterpret_cast<const unsigned char*>(tail.constData());
    qsizetype end = -1;
    // The search runs backwards from the last place where a whole 22-byte record fits, so the
    // match nearest the end of the file wins.
    for (qsizetype i = tail.size() - 22; i >= 0; --i) {
        if (le32(t + i) == 0x06054b50) {
            end = i;
            break;
        }
    }
    if (end < 0)
        return entries;
    // The directory's size and offset are read from bytes 12 and 16 of the end record.
    std::int64_t dirSize = le32(t + end + 12);
    std::int64_t dirOffset = le32(t + end + 16);
    // Either field at its 32-bit maximum means the real value lives in the zip64 record.
    if (dirOffset == 0xFFFFFFFF || dirSize == 0xFFFFFFFF) {
        // Zip64: a locator just before the end record leads to the zip64 end record.
        const std::int64_t locator = fileSize - tailSize + end - 20;
        QByteArray loc;
        // Bytes 8 to 15 of the locator give the zip64 end record's offset. Bytes 40 and 48 of that
        // record hold the directory's size and offset.
        if (locator < 0 || !readExact(fd, loc, locator, 20))
            return entries;
        const auto* l = reinterpret_cast<const unsigned char*>(loc.constData());
        if (le32(l) != 0x07064b50)
            return entries;
        QByteArray rec;
        if (!readExact(fd, rec, std::int64_t(le64(l + 8)), 56))
            return entries;
        const auto* r = reinterpret_cast<const unsigned char*>(rec.constData());
        if (le32(r) != 0x06064b50)
            return entries;
        dirSize = std::int64_t(le64(r + 40));
        dirOffset = std::int64_t(le64(r + 48));
    }
    // Writing the check as dirSize > fileSize - dirOffset keeps the sum from overflowing.
    if (dirOffset < 0 || dirSize < 0 || dirOffset > fileSize || dirSize > fileSize - dirOffset)
        return entries;
    QByteArray dir;
    if (!readExact(fd, dir, dirOffset, dirSize))
        return entries;
    const auto* d = reinterpret_cast<const unsigned char*>(dir.constData());
    qsizetype at = 0;
    // Each central header is 46 fixed bytes followed by the name, extra field and comment. The
    // loop stops at the first record that lacks the signature or runs past the buffer, keeping the
    // entries read so far.
    while (at + 46 <= dir.size() && le32(d + at) == 0x02014b50) {
        const auto* h = d + at;
        const int nameLength = le16(h + 28);
        const int extraLength = le16(h + 30);
        const int commentLength = le16(h + 32);
        if (at + 46 + nameLength + extraLength + commentLength > dir.size())
            break;
        ZipDirectoryEntry e;
        e.flags = le16(h + 8);
        e.method = le16(h + 10);
        e.packedSize = le32(h + 20);
        // The uncompressed size is read only to learn whether the zip64 field holds a 64-bit value
        // for it, which is then skipped.
        const std::uint32_t size = le32(h + 24);
        e.localOffset = le32(h + 42);
        e.name = QByteArray(reinterpret_cast<const char*>(h + 46), nameLength);
        // Zip64 extra field: the 64-bit values come in order for those marked 0xFFFFFFFF.
        const auto* x = h + 46 + nameLength;
        const auto* xEnd = x + extraLength;
        while (x + 4 <= xEnd) {
            const int id = le16(x);
            const int length = le16(x + 2);
            // A field that claims more than the extra holds ends the scan of this entry's extra.
            if (x + 4 + length > xEnd)
                break;
            if (id == 0x0001) {
                const auto* v = x + 4;
                const auto* vEnd = v + length;
                // The values appear only for saturated fields, in this order: uncompressed size,
                // packed size, local offset. A value missing from a short field leaves the 32-bit
                // one in place.
                if (size == 0xFFFFFFFF && v + 8 <= vEnd)
                    v += 8;
                if (e.packedSize == 0xFFFFFFFF && v + 8 <= vEnd) {
                    e.packedSize = std::int64_t(le64(v));
                    v += 8;
                }
                if (e.localOffset == 0xFFFFFFFF && v + 8 <= vEnd)
                    e.localOffset = std::int64_t(le64(v));
            }
            x += 4 + length;
        }
        entries.push_back(std::move(e));
        at += 46 + nameLength + extraLength + commentLength;
    }
    // Being stable, the sort keeps directory order for entries that share an offset.
    std::stable_sort(
        entries.begin(), entries.end(),
        [](const ZipDirectoryEntry& a, const ZipDirectoryEntry& b) { return a.localOffset < b.localOffset; });
    return entries;
}

void StoredNames::start(const ArchiveReader& reader) {
    // For any other format m_zip stays empty, and zipEntry then always returns null.
    if (archive_format(reader.handle()) == ARCHIVE_FORMAT_ZIP)
        m_zip = readZipDirectory(reader.fd(), reader.archiveSize());
}

const ZipDirectoryEntry* StoredNames::zipEntry(archive_entry* entry) {
    // m_at moves on only when a record matches, so an entry without one does not shift the records
    // after it.
    if (m_at >= m_zip.size())
        return nullptr;
    const char* name = archive_entry_pathname(entry);
    // A prefix match is used because libarchive's name stops at a NUL that the stored name may
    // continue past. A null pathname counts as empty and matches any record.
    if (!QByteArrayView(m_zip[m_at].name).startsWith(name ? QByteArrayView(name) : QByteArrayView()))
        return nullptr;
    return &m_zip[m_at++];
}

QByteArrayView StoredNames::rawName(archive_entry* entry, const ZipDirectoryEntry* zip) const {
    const char* path = archive_entry_pathname(entry);
    const QByteArrayView raw = path ? QByteArrayView(path) : QByteArrayView();
    // Example: the stored name "a\0b" is three bytes and libarchive reports "a". Byte 1 of the
    // stored name is NUL, so all three bytes are returned.
    if (zip && zip->name.size() > raw.size() && zip->name.at(raw.size()) == '\0')
        return zip->name;
    return raw;
}

QString zipMethodName(int method) {
    switch (method) {
    case 0:
        return QStringLiteral("存储");
    case 8:
        return QStringLiteral("Deflate");
    case 9:
        return QStringLiteral("Deflate64");
    case 12:
        return QStringLiteral("BZip2");
    case 14:
        return QStringLiteral("LZMA");
    case 93:
        return QStringLiteral("Zstandard");
    case 95:
        return QStringLiteral("XZ");
    case 98:
        return QStringLiteral("PPMd");
    case 99:
        return QStringLiteral("AES");
    default:
        return QStringLiteral("方法 %1").arg(method);
    }
}

} // namespace pw::fileops
