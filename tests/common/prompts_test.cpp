#include "common/prompts.h"

#include "support/scriptedprompts.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pw::common;

namespace {

TEST(FolderChooser, AsksAgainUntilAFolderExists) {
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("file.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    pw::testing::ScriptedPrompts prompts;
    prompts.folderAnswers = {dir.filePath(QStringLiteral("gone")), file.fileName(), dir.path()};
    EXPECT_EQ(chooseExistingFolder(prompts, QString()), dir.path());
    ASSERT_EQ(prompts.shown.size(), 5);
    EXPECT_EQ(prompts.shown.at(0).title, QStringLiteral("请选择要打开的文件夹"));
    for (int i : {1, 3}) {
        EXPECT_EQ(prompts.shown.at(i).text, QStringLiteral("无效目录!"));
        EXPECT_EQ(prompts.shown.at(i).title, QStringLiteral("错误"));
        EXPECT_EQ(prompts.shown.at(i).icon, MessageIcon::Critical);
    }

    EXPECT_EQ(chooseExistingFolder(prompts, QStringLiteral("选择")), QString()) << "cancel gives empty text";
    EXPECT_EQ(prompts.shown.last().title, QStringLiteral("选择"));
}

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
