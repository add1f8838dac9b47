#pragma once

#include "undohistory.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

namespace pw::platform {
class FileSystem;
}

namespace pw::history {

// What an undo did, for the closing box.
struct UndoReport {
    int undone = 0;
    QStringList skipped; // "名称: 原因", each step that stays in the history for a later try
    struct Skip {
        qint64 command = 0;
        int step = 0;
        QString reason;
    };
    std::vector<Skip> skips; // the same, by command and step
    bool cancelled = false;
};

// The user's own trash folder ($XDG_DATA_HOME/Trash).
QString homeTrashFolder();

struct UndoHooks {
    std::function<void(const QString& item, int done, int total)> onStep; // before each step
    const std::atomic_bool* cancel = nullptr;
};

// The commands not yet undone, newest first: those a history window offers. ids[0] newest.
std::vector<qint64> undoableCommands(const UndoHistory& history);

// Undoes the commands, in the order given (newest first), each step newest first. A move or
// rename goes back without replacing; what a copy, a new item or a link made goes to the
// trash (a link is removed) only while it is the very entry the step made; what went to the
// trash comes back to its place, without replacing, and its .trashinfo goes. A step that
// cannot be undone is skipped with its reason and stays in the history.
UndoReport undoCommands(UndoHistory& history, const std::vector<qint64>& ids, platform::FileSystem& fs,
                        const QString& homeTrash, const UndoHooks& hooks = {});

// The question before an undo, naming what will happen.
QString undoQuestion(const std::vector<HistoryCommand>& commands);

} // namespace pw::history

namespace pw::platform {
struct TrashItem;
struct RestoreOutcome;
} // namespace pw::platform

namespace pw::history {

// Restores the item from the trash as platform::restoreFromTrash does, recorded when record
// is given: its undo puts it back in the trash under its name there, with the info it had.
platform::RestoreOutcome recordedRestore(CommandRecord* record, const platform::TrashItem& item,
                                         platform::FileSystem& fs, const QString& newName = QString());

} // namespace pw::history
