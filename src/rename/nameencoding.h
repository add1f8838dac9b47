#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace pw::platform {
class FileSystem;
}

// Converting names that older systems wrote in GBK, Big5 or Shift_JIS bytes into the UTF-8
// names this desktop uses. Nothing is ever replaced: a name that would clash, grow too long
// or not decode is shown and left as it is.
namespace pw::rename {

enum class NameEncoding { Gb18030, Big5, ShiftJis };

// The codec name the decoder knows the encoding by, and the caption the user chooses it by.
const char* codecName(NameEncoding encoding);
QString encodingCaption(NameEncoding encoding);

// The new name that the bytes of `name` give in the encoding: empty when the name is already
// UTF-8, or when a byte does not decode cleanly: an unmapped byte, or a private use character
// or C1 control, which no real name holds and which a wrong encoding readily produces.
QString convertedName(const QString& name, NameEncoding encoding);

struct EncodingEntry {
    QString folder; // the folder that holds the entry
    QString name;
    bool isFolder = false;
    int depth = 0; // 0 in the folder the conversion started from
};

// The entries a conversion looks at, and every name present in their folders.
struct EntrySet {
    std::vector<EncodingEntry> entries;
    // Per folder, the names it holds; case-folded for the folders in ignoringCase.
    QHash<QString, QSet<QString>> namesIn;
    QSet<QString> ignoringCase;
};

// The named entries of `folder` (names it no longer holds are left out) and, with subFolders,
// every folder below it with all it holds. A link to a folder is an entry of its own, never
// entered, so a walk cannot loop or leave the tree.
EntrySet gatherEntries(const QString& folder, const QStringList& names, bool subFolders);

enum class ConversionState {
    Converts,
    AlreadyUtf8,    // the name is valid UTF-8 and stays as it is
    Undecodable,    // the bytes are not a clean name in the chosen encoding
    TooLong,        // the new name takes more bytes than a name may hold
    BadName,        // the new name is one no file can bear
    ExistingEntry,  // an entry of the folder already has the new name
    SameAsOtherRow, // another entry of the same folder would get the same new name
};

struct NameConversion {
    EncodingEntry entry;
    QString shownName; // the current name as the program shows it
    QString newName;   // empty where the bytes do not decode
    ConversionState state = ConversionState::AlreadyUtf8;
    int otherRow = -1; // the row it shares its new name with
};

// Every entry with its new name and state, in the order of the set.
std::vector<NameConversion> planConversion(const EntrySet& set, NameEncoding encoding);

// The state as the list explains it.
QString stateText(const NameConversion& row, NameEncoding encoding);

// One rename that happened: the folder as it was named at that moment.
struct RenameStep {
    QString folder;
    QString before;
    QString after;
};

struct ConversionRun {
    std::vector<RenameStep> done;    // in the order they happened
    QHash<int, QString> failures;    // row -> the system's reason
    QHash<int, QString> renamedRows; // row -> its new name
};

// Renames every row that converts, entries inside a folder before the folder itself, never
// replacing a file. A rename that fails is skipped and the rest go on, so every entry ends
// under its old name or its new one. onRow is told the row in hand.
ConversionRun runConversion(platform::FileSystem& fileSystem, const std::vector<NameConversion>& rows,
                            const std::function<void(int row)>& onRow = {});

// The path after the folder renames of the steps, which ran in the order given.
QString pathAfter(QString path, const std::vector<RenameStep>& steps);

struct UndoFailure {
    RenameStep step;
    QString error;
};

// Renames back, newest first, never replacing a file. Steps that could not be undone stay in
// the record (in their order) and are returned with the reasons; the others leave it. The
// entries of a folder that could not be renamed back still get their old names inside it.
std::vector<UndoFailure> undoConversion(platform::FileSystem& fileSystem, std::vector<RenameStep>& record);

} // namespace pw::rename
