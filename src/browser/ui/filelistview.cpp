/*
 * Turns mouse, keyboard and drag events on the file list into changes of the selected flags held
 * in the file list model, and paints rows from those flags. Each selection goes through pick,
 * which chooses a range, a toggle or a single row from the modifiers and the anchor row. It then
 * goes through makeCurrent, which moves the view's current index under m_settingCurrent so that
 * currentChanged does not pick again, and then tells the browser. Drags out carry the selected
 * rows as file URLs, and drops in are reported with the action the modifiers ask for. The
 * delegates add type icons, the GBK name colour and a quieter highlight for lists without the
 * focus.
 */
#include "filelistview.h"

#include "browser/folderbrowser.h"
#include "browser/folderlistmodel.h"
#include "common/filenames.h"
#include "common/ui/colourcontrast.h"
#include "filelistaccessible.h"
#include "toolbaricons.h"

#include <QApplication>
#include <QDrag>
#include <QFileIconProvider>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace pw::browser {

namespace {

// A name kept in GBK is shown decoded in the palette's link colour, made lighter or darker
// where a palette pairs it with a base it cannot be read on (plain blue on a dark base).
// Selected rows keep the highlight's text colour.
void markNameForm(QStyleOptionViewItem* option, const QVariant& form) {
    // Any form other than Gbk leaves the palette as it was.
    if (form.toInt() != int(common::NameForm::Gbk))
        return;
    // Text is set in all three groups so the mark shows whether the window is active, inactive or
    // disabled.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        option->palette.setColor(group, QPalette::Text, nameMarkColour(option->palette, group));
}

} // namespace

// The frame is drawn after the list's own painting so that rows cannot cover it, and only while
// the list has the focus; the focus handlers below force the repaint that adds or removes it.
void FocusShowingListView::paintEvent(QPaintEvent* event) {
    QListView::paintEvent(event);
    if (!hasFocus())
        return;
    QPainter painter(viewport());
    // The pen width follows the device pixel ratio with a floor of 2: ratio 1 gives 2, ratio 1.5
    // rounds to 2, and ratio 3 gives 3.
    const int width = std::max(2, int(std::lround(devicePixelRatioF())));
    painter.setPen(QPen(palette().color(QPalette::Active, QPalette::Highlight), width));
    painter.setBrush(Qt::NoBrush);
    // A pen is centred on its line, so the rectangle is pulled in by half the pen width on each
    // side to keep the whole frame inside: a 2-pixel pen on a 400x300 viewport draws from (1,1) to
    // (399,299).
    painter.drawRect(
        QRectF(viewport()->rect()).adjusted(width / 2.0, width / 2.0, -width / 2.0, -width / 2.0));
}

void FocusShowingListView::focusInEvent(QFocusEvent* event) {
    QListView::focusInEvent(event);
    // paintEvent draws on the viewport, so the viewport is the one updated to add or remove the
    // frame.
    viewport()->update();
}

void FocusShowingListView::focusOutEvent(QFocusEvent* event) {
    QListView::focusOutEvent(event);
    viewport()->update();
}

// Rows that are not selected are left alone, as are rows whose painting widget has the focus; an
// option without a widget counts as unfocused.
void quietenUnfocusedSelection(QStyleOptionViewItem* option) {
    if (!(option->state & QStyle::State_Selected) || (option->widget && option->widget->hasFocus()))
        return;
    // The Active highlight is mixed for both groups, so an inactive window shows the same quiet
    // colour.
    const QColor highlight = option->palette.color(QPalette::Active, QPalette::Highlight);
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        const QColor base = option->palette.color(group, QPalette::Base);
        // Each channel is 35% highlight and 65% base: a highlight of (0, 0.47, 0.84) on a white
        // base gives about (0.65, 0.81, 0.94).
        const QColor quiet = QColor::fromRgbF(highlight.redF() * 0.35 + base.redF() * 0.65,
                                              highlight.greenF() * 0.35 + base.greenF() * 0.65,
                                              highlight.blueF() * 0.35 + base.blueF() * 0.65);
        option->palette.setColor(group, QPalette::Highlight, quiet);
        // Selected text takes the row's Text colour. In the delegates below, markNameForm has
        // already run, so a GBK name keeps its mark colour on the quiet highlight.
        option->palette.setColor(group, QPalette::HighlightedText,
                                 option->palette.color(group, QPalette::Text));
    }
}

QColor nameMarkColour(const QPalette& palette, QPalette::ColorGroup group) {
    // Both colours are read from the same group, so inactive and disabled rows are judged against
    // their own base.
    return common::readableOn(palette.color(group, QPalette::Link), palette.color(group, QPalette::Base));
}

QUrl localFileUrl(const QString& path) {
    // The bytes from bytesFromName are percent-encoded with every '/' left as it is, and
    // fromEncoded takes them as already encoded, so the URL carries those exact bytes.
    return QUrl::fromEncoded("file://" + common::bytesFromName(path).toPercentEncoding("/"));
}

FileListView::FileListView(FolderBrowser& browser, QWidget* parent)
    : FocusShowingListView(parent), m_browser(browser) {
    // Before anything (the name below) makes Qt create and keep the plain list's interface.
    FileListAccessible::install();
    setObjectName(QStringLiteral("FileFile"));
    setModel(&browser.files());
    setAccessibleName(QStringLiteral("文件列表"));
    // Qt's selection model stays empty; the current index still moves, and the model's flags are
    // the only selection.
    setSelectionMode(QAbstractItemView::NoSelection);
    // Uniform sizes let the view measure one row instead of every row of a large folder.
    setUniformItemSizes(true);
    // The delegate is a child of the view, and it starts with the view's icon cache, so type icons
    // are on from the start.
    m_delegate = new FlagSelectionDelegate(this);
    m_delegate->setTypeIcons(&m_typeIcons);
    setItemDelegate(m_delegate);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAcceptDrops(true);
    // Qt's own drag stays off; mouseMoveEvent starts the drag out when m_dragOut is set.
    setDragEnabled(false);
    // A repaint after a bulk selection change covers the visible rows only.
    connect(&browser.files(), &QAbstractItemModel::modelReset, this, [this] { m_anchor = -1; });
    // The view's own selection stays off (the flags are the selection), so screen readers
    // hear of it from here.
    connect(&browser.files(), &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& first, const QModelIndex& last, const QList<int>& roles) {
                // Only changes whose roles list SelectedRole are announced, covering rows
                // first..last of the change.
                if (roles.contains(FileListModel::SelectedRole))
                    FileListAccessible::announceSelection(this, first.row(), last.row());
            });
}

// Sets the model flag directly and leaves the anchor and the current row untouched, then reports
// it like a click.
void FileListView::setRowSelected(int row, bool selected) {
    m_browser.files().setSelected(row, selected);
    emit rowClicked();
}

// m_settingCurrent stops currentChanged from treating this move as the user picking the row.
void FileListView::followCurrentRow() {
    const int row = m_browser.currentRow();
    m_settingCurrent = true;
    if (row >= 0) {
        const QModelIndex index = model()->index(row, 0);
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
        scrollTo(index);
    } else {
        // A negative browser row clears the view's current index.
        selectionModel()->setCurrentIndex({}, QItemSelectionModel::NoUpdate);
    }
    m_settingCurrent = false;
    // The anchor is set only when there is none (at start or after a model reset), so the next
    // Shift range starts from the row followed here.
    if (m_anchor < 0)
        m_anchor = row;
}

// The view index moves first under m_settingCurrent and the browser is told afterwards; without
// the flag, currentChanged would call pick and redo the selection.
void FileListView::makeCurrent(int row) {
    m_settingCurrent = true;
    selectionModel()->setCurrentIndex(model()->index(row, 0), QItemSelectionModel::NoUpdate);
    m_settingCurrent = false;
    m_browser.setCurrentRow(row);
}

// Rewrites every flag in one pass: rows low..high are set and, with keepOthers, rows already
// selected stay set. From 7 to 3 without keepOthers selects 3..7 and clears all the rest.
void FileListView::selectRange(int from, int to, bool keepOthers) {
    const int low = std::min(from, to);
    const int high = std::max(from, to);
    m_browser.files().setSelection(
        [&](int row, bool selected) { return (row >= low && row <= high) || (keepOthers && selected); });
}

// Shift with an anchor selects anchor..row, keeping other rows when Ctrl is also held, and the
// anchor stays where it was. Ctrl alone toggles the row, and no modifier selects only the row;
// those two move the anchor to the row.
void FileListView::pick(int row, Qt::KeyboardModifiers modifiers) {
    FileListModel& files = m_browser.files();
    const bool ctrl = modifiers & Qt::ControlModifier;
    const bool shift = modifiers & Qt::ShiftModifier;
    // Shift without an anchor falls through to the Ctrl or plain branch, which sets the anchor.
    if (shift && m_anchor >= 0) {
        selectRange(m_anchor, row, ctrl);
    } else if (ctrl) {
        files.setSelected(row, !files.isSelected(row));
        m_anchor = row;
    } else {
        files.setSelection([row](int r, bool) { return r == row; });
        m_anchor = row;
    }
    makeCurrent(row);
    emit rowClicked();
}

void FileListView::mousePressEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    const QModelIndex index = indexAt(event->position().toPoint());
    // The pressed row and point are kept for the move and release handlers; -1 means the press
    // missed every row.
    m_pressRow = index.isValid() ? index.row() : -1;
    m_pressPos = event->position().toPoint();
    m_pendingSelectOnly = false;
    // A right press on an unselected row selects only that row before the context menu opens,
    // while a right press on a selected row keeps the selection. Other buttons, and presses on
    // empty space, change nothing.
    if (m_pressRow < 0 || event->button() != Qt::LeftButton) {
        if (event->button() == Qt::RightButton && m_pressRow >= 0 &&
            !m_browser.files().isSelected(m_pressRow))
            pick(m_pressRow, {});
        return;
    }
    // A press on a selected row may start dragging the whole selection out.
    if (m_dragOut && event->modifiers() == Qt::NoModifier && m_browser.files().isSelected(m_pressRow)) {
        // Narrowing the selection to this row waits for the release, so a drag can still carry the
        // whole selection; only the current row moves now.
        m_pendingSelectOnly = true;
        makeCurrent(m_pressRow);
        return;
    }
    pick(m_pressRow, event->modifiers());
}

void FileListView::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton) || m_pressRow < 0)
        return;
    const QPoint position = event->position().toPoint();
    if (m_dragOut) {
        // Once the pointer has moved the platform's drag distance, the pending narrowing is
        // dropped and m_pressRow is cleared, so the release after the drag picks nothing.
        if ((position - m_pressPos).manhattanLength() >= QApplication::startDragDistance()) {
            m_pendingSelectOnly = false;
            m_pressRow = -1;
            startDragOut();
        }
        return;
    }
    // Without drag out, holding the button extends a range from the anchor to the row under the
    // pointer; the current-row test makes moves within one row do nothing.
    const QModelIndex index = indexAt(position);
    if (index.isValid() && index.row() != m_browser.currentRow()) {
        // With no anchor, the range is just the row under the pointer.
        selectRange(m_anchor >= 0 ? m_anchor : index.row(), index.row(),
                    event->modifiers() & Qt::ControlModifier);
        makeCurrent(index.row());
        emit rowClicked();
    }
}

// Completes a press on a selected row that never became a drag, picking the row with the modifiers
// held at release.
void FileListView::mouseReleaseEvent(QMouseEvent* event) {
    if (m_pendingSelectOnly && m_pressRow >= 0)
        pick(m_pressRow, event->modifiers());
    m_pendingSelectOnly = false;
    m_pressRow = -1;
}

void FileListView::mouseDoubleClickEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && event->button() == Qt::LeftButton)
        emit rowDoubleClicked();
}

void FileListView::keyPressEvent(QKeyEvent* event) {
    // The six navigation keys map to cursor actions. Space is handled here, and every other key
    // goes to QListView, including typing a name's first letters, which reaches currentChanged.
    CursorAction action;
    switch (event->key()) {
    case Qt::Key_Up:
        action = MoveUp;
        break;
    case Qt::Key_Down:
        action = MoveDown;
        break;
    case Qt::Key_PageUp:
        action = MovePageUp;
        break;
    case Qt::Key_PageDown:
        action = MovePageDown;
        break;
    case Qt::Key_Home:
        action = MoveHome;
        break;
    case Qt::Key_End:
        action = MoveEnd;
        break;
    case Qt::Key_Space:
        // Ctrl+Space toggles the current row and plain Space only sets it; neither one moves the
        // anchor.
        if (m_browser.currentRow() >= 0) {
            const int row = m_browser.currentRow();
            if (event->modifiers() & Qt::ControlModifier)
                m_browser.files().setSelected(row, !m_browser.files().isSelected(row));
            else
                m_browser.files().setSelected(row, true);
            emit rowClicked();
        }
        return;
    default:
        QListView::keyPressEvent(event);
        return;
    }
    // An empty list gets no cursor move.
    if (model()->rowCount() == 0)
        return;
    // QListView's moveCursor picks the target, so Page keys follow the visible height.
    const QModelIndex target = moveCursor(action, event->modifiers());
    if (!target.isValid())
        return;
    // Ctrl without Shift moves only the current row and leaves the flags and the anchor alone, so
    // Ctrl+arrows followed by Ctrl+Space can toggle rows far apart.
    if (event->modifiers() & Qt::ControlModifier && !(event->modifiers() & Qt::ShiftModifier)) {
        makeCurrent(target.row());
        scrollTo(target);
        emit rowClicked();
        return;
    }
    // Only Shift is passed on, so Ctrl+Shift+arrow replaces the selection with the anchor range
    // instead of adding to it.
    pick(target.row(), event->modifiers() & Qt::ShiftModifier);
    scrollTo(target);
}

void FileListView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    // Qt's own handling runs first. The test below skips moves made under m_settingCurrent and
    // moves that already match the browser's row.
    QListView::currentChanged(current, previous);
    // Typing a name's first letters moves the current row: that counts as picking it.
    if (!m_settingCurrent && current.isValid() && current.row() != m_browser.currentRow())
        pick(current.row(), {});
}

void FileListView::contextMenuEvent(QContextMenuEvent* event) {
    emit contextMenuRequested(event->globalPos());
}

void FileListView::startDragOut() {
    // URLs follow selectedRows order, one for each row's path from the browser.
    QList<QUrl> urls;
    for (int row : m_browser.files().selectedRows())
        urls.append(localFileUrl(m_browser.pathOf(row)));
    // Nothing is dragged when no row is selected.
    if (urls.isEmpty())
        return;
    auto* mime = new QMimeData;
    mime->setUrls(urls);
    // The drag takes ownership of the mime data, and the view is the drag's parent.
    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    // The receiving program chooses (its own menu or keys); a plain drop copies.
    const Qt::DropAction done = drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::CopyAction);
    // exec blocks until the drag ends; the action the receiver reported, or IgnoreAction when the
    // drag is dropped nowhere, goes out in dragOutFinished.
    emit dragOutFinished(done);
}

Qt::DropAction requestedDropAction(Qt::KeyboardModifiers modifiers, Qt::DropActions offered) {
    // Only Shift and Ctrl count, so Alt or Meta held as well does not change the answer.
    const Qt::KeyboardModifiers keys = modifiers & (Qt::ShiftModifier | Qt::ControlModifier);
    Qt::DropAction wanted = Qt::CopyAction;
    if (keys == Qt::ShiftModifier)
        wanted = Qt::MoveAction;
    else if (keys == (Qt::ShiftModifier | Qt::ControlModifier))
        wanted = Qt::LinkAction;
    // For example, Shift over a source that offers only copy and link gives a copy; Ctrl alone
    // also copies.
    return offered.testFlag(wanted) ? wanted : Qt::CopyAction;
}

void FileListView::dragEnterEvent(QDragEnterEvent* event) {
    // dragArrived is emitted before the source check, so it also fires for drags that started in
    // this list.
    emit dragArrived();
    // Files dragged out of this very list are not dropped back on it.
    if (event->source() == this) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
}

void FileListView::dragMoveEvent(QDragMoveEvent* event) {
    if (event->source() == this) {
        event->ignore();
        return;
    }
    // The action is worked out again on each move, so pressing or releasing Shift during the drag
    // changes it.
    event->setDropAction(requestedDropAction(event->modifiers(), event->possibleActions()));
    event->accept();
}

void FileListView::dropEvent(QDropEvent* event) {
    if (event->source() == this) {
        event->ignore();
        return;
    }
    const Qt::DropAction action = requestedDropAction(event->modifiers(), event->possibleActions());
    event->setDropAction(action);
    event->accept();
    const QMimeData* data = event->mimeData();
    // A drop that carries no URLs is still accepted and is reported with an empty list.
    emit filesDropped(data && data->hasUrls() ? data->urls() : QList<QUrl>(), action);
}

void FileListView::setShowTypeIcons(bool on) {
    // Returning early on no change keeps the relayout below for real switches only.
    if (on == showTypeIcons())
        return;
    m_delegate->setTypeIcons(on ? &m_typeIcons : nullptr);
    // Rows change height with the icon: the uniform row size is measured again.
    doItemsLayout();
    viewport()->update();
}

bool FileListView::showTypeIcons() const {
    return m_delegate->showsTypeIcons();
}

void FlagSelectionDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    if (m_icons) {
        // Only the rows painted ask, and each type is looked up once.
        option->icon = m_icons->iconFor(index.data(Qt::DisplayRole).toString());
        option->features |= QStyleOptionViewItem::HasDecoration;
        option->decorationSize = QSize(16, 16);
    }
    markNameForm(option, index.data(FileListModel::NameFormRole));
    // The selected state comes only from the model flag and replaces whatever QStyledItemDelegate
    // set, since the view keeps no Qt selection.
    if (index.data(FileListModel::SelectedRole).toBool())
        option->state |= QStyle::State_Selected;
    else
        option->state &= ~QStyle::State_Selected;
    // Quietening runs last, after State_Selected is settled and markNameForm has set the text
    // colour that it copies.
    quietenUnfocusedSelection(option);
}

void FolderRowDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    markNameForm(option, index.data(FolderListModel::NameFormRole));
    const int level = index.data(FolderListModel::LevelRole).toInt();
    // Each level indents the row by 10 pixels: level 3 starts 30 pixels in.
    option->rect.setLeft(option->rect.left() + level * 10);
    // The closed-folder icon is built once, on the first row painted: the theme's folder icon,
    // with the file icon provider's folder as the fallback.
    static const QIcon closed = [] {
        useBuiltInIconsAsFallback();
        return QIcon::fromTheme(QStringLiteral("folder"),
                                QFileIconProvider().icon(QFileIconProvider::Folder));
    }();
    const bool open = index.data(FolderListModel::OpenRole).toBool();
    // An open folder uses the theme's folder-open icon, falling back to the closed one.
    option->icon = open ? QIcon::fromTheme(QStringLiteral("folder-open"), closed) : closed;
    option->features |= QStyleOptionViewItem::HasDecoration;
    option->decorationSize = QSize(16, 16);
    quietenUnfocusedSelection(option);
}

} // namespace pw::browser
