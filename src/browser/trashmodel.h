#pragma once

#include "browser/fileinformation.h"
#include "common/filenames.h"
#include "core/platform/trashcontents.h"

#include <QAbstractTableModel>

#include <memory>
#include <vector>

namespace pw::browser {

// The rows of the trash view: every item of the user's trashes with its name (shown as file
// names are shown), the folder it came from, when it was deleted and its size.
class TrashModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { NameColumn, FolderColumn, DateColumn, SizeColumn, ColumnCount };
    // NameFormRole: the common::NameForm of the name, as an int.
    enum Role { NameFormRole = Qt::UserRole + 1 };

    using QAbstractTableModel::QAbstractTableModel;

    void setItems(std::vector<platform::TrashItem> items);
    const std::vector<platform::TrashItem>& items() const { return m_items; }
    const platform::TrashItem& item(int row) const { return m_items[size_t(row)]; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // Sorts the items themselves (names by their shown text, sizes and times as numbers).
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // The bytes of the items whose size is known.
    qint64 totalSize() const { return m_totalSize; }

private:
    struct Texts {
        common::ShownName name;
        QString folder;
        QString date;
        QString size;
    };
    // A row's texts are worked out when it is first shown: a view shows a screenful of a
    // trash of thousands.
    const Texts& texts(int row) const;

    std::vector<platform::TrashItem> m_items;
    mutable std::vector<std::unique_ptr<Texts>> m_texts;
    mutable std::unique_ptr<DateTimeTexts> m_dates;
    qint64 m_totalSize = 0;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};

// "共 3 个项目, 1.50 KB" for what the trash holds.
QString trashSummary(int count, qint64 bytes);

} // namespace pw::browser
