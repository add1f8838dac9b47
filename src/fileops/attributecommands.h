#pragma once

#include "common/prompts.h"
#include "core/logwriter.h"
#include "core/mediatag.h"
#include "core/platform/filesystem.h"
#include "core/progressbox.h"

#include <QDateTime>
#include <QStringList>

#include <array>
#include <atomic>
#include <functional>
#include <optional>

namespace pw::fileops {

// What the attribute and tag commands are handed: the file system, the user, the logs, and
// (as a job's work) the flag that stops a command between files.
struct AttributeSeams {
    platform::FileSystem& fs;
    common::UserPrompts& prompts;
    std::function<void(const QString& message, core::LogKind kind)> log;
    core::ProgressBox& progress;
    const std::atomic_bool* cancel = nullptr;
};

// The files a command works on, as the file list shows them.
struct FileSelection {
    QString folder;
    QString currentName;       // the current entry; empty when there is none
    QStringList selectedNames; // in file-list order
};

// The attribute number of the four boxes: 存档 32, 只读 1, 隐藏 2, 系统 4.
int attributeNumber(bool archive, bool readOnly, bool hidden, bool system);
// What the attribute number box keeps of the typed text: the integer part of the number
// the text starts with ("12abc" -> "12", "1.5" -> "1", "abc" and "-" -> "0").
QString normalizedAttributeNumber(const QString& typed);
// The numbered name of the counter-th file: "Song.MP3", 2 -> "Song (2).mp3"; a name box
// text without a dot gets no trailing dot ("Song (2)"), as Windows would drop it.
QString numberedName(const QString& nameBoxText, int counter);

// "应用属性(&A)": the name and attribute number of the "常规" tab applied to the current file,
// or numbered over the selected files; a cancel stops it before the next file. Returns whether the lists need
// their refresh, and the name the current file has now (for selecting it again).
struct ApplyAttributesResult {
    bool refresh = false;
    QString currentName;
};
ApplyAttributesResult applyAttributes(const QString& nameBoxText, const QString& numberText, bool doNotRename,
                                      const FileSelection& files, AttributeSeams seams);

// "修改日期(&D)": the three rows (created, modified, accessed, local time) on every selected
// file. Returns false when the user cancelled (also before the next file) or a file refused.
bool applyFileDates(const std::array<QDateTime, 3>& rows, const FileSelection& files, AttributeSeams seams);

// "重命名(&N)...": asks for the current file's new name. Returns the new name after a
// rename (the lists then need their refresh), nothing otherwise.
std::optional<QString> renameCurrentFile(const FileSelection& files, AttributeSeams seams);

// "设置ID3(&S)" on the current file and "批量设置(&M)" on the selected MP3 files. Both report
// what really happened: a write that failed is named, never counted as written.
void setId3(const QString& currentPath, const core::Id3v1Tag& tag, const core::MediaTags& tags,
            AttributeSeams seams);
// Returns the number of files written.
int setId3OnSelection(const core::Id3v1Tag& tag, const FileSelection& files, const core::MediaTags& tags,
                      AttributeSeams seams);
// As a job's work the seams are the job's: a cancel stops the batch before its next file,
// with 取消 and how many were written in the log.

// The genre list of the ID3 tab: 149 entries, 0 to 147 then "None" for 255.
int genreEntryCount();
QString genreEntryName(int entry);
int genreOfEntry(int entry);
// The entry that carries the genre number; -1 when none does (148 to 254).
int entryOfGenre(int genre);

} // namespace pw::fileops
