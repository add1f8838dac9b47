#pragma once

#include "filetypeicons.h"

#include <QListView>
#include <QPoint>
#include <QStyledItemDelegate>
#include <QUrl>

namespace pw::browser {

class FolderBrowser;

// A list that shows whether it has the keyboard: a frame in the highlight colour while it
// has the focus, and its selection in a quieter colour while another control has it.
class FocusShowingListView : public QListView {
public:
    using QListView::QListView;

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};

// The selection colours of a row of a list without the focus: the highlight mixed into the
// base, with the ordinary text colour on it.
void quietenUnfocusedSelection(QStyleOptionViewItem* option);

// The file list FileFile. The selected flags live in the file list model, not in a Qt
// selection model, so commands over 100,000 rows flip flags in one pass; this view turns
// clicks and keys into the usual extended selection on those flags.
class FileListView : public FocusShowingListView {
    Q_OBJECT
public:
    FileListView(FolderBrowser& browser, QWidget* parent = nullptr);

    // OLECopyFile: dragging selected files out of the list copies them elsewhere.
    void setDragOut(bool on) { m_dragOut = on; }
    bool dragOut() const { return m_dragOut; }
    // Sets one row's flag as a click with Ctrl would, for assistive tools.
    void setRowSelected(int row, bool selected);
    // Shows the browser's current row as the view's current index.
    void followCurrentRow();
    // Each row shows the icon of its file type (on unless the classic look is chosen).
    void setShowTypeIcons(bool on);
    bool showTypeIcons() const;
    const FileTypeIcons& typeIcons() const { return m_typeIcons; }

signals:
    // The user made a row current (click or key): the click notification.
    void rowClicked();
    void rowDoubleClicked();
    void contextMenuRequested(const QPoint& globalPos);
    // Something is dragged over the list.
    void dragArrived();
    // Something was dropped on the list: the URLs it carried, empty when it held none, and
    // what the user asked for (copy; move with Shift; link with Ctrl+Shift).
    void filesDropped(const QList<QUrl>& urls, Qt::DropAction action);
    // Files dragged out went somewhere: a receiver that moved them changed the open folder.
    void dragOutFinished(Qt::DropAction action);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    void pick(int row, Qt::KeyboardModifiers modifiers);
    void selectRange(int from, int to, bool keepOthers);
    void makeCurrent(int row);
    void startDragOut();

    FolderBrowser& m_browser;
    FileTypeIcons m_typeIcons;
    class FlagSelectionDelegate* m_delegate = nullptr;
    int m_anchor = -1;
    int m_pressRow = -1;
    QPoint m_pressPos;
    bool m_pendingSelectOnly = false;
    bool m_dragOut = false;
    bool m_settingCurrent = false;
};

// The colour of names kept in GBK: the palette's link colour, readable on its base.
QColor nameMarkColour(const QPalette& palette, QPalette::ColorGroup group = QPalette::Active);

// The address other programs are given for a file: its exact bytes, percent-encoded.
QUrl localFileUrl(const QString& path);

// What a drop asks for: a plain drop copies, Shift moves, Ctrl+Shift links; an action the
// dragging program does not offer falls back to a copy.
Qt::DropAction requestedDropAction(Qt::KeyboardModifiers modifiers, Qt::DropActions offered);

// Paints a row as selected when its model flag says so, with its type's icon when given one.
class FlagSelectionDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Null: rows without icons.
    void setTypeIcons(FileTypeIcons* icons) { m_icons = icons; }
    bool showsTypeIcons() const { return m_icons != nullptr; }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    FileTypeIcons* m_icons = nullptr;
};

// The folder list's rows: the open chain with open folders, subfolders one step deeper.
class FolderRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

} // namespace pw::browser
