/*
 * Builds the frameless about window, which serves twice: first as the start-up splash, then as the
 * full about box. The constructor lays out the title, the boot line and a hidden document box
 * holding History.txt. showAsSplash shortens the window and shows the boot line, and setBootInfo
 * updates that line. prepareAbout hands over the prompts and shell, adds the links and command
 * labels, and sizes the window with fitTexts. The window filters its own labels' events, so a
 * released mouse button on a label becomes a click routed through labelClicked, and hovering
 * changes frames or colours.
 */
#include "aboutwindow.h"

#include "common/ui/screenfit.h"

#include "common/codepage.h"
#include "common/documentencoding.h"
#include "common/ui/pressablelabel.h"
#include "core/mainwindowaccess.h"
#include "core/platform/storedfile.h"
#include "core/productinfo.h"
#include "prefs/ui/donatewindow.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStandardPaths>

#include <optional>

#ifndef PW_BUILD_NUMBER
// Builds that define no number show Build 0 in the title.
#define PW_BUILD_NUMBER 0
#endif

namespace pw::prefs {

using core::twipsToPixels;

namespace {

// Sizes are in twips and are converted to pixels by twipsToPixels wherever used; the splash is the
// full window cut short.
constexpr int kWidthTwips = 6300;
constexpr int kFullHeightTwips = 6900;
constexpr int kSplashHeightTwips = 4200;

constexpr qint64 kDocumentByteLimit = common::kLargestDocument;

// Empty optional when the document cannot be read (the text box then keeps its text).

std::optional<QString> readDocument(const QString& path, const common::CodePage& codePage) {
    const platform::BoundedRead read = platform::readRegularFile(path, kDocumentByteLimit);
    if (!read.ok) {
        platform::reportUnreadable(path, read);
        return std::nullopt;
    }
    // A read cut at the limit still shows the part that was read, after reporting the cut.
    if (read.cut)
        platform::reportCut(path, QStringLiteral("只显示前 %1 字节").arg(kDocumentByteLimit));
    // Valid UTF-8 wins; anything else is decoded with the code page.
    return common::isValidUtf8(read.bytes) ? QString::fromUtf8(read.bytes) : codePage.decode(read.bytes);
}

const QString kShowKeys = QStringLiteral("显示快捷键列表");
const QString kShowThanks = QStringLiteral("显示感谢名单");
const QString kShowHistory = QStringLiteral("显示软件历史");
const QString kLinkStyle = QStringLiteral("color: %1; text-decoration: underline;");
const QString kLinkGrey = QStringLiteral("#c8c8c8");
const QString kDonateRed = QStringLiteral("#ffb0b0");

} // namespace

QStringList AboutWindow::usedLibraries() {
    return {QStringLiteral("使用的程序库:"),
            QStringLiteral("Qt %1 (LGPL-3.0)").arg(QString::fromLatin1(qVersion())),
            QStringLiteral("TagLib (LGPL-2.1 / MPL-1.1)"),
            QStringLiteral("ImageMagick (ImageMagick License)"),
            QStringLiteral("libmspack (LGPL-2.1)"),
            QStringLiteral("libacl (LGPL-2.1+)"),
            QStringLiteral("libarchive (BSD-2-Clause)"),
            QStringLiteral("zlib (zlib License)")};
}

QString AboutWindow::titleText() {
    return QStringLiteral("Pathwick 1.1 Beta (Build %1)").arg(PW_BUILD_NUMBER);
}

AboutWindow::AboutWindow(const QString& installFolder, const common::CodePage& codePage, bool topmost,
                         QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::FramelessWindowHint), m_installFolder(installFolder),
      m_codePage(codePage) {
    setObjectName(QStringLiteral("frmAbout"));
    // The first window of a run: from here on every window fits its screen.
    common::fitWindowsToScreen();
    // Never shown (the window has no caption bar), but tells it apart from the main window.
    setWindowTitle(QStringLiteral("关于 Pathwick"));
    // Deleted when closed, so each showing needs a new window.
    setAttribute(Qt::WA_DeleteOnClose);
    if (topmost)
        setWindowFlag(Qt::WindowStaysOnTopHint, true);
    // Starts at the full height; showAsSplash and prepareAbout each set the height they need.
    setFixedSize(twipsToPixels(kWidthTwips), twipsToPixels(kFullHeightTwips));

    m_lblTitle = new QLabel(titleText(), this);
    m_lblTitle->setObjectName(QStringLiteral("lblTitle"));
    QFont titleFont = m_lblTitle->font();
    titleFont.setPointSize(titleFont.pointSize() + 8);
    m_lblTitle->setFont(titleFont);
    m_lblTitle->setStyleSheet(QStringLiteral("color: white;"));
    m_lblTitle->setGeometry(twipsToPixels(360), twipsToPixels(900), twipsToPixels(5700), twipsToPixels(600));

    auto* subtitle = new QLabel(QStringLiteral("文件管理, 一步到位"), this);
    subtitle->setStyleSheet(QStringLiteral("color: #dde6f5;"));
    subtitle->setGeometry(twipsToPixels(360), twipsToPixels(1560), twipsToPixels(5700), twipsToPixels(360));

    m_lblBootInfo = new QLabel(QStringLiteral("Loading..."), this);
    m_lblBootInfo->setObjectName(QStringLiteral("lblBootInfo"));
    m_lblBootInfo->setStyleSheet(QStringLiteral("color: white;"));
    m_lblBootInfo->setGeometry(twipsToPixels(360), twipsToPixels(3600), twipsToPixels(5700),
                               twipsToPixels(360));

    m_txtSoftInfo = new QPlainTextEdit(this);
    m_txtSoftInfo->setObjectName(QStringLiteral("txtSoftInfo"));
    m_txtSoftInfo->setAccessibleName(QStringLiteral("软件信息"));
    m_txtSoftInfo->setReadOnly(true);
    // Long lines of the documents wrap at the box's edge rather than run out of sight.
    m_txtSoftInfo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_txtSoftInfo->setGeometry(twipsToPixels(360), twipsToPixels(4300), twipsToPixels(5580),
                               twipsToPixels(2300));
    // Loaded now but hidden until prepareAbout, since the splash shows the boot line instead.
    loadDocument(QStringLiteral("History.txt"));
    m_txtSoftInfo->hide();
    // The title takes part in the event filter too, which counts its clicks.
    m_lblTitle->installEventFilter(this);

    const QRect screen = QApplication::primaryScreen()->availableGeometry();
    // Centres the window on the primary screen's available area.
    move(screen.center() - rect().center());
}

void AboutWindow::showAsSplash() {
    setFixedHeight(twipsToPixels(kSplashHeightTwips));
    const QRect screen = QApplication::primaryScreen()->availableGeometry();
    move(screen.center() - rect().center());
    m_lblBootInfo->show();
    show();
    // Processes pending events so the splash is painted before the caller carries on.
    QApplication::processEvents();
}

void AboutWindow::setBootInfo(const QString& text) {
    m_lblBootInfo->setText(text);
    // Processes events so the new text is painted before the caller continues.
    QApplication::processEvents();
}

bool AboutWindow::loadDocument(const QString& fileName) {
    const std::optional<QString> text =
        readDocument(m_installFolder + QLatin1Char('/') + fileName, m_codePage);
    if (!text)
        return false;
    m_txtSoftInfo->setPlainText(*text);
    return true;
}

// The rectangle is in twips. Every label added here is white, shown at once and watched by the
// event filter, so it reacts to clicks and hovering.
QLabel* AboutWindow::addLabel(const QString& text, const char* objectName, const QRect& twips) {
    auto* label = new QLabel(text, this);
    label->setObjectName(QString::fromLatin1(objectName));
    label->setGeometry(twipsToPixels(twips.x()), twipsToPixels(twips.y()), twipsToPixels(twips.width()),
                       twipsToPixels(twips.height()));
    label->setStyleSheet(QStringLiteral("color: white;"));
    label->installEventFilter(this);
    label->show();
    return label;
}

// Must come after the constructor, and is what makes clicks other than on the title do anything:
// labelClicked ignores them while the shell is unset.
void AboutWindow::prepareAbout(common::UserPrompts& prompts, common::Shell& shell) {
    m_prompts = &prompts;
    m_shell = &shell;
    setFixedHeight(twipsToPixels(kFullHeightTwips));
    m_lblBootInfo->hide();
    m_txtSoftInfo->show();

    auto* terms = addLabel(QStringLiteral("本软件为免费软件,使用前请阅读最终用户使用许可协议.\n"
                                          "未经作者许可,不得将本软件用于商业目的."),
                           "lblTerms", QRect(360, 2000, 3600, 700));
    terms->setWordWrap(true);
    auto* controls =
        addLabel(usedLibraries().join(QLatin1Char('\n')), "lblControls", QRect(4000, 2000, 2200, 1100));
    controls->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    m_lblMail =
        addLabel(QString::fromLatin1(core::kAuthorMailAddress), "lblMail", QRect(360, 2800, 3000, 300));
    m_lblBlog =
        addLabel(QString::fromLatin1(core::kAuthorBlogAddress), "lblBlog", QRect(360, 3150, 3000, 300));
    m_lblDonate = addLabel(QStringLiteral("捐助"), "lblDonate", QRect(360, 3500, 1200, 300));
    for (QLabel* link : {m_lblMail, m_lblBlog, m_lblDonate})
        link->setCursor(Qt::PointingHandCursor);

    m_commandLabels = {addLabel(QStringLiteral("系统信息"), "lblSysInfo", QRect(360, 6620, 1200, 260)),
                       addLabel(kShowKeys, "lblShowList", QRect(1800, 6620, 2000, 260)),
                       addLabel(QStringLiteral("关闭"), "lblClose", QRect(5100, 6620, 840, 260))};
    // The middle command label is the one whose caption cycleDocument reads and changes.
    m_lblShowList = m_commandLabels.at(1);
    for (QLabel* command : m_commandLabels) {
        command->setAlignment(Qt::AlignCenter);
        command->setCursor(Qt::PointingHandCursor);
    }
    // Reached with Tab and pressed with Enter, and links and buttons to screen readers.
    for (QLabel* link : {m_lblMail, m_lblBlog, m_lblDonate})
        common::makePressableLabel(link, QAccessible::Link);
    for (QLabel* command : m_commandLabels)
        common::makePressableLabel(command, QAccessible::Button);
    // Sets the link colours before the first hover.
    resetPointerEffects();
    fitTexts();
    const QRect screen = QApplication::primaryScreen()->availableGeometry();
    // Centred again, as fitTexts may have changed the size.
    move(screen.center() - rect().center());
}

void AboutWindow::fitTexts() {
    // The labels stand where the design puts them, but each gets the room its text needs in
    // the font in use, and the window grows to hold them.
    const int margin = twipsToPixels(360);
    QSize needed = size();
    for (QLabel* label : findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
        label->ensurePolished();
        QRect area = label->geometry();
        // Wrapping labels keep their width and grow only in height; other labels grow to their
        // size hint in both directions but never shrink.
        if (label->wordWrap())
            area.setHeight(std::max(area.height(), label->heightForWidth(area.width())));
        else
            area.setSize(area.size().expandedTo(label->sizeHint()));
        label->setGeometry(area);
        // Hidden labels, such as the boot line after prepareAbout, are still sized but do not
        // widen the window. The right margin mirrors the left one of 360 twips.
        if (label->isVisibleTo(this))
            needed = needed.expandedTo(QSize(area.right() + 1 + margin, area.bottom() + 1));
    }
    // On a short screen (a large scale) the document box gives up height, so that the
    // command labels below it, "关闭" among them, stay inside the window.
    const QScreen* screen = this->screen() ? this->screen() : QApplication::primaryScreen();
    const int over = screen ? needed.height() - screen->availableGeometry().height() : 0;
    if (over > 0 && m_txtSoftInfo->isVisibleTo(this)) {
        const QRect box = m_txtSoftInfo->geometry();
        // The box keeps at least four lines of text. For example, being 50 pixels over with a
        // 200-pixel box and 16-pixel lines gives min(50, 136), a shrink of 50.
        const int shrink = std::min(over, box.height() - 4 * fontMetrics().height());
        if (shrink > 0) {
            for (QLabel* label : findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
                if (label->y() >= box.bottom())
                    label->move(label->x(), label->y() - shrink);
            m_txtSoftInfo->setGeometry(box.adjusted(0, 0, 0, -shrink));
            needed.rheight() -= shrink;
        }
    }
    // needed began as the current size, so apart from the box's shrink the window only grows.
    setFixedSize(needed);
}

void AboutWindow::resetPointerEffects() {
    for (QLabel* command : m_commandLabels)
        command->setFrameStyle(QFrame::NoFrame);
    // The link labels exist only after prepareAbout, while a Leave on the title can arrive here
    // earlier.
    if (m_lblMail) {
        // The grey and the dark red, lightened to be read on the dark blue (4.5:1 at least).
        m_lblMail->setStyleSheet(kLinkStyle.arg(kLinkGrey));
        m_lblBlog->setStyleSheet(kLinkStyle.arg(kLinkGrey));
        m_lblDonate->setStyleSheet(kLinkStyle.arg(kDonateRed));
    }
}

void AboutWindow::labelClicked(QLabel* label) {
    if (label == m_lblTitle) {
        // Counts clicks on the title: bold from the fifth, underlined from the tenth, italic from
        // the twentieth, with no other effect.
        ++m_titleClicks;
        QFont font = m_lblTitle->font();
        font.setBold(m_titleClicks >= 5);
        font.setUnderline(m_titleClicks >= 10);
        font.setItalic(m_titleClicks >= 20);
        m_lblTitle->setFont(font);
        return;
    }
    // Every other label needs the shell, which only prepareAbout sets.
    if (!m_shell)
        return;
    const QString name = label->objectName();
    // Links are matched by pointer, commands by object name.
    if (label == m_lblMail)
        m_shell->openDocument(QStringLiteral("mailto:") + QString::fromLatin1(core::kAuthorMailAddress));
    else if (label == m_lblBlog)
        m_shell->openDocument(QString::fromLatin1(core::kAuthorBlogAddress));
    else if (label == m_lblDonate)
        showDonation();
    else if (name == QLatin1String("lblShowList"))
        cycleDocument();
    else if (name == QLatin1String("lblSysInfo"))
        startSystemInformation();
    else if (name == QLatin1String("lblClose"))
        close();
}

void AboutWindow::cycleDocument() {
    // The caption names the document to show next, so it runs keys, thanks, history and round
    // again. It advances even when the file cannot be read and the box keeps its old text.
    const QString caption = m_lblShowList->text();
    if (caption == kShowKeys) {
        loadDocument(QStringLiteral("ShortcutKey.txt"));
        m_lblShowList->setText(kShowThanks);
    } else if (caption == kShowThanks) {
        loadDocument(QStringLiteral("Thanks.txt"));
        m_lblShowList->setText(kShowHistory);
    } else {
        loadDocument(QStringLiteral("History.txt"));
        m_lblShowList->setText(kShowKeys);
    }
}

void AboutWindow::startSystemInformation() {
    static const char* const kPrograms[] = {"hardinfo", "gnome-system-monitor", "plasma-systemmonitor",
                                            "mate-system-monitor", "xfce4-taskmanager"};
    // Tries the list in order and returns at the first program that is found on the path and
    // starts; only when none does is the user told.
    for (const char* name : kPrograms) {
        const QString program = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!program.isEmpty() && m_shell->startProcess(program, {}))
            return;
    }
    m_prompts->message(QStringLiteral("系统信息"), QStringLiteral("此时系统信息不可用"),
                       common::MessageIcon::None);
}

void AboutWindow::showDonation() {
    // Parented to this window's parent, not to this window, which is deleted after close() because
    // of WA_DeleteOnClose and would take its children with it.
    auto* donate = new DonateWindow(*m_prompts, *m_shell, parentWidget());
    donate->setAttribute(Qt::WA_DeleteOnClose);
    close();
    donate->show();
}

bool AboutWindow::eventFilter(QObject* watched, QEvent* event) {
    auto* label = qobject_cast<QLabel*>(watched);
    if (!label)
        return QDialog::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonRelease:
        labelClicked(label);
        // A release counts as a click and is consumed; presses still reach the label.
        return true;
    case QEvent::Enter:
        if (m_commandLabels.contains(label))
            label->setFrameStyle(QFrame::Box | QFrame::Plain);
        else if (label == m_lblMail || label == m_lblBlog || label == m_lblDonate)
            label->setStyleSheet(kLinkStyle.arg(QStringLiteral("#c0c0ff")));
        break;
    case QEvent::Leave:
        // Any leave resets every label's effect, not only this one's.
        resetPointerEffects();
        break;
    default:
        break;
    }
    // Hover events are watched, not consumed.
    return QDialog::eventFilter(watched, event);
}

void AboutWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Diagonal gradient from the top-left corner to the bottom-right.
    QLinearGradient gradient(0, 0, width(), height());
    gradient.setColorAt(0.0, QColor(0x1f, 0x4e, 0x8c));
    gradient.setColorAt(1.0, QColor(0x12, 0x2a, 0x4f));
    painter.fillRect(rect(), gradient);
    painter.setPen(QColor(255, 255, 255, 60));
    for (int i = 0; i < 6; ++i)
        painter.drawEllipse(QPoint(width() - 60, 40), 40 + i * 28, 40 + i * 28);
}

} // namespace pw::prefs
