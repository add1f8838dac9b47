/*
 * Shows the tips read from Tips.tip: a panel with the tip's title and text, a list of all titles,
 * a link row and Back/Next/Close buttons. The constructor loads the file into m_book using the
 * session's code page, fills the list in book order and shows a random tip. Every route to a tip
 * (list click, stepping, go-to links, GoToTip) goes through selectEntry and then showTip, which
 * stores m_shown and m_linkTarget for the buttons and followLink to read. QLabel has no click
 * signal, so the dialog filters mouse releases on the two link labels itself.
 */
#include "tipswindow.h"

#include "common/ui/colourcontrast.h"
#include "common/ui/pressablelabel.h"
#include "core/platform/filesystem.h"
#include "core/productinfo.h"
#include "core/ui/infobox.h"

#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRandomGenerator>
#include <QVBoxLayout>

namespace pw::prefs {

namespace {

// Separates "file missing" from "file empty": found is false only when readFile returns nothing,
// and the bytes are then empty.
QByteArray readTipsFile(const QString& path, bool* found) {
    const std::optional<QByteArray> bytes = TipsBook::readFile(path);
    *found = bytes.has_value();
    return bytes.value_or(QByteArray());
}

} // namespace

TipsWindow::TipsWindow(const core::AppSession& session, common::Shell& shell, QWidget* owner)
    : QDialog(owner,
              Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint),
      m_shell(shell), m_installFolder(session.installation().installFolder()) {
    setObjectName(QStringLiteral("frmTips"));
    setWindowTitle(QStringLiteral("漫游 Pathwick"));

    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("picTip"));
    // The panel is a page of text in the desktop's colours: white with black text in a light
    // palette, and the labels on it take the text colour that goes with the base.
    panel->setAutoFillBackground(true);
    panel->setBackgroundRole(QPalette::Base);
    panel->setForegroundRole(QPalette::Text);
    m_lblTitle = new QLabel(QStringLiteral("您知道吗..."), panel);
    m_lblTitle->setObjectName(QStringLiteral("lblTipTitle"));
    QFont bold = m_lblTitle->font();
    bold.setBold(true);
    // The title is bold and three points larger than the label's default font.
    bold.setPointSize(bold.pointSize() + 3);
    m_lblTitle->setFont(bold);
    m_lblTipText = new QLabel(panel);
    m_lblTipText->setObjectName(QStringLiteral("lblTipText"));
    m_lblTipText->setWordWrap(true);
    m_lblTipText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->addWidget(m_lblTitle);
    // Stretch factor 1 gives the tip text all the height the title leaves.
    panelLayout->addWidget(m_lblTipText, 1);

    m_lstTips = new QListWidget(this);
    m_lstTips->setObjectName(QStringLiteral("lstTips"));
    m_lstTips->setAccessibleName(QStringLiteral("提示"));
    m_lstTips->setUniformItemSizes(true);
    m_lstTips->setFixedWidth(180);

    auto* fraLink = new QWidget(this);
    fraLink->setObjectName(QStringLiteral("fraLink"));
    auto* fraLinkLabel = new QLabel(QStringLiteral("提示"), fraLink);
    m_lblLink = new QLabel(fraLink);
    m_lblLink->setObjectName(QStringLiteral("lblLink"));
    // The dialog filters this label's events so that eventFilter can react to clicks on it.
    m_lblLink->installEventFilter(this);
    m_lblLink->setMouseTracking(true);
    m_lblOnlineHelp = new QLabel(QStringLiteral("Pathwick 在线帮助"), fraLink);
    m_lblOnlineHelp->setObjectName(QStringLiteral("lblOnlineHelp"));
    QFont helpFont = m_lblOnlineHelp->font();
    helpFont.setBold(true);
    helpFont.setUnderline(true);
    m_lblOnlineHelp->setFont(helpFont);
    m_lblOnlineHelp->setCursor(Qt::PointingHandCursor);
    m_lblOnlineHelp->installEventFilter(this);
    common::makePressableLabel(m_lblOnlineHelp, QAccessible::Link);
    common::makePressableLabel(m_lblLink, QAccessible::Link);
    auto* linkLayout = new QHBoxLayout(fraLink);
    linkLayout->addWidget(fraLinkLabel);
    linkLayout->addWidget(m_lblLink, 1);
    linkLayout->addWidget(m_lblOnlineHelp);

    m_cmdBack = new QPushButton(QStringLiteral("上一帖(B)"), this);
    m_cmdBack->setObjectName(QStringLiteral("cmdBack"));
    m_cmdNext = new QPushButton(QStringLiteral("下一帖(&N)"), this);
    m_cmdNext->setObjectName(QStringLiteral("cmdNext"));
    m_cmdClose = new QPushButton(QStringLiteral("关闭"), this);
    m_cmdClose->setObjectName(QStringLiteral("cmdClose"));
    // With Next as the default button, Enter steps to the next tip until disableStepping moves the
    // default to Close.
    m_cmdNext->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_cmdBack);
    buttons->addWidget(m_cmdNext);
    buttons->addWidget(m_cmdClose);

    auto* top = new QHBoxLayout;
    top->addWidget(panel, 1);
    top->addWidget(m_lstTips);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addWidget(fraLink);
    layout->addLayout(buttons);
    // The size is frozen at 560×340, or larger if the layout's hint needs more room.
    setFixedSize(QSize(560, 340).expandedTo(sizeHint()));

    connect(m_cmdClose, &QPushButton::clicked, this, &QDialog::reject);
    // next and previous work from the index currently shown. A negative result is dropped by
    // selectEntry.
    connect(m_cmdNext, &QPushButton::clicked, this, [this] { selectEntry(m_book.next(m_shown)); });
    connect(m_cmdBack, &QPushButton::clicked, this, [this] { selectEntry(m_book.previous(m_shown)); });
    connect(m_lstTips, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { selectEntry(m_lstTips->row(item)); });

    // Sets m_shown to -1 and lays out the link row before anything is read. A negative index
    // leaves the title and text labels with their initial contents.
    showTip(-1);
    bool found = false;
    const QByteArray bytes = readTipsFile(m_installFolder + QStringLiteral("/Tips.tip"), &found);
    // If the file is missing, the list stays empty, the text shows the failure and only Close
    // remains usable.
    if (!found) {
        m_lblTipText->setText(QStringLiteral("打开数据文件失败!"));
        disableStepping();
        return;
    }
    m_book.load(bytes, session.codePage());
    for (int i = 0; i < m_book.count(); ++i)
        m_lstTips->addItem(m_book.title(i));
    // bounded(n) yields 0 to n−1. For example, 40 tips give a start between 0 and 39. If
    // shownIndex rejects that pick, m_shown stays -1 and the check below disables stepping.
    if (m_book.count() > 0)
        selectEntry(int(QRandomGenerator::global()->bounded(m_book.count())));
    // With one tip (or none to show) there is nowhere to step to.
    if (m_book.count() <= 1 || m_shown < 0)
        disableStepping();
}

// Moving the default and the focus to Close keeps Enter useful once Back and Next are disabled.
void TipsWindow::disableStepping() {
    m_cmdBack->setEnabled(false);
    m_cmdNext->setEnabled(false);
    m_cmdNext->setDefault(false);
    m_cmdClose->setDefault(true);
    m_cmdClose->setFocus();
}

void TipsWindow::selectEntry(int index) {
    // Any index the book maps to a negative value leaves the list, labels and m_shown unchanged.
    const int shown = m_book.shownIndex(index);
    if (shown < 0)
        return;
    m_lstTips->setCurrentRow(shown);
    showTip(shown);
}

// No search stops at the first match, so when titles repeat, the last matching entry is the one
// left shown. An unmatched name leaves the current tip in place.
void TipsWindow::GoToTip(const QString& tipName) {
    for (int i = 0; i < m_book.count(); ++i) {
        if (m_book.title(i) == tipName)
            selectEntry(i);
    }
}

void TipsWindow::showTip(int index) {
    m_shown = index;
    const TipsBook::Tip tip = m_book.tip(index);
    m_linkTarget = tip.linkTarget;
    QFont font = m_lblLink->font();
    if (index >= 0) {
        m_lblTitle->setText(tip.title);
        m_lblTipText->setText(tip.text);
    }
    // A go-to target gets the related-tip caption and tooltip. Any other non-empty target is
    // treated as an outside link.
    if (!m_linkTarget.isEmpty()) {
        m_lblLink->setText(
            (TipsBook::isGoTo(m_linkTarget) ? QStringLiteral("相关帖子:") : QStringLiteral("链接到:")) +
            tip.linkCaption);
        font.setBold(true);
        font.setUnderline(true);
        m_lblLink->setCursor(Qt::PointingHandCursor);
        m_lblLink->setToolTip(TipsBook::isGoTo(m_linkTarget) ? QStringLiteral("点击定位到相关帖子")
                                                             : QStringLiteral("点击打开链接"));
    } else {
        m_lblLink->setText(QStringLiteral("没有相关链接或帖子"));
        font.setBold(false);
        font.setUnderline(false);
        m_lblLink->unsetCursor();
        m_lblLink->setToolTip(QString());
    }
    // The font is built in both branches and set once, so the bold and underline always match
    // whether a link exists.
    m_lblLink->setFont(font);
    colourLink();
}

void TipsWindow::colourLink() {
    // A link in the palette's link colour (blue in a light one), lightened where the palette
    // pairs it with a dark window; no link in the buttons' text colour.
    const QPalette colours = palette();
    const QColor text = m_linkTarget.isEmpty() ? colours.color(QPalette::ButtonText)
                                               : common::readableOn(colours.color(QPalette::Link),
                                                                    colours.color(QPalette::Window));
    // QLabel draws its text in WindowText, so only this label's own palette is changed, not the
    // dialog's.
    QPalette linkPalette = m_lblLink->palette();
    linkPalette.setColor(QPalette::WindowText, text);
    m_lblLink->setPalette(linkPalette);
}

void TipsWindow::changeEvent(QEvent* event) {
    // m_lblLink starts as null, so a palette change that arrives before the constructor creates
    // the label is passed on without colouring.
    if (event->type() == QEvent::PaletteChange && m_lblLink)
        colourLink();
    QDialog::changeEvent(event);
}

void TipsWindow::followLink() {
    if (m_linkTarget.isEmpty())
        return;
    if (TipsBook::isGoTo(m_linkTarget)) {
        // A go-to link selects the tip whose title matches the target's name. If no title matches,
        // selectEntry decides from whatever index indexOfTitle returns.
        selectEntry(m_book.indexOfTitle(TipsBook::goToName(m_linkTarget)));
        return;
    }
    using platform::SpecialFolder;
    // An outside link has its placeholders filled with the installation folder and the system's
    // Windows and System folders before the shell opens it.
    m_shell.openDocument(TipsBook::expandPlaceholders(
        m_linkTarget, m_installFolder, platform::systemFileSystem().specialFolder(SpecialFolder::Windows),
        platform::systemFileSystem().specialFolder(SpecialFolder::System)));
}

bool TipsWindow::eventFilter(QObject* watched, QEvent* event) {
    // Acting on release rather than press matches a normal click. The event is always passed on to
    // the base class, so the labels still receive it.
    if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == m_lblLink)
            followLink();
        else if (watched == m_lblOnlineHelp)
            m_shell.openDocument(QString::fromLatin1(core::kOnlineHelpAddress));
    }
    return QDialog::eventFilter(watched, event);
}

void GoToTip(const QString& tipName, const core::AppSession& session, common::Shell& shell, QWidget* owner,
             bool onTop) {
    // The window lives on the stack, so it is built, shown modally by exec and destroyed when this
    // function returns.
    TipsWindow window(session, shell, owner);
    if (onTop)
        core::setWindowOnTop(&window, true);
    // Runs after the constructor's random pick, so a matching name replaces that tip before the
    // window is shown.
    window.GoToTip(tipName);
    window.exec();
}

} // namespace pw::prefs
