/*
 * Installs Qt's own translated strings in a Chinese locale, so that Qt's built-in texts match the
 * program's language. qtTranslationLocale picks the locale, and installQtTranslations loads the
 * matching catalogue from the given folder or Qt's own.
 */
#include "qttranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace pw::common {

QLocale qtTranslationLocale(const QLocale& userLocale) {
    if (userLocale.language() == QLocale::Chinese)
        return userLocale;
    return QLocale(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China);
}

bool installQtTranslations(QCoreApplication& app, const QLocale& userLocale, const QString& folder) {
    const QString from = folder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : folder;
    // "qt_" is the catalogue that pulls in qtbase, qtmultimedia and the others it names.
    auto* translator = new QTranslator(&app);
    // The first load tries names built from the locale, such as qt_zh_TW. If none exists, the
    // fixed qt_zh_CN catalogue is tried in the same folder.
    if (translator->load(qtTranslationLocale(userLocale), QStringLiteral("qt"), QStringLiteral("_"), from) ||
        translator->load(QStringLiteral("qt_zh_CN"), from)) {
        QCoreApplication::installTranslator(translator);
        return true;
    }
    // The translator has the application as its parent, so it is deleted here at once rather than
    // left unused until the application goes.
    delete translator;
    return false;
}

} // namespace pw::common
