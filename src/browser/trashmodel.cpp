#include "trashmodel.h"

#include "browser/filelistmodel.h"
#include "browser/fileinformation.h"

namespace pw::browser {

namespace {

// Control characters would break a row's line; the name itself is kept for the commands.
QString oneLine(QString text) {
    for (QChar& c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = QLatin1Char('?');
    return text;
}

} // namespace

QString trashSummary(int count, qint64 bytes) {
    return QStringLiteral("共 %1 个项目, %2").arg(count).arg(sizeText(bytes));
}

void TrashModel::setItems(std::vector<platform::TrashItem> items) {
    beginResetModel();
    m_items = std::move(items);
    m_texts.clear();
    m_texts.reserve(m_items.size());
    m_totalSize = 0;
    DateTimeTexts dates(interfaceLocale());
    for (const platform::TrashItem& item : m_items) {
        Texts texts;
        texts.name = common::showName(item.name);
        texts.folder = item.originalPath.isEmpty() ? QStringLiteral("(未知)")
                                                   : oneLine(common::shownText(item.originalFolder()));
        texts.date = item.deleted.isValid() ? dates.text(item.deleted) : QStringLiteral("(未知)");
        texts.size = item.size < 0 ? QString() : (item.isFolder ? folderSizeText(item.size) : sizeText(item.size));
        if (item.size > 0)
            m_totalSize += item.size;
        m_texts.push_back(std::move(texts));
    }
    endResetModel();
}

int TrashModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_items.size());
}

int TrashModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TrashModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const platform::TrashItem& item = m_items[size_t(index.row())];
    const Texts& texts = m_texts[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case NameColumn:
            return oneLine(texts.name.text);
        case FolderColumn:
            return texts.folder;
        case DateColumn:
            return texts.date;
        case SizeColumn:
            return texts.size;
        }
        return {};
    case Qt::ToolTipRole: {
        QStringList lines{common::shownText(item.originalPath.isEmpty() ? item.name : item.originalPath)};
        if (index.column() == NameColumn && texts.name.form != common::NameForm::Plain)
            lines << nameFormNote(texts.name.form);
        if (!item.problem.isEmpty())
            lines << QStringLiteral("不能还原: ") + item.problem;
        return lines.join(QLatin1Char('\n'));
    }
    case Qt::TextAlignmentRole:
        if (index.column() == SizeColumn)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    case NameFormRole:
        return int(texts.name.form);
    case SortRole:
        switch (index.column()) {
        case NameColumn:
            return texts.name.text;
        case FolderColumn:
            return texts.folder;
        case DateColumn:
            return item.deleted.isValid() ? item.deleted.toSecsSinceEpoch() : qint64(-1);
        case SizeColumn:
            return item.size;
        }
        return {};
    default:
        return {};
    }
}

QVariant TrashModel::headerData(int section, Qt::Orientation orientation, int role) const {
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
