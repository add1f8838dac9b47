/*
 * Backs the file list view. A sorted vector of names, shared through FileListContents, is filtered
 * by a FileMask into m_rows, which maps each visible row to a name index; one byte per row records
 * selection. FileListContents::of works out each name's extension slot and the shown forms of
 * names holding raw bytes. That lets a mask that only lists extensions be decided once per
 * extension. Replacing the contents or the mask resets the model and clears the selection, while
 * selection changes signal only SelectedRole.
 */
#include "filelistmodel.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>

namespace pw::browser {

namespace {

// Names may hold line breaks and other control characters; a list row shows them as "?"
// so every row stays one line.
QString displayName(const QString& name) {
    for (QChar c : name) {
        // The name is copied only when it holds a control character; ordinary names are returned
        // unchanged.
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

ShownForms shownFormsOf(const std::vector<QString>& names) {
    ShownForms shown;
    // Only names holding raw bytes get an entry, paired with their index in the sorted names.
    for (size_t i = 0; i < names.size(); ++i)
        if (common::holdsRawBytes(names[i]))
            shown.emplace_back(int(i), common::showName(names[i]));
    return shown;
}

QString nameFormNote(common::NameForm form) {
    switch (form) {
    case common::NameForm::Gbk:
        return QStringLiteral("文件名以 GBK 编码保存");
    case common::NameForm::Undecodable:
        return QStringLiteral("文件名含有不是有效文字的字节(显示为 \uFFFD)");
    case common::NameForm::Plain:
        break;
    }
    return {};
}

void FileListModel::setFiles(std::vector<QString> sortedNames, const FileMask& mask) {
    ShownForms shown = shownFormsOf(sortedNames);
    // The shown forms are worked out before the names are moved away.
    setFiles(std::move(sortedNames), std::move(shown), mask);
}

FileListContents FileListContents::of(std::vector<QString> sortedNames, ShownForms shown) {
    auto names = std::make_shared<std::vector<QString>>(std::move(sortedNames));
    FileListContents made;
    made.shown = std::move(shown);
    // shownOf is filled only when some name has a shown form. Left empty, it tells shownForm that
    // no row has one.
    if (!made.shown.empty()) {
        made.shownOf.assign(names->size(), -1);
        for (size_t i = 0; i < made.shown.size(); ++i)
            made.shownOf[size_t(made.shown[i].first)] = int(i);
    }
    // Keys are views into the texts of the extensions, whose buffers stay put as the vector grows.
    std::unordered_map<std::u16string_view, int> index;
    made.extensionOf.resize(names->size());
    for (size_t i = 0; i < names->size(); ++i) {
        const QString& name = (*names)[i];
        // The extension follows the last dot: "a.tar.GZ" gives "GZ", "README" gives an empty one,
        // and ".profile" gives "profile".
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        const QStringView extension = dot < 0 ? QStringView() : QStringView(name).mid(dot + 1);
        // Extensions already in ASCII lower case are looked up as views into the name, with no
        // copy. Others, including any with non-ASCII letters, are lower-cased into a temporary
        // first.
        bool lower = true;
        for (QChar c : extension)
            lower = lower && c.unicode() < 0x80 && !(c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
        const QString lowered = lower ? QString() : extension.toString().toLower();
        const QStringView key = lower ? extension : QStringView(lowered);
        const std::u16string_view view(reinterpret_cast<const char16_t*>(key.utf16()), size_t(key.size()));
        auto found = index.find(view);
        if (found == index.end()) {
            // A new extension is stored, and its map key is made again from the stored text. The
            // name or the temporary that key pointed into would not outlive this lookup.
            made.extensions.push_back(key.toString());
            const QString& text = made.extensions.back();
            found = index
                        .emplace(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                                     size_t(text.size())),
                                 int(made.extensions.size() - 1))
                        .first;
        }
        // Names sharing an extension point at one slot, and the empty extension gets a slot of its
        // own.
        made.extensionOf[i] = found->second;
    }
    made.names = std::move(names);
    return made;
}

void FileListModel::setFiles(std::vector<QString> sortedNames, ShownForms shown, const FileMask& mask) {
    setContents(FileListContents::of(std::move(sortedNames), std::move(shown)), mask);
}

FileListContents FileListModel::setContents(FileListContents contents, const FileMask& mask) {
    beginResetModel();
    // The old contents are swapped out and returned, so the caller decides when they are released.
    std::swap(m_contents, contents);
    showMatching(mask);
    endResetModel();
    return contents;
}

int FileListModel::rowOfNameIndex(int nameIndex) const {
    // The rows take the names in their order.
    const auto found = std::lower_bound(m_rows.begin(), m_rows.end(), nameIndex);
    return found != m_rows.end() && *found == nameIndex ? int(found - m_rows.begin()) : -1;
}

void FileListModel::setMask(const FileMask& mask) {
    beginResetModel();
    showMatching(mask);
    endResetModel();
}

void FileListModel::showMatching(const FileMask& mask) {
    m_rows.clear();
    const std::vector<QString>& names = *m_contents.names;
    m_rows.reserve(names.size());
    const int count = static_cast<int>(names.size());
    if (const std::optional<QStringList> wanted = mask.extensionsOnly()) {
        // Decided once per extension; one with letters outside ASCII is left to the mask
        // itself, whose case rules may differ from lower-casing.
        enum : char { No, Yes, AskTheMask };
        std::vector<char> takes(m_contents.extensions.size(), No);
        for (size_t e = 0; e < m_contents.extensions.size(); ++e) {
            const QString& extension = m_contents.extensions[e];
            bool ascii = true;
            for (QChar c : extension)
                ascii = ascii && c.unicode() < 0x80;
            if (!ascii)
                takes[e] = AskTheMask;
            else if (wanted->contains(extension, Qt::CaseInsensitive))
                takes[e] = Yes;
        }
        for (int i = 0; i < count; ++i) {
            const char take = takes[size_t(m_contents.extensionOf[size_t(i)])];
            if (take == Yes || (take == AskTheMask && mask.matches(names[size_t(i)])))
                m_rows.push_back(i);
        }
    } else {
        for (int i = 0; i < count; ++i)
            if (mask.matches(names[size_t(i)]))
                m_rows.push_back(i);
    }
    // Every new filter drops the selection, because row numbers now point at other names.
    m_selected.assign(m_rows.size(), 0);
    m_selectedCount = 0;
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
        return displayName(shownName(index.row()));
    case Qt::ToolTipRole: {
        const common::ShownName* shown = shownForm(index.row());
        // A shown form's tooltip gives its text and, on a second line, the note on how the name is
        // encoded. Other names show the name itself.
        return shown ? shown->text + QLatin1Char('\n') + nameFormNote(shown->form) : name(index.row());
    }
    case NameFormRole:
        return int(nameForm(index.row()));
    case SelectedRole:
        return isSelected(index.row());
    default:
        return {};
    }
}

const common::ShownName* FileListModel::shownForm(int row) const {
    if (m_contents.shownOf.empty())
        return nullptr;
    // shownOf is indexed by name index, so the row is first turned into one through m_rows.
    const int shown = m_contents.shownOf[size_t(m_rows[size_t(row)])];
    return shown < 0 ? nullptr : &m_contents.shown[size_t(shown)].second;
}

const QString& FileListModel::shownName(int row) const {
    const common::ShownName* shown = shownForm(row);
    return shown ? shown->text : name(row);
}

common::NameForm FileListModel::nameForm(int row) const {
    const common::ShownName* shown = shownForm(row);
    return shown ? shown->form : common::NameForm::Plain;
}

int FileListModel::rowOf(const QString& name) const {
    // Linear search over the visible rows for an exact name.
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
    // Out-of-range rows and changes that change nothing return without a signal, which keeps
    // m_selectedCount matching the row bytes.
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
    int first = -1, last = -1;
    for (int row = 0; row < count(); ++row) {
        // decide sees each row and its current state; its answer is stored as 0 or 1. The count is
        // then rebuilt from scratch rather than adjusted.
        const char now = decide(row, m_selected[row] != 0);
        if (now != m_selected[row]) {
            if (first < 0)
                first = row;
            last = row;
            m_selected[row] = now;
        }
        selected += now;
    }
    m_selectedCount = selected;
    // Only the rows that changed: a click that keeps one row selected tells listeners of one row.
    if (first >= 0)
        emit dataChanged(index(first), index(last), {SelectedRole});
}

} // namespace pw::browser
