#pragma once

#include <QByteArrayView>
#include <QHash>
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

// Converting names that older systems wrote in GBK, Big5 or Shift_JIS bytes into the UTF-8
// names this desktop uses. Nothing is ever replaced: a name that would clash, grow too long
// or not decode is shown and left as it is.
namespace pw::rename {

enum class NameEncoding { Gb18030, Big5, ShiftJis, Latin1 };
inline constexpr NameEncoding kNameEncodings[] = {NameEncoding::Gb18030, NameEncoding::Big5,
                                                  NameEncoding::ShiftJis, NameEncoding::Latin1};

// The codec name the decoder knows the encoding by, the caption the user chooses it by, and
// the short name the list's texts use ("可能不是 GBK 编码").
const char* codecName(NameEncoding encoding);
QString encodingCaption(NameEncoding encoding);
QString encodingShortName(NameEncoding encoding);

// The bytes read in an encoding, and how likely a real name is to read so: `rare` counts
// characters that a name in that encoding hardly ever holds (outside the common set of
// GB2312 for GBK, symbols, kana or box drawing read from Chinese bytes, runs of accented
// letters in Latin-1), `lessCommon` those that real names hold now and then (the second
// level of the Chinese and Japanese character sets, half-width kana). Empty text: the bytes
// do not decode cleanly.
struct NameReading {
    QString text;
    int rare = 0;
    int lessCommon = 0;
    bool isClean() const { return !text.isEmpty() && rare == 0 && lessCommon == 0; }
};
NameReading readName(QByteArrayView bytes, NameEncoding encoding);

// The bytes of a name in escaped form for the log: printable ASCII as it is, every other
// byte (and the backslash) as \xHH, so that two names that show alike stay apart.
QString escapedBytes(const QString& name);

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
// Names, each with a place, found by name in about one probe of a table kept at most half
// full: a folder of 10,000 names is indexed without a node per name.
class FolderNames {
public:
    void reserve(qsizetype count);
    // A name given again takes the new place.
    void insert(const QString& name, int place);
    // The name's place, or -1.
    int find(const QString& name) const;
    bool contains(const QString& name) const { return find(name) >= 0; }
    qsizetype size() const { return qsizetype(m_names.size()); }
    // Whether a name is valid UTF-8 beyond ASCII, as every name a conversion gives is.
    bool holdsTextBeyondAscii() const { return m_textBeyondAscii > 0; }

private:
    struct Slot {
        int index = -1; // into m_names, -1 for a free slot
        quint32 hash = 0;
    };
    size_t slotOf(const QString& name, quint32 hash) const;
    void grow(size_t capacity);

    std::vector<QString> m_names;
    std::vector<int> m_places;
    std::vector<Slot> m_table;
    int m_textBeyondAscii = 0;
};

struct EntrySet {
    std::vector<EncodingEntry> entries;
    // Per folder, the names it holds (case-folded for the folders in ignoringCase), each with
    // its place in the folder's listing.
    QHash<QString, FolderNames> namesIn;
    QSet<QString> ignoringCase;
};

// The named entries of `folder`, files and folders alike (names it no longer holds are left
// out) and, with subFolders, everything below the named folders. A link to a folder is an
// entry of its own, never entered, so a walk cannot loop or leave the tree.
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

// Why a row that converts is left unticked until the user ticks it.
enum class ConversionDoubt {
    None,
    OtherEncoding, // the reading is unlikely, or another encoding reads the bytes better
    AlsoDecodes,   // the name is valid UTF-8, but its bytes also read cleanly in the encoding
};

struct NameConversion {
    EncodingEntry entry;
    QString shownName; // the current name as the program shows it
    QString newName;   // empty where the bytes do not decode
    ConversionState state = ConversionState::AlreadyUtf8;
    int otherRow = -1; // the row it shares its new name with
    ConversionDoubt doubt = ConversionDoubt::None;
    QStringList otherReadings; // "Big5: 繁體.txt", for rows in doubt or that do not decode
    bool ticked = false;       // whether a start renames it: rows that convert without doubt
};

// Every entry with its new name and state, in the order of the set (whose entries it takes).
std::vector<NameConversion> planConversion(EntrySet set, NameEncoding encoding);

// The state as the list explains it, and its tooltip, which adds the other readings.
QString stateText(const NameConversion& row, NameEncoding encoding);
QString stateToolTip(const NameConversion& row, NameEncoding encoding);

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
    bool cancelled = false;          // stopped before every row was tried
};

// What a run tells its caller as it goes, from the thread it runs on.
struct RunHooks {
    std::function<void(int row)> onRow; // before the row's rename
    // Right after each rename, so that a record kept there survives a run cut short.
    std::function<void(int row, const RenameStep& step)> onDone;
    std::function<void(int row, const QString& error)> onFailed;
    const std::atomic_bool* cancel = nullptr; // checked before each rename
    history::CommandRecord* record = nullptr; // the undo history's record of the run
};

// Renames every ticked row that converts, entries inside a folder before the folder itself,
// never replacing a file. A rename that fails is skipped and the rest go on, so every entry
// ends under its old name or its new one. The steps name their folders as they were before
// the run.
ConversionRun runConversion(platform::FileSystem& fileSystem, const std::vector<NameConversion>& rows,
                            const RunHooks& hooks = {});

// The path after the folder renames of the steps, which ran in the order given.
QString pathAfter(QString path, const std::vector<RenameStep>& steps);

// The same for many paths at once, in time that grows with the number of paths: the steps
// name their folders as they were before any of them ran, as the steps of a run do.
class PathFollower {
public:
    PathFollower() = default;
    explicit PathFollower(const std::vector<RenameStep>& steps);
    void add(const RenameStep& step);
    QString follow(const QString& path) const;
    bool isEmpty() const { return m_after.isEmpty(); }

private:
    QHash<QString, QString> m_after; // full path before -> the name after
};

struct UndoFailure {
    RenameStep step;
    QString error;
};

struct UndoHooks {
    std::function<void(const RenameStep& step)> onDone; // right after each rename back
    std::function<void(const UndoFailure& failure)> onFailed;
    const std::atomic_bool* cancel = nullptr;
};

// Renames back, newest first, never replacing a file. Steps that could not be undone, or
// were not reached before a cancel, stay in the record (in their order); the failures are
// returned with the reasons. The entries of a folder that could not be renamed back still
// get their old names inside it.
std::vector<UndoFailure> undoConversion(platform::FileSystem& fileSystem, std::vector<RenameStep>& record,
                                        const UndoHooks& hooks = {});

// The log lines of a rename, a failed rename, and a rename back: the old name shown and,
// beside it, in its escaped bytes.
QString doneLogLine(const RenameStep& step);
QString failedLogLine(const EncodingEntry& entry, const QString& error);
QString undoneLogLine(const RenameStep& step);
QString undoFailedLogLine(const UndoFailure& failure);

} // namespace pw::rename
