/*
 * Makes a QLabel work like a button for keyboard and assistive-tool users. A label is pressed by
 * sending it a synthetic left-button release at its centre, so whatever already handles its clicks
 * reacts. A factory, installed once, gives labels carrying the role property an interface with
 * that role, their text as name, and a press action. A key filter presses on Enter, Return or
 * Space and draws a box frame while the label has the focus.
 */
#include "pressablelabel.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>

namespace pw::common {

namespace {

const char kRoleProperty[] = "pwPressableRole";

// Only a release is sent, no press, so handlers that act on the release are the ones that run.
void press(QLabel* label) {
    const QPointF centre = QRectF(label->rect()).center();
    QMouseEvent release(QEvent::MouseButtonRelease, centre, label->mapToGlobal(centre), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(label, &release);
}

class PressableAccessible : public QAccessibleWidget {
public:
    PressableAccessible(QLabel* label, QAccessible::Role role) : QAccessibleWidget(label, role) {}
    // Without an accessible name of its own, the label is read by its text.
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return static_cast<QLabel*>(widget())->text();
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& action) override {
        if (action == pressAction())
            press(static_cast<QLabel*>(widget()));
    }
};

QAccessibleInterface* makeInterface(const QString&, QObject* object) {
    auto* label = qobject_cast<QLabel*>(object);
    if (!label)
        return nullptr;
    // Labels never made pressable get null and keep Qt's usual interface.
    const QVariant role = label->property(kRoleProperty);
    return role.isValid() ? new PressableAccessible(label, QAccessible::Role(role.toInt())) : nullptr;
}

class KeyPresser : public QObject {
public:
    explicit KeyPresser(QLabel* label) : QObject(label), m_label(label) {}
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
                press(m_label);
                // The key is consumed so the label and its parents do not also handle it.
                return true;
            }
            break;
        }
        case QEvent::FocusIn:
            // A frame is drawn as the focus mark only if the label had none. m_framed records this
            // so FocusOut removes only a frame it added.
            m_framed = m_label->frameStyle() == QFrame::NoFrame;
            if (m_framed)
                m_label->setFrameStyle(QFrame::Box | QFrame::Plain);
            break;
        case QEvent::FocusOut:
            if (m_framed)
                m_label->setFrameStyle(QFrame::NoFrame);
            m_framed = false;
            break;
        default:
            break;
        }
        return false;
    }

private:
    QLabel* m_label;
    bool m_framed = false;
};

} // namespace

void makePressableLabel(QLabel* label, QAccessible::Role role) {
    static bool installed = false;
    if (!installed) {
        installed = true;
        QAccessible::installFactory(makeInterface);
    }
    // Set before the interface is looked up, so the factory already sees the role.
    label->setProperty(kRoleProperty, int(role));
    // With a screen reader running the label may already have Qt's interface of a plain
    // text; it goes, and the next question gets the pressable one.
    if (QAccessibleInterface* known = QAccessible::queryAccessibleInterface(label);
        known && known->role() != role)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(known));
    // StrongFocus lets both Tab and a click give the label the focus, and so the keys.
    label->setFocusPolicy(Qt::StrongFocus);
    // The filter is a child of the label and goes with it.
    label->installEventFilter(new KeyPresser(label));
}

} // namespace pw::common
