/*
 * Lays items out left to right and wraps to a new row when the next one would pass the right edge.
 * arrange does the work both for placing items in setGeometry and for measuring the height a width
 * needs in heightForWidth. The layout owns its items and deletes them when it goes.
 */
#include "flowlayout.h"

#include <QWidget>

#include <algorithm>

namespace pw::common {

FlowLayout::FlowLayout(QWidget* parent) : QLayout(parent) {}

// Each item taken is owned by the layout and deleted here, along with the widgets' layout items.
FlowLayout::~FlowLayout() {
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem* item) {
    m_items.append(item);
}

QLayoutItem* FlowLayout::takeAt(int index) {
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

// The largest single item, not a sum, since at the least width each item may stand in a row of its
// own.
QSize FlowLayout::minimumSize() const {
    QSize size;
    for (const QLayoutItem* item : m_items)
        size = size.expandedTo(item->minimumSize());
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

QSize FlowLayout::sizeHint() const {
    // All in one row.
    int width = 0, height = 0;
    for (const QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        // Spacing goes only between items, so three 50-pixel items with spacing 6 give 162.
        width += item->sizeHint().width() + (width ? spacing() : 0);
        height = std::max(height, item->sizeHint().height());
    }
    const QMargins margins = contentsMargins();
    return {width + margins.left() + margins.right(), height + margins.top() + margins.bottom()};
}

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::arrange(const QRect& rect, bool place) const {
    const QRect area = rect.marginsRemoved(contentsMargins());
    const int gap = std::max(0, spacing());
    int x = area.x(), y = area.y(), rowHeight = 0;
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        // An item wider than the area is narrowed to the area's width rather than pushing past the
        // edge.
        const QSize size = item->sizeHint().boundedTo(QSize(area.width(), QWIDGETSIZE_MAX));
        // The first item of a row never wraps, even when too wide. For example, with the area at x
        // 0 and 100 wide, items 60 and 50 with gap 6: the second would start at 66, and 66 + 50 >
        // 100, so it goes to a new row.
        if (x > area.x() && x + size.width() > area.right() + 1) {
            x = area.x();
            y += rowHeight + gap;
            rowHeight = 0;
        }
        if (place)
            item->setGeometry(QRect(QPoint(x, y), size));
        x += size.width() + gap;
        rowHeight = std::max(rowHeight, size.height());
    }
    // The height from the rect's top to the last row's bottom, plus the bottom margin.
    // heightForWidth passes a rect at y 0, so this is the height the width needs.
    return y + rowHeight - rect.y() + contentsMargins().bottom();
}

} // namespace pw::common
