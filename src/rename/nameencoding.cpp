#include "nameencoding.h"

#include "common/filenames.h"
#include "core/platform/filesystem.h"
#include "core/platform/folderlisting.h"
#include "renamebatch.h"

#include <QStringDecoder>

#include <algorithm>
#include <sys/stat.h>

namespace pw::rename {

namespace {

// Characters a decoder yields for bytes it maps to no real character: the private use area
// (U+E000..U+F8FF and planes 15 and 16) and the C1 controls.
bool holdsStandIns(QStringView text) {
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= 0xE000 && u <= 0xF8FF) || (u >= 0xDB80 && u <= 0xDBFF) || (u >= 0x80 && u <= 0x9F))
            return true;
    }
    return false;
}

QString decodeAs(const char* codec, const QString& name) {
    if (!common::holdsRawBytes(name))
        return {};
    // A fresh decoder for each name: a reset one still reports the errors of the last name.
    QStringDecoder decoder(codec, QStringDecoder::Flag::Stateless);
    if (!decoder.isValid())
        return {};
    QString decoded = decoder.decode(common::bytesFromName(name));
    if (decoder.hasError() || decoded.contains(QChar::ReplacementCharacter) || holdsStandIns(decoded))
        return {};
    return decoded;
}

bool isLink(const QString& path) {
    struct stat st {};
    return ::lstat(common::bytesFromName(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

void sortByName(std::vector<platform::FolderEntry>& entries) {
    std::sort(entries.begin(), entries.end(),
              [](const platform::FolderEntry& a, const platform::FolderEntry& b) { return a.name < b.name; });
}

// Lists the folder into the set and returns its entries.
std::vector<platform::FolderEntry> readFolder(const QString& folder, EntrySet& set) {
    platform::FolderListing listing = platform::listFolder(folder, true);
    QSet<QString>& names = set.namesIn[folder];
    names.reserve(qsizetype(listing.entries.size()));
    if (listing.ignoresLetterCase)
        set.ignoringCase.insert(folder);
    for (const platform::FolderEntry& entry : listing.entries)
        names.insert(listing.ignoresLetterCase ? entry.name.toCaseFolded() : entry.name);
    return std::move(listing.entries);
}

void walk(const QString& folder, std::vector<platform::FolderEntry> entries, int depth, bool includeFiles,
          EntrySet& set) {
    sortByName(entries);
    for (const platform::FolderEntry& entry : entries) {
        if (!entry.isFolder) {
            if (includeFiles)
                set.entries.push_back({folder, entry.name, false, depth});
            continue;
        }
        set.entries.push_back({folder, entry.name, true, depth});
        const QString path = platform::joinPath(folder, entry.name);
        if (!isLink(path))
            walk(path, readFolder(path, set), depth + 1, true, set);
    }
}

QString nameKey(const QString& name, bool ignoreCase) {
    return ignoreCase ? name.toCaseFolded() : name;
}

} // namespace

const char* codecName(NameEncoding encoding) {
    switch (encoding) {
    case NameEncoding::Gb18030:
        return "GB18030";
    case NameEncoding::Big5:
        return "Big5";
    case NameEncoding::ShiftJis:
        return "Shift_JIS";
    }
    return "GB18030";
}

QString encodingCaption(NameEncoding encoding) {
    switch (encoding) {
    case NameEncoding::Gb18030:
        return QStringLiteral("GBK/GB18030");
    case NameEncoding::Big5:
        return QStringLiteral("Big5");
    case NameEncoding::ShiftJis:
        return QStringLiteral("Shift_JIS");
    }
    return {};
}

QString convertedName(const QString& name, NameEncoding encoding) {
    return decodeAs(codecName(encoding), name);
}

EntrySet gatherEntries(const QString& folder, const QStringList& names, bool subFolders) {
    EntrySet set;
    std::vector<platform::FolderEntry> top = readFolder(folder, set);
    QHash<QString, bool> folderFlag; // name -> is a folder
    folderFlag.reserve(qsizetype(top.size()));
    for (const platform::FolderEntry& entry : top)
        folderFlag.insert(entry.name, entry.isFolder);
    QSet<QString> added;
    for (const QString& name : names) {
        const auto it = folderFlag.constFind(name);
        if (it == folderFlag.cend() || added.contains(name) || (subFolders && it.value()))
            continue; // gone, named twice, or a folder that the walk brings
        added.insert(name);
        set.entries.push_back({folder, name, it.value(), 0});
    }
    if (subFolders)
        walk(folder, std::move(top), 0, false, set);
    return set;
}

std::vector<NameConversion> planConversion(const EntrySet& set, NameEncoding encoding) {
    std::vector<NameConversion> rows(set.entries.size());
    // folder + NUL + name key -> the first row that wants that name; neither can hold a NUL.
    QHash<QString, int> firstWithName;
    for (size_t i = 0; i < rows.size(); ++i) {
        NameConversion& row = rows[i];
        row.entry = set.entries[i];
        if (!common::holdsRawBytes(row.entry.name)) {
            row.shownName = row.entry.name;
            row.state = ConversionState::AlreadyUtf8;
            continue;
        }
        row.newName = decodeAs(codecName(encoding), row.entry.name);
        const QString& name = row.newName;
        // A clean GB18030 reading is also how the name is shown: no need to decode it twice.
        row.shownName =
            encoding == NameEncoding::Gb18030 && !name.isEmpty() ? name : common::shownText(row.entry.name);
        if (name.isEmpty()) {
            row.state = ConversionState::Undecodable;
            continue;
        }
        if (name.contains(QLatin1Char('/')) || name.contains(QChar(0)) || name == QLatin1String(".") ||
            name == QLatin1String("..")) {
            row.state = ConversionState::BadName;
            continue;
        }
        if (name.toUtf8().size() > kMaxNameBytes) {
            row.state = ConversionState::TooLong;
            continue;
        }
        const bool ignoreCase = set.ignoringCase.contains(row.entry.folder);
        const QString key = nameKey(name, ignoreCase);
        const auto names = set.namesIn.constFind(row.entry.folder);
        if (names != set.namesIn.cend() && names->contains(key)) {
            row.state = ConversionState::ExistingEntry;
            continue;
        }
        row.state = ConversionState::Converts;
        const QString slot = row.entry.folder + QChar(0) + key;
        const auto first = firstWithName.constFind(slot);
        if (first == firstWithName.cend()) {
            firstWithName.insert(slot, int(i));
            continue;
        }
        // Neither gets the name: whichever went first would leave the other a clash.
        row.state = ConversionState::SameAsOtherRow;
        row.otherRow = first.value();
        NameConversion& other = rows[size_t(first.value())];
        if (other.state == ConversionState::Converts) {
            other.state = ConversionState::SameAsOtherRow;
            other.otherRow = int(i);
        }
    }
    return rows;
}

QString stateText(const NameConversion& row, NameEncoding encoding) {
    switch (row.state) {
    case ConversionState::Converts:
        return QStringLiteral("将转换");
    case ConversionState::AlreadyUtf8:
        return QStringLiteral("已是 UTF-8 名称,不变");
    case ConversionState::Undecodable:
        return QStringLiteral("不能按 %1 解码").arg(encodingCaption(encoding));
    case ConversionState::TooLong:
        return QStringLiteral("新名称超过 %1 字节").arg(kMaxNameBytes);
    case ConversionState::BadName:
        return QStringLiteral("新名称含有文件名不能使用的字符");
    case ConversionState::ExistingEntry:
        return QStringLiteral("已有同名的文件");
    case ConversionState::SameAsOtherRow:
        return QStringLiteral("与第 %1 行的新名称相同").arg(row.otherRow + 1);
    }
    return {};
}

ConversionRun runConversion(platform::FileSystem& fs, const std::vector<NameConversion>& rows,
                            const std::function<void(int row)>& onRow) {
    std::vector<int> order;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].state == ConversionState::Converts)
            order.push_back(int(i));
    }
    // The deepest first: a folder is renamed after everything in it, so every path of the
    // list still leads to its entry when its turn comes.
    std::stable_sort(order.begin(), order.end(), [&rows](int a, int b) {
        return rows[size_t(a)].entry.depth > rows[size_t(b)].entry.depth;
    });
    ConversionRun run;
    for (int i : order) {
        const NameConversion& row = rows[size_t(i)];
        if (onRow)
            onRow(i);
        const platform::OpResult r = fs.renameNoReplace(platform::joinPath(row.entry.folder, row.entry.name),
                                                        platform::joinPath(row.entry.folder, row.newName));
        if (r) {
            run.done.push_back({row.entry.folder, row.entry.name, row.newName});
            run.renamedRows.insert(i, row.newName);
        } else {
            run.failures.insert(i, r.error);
        }
    }
    return run;
}

QString pathAfter(QString path, const std::vector<RenameStep>& steps) {
    for (const RenameStep& step : steps) {
        const QString from = platform::joinPath(step.folder, step.before);
        if (path == from)
            path = platform::joinPath(step.folder, step.after);
        else if (path.startsWith(from) && path.size() > from.size() &&
                 path.at(from.size()) == QLatin1Char('/'))
            path = platform::joinPath(step.folder, step.after) + path.mid(from.size());
    }
    return path;
}

std::vector<UndoFailure> undoConversion(platform::FileSystem& fs, std::vector<RenameStep>& record) {
    std::vector<UndoFailure> failures; // newest first
    // Folders that keep their new names: what lies inside them is reached under those names.
    std::vector<RenameStep> stuck; // oldest first
    for (auto it = record.rbegin(); it != record.rend(); ++it) {
        const QString folder = pathAfter(it->folder, stuck);
        const platform::OpResult r =
            fs.renameNoReplace(platform::joinPath(folder, it->after), platform::joinPath(folder, it->before));
        if (!r) {
            failures.push_back({*it, r.error});
            stuck.insert(stuck.begin(), *it);
        }
    }
    std::reverse(failures.begin(), failures.end());
    record.clear();
    for (const UndoFailure& failure : failures)
        record.push_back(failure.step);
    return failures;
}

} // namespace pw::rename
