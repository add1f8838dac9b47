/*
 * Builds a fixed-size tool dialog whose mask box is filled either by choosing a category or by
 * typing. Both a click and a selection change in the category list copy that category's mask into
 * the box through takeCategory. OK stores the trimmed text in m_pattern and accepts, while Close
 * and every other rejection clear it. ask builds the window on the stack, runs it modally and
 * returns pattern().
 */
#include "filepatternwindow.h"

#include "browser/filtercategories.h"
#include "core/ui/infobox.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace pw::browser {

FilePatternWindow::FilePatternWindow(QWidget* owner, const QString& currentMask, bool topmost)
    // A tool window stays out of the task bar even when it has no owner.
    : QDialog(owner,
              Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("frmFilePattern"));
    setWindowTitle(QStringLiteral("文件掩码"));

    auto* lblPattern =
        new QLabel(QStringLiteral("选择文件类型或输入文件掩码,支持通配符,多个请用\";\"分割:"), this);
    lblPattern->setObjectName(QStringLiteral("lblPattern"));

    m_txtPattern = new QLineEdit(currentMask, this);
    m_txtPattern->setObjectName(QStringLiteral("txtPattern"));
    lblPattern->setBuddy(m_txtPattern);

    m_lstPattern = new QListWidget(this);
    m_lstPattern->setObjectName(QStringLiteral("lstPattern"));
    m_lstPattern->setAccessibleName(QStringLiteral("文件类别"));
    m_lstPattern->setSelectionMode(QAbstractItemView::SingleSelection);
    // Rows are added in filterCategories order, which takeCategory relies on to map a row back to
    // its mask.
    for (const FilterCategory& category : filterCategories())
        m_lstPattern->addItem(category.name);

    auto* cmdOK = new QPushButton(QStringLiteral("确定(&O)"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    // OK is the default button, so Enter in the text box accepts; Close never becomes the default
    // when it gets the focus.
    cmdOK->setDefault(true);
    auto* cmdClose = new QPushButton(QStringLiteral("关闭(&C)"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    cmdClose->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblPattern);
    layout->addWidget(m_txtPattern);
    layout->addWidget(m_lstPattern, 1);
    layout->addLayout(buttons);

    // A click on the category already selected must still put its mask back, and arrow
    // keys change the selection without a click: both lead here.
    connect(m_lstPattern, &QListWidget::itemClicked, this, &FilePatternWindow::takeCategory);
    connect(m_lstPattern, &QListWidget::itemSelectionChanged, this, [this] {
        const QList<QListWidgetItem*> selected = m_lstPattern->selectedItems();
        // With single selection the first item is the only one; an emptied selection changes
        // nothing.
        if (!selected.isEmpty())
            takeCategory(selected.first());
    });
    connect(cmdOK, &QPushButton::clicked, this, [this] {
        m_pattern = m_txtPattern->text().trimmed();
        accept();
    });
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::reject);
    // rejected also comes from Escape and the title bar's close button, so every cancel leaves
    // pattern() empty.
    connect(this, &QDialog::rejected, this, [this] { m_pattern.clear(); });

    // The window takes its size hint, but never less than 340x300, and is then fixed at that size.
    setFixedSize(sizeHint().expandedTo(QSize(340, 300)));
    if (topmost)
        core::setWindowOnTop(this, true);
    // Selecting the whole text lets the first keystroke replace the current mask.
    m_txtPattern->setFocus();
    m_txtPattern->selectAll();
}

void FilePatternWindow::takeCategory(const QListWidgetItem* item) {
    const int row = m_lstPattern->row(item);
    // A row outside the category list, such as -1 for an item that is not in the list, is ignored.
    if (row >= 0 && row < filterCategories().size())
        m_txtPattern->setText(filterCategories().at(row).mask);
}

QString FilePatternWindow::ask(QWidget* owner, const QString& currentMask, bool topmost) {
    FilePatternWindow window(owner, currentMask, topmost);
    // The result code is not read: a cancel shows as an empty pattern, and so does OK with an
    // empty box.
    window.exec();
    return window.pattern();
}

} // namespace pw::browser
