#pragma once

#include <QIcon>
#include <QString>

namespace pw::browser {

// The built-in icons (a part of the Tango set) become the fallback of the desktop's icon
// theme: QIcon::fromTheme finds the desktop's icon where it has one, else the built-in one.
// Called before the first icon is looked up; later calls do nothing.
void useBuiltInIconsAsFallback();

// The freedesktop names a toolbar key ("Back", "Up", "Open", ...) asks the theme for, in order;
// the last is one the built-in set has. Empty for an unknown key.
QStringList toolbarIconNames(const QString& key);

// The picture of a toolbar key: the desktop theme's icon when it has one, else the built-in one.
QIcon toolbarIcon(const QString& key);

} // namespace pw::browser
