#include "renamebatch.h"

#include "core/jobs/cancelflag.h"
#include "core/platform/filesystem.h"
#include "core/platform/folderlisting.h"
#include "history/undohistory.h"
#include "renamerules.h"

#include "common/filenames.h"

#include <QHash>
#include <QObject>

#include <cerrno>
#include <future>

namespace pw::rename {

NameProblem nameProblem(const QString& newName) {
    if (newName.isEmpty())
        return NameProblem::Empty;
    if (newName.contains(QLatin1Char('/')) || newName.contains(QChar(0)) || newName == QLatin1String(".") ||
        newName == QLatin1String(".."))
        return NameProblem::BadCharacter;
    // A name takes at most three bytes for each UTF-16 unit, so most names need no encoding.
    if (newName.size() * 3 > kMaxNameBytes && common::bytesFromName(newName).size() > kMaxNameBytes)
        return NameProblem::TooLong;
    return NameProblem::None;
}

namespace {

// Names looked up by many rows at once. Each slot keeps the name's full hash beside its index,
// so a lookup that finds nothing reads no name at all: with a hundred thousand rows the names
// lie all over memory, and reading one per probe made the preview slow down as it grew.
class NameIndex {
public:
    explicit NameIndex(qsizetype count) {
        size_t size = 16;
        while (size < size_t(count) * 2)
            size *= 2;
        m_slots.assign(size, Slot{0, -1});
        m_mask = size - 1;
    }
    // The index kept for a name of this hash that same(index) accepts, or -1.
    template <typename Same> int find(size_t hash, Same&& same) const {
        for (size_t at = hash & m_mask;; at = (at + 1) & m_mask) {
            const Slot& slot = m_slots[at];
            if (slot.index < 0)
                return -1;
            if (slot.hash == hash && same(slot.index))
                return slot.index;
        }
    }
    // Keeps the first index given for a name; returns the one kept.
    template <typename Same> int insert(size_t hash, int index, Same&& same) {
        for (size_t at = hash & m_mask;; at = (at + 1) & m_mask) {
            Slot& slot = m_slots[at];
            if (slot.index < 0) {
                slot = {hash, index};
                return index;
            }
            if (slot.hash == hash && same(slot.index))
                return slot.index;
        }
    }

private:
    struct Slot {
        size_t hash;
        int index;
    };
    std::vector<Slot> m_slots;
    size_t m_mask = 0;
};

size_t nameHash(const QString& name) {
    return qHash(QStringView(name), 0);
}

// The names as compared: themselves, or case-folded where the folder ignores letter case.
QStringList comparedForms(const QStringList& names, bool ignoreLetterCase) {
    if (!ignoreLetterCase)
        return names;
    QStringList folded;
    folded.reserve(names.size());
    for (const QString& name : names)
        folded.append(name.toCaseFolded());
    return folded;
}

std::vector<PreviewMark> markNewNames(const QStringList& currentNames, const QStringList& newNames,
                                      const std::vector<QString>& existingNames, bool ignoreLetterCase) {
    const qsizetype count = newNames.size();
    std::vector<PreviewMark> marks(static_cast<size_t>(count));
    const QStringList current = comparedForms(currentNames, ignoreLetterCase);
    const QStringList next = comparedForms(newNames, ignoreLetterCase);
    std::vector<size_t> nextHash(static_cast<size_t>(count));
    for (qsizetype i = 0; i < count; ++i)
        nextHash[size_t(i)] = nameHash(next.at(i));

    NameIndex holder(current.size()); // current name -> row
    for (qsizetype i = current.size() - 1; i >= 0; --i) {
        // The last row of a name wins, as a table filled top to bottom would have it.
        holder.insert(nameHash(current.at(i)), int(i),
                      [&](int row) { return current.at(row) == current.at(i); });
    }
    NameIndex firstWithName(count);
    for (qsizetype i = 0; i < count; ++i) {
        const QString& name = newNames.at(i);
        marks[size_t(i)].problem = nameProblem(name);
        if (marks[size_t(i)].problem != NameProblem::None)
            continue;
        const int first = firstWithName.insert(nextHash[size_t(i)], int(i),
                                               [&](int row) { return next.at(row) == next.at(i); });
        if (first != int(i)) {
            marks[size_t(i)] = {NameProblem::SameAsOtherRow, first};
            PreviewMark& firstMark = marks[size_t(first)];
            if (firstMark.problem == NameProblem::None || firstMark.problem == NameProblem::ExistingFile)
                firstMark = {NameProblem::SameAsOtherRow, int(i)};
        }
    }
    NameIndex existing(qsizetype(existingNames.size()));
    for (size_t e = 0; e < existingNames.size(); ++e)
        existing.insert(nameHash(existingNames[e]), int(e),
                        [&](int other) { return existingNames[size_t(other)] == existingNames[e]; });
    // A row keeps its place when its new name is its own (where case is ignored, one that
    // differs in case only is still its own).
    const auto keepsItsName = [&](qsizetype row) { return next.at(row) == current.at(row); };
    for (qsizetype i = 0; i < count; ++i) {
        PreviewMark& mark = marks[size_t(i)];
        if (mark.problem != NameProblem::None || i >= current.size() || keepsItsName(i))
            continue;
        const QString& nameKey = next.at(i);
        const size_t hash = nextHash[size_t(i)];
        const int other = holder.find(hash, [&](int row) { return current.at(row) == nameKey; });
        if (other >= 0) {
            // A row of the batch holds the name: fine if it moves away, not if it stays.
            const bool stays =
                other >= count || keepsItsName(other) || nameProblem(newNames.at(other)) != NameProblem::None;
            if (stays)
                mark = {NameProblem::ExistingFile, other};
        } else if (existing.find(hash, [&](int e) { return existingNames[size_t(e)] == nameKey; }) >= 0) {
            mark = {NameProblem::ExistingFile, -1};
        }
    }
    return marks;
}

} // namespace

std::vector<PreviewMark> checkNewNames(const QStringList& currentNames, const QStringList& newNames,
                                       const QSet<QString>& existingNames, bool ignoreLetterCase) {
    return markNewNames(currentNames, newNames,
                        std::vector<QString>(existingNames.begin(), existingNames.end()), ignoreLetterCase);
}

Preview previewRenames(const NameExpander& expander, const QString& folder, const QStringList& currentNames) {
    struct FolderNames {
        std::vector<QString> names; // case-folded where the folder ignores case
        bool ignoreLetterCase = false;
    };
    const auto readNames = [folder] {
        FolderNames result;
        platform::FolderListing listing = platform::listFolder(folder, true);
        result.ignoreLetterCase = listing.ignoresLetterCase;
        result.names.reserve(listing.entries.size());
        for (platform::FolderEntry& entry : listing.entries)
            result.names.push_back(result.ignoreLetterCase ? entry.name.toCaseFolded()
                                                           : std::move(entry.name));
        return result;
    };
    // Below this a thread costs more than the folder takes to read; where no thread can be
    // had, the folder is read when its names are needed.
    constexpr qsizetype kRowsWorthAThread = 2000;
    const std::launch when = currentNames.size() >= kRowsWorthAThread
                                 ? std::launch::async | std::launch::deferred
                                 : std::launch::deferred;
    // Parallel work inside one call (a preview), not a job of its own.
    std::future<FolderNames> folderNames = std::async(when, readNames);
    Preview preview;
    preview.newNames = expander.expandAll(folder, currentNames);
    const FolderNames existing = folderNames.get();
    preview.marks = markNewNames(currentNames, preview.newNames, existing.names, existing.ignoreLetterCase);
    return preview;
}

QString markText(const PreviewMark& mark) {
    switch (mark.problem) {
    case NameProblem::None:
        return QString();
    case NameProblem::Empty:
        return QStringLiteral("新名称为空");
    case NameProblem::BadCharacter:
        return QStringLiteral("新名称含有文件名不能使用的字符");
    case NameProblem::TooLong:
        return QStringLiteral("新名称太长");
    case NameProblem::SameAsOtherRow:
        return QStringLiteral("与第 %1 行的新名称相同").arg(mark.otherRow + 1);
    case NameProblem::ExistingFile:
        return mark.otherRow >= 0 ? QStringLiteral("与第 %1 行的文件重名").arg(mark.otherRow + 1)
                                  : QStringLiteral("已有同名的文件");
    }
    return QString();
}

QString parkingName(const QString& name, int attempt) {
    return name + QStringLiteral(".pwren~") + QString::number(attempt);
}

BatchResult runRenames(platform::FileSystem& fs, const QString& folder, const std::vector<Move>& moves,
                       const std::function<void(int index)>& onMove, const std::atomic_bool* cancel,
                       history::CommandRecord* record) {
    // Every rename, parking ones too, goes into the undo history in the order it happened:
    // undone newest first they take every file back, swaps and chains alike.
    const auto renameRecorded = [&fs, record](const QString& from, const QString& to) {
        return history::recordedRename(fs, record, from, to);
    };
    if (record && record->isActive()) {
        std::vector<history::CommandRecord::PlannedName> plan;
        plan.reserve(moves.size());
        for (const Move& move : moves)
            if (move.from != move.to)
                plan.push_back({history::StepKind::Rename, platform::joinPath(folder, move.from),
                                platform::joinPath(folder, move.to)});
        record->planNames(plan);
    }
    const int count = int(moves.size());
    BatchResult result;
    result.outcomes.resize(moves.size());
    std::vector<char> done(moves.size(), 0);
    // Which move's file sits at a name that it has not yet left.
    QHash<QString, int> waitingAt;
    waitingAt.reserve(count);
    for (int i = count - 1; i >= 0; --i)
        waitingAt.insert(moves[size_t(i)].from, i);

    const auto willLeave = [&](int other) {
        const Move& m = moves[size_t(other)];
        return !done[size_t(other)] && m.to != m.from && nameProblem(m.to) == NameProblem::None;
    };

    std::vector<int> parked;
    for (int i = 0; i < count; ++i) {
        const Move& move = moves[size_t(i)];
        MoveOutcome& out = result.outcomes[size_t(i)];
        out.nameNow = move.from;
        if (core::cancelRequested(cancel)) {
            result.cancelled = true;
            for (int rest = i; rest < count; ++rest)
                result.outcomes[size_t(rest)].nameNow = moves[size_t(rest)].from;
            break;
        }
        if (onMove)
            onMove(i);
        done[size_t(i)] = 1;
        if (nameProblem(move.to) != NameProblem::None) {
            out.error = markText({nameProblem(move.to), -1});
            continue;
        }
        const auto holder = waitingAt.constFind(move.to);
        if (move.to != move.from && holder != waitingAt.cend() && holder.value() != i &&
            willLeave(holder.value())) {
            // The name is still taken by a file of this batch that will move away later.
            bool ok = false;
            for (int attempt = 1; attempt <= 100 && !ok; ++attempt) {
                const QString park = parkingName(move.from, attempt);
                if (nameProblem(park) != NameProblem::None)
                    break;
                const QString parkPath = platform::joinPath(folder, park);
                if (fs.fileExists(parkPath) || fs.folderExists(parkPath))
                    continue;
                const platform::OpResult r = renameRecorded(platform::joinPath(folder, move.from), parkPath);
                if (r) {
                    ok = true;
                    out.nameNow = park;
                } else {
                    out.error = r.error;
                    break;
                }
            }
            if (ok) {
                waitingAt.remove(move.from);
                parked.push_back(i);
            } else if (out.error.isEmpty()) {
                out.error = QObject::tr("找不到可用的临时名称");
            }
            continue;
        }
        platform::OpResult r;
        if (move.to == move.from) {
            // Nothing to rename; the file must still be there to count as done.
            const QString path = platform::joinPath(folder, move.from);
            if (!fs.fileExists(path) && !fs.folderExists(path))
                r = platform::OpResult::failure(platform::systemErrorText(ENOENT));
        } else {
            r = renameRecorded(platform::joinPath(folder, move.from), platform::joinPath(folder, move.to));
        }
        if (r) {
            out.ok = true;
            out.nameNow = move.to;
            if (waitingAt.value(move.from, -1) == i)
                waitingAt.remove(move.from);
            result.completed.push_back(i);
        } else {
            out.error = r.error;
        }
    }
    for (int i : parked) {
        const Move& move = moves[size_t(i)];
        MoveOutcome& out = result.outcomes[size_t(i)];
        const platform::OpResult r =
            renameRecorded(platform::joinPath(folder, out.nameNow), platform::joinPath(folder, move.to));
        if (r) {
            out.ok = true;
            out.nameNow = move.to;
            result.completed.push_back(i);
            continue;
        }
        out.error = r.error;
        // Its old name is free again unless another file of the batch took it meanwhile.
        if (renameRecorded(platform::joinPath(folder, out.nameNow), platform::joinPath(folder, move.from)))
            out.nameNow = move.from;
    }
    return result;
}

QString listedLines(const QStringList& lines) {
    constexpr qsizetype kNamed = 20;
    const qsizetype named = lines.size() > kNamed + 1 ? kNamed : lines.size();
    QString text;
    for (qsizetype i = 0; i < named; ++i)
        text += lines.at(i) + QLatin1Char('\n');
    if (named < lines.size())
        text += QStringLiteral("等 %1 个文件\n").arg(lines.size());
    return text;
}

} // namespace pw::rename
