/*
 * Declares the editable table model over NewFileType records, whose types() hands out a reference
 * to the model's own list.
 */
#pragma once

#include "listfiles.h"

#include <QAbstractTableModel>

namespace pw::core {

// The table of new-file types: column 0 the type name, column 1 the template path.
class NewFileTypeModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    const QList<NewFileType>& types() const { return m_types; }
    void setTypes(const QList<NewFileType>& types);
    void append(const NewFileType& type);
    void removeAt(int row);

private:
    // Row i of the table is m_types[i]; being private, it changes only through the methods above,
    // which keep the views told.
    QList<NewFileType> m_types;
};

} // namespace pw::core
