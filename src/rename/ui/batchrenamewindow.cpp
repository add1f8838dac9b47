/*
 * The batch rename dialog: a list of the chosen files with their planned new names, rule boxes
 * whose every change rebuilds that preview, and buttons for start, undo, reload and name encoding
 * conversion. preview builds a fresh NameExpander from currentRules and writes previewRenames'
 * names and marks into RenameListModel. start turns the rows into moves, bottom row first, and
 * runs them as a window job; finishStart then drops the renamed rows and fills m_undo. undo
 * reverses m_undo, through the undo history when the start has an entry there, and finishUndo
 * hands the result to reload. Schemes travel as SchemeRecord, either to a fixed config file or to
 * one the user picks, and with AutoSaveRenConfig on they load at construction and save at close.
 */
#include "batchrenamewindow.h"

#include "common/filenames.h"
#include "common/prompts.h"
#include "common/shell.h"
#include "common/ui/flowlayout.h"
#include "common/ui/numberbox.h"
#include "core/appsession.h"
#include "core/commandhost.h"
#include "core/jobs/jobseams.h"
#include "core/platform/filesystem.h"
#include "core/progressbox.h"
#include "core/ui/infobox.h"
#include "core/ui/jobrunner.h"
#include "history/undo.h"
#include "nameencodingwindow.h"
#include "prefs/ui/tipswindow.h"
#include "renamelistmodel.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace pw::rename {

namespace {

// Runs the renames with the file in hand in the box.
BatchResult renameShowing(platform::FileSystem& fileSystem, const QString& folder,
                          const std::vector<Move>& moves, core::ProgressBox& progress,
                          const std::atomic_bool* cancel, history::CommandRecord* record = nullptr) {
    // A fresh QElapsedTimer is invalid, so the first file always sets the text; after that the
    // text changes at most once every 40 ms.
    QElapsedTimer sinceText;
    return runRenames(
        fileSystem, folder, moves,
        [&](int index) {
            // The box shows the file in hand without repainting for every one of thousands.
            if (sinceText.isValid() && sinceText.elapsed() < 40)
                return;
            sinceText.start();
            progress.setText(common::shownText(moves[size_t(index)].from) + QStringLiteral(" -> ") +
                             common::shownText(moves[size_t(index)].to));
        },
        cancel, record);
}

const QString kTitle = QStringLiteral("批量重命名");

// "##,##0"
QString groupedBytes(qint64 bytes) {
    // Commas go in from the right, every three digits, into the magnitude's digits. For example
    // 1234567 gives "1234,567" and then "1,234,567". The i > 0 test keeps a comma off the front of
    // "123" or "123456".
    QString digits = QString::number(bytes < 0 ? -bytes : bytes);
    for (qsizetype i = digits.size() - 3; i > 0; i -= 3)
        digits.insert(i, QLatin1Char(','));
    return bytes < 0 ? QLatin1Char('-') + digits : digits;
}

// The bracketed head of a token caption: "[S.A] <自动>" inserts "[S.A]".
QString tokenOf(const QString& caption) {
    // Without a "]", indexOf gives -1 and left(0) gives an empty string, so nothing is inserted.
    return caption.left(caption.indexOf(QLatin1Char(']')) + 1);
}

QPushButton* button(const QString& caption, const QString& name, QWidget* parent) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    // An auto-default button would take Enter whenever it has focus; switching that off leaves
    // Enter to cmdStart, the one button made default.
    b->setAutoDefault(false);
    return b;
}

QMenu* tokenMenu(const QString& title, const QStringList& captions, QWidget* parent,
                 const std::function<void(const QString&)>& insert) {
    auto* menu = new QMenu(title, parent);
    for (const QString& caption : captions)
        menu->addAction(caption, [insert, caption] { insert(caption); });
    return menu;
}

// The counter box's up-down arrows: they step the box by one between their limits.
QWidget* upDown(QLineEdit* box, int minimum, int maximum, const QString& name, QWidget* parent) {
    auto* holder = new QWidget(parent);
    holder->setObjectName(name);
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Step 1 makes the up arrow and step -1 the down arrow, in that order from the top.
    for (int step : {1, -1}) {
        auto* arrow = new QToolButton(holder);
        arrow->setArrowType(step > 0 ? Qt::UpArrow : Qt::DownArrow);
        arrow->setObjectName(name + (step > 0 ? QStringLiteral("Up") : QStringLiteral("Down")));
        arrow->setAccessibleName((step > 0 ? QStringLiteral("增大") : QStringLiteral("减小")) +
                                 box->accessibleName());
        // Two arrows stand as tall as the box beside them, in any font.
        arrow->setFixedSize(16, std::max(11, box->sizeHint().height() / 2));
        arrow->setAutoRepeat(true);
        // The keys step the box itself; the arrows are for the mouse, not extra Tab stops.
        arrow->setFocusPolicy(Qt::NoFocus);
        QObject::connect(arrow, &QToolButton::clicked, box, [box, step, minimum, maximum] {
            // Text that does not start with a number counts as 0, so pressing up on "abc" gives
            // "1". A value at its limit stays there: "99999" in the start box stays 99999. setText
            // fires textChanged, and with it the preview.
            const qint64 value = std::clamp<qint64>(counterBoxValue(box->text()) + step, minimum, maximum);
            box->setText(QString::number(value));
        });
        layout->addWidget(arrow);
    }
    return holder;
}

} // namespace

BatchRenameWindow::BatchRenameWindow(core::CommandHost& host, const core::MediaTags* tags, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      m_host(host), m_tags(tags), m_folder(host.openFolder()) {
    setObjectName(QStringLiteral("frmReFileNames"));
    setWindowTitle(kTitle);
    // The model must exist before buildLayout, which builds the list view on it.
    m_model = new RenameListModel(this);
    buildLayout();
    if (host.isWindowInFront())
        core::setWindowOnTop(this, true);
    // Each selected name becomes a row whose new name starts as its current name, with size and
    // date filled where the folder gives them.
    m_model->append(rowsFor(host.selectedNames()));

    m_cbFileNum->setCurrentIndex(0);
    m_cbCase->setCurrentIndex(0);
    m_cbSaveConfig->setCurrentIndex(0);
    // Once m_previewHeld is cleared, the call below computes the new names for the rows just
    // added.
    m_previewHeld = false;
    preview();
    if (core::isOn(host.session().config().AutoSaveRenConfig)) {
        // m_quiet keeps a missing or bad fixed scheme file from raising a message while the window
        // opens. loadScheme resets the scheme box only on success, so the reset below covers
        // failure too.
        m_quiet = true;
        runSchemeOperation(3);
        m_cbSaveConfig->setCurrentIndex(0);
        m_quiet = false;
    }
}

BatchRenameWindow::~BatchRenameWindow() = default;

void BatchRenameWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Columns are sized on the first show only, once the view has its real viewport width; later
    // shows keep whatever widths are set by then.
    if (!m_columnsSized) {
        m_columnsSized = true;
        sizeColumnsToContents();
    }
}

void BatchRenameWindow::sizeColumnsToContents() {
    // The designed widths where the texts fit them; wider where a date or a folder needs it.
    // The folder column fills what is left, and scrolls when even that is too narrow.
    QHeaderView* header = m_list->header();
    const QAbstractItemView* view = m_list; // where the measure is public
    const int last = m_model->columnCount() - 1;
    int total = 0;
    // Every column but the last grows to max(current width, content or header need). total adds up
    // those widths plus the last column's need. For example, with a 600 px viewport, four columns
    // of 550 and a last column needing 200 make 750, which is wider than the viewport.
    for (int column = 0; column <= last; ++column) {
        const int needed = std::max(view->sizeHintForColumn(column), header->sectionSizeHint(column));
        if (column < last)
            m_list->setColumnWidth(column, std::max(header->sectionSize(column), needed));
        // sectionSize already reflects the setColumnWidth just above, so total uses the widened
        // width.
        total += column < last ? header->sectionSize(column) : needed;
    }
    if (total > m_list->viewport()->width()) {
        // With stretching off, the last column keeps its needed width and the view scrolls
        // sideways, instead of stretching to a width that is too narrow.
        header->setStretchLastSection(false);
        m_list->setColumnWidth(last, std::max(view->sizeHintForColumn(last), header->sectionSizeHint(last)));
    }
}

void BatchRenameWindow::buildLayout() {
    auto* root = new QVBoxLayout(this);

    // The pairs give designed widths for columns 0 to 3; sizeColumnsToContents widens them later
    // where the texts need more.
    m_list = newFileListView(QStringLiteral("lstvReFileNames"), m_model,
                             {{0, 170}, {1, 170}, {2, 80}, {3, 130}}, this);

    auto* listRow = new QHBoxLayout;
    listRow->addWidget(m_list, 1);
    auto* moveColumn = new QVBoxLayout;
    m_cmdListCtrl[0] = button(QStringLiteral("上移"), QStringLiteral("cmdListCtrl0"), this);
    m_cmdListCtrl[1] = button(QStringLiteral("下移"), QStringLiteral("cmdListCtrl1"), this);
    moveColumn->addWidget(m_cmdListCtrl[0]);
    moveColumn->addWidget(m_cmdListCtrl[1]);
    moveColumn->addStretch();
    listRow->addLayout(moveColumn);
    root->addLayout(listRow, 1);
    // true moves the selected rows up and false moves them down; see moveSelected.
    connect(m_cmdListCtrl[0], &QPushButton::clicked, this, [this] { moveSelected(true); });
    connect(m_cmdListCtrl[1], &QPushButton::clicked, this, [this] { moveSelected(false); });

    root->addWidget(buildRuleFrame());

    auto* bottom = new QHBoxLayout;
    m_cbSaveConfig = new QComboBox(this);
    m_cbSaveConfig->setObjectName(QStringLiteral("cbSaveConfig"));
    m_cbSaveConfig->setAccessibleName(QStringLiteral("方案"));
    m_cbSaveConfig->addItems({QStringLiteral("载入/保存方案"), QStringLiteral("<默认值>"),
                              QStringLiteral("保存方案"), QStringLiteral("载入方案"),
                              QStringLiteral("保存到文件"), QStringLiteral("加载文件")});
    // activated fires even when the user picks the entry already shown, unlike
    // currentIndexChanged. The item's index goes straight to runSchemeOperation, where 0, the
    // caption entry, does nothing.
    connect(m_cbSaveConfig, &QComboBox::activated, this, &BatchRenameWindow::runSchemeOperation);
    bottom->addWidget(m_cbSaveConfig);
    bottom->addStretch();
    m_cmdStart = button(QStringLiteral("开始(&S)"), QStringLiteral("cmdStart"), this);
    m_cmdStart->setToolTip(QStringLiteral("开始重命名"));
    // As the default button, cmdStart takes Enter pressed in any rule box.
    m_cmdStart->setDefault(true);
    m_cmdUndo = button(QStringLiteral("撤销(&U)"), QStringLiteral("cmdUndo"), this);
    m_cmdUndo->setToolTip(QStringLiteral("撤销刚才的重命名操作"));
    m_cmdReload = button(QStringLiteral("重载(&R)"), QStringLiteral("cmdReload"), this);
    m_cmdReload->setToolTip(QStringLiteral("重新加载已重命名的文件以继续进行重命名"));
    m_cmdClose = button(QStringLiteral("关闭(&C)"), QStringLiteral("cmdClose"), this);
    m_cmdUndo->setEnabled(false);
    m_cmdReload->setEnabled(false);
    m_cmdNameEncoding = button(QStringLiteral("转换编码(&E)..."), QStringLiteral("cmdNameEncoding"), this);
    m_cmdNameEncoding->setToolTip(QStringLiteral("转换文件名编码"));
    bottom->addWidget(m_cmdNameEncoding);
    for (QPushButton* b : {m_cmdStart, m_cmdUndo, m_cmdReload, m_cmdClose})
        bottom->addWidget(b);
    root->addLayout(bottom);
    // Tab goes along the row as it is laid out.
    QWidget::setTabOrder(m_cbSaveConfig, m_cmdNameEncoding);
    connect(m_cmdStart, &QPushButton::clicked, this, &BatchRenameWindow::start);
    connect(m_cmdUndo, &QPushButton::clicked, this, &BatchRenameWindow::undo);
    connect(m_cmdReload, &QPushButton::clicked, this, &BatchRenameWindow::reload);
    // Close goes through reject, which turns it into a cancel while a job is running.
    connect(m_cmdClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_cmdNameEncoding, &QPushButton::clicked, this, &BatchRenameWindow::convertNameEncoding);
    // The window is fixed at 760×560, or larger where the layout's size hint needs more.
    setFixedSize(QSize(760, 560).expandedTo(sizeHint()));
}

QWidget* BatchRenameWindow::buildRuleFrame() {
    auto* frames = new QWidget(this);
    auto* grid = new QGridLayout(frames);
    grid->setContentsMargins(0, 0, 0, 0);
    // The lambda stores the address of the box member and reads through it on each click, so it
    // inserts into whatever box that member points to at that moment.
    const auto insertInto = [this](QLineEdit** box) {
        return [this, box](const QString& caption) { appendToken(*box, caption); };
    };

    auto* nameFrame = new QGroupBox(QStringLiteral("重命名规则:文件名称"), frames);
    auto* nameLayout = new QGridLayout(nameFrame);
    m_txtReFileName = new QLineEdit(QStringLiteral("[N]"), nameFrame);
    m_txtReFileName->setObjectName(QStringLiteral("txtReFileName"));
    nameLayout->addWidget(m_txtReFileName, 0, 0, 1, 7);
    auto* more = button(QStringLiteral(">"), QStringLiteral("cmdMore"), nameFrame);
    more->setToolTip(QStringLiteral("更多选项"));
    more->setAccessibleName(more->toolTip());
    more->setFixedWidth(28);
    nameLayout->addWidget(more, 0, 7);
    // Opens the tips window at its tip on typing brackets.
    m_lblHelp = new QLabel(
        QStringLiteral("<a href=\"tip\" style=\"color: red; text-decoration: none;\">[?]</a>"), nameFrame);
    connect(m_lblHelp, &QLabel::linkActivated, this, [this] {
        prefs::GoToTip(QStringLiteral("如何输入\"[]\""), m_host.session(), m_host.shell(), this,
                       m_host.isWindowInFront());
    });
    m_lblHelp->setObjectName(QStringLiteral("lblHelp"));
    m_lblHelp->setToolTip(QStringLiteral("如何输入\"[]\"?"));
    m_lblHelp->setStyleSheet(QStringLiteral("color: red;"));
    nameLayout->addWidget(m_lblHelp, 0, 8);

    const auto toName = insertInto(&m_txtReFileName);
    QStringList dateSources{QStringLiteral("[D.C] 创建时间"), QStringLiteral("[D.M] 修改时间"),
                            QStringLiteral("[D.A] 访问时间")};
    const QString fields[6] = {QStringLiteral("年"), QStringLiteral("月"), QStringLiteral("日"),
                               QStringLiteral("时"), QStringLiteral("分"), QStringLiteral("秒")};
    const char fieldLetters[6] = {'Y', 'M', 'D', 'h', 'm', 's'};
    auto* dateMenu = new QMenu(nameFrame);
    dateMenu->setObjectName(QStringLiteral("mnuDate"));
    for (const QString& source : dateSources) {
        QStringList items;
        for (int f = 0; f < 6; ++f)
            items << source.left(4) + QLatin1Char(fieldLetters[f]) + QStringLiteral("] ") + fields[f];
        dateMenu->addMenu(tokenMenu(source, items, dateMenu, toName));
    }
    auto* sizeMenu =
        tokenMenu(QString(),
                  {QStringLiteral("[S.A] <自动>"), QStringLiteral("[S.B] 字节"), QStringLiteral("[S.K] KB"),
                   QStringLiteral("[S.M] MB"), QStringLiteral("[S.G] GB")},
                  nameFrame, toName);
    sizeMenu->setObjectName(QStringLiteral("mnuSize"));
    // setDefaultAction only marks "[S.A] <自动>" as the menu's default entry; it does not insert
    // anything by itself.
    sizeMenu->setDefaultAction(sizeMenu->actions().constFirst());
    auto* mediaMenu = new QMenu(nameFrame);
    mediaMenu->setObjectName(QStringLiteral("mnuMedia"));
    mediaMenu->addMenu(tokenMenu(QStringLiteral("[M.I] ID3 信息"),
                                 {QStringLiteral("[M.IN] 歌曲名称"), QStringLiteral("[M.IA] 艺术家"),
                                  QStringLiteral("[M.IL] 唱片标题"), QStringLiteral("[M.IY] 年代"),
                                  QStringLiteral("[M.IG] 流派"), QStringLiteral("[M.IR] 备注")},
                                 mediaMenu, toName));
    auto* otherMenu = new QMenu(nameFrame);
    otherMenu->setObjectName(QStringLiteral("mnuOther"));
    otherMenu->addMenu(tokenMenu(QStringLiteral("[O.A] 属性"),
                                 {QStringLiteral("[O.AN] 属性值"), QStringLiteral("[O.AA] 存档"),
                                  QStringLiteral("[O.AR] 只读"), QStringLiteral("[O.AH] 隐藏"),
                                  QStringLiteral("[O.AS] 系统"), QStringLiteral("[O.AC] 压缩(NTFS)"),
                                  QStringLiteral("[O.AE] 加密(NTFS)")},
                                 otherMenu, toName));
    otherMenu->addMenu(tokenMenu(QStringLiteral("[O.N] 文件名称"),
                                 {QStringLiteral("[O.NO] DOS 文件名"), QStringLiteral("[O.NF] 文件夹名称")},
                                 otherMenu, toName));
    const QString typeCaption = QStringLiteral("[O.T] 文件类型");
    otherMenu->addAction(typeCaption, [toName, typeCaption] { toName(typeCaption); });

    struct TokenButton {
        const char* caption;
        const char* name;
        QMenu* menu;
    };
    const TokenButton tokenButtons[] = {
        {"[N] 名称", "cmdTokenN", nullptr},   {"[D] 日期", "cmdTokenD", dateMenu},
        {"[C] 序号", "cmdTokenC", nullptr},   {"[S] 大小", "cmdTokenS", sizeMenu},
        {"[M] 媒体", "cmdTokenM", mediaMenu}, {"[O] 其它", "cmdTokenO", otherMenu},
    };
    // On a small screen the row wraps rather than cutting the buttons' captions.
    auto* tokenRow = new common::FlowLayout;
    tokenRow->setContentsMargins(0, 0, 0, 0);
    nameLayout->addLayout(tokenRow, 1, 0, 1, 9);
    for (const TokenButton& t : tokenButtons) {
        // The table holds UTF-8 byte strings, so the captions are decoded with fromUtf8; the
        // object names are plain ASCII.
        const QString caption = QString::fromUtf8(t.caption);
        auto* b = button(caption, QString::fromLatin1(t.name), nameFrame);
        // A button with a menu opens the menu on click. A button without one inserts its own
        // token, "[N]" or "[C]".
        if (t.menu)
            b->setMenu(t.menu);
        else
            connect(b, &QPushButton::clicked, this, [toName, caption] { toName(caption); });
        tokenRow->addWidget(b);
    }

    auto* presets = new QMenu(more);
    presets->setObjectName(QStringLiteral("mnuPresets"));
    const std::pair<const char*, const char*> presetPairs[] = {
        {"文件名 (编号)  示例:新建文件 (1)", "[N] ([C])"},
        {"文件名 文件大小  示例:歌曲 3.5M", "[N] [S.A]"},
        {"歌曲名 - 歌手名  示例:晴天 - Maruvo", "[M.IN] - [M.IA]"},
        {"歌曲名 - 专辑名  示例:晴天 - Selvane", "[M.IN] - [M.IL]"},
        {"歌手名 - 专辑名 - 歌曲名  示例:Maruvo - Selvane - 晴天", "[M.IA] - [M.IL] - [M.IN]"},
    };
    // Each preset adds two entries, its description and its bare rule. Both replace the name box's
    // text with the rule rather than appending to it.
    for (const auto& [description, rule] : presetPairs) {
        const QString r = QString::fromUtf8(rule);
        presets->addAction(QString::fromUtf8(description), [this, r] { m_txtReFileName->setText(r); });
        presets->addAction(r, [this, r] { m_txtReFileName->setText(r); });
    }
    more->setMenu(presets);
    grid->addWidget(nameFrame, 0, 0, 1, 2);

    auto* extFrame = new QGroupBox(QStringLiteral("扩展名"), frames);
    auto* extLayout = new QGridLayout(extFrame);
    m_txtReExtName = new QLineEdit(QStringLiteral("[E]"), extFrame);
    m_txtReExtName->setObjectName(QStringLiteral("txtReExtName"));
    extLayout->addWidget(m_txtReExtName, 0, 0, 1, 2);
    const auto toExt = insertInto(&m_txtReExtName);
    int extColumn = 0;
    // The trailing spaces in "[C] 序号  " never reach the box, because tokenOf stops at the "]".
    for (auto [caption, name] : {std::pair{"[E] 扩展名", "cmdTokenE"}, {"[C] 序号  ", "cmdTokenExtC"}}) {
        const QString c = QString::fromUtf8(caption);
        auto* b = button(c, QString::fromLatin1(name), extFrame);
        connect(b, &QPushButton::clicked, this, [toExt, c] { toExt(c); });
        extLayout->addWidget(b, 1, extColumn++);
    }
    grid->addWidget(extFrame, 0, 2);

    auto* findFrame = new QGroupBox(QStringLiteral("查找/替换"), frames);
    auto* findLayout = new QGridLayout(findFrame);
    for (int i = 0; i < 2; ++i) {
        m_txtReplace[i] = new QLineEdit(findFrame);
        m_txtReplace[i]->setObjectName(QStringLiteral("txtReplace%1").arg(i));
        m_txtReplace[i]->setAccessibleName(i == 0 ? QStringLiteral("查找") : QStringLiteral("替换"));
        findLayout->addWidget(
            new QLabel(i == 0 ? QStringLiteral("查找:") : QStringLiteral("替换:"), findFrame), i, 0);
        findLayout->addWidget(m_txtReplace[i], i, 1);
    }
    grid->addWidget(findFrame, 1, 0);

    auto* caseFrame = new QGroupBox(QStringLiteral("大小写"), frames);
    auto* caseLayout = new QVBoxLayout(caseFrame);
    m_cbCase = new QComboBox(caseFrame);
    m_cbCase->setObjectName(QStringLiteral("cbCase"));
    m_cbCase->addItems({QStringLiteral("不变"), QStringLiteral("全部大写"), QStringLiteral("全部小写"),
                        QStringLiteral("首字母大写")});
    caseLayout->addWidget(m_cbCase);
    caseLayout->addStretch();
    grid->addWidget(caseFrame, 1, 1);

    auto* counterFrame = new QGroupBox(QStringLiteral("序号设置 [C]"), frames);
    auto* counterLayout = new QGridLayout(counterFrame);
    // Row 0 is the start value (-99999..99999) and row 1 the increment (-100..100). The max
    // lengths of 6 and 4 below are just wide enough for "-99999" and "-100".
    const int limits[2][2] = {{-99999, 99999}, {-100, 100}};
    for (int i = 0; i < 2; ++i) {
        m_txtFileNum[i] = new QLineEdit(QStringLiteral("1"), counterFrame);
        m_txtFileNum[i]->setObjectName(QStringLiteral("txtFileNum%1").arg(i));
        m_txtFileNum[i]->setAccessibleName(i == 0 ? QStringLiteral("起始值") : QStringLiteral("增量"));
        m_txtFileNum[i]->setMaxLength(i == 0 ? 6 : 4);
        counterLayout->addWidget(
            new QLabel(i == 0 ? QStringLiteral("起始值:") : QStringLiteral("增量:"), counterFrame), i, 0);
        counterLayout->addWidget(m_txtFileNum[i], i, 1);
        counterLayout->addWidget(upDown(m_txtFileNum[i], limits[i][0], limits[i][1],
                                        QStringLiteral("udFileNum%1").arg(i), counterFrame),
                                 i, 2);
        // The function turns typed text into the number counterBoxValue reads from it. For example
        // "12abc" becomes "12", "2.5" becomes "2" and "3.5" becomes "4", since halves round to the
        // even neighbour.
        common::makeNumberBox(m_txtFileNum[i],
                              [](const QString& typed) { return QString::number(counterBoxValue(typed)); });
        connect(m_txtFileNum[i], &QLineEdit::textChanged, this, &BatchRenameWindow::preview);
    }
    auto* digitsLabel = new QLabel(QStringLiteral("位数:"), counterFrame);
    counterLayout->addWidget(digitsLabel, 0, 3);
    m_cbFileNum = new QComboBox(counterFrame);
    m_cbFileNum->setObjectName(QStringLiteral("cbFileNum"));
    m_cbFileNum->setAccessibleName(QStringLiteral("位数"));
    digitsLabel->setBuddy(m_cbFileNum);
    // Entry index i stands for i + 1 digits; currentRules and the scheme record both rely on that
    // offset.
    for (int digits = 1; digits <= 10; ++digits)
        m_cbFileNum->addItem(QString::number(digits));
    counterLayout->addWidget(m_cbFileNum, 0, 4);
    grid->addWidget(counterFrame, 1, 2);

    // Every rule box and both combos rebuild the preview on change, including the changes
    // applyRecord and runSchemeOperation make.
    for (QLineEdit* box : {m_txtReFileName, m_txtReExtName, m_txtReplace[0], m_txtReplace[1]})
        connect(box, &QLineEdit::textChanged, this, &BatchRenameWindow::preview);
    connect(m_cbCase, &QComboBox::currentIndexChanged, this, &BatchRenameWindow::preview);
    connect(m_cbFileNum, &QComboBox::currentIndexChanged, this, &BatchRenameWindow::preview);
    return frames;
}

void BatchRenameWindow::appendToken(QLineEdit* box, const QString& caption) {
    // The token always goes at the end of the text, not at the cursor. setText fires textChanged,
    // which rebuilds the preview.
    box->setText(box->text() + tokenOf(caption));
}

RuleSet BatchRenameWindow::currentRules() const {
    RuleSet rules;
    rules.nameRule = m_txtReFileName->text();
    rules.extensionRule = m_txtReExtName->text();
    rules.findText = m_txtReplace[0]->text();
    rules.replaceText = m_txtReplace[1]->text();
    // A combo with no current entry reports -1; the clamp maps that to 0, Unchanged.
    rules.caseMode = CaseMode(std::max(0, m_cbCase->currentIndex()));
    rules.counterStart = counterBoxValue(m_txtFileNum[0]->text());
    rules.counterIncrement = counterBoxValue(m_txtFileNum[1]->text());
    // A combo with no current entry reports -1; after the clamp and the +1, that counts as 1
    // digit.
    rules.counterDigits = std::max(0, m_cbFileNum->currentIndex()) + 1;
    return rules;
}

void BatchRenameWindow::preview() {
    if (m_previewHeld)
        return;
    const QStringList current = m_model->currentNames();
    // A new NameExpander per preview means file facts read for one preview are never reused in the
    // next.
    const Preview next =
        previewRenames(NameExpander(currentRules(), m_host.fileSystem(), m_tags), m_folder, current);
    m_model->setPreview(next.newNames, next.marks);
}

std::vector<RenameListModel::Row> BatchRenameWindow::rowsFor(const QStringList& names) const {
    // One FolderReader serves the whole list. Only the modified time and the size are asked for,
    // and a name the reader has no facts for keeps empty size and date texts.
    const std::unique_ptr<platform::FolderReader> folder = m_host.fileSystem().folderReader(m_folder);
    const QLocale locale = QLocale::system();
    std::vector<RenameListModel::Row> rows;
    rows.reserve(size_t(names.size()));
    for (const QString& name : names) {
        RenameListModel::Row& row = rows.emplace_back();
        row.newName = name;
        row.currentName = name;
        row.folder = m_folder;
        if (const auto facts = folder->factsOf(name, platform::FactModified | platform::FactSize)) {
            // For example 1536 bytes shows as "1,536".
            row.sizeText = groupedBytes(facts->size);
            row.modifiedText = locale.toString(facts->modified, QLocale::ShortFormat);
        }
    }
    return rows;
}

void BatchRenameWindow::refreshFacts() {
    // fresh is built from currentNames in row order, so index i matches row i; only the size and
    // date texts are copied, and names and previews stay as they are.
    const std::vector<RenameListModel::Row> fresh = rowsFor(m_model->currentNames());
    for (size_t i = 0; i < fresh.size(); ++i)
        m_model->setFacts(int(i), fresh[i].sizeText, fresh[i].modifiedText);
}

void BatchRenameWindow::start() {
    const int count = m_model->count();
    if (count == 0)
        return;
    for (QLineEdit* box : m_txtFileNum)
        common::takeNumber(box); // the preview already counted with these values
    // From the last row to the first.
    std::vector<Move> moves;
    moves.reserve(size_t(count));
    // Move index i stands for row count - 1 - i; finishStart uses this to map outcomes back to
    // rows.
    for (int row = count - 1; row >= 0; --row)
        moves.push_back({m_model->row(row).currentName, m_model->row(row).newName});
    // The worker fills these shared values and the done callback reads them, so both lambdas hold
    // the same objects. A history id left at 0 means no entry, and m_historyCommand then keeps its
    // earlier value.
    auto result = std::make_shared<BatchResult>();
    auto historyCommand = std::make_shared<qint64>(0);
    platform::FileSystem* fileSystem = &m_host.fileSystem();
    runJob(
        [moves, result, historyCommand, fileSystem, folder = m_folder](core::Job& job,
                                                                       core::ProgressBox& progress) {
            progress.show(QStringLiteral("正在重命名..."), kTitle);
            // The record gathers this batch's renames as one undo history entry; its id is read
            // after the run.
            history::CommandRecord record(kTitle);
            *result = renameShowing(*fileSystem, folder, moves, progress, job.cancelFlag(), &record);
            *historyCommand = record.id();
            progress.close();
        },
        [this, moves, result, historyCommand] {
            if (*historyCommand > 0)
                m_historyCommand = *historyCommand;
            finishStart(moves, *result);
        });
}

void BatchRenameWindow::finishStart(const std::vector<Move>& moves, const BatchResult& result) {
    const int count = int(moves.size());
    // The record keeps the rows' bottom-up order even where a parked file arrived last, so
    // that a reload lists them as they stood.
    // A start in which no file changed its name (every new name was the old one) keeps the
    // earlier record: undoing nothing should not cost the user the undo of the last real start.
    bool renamedAny = false;
    for (size_t index = 0; index < moves.size(); ++index)
        renamedAny = renamedAny || (result.outcomes[index].ok && moves[index].from != moves[index].to);
    if (renamedAny) {
        m_undo.clear();
        for (size_t index = 0; index < moves.size(); ++index) {
            // m_undo keeps only the successful moves, in bottom-up order; reload reverses it back
            // to list order.
            if (result.outcomes[index].ok)
                m_undo.append({moves[index].from, moves[index].to});
        }
    }
    std::vector<char> remove(size_t(count), 0);
    for (size_t index = 0; index < moves.size(); ++index) {
        // For example, with 3 rows, move 0 belongs to row 2 and move 2 to row 0.
        const int row = count - 1 - int(index);
        const MoveOutcome& outcome = result.outcomes[index];
        if (outcome.ok)
            remove[size_t(row)] = 1;
        else if (outcome.nameNow != moves[index].from)
            m_model->setCurrentName(row, outcome.nameNow); // the list names the file where it is
    }
    // Renamed rows leave the list. Failed rows stay, named by where the file now is, so they can
    // be retried.
    m_model->removeRows(remove);
    preview();

    // Both buttons come on even when nothing was renamed; m_undo then still holds the earlier
    // start's pairs.
    m_cmdUndo->setEnabled(true);
    m_cmdReload->setEnabled(true);
    // After a cancel the rows left are the files not yet tried, not failures.
    if (m_model->count() > 0 && !result.cancelled)
        m_host.prompts().message(kTitle,
                                 QStringLiteral("列表中显示的文件没有被成功的重命名,可能是因为文件重名."),
                                 common::MessageIcon::Warning);
    else if (m_model->count() == 0)
        m_cmdStart->setEnabled(false);
    m_host.refreshLists();
}

// m_job keeps the running job so that reject can cancel it. done ignores the flag the job passes
// to its finish callback.
void BatchRenameWindow::runJob(std::function<void(core::Job&, core::ProgressBox&)> work,
                               std::function<void()> done) {
    // The list and the rules wait for the work, whose result they show; the box's 取消 and
    // the window's close cancel it.
    m_job = core::runWindowJob(
        {m_host.jobs(), m_host.progressBox(), m_host.prompts(), m_host.fileSystem()}, *this,
        [work = std::move(work)](core::JobContext& job) { work(job.job, job.progress); },
        [done = std::move(done)](bool) { done(); }, this);
}

void BatchRenameWindow::reject() {
    // While a job runs, Close, Escape and the title bar's close button only cancel it and leave
    // the window open; the next close after it ends closes the window.
    if (m_job && !m_job->isFinished()) {
        m_job->cancel();
        return;
    }
    QDialog::reject();
}

void BatchRenameWindow::undo() {
    if (m_undo.isEmpty())
        return;
    QStringList pairs;
    for (const Pair& pair : std::as_const(m_undo))
        pairs.append(common::shownText(pair.before) + QStringLiteral(" -> ") + common::shownText(pair.after));
    // The prompt lists each pair as it stands now, shown as before -> after.
    const QString question = QStringLiteral("确定要撤销以下的操作吗?\n\n") + listedLines(pairs);
    if (m_host.prompts().message(QStringLiteral("撤销"), question, common::MessageIcon::Question,
                                 common::MessageButtons::OkCancel) != common::MessageAnswer::Ok)
        return;

    std::vector<Move> moves;
    moves.reserve(size_t(m_undo.size()));
    for (const Pair& pair : std::as_const(m_undo))
        moves.push_back({pair.after, pair.before});
    auto result = std::make_shared<BatchResult>();
    platform::FileSystem* fileSystem = &m_host.fileSystem();
    // This path is taken only when an undo history is active and the start left an entry in it.
    if (history::UndoHistory* undoHistory = history::activeHistory(); undoHistory && m_historyCommand > 0) {
        // The start is an entry of the undo history: undone there, it is undone once for both.
        runJob(
            [moves, result, fileSystem, undoHistory, id = m_historyCommand,
             folder = m_folder](core::Job& job, core::ProgressBox& progress) {
                progress.show(QStringLiteral("正在撤销..."), QStringLiteral("撤销"));
                history::UndoHooks hooks;
                hooks.cancel = job.cancelFlag();
                const history::UndoReport report =
                    history::undoCommands(*undoHistory, {id}, *fileSystem, history::homeTrashFolder(), hooks);
                result->cancelled = report.cancelled;
                for (const Move& move : moves) {
                    MoveOutcome& out = result->outcomes.emplace_back();
                    // Success here is judged by whether the old name now exists in the folder, as
                    // a file or a folder, not by the history report; the outcomes still line up
                    // with m_undo one for one.
                    out.ok = fileSystem->fileExists(platform::joinPath(folder, move.to)) ||
                             fileSystem->folderExists(platform::joinPath(folder, move.to));
                    out.nameNow = out.ok ? move.to : move.from;
                }
                progress.close();
            },
            [this, result] { finishUndo(*result); });
        return;
    }
    runJob(
        [moves, result, fileSystem, folder = m_folder](core::Job& job, core::ProgressBox& progress) {
            progress.show(QStringLiteral("正在撤销..."), QStringLiteral("撤销"));
            *result = renameShowing(*fileSystem, folder, moves, progress, job.cancelFlag());
            progress.close();
        },
        [this, result] { finishUndo(*result); });
}

void BatchRenameWindow::finishUndo(const BatchResult& result) {
    QStringList failures;
    // Outcome i belongs to pair i. A success sets after to the old name, and a failure sets it to
    // where the file is now, so reload lists each file under its present name.
    for (qsizetype i = 0; i < m_undo.size(); ++i) {
        Pair& pair = m_undo[i];
        const MoveOutcome& outcome = result.outcomes[size_t(i)];
        if (outcome.ok) {
            pair.after = pair.before;
        } else {
            failures.append(common::shownText(pair.before) + QStringLiteral(" <- ") +
                            common::shownText(pair.after));
            pair.after = outcome.nameNow;
        }
    }
    // A cancelled undo lists the files it had not reached, ready for another start.
    if (!failures.isEmpty() && !result.cancelled)
        m_host.prompts().message(QStringLiteral("撤销"),
                                 QStringLiteral("以下操作没有执行成功:\n") + listedLines(failures),
                                 common::MessageIcon::Warning);
    m_host.refreshLists();
    // reload puts the pairs' files back in the list, in list order, ready for another start.
    reload();
}

void BatchRenameWindow::reload() {
    // Nothing is reloaded when there are no pairs, or when the only pair has an empty after name.
    if (m_undo.isEmpty() || (m_undo.size() == 1 && m_undo.constFirst().after.isEmpty()))
        return;
    QStringList names;
    // m_undo runs bottom-up, so walking it backwards restores the rows' original top-down order.
    for (qsizetype i = m_undo.size() - 1; i >= 0; --i)
        names.append(m_undo.at(i).after);
    // The files are added below any rows still listed from failed renames.
    m_model->append(rowsFor(names));
    preview();
    m_cmdStart->setEnabled(true);
    // Undo and Reload go off, so each start can be undone and reloaded once; m_undo itself is kept
    // until the next start that renames something.
    m_cmdUndo->setEnabled(false);
    m_cmdReload->setEnabled(false);
}

void BatchRenameWindow::convertNameEncoding() {
    const QStringList names = m_model->currentNames();
    // names holds the row names as they were when the converter opened, for the comparison below.
    NameEncodingWindow* converter = openNameEncodingWindow(m_host, m_folder, names, this);
    // The rows follow their files to the names the converter left them with.
    connect(converter, &QDialog::finished, this, [this, converter, names] {
        const QStringList now = converter->names();
        for (int row = 0; row < m_model->count() && row < now.size(); ++row) {
            // A row is updated only if it still carries the name it had when the converter opened
            // and the converter changed that name. Rows past the end of either list are left
            // alone.
            if (m_model->row(row).currentName == names.at(row) && now.at(row) != names.at(row))
                m_model->setCurrentName(row, now.at(row));
        }
        preview();
        refreshFacts();
    });
}

void BatchRenameWindow::moveSelected(bool up) {
    const int count = m_model->count();
    // With fewer than two rows there is nothing to swap.
    if (count < 2)
        return;
    QItemSelectionModel* selection = m_list->selectionModel();
    std::vector<char> selected(size_t(count), 0);
    for (const QItemSelectionRange& range : selection->selection()) {
        for (int row = range.top(); row <= range.bottom(); ++row)
            selected[size_t(row)] = 1;
    }
    const int step = up ? -1 : 1;
    // The scan runs in the direction of travel, so a block of selected rows moves as one. Moving
    // up with rows 2 and 3 selected and row 1 not: row 2 swaps with 1, then row 3 swaps with the
    // now free row 2, giving rows 1 and 2. A selected row already at the edge, or one pressed
    // against another selected row at the edge, stays put.
    for (int row = up ? 1 : count - 2; up ? row < count : row >= 0; row -= step) {
        const int other = row + step;
        if (selected[size_t(row)] && !selected[size_t(other)]) {
            // Only the current names swap. The facts are refreshed and the preview rebuilt below
            // for the new order.
            m_model->swapCurrentNames(row, other);
            selected[size_t(other)] = 1;
            selected[size_t(row)] = 0;
        }
    }
    // One range per run of selected rows, not one per row.
    QItemSelection newSelection;
    for (int row = 0; row < count;) {
        if (!selected[size_t(row)]) {
            ++row;
            continue;
        }
        const int first = row;
        while (row < count && selected[size_t(row)])
            ++row;
        // Each range spans columns 0 to 4, so whole rows are selected.
        newSelection.select(m_model->index(first, 0), m_model->index(row - 1, 4));
    }
    // Cleared first and then selected: replacing one scattered selection with another in a
    // single step compares every old range with every new one.
    selection->clearSelection();
    selection->select(newSelection, QItemSelectionModel::Select);
    preview();
    refreshFacts();
}

SchemeRecord BatchRenameWindow::currentRecord() const {
    SchemeRecord record;
    record.nameRule = m_txtReFileName->text();
    record.extensionRule = m_txtReExtName->text();
    record.findText = m_txtReplace[0]->text();
    record.replaceText = m_txtReplace[1]->text();
    record.caseIndex = qint16(std::max(0, m_cbCase->currentIndex()));
    // A start above 32767, which the box allows up to 99999, is stored as 0; for example 40000 is
    // saved as 0.
    record.counterStart = schemeCounter(counterBoxValue(m_txtFileNum[0]->text()));
    record.counterIncrement = schemeCounter(counterBoxValue(m_txtFileNum[1]->text()));
    record.digitsIndex = qint16(std::max(0, m_cbFileNum->currentIndex()));
    return record;
}

void BatchRenameWindow::applyRecord(const SchemeRecord& record) {
    // Case and digit indexes outside the combos' ranges leave those combos as they are. The text
    // boxes are always set, and each change rebuilds the preview.
    if (record.caseIndex >= 0 && record.caseIndex < m_cbCase->count())
        m_cbCase->setCurrentIndex(record.caseIndex);
    m_txtReExtName->setText(record.extensionRule);
    m_txtReFileName->setText(record.nameRule);
    m_txtReplace[0]->setText(record.findText);
    if (record.digitsIndex >= 0 && record.digitsIndex < m_cbFileNum->count())
        m_cbFileNum->setCurrentIndex(record.digitsIndex);
    m_txtFileNum[1]->setText(QString::number(record.counterIncrement));
    m_txtReplace[1]->setText(record.replaceText);
    m_txtFileNum[0]->setText(QString::number(record.counterStart));
}

bool BatchRenameWindow::saveScheme(const QString& path, const QString& title) {
    QString error;
    // error is filled by the atomic write when the save fails and is shown after the failure text.
    const bool saved = saveSchemeFile(path, currentRecord(), m_host.session().codePage(), &error);
    // Automatic saves stay silent and also skip the reset of the scheme box.
    if (m_quiet)
        return saved;
    if (saved)
        m_host.prompts().message(title, QStringLiteral("保存成功!"), common::MessageIcon::Information);
    else
        m_host.prompts().message(QStringLiteral("错误"), QStringLiteral("保存/加载失败!\n") + error,
                                 common::MessageIcon::Critical);
    m_cbSaveConfig->setCurrentIndex(0);
    return saved;
}

bool BatchRenameWindow::loadScheme(const QString& path, const QString& title, const QString& successText,
                                   bool createMissing) {
    const std::optional<SchemeRecord> record =
        loadSchemeFile(path, m_host.session().codePage(), createMissing);
    // A missing file, an unreadable file, a short record or a wrong signature all end up here,
    // reported as a file error.
    if (!record) {
        if (!m_quiet)
            m_host.prompts().message(QStringLiteral("错误"), QStringLiteral("保存/加载失败!\n文件错误"),
                                     common::MessageIcon::Critical);
        return false;
    }
    applyRecord(*record);
    if (!m_quiet)
        m_host.prompts().message(title, successText, common::MessageIcon::Information);
    // After a load, the scheme box goes back to its caption entry, so the same operation can be
    // picked again.
    m_cbSaveConfig->setCurrentIndex(0);
    return true;
}

void BatchRenameWindow::runSchemeOperation(int item) {
    // Calls from code, item 3 at construction and item 2 at close, show the operation in the box
    // just as a pick by the user would.
    if (m_cbSaveConfig->currentIndex() != item)
        m_cbSaveConfig->setCurrentIndex(item);
    // Items 2 and 3 share this one file in the installation's config folder.
    const QString fixedFile = m_host.session().installation().configPath(QStringLiteral("ReFileName.cfg"));
    switch (item) {
    case 1:
        // These match the defaults of RuleSet and SchemeRecord; each change rebuilds the preview.
        m_txtReFileName->setText(QStringLiteral("[N]"));
        m_txtReExtName->setText(QStringLiteral("[E]"));
        m_txtReplace[0]->clear();
        m_txtReplace[1]->clear();
        m_txtFileNum[0]->setText(QStringLiteral("1"));
        m_txtFileNum[1]->setText(QStringLiteral("1"));
        m_cbCase->setCurrentIndex(0);
        m_cbFileNum->setCurrentIndex(0);
        break;
    case 2:
        saveScheme(fixedFile, QStringLiteral("保存方案"));
        break;
    case 3:
        // A missing fixed file is created empty, but the load still fails, because an empty file
        // holds no record.
        loadScheme(fixedFile, QStringLiteral("载入方案"), QStringLiteral("载入成功!"), true);
        break;
    case 4: {
        const QString path = m_host.prompts().saveFileName(
            {QStringLiteral("保存到文件"), QStringLiteral("*.*|*.*"), QString(), QString(), true});
        // An empty path, as from a closed dialog, leaves the scheme as it is.
        if (!path.isEmpty())
            saveScheme(path, QStringLiteral("保存到文件"));
        break;
    }
    case 5: {
        const QString path = m_host.prompts().openFileName(
            {QStringLiteral("加载文件"), QStringLiteral("*.*|*.*"), QString(), QString(), true});
        if (!path.isEmpty())
            loadScheme(path, QStringLiteral("加载文件"), QStringLiteral("加载成功!"), false);
        break;
    }
    default:
        break;
    }
}

void BatchRenameWindow::done(int result) {
    // m_closed makes the automatic save run only once, even if done is called again.
    if (!m_closed) {
        m_closed = true;
        if (core::isOn(m_host.session().config().AutoSaveRenConfig)) {
            m_quiet = true;
            // The rules are saved quietly to the fixed file, which the next window loads when
            // AutoSaveRenConfig is on.
            runSchemeOperation(2);
        }
    }
    QDialog::done(result);
}

} // namespace pw::rename
