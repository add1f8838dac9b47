#pragma once

#include <QHash>
#include <QSet>
#include <QString>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace pw::browser {

// The main window's seven menus and its popup menus, built from one table. Every item
// starts disabled; the window enables an item by giving it its command, so an item whose
// command is not built yet stays visibly unavailable; a key-only item stays so for good and
// only its key runs its command.
class MainMenus {
public:
    MainMenus(QMenuBar* bar, QWidget* owner);

    QAction* action(const QString& name) const;
    QMenu* menu(const QString& name) const;
    bool isKeyOnly(const QString& name) const;
    const QHash<QString, QAction*>& actions() const { return m_actions; }

private:
    QHash<QString, QAction*> m_actions;
    QHash<QString, QMenu*> m_menus;
    QSet<QString> m_keyOnly;
};

} // namespace pw::browser
