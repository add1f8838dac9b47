#pragma once

#include <QIcon>

namespace traymate {

// A disc, drawn rather than shipped so that the program is one file.
QIcon appIcon();

} // namespace traymate
