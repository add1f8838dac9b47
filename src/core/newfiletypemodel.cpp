/*
 * Presents a list of NewFileType records to Qt views as a two-column table, name then template
 * path. Cells are edited in place through setData. The list is replaced whole through setTypes or
 * changed row by row through append and removeAt, each wrapped in the matching begin and end calls
 * so attached views stay in step.
 */
#include "newfiletypemodel.h"

namespace pw::core {

int NewFileTypeModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_types.size());
}

int NewFileTypeModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 2;
}

// Display and edit roles give the same text, so an editor opens on the value shown; any column
// other than 0 reads the template path.
QVariant NewFileTypeModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_types.size() ||
        (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const NewFileType& type = m_types.at(index.row());
    return index.column() == 0 ? type.name : type.templatePath;
}

QVariant NewFileTypeModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return section == 0 ? QStringLiteral("类型名称") : QStringLiteral("模板文件");
}

// Column 0 writes the name and any other column the template path; dataChanged covers only that
// one cell.
bool NewFileTypeModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole || index.row() >= m_types.size())
        return false;
    NewFileType& type = m_types[index.row()];
    (index.column() == 0 ? type.name : type.templatePath) = value.toString();
    emit dataChanged(index, index);
    return true;
}

Qt::ItemFlags NewFileTypeModel::flags(const QModelIndex& index) const {
    return QAbstractTableModel::flags(index) | Qt::ItemIsEditable;
}

void NewFileTypeModel::setTypes(const QList<NewFileType>& types) {
    beginResetModel();
    m_types = types;
    endResetModel();
}

void NewFileTypeModel::append(const NewFileType& type) {
    const int row = static_cast<int>(m_types.size());
    beginInsertRows({}, row, row);
    m_types.append(type);
    endInsertRows();
}

// An out-of-range row is ignored, not reported.
void NewFileTypeModel::removeAt(int row) {
    if (row < 0 || row >= m_types.size())
        return;
    beginRemoveRows({}, row, row);
    m_types.removeAt(row);
    endRemoveRows();
}

} // namespace pw::core
