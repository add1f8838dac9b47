/*
 * Gives screen readers a view of FileListView as a list whose single-column rows are table cells.
 * The factory installed by install() creates one FileListAccessible per list. The list creates row
 * interfaces on demand, registers them with QAccessible and remembers their ids by row number.
 * Because a row interface only knows its number, the list forgets all of them whenever the model
 * resets, inserts, removes or re-lays out rows. Selection is read from and written through the
 * list's own model and view. announceSelection sends per-row events for small ranges plus one
 * list-wide selection event, both through QAccessible and directly on the accessibility bus.
 */
#include "filelistaccessible.h"

#include "browser/filelistmodel.h"
#include "filelistview.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QWindow>

namespace pw::browser {

namespace {

// Above this many rows the list's one "selection changed" says more than a message per row,
// and a select-all of 100,000 rows sends one message, not 100,000.
constexpr int kRowEventLimit = 16;

// A row has no QObject of its own and knows only its view and its row number. The QPointer makes
// it invalid once the view is destroyed, and a row number past the model's count also makes it
// invalid.
class FileRowAccessible : public QAccessibleInterface, public QAccessibleTableCellInterface {
public:
    FileRowAccessible(FileListView* view, int row) : m_view(view), m_row(row) {}

    bool isValid() const override { return m_view && m_row < m_view->model()->rowCount(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_view ? m_view->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_view); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

    QString text(QAccessible::Text t) const override {
        if (!isValid())
            return {};
        if (t == QAccessible::Name)
            return index().data(Qt::DisplayRole).toString();
        if (t == QAccessible::Description) {
            // Said after the name: only when it adds to it.
            const QString tip = index().data(Qt::ToolTipRole).toString();
            // A tooltip identical to the display text gives no description.
            return tip == index().data(Qt::DisplayRole).toString() ? QString() : tip;
        }
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override {
        if (!isValid())
            return {};
        const QRect local = m_view->visualRect(index());
        // visualRect is in viewport coordinates, so it is shifted by the viewport's global origin.
        return local.translated(m_view->viewport()->mapToGlobal(QPoint(0, 0)));
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }

    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        s.selectable = true;
        s.focusable = true;
        s.selected = isSelected();
        // A row whose rectangle misses the visible viewport is reported as offscreen.
        if (!m_view->viewport()->rect().intersects(m_view->visualRect(index())))
            s.offscreen = true;
        // Focused only when the row is current and the view itself has keyboard focus.
        if (m_view->currentIndex().row() == m_row && m_view->hasFocus())
            s.focused = true;
        if (!m_view->isEnabled())
            s.disabled = true;
        return s;
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::TableCellInterface ? static_cast<QAccessibleTableCellInterface*>(this)
                                                       : nullptr;
    }

    bool isSelected() const override {
        // Selection comes from the FileListModel's own per-row flags; the model must be a
        // FileListModel.
        return isValid() && static_cast<FileListModel*>(m_view->model())->isSelected(m_row);
    }
    QList<QAccessibleInterface*> columnHeaderCells() const override { return {}; }
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return 0; }
    int rowIndex() const override { return m_row; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    // The owning table is the list's interface, the same as the parent.
    QAccessibleInterface* table() const override { return parent(); }

    const FileListView* view() const { return m_view; }

private:
    QModelIndex index() const { return m_view->model()->index(m_row, 0); }

    QPointer<FileListView> m_view;
    int m_row;
};

// Qt's bridge (6.4) turns no event into the list's object:selection-changed, the one screen
// readers follow; the list sends it on the bridge's own connection, in the bridge's form.
void sendSelectionChangedOnBus(QWidget* view) {
    // The connection is looked up by its name "a11y"; if it is not connected, nothing is sent.
    const QDBusConnection bus(QStringLiteral("a11y"));
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(view);
    if (!bus.isConnected() || !list)
        return;
    const QString prefix = QStringLiteral("/org/a11y/atspi/accessible/");
    // The object path is the fixed prefix followed by the list's accessible unique id.
    QDBusMessage signal = QDBusMessage::createSignal(prefix + QString::number(QAccessible::uniqueId(list)),
                                                     QStringLiteral("org.a11y.atspi.Event.Object"),
                                                     QStringLiteral("SelectionChanged"));
    // The last argument is a (bus name, object path) structure that refers to the sending
    // application's root object.
    QDBusArgument root;
    root.beginStructure();
    root << bus.baseService() << QDBusObjectPath(prefix + QStringLiteral("root"));
    root.endStructure();
    // The arguments are an empty detail string, two zero integers, a variant holding 0, and the
    // root reference.
    signal << QString() << 0 << 0 << QVariant::fromValue(QDBusVariant(0)) << QVariant::fromValue(root);
    bus.send(signal);
}

// Answers only for widgets whose class name is exactly FileListView. Returning null leaves every
// other class to other factories or Qt's defaults.
QAccessibleInterface* makeInterface(const QString& className, QObject* object) {
    if (object && object->isWidgetType() &&
        className == QLatin1String(FileListView::staticMetaObject.className()))
        return new FileListAccessible(static_cast<FileListView*>(object));
    return nullptr;
}

} // namespace

// Row numbers may change on a reset, an insertion, a removal or a layout change, so each of these
// drops the cached row interfaces. The view is the connection context, so the connections end with
// it; the destructor also ends them itself.
FileListAccessible::FileListAccessible(FileListView* view) : QAccessibleWidget(view, QAccessible::List) {
    QAbstractItemModel* model = view->model();
    const auto forget = [this] { forgetRows(); };
    m_connections << QObject::connect(model, &QAbstractItemModel::modelReset, view, forget)
                  << QObject::connect(model, &QAbstractItemModel::rowsInserted, view, forget)
                  << QObject::connect(model, &QAbstractItemModel::rowsRemoved, view, forget)
                  << QObject::connect(model, &QAbstractItemModel::layoutChanged, view, forget);
}

FileListAccessible::~FileListAccessible() {
    for (const QMetaObject::Connection& connection : std::as_const(m_connections))
        QObject::disconnect(connection);
    forgetRows();
}

void FileListAccessible::install() {
    // The factory is installed once per process, however many lists call install().
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(makeInterface);
}

void FileListAccessible::announceSelection(FileListView* view, int first, int last) {
    // Without a screen reader no message is made, so no row interface either.
    if (!QAccessible::isActive() || first < 0 || last < first)
        return;
    // The condition counts rows inclusively: first 0 and last 15 give 15 < 16, so 16 row events
    // are sent; last 16 sends none.
    if (last - first < kRowEventLimit) {
        for (int row = first; row <= last; ++row) {
            // "Selection" is the event the bridge turns into the row's selected-state change.
            QAccessibleEvent event(view, QAccessible::Selection);
            event.setChild(row);
            QAccessible::updateAccessibility(&event);
        }
    }
    // The list's own "selection changed", which screen readers listen for on the list.
    QAccessibleEvent event(view, QAccessible::SelectionWithin);
    QAccessible::updateAccessibility(&event);
    // The bus signal goes out in addition to QAccessible's event.
    sendSelectionChangedOnBus(view);
}

FileListView* FileListAccessible::view() const {
    return static_cast<FileListView*>(widget());
}

QAccessible::State FileListAccessible::state() const {
    QAccessible::State s = QAccessibleWidget::state();
    // Several rows can be selected, including by range with the keyboard.
    s.multiSelectable = true;
    s.extSelectable = true;
    return s;
}

int FileListAccessible::childCount() const {
    return rowCount();
}

QAccessibleInterface* FileListAccessible::child(int index) const {
    return cellAt(index, 0);
}

int FileListAccessible::indexOfChild(const QAccessibleInterface* child) const {
    if (!child || child->role() != QAccessible::ListItem)
        return -1;
    // Every row interface of this list is ours; rows of another list are not.
    const auto* row = dynamic_cast<const FileRowAccessible*>(child);
    // dynamic_cast rejects interfaces of other classes, and rows belonging to another view give
    // -1.
    return row && row->view() == view() ? row->rowIndex() : -1;
}

QAccessibleInterface* FileListAccessible::childAt(int x, int y) const {
    // x and y are global screen coordinates and are mapped into the viewport first.
    const QPoint local = view()->viewport()->mapFromGlobal(QPoint(x, y));
    const QModelIndex index = view()->indexAt(local);
    return index.isValid() ? cellAt(index.row(), 0) : nullptr;
}

// Table requests return the list itself; every other type goes to QAccessibleWidget.
void* FileListAccessible::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::TableInterface)
        return static_cast<QAccessibleTableInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

// Returns the cached interface for the row when there is one; otherwise creates it and remembers
// its id. Rows outside the model and every column other than 0 give null.
QAccessibleInterface* FileListAccessible::cellAt(int row, int column) const {
    if (column != 0 || row < 0 || row >= rowCount())
        return nullptr;
    const auto known = m_rows.find(row);
    if (known != m_rows.end())
        return QAccessible::accessibleInterface(known->second);
    auto* cell = new FileRowAccessible(view(), row);
    // Registering hands the cell to QAccessible, which owns it from here and returns the id kept
    // in m_rows.
    m_rows.emplace(row, QAccessible::registerAccessibleInterface(cell));
    return cell;
}

int FileListAccessible::rowCount() const {
    return view()->model()->rowCount();
}

int FileListAccessible::selectedCellCount() const {
    return selectedRowCount();
}

int FileListAccessible::selectedRowCount() const {
    // The count comes from the model's own selection, not the view's selection model.
    return static_cast<FileListModel*>(view()->model())->selectedCount();
}

QList<int> FileListAccessible::selectedRows() const {
    const std::vector<int> rows = static_cast<FileListModel*>(view()->model())->selectedRows();
    return QList<int>(rows.begin(), rows.end());
}

QList<QAccessibleInterface*> FileListAccessible::selectedCells() const {
    QList<QAccessibleInterface*> cells;
    for (int row : selectedRows())
        cells << cellAt(row, 0);
    return cells;
}

bool FileListAccessible::isRowSelected(int row) const {
    return row >= 0 && row < rowCount() && static_cast<FileListModel*>(view()->model())->isSelected(row);
}

bool FileListAccessible::selectRow(int row) {
    if (row < 0 || row >= rowCount())
        return false;
    // Selection goes through the view, so its usual handling of a selection change runs.
    view()->setRowSelected(row, true);
    return true;
}

bool FileListAccessible::unselectRow(int row) {
    if (row < 0 || row >= rowCount())
        return false;
    view()->setRowSelected(row, false);
    return true;
}

// Each remembered interface is deleted through QAccessible by its id; the next cellAt builds fresh
// ones with the current row numbers.
void FileListAccessible::forgetRows() {
    for (const auto& [row, id] : m_rows)
        QAccessible::deleteAccessibleInterface(id);
    m_rows.clear();
}

} // namespace pw::browser
