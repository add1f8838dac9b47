#pragma once

#include <QDialog>

namespace pw::core {

// Read-only facts of a file or folder, shown when no desktop file manager offers its
// own property sheet.
class PropertiesWindow : public QDialog {
    Q_OBJECT
public:
    explicit PropertiesWindow(const QString& path, QWidget* parent = nullptr);
};

} // namespace pw::core
