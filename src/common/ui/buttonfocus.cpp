#include "buttonfocus.h"
#include "colourcontrast.h"

#include <QApplication>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyleOption>

namespace pw::common {

namespace {

class ButtonFocusStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        QProxyStyle::drawControl(element, option, painter, widget);
        const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
        if (element != CE_PushButton || !button || !(option->state & State_HasFocus))
            return;
        // A solid line two pixels wide inside the button's edge, in the colour the palette
        // gives selections, made light or dark enough to stand out on the button (3:1, as for
        // any control's boundary) on light and dark palettes alike.
        const QColor colour = readableOn(option->palette.color(QPalette::Active, QPalette::Highlight),
                                         option->palette.color(QPalette::Button), 3.0);
        const QRect frame = subElementRect(SE_PushButtonFocusRect, button, widget);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->setPen(QPen(colour, 2));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(QRectF(frame).adjusted(1, 1, -1, -1), 2, 2);
        painter->restore();
    }

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        // The push button's focus is drawn above, whatever way the focus came.
        if (element == PE_FrameFocusRect && qobject_cast<const QPushButton*>(widget))
            return;
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
};

} // namespace

QStyle* buttonFocusStyle(QStyle* base) {
    return new ButtonFocusStyle(base);
}

void showButtonFocus() {
    static QPointer<QStyle> installed;
    if (!qApp || (installed && QApplication::style() == installed))
        return;
    // The proxy takes the application's style as its base (and ownership of it).
    installed = buttonFocusStyle(QApplication::style());
    QApplication::setStyle(installed);
}

} // namespace pw::common
