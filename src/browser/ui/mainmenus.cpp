/*
 * Builds every menu of the main window, both the menu-bar menus and the popup-only ones, from one
 * static table. Each table row is an item, a separator, or the opening or closing of a submenu.
 * The MainMenus constructor walks the table once. It creates a QMenu for each definition and adds
 * the menu-bar ones to the bar. It files each menu and action under its object name, so callers
 * find them through action(), menu() and actions(). Every action starts disabled and shows the key
 * that keyOfCommand gives it. Items marked key-only are remembered for isKeyOnly, and the
 * system-tool items get their texts only after the table is built.
 */
#include "mainmenus.h"

#include "browser/keycommands.h"
#include "browser/systemtools.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

namespace pw::browser {

namespace {

// End closes the submenu opened by the latest Submenu entry and returns to the top menu, so
// submenus reach only one level deep.
enum class Kind { Item, Separator, Submenu, End };

// One row of a menu table: name becomes the Qt object name that every lookup uses, caption the
// shown UTF-8 text.
struct Entry {
    Kind kind;
    const char* name = nullptr;
    // A null caption gives the item empty text, which the constructor may set later, as it does
    // for the system-tool items.
    const char* caption = nullptr;
    // Set only through keyOnlyItem; the constructor then records the name so the window binds the
    // command without enabling the item.
    bool keyOnly = false;
};

// An ordinary item: enabled later when the window binds its command, never key-only.
Entry item(const char* name, const char* caption) {
    return {Kind::Item, name, caption};
}
// An item that stays disabled in the menu; its key still runs its command.
Entry keyOnlyItem(const char* name, const char* caption) {
    return {Kind::Item, name, caption, true};
}
// Opens a submenu under the top menu; the Item rows that follow go into it until an end row.
Entry submenu(const char* name, const char* caption) {
    return {Kind::Submenu, name, caption};
}
// Separator and end rows need no name or caption; the constructor looks only at their kind.
const Entry separator{Kind::Separator};
const Entry end{Kind::End};

// One menu: inMenuBar false makes it a popup that code reaches only through menu(name), never
// through the bar.
struct MenuDefinition {
    const char* name;
    const char* caption;
    bool inMenuBar;
    std::vector<Entry> entries;
};

// A function-local static, built on the first call and kept for the run, so the returned reference
// stays valid. The order of the rows is the order of the menus on the bar and of the items in each
// menu.
const std::vector<MenuDefinition>& definitions() {
    static const std::vector<MenuDefinition> menus = {
        {"mnuFile",
         "文件(&F)",
         true,
         {item("mnuFileOpen", "打开(&O)..."),
          item("mnuFileOpenFolderByWindows", "打开所在文件夹(&F)..."),
          item("mnuFileOpenNotePad", "用记事本打开(&D)..."),
          item("mnuFileOpenByOther", "用指定程序打开(&B)..."),
          item("mnuFileAttribute", "查看属性(&R)..."),
          separator,
          item("mnuFileSide0", "文件信息(&I)"),
          item("mnuFileSide1", "修改属性(&A)"),
          item("mnuFileSide2", "文件预览(&C)"),
          separator,
          item("mnuFileCopy", "复制(&C)..."),
          item("mnuFileRemove", "移动(&R)..."),
          item("mnuFileDel", "删除(&D)..."),
          item("mnuFileDelete", "安全删除..."),
          item("mnuFileReName", "重命名(&N)..."),
          item("mnuFileNameEncoding", "转换文件名编码(&M)..."),
          separator,
          item("mnuFileClipCopy", "复制到剪贴板"),
          item("mnuFileClipCut", "剪切到剪贴板"),
          item("mnuFilePaste", "粘贴"),
          item("mnuFileTrash", "移到回收站(&H)"),
          item("mnuFileUndo", "撤销"),
          item("mnuFileUndoHistory", "撤销历史(&U)..."),
          separator,
          item("mnuFileExtractHere", "解压到此处"),
          item("mnuFileExtractToFolder", "解压到文件夹"),
          item("mnuFileExtractTo", "解压到..."),
          item("mnuFileCompress", "压缩..."),
          item("mnuFileTestArchive", "测试压缩文件"),
          submenu("mnuFileArchiveEncoding", "压缩文件名编码"),
          item("mnuArchiveEncoding0", "自动"),
          item("mnuArchiveEncoding1", "GBK"),
          item("mnuArchiveEncoding2", "Big5"),
          item("mnuArchiveEncoding3", "Shift_JIS"),
          item("mnuArchiveEncoding4", "UTF-8"),
          end,
          separator,
          item("mnuFilePlay", "播放(&P)..."),
          item("mnuFileChkVirus", "检查病毒(&T)..."),
          item("mnuFileFind", "查找(当前文件夹)(&F)..."),
          separator,
          item("mnuFileSaveInfo", "保存选中文件信息(&S)..."),
          item("mnuFileSaveFileList", "生成选中文件列表(&L)..."),
          separator,
          item("mnuFileNew", "新建文件(&W)..."),
          item("mnuFileRefresh", "刷新(&N)"),
          item("mnuFileUnmount", "卸载"),
          item("mnuFileEject", "弹出"),
          item("mnuFilePowerOff", "安全移除"),
          separator,
          item("mnuFileOpenFromWindows", "从资源管理器打开文件(&E)...")}},
        {"mnuFolder",
         "文件夹(&L)",
         true,
         {item("mnuFolderExpand", "展开(&A)"),
          item("mnuFolderUp", "向上一级(&U)"),
          item("mnuFolderAttribute", "查看属性..."),
          separator,
          item("mnuFolderCopy", "复制(&C)..."),
          item("mnuFolderRemove", "移动(&R)..."),
          item("mnuFolderDel", "删除(&D)..."),
          item("mnuFolderDelete", "安全删除..."),
          keyOnlyItem("mnuFolderSetAccess", "设置NTFS权限..."),
          separator,
          item("mnuFolderClipCopy", "复制到剪贴板"),
          item("mnuFolderClipCut", "剪切到剪贴板"),
          item("mnuFolderPaste", "粘贴"),
          item("mnuFolderTrash", "移到回收站(&H)"),
          separator,
          item("mnuFolderSaveFileInfo", "保存全部文件信息(&S)..."),
          item("mnuFolderSaveFileNameList", "生成全部文件列表(&L)..."),
          separator,
          submenu("mnuFolderNewFolderMenu", "新建文件夹"),
          item("mnuFolderNewFolder", "单个文件夹..."),
          item("mnuFolderNewFolders", "批量新建文件夹..."),
          end,
          separator,
          item("mnuFolderOpenByWindows", "使用资源管理器打开(&O)..."),
          item("mnuFolderOpenFromWindows", "从资源管理器打开(&F)...")}},
        {"mnuSelect",
         "选择(&S)",
         true,
         {item("mnuSelectPattern", "文件掩码(&P)..."),
          separator,
          item("mnuSelectAllItem", "全部选定(&A)"),
          item("mnuSelectNoItem", "全部不选(&N)"),
          item("mnuSelectNotItem", "反向选择(&I)"),
          separator,
          item("mnuSelectSelItem0", "增加选择类型(&+)"),
          item("mnuSelectSelItem1", "减少选择类型(&-)"),
          item("mnuSelectSameExtNameItem", "选择同扩展名(&S)"),
          item("mnuSelectSameExtNameNotItem", "不选同扩展名(&E)"),
          item("mnuSelectKeyword", "包含关键字(&K)..."),
          separator,
          item("mnuSelectOnlyDispSelectedItem", "仅显示所选文件(&C)"),
          item("mnuSelectDispAllItem", "显示全部文件(&L)"),
          separator,
          item("mnuSelectCopyFileDir", "复制文件夹路径(&D)"),
          item("mnuSelectCopyFName", "复制文件名(&F)"),
          item("mnuSelectCopyFileName", "复制文件完整路径(&N)"),
          item("mnuSelectCopyFileDir83", "复制文件夹路径(8.3 短名)"),
          item("mnuSelectCopyFName83", "复制文件名(8.3 短名)"),
          item("mnuSelectCopyFileName83", "复制文件完整路径(8.3 短名)"),
          separator,
          item("mnuSelectShowInCommand0", "在命令行显示路径(&L)"),
          item("mnuSelectShowInCommand1", "在命令行显示文件名(&I)")}},
        {"mnuNavigation",
         "导航(&N)",
         true,
         {item("mnuNavigationTo", "定位到文件(&T)..."), separator, item("mnuNavigationBack", "后退(&B)"),
          item("mnuNavigationRootDir", "根目录(&R)"), item("mnuNavigationFolderUp", "上级文件夹(&U)"),
          separator, item("mnuNavigationFavourites0", "添加到书签夹(&A)..."),
          item("mnuNavigationFavourites1", "管理书签夹(&M)..."),
          item("mnuNavigationFavourites2", "打开书签夹(&O)..."), separator,
          item("mnuNavigationGoToDir", "常用文件夹列表(&L)..."),
          item("mnuNavigationFolderHistory", "历史文件夹列表(&H)..."),
          item("mnuNavigationEditDir", "编辑路径(&E)"), separator,
          item("mnuNavigationLastCmd", "上一条命令行(&V)"), item("mnuNavigationNextCmd", "下一条命令行(&N)"),
          item("mnuNavigationClearCmd0", "清除命令行(&C)"),
          item("mnuNavigationClearCmd1", "清空所有命令行记录(&R)")}},
        {"mnuView", "视图(&V)", true, {item("mnuViewWindowInFront", "窗口在最前面")}},
        {"mnuTools",
         "工具(&T)",
         true,
         {item("mnuToolsCut", "文件分卷(&C)..."),
          item("mnuToolsReFileNames", "批量重命名(&M)..."),
          item("mnuToolsFileAdd", "文件合并(&Q)..."),
          separator,
          item("mnuToolsGetIcon", "图标提取(&I)..."),
          item("mnuToolsRegCtrlFile", "控件文件注册/反注册(&G)..."),
          item("mnuToolsExpand", "系统文件展开(&E)..."),
          separator,
          item("mnuToolsHTMLCompress", "HTML文件压缩(&C)..."),
          item("mnuToolsCreatePlayList", "生成播放列表(&L)..."),
          item("mnuToolsTxtToHtml", "Txt -> Html..."),
          item("mnuToolsHtmlToTxt", "Html -> Txt..."),
          item("mnuToolsPicTo", "图像格式转换..."),
          item("mnuToolsTxtTo", "文本字符转换(&T)..."),
          item("mnuToolsNameToCase0", "文件名大写 -> 小写(&U)..."),
          item("mnuToolsNameToCase1", "文件名小写 -> 大写(&L)..."),
          separator,
          item("mnuToolsSlidora", "Slidora (1.0 Beta)..."),
          item("mnuToolsAscii", "Entitor (2.0 Beta)..."),
          item("mnuToolsTraymate", "Traymate (2.0 Beta)..."),
          separator,
          item("mnuToolsExtNameInfo", "文件扩展名信息(在线)..."),
          separator,
          submenu("mnuWinTools", "Windows 自带工具"),
          item("mnuWinTool0", nullptr),
          item("mnuWinTool1", nullptr),
          item("mnuWinTool2", nullptr),
          item("mnuWinTool3", nullptr),
          item("mnuWinTool4", nullptr),
          item("mnuWinTool5", nullptr),
          item("mnuWinTool6", nullptr),
          item("mnuWinTool7", nullptr),
          item("mnuWinTool8", nullptr),
          end}},
        {"mnuOptions",
         "配置(&O)",
         true,
         {item("mnuOptionsSaveAllConfigs", "立即保存所有配置(&C)"),
          item("mnuOptionsRe", "还原默认配置(&R)..."), separator,
          item("mnuLogFile", "查看文件操作日志(&L)..."), item("mnuLogSystem", "查看软件日志(&S)..."),
          separator, item("mnuOptionsClearHistory0", "清空DOS命令行记录(&H)"),
          item("mnuOptionsClearHistory1", "清空文件查找记录(&F)"),
          item("mnuOptionsClearHistory2", "清空文件夹地址记录(&A)"), separator,
          item("mnuOptionsOptions", "首选项(&O)...")}},
        {"mnuHelp",
         "帮助(&H)",
         true,
         {item("mnuHelpContents", "目录(&C)..."), item("mnuTips", "漫游 Pathwick(&T)..."), separator,
          item("mnuHelpVarHistory", "版本历史..."), item("mnuHelpShortKey", "快捷键列表..."),
          submenu("mnuReadme", "自述文件"), item("mnuPWReadme", "Pathwick..."),
          item("mnuEntitorReadme", "Entitor..."), item("mnuSlidoraReadme", "Slidora..."),
          item("mnuTraymateReadme", "Traymate..."), end, item("mnuHelpLicense", "最终用户使用许可协议..."),
          separator, item("mnuHelpDonate", "捐助(&D)..."), item("mnuHelpGoToBlog", "作者的Blog..."),
          item("mnuMailToMe", "给作者写信(&M)..."), item("mnuHelpReportError", "软件错误报告(&R)..."),
          separator, item("mnuHelpAbout", "关于(&A)...")}},
        {"mnuSBarMenu",
         "SBarMenu",
         false,
         {item("mnuCopyToClipBoard", "复制到剪贴板(&C)"), item("mnuSaveFileInfo", "保存到文件(&I)...")}},
        {"mnuFileCtrl",
         "FileCtrl",
         false,
         {item("mnuFileInfoCtrlCopy", "复制(&C)"), item("mnuFileInfoCtrlSaveAs", "另存为文件(&S)..."),
          item("mnuTextCtrlAll", "全选(&A)"), item("mnuTextCtrlCopy", "复制(&C)"),
          item("mnuPicCtrlShow", "以真实尺寸查看(&L)..."), item("mnuPicCtrlCopy", "复制到剪贴板(&C)"),
          item("mnuPicCtrlToWall", "设置为墙纸(&S)")}},
        {"mnuGoToDirs",
         "GoToDir",
         false,
         {item("mnuGoToDirsFavourites0", "添加到书签夹(&A)..."),
          item("mnuGoToDirsFavourites1", "管理书签夹(&M)..."),
          item("mnuGoToDirsFavourites2", "打开书签夹(&O)..."), separator,
          submenu("mnuGoToDirSystemMenu", "系统目录(&W)"), item("mnuGoToDirSystem0", "&1.Windows/Winnt"),
          item("mnuGoToDirSystem1", "&2.System32"), item("mnuGoToDirSystem2", "&3.System"),
          item("mnuGoToDirSystem3", "&4.Temp"), end, separator, item("mnuGoToDir0", "我的文档(&M)"),
          item("mnuGoToDir1", "桌面(&D)"), item("mnuGoToDir2", "开始菜单(&S)"),
          item("mnuGoToDir3", "程序组(&P)"), item("mnuGoToDir4", "Application Data(&A)"),
          item("mnuGoToDir5", "Pathwick 安装目录")}},
        {"mnuFolderHis",
         "FolderHistory",
         false,
         {item("mnuFolderHistory0", "0"), item("mnuFolderHistory1", ""), item("mnuFolderHistory2", ""),
          item("mnuFolderHistory3", ""), item("mnuFolderHistory4", ""), item("mnuFolderHistory5", ""),
          item("mnuFolderHistory6", ""), item("mnuFolderHistory7", ""), item("mnuFolderHistory8", ""),
          item("mnuFolderHistory9", "")}},
    };
    return menus;
}

} // namespace

MainMenus::MainMenus(QMenuBar* bar, QWidget* owner) {
    // Each definition becomes one QMenu parented to owner, so Qt deletes the menus with that
    // widget.
    for (const MenuDefinition& definition : definitions()) {
        auto* top = new QMenu(QString::fromUtf8(definition.caption), owner);
        top->setObjectName(QString::fromLatin1(definition.name));
        // Keyed by object name; QHash::insert replaces an earlier entry of the same name, so a
        // repeated name would leave only the last menu reachable.
        m_menus.insert(top->objectName(), top);
        // Popup-only menus are built the same way but never appear on the bar.
        if (definition.inMenuBar)
            bar->addMenu(top);
        // The menu that receives Item and Separator rows: the top menu, or the submenu most
        // recently opened.
        QMenu* current = top;
        for (const Entry& entry : definition.entries) {
            switch (entry.kind) {
            case Kind::Separator:
                current->addSeparator();
                break;
            case Kind::Submenu:
                // Added to top, not to current, so a Submenu row that follows another without an
                // end row opens a sibling, not a nested menu.
                current = top->addMenu(QString::fromUtf8(entry.caption));
                current->setObjectName(QString::fromLatin1(entry.name));
                m_menus.insert(current->objectName(), current);
                break;
            case Kind::End:
                // An end row with no submenu open leaves current at top and changes nothing.
                current = top;
                break;
            case Kind::Item: {
                const QString name = QString::fromLatin1(entry.name);
                QAction* action =
                    current->addAction(entry.caption ? QString::fromUtf8(entry.caption) : QString());
                action->setObjectName(name);
                // Disabled until the window binds a handler to the name, so an item without one
                // stays visibly unavailable.
                action->setEnabled(false);
                const KeyChord chord = keyOfCommand(name);
                // A key of zero means the command has no key; the item then shows no shortcut.
                if (chord.key) {
                    // Shown in the menu only: the window's key table decides which widget
                    // may run it, so typing into a box never triggers a command.
                    action->setShortcut(QKeySequence(QKeyCombination(chord.modifiers, Qt::Key(chord.key))));
                    // Widget context limits the shortcut to the menu widget itself, so the key
                    // text appears beside the item while the window's key filter does the actual
                    // dispatch.
                    action->setShortcutContext(Qt::WidgetShortcut);
                }
                // Each item, whether enabled later or not, can be found by name; a repeated name
                // would keep only the last action.
                m_actions.insert(name, action);
                // Recorded for isKeyOnly, which the window's bindCommand checks to keep such an
                // item disabled.
                if (entry.keyOnly)
                    m_keyOnly.insert(name);
                break;
            }
            }
        }
    }
    // The system-tool item for index i is named mnuWinTool<i>; its caption comes from
    // systemToolCaption(i), matching the handler the window binds to the same index.
    for (int i = 0; i < systemTools().size(); ++i)
        m_actions.value(QStringLiteral("mnuWinTool%1").arg(i))->setText(systemToolCaption(i));
}

QAction* MainMenus::action(const QString& name) const {
    // QHash::value returns null for a name not in the table.
    QAction* found = m_actions.value(name);
    // In debug builds an unknown name stops the program with the name in the message; release
    // builds return null.
    Q_ASSERT_X(found, "MainMenus::action", qPrintable(name));
    return found;
}

bool MainMenus::isKeyOnly(const QString& name) const {
    // True only for names built with keyOnlyItem.
    return m_keyOnly.contains(name);
}

QMenu* MainMenus::menu(const QString& name) const {
    // Unlike action(), an unknown name is not asserted and simply gives null.
    return m_menus.value(name);
}

} // namespace pw::browser
