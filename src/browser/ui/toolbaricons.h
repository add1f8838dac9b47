#pragma once

#include <QIcon>
#include <QString>

namespace pw::browser {

// The picture of a toolbar key ("Back", "Up", "Open", ...): the desktop theme's icon when it
// has one, else Qt's own, else a drawn glyph, so no button is ever blank.
QIcon toolbarIcon(const QString& key);

} // namespace pw::browser
