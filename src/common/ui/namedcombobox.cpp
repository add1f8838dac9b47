/*
 * Replaces the accessible interface of every combo box, through a factory installed once. A box
 * that has its own accessible name reports that as its name and its text as its value. It keeps
 * the children and the press and show-menu actions that Qt's own interface gives.
 */
#include "namedcombobox.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QLineEdit>

namespace pw::common {

namespace {

class NamedComboAccessible : public QAccessibleWidget {
public:
    explicit NamedComboAccessible(QComboBox* box) : QAccessibleWidget(box, QAccessible::ComboBox) {
        // Tells assistive tools that activated(int) is the signal this control acts through.
        addControllingSignal(QStringLiteral("activated(int)"));
    }

    QString text(QAccessible::Text t) const override {
        switch (t) {
        case QAccessible::Name:
            // Without a name of its own a box says its text, as Qt's own does.
            if (!box()->accessibleName().isEmpty())
                return box()->accessibleName();
            // Falls back to the value, so an unnamed box is read as before.
            return text(QAccessible::Value);
        case QAccessible::Value:
            // An editable box reports what is typed in its line edit, which may not match any
            // item.
            return box()->isEditable() ? box()->lineEdit()->text() : box()->currentText();
        default:
            return QAccessibleWidget::text(t);
        }
    }

    // As Qt's own: the drop-down list, then the edit box of an editable one.
    int childCount() const override { return box()->isEditable() ? 2 : 1; }
    QAccessibleInterface* child(int index) const override {
        if (index == 0)
            return QAccessible::queryAccessibleInterface(box()->view());
        if (index == 1 && box()->isEditable())
            return QAccessible::queryAccessibleInterface(box()->lineEdit());
        return nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (!child)
            return -1;
        if (child->object() == box()->view())
            return 0;
        if (box()->isEditable() && child->object() == box()->lineEdit())
            return 1;
        return -1;
    }
    // Only the edit box of an editable box can be hit; x and y are screen coordinates, mapped into
    // the edit. The drop-down list is not returned from here.
    QAccessibleInterface* childAt(int x, int y) const override {
        if (box()->isEditable() &&
            box()->lineEdit()->rect().contains(box()->lineEdit()->mapFromGlobal(QPoint(x, y))))
            return child(1);
        return nullptr;
    }

    QStringList actionNames() const override { return {showMenuAction(), pressAction()}; }
    // Both actions toggle the list: shown if hidden, hidden if shown.
    void doAction(const QString& action) override {
        if (action == showMenuAction() || action == pressAction()) {
            if (box()->view()->isVisible())
                box()->hidePopup();
            else
                box()->showPopup();
        }
    }

private:
    QComboBox* box() const { return static_cast<QComboBox*>(object()); }
};

// The class name is not used: any QComboBox gets this interface. Other objects get null and are
// left to other factories or Qt's own.
QAccessibleInterface* makeInterface(const QString&, QObject* object) {
    // Every box, whenever its name is set: Qt keeps the interface a box first got.
    auto* box = qobject_cast<QComboBox*>(object);
    return box ? new NamedComboAccessible(box) : nullptr;
}

} // namespace

void installNamedComboBoxes() {
    // A second install would add the same factory again, so it runs only once.
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(makeInterface);
}

} // namespace pw::common
