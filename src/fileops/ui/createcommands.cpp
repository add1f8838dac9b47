/*
 * Binds the menu items that make folders and files and that write reports, file lists and
 * playlists from the browser's file list. Each command reads the open folder and the selection
 * from the browser and asks its questions through the window's prompts. Folder making and case
 * conversion then call the file system at once, recording each change in a history CommandRecord.
 * Reports and lists are written beside the window through runWindowJob: a shared OpResult carries
 * the outcome from the work lambda to the finishing lambda, which then shows the message and
 * writes the log. runDialog, mediaTags, locale and clock can be replaced after construction.
 */
#include "createcommands.h"

#include "browser/folderbrowser.h"
#include "browser/ui/windowparts.h"
#include "common/prompts.h"
#include "common/shell.h"
#include "core/appsession.h"
#include "core/jobs/jobseams.h"
#include "core/platform/filesystem.h"
#include "core/taglibmediatags.h"
#include "core/ui/jobrunner.h"
#include "fileops/filereports.h"
#include "fileops/newitems.h"
#include "history/undohistory.h"
#include "newfileswindow.h"

namespace pw::fileops {

using common::MessageAnswer;
using common::MessageButtons;
using common::MessageIcon;
using core::LogKind;

namespace {

// Bundles a save dialog's title, filter and default suffix; the list and playlist dialogs leave
// the suffix out.
common::FileDialogRequest dialogRequest(const QString& title, const QString& filter,
                                        const QString& suffix = QString()) {
    common::FileDialogRequest request;
    request.title = title;
    request.filter = filter;
    request.defaultSuffix = suffix;
    return request;
}

} // namespace

// Parented to the host window. The owned TagLib reader backs mediaTags by default; a test may
// point mediaTags elsewhere, while m_ownTags still lives as long as the commands.
CreateCommands::CreateCommands(browser::WindowParts& window)
    : QObject(window.hostWindow()), m_window(window), m_ownTags(std::make_unique<core::TagLibMediaTags>()) {
    runDialog = [](QDialog& dialog) { dialog.exec(); };
    mediaTags = m_ownTags.get();
}

// Each handler captures the raw commands pointer. A false argument works on the selection and true
// on the whole list; the two case items pass toUpper false and true.
CreateCommands* installCreateCommands(browser::WindowParts& window) {
    auto* commands = new CreateCommands(window);
    commands->setObjectName(QStringLiteral("CreateCommands"));
    const auto bind = [&](const char* name, std::function<void()> handler) {
        window.bindCommand(QString::fromLatin1(name), std::move(handler));
    };
    bind("mnuFolderNewFolder", [commands] { commands->newFolder(); });
    bind("mnuFolderNewFolders", [commands] { commands->newFolders(); });
    bind("mnuFileNew", [commands] { commands->newFiles(); });
    bind("mnuFileSaveInfo", [commands] { commands->saveInformation(false); });
    bind("mnuFolderSaveFileInfo", [commands] { commands->saveInformation(true); });
    bind("mnuFileSaveFileList", [commands] { commands->saveFileList(false); });
    bind("mnuFolderSaveFileNameList", [commands] { commands->saveFileList(true); });
    bind("mnuToolsCreatePlayList", [commands] { commands->createPlaylist(); });
    bind("mnuToolsNameToCase0", [commands] { commands->convertNameCase(false); });
    bind("mnuToolsNameToCase1", [commands] { commands->convertNameCase(true); });
    return commands;
}

// Shows the failure, then writes the same line to both the file-operation log and the software
// log.
void CreateCommands::folderFailed(const QString& command, const QString& reason) {
    m_window.prompts().message(QStringLiteral("错误"), QStringLiteral("创建失败!\n") + reason,
                               MessageIcon::Critical);
    const QString line = QStringLiteral("错误 ") + command + QLatin1Char(' ') + reason;
    m_window.session().log().write(line, LogKind::FileOperation);
    m_window.session().log().write(line, LogKind::Software);
}

// A cancelled prompt and a name of only spaces both come out empty after trimmed(), so nothing is
// made.
void CreateCommands::newFolder() {
    const QString title = QStringLiteral("新建文件夹");
    const QString name = m_window.prompts()
                             .input(title, QStringLiteral("请输入文件夹名称:"), QStringLiteral("新建文件夹"))
                             .value_or(QString())
                             .trimmed();
    if (name.isEmpty())
        return;
    // made starts as a failure carrying invalidNameReason. When that reason is empty the name
    // passes and made is replaced by the real result; otherwise the reason goes to folderFailed
    // and the disk is never touched.
    platform::OpResult made = platform::OpResult::failure(invalidNameReason(name));
    if (made.error.isEmpty()) {
        const QString path = platform::joinPath(m_window.browser().openFolder(), name);
        history::CommandRecord record(title);
        // The Make step is opened before the call and then marked done or notDone to match the
        // outcome.
        const int step = record.begin(history::StepKind::Make, {}, path);
        made = m_window.fileSystem().makeFolder(path);
        if (made)
            record.done(step);
        else
            record.notDone(step);
    }
    if (!made) {
        folderFailed(title, made.error);
        return;
    }
    // The lists are refreshed only on success; the failure path returns before this.
    m_window.refreshLists();
    m_window.session().log().write(QStringLiteral("完成 新建文件夹"), LogKind::FileOperation);
}

// Asks first for the base name and then for the count; an empty name stops the command before the
// second question.
void CreateCommands::newFolders() {
    const QString title = QStringLiteral("批量新建文件夹");
    common::UserPrompts& prompts = m_window.prompts();
    const QString name =
        prompts.input(title, QStringLiteral("请输入文件夹名称:"), QStringLiteral("新建文件夹"))
            .value_or(QString())
            .trimmed();
    if (name.isEmpty())
        return;
    const int count =
        leadingInteger(prompts.input(title, QStringLiteral("请输入创建文件夹个数:"), QStringLiteral("2"))
                           .value_or(QString()));
    // Typing 1, or anything leadingInteger reads as 1 or less, brings a warning instead of any
    // folder.
    if (count <= 1) {
        prompts.message(title, QStringLiteral("请创建1个以上文件夹!"), MessageIcon::Warning);
        return;
    }
    const platform::OpResult made =
        makeNumberedFolders(m_window.fileSystem(), m_window.browser().openFolder(), name, count);
    if (!made) {
        // The folders made before the failure stay, and the lists show them.
        m_window.refreshLists();
        folderFailed(title, made.error);
        return;
    }
    m_window.refreshLists();
    m_window.session().log().write(QStringLiteral("完成 批量新建文件夹"), LogKind::FileOperation);
}

// The window lives on the stack for the length of runDialog. onCreated refreshes the lists each
// time it fires. The type-editor button is wired only when showPreferencesPage is set.
void CreateCommands::newFiles() {
    NewFilesWindow dialog(m_window.session(), m_window.prompts(), m_window.fileSystem(),
                          m_window.browser().openFolder(), m_window.hostWindow(), m_window.isWindowInFront());
    dialog.onCreated = [this] { m_window.refreshLists(); };
    if (showPreferencesPage)
        dialog.setTypeEditor([this] { showPreferencesPage(QStringLiteral("  新建文件类型")); });
    runDialog(dialog);
}

// Returns true after warning when no file is selected, so callers simply return.
bool CreateCommands::refuseWithoutSelection() {
    if (m_window.browser().selFileCount() > 0)
        return false;
    m_window.prompts().message(QStringLiteral("没有文件"), QStringLiteral("没有选中任何文件!"),
                               MessageIcon::Warning);
    return true;
}

// Walks every row in list order. With all, the selection is ignored; without it, only selected
// rows are kept. The reserve matches whichever count applies.
std::vector<QString> CreateCommands::names(bool all) const {
    const browser::FileListModel& files = m_window.browser().files();
    std::vector<QString> result;
    result.reserve(static_cast<size_t>(all ? files.count() : files.selectedCount()));
    for (int row = 0; row < files.count(); ++row) {
        if (all || files.isSelected(row))
            result.push_back(files.name(row));
    }
    return result;
}

// The whole-list variant skips the selection check, because an empty selection does not matter
// there.
void CreateCommands::saveInformation(bool all) {
    if (!all && refuseWithoutSelection())
        return;
    const QString title = QStringLiteral("保存文件信息");
    const QString target = m_window.prompts().saveFileName(
        dialogRequest(title, QStringLiteral("文本文件(*.txt)|*.txt"), QStringLiteral("txt")));
    if (target.isEmpty())
        return;
    // The names, context and tag pointer are captured by value, because the work runs beside the
    // window. written is shared so the finishing lambda can read the result the work stored.
    const std::vector<QString> list = names(all);
    const ReportContext context{m_window.browser().openFolder(), clock(), locale,
                                m_window.session().codePage()};
    auto written = std::make_shared<platform::OpResult>();
    core::runWindowJob(
        jobParts(), *this,
        [target, context, list, written, tags = mediaTags](core::JobContext& job) {
            job.progress.show(QStringLiteral("正在保存文件信息..."), QStringLiteral("保存文件信息"));
            *written = writeInformationReport(target, context, list, ReportFacts(job.fileSystem), tags,
                                              job.cancelFlag());
            job.progress.close();
        },
        [this, title, list, written](bool cancelled) {
            // The report walks the files as the information panel would; it ends on the last one.
            if (!list.empty())
                m_window.browser().setCurrentRow(m_window.browser().files().rowOf(list.back()));
            const core::LogWriter& log = m_window.session().log();
            if (cancelled) {
                log.write(QStringLiteral("取消 保存文件信息."), LogKind::FileOperation);
                return;
            }
            // A failure shows the error text and is logged to both logs; a success gets a
            // confirmation and a file-operation log line.
            if (!*written) {
                m_window.prompts().message(QStringLiteral("错误"),
                                           QStringLiteral("保存失败!\n") + written->error,
                                           MessageIcon::Critical);
                log.write(QStringLiteral("错误 保存文件信息."), LogKind::FileOperation);
                log.write(QStringLiteral("错误 保存文件信息."), LogKind::Software);
                return;
            }
            m_window.prompts().message(title, QStringLiteral("保存成功!"), MessageIcon::Information);
            log.write(QStringLiteral("完成 保存文件信息."), LogKind::FileOperation);
        });
}

void CreateCommands::saveFileList(bool all) {
    if (!all && refuseWithoutSelection())
        return;
    const QString title = QStringLiteral("生成文件列表");
    common::UserPrompts& prompts = m_window.prompts();
    const QString target =
        prompts.saveFileName(dialogRequest(title, QStringLiteral("*.txt|*.txt|*.lst|*.lst")));
    if (target.isEmpty())
        return;
    // The path question comes after the file is chosen. Yes writes full paths; No writes names
    // only.
    const MessageAnswer answer = prompts.message(
        title, QStringLiteral("是否保存文件完整的路径?\n点击\"是\"保存完整路径,点击\"否\"只保存文件名字."),
        MessageIcon::Question, MessageButtons::YesNo);
    FileListOptions options;
    options.fullPaths = answer == MessageAnswer::Yes;
    // The dialog names the chosen file by its filter's extension: a ".lst" file is the
    // second filter's bare list.
    options.withHeader = !target.endsWith(QStringLiteral(".lst"), Qt::CaseInsensitive);
    // The folder line is written only for the whole-list variant.
    options.folderLine = all;
    const ReportContext context{m_window.browser().openFolder(), clock(), locale,
                                m_window.session().codePage()};
    auto written = std::make_shared<platform::OpResult>();
    core::runWindowJob(
        jobParts(), *this,
        [target, context, list = names(all), options, title, written](core::JobContext& job) {
            job.progress.show(QStringLiteral("正在生成文件列表..."), title);
            *written = writeFileList(target, context, list, options, job.cancelFlag());
            job.progress.close();
        },
        [this, all, title, written](bool cancelled) {
            const core::LogWriter& log = m_window.session().log();
            // The log text tells a folder list from a selection list.
            const QString what = all ? QStringLiteral("生成文件夹列表.") : QStringLiteral("生成文件列表.");
            if (cancelled) {
                log.write(QStringLiteral("取消 ") + what, LogKind::FileOperation);
                return;
            }
            if (!*written) {
                m_window.prompts().message(QStringLiteral("错误"),
                                           QStringLiteral("生成失败!\n") + written->error,
                                           MessageIcon::Critical);
                log.write(QStringLiteral("错误 ") + what, LogKind::FileOperation);
                log.write(QStringLiteral("错误 ") + what, LogKind::Software);
                return;
            }
            m_window.prompts().message(title, QStringLiteral("生成文件列表成功!"), MessageIcon::Information);
            log.write(QStringLiteral("完成 ") + what, LogKind::FileOperation);
        });
}

// Lends the job queue, progress box, prompts, file system and a pointer to the session log to work
// run beside the window.
core::WindowJobParts CreateCommands::jobParts() {
    return {m_window.jobs(), m_window.progressBox(), m_window.prompts(), m_window.fileSystem(),
            &m_window.session().log()};
}

// Only selected files are considered, filtered by playlistNames against the third configured
// file-type entry. For example, one selected audio file gives a list of size 1, which brings the
// warning.
void CreateCommands::createPlaylist() {
    const QString title = QStringLiteral("生成播放列表");
    const QStringList list = playlistNames(names(false), m_window.session().config().FileTypes[2]);
    if (list.size() < 2) {
        m_window.prompts().message(title, QStringLiteral("没有文件生成播放列表!\n请选择一个以上的音频文件."),
                                   MessageIcon::Warning);
        return;
    }
    const QString target =
        m_window.prompts().saveFileName(dialogRequest(title, QStringLiteral("*.m3u|*.m3u|*.*|*.*")));
    if (target.isEmpty())
        return;
    const ReportContext context{m_window.browser().openFolder(), clock(), locale,
                                m_window.session().codePage()};
    // The playlist command reports nothing, not even a failure; an old playlist of the same
    // name is still never left truncated.
    writePlaylist(target, context, list);
}

// Nothing is renamed unless the user answers Ok.
void CreateCommands::convertNameCase(bool toUpper) {
    const MessageAnswer answer = m_window.prompts().message(
        QStringLiteral("文件名大小写转换"),
        QStringLiteral("此操作会将选中的文件的文件名包含的英文字母进行大小写转换,是否继续?"),
        MessageIcon::Question, MessageButtons::OkCancel);
    if (answer != MessageAnswer::Ok)
        return;
    const QString folder = m_window.browser().openFolder();
    // Every rename in the run goes into this one record, which is named after the command.
    history::CommandRecord record(QStringLiteral("文件名大小写转换"));
    // Names whose converted form equals the original are skipped, so no rename is asked for them.
    for (const QString& name : names(false)) {
        const QString converted = caseConvertedName(name, toUpper);
        // Only the name changes, and never onto another file: README.TXT stays as it is
        // when readme.txt exists beside it.
        if (converted != name)
            history::recordedRename(m_window.fileSystem(), &record, platform::joinPath(folder, name),
                                    platform::joinPath(folder, converted));
    }
    // Refreshes the lists even when no name changed.
    m_window.refreshLists();
}

} // namespace pw::fileops
