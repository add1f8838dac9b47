#pragma once

#include "common/codepage.h"
#include "common/prompts.h"
#include "prefs/bookmarks.h"

#include <QDialog>

class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;

namespace pw::core {
class Installation;
class MainWindowAccess;
} // namespace pw::core

namespace pw::prefs {

// The bookmarks window frmFavourites, modeless. While it exists its list is the working
// copy of the bookmarks: it reads Config/Favourites.fdv when it is created and writes it
// when it closes, and then deletes itself, so the next one reads the file again.
class FavouritesWindow : public QDialog {
    Q_OBJECT
public:
    FavouritesWindow(const core::Installation& installation, const common::CodePage& codePage,
                     common::UserPrompts& prompts, core::MainWindowAccess& mainWindow, QWidget* owner);

    // "添加到书签夹(&A)..." of the main window: a row at the end, whether shown or not.
    void appendBookmark(const QString& name, const QString& path);
    QList<Bookmark> bookmarks() const;

    // Writes the list to Config/Favourites.fdv; says so in an error box when it cannot.
    // Closing does this too; the program's end calls it for a window that was never closed.
    bool writeFixedFile();

    // Every way of closing ends here: the close box, Esc, "关闭" and a double-clicked row.
    void done(int result) override;

private:
    void appendRows(const QList<Bookmark>& bookmarks);
    QTreeWidgetItem* firstSelectedRow() const;
    bool boxesFilled();
    void showRow();
    void takeOpenFolder();
    void chooseFolder();
    void addRow();
    void modifyRow();
    void deleteRow();
    void importFile();
    void exportFile();
    void openRow(QTreeWidgetItem* item);

    QString m_fixedFile;
    common::CodePage m_codePage;
    common::UserPrompts& m_prompts;
    core::MainWindowAccess& m_mainWindow;
    QTreeWidget* m_lstFavourites;
    QLineEdit* m_txtName;
    QLineEdit* m_txtDir;
};

} // namespace pw::prefs
