/*
 * Lists the system tools the menus offer. Each tool has a caption with a %1 slot and the program
 * names that may provide it. installedProgram finds which of those programs is on the executable
 * search path. systemToolCaption fills the slot with the found program's file name, or with the
 * first candidate's name when none is found.
 */
#include "systemtools.h"

#include <QFileInfo>
#include <QStandardPaths>

namespace pw::browser {

const QList<SystemTool>& systemTools() {
    // Built once on the first call and returned by reference afterwards, so captions and candidate
    // orders never change during a run.
    static const QList<SystemTool> tools = {
        {QStringLiteral("系统配置实用程序(%1)..."),
         {QStringLiteral("gnome-control-center"), QStringLiteral("systemsettings"),
          QStringLiteral("xfce4-settings-manager"), QStringLiteral("lxqt-config")}},
        {QStringLiteral("注册表编辑器(%1)..."), {QStringLiteral("dconf-editor")}},
        {QStringLiteral("软件包管理器(%1)..."),
         {QStringLiteral("synaptic"), QStringLiteral("gnome-software"), QStringLiteral("plasma-discover")}},
        {QStringLiteral("事件查看器(%1)..."),
         {QStringLiteral("gnome-logs"), QStringLiteral("ksystemlog"), QStringLiteral("xfce4-taskmanager")}},
        {QStringLiteral("硬件诊断工具(%1)..."), {QStringLiteral("hardinfo"), QStringLiteral("kinfocenter")}},
        {QStringLiteral("磁盘管理(%1)..."),
         {QStringLiteral("gnome-disks"), QStringLiteral("partitionmanager"), QStringLiteral("gparted")}},
        {QStringLiteral("防火墙策略(%1)..."), {QStringLiteral("gufw"), QStringLiteral("firewall-config")}},
        {QStringLiteral("系统监视器(%1)..."),
         {QStringLiteral("gnome-system-monitor"), QStringLiteral("plasma-systemmonitor"),
          QStringLiteral("ksysguard"), QStringLiteral("xfce4-taskmanager")}},
        {QStringLiteral("剪贴板查看器(%1)..."),
         {QStringLiteral("xclipboard"), QStringLiteral("diodon"), QStringLiteral("parcellite")}},
    };
    return tools;
}

QString installedProgram(const QStringList& candidates) {
    // Candidates are tried in list order, and the first one found wins. With only systemsettings
    // installed, the settings entry returns its full path.
    for (const QString& name : candidates) {
        const QString path = QStandardPaths::findExecutable(name);
        if (!path.isEmpty())
            return path;
    }
    return {};
}

QString systemToolCaption(int index) {
    // index must be a valid position in systemTools().
    const SystemTool& tool = systemTools().at(index);
    const QString installed = installedProgram(tool.candidates);
    // The search runs on every call, so the caption follows what is installed at that moment, for
    // example "系统监视器(ksysguard)..." when only ksysguard is found.
    return tool.caption.arg(installed.isEmpty() ? tool.candidates.constFirst()
                                                : QFileInfo(installed).fileName());
}

} // namespace pw::browser
