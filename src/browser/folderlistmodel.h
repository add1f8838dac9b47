#pragma once

#include <QAbstractListModel>
#include <QStringList>

#include <vector>

namespace pw::browser {

// The folder list, shown as the classic directory list: the chain of folders from the
// root down to the open folder, then the open folder's subfolders one level deeper.
class FolderListModel : public QAbstractListModel {
    Q_OBJECT
public:
    // NameFormRole: the common::NameForm of the row's own name, as an int.
    enum Role { PathRole = Qt::UserRole + 1, LevelRole, OpenRole, NameFormRole };

    using QAbstractListModel::QAbstractListModel;

    void setFolder(const QString& openFolder, std::vector<QString> sortedSubfolders);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    int count() const { return static_cast<int>(m_chain.size() + m_subfolders.size()); }
    QString path(int row) const;
    // -1 when no row shows that folder.
    int rowOf(const QString& path) const;
    // The row of the open folder itself.
    int openRow() const { return static_cast<int>(m_chain.size()) - 1; }
    int level(int row) const;

private:
    QStringList m_chain; // "/" first, the open folder last
    std::vector<QString> m_subfolders;
};

} // namespace pw::browser
