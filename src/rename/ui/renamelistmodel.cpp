/*
 * Backs the rename windows' file list with a flat table of five columns, its rows held in one
 * vector. A window fills it with append, then changes single rows by index through setCurrentName,
 * setFacts or swapCurrentNames, or every row at once through setPreview. Each change reports only
 * the cells it touched, so attached views repaint just those. A row whose preview mark carries a
 * problem gets its own colours, a tooltip and a warning icon. newFileListView builds the tree view
 * that shows such a model.
 */
#include "renamelistmodel.h"

#include "common/filenames.h"

#include <QApplication>
#include <QBrush>
#include <QColor>
#include <QHeaderView>
#include <QStyle>
#include <QTreeView>

namespace pw::rename {

int RenameListModel::rowCount(const QModelIndex& parent) const {
    // A valid parent means a row is being asked for its children. The table is flat, so only the
    // root has rows.
    return parent.isValid() ? 0 : count();
}

int RenameListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 5;
}

QVariant RenameListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= count())
        return {};
    const Row& r = m_rows[size_t(index.row())];
    // Any problem other than None marks the whole row: every column gets the colours and the
    // tooltip, but only column 0 gets the icon.
    const bool marked = r.mark.problem != NameProblem::None;
    switch (role) {
    case Qt::DisplayRole:
        // Names and the folder pass through shownText; the size and date texts are shown as they
        // were stored.
        switch (index.column()) {
        case 0:
            return common::shownText(r.newName);
        case 1:
            return common::shownText(r.currentName);
        case 2:
            return r.sizeText;
        case 3:
            return r.modifiedText;
        case 4:
            return common::shownText(r.folder);
        }
        return {};
    case Qt::TextAlignmentRole:
        // Only the size column is right-aligned; the other columns keep the view's default
        // alignment.
        return index.column() == 2 ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    case Qt::ForegroundRole:
        return marked ? QVariant(QBrush(QColor(0xB0, 0x00, 0x00))) : QVariant();
    case Qt::BackgroundRole:
        return marked ? QVariant(QBrush(QColor(0xFF, 0xE0, 0xE0))) : QVariant();
    case Qt::ToolTipRole:
        return marked ? QVariant(markText(r.mark)) : QVariant();
    case Qt::DecorationRole:
        if (marked && index.column() == 0)
            return QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
        return {};
    }
    return {};
}

QVariant RenameListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const char* const headers[] = {"新名称", "旧名称", "大小(字节)", "修改日期", "位置"};
    // Any section outside 0 to 4 gets no header text.
    return section >= 0 && section < 5 ? QString::fromUtf8(headers[section]) : QVariant();
}

QStringList RenameListModel::currentNames() const {
    QStringList names;
    names.reserve(count());
    for (const Row& r : m_rows)
        names.append(r.currentName);
    return names;
}

QStringList RenameListModel::newNames() const {
    QStringList names;
    names.reserve(count());
    for (const Row& r : m_rows)
        names.append(r.newName);
    return names;
}

void RenameListModel::append(std::vector<Row> rows) {
    if (rows.empty())
        return;
    // The new rows are reported as one range starting at the old end: with three rows and two
    // appended, the range is 3 to 4. The empty case returns earlier because a range whose last row
    // comes before its first is not a valid insertion.
    beginInsertRows({}, count(), count() + int(rows.size()) - 1);
    for (Row& r : rows)
        m_rows.push_back(std::move(r));
    endInsertRows();
}

void RenameListModel::removeRows(const std::vector<char>& remove) {
    // A full reset is used instead of removing rows one by one, because the kept rows can come
    // from anywhere in the list. Views lose their selection and current index.
    beginResetModel();
    std::vector<Row> kept;
    kept.reserve(m_rows.size());
    for (size_t i = 0; i < m_rows.size(); ++i) {
        // A flag list shorter than the rows keeps the unflagged rows at the end. Flags beyond the
        // last row are ignored.
        if (i >= remove.size() || !remove[i])
            kept.push_back(std::move(m_rows[i]));
    }
    m_rows = std::move(kept);
    endResetModel();
}

void RenameListModel::setCurrentName(int i, const QString& name) {
    // i must be a valid row index. Only the current-name column is reported as changed.
    m_rows[size_t(i)].currentName = name;
    emit dataChanged(index(i, 1), index(i, 1));
}

void RenameListModel::setFacts(int i, const QString& sizeText, const QString& modifiedText) {
    m_rows[size_t(i)].sizeText = sizeText;
    m_rows[size_t(i)].modifiedText = modifiedText;
    emit dataChanged(index(i, 2), index(i, 3));
}

void RenameListModel::swapCurrentNames(int a, int b) {
    std::swap(m_rows[size_t(a)].currentName, m_rows[size_t(b)].currentName);
    // The reported range runs from the lower row to the higher one, so the rows between them are
    // repainted too. a equal to b also works.
    emit dataChanged(index(std::min(a, b), 1), index(std::max(a, b), 1));
}

void RenameListModel::setPreview(const QStringList& newNames, std::vector<PreviewMark> marks) {
    // Only rows that have both a row and a name are written. A row past the end of marks gets a
    // default mark, which clears any earlier problem.
    for (int i = 0; i < count() && i < newNames.size(); ++i) {
        m_rows[size_t(i)].newName = newNames.at(i);
        m_rows[size_t(i)].mark = i < int(marks.size()) ? marks[size_t(i)] : PreviewMark{};
    }
    if (count() > 0)
        emit dataChanged(index(0, 0), index(count() - 1, 4));
}

QTreeView* newFileListView(const QString& objectName, QAbstractItemModel* model,
                           const QList<QPair<int, int>>& columnWidths, QWidget* parent) {
    auto* view = new QTreeView(parent);
    view->setObjectName(objectName);
    view->setAccessibleName(QStringLiteral("文件列表"));
    view->setModel(model);
    view->setRootIsDecorated(false);
    view->setUniformRowHeights(true);
    view->setAllColumnsShowFocus(true);
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->header()->setStretchLastSection(true);
    // Columns not named in columnWidths keep the header's default width.
    for (const auto& [column, width] : columnWidths)
        view->setColumnWidth(column, width);
    return view;
}

} // namespace pw::rename
