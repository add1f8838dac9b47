/*
 * Runs the program's start and end. StartupSequence::run shows the splash, prepares the state
 * folders and scratch files, loads settings, then applies the single-instance and password checks
 * before opening files and placing the main window; runShutdown later marks a clean exit and
 * deletes the scratch files. createStateFolders sets m_firstStart and m_configFolderMissing, which
 * checkPreviousExit and the end of run read, so it has to come first. The RightExit setting is
 * cleared at each start and set at each shutdown, which lets the next start tell whether the last
 * run ended properly.
 */
#include "startup.h"

#include "platform/filesystem.h"
#include "startuppassword.h"

#include "common/filenames.h"

#include <QDir>
#include <QFile>

#include <algorithm>

#include <fcntl.h>
#include <unistd.h>

namespace pw::core {

namespace {

struct StateFolder {
    QString path;
    QString logLine;
    QString message;
};

} // namespace

// Shared by createScratchFiles and runShutdown, so startup creates the same four names in the temp
// folder that shutdown removes.
const QStringList& scratchFileNames() {
    static const QStringList names = {QStringLiteral("Del.del"), QStringLiteral("HTML.pwbak"),
                                      QStringLiteral("ASCII.htm"), QStringLiteral("FileAdd.bat")};
    return names;
}

// Gives the saved top-left corner in twips, or nothing when saving is off or both coordinates hold
// kNoSavedPosition.
std::optional<QPoint> savedWindowPlacement(const AppConfig& config, const QSize& screenTwips,
                                           const QSize& windowTwips) {
    if (config.SaveWindowPlace != kTrue)
        return std::nullopt;
    if (config.WindowLeft == kNoSavedPosition && config.WindowTop == kNoSavedPosition)
        return std::nullopt;
    // A negative position becomes 0, and one at or beyond the screen edge puts the window flush
    // against it. With a screen 19200 wide and a window 9600 wide, a saved 20000 gives 9600, and a
    // saved 500.7 gives 500.
    const auto edge = [](float saved, int screen, int window) {
        if (saved < 0)
            return 0;
        return saved < screen ? static_cast<int>(saved) : screen - window;
    };
    return QPoint(edge(config.WindowLeft, screenTwips.width(), windowTwips.width()),
                  edge(config.WindowTop, screenTwips.height(), windowTwips.height()));
}

StartupSequence::StartupSequence(AppSession& session, common::InstanceGuard& instances,
                                 common::UserPrompts& prompts, StartupHost& host)
    : m_session(session), m_instances(instances), m_prompts(prompts), m_host(host) {}

void StartupSequence::status(const QString& text) {
    m_host.setSplashStatus(text);
}

// Settings load before the instance check because RunMT comes from them. A rejected password
// returns before checkPreviousExit, so the saved RightExit flag is left untouched.
StartupOutcome StartupSequence::run(const QStringList& paths) {
    m_host.showSplash();
    status(QStringLiteral("正在启动..."));
    m_host.loadWindows();
    status(QStringLiteral("正在创建所需文件..."));
    createStateFolders();
    createScratchFiles();
    status(QStringLiteral("正在加载设置..."));
    m_session.loadSettings();

    AppConfig& config = m_session.config();
    m_instances.registerInstance();
    if (!isOn(config.RunMT) && m_instances.otherInstanceRunning()) {
        m_prompts.message(QStringLiteral("Pathwick"), QStringLiteral("Pathwick 已运行."),
                          common::MessageIcon::Warning);
        return StartupOutcome::Exit;
    }
    if (!passesPassword())
        return StartupOutcome::Exit;
    checkPreviousExit();

    status(QStringLiteral("正在初始化..."));
    m_host.refreshLists();
    m_host.applySettings();

    status(QStringLiteral("正在打开文件..."));
    // Paths given at launch take precedence over reopening the last file.
    if (!paths.isEmpty())
        m_host.openPaths(paths);
    else if (!config.LastFile.isEmpty())
        m_host.locate(config.LastFile);
    m_host.fillFolderDefaults();

    m_host.closeSplash();
    m_host.showMainWindow();
    placeMainWindow();

    m_session.log().write(QStringLiteral("启动成功"), LogKind::Software);
    if (isOn(config.ShowTips))
        m_host.showTips();
    // A first start also counts as a missing config folder, because the folder was just created.
    // It restores the defaults without the warning that a used installation gets.
    if (m_configFolderMissing && m_firstStart) {
        m_host.restoreDefaultsAtFirstStart();
    } else if (m_configFolderMissing) {
        m_prompts.message(QStringLiteral("配置"), QStringLiteral("配置文件丢失,为正常使用软件,需要还原设置."),
                          common::MessageIcon::Warning);
        m_host.restoreDefaultsAfterLostConfig();
    }
    return StartupOutcome::Running;
}

// Earlier state is moved before any folder is created, and its report is logged last. Parent
// folders are made with mkpath first, so makeFolder only has to create the final level.
void StartupSequence::createStateFolders() {
    const Installation& inst = m_session.installation();
    const QString moved = inst.moveEarlierState();
    for (const QString& folder : {inst.logFolder(), inst.tempFolder(), inst.configFolder()})
        QDir().mkpath(QDir::cleanPath(folder + QStringLiteral("/..")));
    const StateFolder folders[] = {
        {inst.logFolder(), QStringLiteral("错误 没有找到日志文件夹,软件已自动建立"),
         QStringLiteral("没有找到日志文件夹,软件已自动建立!")},
        {inst.tempFolder(), QStringLiteral("错误 没有找到临时文件夹,软件已自动建立"),
         QStringLiteral("没有找到临时文件夹,软件已自动建立!")},
        {inst.configFolder(), QStringLiteral("错误 没有找到配置文件夹,软件已自动建立"),
         QStringLiteral("没有找到配置文件夹,软件已自动建立!")},
    };
    // A fresh installation has none of the three: that is a first start, not a loss, and it
    // starts straight into the main window. A folder missing from a used one is reported.
    m_firstStart = std::none_of(std::begin(folders), std::end(folders), [](const StateFolder& folder) {
        return platform::systemFileSystem().folderExists(folder.path);
    });
    for (const StateFolder& folder : folders) {
        if (platform::systemFileSystem().folderExists(folder.path))
            continue;
        platform::systemFileSystem().makeFolder(folder.path);
        if (m_firstStart) {
            m_session.log().write(QStringLiteral("完成 首次启动,已建立文件夹 ") + folder.path,
                                  LogKind::Software);
        } else {
            m_session.log().write(folder.logLine, LogKind::Software);
            m_prompts.message(QStringLiteral("错误"), folder.message, common::MessageIcon::Critical);
        }
        if (folder.path == inst.configFolder())
            m_configFolderMissing = true;
    }
    if (!moved.isEmpty())
        m_session.log().write(moved, LogKind::Software);
}

void StartupSequence::createScratchFiles() {
    for (const QString& name : scratchFileNames()) {
        // Creates a missing file and keeps an existing one's content. Non-blocking: opening a
        // FIFO planted under the name for writing would wait for a reader for ever.
        const int fd = ::open(common::bytesFromName(m_session.installation().tempPath(name)).constData(),
                              O_WRONLY | O_CREAT | O_APPEND | O_NONBLOCK | O_CLOEXEC, 0644);
        // A failed open is ignored, and that file is then left absent.
        if (fd >= 0)
            ::close(fd);
    }
}

// An empty stored password skips the prompt. A cancelled prompt is checked as an empty string, and
// a mismatch ends the start.
bool StartupSequence::passesPassword() {
    const QString stored = m_session.config().StartPassword;
    if (stored.isEmpty())
        return true;
    const QString typed = m_prompts
                              .input(QStringLiteral("输入密码"), QStringLiteral("请输入启动密码:"), QString(),
                                     /*hideTyping=*/true)
                              .value_or(QString());
    if (startuppassword::matches(stored, typed))
        return true;
    m_prompts.message(QStringLiteral("错误"), QStringLiteral("密码错误!"), common::MessageIcon::Critical);
    m_session.log().write(QStringLiteral("错误 启动密码."), LogKind::FileOperation);
    return false;
}

// A run that never reaches runShutdown leaves RightExit false, and the next start reports it here.
void StartupSequence::checkPreviousExit() {
    AppConfig& config = m_session.config();
    // A first start has no previous run to have ended badly.
    if (isOn(config.RightExit) || m_firstStart) {
        config.RightExit = kFalse;
        m_session.saveRecordOnly = true;
        m_session.saveSettings();
        return;
    }
    m_session.log().write(QStringLiteral("发生异常,上次没有正确关闭软件"), LogKind::Software);
    // The error report is skipped while another instance is running right now.
    if (isOn(config.RightExitCheck) && !m_instances.otherInstanceRunningNow())
        m_host.showErrorReport();
}

void StartupSequence::placeMainWindow() {
    const auto placement =
        savedWindowPlacement(m_session.config(), m_host.screenSizeTwips(), m_host.mainWindowSizeTwips());
    // Without a saved placement the window stays where it was shown.
    if (placement)
        m_host.moveMainWindowTwips(*placement);
}

// Sets and saves RightExit before removing the scratch files, so the next start sees a clean exit.
// The exit line is logged only when restoredInThisRun is false.
void runShutdown(AppSession& session, StartupHost& host) {
    host.showExitProgress();
    session.config().RightExit = kTrue;
    session.saveSettings();
    for (const QString& name : scratchFileNames())
        QFile::remove(session.installation().tempPath(name));
    if (!session.restoredInThisRun)
        session.log().write(QStringLiteral("退出成功"), LogKind::Software);
}

} // namespace pw::core
