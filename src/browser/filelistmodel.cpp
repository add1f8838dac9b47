#include "filelistmodel.h"

namespace pw::browser {

namespace {

// Names may hold line breaks and other control characters; a list row shows them as "?"
// so every row stays one line.
QString displayName(const QString& name) {
    for (QChar c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) {
            QString shown = name;
            for (QChar& s : shown)
                if (s.unicode() < 0x20 || s.unicode() == 0x7f)
                    s = QLatin1Char('?');
            return shown;
        }
    }
    return name;
}

} // namespace

void FileListModel::setFiles(std::vector<QString> sortedNames, const FileMask& mask) {
    beginResetModel();
    m_names = std::move(sortedNames);
    m_rows.clear();
    m_rows.reserve(m_names.size());
    for (int i = 0; i < static_cast<int>(m_names.size()); ++i)
        if (mask.matches(m_names[i]))
            m_rows.push_back(i);
    m_selected.assign(m_rows.size(), 0);
    m_selectedCount = 0;
    endResetModel();
}

void FileListModel::setMask(const FileMask& mask) {
    setFiles(std::move(m_names), mask);
}

void FileListModel::clear() {
    setFiles({}, FileMask());
}

int FileListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : count();
}

QVariant FileListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= count())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return displayName(name(index.row()));
    case Qt::ToolTipRole:
        return name(index.row());
    case SelectedRole:
        return isSelected(index.row());
    default:
        return {};
    }
}

int FileListModel::rowOf(const QString& name) const {
    for (int row = 0; row < count(); ++row)
        if (this->name(row) == name)
            return row;
    return -1;
}

std::vector<int> FileListModel::selectedRows() const {
    std::vector<int> rows;
    rows.reserve(m_selectedCount);
    for (int row = 0; row < count(); ++row)
        if (m_selected[row])
            rows.push_back(row);
    return rows;
}

void FileListModel::setSelected(int row, bool selected) {
    if (row < 0 || row >= count() || isSelected(row) == selected)
        return;
    m_selected[row] = selected;
    m_selectedCount += selected ? 1 : -1;
    const QModelIndex changed = index(row);
    emit dataChanged(changed, changed, {SelectedRole});
}

void FileListModel::setSelection(const std::function<bool(int, bool)>& decide) {
    if (m_rows.empty())
        return;
    int selected = 0;
    for (int row = 0; row < count(); ++row) {
        m_selected[row] = decide(row, m_selected[row] != 0);
        selected += m_selected[row];
    }
    m_selectedCount = selected;
    emit dataChanged(index(0), index(count() - 1), {SelectedRole});
}

} // namespace pw::browser
