/*
 * Shows the program's message boxes, choice boxes, input boxes, file dialogs and folder choosers
 * with Qt, and sets the clipboard text. Each dialog gets its parent from dialogParent, stays on
 * top when that window does, and (apart from the file dialogs) opens centred over the window that
 * asked; captions and accessible names are set in Chinese. Every dialog is made on the heap, held
 * by a QPointer and run through execGuarded, then deleted. A dialog that went away with its parent
 * during exec therefore gives a rejected or escape answer. Answers go between
 * MessageButtons/MessageAnswer and Qt's standard buttons through the conversion helpers below.
 */
#include "qtprompts.h"

#include "common/systemerrors.h"
#include "common/typenames.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLayout>
#include <QListView>
#include <QLocale>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpacerItem>
#include <QSplitter>
#include <QStyle>
#include <QTreeView>

#include <algorithm>

namespace pw::common {

namespace {

// MessageIcon::None, and any value outside the enum, gives a box with no picture.
QMessageBox::Icon toQtIcon(MessageIcon icon) {
    switch (icon) {
    case MessageIcon::Critical:
        return QMessageBox::Critical;
    case MessageIcon::Warning:
        return QMessageBox::Warning;
    case MessageIcon::Information:
        return QMessageBox::Information;
    case MessageIcon::Question:
        return QMessageBox::Question;
    case MessageIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

// A value outside the enum falls through the switch to a box with only Ok.
QMessageBox::StandardButtons toQtButtons(MessageButtons buttons) {
    switch (buttons) {
    case MessageButtons::Ok:
        return QMessageBox::Ok;
    case MessageButtons::OkCancel:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case MessageButtons::YesNo:
        return QMessageBox::Yes | QMessageBox::No;
    case MessageButtons::YesNoCancel:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case MessageButtons::AbortRetryIgnore:
        return QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;
    case MessageButtons::RetryCancel:
        return QMessageBox::Retry | QMessageBox::Cancel;
    }
    return QMessageBox::Ok;
}

// Anything unmatched gives NoButton, and box->button(NoButton) is null; ask relies on that to fall
// back to the first answer's button.
QMessageBox::StandardButton toQtButton(MessageAnswer answer) {
    switch (answer) {
    case MessageAnswer::Ok:
        return QMessageBox::Ok;
    case MessageAnswer::Cancel:
        return QMessageBox::Cancel;
    case MessageAnswer::Yes:
        return QMessageBox::Yes;
    case MessageAnswer::No:
        return QMessageBox::No;
    case MessageAnswer::Abort:
        return QMessageBox::Abort;
    case MessageAnswer::Retry:
        return QMessageBox::Retry;
    case MessageAnswer::Ignore:
        return QMessageBox::Ignore;
    }
    return QMessageBox::NoButton;
}

// What Esc answers; also the answer when the box went away with the window that asked.
MessageAnswer escapeAnswer(MessageButtons buttons) {
    switch (buttons) {
    case MessageButtons::Ok:
        return MessageAnswer::Ok;
    case MessageButtons::YesNo:
        return MessageAnswer::No;
    case MessageButtons::AbortRetryIgnore:
        return MessageAnswer::Abort;
    case MessageButtons::OkCancel:
    case MessageButtons::YesNoCancel:
    case MessageButtons::RetryCancel:
        break;
    }
    return MessageAnswer::Cancel;
}

// NoButton is what a withdrawn box returns through done(), and it maps to nullopt here; callers
// then use escapeAnswer.
std::optional<MessageAnswer> fromQtButton(int button) {
    switch (button) {
    case QMessageBox::Ok:
        return MessageAnswer::Ok;
    case QMessageBox::Cancel:
        return MessageAnswer::Cancel;
    case QMessageBox::Yes:
        return MessageAnswer::Yes;
    case QMessageBox::No:
        return MessageAnswer::No;
    case QMessageBox::Abort:
        return MessageAnswer::Abort;
    case QMessageBox::Retry:
        return MessageAnswer::Retry;
    case QMessageBox::Ignore:
        return MessageAnswer::Ignore;
    default:
        return std::nullopt;
    }
}

// A dialog asked by a window kept on top stays on top with it, also where the window
// manager does not raise a dialog above the window it belongs to.
void followOwnersLayer(QWidget* dialog, QWidget* parent) {
    // Only the top-level window of the parent is checked, so a dialog asked from a child widget of
    // an on-top window is marked as well.
    if (parent && parent->window()->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
        dialog->setWindowFlag(Qt::WindowStaysOnTopHint, true);
}

// A text taller than half the screen (a thousand file names) would push the box's buttons
// off the screen: such a text scrolls in a pane, and the box keeps to the screen.
void scrollTallText(QMessageBox* box) {
    // The label is found by the object name Qt gives it inside QMessageBox; when it or the layout
    // is missing, the box is left as it is.
    auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    const QScreen* screen = box->screen() ? box->screen() : QGuiApplication::primaryScreen();
    if (!label || !box->layout() || !screen)
        return;
    const QRect area = screen->availableGeometry();
    // Example: an available height of 1080 leaves room for 540 pixels of text; on a 1920-wide
    // screen the text width is capped at 1280.
    const int room = area.height() / 2;
    const QFontMetrics metrics = label->fontMetrics();
    const int width = std::min(metrics.boundingRect(QRect(0, 0, area.width(), 0), 0, label->text()).width(),
                               area.width() * 2 / 3);
    // The height is measured with word wrap at the capped width, as the label will lay it out; at
    // or under the room the box keeps its label as is.
    const int height = metrics.boundingRect(QRect(0, 0, width, 0), Qt::TextWordWrap, label->text()).height();
    if (height <= room)
        return;
    auto* pane = new QScrollArea(box);
    pane->setObjectName(QStringLiteral("scrMessage"));
    pane->setFrameShape(QFrame::NoFrame);
    pane->setWidgetResizable(true);
    // replaceWidget hands back the layout item that held the label; deleting it frees only that
    // item. The label must leave the layout before setWidget reparents it into the pane.
    delete box->layout()->replaceWidget(label, pane);
    pane->setWidget(label);
    pane->setFixedHeight(room);
    // The pane is as wide as the measured text plus a vertical scroll bar, so wrapping inside the
    // pane matches the measurement; frameWidth is zero with NoFrame.
    pane->setMinimumWidth(width + pane->verticalScrollBar()->sizeHint().width() + 2 * pane->frameWidth());
}

// The box's own width rule leaves room for its title in a small font with no room for the
// frame's buttons, and on a small or scaled screen allows hardly any: the title came out as
// "还… 置". The box is made as wide as its title in a bold font plus the frame's buttons,
// as far as the screen allows.
void widenForTitle(QMessageBox* box) {
    auto* grid = qobject_cast<QGridLayout*>(box->layout());
    const QScreen* screen = box->screen() ? box->screen() : QGuiApplication::primaryScreen();
    if (!grid || !screen)
        return;
    QFont font = box->font();
    font.setBold(true);
    // Four title-bar heights stand in for the frame's buttons and icon.
    const int buttons = 4 * box->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, box);
    const int wanted = QFontMetrics(font).horizontalAdvance(box->windowTitle()) + buttons;
    // Example: a title 200 pixels wide with a 24-pixel title bar wants 296; on a 1280-wide screen
    // with 11-pixel margins the room is 1280 - 22 - 16 = 1242, so 296 is used.
    const int room = screen->availableGeometry().width() - 2 * grid->contentsMargins().left() - 16;
    // The spacer sits on a new row across all columns with zero height, so it only sets a minimum
    // width for the grid and adds no height.
    grid->addItem(new QSpacerItem(std::min(wanted, room), 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                  grid->rowCount(), 0, 1, grid->columnCount());
}

// Window managers and Qt's own placement put a box anywhere from the screen's corner to the
// middle of another window: it opens centred over the window that asked, kept on the screen.
class CentreOnShow : public QObject {
public:
    // The filter is a child of the dialog, so it is deleted with the dialog.
    CentreOnShow(QWidget* dialog, QWidget* over) : QObject(dialog), m_over(over) {
        dialog->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // m_over is a QPointer: if the window has gone or is hidden when the dialog shows, the
        // placement is left to Qt.
        if (event->type() == QEvent::Show && m_over && m_over->isVisible()) {
            auto* dialog = static_cast<QWidget*>(watched);
            const QRect over = m_over->window()->frameGeometry();
            QRect placed = dialog->frameGeometry();
            placed.moveCenter(over.center());
            if (const QScreen* screen = m_over->window()->screen()) {
                const QRect area = screen->availableGeometry();
                // Example: an area from 0 to 1919 and a 600-wide box allow lefts from 0 to 1319; a
                // box centred at x = 100 would start at -200 and is moved to 0. The max keeps the
                // bounds ordered when the box is wider than the area.
                placed.moveLeft(std::clamp(placed.left(), area.left(),
                                           std::max(area.left(), area.right() - placed.width())));
                placed.moveTop(std::clamp(placed.top(), area.top(),
                                          std::max(area.top(), area.bottom() - placed.height())));
            }
            dialog->move(placed.topLeft());
        }
        // The show event always goes on to the dialog; the filter only moves it first.
        return false;
    }

private:
    QPointer<QWidget> m_over;
};

void centreOver(QWidget* dialog, QWidget* parent, QWidget* owner) {
    // The parent wins; the owner is used only when no parent was found, and nothing is centred
    // when the chosen window is hidden.
    QWidget* over = parent ? parent : owner;
    if (over && over->isVisible())
        new CentreOnShow(dialog, over->window());
}

// A message box's picture is read by screen readers as what it says of the message.
void nameIcon(QMessageBox* box, MessageIcon icon) {
    // The picture label is found by Qt's internal object name; MessageIcon::None and a missing
    // label leave it unnamed.
    auto* picture = box->findChild<QLabel*>(QStringLiteral("qt_msgboxex_icon_label"));
    if (!picture)
        return;
    switch (icon) {
    case MessageIcon::Critical:
        picture->setAccessibleName(QStringLiteral("错误"));
        break;
    case MessageIcon::Warning:
        picture->setAccessibleName(QStringLiteral("警告"));
        break;
    case MessageIcon::Information:
        picture->setAccessibleName(QStringLiteral("提示"));
        break;
    case MessageIcon::Question:
        picture->setAccessibleName(QStringLiteral("询问"));
        break;
    default:
        break;
    }
}

// The type column says the types in Chinese, as the program's own lists do.
class ChineseTypeIcons : public QFileIconProvider {
public:
    QString type(const QFileInfo& info) const override {
        // Folders are named by the directory MIME type.
        if (info.isDir())
            return chineseTypeName(m_types.mimeTypeForName(QStringLiteral("inode/directory")));
        // Files are typed by extension alone, so listing a folder does not read any file's
        // contents.
        return chineseTypeName(m_types.mimeTypeForFile(info, QMimeDatabase::MatchExtension));
    }

private:
    QMimeDatabase m_types;
};

// Qt's own file dialog, opened at path (a folder, or a file to offer): types in Chinese, the
// date and type columns as wide as their texts, and a side bar wide enough for its places'
// names. The types are given before the folder is listed: a listed row keeps its type.
void fitFileDialog(QFileDialog* dialog, const QString& path) {
    // One provider serves every file dialog and lives as long as the program, since the dialog
    // holds only a pointer to it.
    static ChineseTypeIcons icons;
    dialog->setIconProvider(&icons);
    if (!path.isEmpty()) {
        const QFileInfo start(path);
        // A folder opens as is; a file opens its folder with the file's name already selected.
        if (start.isDir()) {
            dialog->setDirectory(path);
        } else {
            dialog->setDirectory(start.absolutePath());
            dialog->selectFile(start.fileName());
        }
    }
    if (auto* details = dialog->findChild<QTreeView*>(QStringLiteral("treeView"))) {
        const QFontMetrics metrics(details->font());
        // A sample date-time in the system's short format gives the width the date column needs.
        const QString date = QLocale::system().toString(QDateTime(QDate(2026, 12, 28), QTime(23, 58, 58)),
                                                        QLocale::ShortFormat);
        const int padding = metrics.horizontalAdvance(QLatin1Char('M')) * 2;
        QHeaderView* header = details->header();
        // In Qt's detail view, section 2 is the type column and section 3 the date column; each
        // only grows, never shrinks below what Qt chose. The padding is two widths of 'M'.
        if (header->count() > 3) {
            header->resizeSection(
                2, std::max(header->sectionSize(2),
                            metrics.horizontalAdvance(QStringLiteral("OpenDocument 电子表格")) + padding));
            header->resizeSection(
                3, std::max(header->sectionSize(3), metrics.horizontalAdvance(date) + padding));
        }
    }
    // Its drop-down boxes are read by their labels, not by the folder or filter they show.
    for (const auto& [box, label] :
         {std::pair{"lookInCombo", "lookInLabel"}, std::pair{"fileTypeCombo", "fileTypeLabel"}}) {
        auto* combo = dialog->findChild<QComboBox*>(QLatin1String(box));
        auto* caption = dialog->findChild<QLabel*>(QLatin1String(label));
        if (combo && caption) {
            // The ampersand of the mnemonic and both ASCII and full-width colons are taken out of
            // the label's text to make the name.
            combo->setAccessibleName(caption->text()
                                         .remove(QLatin1Char('&'))
                                         .remove(QLatin1Char(':'))
                                         .remove(QChar(0xff1a))
                                         .trimmed());
            // Made the label's buddy, the label's mnemonic puts focus on the combo box.
            caption->setBuddy(combo);
        }
    }
    auto* sidebar = dialog->findChild<QListView*>(QStringLiteral("sidebar"));
    auto* splitter = dialog->findChild<QSplitter*>(QStringLiteral("splitter"));
    if (sidebar && splitter && splitter->count() == 2) {
        // The side bar needs its widest entry plus its frame on both sides and room for a scroll
        // bar.
        const int needed = sidebar->sizeHintForColumn(0) + sidebar->frameWidth() * 2 +
                           sidebar->verticalScrollBar()->sizeHint().width();
        QList<int> sizes = splitter->sizes();
        if (sizes[0] < needed) {
            const int total = sizes[0] + sizes[1];
            // Example: sizes {100, 600} with 150 needed become {150, 550}; {100, 150} become {150,
            // 150}, the second pane kept at least as wide as the first.
            sizes = {needed, std::max(total - needed, needed)};
            splitter->setSizes(sizes);
        }
    }
}

// The window that asked may close while its dialog is open (a progress box's own timer);
// the dialog goes with it and exec() returns. The guard tells the caller it is gone.
template <typename Dialog> int execGuarded(QPointer<Dialog>& dialog) {
    // exec runs a nested event loop, in which the parent and with it the dialog can be destroyed;
    // the QPointer then reads null.
    const int result = dialog->exec();
    return dialog ? result : QDialog::Rejected;
}

} // namespace

QWidget* QtPrompts::dialogParent() const {
    // An open modal dialog comes first, so a prompt asked during another dialog stacks above it;
    // the active window comes next.
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    if (QWidget* active = QApplication::activeWindow())
        return active;
    // A hidden owner (a program living in the tray) would place the box off in a corner.
    if (m_owner && m_owner->isVisible())
        return m_owner->window();
    return nullptr;
}

MessageAnswer QtPrompts::message(const QString& title, const QString& text, MessageIcon icon,
                                 MessageButtons buttons) {
    // A plain message always defaults to the answer firstAnswer gives for its buttons.
    return ask(title, text, icon, buttons, firstAnswer(buttons), nullptr);
}

MessageAnswer QtPrompts::question(const QString& title, const QString& text, MessageIcon icon,
                                  MessageButtons buttons, MessageAnswer defaultAnswer) {
    return ask(title, text, icon, buttons, defaultAnswer, nullptr);
}

MessageAnswer QtPrompts::withdrawableMessage(const QString& title, const QString& text, MessageIcon icon,
                                             MessageButtons buttons, Withdrawal& withdrawal) {
    // A message withdrawn before it is shown never opens and answers as Esc would.
    if (withdrawal.isWithdrawn())
        return escapeAnswer(buttons);
    return ask(title, text, icon, buttons, firstAnswer(buttons), &withdrawal);
}

MessageAnswer QtPrompts::ask(const QString& title, const QString& text, MessageIcon icon,
                             MessageButtons buttons, MessageAnswer defaultAnswer, Withdrawal* withdrawal) {
    QWidget* parent = dialogParent();
    QPointer<QMessageBox> box =
        new QMessageBox(toQtIcon(icon), title, boundedMessageText(withChineseSystemErrors(text)),
                        toQtButtons(buttons), parent);
    followOwnersLayer(box, parent);
    centreOver(box, parent, m_owner);
    nameIcon(box, icon);
    const std::pair<QMessageBox::StandardButton, const char*> captions[] = {
        {QMessageBox::Ok, "确定"},         {QMessageBox::Cancel, "取消"},    {QMessageBox::Yes, "是(&Y)"},
        {QMessageBox::No, "否(&N)"},       {QMessageBox::Abort, "终止(&A)"}, {QMessageBox::Retry, "重试(&R)"},
        {QMessageBox::Ignore, "忽略(&I)"},
    };
    // Only buttons the box has get a caption; the rest of the table is skipped.
    for (const auto& [which, caption] : captions) {
        if (QAbstractButton* button = box->button(which))
            button->setText(QString::fromUtf8(caption));
    }
    const QMessageBox::StandardButton preferred = toQtButton(defaultAnswer);
    // A default answer whose button the box lacks (Yes on an OkCancel box) falls back to the first
    // answer's button.
    box->setDefaultButton(box->button(preferred) ? preferred : toQtButton(firstAnswer(buttons)));
    // The text is made to scroll before the width is fixed for the title, so both rules apply to
    // the final layout.
    scrollTallText(box);
    widenForTitle(box);

    if (withdrawal) {
        // The closer holds the box by QPointer, so a withdrawal after the box is gone does
        // nothing; done(NoButton) makes exec return NoButton, which comes back as the escape
        // answer.
        withdrawal->setCloser([box] {
            if (box)
                box->done(QMessageBox::NoButton);
        });
    }
    const int result = execGuarded(box);
    // The closer is cleared before the box is deleted, so a later withdrawal does not reach this
    // box.
    if (withdrawal)
        withdrawal->setCloser({});
    delete box;
    // Any result that is not one of the seven standard buttons, including a box that went away,
    // gives escapeAnswer(buttons).
    return fromQtButton(result).value_or(escapeAnswer(buttons));
}

ChoiceAnswer QtPrompts::choose(const ChoiceRequest& request) {
    QWidget* parent = dialogParent();
    QPointer<QMessageBox> box = new QMessageBox(toQtIcon(request.icon), request.title,
                                                boundedMessageText(withChineseSystemErrors(request.text)),
                                                QMessageBox::NoButton, parent);
    followOwnersLayer(box, parent);
    centreOver(box, parent, m_owner);
    nameIcon(box, request.icon);
    QList<QAbstractButton*> buttons;
    for (qsizetype i = 0; i < request.choices.size(); ++i) {
        // The escape choice gets the reject role and is the button Esc presses; all others accept.
        // When escapeChoice matches no index, no button is made the escape button.
        const bool escape = i == request.escapeChoice;
        QPushButton* button =
            box->addButton(request.choices.at(i), escape ? QMessageBox::RejectRole : QMessageBox::AcceptRole);
        // Each button gets an object name with its index, from 0 upward.
        button->setObjectName(QStringLiteral("cmdChoice%1").arg(i));
        buttons << button;
        if (escape)
            box->setEscapeButton(button);
    }
    if (!buttons.isEmpty()) {
        // The first choice is both the default and the focused button, whatever escapeChoice is.
        box->setDefaultButton(qobject_cast<QPushButton*>(buttons.constFirst()));
        buttons.constFirst()->setFocus();
    }
    if (!request.checkBox.isEmpty()) {
        auto* check = new QCheckBox(request.checkBox, box);
        check->setObjectName(QStringLiteral("chkChoiceForAll"));
        box->setCheckBox(check);
        // Tab goes through the choices in their order, then to the check box.
        if (!buttons.isEmpty())
            QWidget::setTabOrder(buttons.constLast(), check);
    }
    scrollTallText(box);
    widenForTitle(box);

    execGuarded(box);
    // The answer starts as the escape choice unchecked, and stays so when the box went away or no
    // choice button was clicked.
    ChoiceAnswer answer{request.escapeChoice, false};
    if (box) {
        // The clicked button is looked up in the list to get its index among the choices.
        const qsizetype clicked = buttons.indexOf(box->clickedButton());
        if (clicked >= 0)
            answer.choice = int(clicked);
        answer.checked = box->checkBox() && box->checkBox()->isChecked();
    }
    delete box;
    return answer;
}

std::optional<QString> QtPrompts::input(const QString& title, const QString& prompt, const QString& initial,
                                        bool hideTyping) {
    QWidget* parent = dialogParent();
    QPointer<QInputDialog> dialog = new QInputDialog(parent);
    followOwnersLayer(dialog, parent);
    centreOver(dialog, parent, m_owner);
    dialog->setWindowTitle(title);
    dialog->setLabelText(prompt);
    dialog->setTextValue(initial);
    // Password mode hides the typed text.
    dialog->setTextEchoMode(hideTyping ? QLineEdit::Password : QLineEdit::Normal);
    dialog->setOkButtonText(QStringLiteral("确定"));
    dialog->setCancelButtonText(QStringLiteral("取消"));
    std::optional<QString> answer;
    // Cancel, Esc and a dialog that went away all give nullopt; an accepted empty text gives an
    // empty string.
    if (execGuarded(dialog) == QDialog::Accepted)
        answer = dialog->textValue();
    delete dialog;
    return answer;
}

QStringList QtPrompts::openFiles(const FileDialogRequest& request, bool several) {
    QWidget* parent = dialogParent();
    QPointer<QFileDialog> dialog = new QFileDialog(parent, request.title);
    followOwnersLayer(dialog, parent);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    // Several files only in ExistingFiles mode; either mode accepts only files that exist.
    dialog->setFileMode(several ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    dialog->setNameFilters(dialogNameFilters(request.filter));
    // The filters are set before fitFileDialog so the listing it prepares already follows them.
    fitFileDialog(dialog, startingPath(request.initialPath));
    QStringList paths;
    if (execGuarded(dialog) == QDialog::Accepted)
        paths = dialog->selectedFiles();
    delete dialog;
    return paths;
}

QString QtPrompts::openFileName(const FileDialogRequest& request) {
    const QStringList paths = openFiles(request, false);
    // Cancel gives an empty string.
    return paths.isEmpty() ? QString() : paths.constFirst();
}

QStringList QtPrompts::openFileNames(const FileDialogRequest& request) {
    return openFiles(request, true);
}

QString QtPrompts::saveFileName(const FileDialogRequest& request) {
    QWidget* parent = dialogParent();
    QPointer<QFileDialog> dialog = new QFileDialog(parent, request.title);
    followOwnersLayer(dialog, parent);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setNameFilters(dialogNameFilters(request.filter));
    // The default suffix is added by the dialog to a typed name that has none.
    dialog->setDefaultSuffix(request.defaultSuffix);
    // The dialog asks before overwriting unless the request says not to.
    if (!request.promptOverwrite)
        dialog->setOption(QFileDialog::DontConfirmOverwrite);
    fitFileDialog(dialog, startingPath(request.initialPath));
    QString path;
    // Cancel or an empty selection leaves the path empty.
    if (execGuarded(dialog) == QDialog::Accepted && !dialog->selectedFiles().isEmpty())
        path = dialog->selectedFiles().constFirst();
    delete dialog;
    return path;
}

QString QtPrompts::startingPath(const QString& requested) const {
    // An absolute path, or no start-folder callback, returns the request unchanged.
    if (QDir::isAbsolutePath(requested) || !m_startFolder)
        return requested;
    const QString folder = m_startFolder();
    if (folder.isEmpty())
        return requested;
    // Example: "report.txt" with start folder "/home/a/docs" becomes "/home/a/docs/report.txt"; an
    // empty request opens the start folder itself.
    return requested.isEmpty() ? folder : QDir(folder).filePath(requested);
}

QString QtPrompts::chooseFolder(const QString& title) {
    QWidget* parent = dialogParent();
    QPointer<QFileDialog> dialog = new QFileDialog(parent, title);
    followOwnersLayer(dialog, parent);
    dialog->setFileMode(QFileDialog::Directory);
    // Only folders are listed, and the dialog starts in the start folder when there is one.
    dialog->setOption(QFileDialog::ShowDirsOnly);
    fitFileDialog(dialog, startingPath(QString()));
    QString path;
    if (execGuarded(dialog) == QDialog::Accepted && !dialog->selectedFiles().isEmpty())
        path = dialog->selectedFiles().constFirst();
    delete dialog;
    return path;
}

void QtPrompts::setClipboardText(const QString& text) {
    QClipboard* clipboard = QApplication::clipboard();
    clipboard->clear();
    // With no mode given, setText writes the clipboard, not the X11 selection.
    clipboard->setText(text);
}

} // namespace pw::common
