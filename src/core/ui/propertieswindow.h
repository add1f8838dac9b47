#pragma once

#include <QDialog>
#include <QPointer>

namespace pw::platform {
class FileSystem;
}

class QLabel;

namespace pw::core {

class FolderSizeJob;

// Read-only facts of a file or folder, shown when no desktop file manager offers its
// own property sheet. A folder's size is counted off the window's thread; fileSystem must
// outlive the count.
class PropertiesWindow : public QDialog {
    Q_OBJECT
public:
    explicit PropertiesWindow(const QString& path, QWidget* parent = nullptr);
    PropertiesWindow(const QString& path, platform::FileSystem& fileSystem, QWidget* parent = nullptr);
    ~PropertiesWindow() override;

private:
    void countFolder(const QString& path, platform::FileSystem& fileSystem, QLabel* sizeLabel);

    QPointer<FolderSizeJob> m_counting;
};

} // namespace pw::core
