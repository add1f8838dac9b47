/*
 * Gives a line edit a rule that is applied to its text only when a value is taken. The rule lives
 * in a helper object that is a child of the box. editingFinished runs it, and takeNumber finds the
 * same helper to run it on demand. So the box and a command that reads it agree on the value.
 */
#include "numberbox.h"

#include <QLineEdit>

namespace pw::common {

namespace {

class NumberBoxRule : public QObject {
    Q_OBJECT
public:
    NumberBoxRule(QLineEdit* box, NumberRule rule) : QObject(box), m_box(box), m_rule(std::move(rule)) {}

    // setText only when the rule changed something, so an unchanged box emits no textChanged.
    QString apply() {
        const QString kept = m_rule(m_box->text());
        if (kept != m_box->text())
            m_box->setText(kept);
        return kept;
    }

private:
    QLineEdit* m_box;
    NumberRule m_rule;
};

} // namespace

void makeNumberBox(QLineEdit* box, NumberRule rule) {
    // Deleting an earlier helper also drops its connection, so a box keeps only the latest rule.
    delete box->findChild<NumberBoxRule*>(QString(), Qt::FindDirectChildrenOnly);
    auto* holder = new NumberBoxRule(box, std::move(rule));
    QObject::connect(box, &QLineEdit::editingFinished, holder, &NumberBoxRule::apply);
}

QString takeNumber(QLineEdit* box) {
    if (auto* holder = box->findChild<NumberBoxRule*>(QString(), Qt::FindDirectChildrenOnly))
        return holder->apply();
    // A box never given a rule is read as it stands.
    return box->text();
}

} // namespace pw::common

#include "numberbox.moc"
