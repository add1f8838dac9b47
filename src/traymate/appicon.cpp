/*
 * Draws the program's icon, a shaded disc with a hub and a transparent centre hole, at sizes 16,
 * 22, 32, 48 and 64. The set is built once, on the first call to appIcon(), kept in a
 * function-local static and returned by value after that.
 */
#include "appicon.h"

#include <QPainter>
#include <QPixmap>
#include <QRadialGradient>

namespace traymate {

namespace {

QPixmap drawDisc(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);

    const QRectF outer(0.5, 0.5, size - 1.0, size - 1.0);
    // Putting the focal point toward the top-left moves the gradient's brightest spot there, which
    // gives the disc its highlight.
    QRadialGradient shine(outer.center(), size / 2.0, outer.topLeft() + QPointF(size * 0.3, size * 0.3));
    shine.setColorAt(0.0, QColor(250, 250, 255));
    shine.setColorAt(0.5, QColor(170, 200, 235));
    shine.setColorAt(0.8, QColor(215, 180, 230));
    shine.setColorAt(1.0, QColor(140, 160, 200));
    // The rim scales with the size: at 32 pixels the pen is 1.5 wide.
    painter.setPen(QPen(QColor(90, 100, 130), size / 32.0 + 0.5));
    painter.setBrush(shine);
    painter.drawEllipse(outer);

    const qreal hub = size * 0.34;
    painter.setBrush(QColor(225, 228, 235));
    painter.drawEllipse(QRectF(outer.center() - QPointF(hub / 2, hub / 2), QSizeF(hub, hub)));
    const qreal hole = size * 0.14;
    // Clear mode erases the pixels under the ellipse, which cuts a see-through hole through the
    // hub and the disc. At 32 pixels the hub is 10.88 wide and the hole 4.48.
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    painter.drawEllipse(QRectF(outer.center() - QPointF(hole / 2, hole / 2), QSizeF(hole, hole)));
    return pixmap;
}

} // namespace

QIcon appIcon() {
    static const QIcon icon = [] {
        QIcon result;
        for (int size : {16, 22, 32, 48, 64})
            result.addPixmap(drawDisc(size));
        return result;
    }();
    return icon;
}

} // namespace traymate
