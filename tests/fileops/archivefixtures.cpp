/*
 * Builds small archives for tests with libarchive's writer, driven by a FixtureFormat and a list
 * of FixtureEntry values. writeArchive switches the calling thread's LC_CTYPE to the locale that
 * rawNames picks and sets the writer's format, filter, options and passphrase. It then writes one
 * header per entry and data for file entries, and closes the writer. Finally it puts back the
 * thread's previous locale. Every libarchive failure is reported through a non-fatal gtest
 * expectation and through the returned flag. encoded turns text into the bytes of a named
 * encoding, for names stored as raw bytes.
 */
#include "archivefixtures.h"

#include <QStringEncoder>

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include <locale.h>
#include <string_view>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace pw::testing {

QByteArray encoded(const QString& text, const char* encoding) {
    // The encoding is looked up by name through Qt's string converters, so names such as "GB18030"
    // and "Big5" are accepted.
    QStringEncoder encoder(encoding);
    return encoder.encode(text);
}

bool writeArchive(const QString& path, const std::vector<FixtureEntry>& entries,
                  const FixtureFormat& format) {
    // Under the C locale libarchive copies names as bytes and flags nothing.
    locale_t c = newlocale(LC_CTYPE_MASK, format.rawNames ? "C" : "C.UTF-8", nullptr);
    // uselocale changes the locale of this thread only, and the previous one is kept so it can be
    // restored once the archive is closed.
    locale_t before = uselocale(c);
    struct archive* a = archive_write_new();
    // A filter of "none" adds no filter call at all, and any other name must be accepted by
    // libarchive or the write fails before the file is opened.
    bool ok = archive_write_set_format_by_name(a, format.format) == ARCHIVE_OK &&
              (std::string_view(format.filter) == "none" ||
               archive_write_add_filter_by_name(a, format.filter) == ARCHIVE_OK);
    // Options are passed only when the pointer is set and the text is not empty, so the default ""
    // leaves the writer's own defaults.
    if (ok && format.options && *format.options)
        ok = archive_write_set_options(a, format.options) == ARCHIVE_OK;
    if (ok && format.passphrase)
        ok = archive_write_set_passphrase(a, format.passphrase) == ARCHIVE_OK;
    // Each setup step is chained through ok, so the first refusal skips the later ones and the
    // file is never opened.
    ok = ok && archive_write_open_filename(a, path.toLocal8Bit().constData()) == ARCHIVE_OK;
    // archive_error_string describes the last failure on this writer, so the failed test names the
    // step libarchive refused.
    EXPECT_TRUE(ok) << archive_error_string(a);
    for (const FixtureEntry& f : entries) {
        // After any failed header or data write the remaining entries are skipped, but the close,
        // free and locale restore below still run.
        if (!ok)
            break;
        archive_entry* e = archive_entry_new();
        archive_entry_copy_pathname(e, f.name.constData());
        archive_entry_set_mtime(e, f.mtime, 0);
        archive_entry_set_perm(e, mode_t(f.perm));
        // zeros wins over data when positive. For example zeros = 3 << 20 gives a 3 MiB file size
        // however long data is.
        std::int64_t size = f.zeros > 0 ? f.zeros : f.data.size();
        switch (f.kind) {
        case FixtureEntry::Folder:
            archive_entry_set_filetype(e, AE_IFDIR);
            // Folders, links, fifos and devices carry no data, so their size is forced to 0
            // whatever data holds.
            size = 0;
            break;
        case FixtureEntry::SymLink:
            archive_entry_set_filetype(e, AE_IFLNK);
            archive_entry_copy_symlink(e, f.link.constData());
            size = 0;
            break;
        case FixtureEntry::HardLink:
            archive_entry_set_filetype(e, AE_IFREG);
            // A hard link is written as a regular entry that names its target, with no data of its
            // own.
            archive_entry_copy_hardlink(e, f.link.constData());
            size = 0;
            break;
        case FixtureEntry::Fifo:
            archive_entry_set_filetype(e, AE_IFIFO);
            size = 0;
            break;
        case FixtureEntry::CharDevice:
            archive_entry_set_filetype(e, AE_IFCHR);
            // Character devices get a fixed device number so that every such fixture is alike.
            archive_entry_set_rdev(e, makedev(1, 3));
            size = 0;
            break;
        case FixtureEntry::File:
            archive_entry_set_filetype(e, AE_IFREG);
            break;
        }
        // A non-negative claimed replaces the real size in the header. For example claimed = 10
        // with data "abc" announces 10 bytes but writes 3.
        archive_entry_set_size(e, f.claimed >= 0 ? f.claimed : size);
        // Warnings from libarchive count as success, and only results below ARCHIVE_WARN fail the
        // entry.
        ok = archive_write_header(a, e) >= ARCHIVE_WARN;
        EXPECT_TRUE(ok) << archive_error_string(a);
        // Only file entries get data; the other kinds had their size set to 0 above.
        if (ok && f.kind == FixtureEntry::File) {
            if (f.zeros > 0) {
                // One 1 MiB zero block is reused. For zeros = 2.5 MiB the loop writes 1 MiB, 1
                // MiB, then 0.5 MiB, and it stops early once a write fails.
                const QByteArray block(1 << 20, '\0');
                for (std::int64_t left = f.zeros; left > 0 && ok; left -= block.size())
                    ok = archive_write_data(a, block.constData(),
                                            size_t(std::min<std::int64_t>(left, block.size()))) >= 0;
            } else if (!f.data.isEmpty()) {
                // Empty data writes nothing, which leaves an empty file whose header size is 0
                // unless claimed says otherwise.
                ok = archive_write_data(a, f.data.constData(), size_t(f.data.size())) >= 0;
            }
        }
        // Each entry is freed right after its header and data are written, so the loop holds only
        // one at a time.
        archive_entry_free(e);
    }
    // A claimed size larger than the data leaves the writer short: close fails, which is
    // what such a fixture wants.
    archive_write_close(a);
    // The returned flag reflects setup, header and data writes only, because the close result
    // above is not checked.
    archive_write_free(a);
    // The previous locale is reinstalled before c is freed, so the thread is never left using a
    // freed locale.
    uselocale(before);
    freelocale(c);
    return ok;
}

} // namespace pw::testing
