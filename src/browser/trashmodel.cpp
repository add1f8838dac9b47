/*
 * Holds the trash items behind the trash view, keeps each row's display texts and a running total
 * of known sizes. setItems replaces everything with a model reset and then repeats the last sort,
 * if there was one. sort reorders the items and their cached texts together and moves every
 * persistent index to its item's new row. A row's texts are built on first request and then kept
 * until the next setItems. The texts feed display, tooltips and the name-form role.
 */
#include "trashmodel.h"

#include "browser/fileinformation.h"
#include "browser/filelistmodel.h"

namespace pw::browser {

namespace {

// Control characters would break a row's line; the name itself is kept for the commands.
QString oneLine(QString text) {
    // Each code point below 0x20, and DEL (0x7F), becomes '?'. A tab inside a name therefore shows
    // as one '?', and the length of the text does not change.
    for (QChar& c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = QLatin1Char('?');
    return text;
}

} // namespace

QString trashSummary(int count, qint64 bytes) {
    return QStringLiteral("共 %1 个项目, %2").arg(count).arg(sizeText(bytes));
}

// A reset drops every cached row text, so the texts are rebuilt lazily for the new items.
void TrashModel::setItems(std::vector<platform::TrashItem> items) {
    beginResetModel();
    m_items = std::move(items);
    m_texts.clear();
    // After clear and resize, every slot holds a null pointer, which texts() reads as "not built
    // yet".
    m_texts.resize(m_items.size());
    m_totalSize = 0;
    // Negative sizes mean the size is unknown (texts() shows them as empty), so they are left out
    // of the total.
    for (const platform::TrashItem& item : m_items)
        if (item.size > 0)
            m_totalSize += item.size;
    endResetModel();
    // The new items arrive in the caller's order. The column last chosen is applied again;
    // m_sortColumn stays -1 until sort has been called once.
    if (m_sortColumn >= 0)
        sort(m_sortColumn, m_sortOrder);
}

void TrashModel::sort(int column, Qt::SortOrder order) {
    // A column outside 0..3 changes neither the order nor the remembered sort.
    if (column < 0 || column >= ColumnCount)
        return;
    m_sortColumn = column;
    m_sortOrder = order;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // The persistent indexes are captured before anything moves, so they can be mapped to the new
    // rows afterwards.
    const QModelIndexList before = persistentIndexList();
    // An index permutation is sorted rather than the items themselves. This lets the name and
    // folder keys stay indexed by the old row.
    std::vector<int> rows(m_items.size());
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i] = int(i);
    // Names and places compare by what the user reads; the texts are made once for it.
    std::vector<QString> keys;
    if (column == NameColumn || column == FolderColumn) {
        keys.reserve(m_items.size());
        for (const platform::TrashItem& item : m_items)
            keys.push_back(common::shownText(column == NameColumn ? item.name : item.originalPath));
    }
    // Unknown deletion dates count as -1, so in ascending order they come before every real date.
    // Unknown sizes are negative and sort first for the same reason.
    const auto less = [&](int a, int b) {
        const platform::TrashItem& x = m_items[size_t(a)];
        const platform::TrashItem& y = m_items[size_t(b)];
        switch (column) {
        case NameColumn:
        case FolderColumn:
            return QString::localeAwareCompare(keys[size_t(a)], keys[size_t(b)]) < 0;
        case DateColumn: {
            const qint64 p = x.deleted.isValid() ? x.deleted.toMSecsSinceEpoch() : -1;
            const qint64 q = y.deleted.isValid() ? y.deleted.toMSecsSinceEpoch() : -1;
            return p < q;
        }
        default:
            return x.size < y.size;
        }
    };
    // Descending order swaps the arguments instead of negating the result. Equal items still
    // compare false both ways, so stable_sort keeps their previous relative order.
    std::stable_sort(rows.begin(), rows.end(),
                     [&](int a, int b) { return order == Qt::AscendingOrder ? less(a, b) : less(b, a); });
    std::vector<platform::TrashItem> items;
    std::vector<std::unique_ptr<Texts>> texts;
    items.reserve(m_items.size());
    texts.reserve(m_items.size());
    // newRow maps each old row to its new row. With rows = [2,0,1], new row 0 comes from old row
    // 2, so newRow[2]=0, newRow[0]=1 and newRow[1]=2.
    std::vector<int> newRow(m_items.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        items.push_back(std::move(m_items[size_t(rows[i])]));
        // Cached texts move with their items, so nothing needs rebuilding after a sort.
        texts.push_back(std::move(m_texts[size_t(rows[i])]));
        newRow[size_t(rows[i])] = int(i);
    }
    m_items = std::move(items);
    m_texts = std::move(texts);
    QModelIndexList after;
    after.reserve(before.size());
    // Each persistent index keeps its column and follows its item to the new row.
    for (const QModelIndex& index : before)
        after << this->index(newRow[size_t(index.row())], index.column());
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// A row's texts are built on first request and then served from the cache. The date formatter is
// created on first need with the interface locale and shared by all rows.
const TrashModel::Texts& TrashModel::texts(int row) const {
    std::unique_ptr<Texts>& kept = m_texts[size_t(row)];
    if (kept)
        return *kept;
    if (!m_dates)
        m_dates = std::make_unique<DateTimeTexts>(interfaceLocale());
    const platform::TrashItem& item = m_items[size_t(row)];
    kept = std::make_unique<Texts>();
    kept->name = common::showName(item.name);
    // An empty original path shows "(未知)". Otherwise the folder is shown on one line, with control
    // characters replaced.
    kept->folder = item.originalPath.isEmpty() ? QStringLiteral("(未知)")
                                               : oneLine(common::shownText(item.originalFolder()));
    kept->date = item.deleted.isValid() ? m_dates->text(item.deleted) : QStringLiteral("(未知)");
    // An unknown (negative) size gives an empty cell. Folders and files go through different size
    // formatters.
    kept->size =
        item.size < 0 ? QString() : (item.isFolder ? folderSizeText(item.size) : sizeText(item.size));
    return *kept;
}

int TrashModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_items.size());
}

int TrashModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TrashModel::data(const QModelIndex& index, int role) const {
    // Any row at or past the current count gives no data.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const platform::TrashItem& item = m_items[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole: {
        const Texts& texts = this->texts(index.row());
        switch (index.column()) {
        case NameColumn:
            // The cached name keeps its name form for NameFormRole and the tooltip; only the
            // displayed text is forced onto one line.
            return oneLine(texts.name.text);
        case FolderColumn:
            return texts.folder;
        case DateColumn:
            return texts.date;
        case SizeColumn:
            return texts.size;
        }
        return {};
    }
    case Qt::ToolTipRole: {
        const Texts& texts = this->texts(index.row());
        // The tooltip's first line is the full original path, or the name when the path is
        // unknown. A name-form note is added only in the name column, and a reason line is added
        // when the item cannot be restored.
        QStringList lines{common::shownText(item.originalPath.isEmpty() ? item.name : item.originalPath)};
        if (index.column() == NameColumn && texts.name.form != common::NameForm::Plain)
            lines << nameFormNote(texts.name.form);
        if (!item.problem.isEmpty())
            lines << QStringLiteral("不能还原: ") + item.problem;
        return lines.join(QLatin1Char('\n'));
    }
    case Qt::TextAlignmentRole:
        // Sizes are right-aligned so their digits line up down the column.
        if (index.column() == SizeColumn)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    case NameFormRole:
        return int(texts(index.row()).name.form);
    default:
        return {};
    }
}

QVariant TrashModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Only horizontal display headers have text; vertical headers and other roles get nothing.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case NameColumn:
        return QStringLiteral("名称");
    case FolderColumn:
        return QStringLiteral("原位置");
    case DateColumn:
        return QStringLiteral("删除日期");
    case SizeColumn:
        return QStringLiteral("大小");
    }
    return {};
}

} // namespace pw::browser
