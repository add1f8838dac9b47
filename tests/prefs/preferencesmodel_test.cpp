/*
 * Checks how PreferencesModel copies an AppConfig into its editable lists and texts and back
 * again, and how changeStartPassword handles setting, changing and removing the start password.
 * fillFrom fills the model, and takeOverOnClose writes it back and reports whether the paired
 * character tables agree. The text fields are taken over even when it returns false, but the lists
 * are taken over only when it returns true.
 */
#include "core/startuppassword.h"
#include "prefs/preferencesmodel.h"
#include "support/scriptedprompts.h"

#include <gtest/gtest.h>

using namespace pw::core;
using namespace pw::prefs;
using pw::testing::ScriptedPrompts;

// The default tables hold 93 characters each, so chopping 3 from the double-width table cuts both
// lists to 90. The 3 extra punctuation characters are dropped to match the 34 of the other table,
// which leaves the English table equal to its default.
TEST(PreferencesModel, DamagedTablesAreCutToTheShorterSoTheDialogCanClose) {
    AppConfig config = AppConfig::defaults();
    config.DBCChars.chop(3);
    config.ENGInterpunction += QStringLiteral("xyz");
    PreferencesModel model;
    model.fillFrom(config);
    EXPECT_EQ(model.lstSBC.size(), 90);
    EXPECT_EQ(model.lstDBC.size(), 90);
    EXPECT_EQ(model.lstCHSInterpunction.size(), 34);
    EXPECT_TRUE(model.pairsMatch());
    EXPECT_TRUE(model.takeOverOnClose(config));
    EXPECT_EQ(config.SBCChars, defaultSbcChars().left(90));
    EXPECT_EQ(config.ENGInterpunction, defaultEngInterpunction());
}

TEST(PreferencesModel, EmptyTypeTextGivesNoRowsAndAddingStoresNoEmptyEntry) {
    AppConfig config = AppConfig::defaults();
    config.FileTypes[1].clear();
    PreferencesModel model;
    model.fillFrom(config);
    EXPECT_TRUE(model.lstFileType[1].isEmpty());
    model.lstFileType[1].append(QStringLiteral("png"));
    ASSERT_TRUE(model.takeOverOnClose(config));
    EXPECT_EQ(config.FileTypes[1], QStringLiteral("png"));
    // The untouched group keeps its 18 entries, joined by 17 semicolons.
    EXPECT_EQ(config.FileTypes[2].count(QLatin1Char(';')), 17);
}

TEST(PreferencesModel, UnequalPairsKeepTheTextsButNotTheLists) {
    AppConfig config = AppConfig::defaults();
    PreferencesModel model;
    model.fillFrom(config);
    model.txtSearchURL = QStringLiteral("https://example.org/?q=%keyword");
    model.txtAVName = QStringLiteral("/opt/av/scan");
    model.txtAVCmd = QStringLiteral("--file \"%f\"");
    model.lstSBC.removeLast();
    model.lstFileType[0].clear();
    EXPECT_FALSE(model.takeOverOnClose(config));
    EXPECT_EQ(config.SearchURL, model.txtSearchURL);
    // The program name and its arguments are joined with one bar, and fillFrom splits them at the
    // first bar again.
    EXPECT_EQ(config.AVCommand, QStringLiteral("/opt/av/scan|--file \"%f\""));
    EXPECT_EQ(config.FileTypes[0], AppConfig::defaults().FileTypes[0]) << "lists wait until the pairs match";
    EXPECT_EQ(config.SBCChars, defaultSbcChars());
}

TEST(StartPassword, SetChangeAndRemove) {
    struct Step {
        const char* name;
        QList<std::optional<QString>> answers;
        bool changed;
        const char* passwordAfter; // nullptr: empty
        QStringList messages;
    };
    AppConfig config;
    // The steps share one config and run in order. Each step starts from the password the previous
    // one left, so reordering them changes what the old-password prompt must accept.
    const QList<Step> steps = {
        {"typo in the confirmation keeps no password",
         {"secret", "secrte"},
         false,
         nullptr,
         {"两次输入的密码不一致,密码没有改变!"}},
        {"set", {"secret", "secret"}, true, "secret", {}},
        {"wrong old password", {"guess"}, false, "secret", {"旧密码错误!"}},
        {"change", {"secret", "n3w", "n3w"}, true, "n3w", {}},
        {"remove with an empty answer", {"n3w", ""}, true, nullptr, {}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        ScriptedPrompts prompts;
        prompts.inputAnswers = step.answers;
        EXPECT_EQ(changeStartPassword(config, prompts), step.changed);
        EXPECT_EQ(prompts.messageTexts(), step.messages);
        for (const auto& shown : prompts.shown) {
            if (shown.kind == pw::testing::ShownPrompt::Input) {
                EXPECT_TRUE(shown.hideTyping);
            }
        }
        if (step.passwordAfter) {
            EXPECT_TRUE(startuppassword::isHashed(config.StartPassword)) << "never kept in the clear";
            EXPECT_TRUE(
                startuppassword::matches(config.StartPassword, QString::fromUtf8(step.passwordAfter)));
        } else {
            EXPECT_TRUE(config.StartPassword.isEmpty());
        }
    }
}
