#pragma once

#include <QObject>
#include <QString>

class QSocketNotifier;

namespace pw::platform {

// Tells when a folder's entries or one file's content change, whoever changes them. Watches
// one folder and one file at a time; either may be empty. Signals come on the thread that
// owns the object, once per batch of changes the system reports.
class FolderWatch : public QObject {
    Q_OBJECT
public:
    explicit FolderWatch(QObject* parent = nullptr);
    ~FolderWatch() override;

    void setFolder(const QString& folder);
    void setFile(const QString& path);
    QString folder() const { return m_folder; }

signals:
    // Entries were created, deleted, renamed or changed their attributes, the folder itself
    // went away, or so many changes came that some were not told.
    void folderChanged();
    void fileChanged();

private:
    void readEvents();

    QString m_folder;
    QString m_file;
    int m_fd = -1;
    int m_folderWatch = -1;
    int m_fileWatch = -1;
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace pw::platform
