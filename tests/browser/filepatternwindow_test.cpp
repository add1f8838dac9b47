// The mask window: categories, the mask box and what each button returns.
#include "browser/filtercategories.h"
#include "browser/ui/filepatternwindow.h"
#include "support/accessiblenames.h"
#include "support/testfiles.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using pw::browser::FilePatternWindow;
using pw::browser::filterCategories;

namespace {

// Finds a child widget by object name; if there is none, the current test fails with the name in
// the message.
template <typename T> T* child(QWidget& window, const char* name) {
    T* widget = window.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

// Clicks the centre of the row's rectangle on the viewport, which is the widget that receives a
// list's mouse events.
void clickRow(QListWidget* list, int row) {
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
}

} // namespace

TEST(FilePatternWindow, ShowsTheCategoriesAndTheCurrentMask) {
    // The arguments are the parent, the mask to show in the box, and whether the window stays on
    // top.
    FilePatternWindow window(nullptr, QStringLiteral("*.log"), false);
    // unnamedControls lists controls that have no accessible name, so an empty list means a screen
    // reader can name every control.
    EXPECT_EQ(pw::testing::unnamedControls(&window), QStringList());
    EXPECT_EQ(window.objectName(), QStringLiteral("frmFilePattern"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("文件掩码"));
    EXPECT_EQ(child<QLabel>(window, "lblPattern")->text(),
              QString::fromUtf8("选择文件类型或输入文件掩码,支持通配符,多个请用\";\"分割:"));
    EXPECT_EQ(child<QLineEdit>(window, "txtPattern")->text(), QStringLiteral("*.log"));
    EXPECT_EQ(child<QPushButton>(window, "cmdOK")->text(), QStringLiteral("确定(&O)"));
    EXPECT_EQ(child<QPushButton>(window, "cmdClose")->text(), QStringLiteral("关闭(&C)"));
    // Equal minimum and maximum sizes mean the window cannot be resized.
    EXPECT_EQ(window.minimumSize(), window.maximumSize()) << "fixed size";
    // WindowType_Mask removes the hint bits, so this checks that the window type is exactly Tool.
    EXPECT_EQ(window.windowFlags() & Qt::WindowType_Mask, Qt::Tool) << "kept out of the task bar";
    EXPECT_FALSE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // With true as the third constructor argument, the stays-on-top hint is added.
    EXPECT_TRUE(FilePatternWindow(nullptr, QString(), true).windowFlags().testFlag(Qt::WindowStaysOnTopHint));

    auto* list = child<QListWidget>(window, "lstPattern");
    QStringList names;
    for (int i = 0; i < list->count(); ++i)
        names << list->item(i)->text();
    // The list shows the ten entries of filterCategories; the first and last are checked by name.
    ASSERT_EQ(names.size(), 10);
    EXPECT_EQ(names.first(), QStringLiteral("所有文件"));
    EXPECT_EQ(names.last(), QStringLiteral("临时文件"));
}

TEST(FilePatternWindow, ClickingACategoryPutsItsMaskIntoTheBox) {
    FilePatternWindow window(nullptr, QStringLiteral("*.log"), false);
    window.show();
    // The window must be exposed before clicking so the items have rectangles laid out.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto* list = child<QListWidget>(window, "lstPattern");
    auto* box = child<QLineEdit>(window, "txtPattern");
    EXPECT_EQ(box->text(), QStringLiteral("*.log")) << "showing the window changes nothing";

    // The rows are clicked out of order, including the last and the first, so each click must
    // replace the box's text whatever was selected before.
    for (const int row : {9, 0, 4, 1}) {
        clickRow(list, row);
        // The list rows follow the order of filterCategories, so row i in the list is category i.
        EXPECT_EQ(list->item(row)->text(), filterCategories().at(row).name);
        EXPECT_EQ(box->text(), filterCategories().at(row).mask) << row;
    }
    box->setText(QStringLiteral("typed"));
    clickRow(list, 1);
    // Clicking the row that is already selected refills the box, so the text comes back even
    // though the selection did not change.
    EXPECT_EQ(box->text(), QStringLiteral("*.exe;*.com;*.bat;*.pif"))
        << "the selected category clicked again";

    list->setFocus();
    QTest::keyClick(list, Qt::Key_Down);
    // Moving down by keyboard from row 1 to row 2 also fills the box; this is row 2's mask.
    EXPECT_EQ(box->text(), QStringLiteral("*.txt;*.doc;*.xls;*.ppt;*.pdf"));
}

// ask runs the window modally; OK and Return return the typed mask trimmed, while Close, Escape
// and text that is all blanks return an empty string.
TEST(FilePatternWindow, ButtonsDecideWhatIsReturned) {
    struct Case {
        const char* how;
        QString typed;
        QString expected;
    };
    const Case cases[] = {
        {"cmdOK", QStringLiteral("  *.txt;*.doc \t"), QStringLiteral("*.txt;*.doc")},
        {"cmdOK", QStringLiteral("   "), QString()},
        {"cmdClose", QStringLiteral("*.txt"), QString()},
        {"Escape", QStringLiteral("*.txt"), QString()},
        {"Return", QStringLiteral(" *.c "), QStringLiteral("*.c")},
    };
    for (const Case& c : cases) {
        QString shownMask;
        // ask blocks in its own modal loop, so the typing and clicking are queued with a
        // zero-delay timer that runs inside that loop once the window is up.
        QTimer::singleShot(0, [&] {
            auto* window = qobject_cast<FilePatternWindow*>(QApplication::activeModalWidget());
            ASSERT_NE(window, nullptr);
            auto* box = child<QLineEdit>(*window, "txtPattern");
            // shownMask records the box text before any typing, to check that ask fills the box
            // with the mask it was given.
            shownMask = box->text();
            box->setText(c.typed);
            const QString how = QString::fromLatin1(c.how);
            if (how == QLatin1String("Escape"))
                QTest::keyClick(box, Qt::Key_Escape);
            else if (how == QLatin1String("Return"))
                QTest::keyClick(box, Qt::Key_Return);
            else
                QTest::mouseClick(child<QPushButton>(*window, c.how), Qt::LeftButton);
        });
        // Comparing with QString() also accepts an empty result, since QString compares null and
        // empty strings as equal.
        EXPECT_EQ(FilePatternWindow::ask(nullptr, QStringLiteral("*.*"), false), c.expected) << c.how;
        EXPECT_EQ(shownMask, QStringLiteral("*.*"));
    }
}
