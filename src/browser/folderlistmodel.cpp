/*
 * Presents the folder list as one flat model built by setFolder from two lists. Rows 0 to openRow
 * hold the chain of folders from the root down to the open folder, and the rows after it hold the
 * given subfolders. path, level and data all work these two lists out from the row number alone.
 */
#include "folderlistmodel.h"

#include "common/filenames.h"
#include "core/platform/pathroutines.h"
#include "filelistmodel.h"

namespace pw::browser {

void FolderListModel::setFolder(const QString& openFolder, std::vector<QString> sortedSubfolders) {
    beginResetModel();
    m_chain = {QStringLiteral("/")};
    // Each link joins one part onto the link before it, so "/home/a" gives "/", "/home",
    // "/home/a". SkipEmptyParts keeps doubled or trailing slashes from adding links.
    for (const QString& part : openFolder.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        m_chain.append(platform::joinPath(m_chain.constLast(), part));
    m_subfolders = std::move(sortedSubfolders);
    endResetModel();
}

int FolderListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : count();
}

QString FolderListModel::path(int row) const {
    if (row < 0 || row >= count())
        return {};
    if (row < m_chain.size())
        return m_chain.at(row);
    // Subfolder rows come after the chain and are joined onto its last link, the open folder.
    return platform::joinPath(m_chain.constLast(), m_subfolders[row - m_chain.size()]);
}

int FolderListModel::level(int row) const {
    // Chain rows sit at their depth. Every subfolder row sits one level below the open folder,
    // whose level is the chain size minus one.
    return row < m_chain.size() ? row : static_cast<int>(m_chain.size());
}

QVariant FolderListModel::data(const QModelIndex& index, int role) const {
    const int row = index.row();
    if (!index.isValid() || row >= count())
        return {};
    const auto ownName = [&] {
        // Row 0 is always the root and shows as "/".
        if (row == 0)
            return QStringLiteral("/");
        return row < m_chain.size() ? platform::lastComponent(m_chain.at(row))
                                    : m_subfolders[row - m_chain.size()];
    };
    switch (role) {
    case Qt::DisplayRole:
        return common::shownText(ownName());
    case Qt::ToolTipRole: {
        const QString name = ownName();
        // A name holding raw bytes gets a second tooltip line that notes its shown form.
        if (!common::holdsRawBytes(name))
            return common::shownText(path(row));
        return common::shownText(path(row)) + QLatin1Char('\n') + nameFormNote(common::showName(name).form);
    }
    case NameFormRole:
        return int(common::showName(ownName()).form);
    case PathRole:
        return path(row);
    case LevelRole:
        return level(row);
    case OpenRole:
        // True only for chain rows, the folders already opened on the way down.
        return row < m_chain.size();
    default:
        return {};
    }
}

int FolderListModel::rowOf(const QString& path) const {
    // A linear search comparing whole paths exactly, so letter case and slashes must match what
    // path() builds.
    for (int row = 0; row < count(); ++row) {
        if (this->path(row) == path)
            return row;
    }
    return -1;
}

} // namespace pw::browser
