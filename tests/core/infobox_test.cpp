#include "core/mainwindowaccess.h"
#include "core/prompts.h"
#include "core/ui/infobox.h"
#include "support/scriptedprompts.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace pw::core;

TEST(InfoBox, ShowsCaptionAndTextAtItsDesignedSize) {
    QPointer<InfoBox> box =
        showInfoBox(QStringLiteral("正在退出..."), QStringLiteral("退出软件"), false, 0, nullptr, false);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->objectName(), QStringLiteral("frmInfoBox"));
    EXPECT_EQ(box->windowTitle(), QStringLiteral("退出软件"));
    EXPECT_EQ(box->findChild<QLabel*>(QStringLiteral("lblInfo"))->text(), QStringLiteral("正在退出..."));
    EXPECT_EQ(box->size(), QSize(twipsToPixels(3915), twipsToPixels(1635)));
    EXPECT_TRUE(box->isVisible());
    EXPECT_FALSE(box->isModal());
    EXPECT_FALSE(box->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(box->timer()->isActive()) << "interval 0: the box stays until its caller closes it";
    QTest::qWait(200);
    EXPECT_TRUE(box && box->isVisible());
    box->close();
    QTRY_VERIFY(box.isNull());
}

TEST(InfoBox, ClosesItselfAfterItsInterval) {
    QElapsedTimer clock;
    clock.start();
    QPointer<InfoBox> box =
        showInfoBox(QStringLiteral("完成"), QStringLiteral("复制"), false, 1500, nullptr, false);
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->timer()->isActive());
    QTRY_VERIFY_WITH_TIMEOUT(box.isNull(), 4000);
    EXPECT_GE(clock.elapsed(), 1400);
}

TEST(InfoBox, TopmostWhenTheMainWindowIsInFront) {
    QWidget owner;
    owner.show();
    QPointer<InfoBox> box = showInfoBox(QStringLiteral("x"), QStringLiteral("y"), false, 0, &owner, true);
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(box->parentWidget(), &owner);
    box->close();
}

TEST(FolderChooser, AsksAgainUntilAFolderExists) {
    QTemporaryDir dir;
    pw::testing::ScriptedPrompts prompts;
    prompts.folderAnswers = {dir.filePath(QStringLiteral("gone")), dir.path()};
    EXPECT_EQ(chooseExistingFolder(prompts, QString()), dir.path());
    ASSERT_EQ(prompts.shown.size(), 3);
    EXPECT_EQ(prompts.shown.at(0).title, QStringLiteral("请选择要打开的文件夹"));
    EXPECT_EQ(prompts.shown.at(1).text, QStringLiteral("无效目录!"));
    EXPECT_EQ(prompts.shown.at(1).title, QStringLiteral("错误"));
    EXPECT_EQ(chooseExistingFolder(prompts, QStringLiteral("选择")), QString()) << "cancel gives empty text";
}

TEST(FileDialogs, FiltersOfTheDesignFormat) {
    EXPECT_EQ(dialogNameFilters(QString::fromUtf8("Pathwick 书签夹配置(*.fdv)|*.fdv")),
              QStringList{QString::fromUtf8("Pathwick 书签夹配置(*.fdv) (*.fdv)")});
    EXPECT_EQ(dialogNameFilters(QStringLiteral("*.htm|*.htm|*.*|*.*")),
              (QStringList{QStringLiteral("*.htm (*.htm)"), QStringLiteral("*.* (*.*)")}));
    EXPECT_EQ(dialogNameFilters(QStringLiteral("Pictures|*.jpg;*.png")),
              QStringList{QStringLiteral("Pictures (*.jpg *.png)")});
}
