/*
 * Lets the file browser treat an archive file, and the folders named inside it, as read-only
 * folders. locate splits a path at the first part that names a regular file looking like an
 * archive. listing reads that archive's entries and caches them. find and list answer questions
 * about one inner path from those entries, and copyOut and localCopy unpack one entry or folder
 * through extractArchive. ArchiveAwareFileSystem sends each call either to the disk or to
 * ArchiveFolders, and the per-archive encodings and the listing cache are shared under m_lock.
 */
#include "archivefolders.h"

#include "common/filenames.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pw::fileops {

namespace {

// The entry's path with its parts joined by "/": the name itself when it is plain (the usual
// case, and a fast one on archives of 100,000 entries), else through entryPath. Empty for a
// name that may not be unpacked.
QStringView normalized(QStringView shown, QString& buffer) {
    // A name that starts with neither "/" nor "." and holds no backslash, "//", "/." or NUL needs
    // no rewriting, so only its trailing slashes are cut: "a/b/" gives "a/b" without a copy.
    // Hidden parts and ".." parts both contain "/." or start with ".", so they take the slow path.
    bool plain = !shown.isEmpty() && shown.front() != u'/' && shown.front() != u'.' &&
                 !shown.contains(u'\\') && !shown.contains(u"//") && !shown.contains(u"/.") &&
                 !shown.contains(QChar(0));
    if (plain) {
        while (!shown.isEmpty() && shown.back() == u'/')
            shown.chop(1);
        return shown;
    }
    // A refused name leaves buffer empty, so callers skip it. The returned view then points into
    // buffer and holds only until the next call that uses the same buffer.
    const EntryPath path = entryPath(shown);
    buffer = path.refusal.isEmpty() ? path.parts.join(u'/') : QString();
    return buffer;
}

// "a/b/c" gives "a/b"; a name without a slash gives an empty string, which stands for the
// archive's top.
QString parentOf(const QString& inner) {
    const qsizetype slash = inner.lastIndexOf(u'/');
    return slash < 0 ? QString() : inner.left(slash);
}

// Without a slash, lastIndexOf gives -1, so mid(0) returns the whole name.
QString lastPartOf(const QString& inner) {
    return inner.mid(inner.lastIndexOf(u'/') + 1);
}

// Answers every question alike and asks for no password: work beside the window that cannot
// reach the user.
class FixedAnswers : public common::UserPrompts {
public:
    explicit FixedAnswers(bool yes) : m_yes(yes) {}
    common::MessageAnswer message(const QString&, const QString&, common::MessageIcon,
                                  common::MessageButtons) override {
        // A replace question, or any other message, gets Ok when built with yes and Cancel
        // otherwise.
        return m_yes ? common::MessageAnswer::Ok : common::MessageAnswer::Cancel;
    }
    std::optional<QString> input(const QString&, const QString&, const QString&, bool) override { return {}; }
    QString openFileName(const common::FileDialogRequest&) override { return {}; }
    QString saveFileName(const common::FileDialogRequest&) override { return {}; }
    QString chooseFolder(const QString&) override { return {}; }
    void setClipboardText(const QString&) override {}

private:
    bool m_yes;
};

// FTW_DEPTH visits a folder's contents before the folder, so each folder is empty by the time it
// is removed. FTW_PHYS removes a link itself, not what it points to. The callback returns 0 either
// way, so one entry that cannot be removed does not end the walk.
void removeTree(const QByteArray& path) {
    ::nftw(
        path.constData(),
        [](const char* entry, const struct stat*, int, FTW*) { return ::remove(entry) == 0 ? 0 : 0; }, 16,
        FTW_DEPTH | FTW_PHYS);
}

// mkdtemp replaces the X's with unique characters and makes the folder. On failure the result is
// empty with errno set, which copyOut reports.
QByteArray makeHiddenFolder(const QString& folder) {
    QByteArray name = common::bytesFromName(folder) + "/.pw-unpack-XXXXXX";
    if (!::mkdtemp(name.data()))
        return {};
    return name;
}

// Turns a report into one result, checked in this order: cancel, then the stop reason, then the
// refused entries joined by "; ". Only a report that passes ok() gives success.
platform::OpResult failure(const ExtractReport& report) {
    if (report.cancelled)
        return platform::OpResult::failure(platform::systemErrorText(ECANCELED));
    if (!report.stopped.isEmpty())
        return platform::OpResult::failure(report.stopped);
    if (!report.refused.isEmpty())
        return platform::OpResult::failure(QStringLiteral("未能解压: ") +
                                           report.refused.join(QStringLiteral("; ")));
    return platform::OpResult::success();
}

} // namespace

// Folders get bare text with no facts. Links name their target. Facts appear only when known; a
// negative packedSize is left out. A file packed to 120 bytes and encrypted reads "压缩文件中的文件 (压缩后
// 120 字节, 已加密)", with a method part when the listing has one.
QString entryTypeText(const ArchiveListing& listing, const ArchiveEntry& entry) {
    QString text;
    switch (entry.kind) {
    case EntryKind::Folder:
        return QStringLiteral("压缩文件中的文件夹");
    case EntryKind::SymLink:
        text = QStringLiteral("压缩文件中的链接(指向 %1)").arg(listing.linkTarget(entry));
        break;
    default:
        text = QStringLiteral("压缩文件中的文件");
        break;
    }
    QStringList facts;
    if (entry.packedSize >= 0)
        facts.append(QStringLiteral("压缩后 %1 字节").arg(entry.packedSize));
    const QString method = listing.method(entry);
    if (!method.isEmpty())
        facts.append(QStringLiteral("方法 ") + method);
    if (entry.encrypted)
        facts.append(QStringLiteral("已加密"));
    if (!facts.isEmpty())
        text += QStringLiteral(" (") + facts.join(QStringLiteral(", ")) + u')';
    return text;
}

ArchiveFolders::ArchiveFolders(QString scratchFolder) : m_scratch(std::move(scratchFolder)) {}

// Walks the parts from the left; end sits on the slash before each part. For "/home/x.zip/a/b",
// "x.zip" matches and is a regular file, so archive is "/home/x.zip" and inner is "a/b". A path
// that ends at the archive gives an empty inner, because the slice starts at path.size(). A
// relative path never matches.
std::optional<ArchiveLocation> ArchiveFolders::locate(const QString& path) const {
    if (!path.startsWith(u'/'))
        return std::nullopt;
    qsizetype end = 0;
    while (end < path.size()) {
        qsizetype next = path.indexOf(u'/', end + 1);
        if (next < 0)
            next = path.size();
        const QStringView part = QStringView(path).sliced(end + 1, next - end - 1);
        if (looksLikeArchive(part)) {
            const QString archive = path.left(next);
            struct stat facts {};
            // A folder that is named like an archive is a folder.
            if (::stat(common::bytesFromName(archive).constData(), &facts) == 0 && S_ISREG(facts.st_mode)) {
                // The browser hands names shown from GBK bytes back as those bytes.
                QString inner = common::shownText(QStringView(path).sliced(std::min(next + 1, path.size())));
                while (inner.endsWith(u'/'))
                    inner.chop(1);
                return ArchiveLocation{archive, inner};
            }
        }
        end = next;
    }
    return std::nullopt;
}

bool ArchiveFolders::handles(const QString& path) const {
    return locate(path).has_value();
}

// A changed encoding also makes the cached listing stale, since listing compares it.
void ArchiveFolders::setEncoding(const QString& archive, NameEncoding encoding) {
    std::lock_guard guard(m_lock);
    m_encodings.insert(archive, encoding);
}

NameEncoding ArchiveFolders::encoding(const QString& archive) const {
    std::lock_guard guard(m_lock);
    return m_encodings.value(archive, NameEncoding::Auto);
}

std::shared_ptr<const ArchiveListing> ArchiveFolders::listing(const QString& archive, QString* error) {
    struct stat facts {};
    if (::stat(common::bytesFromName(archive).constData(), &facts) != 0) {
        if (error)
            *error = platform::systemErrorText(errno);
        return nullptr;
    }
    // The modification time in nanoseconds: 2 s and 5 ns give 2000000005. Together with the size
    // and the chosen encoding, it decides whether the cached listing still holds.
    const std::int64_t modified = std::int64_t(facts.st_mtim.tv_sec) * 1000000000 + facts.st_mtim.tv_nsec;
    const NameEncoding chosen = encoding(archive);
    {
        std::lock_guard guard(m_lock);
        const auto found = m_cache.constFind(archive);
        if (found != m_cache.constEnd() && found->size == facts.st_size && found->modifiedNs == modified &&
            found->encoding == chosen)
            return found->listing;
    }
    // The read runs without the lock, so two callers may read the same archive at once; the later
    // insert replaces the earlier one.
    auto read = std::make_shared<ArchiveListing>(listArchive(archive, chosen));
    // A listing cut short but holding some entries is still used; only an empty, incomplete one is
    // an error, reported by its stopReason.
    if (read->entries.empty() && !read->complete) {
        if (error)
            *error = read->stopReason;
        return nullptr;
    }
    std::lock_guard guard(m_lock);
    // A few archives stay read: going in and out of one must not read it again.
    if (m_cache.size() >= 4)
        m_cache.clear();
    m_cache.insert(archive, Cached{read, facts.st_size, modified, chosen});
    return read;
}

// An exact name match returns that entry, and its kind says whether it is a folder. Otherwise the
// path is a folder when some entry lies below it, even with no folder entry of its own. The first
// exact match wins, so later entries with the same name are not seen.
std::optional<ArchiveFolders::Found> ArchiveFolders::find(const QString& path) {
    const std::optional<ArchiveLocation> location = locate(path);
    if (!location)
        return std::nullopt;
    Found found;
    found.listing = listing(location->archive);
    if (!found.listing)
        return std::nullopt;
    if (location->inner.isEmpty()) {
        found.isFolder = true;
        return found;
    }
    const QString& inner = location->inner;
    QString buffer;
    for (const ArchiveEntry& entry : found.listing->entries) {
        const QStringView name = normalized(found.listing->shownName(entry), buffer);
        if (name == inner) {
            found.entry = &entry;
            found.isFolder = entry.kind == EntryKind::Folder;
            return found;
        }
        // Checking the slash right after the prefix keeps "ab" from counting as under "a", while
        // "a/b" does.
        if (name.size() > inner.size() && name[inner.size()] == u'/' && name.startsWith(inner))
            found.isFolder = true;
    }
    if (!found.isFolder)
        return std::nullopt;
    return found;
}

// Collects the direct children of inner: each entry below it adds its first part after inner. That
// part is a folder when more parts follow or the entry is a folder, and a file otherwise.
platform::FolderListing ArchiveFolders::list(const QString& path, bool includeHidden) {
    platform::FolderListing result;
    const std::optional<ArchiveLocation> location = locate(path);
    if (!location) {
        result.error = platform::systemErrorText(ENOENT);
        return result;
    }
    std::shared_ptr<const ArchiveListing> read = listing(location->archive, &result.error);
    if (!read)
        return result;
    const QString& inner = location->inner;
    QSet<QStringView> seenFolders;
    QSet<QStringView> seenFiles;
    bool innerIsFolder = inner.isEmpty();
    bool innerIsFile = false;
    QString buffer;
    // A rewritten name lives in buffer, which the next normalized call replaces, so it is copied
    // here and the view is taken on the copy.
    std::vector<QString> normalizedCopies; // names that needed rewriting, kept for the views
    QHash<QStringView, QString> rawForms;
    const bool readAuto = encoding(location->archive) == NameEncoding::Auto;
    // The number of parts in inner, which is the number of slashes to skip in a raw name to reach
    // the child. For inner "a/b", depth is 2, and raw "a/b/c/d" yields "c".
    const int depth = inner.isEmpty() ? 0 : int(inner.count(u'/')) + 1;
    for (const ArchiveEntry& entry : read->entries) {
        QStringView name = normalized(read->shownName(entry), buffer);
        if (name.isEmpty())
            continue;
        // The view points into buffer only when the name went through entryPath.
        if (name.data() == buffer.constData()) {
            normalizedCopies.push_back(buffer);
            name = normalizedCopies.back();
        }
        QStringView rest = name;
        if (!inner.isEmpty()) {
            // The inner path's own entry is not listed; it only records whether inner is a folder
            // or a file.
            if (name.size() == inner.size() && name == inner) {
                (entry.kind == EntryKind::Folder ? innerIsFolder : innerIsFile) = true;
                continue;
            }
            if (name.size() <= inner.size() || name[inner.size()] != u'/' || !name.startsWith(inner))
                continue;
            innerIsFolder = true;
            rest = name.sliced(inner.size() + 1);
        }
        const qsizetype slash = rest.indexOf(u'/');
        const QStringView child = slash < 0 ? rest : rest.first(slash);
        if (child.isEmpty() || (!includeHidden && child.front() == u'.'))
            continue;
        if (slash >= 0 || entry.kind == EntryKind::Folder)
            seenFolders.insert(child);
        else
            seenFiles.insert(child);
        // A name read by the file-name rule from GBK bytes is listed as those bytes, so that the
        // list shows and marks it as it does such a name on disk.
        if (entry.form == common::NameForm::Gbk && readAuto && name.data() != buffer.constData() &&
            !rawForms.contains(child)) {
            // Only plain names reach this point, since rewritten ones point into buffer.
            const QByteArrayView raw = read->rawName(entry);
            qsizetype start = 0;
            for (int part = 0; part < depth && start >= 0; ++part) {
                start = raw.indexOf('/', start);
                start = start < 0 ? -1 : start + 1;
            }
            if (start >= 0) {
                qsizetype end = raw.indexOf('/', start);
                const QString stored =
                    common::nameFromBytes(raw.sliced(start, (end < 0 ? raw.size() : end) - start));
                // The stored bytes are used only when they show as the same text as child;
                // otherwise the shown name stays.
                if (common::showName(stored).text == child)
                    rawForms.insert(child, stored);
            }
        }
    }
    // No child and no folder entry: ENOTDIR when inner is a file entry, ENOENT when nothing
    // matches.
    if (!innerIsFolder) {
        result.error = innerIsFile ? platform::systemErrorText(ENOTDIR) : platform::systemErrorText(ENOENT);
        return result;
    }
    result.entries.reserve(size_t(seenFolders.size() + seenFiles.size()));
    for (const QStringView folder : seenFolders)
        result.entries.push_back({rawForms.value(folder, folder.toString()), true});
    // A name that is both a file entry and a folder ("c" beside "c/d") is listed once, as a
    // folder.
    for (const QStringView file : seenFiles) {
        if (!seenFolders.contains(file))
            result.entries.push_back({rawForms.value(file, file.toString()), false});
    }
    // normalizedCopies must outlive the views taken above, which it does until here.
    result.ok = true;
    return result;
}

// A folder is unpacked straight into to. A file is unpacked into a hidden folder beside the target
// and then renamed into place, so the target appears only when whole. The hidden folder is removed
// whether or not this succeeds.
platform::OpResult ArchiveFolders::copyOut(const QString& path, const QString& to, bool replace,
                                           const std::function<bool()>& stopAsked) {
    const std::optional<ArchiveLocation> location = locate(path);
    if (!location || location->inner.isEmpty())
        return platform::OpResult::failure(platform::systemErrorText(ENOENT));
    const std::optional<Found> found = find(path);
    if (!found)
        return platform::OpResult::failure(platform::systemErrorText(ENOENT));
    FixedAnswers answers(replace);
    ExtractRequest request;
    request.archivePath = location->archive;
    request.encoding = encoding(location->archive);
    request.stopAsked = stopAsked;
    if (found->isFolder) {
        // Into the folder, made when missing, as a folder copy goes.
        const QString shownTo =
            QFileInfo(to).absolutePath() + u'/' + common::shownText(QFileInfo(to).fileName());
        ::mkdir(common::bytesFromName(shownTo).constData(), 0777);
        request.target = shownTo;
        request.innerFolder = location->inner;
        return failure(extractArchive(request, answers));
    }
    // A file goes under the name it is given: unpacked beside it under a hidden folder first.
    const QString folder = QFileInfo(to).absolutePath();
    const QString target = folder + u'/' + common::shownText(QFileInfo(to).fileName());
    const QByteArray hidden = makeHiddenFolder(folder);
    if (hidden.isEmpty())
        return platform::OpResult::failure(platform::systemErrorText(errno));
    request.target = common::nameFromBytes(hidden);
    // The parent as innerFolder and the last part as the only item, so the entry alone lands as
    // hidden/<last part>.
    request.innerFolder = parentOf(location->inner);
    request.items = QStringList{lastPartOf(location->inner)};
    platform::OpResult result = failure(extractArchive(request, answers));
    if (result) {
        const QByteArray unpacked = hidden + '/' + common::bytesFromName(lastPartOf(location->inner));
        const QByteArray targetBytes = common::bytesFromName(target);
        // With RENAME_NOREPLACE an existing target makes the rename fail. On EINVAL, link gives
        // the same no-replace result, since it also fails on an existing name, and the hidden name
        // goes with the tree below.
        int r = ::renameat2(AT_FDCWD, unpacked.constData(), AT_FDCWD, targetBytes.constData(),
                            replace ? 0 : RENAME_NOREPLACE);
        if (r != 0 && errno == EINVAL && !replace)
            r = ::link(unpacked.constData(), targetBytes.constData());
        if (r != 0)
            result = platform::OpResult::failure(platform::systemErrorText(errno));
    }
    removeTree(hidden);
    return result;
}

// Makes a disk copy of one file entry, for viewing. The size is checked before unpacking, and
// limit is also passed as freeSpace, so the unpacked bytes cannot pass it. The copy goes into
// scratch/archive-view, which is emptied first, so each call replaces the previous copy.
QString ArchiveFolders::localCopy(const QString& path, std::int64_t limit, common::UserPrompts& prompts,
                                  QString* error) {
    const std::optional<ArchiveLocation> location = locate(path);
    // The archive itself is no entry: say so before reading its listing.
    const std::optional<Found> found = location && !location->inner.isEmpty() ? find(path) : std::nullopt;
    if (!location || !found || !found->entry || found->isFolder) {
        if (error)
            *error = platform::systemErrorText(ENOENT);
        return {};
    }
    // A negative size passes this check; the freeSpace limit still bounds what is written.
    if (found->entry->size > limit) {
        if (error)
            *error = QStringLiteral("文件太大,不解压预览");
        return {};
    }
    QDir().mkpath(m_scratch);
    const QString folder = m_scratch + QStringLiteral("/archive-view");
    removeTree(common::bytesFromName(folder));
    QDir().mkpath(folder);
    ExtractRequest request;
    request.archivePath = location->archive;
    request.encoding = encoding(location->archive);
    request.target = folder;
    request.innerFolder = parentOf(location->inner);
    request.items = QStringList{lastPartOf(location->inner)};
    ExtractLimits limits;
    limits.freeSpace = limit;
    const ExtractReport report = extractArchive(request, prompts, nullptr, {}, limits);
    const QString copy = folder + u'/' + lastPartOf(location->inner);
    if (!report.ok() || !QFileInfo::exists(copy)) {
        if (error)
            *error = failure(report).error;
        return {};
    }
    return copy;
}

QString ArchiveFolders::localCopy(const QString& path, qint64 limit, QString* error) {
    // Every question gets Cancel and no password is given.
    FixedAnswers answers(false);
    return localCopy(path, limit, answers, error);
}

bool ArchiveAwareFileSystem::fileExists(const QString& path) const {
    // A path outside any archive, and the archive file itself, both have an empty inner (value_or
    // supplies one), so they are answered from the disk.
    if (m_folders.locate(path).value_or(ArchiveLocation{}).inner.isEmpty())
        return PosixFileSystem::fileExists(path);
    const auto found = m_folders.find(path);
    return found && !found->isFolder;
}

bool ArchiveAwareFileSystem::folderExists(const QString& path) const {
    if (m_folders.locate(path).value_or(ArchiveLocation{}).inner.isEmpty())
        return PosixFileSystem::folderExists(path);
    const auto found = m_folders.find(path);
    return found && found->isFolder;
}

std::optional<platform::FileFacts> ArchiveAwareFileSystem::fileFacts(const QString& path,
                                                                     QString* error) const {
    return fileFactsOf(path, platform::FactAllParts, error);
}

// An entry's size is clamped to 0 and its time set only when nonzero; accessed copies modified. A
// folder with no entry of its own gets only its type text.
std::optional<platform::FileFacts> ArchiveAwareFileSystem::fileFactsOf(const QString& path, int parts,
                                                                       QString* error) const {
    if (m_folders.locate(path).value_or(ArchiveLocation{}).inner.isEmpty())
        return PosixFileSystem::fileFactsOf(path, parts, error);
    const auto found = m_folders.find(path);
    if (!found) {
        if (error)
            *error = platform::systemErrorText(ENOENT);
        return std::nullopt;
    }
    platform::FileFacts facts;
    facts.parentFolder = path.left(path.lastIndexOf(u'/'));
    if (found->entry) {
        const ArchiveEntry& entry = *found->entry;
        facts.size = std::max<std::int64_t>(entry.size, 0);
        if (entry.modified != 0)
            facts.modified = QDateTime::fromSecsSinceEpoch(entry.modified);
        facts.typeDescription = entryTypeText(*found->listing, entry);
    } else {
        facts.typeDescription = QStringLiteral("压缩文件中的文件夹");
    }
    facts.accessed = facts.modified;
    return facts;
}

std::optional<int> ArchiveAwareFileSystem::attributes(const QString& path, QString* error) const {
    if (m_folders.locate(path).value_or(ArchiveLocation{}).inner.isEmpty())
        return PosixFileSystem::attributes(path, error);
    const auto found = m_folders.find(path);
    if (!found)
        return std::nullopt;
    // Everything inside an archive reads as read-only.
    return platform::AttrReadOnly | (found->isFolder ? platform::AttrDirectory : 0);
}

platform::OpResult ArchiveAwareFileSystem::copyFile(const QString& from, const QString& to, bool replace,
                                                    const platform::WorkContext& work) {
    if (m_folders.locate(from).value_or(ArchiveLocation{}).inner.isEmpty())
        return PosixFileSystem::copyFile(from, to, replace, work);
    // copyOut decides file or folder from the listing itself, and the work's cancel request serves
    // as stopAsked.
    return m_folders.copyOut(from, to, replace, [&work] { return work.cancelRequested(); });
}

platform::OpResult ArchiveAwareFileSystem::copyFolder(const QString& from, const QString& to, bool replace,
                                                      const platform::WorkContext& work) {
    if (m_folders.locate(from).value_or(ArchiveLocation{}).inner.isEmpty())
        return PosixFileSystem::copyFolder(from, to, replace, work);
    return m_folders.copyOut(from, to, replace, [&work] { return work.cancelRequested(); });
}

} // namespace pw::fileops
