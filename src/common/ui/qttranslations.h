#pragma once

#include <QLocale>
#include <QString>

class QCoreApplication;

namespace pw::common {

// The locale whose Qt translations a program speaking Chinese loads: the user's own when it
// is a Chinese locale (so zh_TW keeps traditional characters), otherwise zh_CN, so that Qt's
// standard dialogs, buttons and context menus never read English inside the Chinese windows.
QLocale qtTranslationLocale(const QLocale& userLocale);

// Installs Qt's own translations (the Debian package qt6-translations-l10n) for that locale,
// from `folder` (by default Qt's translations folder). Returns whether a catalogue was found.
bool installQtTranslations(QCoreApplication& app, const QLocale& userLocale = QLocale::system(),
                           const QString& folder = {});

} // namespace pw::common
