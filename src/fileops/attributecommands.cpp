/*
 * Carries out the attribute, date, rename and ID3 commands on the selected files, reaching the
 * file system, prompts, log and progress box only through the AttributeSeams passed in.
 * applyAttributes checks the typed number and name before touching any file. Then, for each file,
 * it clears the flags, renames without replacing anything, sets the new flags and rereads them,
 * putting the old flags back on failure. A multi-file run numbers the new names in selection order
 * and checks the cancel flag before each file. The genre helpers map entry positions to genre
 * numbers and back.
 */
#include "attributecommands.h"

#include "common/filenames.h"
#include "core/jobs/cancelflag.h"
#include "core/jobs/jobseams.h"
#include "core/platform/pathroutines.h"
#include "history/undohistory.h"

#include <QDir>

#include <cerrno>

namespace pw::fileops {

using common::MessageAnswer;
using common::MessageButtons;
using common::MessageIcon;
using core::LogKind;
using platform::OpResult;

namespace {

const QString kAttributesTitle = QStringLiteral("文件属性设置");
const QString kId3Title = QStringLiteral("ID3信息设置");
// Windows' "normal" flag: accepted, and meaning no flags at all.
constexpr int kNormalFlag = 128;

void warnNoSelection(common::UserPrompts& prompts) {
    prompts.message(QStringLiteral("没有文件"), QStringLiteral("没有选中任何文件!"), MessageIcon::Warning);
}

bool isMp3Name(const QString& name) {
    return platform::extensionOf(name) == QLatin1String("mp3");
}

// Sets the attributes and checks that the file system kept every flag asked for: one it
// cannot store is a refused change, not a success.
OpResult setAttributesChecked(platform::FileSystem& fs, const QString& path, int attributes) {
    // If setting fails, that error is returned without rereading.
    const OpResult set = fs.setAttributes(path, attributes);
    if (!set)
        return set;
    QString error;
    // A reread that fails counts as a failure, with the read's error text, even though the set was
    // accepted.
    const std::optional<int> stored = fs.attributes(path, &error);
    if (!stored)
        return OpResult::failure(error);
    // Example: asking for 34 when the reread gives 32 leaves missing = 2, which fails. 128 is
    // masked out because asking for it means no flags.
    const int missing = attributes & ~*stored & ~kNormalFlag;
    if (missing != 0)
        return OpResult::failure(QStringLiteral("此文件系统不能保存属性值 %1").arg(missing));
    return OpResult::success();
}

// One file of "应用属性": flags cleared, renamed unless told not to, the number applied.
// A failure puts the file's old flags back, so a refused change takes nothing away.
OpResult applyToFile(platform::FileSystem& fs, const QString& path, const QString& target, int attributes) {
    // The old flags are read first; if they cannot be read, nothing is restored on failure.
    const std::optional<int> old = fs.attributes(path);
    // All flags are cleared before the rename, so the rename runs on a file with no flags set.
    OpResult result = fs.setAttributes(path, 0);
    if (!result)
        return result;
    QString now = path;
    // renameNoReplace never overwrites an existing target. If it fails, now stays at the old path,
    // and the old flags go back there.
    if (target != path) {
        result = fs.renameNoReplace(path, target);
        if (result)
            now = target;
    }
    if (result)
        result = setAttributesChecked(fs, now, attributes);
    // The restore's own result is ignored, so the caller sees the first failure.
    if (!result && old)
        fs.setAttributes(now, *old);
    return result;
}

} // namespace

// Example: archive and hidden give 32 + 2 = 34; all four flags give 39.
int attributeNumber(bool archive, bool readOnly, bool hidden, bool system) {
    return (archive ? 32 : 0) + (readOnly ? 1 : 0) + (hidden ? 2 : 0) + (system ? 4 : 0);
}

QString normalizedAttributeNumber(const QString& typed) {
    // This keeps one leading minus and the digits after any leading white space, and drops
    // everything from the first other character on. Example: "  -012abc" gives "-12"; "abc", or
    // digits too long for a qlonglong, give "0".
    qsizetype at = 0;
    while (at < typed.size() && typed.at(at).isSpace())
        ++at;
    const bool negative = at < typed.size() && typed.at(at) == QLatin1Char('-');
    if (negative)
        ++at;
    QString digits;
    while (at < typed.size() && typed.at(at) >= QLatin1Char('0') && typed.at(at) <= QLatin1Char('9'))
        digits += typed.at(at++);
    if (digits.isEmpty())
        return QStringLiteral("0");
    bool ok = false;
    const qlonglong value = digits.toLongLong(&ok);
    if (!ok)
        return QStringLiteral("0");
    return QString::number(negative ? -value : value);
}

QString numberedName(const QString& nameBoxText, int counter) {
    // Only the last dot splits base from extension, and the extension is lowercased. With counter
    // 3: "Photo.JPG" gives "Photo (3).jpg", "README" gives "README (3)" and ".bashrc" gives "
    // (3).bashrc".
    const qsizetype dot = nameBoxText.lastIndexOf(QLatin1Char('.'));
    const QString base = dot < 0 ? nameBoxText : nameBoxText.left(dot);
    const QString extension = dot < 0 ? QString() : nameBoxText.mid(dot + 1).toLower();
    const QString numbered = base + QStringLiteral(" (%1)").arg(counter);
    return extension.isEmpty() ? numbered : numbered + QLatin1Char('.') + extension;
}

ApplyAttributesResult applyAttributes(const QString& nameBoxText, const QString& numberText, bool doNotRename,
                                      const FileSelection& files, AttributeSeams seams) {
    ApplyAttributesResult result;
    // Every file-level failure and the number check go through here: the reason is shown and
    // logged, and refresh is set.
    const auto fail = [&](const QString& reason) {
        seams.prompts.message(QStringLiteral("错误"), QStringLiteral("设置失败!\n") + reason,
                              MessageIcon::Critical);
        seams.log(QStringLiteral("错误 文件属性修改."), LogKind::FileOperation);
        result.refresh = true;
        return result;
    };

    bool isNumber = false;
    // The number is parsed in base 10 after trimming. Anything else, including an empty box, is
    // reported as a type mismatch.
    const int number = numberText.trimmed().toInt(&isNumber);
    if (!isNumber)
        return fail(QStringLiteral("类型不匹配"));
    // The name box shows a name kept in other bytes readably; left as shown, it means the file's own name.
    const bool keepsName = files.selectedNames.size() == 1 && common::holdsRawBytes(files.currentName) &&
                           nameBoxText == common::shownText(files.currentName);
    // keepsName swaps the shown text back to the stored name, so its raw bytes are kept.
    const QString name = keepsName ? files.currentName : nameBoxText;
    if (name.isEmpty()) {
        seams.prompts.message(kAttributesTitle, QStringLiteral("请输入文件名!"), MessageIcon::Warning);
        return result;
    }
    // These early refusals return without asking for a refresh, since no file was touched.
    if (number < 0 || number > 32767) {
        seams.prompts.message(QStringLiteral("错误"), QStringLiteral("错误的属性值!"), MessageIcon::Critical);
        return result;
    }
    // The file's own name, kept, is never refused: Linux names may hold what Windows forbids.
    const bool ownName = files.selectedNames.size() == 1 && name == files.currentName;
    // With ownName the loop runs over an empty string and checks nothing.
    static const QString kForbidden = QStringLiteral("\\/:*?\"<>|");
    for (const QChar c : ownName ? QString() : name) {
        if (kForbidden.contains(c)) {
            QStringList shown;
            for (const QChar f : kForbidden)
                shown << QString(f);
            seams.prompts.message(kAttributesTitle,
                                  QStringLiteral("文件名不能包含下列任何字符之一:\n\r\n\r") +
                                      shown.join(QStringLiteral("  ")),
                                  MessageIcon::Warning);
            return result;
        }
    }
    // The limit counts UTF-16 code units of the name, not bytes.
    if (!ownName && name.size() > 255) {
        seams.prompts.message(kAttributesTitle, QStringLiteral("文件名不能超过255个字符!"),
                              MessageIcon::Warning);
        return result;
    }
    const qsizetype selected = files.selectedNames.size();
    // The selection is checked only after the name and number pass, so bad input is reported even
    // with nothing selected.
    if (selected == 0 || (selected == 1 && files.currentName.isEmpty())) {
        warnNoSelection(seams.prompts);
        return result;
    }

    if (selected == 1) {
        // Not renaming, the flags go to the file the (locked) name box names.
        const QString path = platform::joinPath(files.folder, doNotRename ? name : files.currentName);
        const QString target = platform::joinPath(files.folder, name);
        const OpResult applied = applyToFile(seams.fs, path, target, number);
        if (!applied)
            return fail(applied.error);
        result.currentName = name;
    } else {
        // The question is asked only when renaming; declining returns with nothing changed and no
        // refresh.
        if (!doNotRename &&
            seams.prompts.message(QStringLiteral("应用属性"),
                                  QStringLiteral("选择了多个文件,将进行按照文件顺序进行编号.继续吗?"),
                                  MessageIcon::Question, MessageButtons::OkCancel) != MessageAnswer::Ok)
            return result;
        // counter follows the selection order. Example: with name "Song.mp3", the third file
        // becomes "Song (3).mp3".
        int counter = 1;
        result.currentName = files.currentName;
        for (const QString& fileName : files.selectedNames) {
            // Files already handled keep their changes, and a refresh is asked for.
            if (core::cancelRequested(seams.cancel)) {
                seams.log(QStringLiteral("取消 文件属性修改."), LogKind::FileOperation);
                result.refresh = true;
                return result;
            }
            const QString path = platform::joinPath(files.folder, fileName);
            const QString newName = doNotRename ? fileName : numberedName(name, counter);
            const OpResult applied =
                applyToFile(seams.fs, path, platform::joinPath(files.folder, newName), number);
            if (!applied)
                return fail(applied.error);
            // This lets result.currentName follow the current file through its rename.
            if (fileName == files.currentName)
                result.currentName = newName;
            ++counter;
        }
    }
    seams.log(QStringLiteral("完成 文件属性修改."), LogKind::FileOperation);
    result.refresh = true;
    return result;
}

bool applyFileDates(const std::array<QDateTime, 3>& rows, const FileSelection& files, AttributeSeams seams) {
    if (files.selectedNames.isEmpty()) {
        warnNoSelection(seams.prompts);
        return false;
    }
    // Confirmation is asked for only when more than one file is selected.
    if (files.selectedNames.size() > 1 &&
        seams.prompts.message(QStringLiteral("修改文件日期"), QStringLiteral("你选择了多个文件,是否继续?"),
                              MessageIcon::Question, MessageButtons::OkCancel) != MessageAnswer::Ok)
        return false;
    const QString caption = QStringLiteral("文件日期修改");
    seams.progress.show(QStringLiteral("正在设置..."), caption);
    for (const QString& name : files.selectedNames) {
        if (core::cancelRequested(seams.cancel)) {
            seams.progress.close();
            seams.log(QStringLiteral("取消 文件日期修改."), LogKind::FileOperation);
            return false;
        }
        const QString path = platform::joinPath(files.folder, name);
        // The rows are passed in the order 0, 2, 1; setFileTimes's parameters decide which row
        // sets which time.
        const OpResult set = seams.fs.setFileTimes(path, rows[0], rows[2], rows[1]);
        // The first failure closes the box, names the file and stops; earlier files keep their new
        // dates. The failure is logged under both log kinds.
        if (!set) {
            seams.progress.close();
            seams.prompts.message(QStringLiteral("错误"),
                                  QStringLiteral("修改失败!\n") + common::shownText(path) +
                                      QStringLiteral(": ") + set.error,
                                  MessageIcon::Critical);
            seams.log(QStringLiteral("错误 文件日期修改."), LogKind::FileOperation);
            seams.log(QStringLiteral("错误 文件日期修改."), LogKind::Software);
            return false;
        }
    }
    seams.progress.close();
    seams.prompts.message(caption, QStringLiteral("设置成功!"), MessageIcon::Information);
    seams.log(QStringLiteral("完成 文件日期修改."), LogKind::FileOperation);
    return true;
}

std::optional<QString> renameCurrentFile(const FileSelection& files, AttributeSeams seams) {
    if (files.selectedNames.isEmpty()) {
        warnNoSelection(seams.prompts);
        return std::nullopt;
    }
    // With files selected but no current one, the function returns without any message.
    if (files.currentName.isEmpty())
        return std::nullopt;
    // Offered as it is shown; an answer left as offered keeps the name's own bytes.
    const QString offered = common::shownText(files.currentName);
    const std::optional<QString> typed =
        seams.prompts.input(QStringLiteral("文件重命名"), QStringLiteral("请输入文件名:"), offered);
    // A cancelled prompt and an answer of only white space both end without a change.
    QString answer = typed ? typed->trimmed() : QString();
    if (answer.isEmpty())
        return std::nullopt;
    if (answer == offered)
        answer = files.currentName;
    const QString path = platform::joinPath(files.folder, files.currentName);
    const QString target = platform::joinPath(files.folder, answer);
    // A separator would move the file elsewhere instead of naming it.
    OpResult renamed =
        answer.contains(QLatin1Char('/')) || answer == QLatin1String(".") || answer == QLatin1String("..")
            ? OpResult::failure(platform::systemErrorText(EINVAL))
            : OpResult::success();
    // An unchanged name skips the file system but still counts as success, and is logged and
    // returned. A real rename goes through history::recordedRename with a record titled for the
    // command.
    if (renamed && target != path) {
        history::CommandRecord record(QStringLiteral("文件重命名"));
        renamed = history::recordedRename(seams.fs, &record, path, target);
    }
    if (!renamed) {
        seams.prompts.message(QStringLiteral("错误"), QStringLiteral("重命名失败!\n") + renamed.error,
                              MessageIcon::Critical);
        seams.log(QStringLiteral("失败 文件重命名 ") + renamed.error, LogKind::FileOperation);
        return std::nullopt;
    }
    seams.log(QStringLiteral("成功 文件重命名"), LogKind::FileOperation);
    return answer;
}

void setId3(const QString& currentPath, const core::Id3v1Tag& tag, const core::MediaTags& tags,
            AttributeSeams seams) {
    // Only the last path component's extension is checked, and an empty path gets the same
    // warning.
    if (currentPath.isEmpty() || !isMp3Name(platform::lastComponent(currentPath))) {
        seams.prompts.message(kId3Title, QStringLiteral("请选择一个MP3文件!"), MessageIcon::Warning);
        return;
    }
    QString error;
    // Both failure and success are logged and shown to the user.
    if (!tags.write(currentPath, tag, &error)) {
        seams.log(QStringLiteral("失败 文件 ") + common::shownText(currentPath) +
                      QStringLiteral(" ID3信息设置 ") + error,
                  LogKind::FileOperation);
        seams.prompts.message(QStringLiteral("错误"),
                              QStringLiteral("文件 ") + common::shownText(currentPath) +
                                  QStringLiteral(" ID3信息设置失败!\n") + error,
                              MessageIcon::Critical);
        return;
    }
    seams.log(QStringLiteral("文件 ") + common::shownText(currentPath) + QStringLiteral(" ID3信息设置成功"),
              LogKind::FileOperation);
    seams.prompts.message(kId3Title,
                          QStringLiteral("文件 ") + common::shownText(currentPath) +
                              QStringLiteral(" ID3信息设置成功!"),
                          MessageIcon::Information);
}

namespace {

// The batch; a cancel stops it before its next file.
int setId3Batch(const core::Id3v1Tag& tag, const FileSelection& files, const core::MediaTags& tags,
                common::UserPrompts& prompts, const std::function<void(const QString&, LogKind)>& log,
                core::ProgressBox* box, const std::atomic_bool* cancel) {
    int written = 0;
    QStringList failures;
    const qsizetype total = files.selectedNames.size();
    for (qsizetype i = 0; i < total; ++i) {
        // The cancel log line reports how many of the total files were written.
        if (core::cancelRequested(cancel)) {
            if (box)
                box->close();
            log(QStringLiteral("取消 ID3信息批量设置 已设置 %1/%2 个文件").arg(written).arg(total),
                LogKind::FileOperation);
            return written;
        }
        const QString& name = files.selectedNames[i];
        if (!isMp3Name(name)) {
            MessageAnswer answer = MessageAnswer::Retry;
            // Retry only shows the same warning again. Ignore skips the file; Abort ends the batch
            // without the summary and returns the count so far.
            while (answer == MessageAnswer::Retry)
                answer = prompts.message(kId3Title,
                                         QStringLiteral("文件 ") + common::shownText(name) +
                                             QStringLiteral(" 不是MP3文件."),
                                         MessageIcon::Warning, MessageButtons::AbortRetryIgnore);
            if (answer == MessageAnswer::Abort) {
                if (box)
                    box->close();
                return written;
            }
            continue;
        }
        const QString path = platform::joinPath(files.folder, name);
        if (box)
            box->setText(path);
        QString error;
        // A failed write does not stop the batch; it is collected for the summary.
        if (tags.write(path, tag, &error)) {
            log(QStringLiteral("文件 ") + common::shownText(path) + QStringLiteral(" ID3信息设置成功"),
                LogKind::FileOperation);
            ++written;
        } else {
            log(QStringLiteral("失败 文件 ") + common::shownText(path) + QStringLiteral(" ID3信息设置 ") +
                    error,
                LogKind::FileOperation);
            failures << common::shownText(name) + QStringLiteral(": ") + error;
        }
    }
    if (box)
        box->close();
    // If only skipped files were met, the batch ends with no message at all.
    if (!failures.isEmpty())
        prompts.message(QStringLiteral("错误"),
                        QStringLiteral("%1 个文件的ID3信息设置成功, 下列文件设置失败:\n").arg(written) +
                            failures.join(QLatin1Char('\n')),
                        MessageIcon::Critical);
    else if (written > 0)
        prompts.message(kId3Title, QStringLiteral("ID3信息批量设置成功!"), MessageIcon::Information);
    return written;
}

} // namespace

int setId3OnSelection(const core::Id3v1Tag& tag, const FileSelection& files, const core::MediaTags& tags,
                      AttributeSeams seams) {
    // Run as a job (with a cancel flag), the batch shows its box; the window's own call
    // shows none.
    core::ProgressBox* box = seams.cancel ? &seams.progress : nullptr;
    if (box)
        box->show(QStringLiteral("正在设置ID3信息..."), kId3Title);
    return setId3Batch(tag, files, tags, seams.prompts, seams.log, box, seams.cancel);
}

int genreEntryCount() {
    // Entries 0 to 147, plus entry 148.
    return 149;
}

QString genreEntryName(int entry) {
    // Entry 60 shows "Top" instead of its genre's name; other names have their spaces removed.
    if (entry == 60)
        return QStringLiteral("Top");
    QString name = core::genreName(genreOfEntry(entry));
    return name.remove(QLatin1Char(' '));
}

int genreOfEntry(int entry) {
    // Entry 148 stands for genre 255; every other entry is its own genre number.
    return entry == 148 ? 255 : entry;
}

int entryOfGenre(int genre) {
    if (genre == 255)
        return 148;
    // Genres outside 0 to 147, other than 255, have no entry and give -1.
    return genre >= 0 && genre <= 147 ? genre : -1;
}

} // namespace pw::fileops
