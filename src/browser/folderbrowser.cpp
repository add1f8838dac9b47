/*
 * Lists a folder and shows it through the file and folder models, keeping track of the current
 * row, the selection and the navigation history. readFolder lists a folder, either through the
 * archive source or through the platform, and sorts the names with sortNames. show() then passes
 * the sorted names to the models. Disk changes arrive through followDisk. For a source, or when no
 * folder is open, it rereads on this thread. Otherwise it runs a FollowedRead on a one-thread pool
 * and posts the result back to applyFollowedRead. That method carries the selection over by name
 * index, but only if the same names are still shown. m_followReading and m_followAgain merge
 * requests that come in while a read is running.
 */
#include "folderbrowser.h"

#include "core/logwriter.h"
#include "core/platform/folderlisting.h"
#include "core/platform/pathroutines.h"

#include <QDir>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <numeric>
#include <thread>
#include <unordered_map>
#include <utility>

namespace pw::browser {

namespace {

// The UTF-16 units of a text case-folded a character at a time, made as they are read.
class FoldedUnits {
public:
    // Keeps only pointers into the text, so the viewed string must outlive this object.
    explicit FoldedUnits(QStringView text) : m_at(text.utf16()), m_end(m_at + text.size()) {}
    // Gives one UTF-16 unit per call. A valid surrogate pair folds to a code point that may take
    // two units, and its low half is held in m_pending for the next call.
    bool next(char16_t& out) {
        if (m_pending) {
            out = std::exchange(m_pending, char16_t(0));
            return true;
        }
        if (m_at == m_end)
            return false;
        const char16_t c = *m_at++;
        // ASCII shortcut: 'A' to 'Z' move up by 32, so 'Q' (0x51) becomes 'q' (0x71). Every other
        // ASCII unit is kept as it is.
        if (c < 0x80) {
            out = c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
            return true;
        }
        if (!QChar::isSurrogate(c)) {
            out = char16_t(QChar::toCaseFolded(char32_t(c)));
            return true;
        }
        // A well-formed pair is folded as one code point and then split into two units again.
        if (QChar::isHighSurrogate(c) && m_at != m_end && QChar::isLowSurrogate(*m_at)) {
            const char32_t folded = QChar::toCaseFolded(QChar::surrogateToUcs4(c, *m_at++));
            out = QChar::highSurrogate(folded);
            m_pending = QChar::lowSurrogate(folded);
            return true;
        }
        // A lone surrogate half is passed through unchanged.
        out = c;
        return true;
    }

private:
    const char16_t* m_at;
    const char16_t* m_end;
    char16_t m_pending = 0;
};

// Compares as QString::compare of the two texts' toCaseFolded() forms would, for texts
// whose folded form is made a character at a time, without making either form.
int compareFolded(QStringView a, QStringView b) {
    // Equal units that are no halves of a pair fold alike.
    const qsizetype common = std::min(a.size(), b.size());
    // Skips the common prefix of identical non-surrogate units. For "abcX" against "abcy", only
    // "X" against "y" is folded, giving 'x' < 'y' and so -1.
    qsizetype i = 0;
    while (i < common && a[i] == b[i] && !a[i].isSurrogate())
        ++i;
    FoldedUnits x(a.sliced(i)), y(b.sliced(i));
    for (;;) {
        char16_t cx = 0, cy = 0;
        const bool hasX = x.next(cx), hasY = y.next(cy);
        // When either text runs out, the shorter one sorts first. If both run out together, the
        // result is 0.
        if (!hasX || !hasY)
            return int(hasX) - int(hasY);
        if (cx != cy)
            return cx < cy ? -1 : 1;
    }
}

// Whether the text's toCaseFolded() form is the one FoldedUnits makes: a few characters
// fold to more than one (ß to ss) and need their folded form made whole.
bool foldsByCharacter(const QString& text) {
    // A text that is all ASCII always folds one unit to one unit.
    bool ascii = true;
    for (const QChar c : text)
        ascii = ascii && c.unicode() < 0x80;
    if (ascii)
        return true;
    // Otherwise the per-unit folding is checked against the whole folded form. "ß" gives one unit
    // where toCaseFolded gives "ss", so the check fails on the length.
    const QString folded = text.toCaseFolded();
    FoldedUnits units(text);
    qsizetype i = 0;
    char16_t c = 0;
    while (units.next(c)) {
        if (i >= folded.size() || folded[i].unicode() != c)
            return false;
        ++i;
    }
    return i == folded.size();
}

// For each name of before, the index of the same name in now, or -1: through a table of now's
// indexes kept at most half full, so each name is found in about one probe.
std::vector<int> indexesIn(const std::vector<QString>& before, const std::vector<QString>& now) {
    // The table size is the smallest power of two that is at least 16 and at least twice
    // now.size(). For 1000 names it is 2048, and wrap is 2047.
    size_t capacity = 16;
    while (capacity < 2 * now.size())
        capacity *= 2;
    const size_t wrap = capacity - 1;
    std::vector<int> table(capacity, -1);
    for (int i = 0; i < int(now.size()); ++i) {
        // Linear probing: a taken slot passes the index on to the next one, wrapping around at the
        // end.
        size_t at = qHash(now[size_t(i)]) & wrap;
        while (table[at] >= 0)
            at = (at + 1) & wrap;
        table[at] = i;
    }
    std::vector<int> found(before.size(), -1);
    for (size_t i = 0; i < before.size(); ++i) {
        // A probe stops at the first empty slot. Since the table is at most half full, such a slot
        // always exists.
        for (size_t at = qHash(before[i]) & wrap; table[at] >= 0; at = (at + 1) & wrap) {
            if (now[size_t(table[at])] == before[i]) {
                found[i] = table[at];
                break;
            }
        }
    }
    return found;
}

// Lets go of what it holds on the thread it runs on.
class Freeing : public QRunnable {
public:
    FileListContents contents;
    std::vector<int> indexes;
    // Runs on a pool thread, so freeing large name vectors does not stall the thread that queued
    // it. The pool deletes the runnable afterwards, as QRunnable's autoDelete is on by default.
    void run() override {
        contents = {};
        indexes = {};
    }
};

} // namespace

// A read of the open folder made in the background, with what is needed to carry the
// selection over: it applies only while the lists still show the names it was matched with.
struct FolderBrowser::FollowedRead {
    // The folder and hidden-files setting as they were when the read started.
    QString openFolder;
    bool showHidden = false;
    // The names the file list showed when the read started. applyFollowedRead compares this
    // pointer with the list's current one to tell whether the list changed in the meantime.
    std::shared_ptr<const std::vector<QString>> namesBefore;
    bool ok = false;
    QString folder; // the open folder, or the nearest one above it when it has gone
    FileListContents files;
    std::vector<QString> folders;
    std::vector<int> indexNow; // per name before: its index among the files now, or -1

    // Climbs toward "/" until a listing succeeds. If even "/" fails, ok stays false. When the
    // folder had to climb, only ok and folder are filled in, and the caller falls back to
    // refresh().
    void run() {
        platform::SplitFolderListing listing;
        folder = openFolder;
        for (;;) {
            listing = platform::listFolderSplit(folder, showHidden);
            if (listing.ok)
                break;
            if (folder == QLatin1String("/"))
                return;
            folder = platform::folderPart(folder);
        }
        ok = true;
        if (folder != openFolder)
            return;
        ShownForms shown = sortNames(listing.files);
        sortNames(listing.folders);
        // Worked out before the files are moved into contents, while the listing still owns them.
        indexNow = indexesIn(*namesBefore, listing.files);
        files = FileListContents::of(std::move(listing.files), std::move(shown));
        folders = std::move(listing.folders);
    }
};

// Sorts the names in place by their case-folded readable form. It returns the readable forms of
// names holding raw bytes, indexed by their new positions.
ShownForms sortNames(std::vector<QString>& names) {
    // At this many names, the two halves are sorted on two threads.
    constexpr int kSortApart = 50000;
    // A folder may hold millions of names: nothing as large as the names themselves is made
    // beside them, so no folded copies and no second vector; the order is put in place.
    const int count = static_cast<int>(names.size());
    ShownForms shown;
    std::vector<int> shownAt; // only when some name keeps raw bytes
    // shownAt is allocated only when the first name holding raw bytes is met. A folder without
    // such names never pays for it.
    for (int i = 0; i < count; ++i) {
        if (!common::holdsRawBytes(names[size_t(i)]))
            continue;
        if (shownAt.empty())
            shownAt.assign(size_t(count), -1);
        shownAt[size_t(i)] = int(shown.size());
        shown.emplace_back(i, common::showName(names[size_t(i)]));
    }
    // The text a name is sorted by: its readable form when it has one, otherwise the stored name.
    const auto readable = [&](int i) -> const QString& {
        return shownAt.empty() || shownAt[size_t(i)] < 0 ? names[size_t(i)]
                                                         : shown[size_t(shownAt[size_t(i)])].second.text;
    };
    // Only names whose folding changes length get a ready-made folded key. Most folders leave this
    // map empty.
    std::unordered_map<int, QString> wholeFolded;
    for (int i = 0; i < count; ++i) {
        if (!foldsByCharacter(readable(i)))
            wholeFolded.emplace(i, readable(i).toCaseFolded());
    }
    // If either name has a whole folded key, both names are compared by their full toCaseFolded
    // forms. Otherwise the cheaper compareFolded is used.
    const auto compareKeys = [&](int a, int b) {
        if (wholeFolded.empty())
            return compareFolded(readable(a), readable(b));
        const auto foundA = wholeFolded.find(a), foundB = wholeFolded.find(b);
        if (foundA == wholeFolded.end() && foundB == wholeFolded.end())
            return compareFolded(readable(a), readable(b));
        const QString keyA = foundA != wholeFolded.end() ? foundA->second : readable(a).toCaseFolded();
        const QString keyB = foundB != wholeFolded.end() ? foundB->second : readable(b).toCaseFolded();
        return QString::compare(keyA, keyB, Qt::CaseSensitive);
    };
    std::vector<int> order(static_cast<size_t>(count));
    std::iota(order.begin(), order.end(), 0);
    // Names that show alike stay apart, in the order of their stored forms.
    const auto before = [&](int a, int b) {
        const int byKey = compareKeys(a, b);
        // Ties are broken by the stored form, so the order is total. "A.txt" and "a.txt" fold
        // alike, and "A.txt" comes first because 'A' (0x41) < 'a' (0x61).
        return byKey != 0 ? byKey < 0 : names[size_t(a)] < names[size_t(b)];
    };
    // A big folder's halves are sorted side by side, then merged.
    if (count >= kSortApart) {
        // The two halves do not overlap. Both sorts only read names, shownAt and wholeFolded while
        // they run.
        const auto middle = order.begin() + count / 2;
        std::thread second([&] { std::sort(middle, order.end(), before); });
        std::sort(order.begin(), middle, before);
        second.join();
        std::inplace_merge(order.begin(), middle, order.end(), before);
    } else {
        std::sort(order.begin(), order.end(), before);
    }
    // order[i] is the old index of the name that ends up at position i. Each readable form is
    // given its name's new position, and the list is then sorted so it stays in ascending order of
    // index.
    if (!shown.empty()) {
        for (int i = 0; i < count; ++i) {
            if (const int s = shownAt[size_t(order[size_t(i)])]; s >= 0)
                shown[size_t(s)].first = i;
        }
        std::sort(shown.begin(), shown.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    }
    // Each cycle of the order moved round in place; a place done is marked with its own index.
    for (int start = 0; start < count; ++start) {
        if (order[size_t(start)] == start)
            continue;
        // Example with order [2,0,1]: position 0 takes old name 2, position 2 takes old name 1,
        // and position 1 takes the held old name 0. Every place visited gets its own index in
        // order, so it is skipped later.
        QString held = std::move(names[size_t(start)]);
        int at = start;
        for (;;) {
            const int from = order[size_t(at)];
            order[size_t(at)] = at;
            if (from == start) {
                names[size_t(at)] = std::move(held);
                break;
            }
            names[size_t(at)] = std::move(names[size_t(from)]);
            at = from;
        }
    }
    return shown;
}

// The follower rereads through followDisk and reports the current file's changes as
// currentChanged. Each currentChanged points the follower at the new current file. With one pool
// thread, background reads and frees run one at a time, in the order they were started.
FolderBrowser::FolderBrowser(const core::LogWriter& log, QObject* parent) : QObject(parent), m_log(log) {
    m_follower.rereadFolder = [this] { followDisk(); };
    m_follower.fileChanged = [this] { emit currentChanged(); };
    connect(this, &FolderBrowser::currentChanged, this, [this] { m_follower.setFile(currentFilePath()); });
    m_background.setMaxThreadCount(1);
}

FolderBrowser::~FolderBrowser() {
    // A read still running posts its result here.
    m_background.waitForDone();
}

// "~" and "~/…" are expanded to the home folder. A relative path is joined to the open folder, or
// to the process's current folder when none is open. cleanPath then folds away "." and "..", so
// "../x" from "/a/b" gives "/a/x".
QString FolderBrowser::resolve(const QString& typed) const {
    QString path = typed.trimmed();
    if (path == QLatin1String("~") || path.startsWith(QLatin1String("~/")))
        path.replace(0, 1, QDir::homePath());
    if (!path.startsWith(QLatin1Char('/')))
        path = (m_openFolder.isEmpty() ? platform::currentFolder() : m_openFolder) + QLatin1Char('/') + path;
    return QDir::cleanPath(path);
}

// On failure, only *error is written (when it is given) and listing is left as it was. On success,
// the files and folders arrive already sorted.
bool FolderBrowser::readFolder(const QString& path, Listing& listing, QString* error) const {
    platform::SplitFolderListing read;
    if (isSourceFolder(path)) {
        // An archive's folders are listed by their source, in entries of both kinds.
        platform::FolderListing inside = m_source->list(path, m_showHidden);
        read.ok = inside.ok;
        read.error = inside.error;
        read.ignoresLetterCase = inside.ignoresLetterCase;
        for (platform::FolderEntry& entry : inside.entries)
            (entry.isFolder ? read.folders : read.files).push_back(std::move(entry.name));
    } else {
        read = platform::listFolderSplit(path, m_showHidden);
    }
    if (!read.ok) {
        if (error)
            *error = read.error;
        return false;
    }
    listing.files = std::move(read.files);
    listing.folders = std::move(read.folders);
    listing.shownFiles = sortNames(listing.files);
    sortNames(listing.folders);
    return true;
}

// setFiles starts the selection empty, so the caller picks the current row and selection again.
void FolderBrowser::show(const QString& folder, Listing listing) {
    m_openFolder = folder;
    m_follower.setFolder(folder);
    m_folders.setFolder(folder, std::move(listing.folders));
    m_files.setFiles(std::move(listing.files), std::move(listing.shownFiles), m_mask);
    m_current = -1;
}

// Tries the given path, then the home folder, then "/". If none can be read, nothing is shown and
// no signal is sent. Unlike goToFolder, it records no history.
void FolderBrowser::openInitial(const QString& path) {
    for (const QString& candidate : {resolve(path), QDir::homePath(), QStringLiteral("/")}) {
        Listing listing;
        if (!readFolder(candidate, listing, nullptr))
            continue;
        show(candidate, std::move(listing));
        if (m_files.count() > 0) {
            m_files.setSelected(0, true);
            m_current = 0;
        }
        emit folderShown(candidate);
        emit currentChanged();
        return;
    }
}

// On success, the first row becomes selected and current. The new folder goes into history before
// the signals are sent.
bool FolderBrowser::goToFolder(const QString& path, QString* error) {
    const QString folder = resolve(path);
    Listing listing;
    if (!readFolder(folder, listing, error))
        return false;
    show(folder, std::move(listing));
    m_history.record(folder);
    emit historyChanged();
    if (m_files.count() > 0) {
        m_files.setSelected(0, true);
        m_current = 0;
    }
    emit folderShown(folder);
    emit folderChanged(folder);
    emit currentChanged();
    return true;
}

// Does nothing when no folder is open or the open folder is already "/".
bool FolderBrowser::goUp(QString* error) {
    if (m_openFolder.isEmpty() || m_openFolder == QLatin1String("/"))
        return false;
    return goToFolder(platform::folderPart(m_openFolder), error);
}

bool FolderBrowser::goToRoot(QString* error) {
    if (m_openFolder == QLatin1String("/"))
        return false;
    return goToFolder(QStringLiteral("/"), error);
}

// m_navigating is true only while f runs.
bool FolderBrowser::navigate(const std::function<bool()>& f) {
    m_navigating = true;
    const bool done = f();
    m_navigating = false;
    return done;
}

// After a successful jump, hideAfter drops the entries after the chosen one.
bool FolderBrowser::jumpToHistory(int item, QString* error) {
    if (item < 0 || item >= FolderHistory::kSize || !m_history.isVisible(item))
        return false;
    return navigate([&] {
        if (!goToFolder(m_history.caption(item), error))
            return false;
        m_history.hideAfter(item);
        emit historyChanged();
        return true;
    });
}

bool FolderBrowser::goBack(QString* error) {
    const std::optional<int> target = m_history.backTarget(m_openFolder);
    return target && jumpToHistory(*target, error);
}

// Rereads the open folder, or the nearest readable folder above it. The selection is cleared, and
// only the row holding the previous current name is selected again. History and folder signals are
// sent only when the folder moved up.
void FolderBrowser::refresh() {
    if (m_openFolder.isEmpty())
        return;
    const QString current = currentName();
    QString folder = m_openFolder;
    Listing listing;
    while (!readFolder(folder, listing, nullptr)) {
        if (folder == QLatin1String("/"))
            return;
        folder = platform::folderPart(folder);
    }
    const bool moved = folder != m_openFolder;
    show(folder, std::move(listing));
    if (moved) {
        m_history.record(folder);
        emit historyChanged();
        emit folderShown(folder);
        emit folderChanged(folder);
    }
    m_isSelectItem = true;
    for (int row = 0; !current.isEmpty() && row < m_files.count(); ++row) {
        if (m_files.name(row) == current) {
            m_files.setSelected(row, true);
            m_current = row;
        }
    }
    m_isSelectItem = false;
    emit currentChanged();
}

// A request made while a background read is running is remembered once in m_followAgain and
// replayed from followingDone.
void FolderBrowser::followDisk() {
    if (m_followReading) {
        m_followAgain = true;
        return;
    }
    if (m_openFolder.isEmpty() || isSourceFolder(m_openFolder)) {
        // A source's places are few and small, and a source is used from this thread only.
        followDiskNow();
        followingDone();
        return;
    }
    m_followReading = true;
    auto read = std::make_shared<FollowedRead>();
    read->openFolder = m_openFolder;
    read->showHidden = m_showHidden;
    read->namesBefore = m_files.contents().names;
    // The task keeps read alive through its shared pointer. The result is queued back to this
    // object's thread, because the models are changed only there.
    m_background.start([this, read] {
        read->run();
        QMetaObject::invokeMethod(
            this, [this, read] { applyFollowedRead(read); }, Qt::QueuedConnection);
    });
}

// While the follower holds updates back, the same read is tried again after kHeldRetryMs.
// m_followReading stays true meanwhile, so new requests keep merging.
void FolderBrowser::applyFollowedRead(const std::shared_ptr<FollowedRead>& read) {
    if (m_follower.held && m_follower.held()) {
        QTimer::singleShot(DiskFollower::kHeldRetryMs, this, [this, read] { applyFollowedRead(read); });
        return;
    }
    m_followReading = false;
    // Another folder or another read of it was shown meanwhile: this read is out of date.
    if (!read->ok || read->openFolder != m_openFolder || read->namesBefore != m_files.contents().names) {
        followingDone();
        return;
    }
    // The open folder is gone and the read climbed higher. A full refresh moves to that folder and
    // records it.
    if (read->folder != m_openFolder) {
        emit aboutToFollowDisk();
        refresh();
        emit diskFollowed(int(m_files.allNames().size()) + m_folders.count());
        followingDone();
        return;
    }
    const int entries = int(read->files.names->size() + read->folders.size());
    const QString current = currentName();
    // Rows are saved as name indexes, because setContents replaces the rows.
    const int currentBefore = m_current >= 0 ? m_files.nameIndex(m_current) : -1;
    std::vector<int> selectedBefore;
    for (int row : m_files.selectedRows())
        selectedBefore.push_back(m_files.nameIndex(row));
    emit aboutToFollowDisk();
    m_folders.setFolder(m_openFolder, std::move(read->folders));
    FileListContents before = m_files.setContents(std::move(read->files), m_mask);
    const std::vector<int>& indexNow = read->indexNow;
    if (!selectedBefore.empty()) {
        std::vector<char> selected(size_t(m_files.count()), 0);
        // Each old name index goes through indexNow to its new index, and then to its row. A name
        // that is gone, or hidden by the mask, stays unselected.
        for (int name : selectedBefore) {
            if (const int now = indexNow[size_t(name)]; now >= 0)
                if (const int row = m_files.rowOfNameIndex(now); row >= 0)
                    selected[size_t(row)] = 1;
        }
        changeSelection([&](int row, bool) { return selected[size_t(row)] != 0; });
    }
    m_current = currentBefore >= 0 && indexNow[size_t(currentBefore)] >= 0
                    ? m_files.rowOfNameIndex(indexNow[size_t(currentBefore)])
                    : -1;
    // A million names take a while to free.
    read->namesBefore.reset();
    // The old contents and the index map are freed on the pool thread, after any read already
    // queued there.
    auto* freeing = new Freeing;
    freeing->contents = std::move(before);
    freeing->indexes = std::move(read->indexNow);
    m_background.start(freeing);
    emit diskFollowed(entries);
    // currentChanged is sent only when the current name changed. Keeping the same file at another
    // row sends nothing.
    if (currentName() != current)
        emit currentChanged();
    followingDone();
}

// Tells the follower the read is over, then runs at most one reread that was asked for meanwhile.
void FolderBrowser::followingDone() {
    m_follower.readFinished();
    if (std::exchange(m_followAgain, false))
        followDisk();
}

// The synchronous form, used for archive sources. The selection is carried over by stored name,
// since no name indexes were worked out.
void FolderBrowser::followDiskNow() {
    if (m_openFolder.isEmpty())
        return;
    const QString current = currentName();
    const std::vector<int> selectedRows = m_files.selectedRows();
    QSet<QString> selected;
    for (int row : selectedRows)
        selected.insert(m_files.name(row));
    QString folder = m_openFolder;
    Listing listing;
    while (!readFolder(folder, listing, nullptr)) {
        if (folder == QLatin1String("/"))
            return;
        folder = platform::folderPart(folder);
    }
    const int entries = int(listing.files.size() + listing.folders.size());
    emit aboutToFollowDisk();
    // The folder moved up. refresh() does the move and resets the selection. aboutToFollowDisk has
    // already been sent by this point.
    if (folder != m_openFolder) {
        refresh();
        emit diskFollowed(entries);
        return;
    }
    show(folder, std::move(listing));
    if (!selected.isEmpty())
        changeSelection([&](int row, bool) { return selected.contains(m_files.name(row)); });
    for (int row = 0; !current.isEmpty() && row < m_files.count(); ++row) {
        if (m_files.name(row) == current) {
            m_current = row;
            break;
        }
    }
    emit diskFollowed(entries);
    if (currentName() != current)
        emit currentChanged();
}

// A relative path is taken from the process's current folder. The file's existence is checked
// ignoring case, so the final selection matches names ignoring case too. When nothing is found, an
// error is written to the file-operation log.
bool FolderBrowser::locateFile(const QString& path) {
    const QString absolute = QDir::cleanPath(
        path.startsWith(QLatin1Char('/')) ? path : platform::currentFolder() + QLatin1Char('/') + path);
    if (path.isEmpty() || !platform::fileExistsIgnoringCase(absolute)) {
        m_log.write(QStringLiteral("错误 没有找到要打开的文件."), core::LogKind::FileOperation);
        return false;
    }
    if (!goToFolder(platform::folderPart(absolute)))
        return false;
    selectNamesIgnoringCase(platform::lastComponent(absolute));
    return true;
}

void FolderBrowser::applyMask(const FileMask& mask) {
    m_mask = mask;
    m_files.setMask(m_mask);
    m_current = -1;
    emit currentChanged();
}

void FolderBrowser::setPattern(const QString& pattern) {
    m_pattern = pattern;
    applyMask(FileMask(pattern));
}

// The pattern text joins the names with ";" for display. The mask itself uses exactNames, so a
// name holding ";" or "*" stays one name.
void FolderBrowser::showOnlySelected() {
    QStringList names;
    for (int row : m_files.selectedRows())
        names.append(m_files.name(row));
    m_pattern = names.join(QLatin1Char(';'));
    applyMask(FileMask::exactNames(names));
}

// A row out of range becomes -1. Nothing is sent when the current row does not change.
void FolderBrowser::setCurrentRow(int row) {
    const int current = row >= 0 && row < m_files.count() ? row : -1;
    if (current == m_current)
        return;
    m_current = current;
    emit currentChanged();
}

QString FolderBrowser::currentName() const {
    return m_current >= 0 ? m_files.name(m_current) : QString();
}

QString FolderBrowser::pathOf(int row) const {
    return platform::joinPath(m_openFolder, m_files.name(row));
}

QString FolderBrowser::currentFilePath() const {
    return m_current >= 0 ? pathOf(m_current) : QString();
}

// m_isSelectItem is true only while the selection is rewritten.
template <typename Decide> void FolderBrowser::changeSelection(Decide decide) {
    m_isSelectItem = true;
    m_files.setSelection(decide);
    m_isSelectItem = false;
}

void FolderBrowser::selectAll() {
    changeSelection([](int, bool) { return true; });
}

void FolderBrowser::selectNone() {
    changeSelection([](int, bool) { return false; });
}

void FolderBrowser::invertSelection() {
    changeSelection([](int, bool selected) { return !selected; });
}

// Adds every row with the current row's extension and keeps the rows already selected.
void FolderBrowser::selectSameExtension() {
    if (m_current < 0)
        return;
    const int extension = m_files.extensionIndex(m_current);
    changeSelection(
        [&](int row, bool selected) { return selected || m_files.extensionIndex(row) == extension; });
}

void FolderBrowser::deselectSameExtension() {
    if (m_current < 0)
        return;
    const int extension = m_files.extensionIndex(m_current);
    changeSelection([&](int row, bool) { return m_files.extensionIndex(row) != extension; });
}

// "*.*" and "*" set every row's flag. Otherwise "*." is stripped, so "*.txt;*.doc" becomes
// "txt;doc". Each distinct extension is then decided once. Rows with a listed extension get
// select, and all others keep their flag.
void FolderBrowser::selectTypes(const QString& mask, bool select) {
    if (mask.isEmpty())
        return;
    if (mask == QLatin1String("*.*") || mask == QLatin1String("*")) {
        changeSelection([select](int, bool) { return select; });
        return;
    }
    const QString extensions = QString(mask).remove(QStringLiteral("*."));
    std::vector<char> listed;
    for (const QString& extension : m_files.extensions())
        listed.push_back(platform::extensionInList(extension, extensions));
    changeSelection([&](int row, bool selected) {
        return listed[size_t(m_files.extensionIndex(row))] ? select : selected;
    });
}

// A row matches by its stored or its shown name, ignoring case. The selection becomes exactly the
// matching rows, and the last match becomes current.
int FolderBrowser::selectNamesIgnoringCase(const QString& name) {
    int matches = 0;
    int lastMatch = -1;
    changeSelection([&](int row, bool) {
        const bool match = m_files.name(row).compare(name, Qt::CaseInsensitive) == 0 ||
                           m_files.shownName(row).compare(name, Qt::CaseInsensitive) == 0;
        if (match) {
            ++matches;
            lastMatch = row;
        }
        return match;
    });
    if (lastMatch >= 0)
        setCurrentRow(lastMatch);
    return matches;
}

// The selection becomes the rows named in names. The first row named current becomes the current
// row.
void FolderBrowser::selectNames(const QStringList& names, const QString& current) {
    const auto named = [&](int row, const QString& name) {
        return m_files.name(row).compare(name, Qt::CaseInsensitive) == 0 ||
               m_files.shownName(row).compare(name, Qt::CaseInsensitive) == 0;
    };
    int currentRow = -1;
    changeSelection([&](int row, bool) {
        if (currentRow < 0 && named(row, current))
            currentRow = row;
        return std::any_of(names.cbegin(), names.cend(),
                           [&](const QString& name) { return named(row, name); });
    });
    if (currentRow >= 0)
        setCurrentRow(currentRow);
}

// An empty list changes nothing and sends no signal.
void FolderBrowser::recordInHistory(const QStringList& folders) {
    if (folders.isEmpty())
        return;
    for (const QString& folder : folders)
        m_history.record(folder);
    emit historyChanged();
}

// With fewer than two selected rows, only the current row's shown name is given. With more, each
// kept selected name is followed by "\r\n". existingOnly checks each file on disk.
QString FolderBrowser::fileNamesText(bool existingOnly) const {
    const std::vector<int> rows = m_files.selectedRows();
    const auto keep = [&](int row) { return !existingOnly || platform::fileExistsIgnoringCase(pathOf(row)); };
    if (rows.size() < 2)
        return m_current >= 0 && keep(m_current) ? m_files.shownName(m_current) : QString();
    QString text;
    for (int row : rows)
        if (keep(row))
            text += m_files.shownName(row) + QStringLiteral("\r\n");
    return text;
}

// Same choice of rows as fileNamesText, but gives full paths in their readable forms.
QString FolderBrowser::filePathsText(bool existingOnly) const {
    const std::vector<int> rows = m_files.selectedRows();
    const auto keep = [&](int row) { return !existingOnly || platform::fileExistsIgnoringCase(pathOf(row)); };
    if (rows.size() < 2)
        return m_current >= 0 && keep(m_current) ? common::shownText(currentFilePath()) : QString();
    QString text;
    for (int row : rows)
        if (keep(row))
            text += common::shownText(pathOf(row)) + QStringLiteral("\r\n");
    return text;
}

} // namespace pw::browser
