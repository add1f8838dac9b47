/*
 * Adds archive commands to a browser window: extracting here, into a folder named after the
 * archive, or into a chosen folder, and compressing the selection, testing an archive and picking
 * the encoding of names inside one. The constructor installs an archive-aware file system and
 * folder source, so archives can be opened like folders. While one is open, onFolderShown turns
 * off the commands that would change the folder, and on leaving it turns back on exactly those it
 * turned off. The long commands go through runWindowJob: a work lambda fills a shared_ptr result,
 * and a finishing lambda reads that result to refresh the lists, show a message and write a log
 * line.
 */
#include "archivecommands.h"

#include "browser/folderbrowser.h"
#include "browser/ui/windowparts.h"
#include "core/appsession.h"
#include "core/logwriter.h"
#include "core/platform/pathroutines.h"
#include "core/ui/jobrunner.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include <cerrno>

namespace pw::fileops {

namespace {

using common::MessageIcon;
using core::LogKind;

// Titles of the messages and progress boxes for the three archive commands.
const QString kExtractTitle = QStringLiteral("解压缩");
const QString kCompressTitle = QStringLiteral("压缩");
const QString kTestTitle = QStringLiteral("测试压缩文件");
// The status text shown while the open folder lies inside an archive.
const QString kInsideReason =
    QStringLiteral("正在浏览压缩文件:重命名、删除、移动、新建、修改属性和批量重命名在压缩文件中不可用");

// The commands that would change what the folder holds: off inside an archive.
const char* const kChangingCommands[] = {
    "mnuFileRemove",      "mnuFileDel",          "mnuFileDelete",
    "mnuFileReName",      "mnuFileNameEncoding", "mnuFileClipCut",
    "mnuFilePaste",       "mnuFileTrash",        "mnuFileNew",
    "mnuFolderRemove",    "mnuFolderDel",        "mnuFolderDelete",
    "mnuFolderClipCut",   "mnuFolderPaste",      "mnuFolderTrash",
    "mnuFolderNewFolder", "mnuFolderNewFolders", "mnuToolsReFileNames",
    "mnuFileCompress",    "mnuFileExtractHere",  "mnuFileExtractToFolder",
};

// The archive's name without its archive suffix ("a.tar.gz" -> "a"), for "解压到文件夹".
QString stem(const QString& fileName) {
    // The two-part tar suffixes are tried first, so "a.tar.gz" loses both parts. The size check
    // stops a name that is nothing but the suffix from becoming empty.
    for (const char* suffix : {".tar.gz", ".tar.bz2", ".tar.xz", ".tar.zst"}) {
        if (fileName.endsWith(QLatin1String(suffix), Qt::CaseInsensitive) &&
            fileName.size() > qsizetype(qstrlen(suffix)))
            return fileName.left(fileName.size() - qsizetype(qstrlen(suffix)));
    }
    const qsizetype dot = fileName.lastIndexOf(u'.');
    // After those, everything before the last dot is the name, so "a.zip" gives "a". A name with
    // no dot, or with its only dot first, gets " 内容" added, so "README" gives "README 内容".
    return dot > 0 ? fileName.left(dot) : fileName + QStringLiteral(" 内容");
}

QString shortList(const QStringList& lines) {
    // The first 15 lines, plus a count line when there are more. With 20 lines, 15 are shown,
    // followed by "……(共 20 项)".
    QStringList shown = lines.mid(0, 15);
    if (lines.size() > 15)
        shown.append(QStringLiteral("……(共 %1 项)").arg(lines.size()));
    return shown.join(u'\n');
}

std::optional<CompressChoice> askWithDialog(QWidget* parent, const CompressChoice& offered) {
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("frmCompress"));
    dialog.setWindowTitle(kCompressTitle);
    // The layout and widgets are children of the dialog, so they go with it when the function
    // returns.
    auto* form = new QFormLayout(&dialog);
    auto* name = new QLineEdit(offered.name, &dialog);
    name->setObjectName(QStringLiteral("txtArchiveName"));
    auto* kind = new QComboBox(&dialog);
    kind->setObjectName(QStringLiteral("cbArchiveKind"));
    kind->addItems(
        {QStringLiteral("zip"), QStringLiteral("7z"), QStringLiteral("tar.gz"), QStringLiteral("tar.xz")});
    // The combo's item order is taken as ArchiveKind's value order, both here and when the result
    // is read back.
    kind->setCurrentIndex(int(offered.kind));
    auto* level = new QSpinBox(&dialog);
    level->setObjectName(QStringLiteral("txtArchiveLevel"));
    level->setRange(0, 9);
    level->setValue(offered.level);
    level->setToolTip(QStringLiteral("0 只存储不压缩,9 压缩得最小也最慢"));
    form->addRow(QStringLiteral("文件名:"), name);
    form->addRow(QStringLiteral("格式:"), kind);
    form->addRow(QStringLiteral("压缩级别:"), level);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    form->addRow(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // The name follows the kind's suffix.
    QObject::connect(kind, &QComboBox::currentIndexChanged, &dialog, [name, kind](int index) {
        QString text = name->text();
        for (ArchiveKind k :
             {ArchiveKind::Zip, ArchiveKind::SevenZip, ArchiveKind::TarGz, ArchiveKind::TarXz}) {
            if (text.endsWith(archiveSuffix(k), Qt::CaseInsensitive)) {
                text.chop(archiveSuffix(k).size());
                break;
            }
        }
        name->setText(text + archiveSuffix(ArchiveKind(index)));
        (void)kind;
    });
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // The name is trimmed. compress treats an empty name as a cancel.
    return CompressChoice{name->text().trimmed(), ArchiveKind(kind->currentIndex()), level->value()};
}

} // namespace

// m_folders is constructed from m_scratch, so m_scratch must be declared before it for its value
// to be set first.
ArchiveCommands::ArchiveCommands(browser::WindowParts& window)
    : QObject(window.hostWindow()), m_window(window),
      m_scratch(window.session().installation().tempPath(QStringLiteral("Archives"))), m_folders(m_scratch) {
    // This object owns the file system, and the window is handed only a pointer to it.
    m_fileSystem = std::make_unique<ArchiveAwareFileSystem>(m_folders);
    m_window.setFileSystem(m_fileSystem.get());
    m_window.browser().setFolderSource(&m_folders);
    // askCompress is a replaceable member. By default it shows the dialog above the host window.
    askCompress = [this](const CompressChoice& offered) {
        return askWithDialog(m_window.hostWindow(), offered);
    };

    m_window.bindCommand(QStringLiteral("mnuFileExtractHere"), [this] { extractHere(); });
    m_window.bindCommand(QStringLiteral("mnuFileExtractToFolder"), [this] { extractToFolder(); });
    m_window.bindCommand(QStringLiteral("mnuFileExtractTo"), [this] { extractTo(); });
    m_window.bindCommand(QStringLiteral("mnuFileCompress"), [this] { compress(); });
    m_window.bindCommand(QStringLiteral("mnuFileTestArchive"), [this] { testArchive(); });
    // Binds five commands, mnuArchiveEncoding0 to mnuArchiveEncoding4, to NameEncoding values 0 to
    // 4.
    for (int i = 0; i < 5; ++i)
        m_window.bindCommand(QStringLiteral("mnuArchiveEncoding%1").arg(i),
                             [this, i] { chooseEncoding(NameEncoding(i)); });
    connect(&m_window.browser(), &browser::FolderBrowser::folderShown, this, &ArchiveCommands::onFolderShown);
}

// A child of the window: its browser, which holds the folder source, has gone before it.
// The copies made for previews and openings go with the window.
ArchiveCommands::~ArchiveCommands() {
    // Removes the scratch folder and every copy made inside it.
    QDir(m_scratch).removeRecursively();
}

void ArchiveCommands::onFolderShown(const QString& folder) {
    const bool inside = m_folders.handles(folder);
    // Acts only on a change between inside and outside. A command that was already off on entering
    // is not recorded, so leaving does not turn it on.
    if (inside && !m_inside) {
        m_disabled.clear();
        for (const char* name : kChangingCommands) {
            QAction* action = m_window.command(QString::fromLatin1(name));
            if (action && action->isEnabled()) {
                action->setEnabled(false);
                m_disabled.append(QString::fromLatin1(name));
            }
        }
    } else if (!inside && m_inside) {
        for (const QString& name : std::as_const(m_disabled)) {
            if (QAction* action = m_window.command(name))
                action->setEnabled(true);
        }
        m_disabled.clear();
    }
    m_inside = inside;
    if (inside) {
        // After the information panel has written its line for the first entry.
        QTimer::singleShot(0, this, [this] {
            if (m_inside)
                m_window.setStatusText(kInsideReason);
        });
    }
}

QStringList ArchiveCommands::selectedArchives() const {
    QStringList archives;
    browser::FolderBrowser& browser = m_window.browser();
    for (int row : browser.files().selectedRows()) {
        const QString path = browser.pathOf(row);
        // Nothing counts as an archive while the open folder is itself inside one.
        if (looksLikeArchive(platform::lastComponent(path)) && !m_folders.handles(browser.openFolder()))
            archives.append(path);
    }
    // With no selected archive, the current file is used if it is one.
    if (archives.isEmpty()) {
        const QString current = browser.currentFilePath();
        if (!current.isEmpty() && looksLikeArchive(platform::lastComponent(current)) &&
            !m_folders.handles(browser.openFolder()))
            archives.append(current);
    }
    return archives;
}

void ArchiveCommands::extractHere() {
    std::vector<Unpack> work;
    for (const QString& archive : selectedArchives())
        work.push_back({archive, m_window.openFolder(), {}, {}});
    if (work.empty()) {
        m_window.prompts().message(kExtractTitle, QStringLiteral("请先选择压缩文件!"), MessageIcon::Warning);
        return;
    }
    runExtraction(std::move(work));
}

void ArchiveCommands::extractToFolder() {
    std::vector<Unpack> work;
    for (const QString& archive : selectedArchives()) {
        // For example, "photos.tar.gz" is extracted into "photos" inside the open folder.
        const QString folder =
            platform::joinPath(m_window.openFolder(), stem(platform::lastComponent(archive)));
        work.push_back({archive, folder, {}, {}});
    }
    if (work.empty()) {
        m_window.prompts().message(kExtractTitle, QStringLiteral("请先选择压缩文件!"), MessageIcon::Warning);
        return;
    }
    runExtraction(std::move(work));
}

void ArchiveCommands::extractTo() {
    browser::FolderBrowser& browser = m_window.browser();
    std::vector<Unpack> work;
    const std::optional<ArchiveLocation> inside = m_folders.locate(browser.openFolder());
    if (inside) {
        // Inside an archive: the selected entries, or the whole folder when none is selected.
        Unpack unpack{inside->archive, {}, inside->inner, {}};
        for (int row : browser.files().selectedRows())
            unpack.items.append(common::shownText(browser.files().name(row)));
        work.push_back(unpack);
    } else {
        for (const QString& archive : selectedArchives())
            work.push_back({archive, {}, {}, {}});
    }
    if (work.empty()) {
        m_window.prompts().message(kExtractTitle, QStringLiteral("请先选择压缩文件!"), MessageIcon::Warning);
        return;
    }
    // One folder is asked for all the work, and an empty answer ends the command.
    const QString target =
        common::chooseExistingFolder(m_window.prompts(), QStringLiteral("请选择解压目标文件夹"));
    if (target.isEmpty())
        return;
    for (Unpack& unpack : work)
        unpack.target = target;
    runExtraction(std::move(work));
}

void ArchiveCommands::runExtraction(std::vector<Unpack> work) {
    struct Outcome {
        QStringList refused;
        QString stopped;
        bool cancelled = false;
        int made = 0;
    };
    auto outcome = std::make_shared<Outcome>();
    // The encodings are read before the job starts and captured by value, so the work lambda never
    // reaches m_folders.
    QHash<QString, NameEncoding> encodings;
    for (const Unpack& unpack : work)
        encodings.insert(unpack.archive, m_folders.encoding(unpack.archive));
    core::runWindowJob(
        jobParts(), *this,
        [outcome, work = std::move(work), encodings](core::JobContext& job) {
            core::Job& running = job.job;
            core::ProgressBox& box = job.progress;
            common::UserPrompts& prompts = job.prompts;
            box.show(QStringLiteral("正在解压..."), kExtractTitle);
            QElapsedTimer shown;
            shown.start();
            for (const Unpack& unpack : work) {
                // A missing target folder is made first. If that fails, this archive and all the
                // ones after it are skipped.
                if (!QFileInfo(unpack.target).isDir()) {
                    const platform::OpResult made = job.fileSystem.makeFolder(unpack.target);
                    if (!made) {
                        outcome->stopped = QStringLiteral("无法建立文件夹 %1: %2")
                                               .arg(common::shownText(unpack.target), made.error);
                        break;
                    }
                }
                ExtractRequest request;
                request.archivePath = unpack.archive;
                request.encoding = encodings.value(unpack.archive);
                request.target = unpack.target;
                request.innerFolder = unpack.innerFolder;
                request.items = unpack.items;
                const ExtractReport report =
                    extractArchive(request, prompts, running.cancelFlag(),
                                   [&](const QString& item, std::int64_t done, std::int64_t total) {
                                       running.report(item, done, total);
                                       // Progress is reported for every item, but the box text
                                       // changes at most once per 100 ms.
                                       if (shown.elapsed() >= 100) {
                                           shown.restart();
                                           box.setText(QStringLiteral("正在解压 ") + item);
                                       }
                                   });
                outcome->made += report.made;
                outcome->refused += report.refused;
                // Overwritten for each archive. The loop breaks on a cancel, so the value left is
                // the one from the archive that stopped.
                outcome->cancelled = report.cancelled;
                if (!report.stopped.isEmpty())
                    outcome->stopped = common::shownText(unpack.archive) + u'\n' + report.stopped;
                if (report.cancelled || !report.stopped.isEmpty())
                    break;
            }
            box.close();
        },
        [this, outcome](bool) {
            const core::LogWriter& log = m_window.session().log();
            // The lists are refreshed first, whatever the result. After that, a cancel, a stop,
            // refused entries and success are handled in that order, and only the first that
            // applies is reported.
            m_window.refreshLists();
            if (outcome->cancelled) {
                log.write(QStringLiteral("取消 解压缩"), LogKind::FileOperation);
                return;
            }
            if (!outcome->stopped.isEmpty()) {
                m_window.prompts().message(QStringLiteral("错误"),
                                           QStringLiteral("解压失败!\n") + outcome->stopped,
                                           MessageIcon::Critical);
                log.write(QStringLiteral("失败 解压缩 ") + outcome->stopped.section(u'\n', -1),
                          LogKind::FileOperation);
                return;
            }
            if (!outcome->refused.isEmpty()) {
                m_window.prompts().message(
                    kExtractTitle, QStringLiteral("以下条目没有解压:\n") + shortList(outcome->refused),
                    MessageIcon::Warning);
                log.write(QStringLiteral("完成 解压缩,%1 个条目没有解压").arg(outcome->refused.size()),
                          LogKind::FileOperation);
                return;
            }
            log.write(QStringLiteral("成功 解压缩 %1 个项目").arg(outcome->made), LogKind::FileOperation);
        });
}

void ArchiveCommands::compress() {
    browser::FolderBrowser& browser = m_window.browser();
    // Inside an archive the command only shows the status text.
    if (m_folders.handles(browser.openFolder())) {
        m_window.setStatusText(kInsideReason);
        return;
    }
    QStringList sources;
    for (int row : browser.files().selectedRows())
        sources.append(browser.pathOf(row));
    // With no selected files, the highlighted folder is used, but never the open folder itself.
    if (sources.isEmpty()) {
        const QString folder = m_window.highlightedFolder();
        if (!folder.isEmpty() && folder != browser.openFolder())
            sources.append(folder);
    }
    if (sources.isEmpty()) {
        m_window.prompts().message(QStringLiteral("没有文件"), QStringLiteral("没有选中任何文件!"),
                                   MessageIcon::Warning);
        return;
    }
    // One source offers its name up to the last dot, so "report.txt" becomes "report" plus the zip
    // suffix. Several sources offer the open folder's name, and an empty base, such as at a root,
    // offers "压缩文件".
    const QString base = sources.size() == 1 ? QFileInfo(sources.front()).completeBaseName()
                                             : platform::lastComponent(browser.openFolder());
    const std::optional<CompressChoice> choice =
        askCompress(CompressChoice{common::shownText(base.isEmpty() ? QStringLiteral("压缩文件") : base) +
                                       archiveSuffix(ArchiveKind::Zip),
                                   ArchiveKind::Zip, 6});
    if (!choice || choice->name.isEmpty())
        return;
    // A name holding '/', or "." or "..", is refused with the same message.
    if (choice->name.contains(u'/') || choice->name == u"." || choice->name == u"..") {
        m_window.prompts().message(QStringLiteral("错误"), QStringLiteral("文件名不能含有 \"/\""),
                                   MessageIcon::Critical);
        return;
    }
    QString name = choice->name;
    // The kind's suffix is added only when the name lacks it, ignoring case.
    if (!name.endsWith(archiveSuffix(choice->kind), Qt::CaseInsensitive))
        name += archiveSuffix(choice->kind);
    const QString output = platform::joinPath(browser.openFolder(), name);
    // An existing file or folder of that name is never replaced. The command stops before the job
    // starts.
    if (m_window.fileSystem().fileExists(output) || m_window.fileSystem().folderExists(output)) {
        m_window.prompts().message(QStringLiteral("错误"), QStringLiteral("%1 已经存在").arg(name),
                                   MessageIcon::Critical);
        return;
    }
    auto report = std::make_shared<MakeReport>();
    const MakeRequest request{sources, output, choice->kind, choice->level};
    core::runWindowJob(
        jobParts(), *this,
        [report, request](core::JobContext& job) {
            core::Job& running = job.job;
            core::ProgressBox& box = job.progress;
            box.show(QStringLiteral("正在压缩..."), kCompressTitle);
            QElapsedTimer shown;
            shown.start();
            *report = makeArchive(request, running.cancelFlag(),
                                  [&](const QString& item, std::int64_t done, std::int64_t) {
                                      // A total of 0 is passed, since making an archive reports no
                                      // total.
                                      running.report(item, done, 0);
                                      if (shown.elapsed() >= 100) {
                                          shown.restart();
                                          box.setText(QStringLiteral("正在压缩 ") + item);
                                      }
                                  });
            box.close();
        },
        [this, report, name](bool) {
            const core::LogWriter& log = m_window.session().log();
            m_window.refreshLists();
            if (report->cancelled) {
                log.write(QStringLiteral("取消 压缩"), LogKind::FileOperation);
                return;
            }
            if (!report->error.isEmpty()) {
                m_window.prompts().message(QStringLiteral("错误"),
                                           QStringLiteral("压缩失败!\n") + report->error,
                                           MessageIcon::Critical);
                log.write(QStringLiteral("失败 压缩 ") + report->error, LogKind::FileOperation);
                return;
            }
            log.write(QStringLiteral("成功 压缩 %1 个项目到 %2").arg(report->entries).arg(name),
                      LogKind::FileOperation);
            // Selects the new archive in the file list once it exists.
            m_window.browser().selectNamesIgnoringCase(name);
        });
}

core::WindowJobParts ArchiveCommands::jobParts() {
    // The window parts every job here runs with, including the log.
    return {m_window.jobs(), m_window.progressBox(), m_window.prompts(), m_window.fileSystem(),
            &m_window.session().log()};
}

void ArchiveCommands::testArchive() {
    browser::FolderBrowser& browser = m_window.browser();
    QString archive;
    // Inside an archive, the open archive is tested. Otherwise the first selected archive is.
    if (const std::optional<ArchiveLocation> inside = m_folders.locate(browser.openFolder()))
        archive = inside->archive;
    else if (const QStringList selected = selectedArchives(); !selected.isEmpty())
        archive = selected.front();
    if (archive.isEmpty()) {
        m_window.prompts().message(kTestTitle, QStringLiteral("请先选择压缩文件!"), MessageIcon::Warning);
        return;
    }
    auto check = std::make_shared<ArchiveCheck>();
    const NameEncoding encoding = m_folders.encoding(archive);
    core::runWindowJob(
        jobParts(), *this,
        [check, archive, encoding](core::JobContext& job) {
            core::Job& running = job.job;
            core::ProgressBox& box = job.progress;
            common::UserPrompts& prompts = job.prompts;
            box.show(QStringLiteral("正在测试..."), kTestTitle);
            *check = checkArchive(archive, prompts, encoding, running.cancelFlag(),
                                  [&](const QString& item, std::int64_t done, std::int64_t total) {
                                      running.report(item, done, total);
                                  });
            box.close();
        },
        [this, check, archive](bool) {
            // A cancelled test shows nothing.
            if (check->cancelled)
                return;
            const QString name = common::shownText(platform::lastComponent(archive));
            if (check->ok()) {
                m_window.prompts().message(
                    kTestTitle,
                    QStringLiteral("%1 没有发现错误,共 %2 个条目。").arg(name).arg(check->entries),
                    MessageIcon::Information);
                return;
            }
            QString text = QStringLiteral("%1 有错误:").arg(name);
            if (!check->damaged.isEmpty())
                text += QStringLiteral("\n损坏的条目:\n") + shortList(check->damaged);
            if (!check->stopped.isEmpty())
                text += u'\n' + check->stopped;
            m_window.prompts().message(kTestTitle, text, MessageIcon::Warning);
        });
}

void ArchiveCommands::chooseEncoding(NameEncoding encoding) {
    browser::FolderBrowser& browser = m_window.browser();
    QString archive;
    if (const std::optional<ArchiveLocation> inside = m_folders.locate(browser.openFolder()))
        archive = inside->archive;
    else if (const QStringList selected = selectedArchives(); !selected.isEmpty())
        archive = selected.front();
    if (archive.isEmpty()) {
        m_window.prompts().message(kExtractTitle, QStringLiteral("请先选择或打开压缩文件!"),
                                   MessageIcon::Warning);
        return;
    }
    // The encoding is stored per archive path, and later extractions read it from there.
    m_folders.setEncoding(archive, encoding);
    // Folder names inside may read otherwise now: start again at the archive's top.
    if (m_folders.handles(browser.openFolder()))
        m_window.goToFolder(archive);
    m_window.setStatusText(
        QStringLiteral("压缩文件名编码:%1").arg(nameEncodingCaptions().value(int(encoding))));
}

QString ArchiveCommands::previewCopy(const QString& path, qint64 limit) {
    // A path outside any archive is returned as it is. A path inside one is copied out, with limit
    // passed along, and its error text is not used here.
    if (!m_folders.handles(path))
        return path;
    QString error;
    return m_folders.localCopy(path, limit, m_window.prompts(), &error);
}

ArchiveCommands* installArchiveCommands(browser::WindowParts& window) {
    // The constructor passes the host window to QObject as parent, so the window owns the object
    // returned.
    return new ArchiveCommands(window);
}

} // namespace pw::fileops
