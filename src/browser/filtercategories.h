#pragma once

#include <QList>
#include <QString>

namespace pw::browser {

// The named file categories of the filter box and the mask window, in their order.
struct FilterCategory {
    QString name;
    QString mask; // ";"-separated wildcard masks
};
const QList<FilterCategory>& filterCategories();

} // namespace pw::browser
