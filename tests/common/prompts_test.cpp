/*
 * Tests the prompt helpers that need no real window. boundedMessageText and elidedMiddle keep
 * message text short by cutting over-long lines in the middle and bounding the whole.
 * chooseExistingFolder asks again through a Prompts object until it gets an existing folder or an
 * empty answer. dialogNameFilters turns a filter of "label|pattern" pairs into Qt name filters.
 * ScriptedPrompts answers from lists and records each box it is asked to show, so a test can check
 * the whole sequence.
 */
#include "common/prompts.h"

#include "support/scriptedprompts.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pw::common;

namespace {

// A name of megabytes is shown by its ends; each line of a list is bounded, as is the whole.
TEST(MessageText, EachNameAndTheWholeTextAreBounded) {
    const QString huge =
        QStringLiteral("http://") + QString(10 * 1024 * 1024, QLatin1Char('a')) + QStringLiteral("z");
    const QString shown = boundedMessageText(QStringLiteral("以下项目不是这台电脑上存在的文件,没有粘贴:\n") +
                                             huge + QStringLiteral("\n/tmp/short.txt"));
    const QStringList lines = shown.split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], QStringLiteral("以下项目不是这台电脑上存在的文件,没有粘贴:"));
    EXPECT_LE(lines[1].size(), kShownLineLength);
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("http://aaa")));
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("aaaz")));
    EXPECT_TRUE(lines[1].contains(QChar(0x2026)));
    EXPECT_EQ(lines[2], QStringLiteral("/tmp/short.txt"));

    QString many;
    // A hundred thousand lines of 300 letters, about thirty million characters in all, must come
    // out under 300000.
    for (int i = 0; i < 100000; ++i)
        many += QString(300, QLatin1Char('x')) + QLatin1Char('\n');
    EXPECT_LT(boundedMessageText(many).size(), 300000);

    // A character outside the basic plane is never cut in half.
    const QString wide = QString::fromUcs4(U"\U0001F600").repeated(300);
    const QString elided = elidedMiddle(wide);
    EXPECT_LE(elided.size(), kShownLineLength + 2);
    for (qsizetype i = 0; i < elided.size(); ++i) {
        // Every high surrogate needs a low one after it, and every low one a high one before it.
        const bool paired = elided.at(i).isHighSurrogate()
                                ? i + 1 < elided.size() && elided.at(i + 1).isLowSurrogate()
                            : elided.at(i).isLowSurrogate() ? i > 0 && elided.at(i - 1).isHighSurrogate()
                                                            : true;
        EXPECT_TRUE(paired) << i;
    }
    EXPECT_EQ(boundedMessageText(QStringLiteral("短")), QStringLiteral("短"));
}

TEST(FolderChooser, AsksAgainUntilAFolderExists) {
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("file.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    pw::testing::ScriptedPrompts prompts;
    // Three answers in turn: a path that does not exist, a file, then the folder itself.
    prompts.folderAnswers = {dir.filePath(QStringLiteral("gone")), file.fileName(), dir.path()};
    EXPECT_EQ(chooseExistingFolder(prompts, QString()), dir.path());
    // Five boxes: chooser, error, chooser, error, chooser. The empty title passed in comes out as
    // the default title at index 0.
    ASSERT_EQ(prompts.shown.size(), 5);
    EXPECT_EQ(prompts.shown.at(0).title, QStringLiteral("请选择要打开的文件夹"));
    for (int i : {1, 3}) {
        EXPECT_EQ(prompts.shown.at(i).text, QStringLiteral("无效目录!"));
        EXPECT_EQ(prompts.shown.at(i).title, QStringLiteral("错误"));
        EXPECT_EQ(prompts.shown.at(i).icon, MessageIcon::Critical);
    }

    // The scripted answers are used up here, and the result must be empty. The title given is used
    // as it is.
    EXPECT_EQ(chooseExistingFolder(prompts, QStringLiteral("选择")), QString()) << "cancel gives empty text";
    EXPECT_EQ(prompts.shown.last().title, QStringLiteral("选择"));
}

// Filters come in "label|pattern" pairs. Each pair becomes "label (patterns)" with ';' turned into
// spaces, a text without '|' stays as it is, and an empty one gives no filter.
TEST(FileDialogs, FiltersOfTheWindowsFormat) {
    const struct {
        QString filter;
        QStringList nameFilters;
    } cases[] = {
        {QString::fromUtf8("Pathwick 书签夹配置(*.fdv)|*.fdv"),
         {QString::fromUtf8("Pathwick 书签夹配置(*.fdv) (*.fdv)")}},
        {QStringLiteral("*.htm|*.htm|*.*|*.*"),
         {QStringLiteral("*.htm (*.htm)"), QStringLiteral("*.* (*.*)")}},
        {QStringLiteral("Pictures|*.jpg;*.png"), {QStringLiteral("Pictures (*.jpg *.png)")}},
        {QStringLiteral("*.txt"), {QStringLiteral("*.txt")}},
        {QString(), {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dialogNameFilters(c.filter), c.nameFilters) << c.filter.toStdString();
}

} // namespace
