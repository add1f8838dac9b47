#pragma once

#include "rename/renamebatch.h"

#include <QAbstractTableModel>
#include <QList>
#include <QPair>
#include <QStringList>

#include <vector>

class QTreeView;
class QWidget;

namespace pw::rename {

// The rows of lstvReFileNames: new name, current name, size, modified date, folder, and the
// preview's mark for a new name that would fail.
class RenameListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Row {
        QString newName;
        QString currentName;
        QString sizeText;
        QString modifiedText;
        QString folder;
        PreviewMark mark;
    };

    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    int count() const { return int(m_rows.size()); }
    const Row& row(int i) const { return m_rows[size_t(i)]; }
    QStringList currentNames() const;
    QStringList newNames() const;

    void append(std::vector<Row> rows);
    // Keeps the rows whose flag is false.
    void removeRows(const std::vector<char>& remove);
    void setCurrentName(int i, const QString& name);
    void setFacts(int i, const QString& sizeText, const QString& modifiedText);
    void swapCurrentNames(int a, int b);
    // Writes the new names and marks of every row at once.
    void setPreview(const QStringList& newNames, std::vector<PreviewMark> marks);

private:
    std::vector<Row> m_rows;
};

// A list of files and their new names as the rename windows show it: whole rows selected,
// several at once, no tree lines; the columns get these widths and the last one the rest.
QTreeView* newFileListView(const QString& objectName, QAbstractItemModel* model,
                           const QList<QPair<int, int>>& columnWidths, QWidget* parent);

} // namespace pw::rename
