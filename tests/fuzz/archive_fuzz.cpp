// Archives from anywhere: the listing ends (complete or with a reason), every entry path is
// either refused or stays inside, and unpacking writes nothing outside its target.
#include "fileops/archive/archiveextract.h"
#include "fileops/archive/archivelisting.h"
#include "fileops/archivefixtures.h"
#include "fuzzsupport.h"
#include "support/scriptedprompts.h"

#include <QDir>
#include <QFile>

using namespace pw;

// The bytes are written as a ".zip" scratch file and listed. The listing must be complete or give
// a reason. Each entry path that is not refused may contain only non-empty parts with no "..",
// slash or NUL.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString archive = fuzz::scratchFile(bytes, QStringLiteral(".zip"));
    const fileops::ArchiveListing listing = fileops::listArchive(archive);
    fuzz::check(listing.complete || !listing.stopReason.isEmpty(), "a listing stopped without a reason",
                bytes.left(64));
    for (const fileops::ArchiveEntry& entry : listing.entries) {
        const fileops::EntryPath path = fileops::entryPath(listing.shownName(entry));
        if (!path.refusal.isEmpty())
            continue;
        for (const QString& part : path.parts)
            fuzz::check(!part.isEmpty() && part != QLatin1String("..") && !part.contains(QLatin1Char('/')) &&
                            !part.contains(QChar(0)),
                        "an entry path leaves its folder", listing.shownName(entry).toUtf8().left(200));
    }

    // The target sits in a folder of its own; nothing may appear beside it.
    const QDir scratch(fuzz::scratchFolder());
    const QString outer = scratch.filePath(QStringLiteral("outer"));
    // "outer" is cleared before and after each run, so one input's output cannot affect the next
    // run's check.
    QDir(outer).removeRecursively();
    const QString target = outer + QStringLiteral("/target");
    QDir().mkpath(target);
    pw::testing::ScriptedPrompts prompts;
    prompts.failUnscripted = false;
    fileops::extractArchive({archive, fileops::NameEncoding::Auto, target}, prompts);
    // Hidden and system entries are listed too, so anything written beside "target" is found.
    const QStringList beside =
        QDir(outer).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    fuzz::check(beside == QStringList{QStringLiteral("target")}, "unpacking wrote outside its target",
                beside.join(QLatin1Char(' ')).toUtf8());
    QDir(outer).removeRecursively();
    return 0;
}

// The same entries go into five formats. They include a folder, a relative symlink, a non-UTF-8
// name, a "../" path, a symlink to an absolute folder and a file placed through that symlink.
std::vector<QByteArray> fuzzSeeds() {
    using pw::testing::FixtureEntry;
    const std::vector<FixtureEntry> entries = {{"a/", {}, FixtureEntry::Folder},
                                               {"a/b.txt", QByteArray(300, 'b')},
                                               {"a/link", {}, FixtureEntry::SymLink, "b.txt"},
                                               {"\xD6\xD0\xCE\xC4.txt", "gbk"},
                                               {"../up.txt", "x"},
                                               {"out", {}, FixtureEntry::SymLink, "/tmp"},
                                               {"out/x", "through the link"}};
    const pw::testing::FixtureFormat formats[] = {{"zip"}, {"7zip"}, {"pax", "xz"}, {"cpio"}, {"iso9660"}};
    std::vector<QByteArray> seeds;
    const QString path = QDir(fuzz::scratchFolder()).filePath(QStringLiteral("seed.archive"));
    for (const pw::testing::FixtureFormat& format : formats) {
        // The seed file is removed before each write, and formats the writer cannot produce are
        // skipped, so no format reuses the bytes of the one before it.
        QFile::remove(path);
        if (!pw::testing::writeArchive(path, entries, format))
            continue;
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            seeds.push_back(file.readAll());
    }
    return seeds;
}
