#pragma once

#include "common/filenames.h"
#include "filemask.h"

#include <QAbstractListModel>
#include <QStringList>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace pw::browser {

// The readable forms of the names that keep bytes that are not UTF-8, each with the index of
// its name, in ascending order of index. Names without such bytes are shown as they are.
using ShownForms = std::vector<std::pair<int, common::ShownName>>;
ShownForms shownFormsOf(const std::vector<QString>& names);

// What a row tells its reader about a name that is shown other than it is stored.
QString nameFormNote(common::NameForm form);

// What the file list knows of a folder's files beyond their order: worked out on any thread,
// so a huge folder read again in the background reaches the list as one swap. The names are
// shared and never changed once made: a reader on another thread may keep looking at them.
struct FileListContents {
    std::shared_ptr<const std::vector<QString>> names = std::make_shared<const std::vector<QString>>();
    ShownForms shown;
    std::vector<int> shownOf;     // per name: its index into shown, -1 when shown as it is
    std::vector<int> extensionOf; // per name
    std::vector<QString> extensions;

    static FileListContents of(std::vector<QString> sortedNames, ShownForms shown);
};

// The file list: the files of the open folder that the pattern takes, each with its
// selected flag. The folder's names are kept once, sorted; the rows index into them, so a
// new pattern costs one pass and no copy of the names.
class FileListModel : public QAbstractListModel {
    Q_OBJECT
public:
    // NameFormRole: the common::NameForm of the row's name, as an int.
    enum Role { SelectedRole = Qt::UserRole + 1, NameFormRole };

    using QAbstractListModel::QAbstractListModel;

    // The folder's files, already in display order. Selection starts empty. The names are the
    // stored ones, which commands act on; the rows show their readable forms, given when the
    // caller has worked them out already.
    void setFiles(std::vector<QString> sortedNames, const FileMask& mask);
    void setFiles(std::vector<QString> sortedNames, ShownForms shown, const FileMask& mask);
    // The same with the contents worked out already; returns the ones shown before, which the
    // caller may let go of elsewhere (a million names take a while to free).
    FileListContents setContents(FileListContents contents, const FileMask& mask);
    const FileListContents& contents() const { return m_contents; }
    void setMask(const FileMask& mask);
    void clear();

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    int count() const { return static_cast<int>(m_rows.size()); }
    const QString& name(int row) const { return (*m_contents.names)[m_rows[row]]; }
    // The index of the row's name among allNames(), and back (-1 when the pattern hides it).
    int nameIndex(int row) const { return m_rows[row]; }
    int rowOfNameIndex(int nameIndex) const;
    // The text the row shows for its name (before control characters become "?").
    const QString& shownName(int row) const;
    common::NameForm nameForm(int row) const;
    // The row that shows exactly this name, or -1.
    int rowOf(const QString& name) const;
    // Every name of the folder, whatever the pattern shows.
    const std::vector<QString>& allNames() const { return *m_contents.names; }
    // The lower-case extensions of the folder's names, each once ("" for names without a
    // dot), and which of them a row's name has: worked out once when the names arrive, so a
    // command that selects by extension decides once per extension and then makes one pass.
    const std::vector<QString>& extensions() const { return m_contents.extensions; }
    int extensionIndex(int row) const { return m_contents.extensionOf[m_rows[row]]; }

    bool isSelected(int row) const { return m_selected[row] != 0; }
    int selectedCount() const { return m_selectedCount; }
    std::vector<int> selectedRows() const;
    void setSelected(int row, bool selected);
    // Sets every row's flag in one pass and reports the span of rows that changed once.
    void setSelection(const std::function<bool(int row, bool selected)>& decide);

private:
    void showMatching(const FileMask& mask);

    const common::ShownName* shownForm(int row) const;

    FileListContents m_contents;
    std::vector<int> m_rows;
    std::vector<char> m_selected;
    int m_selectedCount = 0;
};

} // namespace pw::browser
