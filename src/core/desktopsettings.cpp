/*
 * Parses and writes the desktop preferences as key=value text; only ShowFileIcons with a value of
 * 0 or 1 is taken.
 */
#include "desktopsettings.h"

#include <QList>

namespace pw::core {

namespace {
constexpr char kShowFileIcons[] = "ShowFileIcons";
}

DesktopSettings DesktopSettings::fromText(const QByteArray& text) {
    DesktopSettings settings;
    for (const QByteArray& raw : text.split('\n')) {
        const QByteArray line = raw.trimmed();
        const qsizetype equals = line.indexOf('=');
        // Skips lines with no '=' and lines starting with it, since those have an empty key.
        if (equals <= 0)
            continue;
        const QByteArray key = line.left(equals).trimmed();
        const QByteArray value = line.mid(equals + 1).trimmed();
        // Any other value keeps what was set before; when the key appears more than once, the last
        // valid line wins.
        if (key == kShowFileIcons && (value == "0" || value == "1"))
            settings.showFileIcons = value == "1";
    }
    return settings;
}

QByteArray DesktopSettings::toText() const {
    return QByteArray(kShowFileIcons) + '=' + (showFileIcons ? '1' : '0') + "\r\n";
}

} // namespace pw::core
