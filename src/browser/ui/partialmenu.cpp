/*
 * Shows a shared menu with only some actions by saving each action's visibility, applying shown,
 * running the menu, then restoring visibility and the previous default action, unless the menu was
 * deleted while open.
 */
#include "partialmenu.h"

#include <QAction>
#include <QHash>
#include <QMenu>
#include <QPointer>

namespace pw::browser {

void execMenuShowing(QMenu* menu, const std::function<bool(const QAction&)>& shown, const QPoint& at,
                     QAction* defaultAction) {
    QPointer<QMenu> guard(menu);
    QHash<QAction*, bool> wasVisible;
    for (QAction* action : menu->actions()) {
        wasVisible.insert(action, action->isVisible());
        action->setVisible(shown(*action));
    }
    QAction* previousDefault = menu->defaultAction();
    if (defaultAction)
        menu->setDefaultAction(defaultAction);
    menu->exec(at);
    if (!guard)
        return;
    menu->setDefaultAction(previousDefault);
    for (auto it = wasVisible.cbegin(); it != wasVisible.cend(); ++it)
        it.key()->setVisible(it.value());
}

} // namespace pw::browser
