/*
 * Checks how a Qt translation catalogue is chosen and installed so that Qt's own widgets show
 * Chinese. The test first checks the locale mapping alone, then real buttons under an installed
 * translator, then that a button box built with no translator reads English. The second test gives
 * a folder with no catalogue and expects a false result with no translator left behind.
 */
#include "common/ui/qttranslations.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QLibraryInfo>
#include <QPushButton>
#include <QTranslator>

#include <gtest/gtest.h>

using namespace pw::common;

namespace {

// Qt's standard buttons read Chinese whatever the locale says, since the windows around them do.
TEST(QtTranslations, StandardButtonsReadChineseInEveryLocale) {
    // Skip rather than fail when the system's Qt catalogue file is absent, since nothing could be
    // installed.
    if (!QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) +
                       QStringLiteral("/qtbase_zh_CN.qm")))
        GTEST_SKIP() << "Qt's translations (qt6-translations-l10n) are not installed";
    struct Case {
        const char* locale;
        const char* expectedLocale;
    };
    const Case cases[] = {
        {"zh_CN", "zh_CN"}, // LANG=zh_CN.UTF-8
        {"C", "zh_CN"},     // LANG=C.UTF-8
        {"en_US", "zh_CN"},
        {"zh_TW", "zh_TW"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        // Only zh_TW keeps its own name here; zh_CN, C and en_US all map to zh_CN.
        EXPECT_EQ(qtTranslationLocale(QLocale(QString::fromLatin1(c.locale))).name(),
                  QString::fromLatin1(c.expectedLocale));
    }
    for (const char* locale : {"zh_CN", "C"}) {
        SCOPED_TRACE(locale);
        ASSERT_TRUE(installQtTranslations(*qApp, QLocale(QString::fromLatin1(locale))));
        QDialogButtonBox buttons(QDialogButtonBox::Cancel | QDialogButtonBox::Open);
        EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));
        EXPECT_EQ(buttons.button(QDialogButtonBox::Open)->text(), QStringLiteral("打开"));
        // Removing and deleting every translator attached to the application means the next round,
        // and the English check after the loop, both start with no translation.
        for (QTranslator* translator : qApp->findChildren<QTranslator*>()) {
            QCoreApplication::removeTranslator(translator);
            delete translator;
        }
    }
    // This box is built after every translator has been removed, so its "Cancel" is Qt's
    // untranslated text.
    QDialogButtonBox untranslated(QDialogButtonBox::Cancel);
    EXPECT_EQ(untranslated.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Cancel"))
        << "the check above would pass without the catalogue";
}

// Without the catalogue the program still starts, in Qt's own English.
TEST(QtTranslations, AMissingCatalogueIsNoFailure) {
    EXPECT_FALSE(
        installQtTranslations(*qApp, QLocale(QStringLiteral("zh_CN")), QStringLiteral("/nonexistent")));
    // A failed install leaves no translator as a child of the application.
    EXPECT_TRUE(qApp->findChildren<QTranslator*>().isEmpty());
}

} // namespace
