// A path box too narrow for its path shows both ends while it does not have the focus.
#include "common/ui/pathlineedit.h"

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

using pw::common::PathLineEdit;

TEST(PathLineEdit, ANarrowBoxShowsTheRootAndTheFolderUntilItHasTheFocus) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* box = new PathLineEdit(&window);
    auto* other = new PathLineEdit(&window);
    layout->addWidget(box);
    layout->addWidget(other);
    const QString path = QStringLiteral("/home/用户/文档/一个很长的文件夹名称/项目/报告");
    box->setText(path);
    // Half the path's natural width, so the whole path cannot fit.
    box->setFixedWidth(box->fontMetrics().horizontalAdvance(path) / 2);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // Focus goes to the other box, so the first one is drawn in its unfocused, shortened form.
    other->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return other->hasFocus(); }));

    const QString shown = box->shownText();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("/home"))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("报告"))) << shown.toStdString();
    // U+2026 is the ellipsis that marks where the middle was cut out.
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
    EXPECT_LT(shown.size(), path.size());
    EXPECT_EQ(box->text(), path) << "the text itself stays whole";
    EXPECT_EQ(box->toolTip(), path);
    // The same shown text is also readable as the shownText property.
    EXPECT_EQ(box->property("shownText").toString(), shown);

    // Once the box has the focus the shortening is undone, so the caret moves over the real text.
    box->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return box->hasFocus(); }));
    EXPECT_EQ(box->shownText(), path) << "typing sees the text as it is";

    // Wide enough: the whole path and no tool tip.
    box->setFixedWidth(box->fontMetrics().horizontalAdvance(path) + 40);
    other->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return other->hasFocus(); }));
    EXPECT_EQ(box->shownText(), path);
    EXPECT_TRUE(box->toolTip().isEmpty());
}
