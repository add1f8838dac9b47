// Archives: listing, showing, unpacking and packing, as ratios to bsdtar on the same archives
// and trees in the same run.
//   archive_bench [LIST_ENTRIES] [FILES]
#include "browser/folderbrowser.h"
#include "common/prompts.h"
#include "core/appconfig.h"
#include "core/logwriter.h"
#include "fileops/archive/archiveextract.h"
#include "fileops/archive/archivefolders.h"
#include "fileops/archive/archivelisting.h"
#include "fileops/archive/archivemake.h"
#include "support/benchprompts.h"
#include "support/benchsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <archive.h>
#include <archive_entry.h>

#include <cstdio>

using namespace pw;

namespace {

// A zip of `entries` small files in folders of a hundred, written by libarchive.
void writeZip(const QString& path, int entries, int bytesEach) {
    // One entry object is cleared and refilled for every file, and all the file bodies are written
    // from one buffer. Return codes from libarchive are not checked.
    struct archive* a = archive_write_new();
    archive_write_set_format_zip(a);
    archive_write_open_filename(a, path.toLocal8Bit().constData());
    archive_entry* e = archive_entry_new();
    QByteArray data(bytesEach, 'x');
    for (int i = 0; i < entries; ++i) {
        // Clearing resets the path, type and size, so nothing from the previous file carries into
        // the next header.
        archive_entry_clear(e);
        // The folder number is i / 100 padded to four digits. For example, i = 4250 gives
        // 目录0042/文件-4250.txt. So each folder holds a hundred files in a row.
        const QByteArray name =
            QStringLiteral("目录%1/文件-%2.txt").arg(i / 100, 4, 10, QLatin1Char('0')).arg(i).toUtf8();
        archive_entry_copy_pathname(e, name.constData());
        archive_entry_set_filetype(e, AE_IFREG);
        archive_entry_set_perm(e, 0644);
        archive_entry_set_size(e, bytesEach);
        // Every 64th byte is changed so each file's body differs. For example, i = 1 gives 'b' at
        // byte 0 and 'a' + 65 % 26 = 'n' at byte 64.
        for (int j = 0; j < bytesEach; j += 64)
            data[j] = char('a' + (i + j) % 26);
        archive_write_header(a, e);
        archive_write_data(a, data.constData(), size_t(bytesEach));
    }
    archive_entry_free(e);
    archive_write_close(a);
    archive_write_free(a);
}

int run(const QStringList& args) {
    // A non-zero status, whether from a failed start or from bsdtar itself, stops the run before
    // any archive is built. Every later figure is a ratio to bsdtar.
    if (QProcess::execute(QStringLiteral("bsdtar"), {QStringLiteral("--version")}) != 0) {
        std::printf("bsdtar is not installed (libarchive-tools)\n");
        return 1;
    }
    // Argument 0 is the program, so the counts are arguments 1 and 2. A non-numeric argument reads
    // as 0.
    const int listEntries = args.value(1, QStringLiteral("100000")).toInt();
    const int files = args.value(2, QStringLiteral("10000")).toInt();
    QTemporaryDir dir;
    const QString big = dir.filePath(QStringLiteral("big.zip"));
    // The big archive has tiny bodies, so listing cost is mostly per-entry work. The small
    // archive's 2048-byte bodies give the unpack and pack steps real data to move.
    writeZip(big, listEntries, 16);
    const QString small = dir.filePath(QStringLiteral("small.zip"));
    writeZip(small, files, 2048);
    ::sync();
    // Output goes to the null device so a listing does not flood the report. Waiting with -1 has
    // no timeout.
    auto bsdtar = [](const QStringList& arguments, const QString& workingFolder = QString()) {
        QProcess process;
        process.setStandardOutputFile(QProcess::nullDevice());
        if (!workingFolder.isEmpty())
            process.setWorkingDirectory(workingFolder);
        process.start(QStringLiteral("bsdtar"), arguments);
        process.waitForFinished(-1);
    };
    // A ratio equal to the bound still passes. For example, 150 ms against 100 ms is 1.50, which
    // is not OVER at 1.5.
    auto verdict = [](double ratio, double bound) { return ratio <= bound ? "" : " OVER"; };

    // Listing: the table of entries, against bsdtar -tf.
    std::size_t entries = 0;
    std::size_t memory = 0;
    const auto [listMs, tfMs] = bench::pairedBestMs(
        [&] {
            const fileops::ArchiveListing listing = fileops::listArchive(big);
            entries = listing.entries.size();
            memory = listing.memoryUse();
        },
        [&] {
            bsdtar({QStringLiteral("-tf"), big});
        },
        3);
    std::printf("listing %zu entries: %.2f x bsdtar -tf (%.0f ms, %.0f ms)%s\n", entries, listMs / tfMs,
                listMs, tfMs, verdict(listMs / tfMs, 1.5));
    // The memory is divided per entry. For example, 24,000,000 bytes over 100,000 entries is 240
    // bytes, which is under the bound of 300.
    std::printf("listing memory: %.0f bytes per entry (bound 300)%s\n", double(memory) / double(entries),
                verdict(double(memory) / double(entries), 300));

    // Showing: the browser opens the archive as a folder and lists its top (a fresh source, so
    // the archive is read again), then opens one of its folders.
    const core::AppConfig config = core::AppConfig::defaults();
    const core::LogWriter log(dir.filePath(QStringLiteral("log")), common::CodePage::utf8(), config);
    int shown = 0;
    const double showMs = bench::bestMs(
        [&] {
            fileops::ArchiveFolders folders(dir.filePath(QStringLiteral("scratch")));
            browser::FolderBrowser browser(log);
            browser.setFolderSource(&folders);
            browser.goToFolder(big);
            // Folder 目录0042 holds entries 4200 to 4299, so it exists only when LIST_ENTRIES is
            // above 4200.
            browser.goToFolder(big + QStringLiteral("/目录0042"));
            shown = browser.files().count();
        },
        3);
    // The divisor is the bsdtar -tf time from the listing step, not a new bsdtar run.
    std::printf("showing it (top, then a folder of %d): %.2f x bsdtar -tf (%.0f ms)%s\n", shown,
                showMs / tfMs, showMs, verdict(showMs / tfMs, 2.0));

    // Unpacking, against bsdtar -xf into an empty folder each time.
    bench::FixedPrompts prompts(common::MessageAnswer::Cancel);
    // One counter is shared by both sides, so every call unpacks into a folder that has not been
    // used yet.
    int round = 0;
    const auto [extractMs, xfMs] = bench::pairedBestMs(
        [&] {
            const QString out = dir.filePath(QStringLiteral("ours%1").arg(round++));
            QDir().mkpath(out);
            fileops::extractArchive({small, fileops::NameEncoding::Auto, out}, prompts);
        },
        [&] {
            const QString out = dir.filePath(QStringLiteral("theirs%1").arg(round++));
            QDir().mkpath(out);
            bsdtar({QStringLiteral("-xf"), small, QStringLiteral("-C"), out});
        },
        3);
    std::printf("unpacking %d files: %.2f x bsdtar -xf (%.0f ms, %.0f ms)%s\n", files, extractMs / xfMs,
                extractMs, xfMs, verdict(extractMs / xfMs, 1.2));

    // Packing the unpacked tree as a zip at level 6, against bsdtar -a -cf at the same level.
    const QString tree = dir.filePath(QStringLiteral("ours0"));
    const auto [makeMs, cfMs] = bench::pairedBestMs(
        [&] {
            const QString out = dir.filePath(QStringLiteral("made%1.zip").arg(round++));
            // Only the top folders are passed, since every file lies inside a 目录 folder. The "^"
            // replacement prefixes each name with the tree path. For example, 目录0000 becomes
            // <tree>/目录0000.
            fileops::makeArchive({QDir(tree)
                                      .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
                                      .replaceInStrings(QRegularExpression(QStringLiteral("^")), tree + u'/'),
                                  out, fileops::ArchiveKind::Zip, 6});
        },
        [&] {
            const QString out = dir.filePath(QStringLiteral("theirs%1.zip").arg(round++));
            // bsdtar runs inside the tree with relative names, so its archive paths start at the
            // same folders. -a picks the format from the .zip suffix.
            QStringList arguments{QStringLiteral("--options"), QStringLiteral("zip:compression-level=6"),
                                  QStringLiteral("-a"), QStringLiteral("-cf"), out};
            arguments += QDir(tree).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
            bsdtar(arguments, tree);
        },
        3);
    std::printf("packing %d files as a zip: %.2f x bsdtar -a -cf (%.0f ms, %.0f ms)%s\n", files,
                makeMs / cfMs, makeMs, cfMs, verdict(makeMs / cfMs, 1.2));
    // Bounds that are passed only print OVER; the exit status stays 0.
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return run(app.arguments());
}
