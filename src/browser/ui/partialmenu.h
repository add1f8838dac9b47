#pragma once

#include <QPoint>

#include <functional>

class QAction;
class QMenu;

namespace pw::browser {

// Opens a popup menu shared by several places with only the actions shown accepts visible
// (and defaultAction, when given, as its default), then leaves the menu as it was. The menu
// may be deleted while it is open.
void execMenuShowing(QMenu* menu, const std::function<bool(const QAction&)>& shown, const QPoint& at,
                     QAction* defaultAction = nullptr);

} // namespace pw::browser
