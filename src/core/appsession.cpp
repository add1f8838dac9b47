/*
 * Holds one run's settings and lists, and loads and saves them under the installation's Config
 * folder. loadSettings first creates missing list files, then fills the four list models,
 * Config.cfg, the desktop settings and the new-file types, all through the session's code page.
 * saveSettings captures the current file and window position from the main window when it may,
 * then writes the record. The two public flags control how much a save writes and captures. Every
 * file goes through writeProgramFile, which leaves read-only files alone.
 */
#include "appsession.h"

#include "common/atomicfile.h"
#include "listfiles.h"
#include "mainwindowaccess.h"
#include "platform/filesystem.h"
#include "platform/storedfile.h"
#include "startuppassword.h"

#include <QDir>
#include <QFile>

namespace pw::core {

namespace {

// Indexed like listFileNames: entry i is logged when list file i had to be created.
const QStringList kMissingListMessages = {
    QStringLiteral("没有找到文件扫描列表配置文件,已自动建立."),
    QStringLiteral("没有找到运行命令配置文件,已自动建立."),
    QStringLiteral("没有找到文件搜索配置文件,已自动建立."),
    QStringLiteral("没有找到文件夹历史配置文件,已自动建立."),
};

// Opening a missing program file for binary access creates it empty.
void createIfMissing(const QString& path) {
    // A failed open is ignored; the later read then reports the file or yields nothing.
    if (QFile::exists(path))
        return;
    QFile file(path);
    file.open(QIODevice::WriteOnly);
}

} // namespace

// m_config is declared before m_log, so the log receives a reference to an already constructed
// record. File read problems reported anywhere go to this session's software log until the
// destructor unregisters the reporter.
AppSession::AppSession(Installation installation, common::CodePage codePage)
    : m_installation(std::move(installation)), m_codePage(std::move(codePage)),
      m_log(m_installation.logFolder(), m_codePage, m_config) {
    platform::setStoredFileReporter(this,
                                    [this](const QString& line) { m_log.write(line, LogKind::Software); });
}

AppSession::~AppSession() {
    platform::clearStoredFileReporter(this);
}

const QStringList& AppSession::listFileNames() {
    static const QStringList names = {QStringLiteral("FileScanList.lst"), QStringLiteral("ShellList.lst"),
                                      QStringLiteral("FileFind.lst"), QStringLiteral("Folder.lst")};
    return names;
}

QStringListModel* AppSession::listModel(int index) {
    QStringListModel* models[] = {&m_fileScanList, &m_shellList, &m_fileFindList, &m_folderList};
    // Index 0 to 3 follows the order of listFileNames.
    return models[index];
}

void AppSession::loadSettings() {
    for (int i = 0; i < 4; ++i) {
        const QString path = m_installation.configPath(listFileNames().at(i));
        if (QFile::exists(path))
            continue;
        QFile file(path);
        // The message is logged only when the empty file was actually created.
        if (file.open(QIODevice::WriteOnly)) {
            file.close();
            m_log.write(kMissingListMessages.at(i), LogKind::Software);
        }
    }
    for (int i = 0; i < 4; ++i) {
        QStringListModel* model = listModel(i);
        // Loaded entries are appended to whatever the model already holds rather than replacing
        // it.
        model->setStringList(model->stringList() +
                             loadTextListFile(m_installation.configPath(listFileNames().at(i)), m_codePage));
    }

    const QString configPath = m_installation.configPath(QStringLiteral("Config.cfg"));
    createIfMissing(configPath);
    // Creating the file first means a missing Config.cfg reads as zero bytes and yields the empty
    // record without an unreadable report.
    m_config = loadConfigFile(configPath, m_codePage);

    const QString desktopPath = m_installation.configPath(QString::fromLatin1(kDesktopSettingsFile));
    // The desktop settings are read only up to 64 KiB. A failed read is logged, and the settings
    // are still built from whatever bytes came back.
    const platform::BoundedRead desktop = platform::readRegularFile(desktopPath, 64 * 1024);
    if (!desktop.ok)
        platform::reportUnreadable(desktopPath, desktop);
    m_desktop = DesktopSettings::fromText(desktop.bytes);

    const QString typesPath = m_installation.configPath(QStringLiteral("NewFileType.cfg"));
    createIfMissing(typesPath);
    for (const NewFileType& type : loadNewFileTypesFile(typesPath, m_codePage))
        m_newFileTypes.append(type);
}

void AppSession::saveSettings() {
    // The current file and window position are captured only on a full save, not after defaults
    // were restored, and only once a main window is attached.
    if (!saveRecordOnly && !restoredInThisRun && m_mainWindow) {
        m_config.LastFile = m_mainWindow->currentFilePath();
        if (m_config.SaveWindowPlace == kTrue) {
            const QPointF position = m_mainWindow->windowPositionTwips();
            m_config.WindowLeft = static_cast<float>(position.x());
            m_config.WindowTop = static_cast<float>(position.y());
        }
    }

    AppConfig stored = m_config;
    // The stored form of the password is written back into memory too, so the record in memory
    // matches the file.
    stored.StartPassword = startuppassword::forStorage(m_config.StartPassword);
    m_config.StartPassword = stored.StartPassword;
    writeProgramFile(m_installation.configPath(QStringLiteral("Config.cfg")),
                     serializeConfig(stored, m_codePage));
    writeProgramFile(m_installation.configPath(QString::fromLatin1(kDesktopSettingsFile)),
                     m_desktop.toText());

    // The record-only flag applies to one save: Config.cfg and the desktop file are written, the
    // list files are skipped, and the flag is cleared.
    if (saveRecordOnly) {
        saveRecordOnly = false;
        return;
    }
    for (int i = 0; i < 4; ++i) {
        writeProgramFile(m_installation.configPath(listFileNames().at(i)),
                         serializeTextList(listModel(i)->stringList(), m_codePage));
    }
}

bool AppSession::saveNewFileTypes() {
    return writeProgramFile(m_installation.configPath(QStringLiteral("NewFileType.cfg")),
                            serializeNewFileTypes(m_newFileTypes.types(), m_codePage));
}

bool AppSession::writeProgramFile(const QString& path, const QByteArray& content) {
    // Someone made the file read-only on purpose: it stays as it is, and this run keeps
    // its values in memory only.
    if (platform::systemFileSystem().isReadOnlyFile(path)) {
        m_log.write(QStringLiteral("错误 配置文件只读,未保存: ") + QDir::toNativeSeparators(path),
                    LogKind::Software);
        return false;
    }
    // A failed atomic write returns false without a log line.
    return common::writeFileAtomically(path, content);
}

} // namespace pw::core
