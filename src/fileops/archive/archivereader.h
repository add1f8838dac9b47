#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <vector>

#include <locale.h>

struct archive;
struct archive_entry;

// libarchive opened for reading, shared by the listing, the unpacking and the test.
namespace pw::fileops {

// libarchive turns names into and out of the thread's locale. Under a UTF-8 locale a name
// flagged UTF-8 comes out as its UTF-8 bytes and any other as its stored bytes, which is what
// the name rule needs; this holds such a locale on the calling thread for the reader's life.
class Utf8NameLocale {
public:
    Utf8NameLocale();
    ~Utf8NameLocale();
    Utf8NameLocale(const Utf8NameLocale&) = delete;
    Utf8NameLocale& operator=(const Utf8NameLocale&) = delete;

private:
    locale_t m_utf8 = nullptr;
    locale_t m_before = nullptr;
};

class ArchiveReader {
public:
    using PassphraseCallback = const char* (*)(struct archive*, void*);

    explicit ArchiveReader(QString path);
    ~ArchiveReader();
    ArchiveReader(const ArchiveReader&) = delete;
    ArchiveReader& operator=(const ArchiveReader&) = delete;

    // Asked for a password when an encrypted entry is read; called again after a wrong one.
    void setPassphraseCallback(PassphraseCallback callback, void* data) {
        m_passphrase = callback;
        m_passphraseData = data;
    }
    // Opens the file (regular files only) and reads the first header. False with the reason.
    bool open();
    // The next entry: 1, 0 at the end, -1 when the archive cannot be read on (errorText()).
    int next(archive_entry** entry);
    struct archive* handle() const {
        return m_archive;
    }

    // A single compressed file (name.gz, .bz2, .xz): its one entry is named after the archive.
    bool isSingleFile() const { return m_single; }
    QString singleFileName() const { return m_singleName; }
    QString formatName() const;
    QString filterName() const; // "" when the data is not compressed as a whole
    std::int64_t archiveSize() const { return m_fileSize; }
    int fd() const { return m_fd; }
    QString errorText() const { return m_error; }
    // libarchive's text for its last failure, with a Chinese lead.
    QString archiveError(const QString& lead) const;

private:
    bool openWith(bool raw);
    void closeArchive();

    Utf8NameLocale m_locale;
    QString m_path;
    struct archive* m_archive = nullptr;
    int m_fd = -1;
    bool m_single = false;
    bool m_firstPending = false;
    int m_firstResult = 0;
    archive_entry* m_firstEntry = nullptr;
    QString m_singleName;
    std::int64_t m_fileSize = 0;
    QString m_error;
    PassphraseCallback m_passphrase = nullptr;
    void* m_passphraseData = nullptr;
};

// What a zip's central directory says of each entry and libarchive does not tell: the packed
// size, the method and the name's exact bytes (a NUL inside a name cuts it short there).
struct ZipDirectoryEntry {
    QByteArray name;
    std::int64_t localOffset = 0;
    std::int64_t packedSize = 0;
    int method = 0;
    int flags = 0;
};
// In the order of the local headers, the order libarchive reads them in. Empty when the file
// is not a zip or its directory cannot be read.
std::vector<ZipDirectoryEntry> readZipDirectory(int fd, std::int64_t fileSize);
QString zipMethodName(int method);

// The stored name of each entry as the reader meets them: libarchive's name, or the zip
// directory's where that goes on past a NUL.
class StoredNames {
public:
    // Call after the reader's first entry has been read.
    void start(const ArchiveReader& reader);
    // The zip directory's record of the entry, when the two agree on its name.
    const ZipDirectoryEntry* zipEntry(archive_entry* entry);
    // Valid until the next entry is read.
    QByteArrayView rawName(archive_entry* entry, const ZipDirectoryEntry* zip) const;

private:
    std::vector<ZipDirectoryEntry> m_zip;
    std::size_t m_at = 0;
};

} // namespace pw::fileops
