#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <vector>

namespace pw::platform {
class FileSystem;
}
namespace pw::history {
class CommandRecord;
}

namespace pw::rename {

// Why a previewed row would not get its new name.
enum class NameProblem {
    None,
    Empty,          // the new name is empty
    BadCharacter,   // holds "/" or NUL, or is "." or ".."
    TooLong,        // more bytes than a file name may hold
    SameAsOtherRow, // another row previews the same new name
    ExistingFile,   // a file that stays where it is already has the name
};

struct PreviewMark {
    NameProblem problem = NameProblem::None;
    int otherRow = -1; // the row it clashes with, when it is one of the batch
};

// The longest file name in bytes of the platform's file name encoding.
constexpr int kMaxNameBytes = 255;

// The problem of a new name on its own, before any file is asked.
NameProblem nameProblem(const QString& newName);

// Marks, before anything is renamed, the rows that would fail. existingNames are the names
// present in the folder; a name held by a row that is itself renamed away does not count.
// In a folder that ignores letter case, names are compared that way, and existingNames
// must hold the names case-folded.
std::vector<PreviewMark> checkNewNames(const QStringList& currentNames, const QStringList& newNames,
                                       const QSet<QString>& existingNames, bool ignoreLetterCase = false);

class NameExpander;

struct Preview {
    QStringList newNames;
    std::vector<PreviewMark> marks;
};

// What the list shows after every change of the rules: each row's new name and its mark,
// checked against the folder as it is now. A large batch has the folder read on a second
// thread while its names are made.
Preview previewRenames(const NameExpander& expander, const QString& folder, const QStringList& currentNames);

// The text a mark is explained with in the list.
QString markText(const PreviewMark& mark);

struct Move {
    QString from; // names inside the folder
    QString to;
};

struct MoveOutcome {
    bool ok = false;
    QString nameNow; // where the file is after the batch: `to`, `from`, or a parked name
    QString error;
};

struct BatchResult {
    std::vector<MoveOutcome> outcomes; // one per move, in the order given
    std::vector<int> completed;        // indexes of the moves that arrived, in the order they did
    bool cancelled = false;            // the moves after the cancel were not tried
};

// A name that keeps the file's old name inside it, for a file parked during a batch.
QString parkingName(const QString& name, int attempt);

// Renames a batch of files inside one folder, never replacing a file. Moves are tried in
// the order given; when two want the same free name, the earlier one gets it. A move whose
// target is still held by a file of the batch that has yet to move away is first parked
// under a temporary name beside it and finished after the others, so chains ("1→2, 2→3")
// and cycles (swaps) arrive whatever the order. Whatever fails, every file keeps its old
// name, gets its new one, or (only when even the way back fails) keeps a parking name that
// holds its old name. A cancel stops the batch before its next move; the files parked so far
// are still finished or put back, so none keeps a parking name it need not.
BatchResult runRenames(platform::FileSystem& fileSystem, const QString& folder,
                       const std::vector<Move>& moves, const std::function<void(int index)>& onMove = {},
                       const std::atomic_bool* cancel = nullptr, history::CommandRecord* record = nullptr);

// The lines a message lists ("old -> new" pairs, failures): a thousand would make a box no
// screen can hold, so the first twenty are named and the rest counted.
QString listedLines(const QStringList& lines);

} // namespace pw::rename
