#pragma once

#include <QByteArray>
#include <QString>

namespace pw::core {

// What the desktop version adds to the preferences, kept in Config/Desktop.cfg as "key=value"
// lines beside the settings record, so Config.cfg keeps its layout for every reader of it.
// A missing or unreadable file gives the defaults; unknown lines are ignored and dropped.
struct DesktopSettings {
    bool showFileIcons = true; // "在文件列表中显示文件图标"

    static DesktopSettings fromText(const QByteArray& text);
    QByteArray toText() const;
    bool operator==(const DesktopSettings&) const = default;
};

inline constexpr char kDesktopSettingsFile[] = "Desktop.cfg";

} // namespace pw::core
