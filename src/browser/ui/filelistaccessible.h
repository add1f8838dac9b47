#pragma once

#include <QAccessibleWidget>
#include <QMetaObject>
#include <QPointer>

#include <unordered_map>

namespace pw::browser {

class FileListView;

// What screen readers see of the file list: a multi-selectable list whose rows say whether
// their selected flag is set. The flags stay in the model; nothing here copies them, so
// selecting 100,000 rows costs the same with or without a screen reader.
class FileListAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit FileListAccessible(FileListView* view);
    ~FileListAccessible() override;

    // Makes every file list answer with this interface; called once per run.
    static void install();
    // Tells screen readers that rows first..last may have changed their selected state.
    static void announceSelection(FileListView* view, int first, int last);

    QAccessible::State state() const override;
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override;
    int selectedCellCount() const override;
    QList<QAccessibleInterface*> selectedCells() const override;
    QString columnDescription(int) const override { return {}; }
    QString rowDescription(int) const override { return {}; }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override;
    int columnCount() const override { return 1; }
    int rowCount() const override;
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override;
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int row) const override;
    bool selectRow(int row) override;
    bool selectColumn(int) override { return false; }
    bool unselectRow(int row) override;
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent*) override { forgetRows(); }

    FileListView* view() const;

private:
    // Row interfaces are made when asked for and dropped when the rows change meaning.
    void forgetRows();

    mutable std::unordered_map<int, QAccessible::Id> m_rows;
    QList<QMetaObject::Connection> m_connections;
};

} // namespace pw::browser
