// The shared popup menu opened with part of its actions.
#include "browser/ui/partialmenu.h"

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

using namespace pw::browser;

namespace {

// Collects the object names of visible actions in menu order, so one list captures the state
// before, during and after the call.
QStringList visibleNames(const QMenu& menu) {
    QStringList names;
    for (QAction* action : menu.actions()) {
        if (action->isVisible())
            names << action->objectName();
    }
    return names;
}

struct PartialMenuCase {
    const char* label;
    bool deleteWhileOpen;
};

class PartialMenuTest : public ::testing::TestWithParam<PartialMenuCase> {};

TEST_P(PartialMenuTest, ShowsOnlyTheChosenActionsAndLeavesTheMenuAsItWas) {
    // The menu is created on the heap so the deleted case can free it with deleteLater; the
    // QPointer guard becomes null then, which the test checks afterwards.
    auto* menu = new QMenu;
    QPointer<QMenu> guard(menu);
    for (const char* name : {"mnuTextCtrlCopy", "mnuTextCtrlFind", "mnuPicCtrlShow", "mnuHidden"})
        menu->addAction(QString::fromLatin1(name))->setObjectName(QString::fromLatin1(name));
    // The predicate selects mnuHidden even though it starts hidden, so the test expects chosen
    // actions to be shown while the menu is open and hidden again afterwards.
    QAction* hidden = menu->actions().constLast();
    hidden->setVisible(false);
    QAction* ownDefault = menu->actions().constFirst();
    menu->setDefaultAction(ownDefault);
    QAction* picture = menu->actions().at(2);

    QStringList whileOpen;
    QAction* defaultWhileOpen = nullptr;
    // The zero-delay timer fires from the event loop while the menu runs. It records what is shown
    // and the default, then ends the menu by closing it or deleting it.
    QTimer::singleShot(0, menu, [&] {
        whileOpen = visibleNames(*menu);
        defaultWhileOpen = menu->defaultAction();
        if (GetParam().deleteWhileOpen)
            menu->deleteLater();
        else
            menu->close();
    });
    execMenuShowing(
        menu,
        [](const QAction& action) {
            return action.objectName().startsWith(QLatin1String("mnuPicCtrl")) ||
                   action.objectName() == QLatin1String("mnuHidden");
        },
        QPoint(0, 0), picture);

    EXPECT_EQ(whileOpen, (QStringList{"mnuPicCtrlShow", "mnuHidden"}));
    EXPECT_EQ(defaultWhileOpen, picture);
    if (GetParam().deleteWhileOpen) {
        EXPECT_TRUE(guard.isNull());
        return;
    }
    ASSERT_FALSE(guard.isNull());
    EXPECT_EQ(visibleNames(*menu), (QStringList{"mnuTextCtrlCopy", "mnuTextCtrlFind", "mnuPicCtrlShow"}));
    // The menu's own default, the first action, is expected back after the call.
    EXPECT_EQ(menu->defaultAction(), ownDefault);
    delete menu;
}

// The lambda names each instance from its label, giving names ending in /closed and /deleted.
INSTANTIATE_TEST_SUITE_P(Menus, PartialMenuTest,
                         ::testing::Values(PartialMenuCase{"closed", false},
                                           PartialMenuCase{"deleted", true}),
                         [](const auto& info) { return std::string(info.param.label); });

} // namespace
