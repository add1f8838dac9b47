/*
 * Tests QtPrompts, which shows the program's message boxes, choice boxes, input boxes and file
 * dialogs with Qt widgets, and documentUrl from qtshell. Each prompt call runs a modal loop and
 * returns only once answered. So a test first arms a QTimer whose callback, running inside that
 * loop, finds the visible QMessageBox, QFileDialog or QInputDialog among the top-level widgets,
 * records what it looks like, and answers it with a key or a call. The cases check which window a
 * box belongs to, where it opens and how wide it is, and which buttons Enter and Esc pick. They
 * also check that long text scrolls or is cut short, and that file dialogs start in the folder
 * setStartFolder's function returns.
 */
#include "common/ui/qtprompts.h"
#include "common/ui/qtshell.h"
#include "support/qtwait.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>

using namespace pw::common;

namespace {

// What a message box looked like when it came up, and how it was answered.
struct SeenBox {
    // Set once a visible box has been found; the other fields mean something only when it is true.
    bool seen = false;
    QWidget* parent = nullptr;
    bool onTop = false;
    // Left empty when the box has no default button.
    QString defaultCaption;
    QStringList captions;
    QString title;
    int width = 0;
    // Centre of the frame, used to check that the box is centred over its owner.
    QPoint centre;
    QString text;
};

// Waits for the message box that exec() is about to show, notes what it looks like, then
// answers it with a key, as the user would.
void answerNextBox(SeenBox& seen, Qt::Key key) {
    // The timer is armed before the prompt call, fires every 10 ms inside the box's modal loop,
    // and deletes itself after answering the first visible box. seen is held by reference, so it
    // must outlive that answer, which each caller's prompt call waits for.
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, &seen, key] {
        // Top-level widgets include boxes that are hidden or closing, hence the visibility check.
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box || !box->isVisible())
                continue;
            seen.seen = true;
            seen.parent = box->parentWidget();
            seen.onTop = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
            seen.title = box->windowTitle();
            seen.width = box->width();
            seen.centre = box->frameGeometry().center();
            seen.text = box->text();
            if (auto* preferred = box->defaultButton())
                seen.defaultCaption = preferred->text();
            for (QAbstractButton* b : box->buttons())
                seen.captions.append(b->text());
            // Return picks the default button and Escape the escape button, as a user's key press
            // would.
            QTest::keyClick(box, key);
            // deleteLater is used because this code runs inside the timer's own slot.
            poll->deleteLater();
            return;
        }
    });
    poll->start(10);
}

// A tool window counts as active as soon as its owner is (isActiveWindow()), before the
// system has made it the active window itself; wait for the latter.
bool becomesActive(QWidget* window) {
    // qWaitFor gives up after its default timeout and returns false, which the callers ASSERT on.
    return QTest::qWaitFor([window] { return QApplication::activeWindow() == window; });
}

// owner is held by unique_ptr. tool and modal are its children, so they go with it at the end of
// each case.
struct Windows {
    std::unique_ptr<QWidget> owner = std::make_unique<QWidget>();
    QWidget* tool = nullptr;
    QDialog* modal = nullptr;
};

enum class Scene { OwnerHidden, OwnerShown, TopmostToolActive, ModalDialogOpen };

// The hidden scene only sizes the owner; every other scene shows the owner first and builds on
// that.
void setUp(Windows& w, Scene scene) {
    w.owner->resize(400, 300);
    if (scene == Scene::OwnerHidden)
        return;
    w.owner->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.owner.get()));
    if (scene == Scene::OwnerShown) {
        // With no active window, the prompt can only fall back to the shown owner.
        QApplication::setActiveWindow(nullptr);
        ASSERT_EQ(QApplication::activeWindow(), nullptr);
    } else if (scene == Scene::TopmostToolActive) {
        // This window stays on top, so the box it asks for must stay on top too.
        w.tool = new QWidget(w.owner.get(), Qt::Tool | Qt::WindowStaysOnTopHint);
        w.tool->resize(200, 100);
        w.tool->show();
        w.tool->activateWindow();
        ASSERT_TRUE(becomesActive(w.tool));
    } else if (scene == Scene::ModalDialogOpen) {
        // Shown modal but not exec()'d, so the test keeps running while it is open.
        w.modal = new QDialog(w.owner.get());
        w.modal->setModal(true);
        w.modal->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.modal));
    }
}

TEST(QtPrompts, MessageBelongsToTheWindowThatAsks) {
    const struct {
        const char* name;
        Scene scene;
        bool onTop;
    } cases[] = {
        {"owner hidden: on its own", Scene::OwnerHidden, false},
        {"nothing active: the owner", Scene::OwnerShown, false},
        {"topmost tool window active: that window, on top too", Scene::TopmostToolActive, true},
        {"modal dialog open: that dialog", Scene::ModalDialogOpen, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Windows w;
        setUp(w, c.scene);
        QtPrompts prompts(w.owner.get());
        // The expected parent follows this order: an open modal dialog, then an active tool
        // window, then a shown owner, else no parent.
        QWidget* expected = w.modal                        ? w.modal
                            : w.tool                       ? w.tool
                            : c.scene == Scene::OwnerShown ? w.owner.get()
                                                           : nullptr;
        // dialogParent() is asked before the box opens and the box's own parent after, so both
        // must agree.
        EXPECT_EQ(prompts.dialogParent(), expected);

        SeenBox seen;
        answerNextBox(seen, Qt::Key_Return);
        EXPECT_EQ(prompts.message(QStringLiteral("复制"), QStringLiteral("完成"), MessageIcon::Information,
                                  MessageButtons::Ok),
                  MessageAnswer::Ok);
        ASSERT_TRUE(seen.seen);
        EXPECT_EQ(seen.parent, expected);
        EXPECT_EQ(seen.onTop, c.onTop);
    }
}

TEST(QtPrompts, BoxesOpenCentredOverTheirWindowWithTheSystemsReasonInChinese) {
    QWidget owner;
    owner.setGeometry(300, 200, 500, 360);
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    QtPrompts prompts(&owner);
    SeenBox seen;
    answerNextBox(seen, Qt::Key_Return);
    // The reason is whatever strerror gives for EEXIST; the box must show it as the Chinese text
    // checked below.
    prompts.message(QStringLiteral("错误"),
                    QStringLiteral("无法复制 /tmp/a 到 /tmp/b\n") +
                        QString::fromLocal8Bit(std::strerror(EEXIST)),
                    MessageIcon::Critical, MessageButtons::Ok);
    ASSERT_TRUE(seen.seen);
    // Within 4 pixels, x and y distances added, of the owner's frame centre.
    EXPECT_LE((seen.centre - owner.frameGeometry().center()).manhattanLength(), 4)
        << seen.centre.x() << "," << seen.centre.y();
    EXPECT_EQ(seen.text, QStringLiteral("无法复制 /tmp/a 到 /tmp/b\n文件已存在"));
}

TEST(QtPrompts, ButtonsEnterAndEscape) {
    const struct {
        const char* name;
        MessageButtons buttons;
        std::optional<MessageAnswer> preferred; // question() with this default, else message()
        Qt::Key key;
        MessageAnswer answer;
        QString defaultCaption;
    } cases[] = {
        {"yes/no: Enter is yes", MessageButtons::YesNo, std::nullopt, Qt::Key_Return, MessageAnswer::Yes,
         "是(&Y)"},
        {"yes/no: Esc is no", MessageButtons::YesNo, std::nullopt, Qt::Key_Escape, MessageAnswer::No,
         "是(&Y)"},
        {"replace question: Enter is no", MessageButtons::YesNo, MessageAnswer::No, Qt::Key_Return,
         MessageAnswer::No, "否(&N)"},
        {"abort/retry/ignore: Enter aborts", MessageButtons::AbortRetryIgnore, std::nullopt, Qt::Key_Return,
         MessageAnswer::Abort, "终止(&A)"},
        {"ok/cancel: Esc cancels", MessageButtons::OkCancel, std::nullopt, Qt::Key_Escape,
         MessageAnswer::Cancel, "确定"},
        {"retry/cancel: Enter retries", MessageButtons::RetryCancel, std::nullopt, Qt::Key_Return,
         MessageAnswer::Retry, "重试(&R)"},
    };
    // The timer answers with the row's key. The default caption, mnemonic marker included, shows
    // which button Enter picks.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QtPrompts prompts;
        SeenBox seen;
        answerNextBox(seen, c.key);
        // A preferred answer needs question(); message() uses the buttons' own default.
        const MessageAnswer answer =
            c.preferred
                ? prompts.question(QStringLiteral("t"), QStringLiteral("x"), MessageIcon::Question, c.buttons,
                                   *c.preferred)
                : prompts.message(QStringLiteral("t"), QStringLiteral("x"), MessageIcon::Question, c.buttons);
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(seen.defaultCaption, c.defaultCaption);
    }
}

// A progress box that closes itself while a message it asked is still open takes the
// message with it; the question then counts as answered with Esc, and nothing crashes.
// A question listing a thousand files: the box stays on the screen with its buttons, and
// the text scrolls; a short question keeps the plain box.
TEST(QtPrompts, LongQuestionsScrollAndKeepTheButtonsOnTheScreen) {
    QWidget owner;
    owner.resize(400, 300);
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    QtPrompts prompts(&owner);
    QString many = QStringLiteral("确定要撤销以下的操作吗?\n\n");
    for (int i = 0; i < 1000; ++i)
        many += QStringLiteral("文件%1.txt -> 新文件%1.txt\n").arg(i);
    // One long text, which must scroll, and one short one, which must not. Both are answered with
    // Escape.
    for (const auto& [text, scrolls] : {std::pair{many, true}, std::pair{QStringLiteral("完成"), false}}) {
        QRect box, screen;
        QList<QRect> buttons;
        bool scrolled = false, shown = false;
        auto* poll = new QTimer;
        QObject::connect(poll, &QTimer::timeout, poll, [&, poll] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* found = qobject_cast<QMessageBox*>(w);
                if (!found || !found->isVisible())
                    continue;
                shown = true;
                box = found->frameGeometry();
                // The screen's available area, without panels, is what the box must fit into.
                screen = found->screen()->availableGeometry();
                for (QAbstractButton* b : found->buttons())
                    buttons.append(QRect(b->mapToGlobal(QPoint(0, 0)), b->size()));
                if (auto* pane = found->findChild<QScrollArea*>())
                    scrolled = pane->verticalScrollBar()->maximum() > 0;
                QTest::keyClick(found, Qt::Key_Escape);
                poll->deleteLater();
                return;
            }
        });
        poll->start(10);
        EXPECT_EQ(
            prompts.message(QStringLiteral("撤销"), text, MessageIcon::Question, MessageButtons::OkCancel),
            MessageAnswer::Cancel);
        ASSERT_TRUE(shown);
        EXPECT_EQ(scrolled, scrolls);
        // The frame must fit in the available height, with each button inside both the frame and
        // the screen.
        EXPECT_LE(box.height(), screen.height());
        EXPECT_EQ(buttons.size(), 2);
        for (const QRect& button : std::as_const(buttons)) {
            EXPECT_TRUE(box.contains(button)) << button.y() << " in " << box.y() << "+" << box.height();
            EXPECT_TRUE(screen.contains(button)) << button.y();
        }
    }
}

// The tool window is active when the box opens, so the box belongs to it. When the window closes
// and is deleted after 100 ms, the box goes with it, and the call returns No, the answer Escape
// gives on yes/no.
TEST(QtPrompts, AskingWindowThatClosesTakesItsDialogAlong) {
    QWidget owner;
    owner.show();
    auto* box = new QWidget(&owner, Qt::Tool);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->show();
    box->activateWindow();
    ASSERT_TRUE(becomesActive(box));
    // box is the context object, so the timer is dropped if the window is deleted first.
    QTimer::singleShot(100, box, &QWidget::close);

    QtPrompts prompts(&owner);
    EXPECT_EQ(prompts.message(QStringLiteral("删除"), QStringLiteral("x"), MessageIcon::Warning,
                              MessageButtons::YesNo),
              MessageAnswer::No);
}

TEST(QtPrompts, InputBoxHidesPasswordsAndReturnsWhatWasTyped) {
    QtPrompts prompts;
    for (bool hide : {false, true}) {
        QLineEdit::EchoMode shownMode = QLineEdit::Normal;
        // Fires 50 ms after being armed, inside the input box's modal loop, and reads the echo
        // mode before typing and accepting.
        QTimer::singleShot(50, [&shownMode] {
            auto* input = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
            ASSERT_TRUE(input);
            shownMode = input->textEchoMode();
            input->setTextValue(QStringLiteral("abc"));
            input->accept();
        });
        EXPECT_EQ(prompts.input(QStringLiteral("密码"), QStringLiteral("请输入密码"), QString(), hide),
                  std::optional<QString>(QStringLiteral("abc")));
        // Password echo hides the typed text only when hide is true.
        EXPECT_EQ(shownMode, hide ? QLineEdit::Password : QLineEdit::Normal);
    }
}

// A local path becomes a file URL, so '#' and the space stay part of the file name. Texts with a
// scheme pass through unchanged.
TEST(QtShell, DocumentUrls) {
    const struct {
        QString given;
        QUrl url;
    } cases[] = {
        {QStringLiteral("/tmp/a b#1.txt"), QUrl::fromLocalFile(QStringLiteral("/tmp/a b#1.txt"))},
        {QStringLiteral("https://pathwick.org/blog/"), QUrl(QStringLiteral("https://pathwick.org/blog/"))},
        {QStringLiteral("mailto:someone@example.org"), QUrl(QStringLiteral("mailto:someone@example.org"))},
    };
    for (const auto& c : cases)
        EXPECT_EQ(documentUrl(c.given), c.url) << c.given.toStdString();
}

} // namespace

namespace {

// Notes the folder the next file dialog opens in, then cancels it.
void cancelNextFileDialog(QString& openedIn) {
    // Polls like answerNextBox, but for a file dialog: it notes the folder shown and rejects the
    // dialog, which reads as a cancel.
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, &openedIn] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            if (!dialog || !dialog->isVisible())
                continue;
            openedIn = dialog->directory().absolutePath();
            dialog->reject();
            poll->deleteLater();
            return;
        }
    });
    poll->start(10);
}

// File dialogs and folder choosers open at the program's open folder when the caller names no
// folder, not at the process's working folder.
TEST(QtPrompts, FileDialogsOpenAtTheOpenFolder) {
    QTemporaryDir open;
    QTemporaryDir other;
    QtPrompts prompts;
    // The start folder is given as a function rather than a fixed path.
    prompts.setStartFolder([&open] { return open.path(); });
    struct Case {
        const char* name;
        std::function<void()> ask;
        QString expected;
    };
    // Three calls name no folder and must open at the start folder. The last names one in the
    // third field and must open there.
    const Case cases[] = {
        {"folder chooser", [&] { prompts.chooseFolder(QStringLiteral("选择文件夹")); }, open.path()},
        {"open, no path",
         [&] {
             prompts.openFileName({QStringLiteral("打开"), QString(), QString(), QString()});
         },
         open.path()},
        {"save, bare name",
         [&] {
             // A bare file name carries no folder, so it too opens at the start folder.
             prompts.saveFileName({QStringLiteral("保存"), QString(), QStringLiteral("Info.txt"), QString()});
         },
         open.path()},
        {"open, the caller's own folder",
         [&] {
             prompts.openFileName({QStringLiteral("打开"), QString(), other.path(), QString()});
         },
         other.path()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString openedIn;
        cancelNextFileDialog(openedIn);
        c.ask();
        // Canonical paths, so a symbolic link in the temporary folder's path does not make one
        // folder look like two.
        EXPECT_EQ(QDir(openedIn).canonicalPath(), QDir(c.expected).canonicalPath());
    }
}

// Runs check on the next visible window of type W, then closes it with Esc.
template <typename W> void onNextWindow(std::function<void(W*)> check) {
    // check is copied into the lambda, so it outlives the caller's std::function. The timer is
    // queued for deletion before check runs, and an ASSERT failing inside check leaves only check,
    // so the window is still closed with Esc.
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, check] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* window = qobject_cast<W*>(w);
            if (!window || !window->isVisible())
                continue;
            poll->deleteLater();
            check(window);
            QTest::keyClick(window, Qt::Key_Escape);
            return;
        }
    });
    poll->start(10);
}

// The folder chooser of the copy and move commands: its type column in Chinese in any
// locale, its date and type columns and its side bar wide enough for their texts.
TEST(QtPrompts, TheFolderChooserSaysTypesInChineseAndShowsWholeDates) {
    QTemporaryDir open;
    QDir(open.path()).mkpath(QStringLiteral("子文件夹"));
    QtPrompts prompts;
    prompts.setStartFolder([&open] { return open.path(); });
    // The locale is set to C and restored afterwards, since setDefault holds for the whole process
    // and later tests would see it.
    const QLocale before;
    QLocale::setDefault(QLocale::c());
    bool checked = false;
    // checked proves the dialog came up and was inspected at all.
    onNextWindow<QFileDialog>([&](QFileDialog* dialog) {
        checked = true;
        auto* model = dialog->findChild<QFileSystemModel*>();
        // Found by the object names QFileDialog gives its widgets; the ASSERTs below stop the
        // check if either is missing.
        auto* details = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
        ASSERT_NE(model, nullptr);
        ASSERT_NE(details, nullptr);
        const QModelIndex folder = model->index(open.filePath(QStringLiteral("子文件夹")));
        ASSERT_TRUE(folder.isValid());
        // In QFileSystemModel, column 2 is the type and column 3 the modified date.
        PW_TRY_EXPECT_EQ(model->index(folder.row(), 2, folder.parent()).data().toString(),
                         QStringLiteral("文件夹"));
        const QString date = model->index(folder.row(), 3, folder.parent()).data().toString();
        // The date column must be at least the date's text width plus a margin, so no date is cut.
        EXPECT_GE(details->header()->sectionSize(3), details->fontMetrics().horizontalAdvance(date) + 8)
            << date.toStdString();
        auto* sidebar = dialog->findChild<QListView*>(QStringLiteral("sidebar"));
        ASSERT_NE(sidebar, nullptr);
        // The side bar's visible width must hold its widest entry.
        EXPECT_GE(sidebar->viewport()->width(), sidebar->sizeHintForColumn(0));
    });
    prompts.chooseFolder(QStringLiteral("选择文件夹"));
    QLocale::setDefault(before);
    EXPECT_TRUE(checked);
}

// A screen reader says what a box's picture means.
TEST(QtPrompts, MessagePicturesAreNamed) {
    QtPrompts prompts;
    const std::pair<MessageIcon, const char*> cases[] = {
        {MessageIcon::Critical, "错误"}, {MessageIcon::Warning, "警告"}, {MessageIcon::Information, "提示"}};
    for (const auto& [icon, name] : cases) {
        QString said;
        onNextWindow<QMessageBox>([&said](QMessageBox* box) {
            // qt_msgboxex_icon_label is the object name QMessageBox gives its icon label. If it is
            // not found, said stays empty and the check fails.
            if (auto* picture = box->findChild<QLabel*>(QStringLiteral("qt_msgboxex_icon_label")))
                said = picture->accessibleName();
        });
        prompts.message(QStringLiteral("标题"), QStringLiteral("内容"), icon, MessageButtons::Ok);
        EXPECT_EQ(said, QString::fromUtf8(name));
    }
}

} // namespace

// A title longer than the box's text is not cut to "还… 置": the box is as wide as its title
// in a bold font, with room for the frame's buttons.
TEST(QtPrompts, BoxesAreWideEnoughForTheirTitles) {
    // Short texts like "好" leave the box's width to the title alone.
    QtPrompts prompts;
    for (const QString& title :
         {QStringLiteral("还原默认设置"), QStringLiteral("Pathwick"), QStringLiteral("没有文件"),
          QStringLiteral("批量重命名 - 撤销上次的重命名操作")}) {
        SeenBox seen;
        answerNextBox(seen, Qt::Key_Escape);
        prompts.message(title, QStringLiteral("好"), MessageIcon::Warning, MessageButtons::Ok);
        ASSERT_TRUE(seen.seen) << title.toStdString();
        QFont bold = QApplication::font();
        bold.setBold(true);
        const int titleBar = QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight);
        // Required width: the title's advance in the bold application font plus three title-bar
        // heights.
        EXPECT_GE(seen.width, QFontMetrics(bold).horizontalAdvance(title) + 3 * titleBar)
            << title.toStdString();
    }
}

namespace {

// The message box on the screen, once it is there.
QMessageBox* waitForBox() {
    // Returns the last visible box found, or null if none comes up before qWaitFor's timeout;
    // callers ASSERT on null.
    QMessageBox* found = nullptr;
    (void)QTest::qWaitFor([&found] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
                found = box;
        return found != nullptr;
    });
    return found;
}

} // namespace

// A question with choices of its own: the buttons in order, Enter the first, Esc the one
// named for it, and the check box's state comes back with the answer.
TEST(QtPrompts, ChoicesOfTheirOwnWithACheckBox) {
    ChoiceRequest request;
    request.title = QStringLiteral("粘贴");
    request.text = QStringLiteral("文件重名,覆盖吗?");
    request.choices = {QStringLiteral("确定"), QStringLiteral("跳过"), QStringLiteral("自动改名"),
                       QStringLiteral("取消")};
    // Index 3, "取消", is the choice Esc gives.
    request.escapeChoice = 3;
    request.checkBox = QStringLiteral("以后的重名文件都这样处理");
    const struct {
        const char* name;
        std::function<void(QMessageBox*)> act;
        int choice;
        bool checked;
    } cases[] = {
        {"Enter", [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Return); }, 0, false},
        {"Esc", [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); }, 3, false},
        {"跳过 for all",
         [](QMessageBox* box) {
             box->checkBox()->setChecked(true);
             // The choice buttons are found by object name; cmdChoice1 is the second choice.
             box->findChild<QPushButton*>(QStringLiteral("cmdChoice1"))->click();
         },
         1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QtPrompts prompts;
        QStringList captions;
        QString check;
        // A zero-delay timer runs inside choose()'s modal loop, where waitForBox waits until the
        // box is on the screen.
        QTimer::singleShot(0, [&] {
            QMessageBox* box = waitForBox();
            ASSERT_NE(box, nullptr);
            for (QAbstractButton* b : box->buttons())
                captions << b->text();
            check = box->checkBox() ? box->checkBox()->text() : QString();
            c.act(box);
        });
        const ChoiceAnswer answer = prompts.choose(request);
        EXPECT_EQ(answer.choice, c.choice);
        EXPECT_EQ(answer.checked, c.checked);
        EXPECT_EQ(check, request.checkBox);
        // Both lists are sorted, so every choice must appear as a button and no other button may
        // appear.
        std::sort(captions.begin(), captions.end());
        QStringList expected = request.choices;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(captions, expected);
    }
}

// A name of ten megabytes in a box: the box comes up at once, showing the name's ends.
TEST(QtPrompts, AHugeNameDoesNotHoldTheBox) {
    const QString huge = QStringLiteral("http://") + QString(10 * 1024 * 1024, QLatin1Char('a'));
    QtPrompts prompts;
    QElapsedTimer clock;
    // -1 means the box was never seen.
    qint64 shownAfter = -1;
    qsizetype shownLength = 0;
    QTimer::singleShot(0, [&] {
        QMessageBox* box = waitForBox();
        ASSERT_NE(box, nullptr);
        shownAfter = clock.elapsed();
        shownLength = box->text().size();
        QTest::keyClick(box, Qt::Key_Return);
    });
    // Started after the timer is armed but before the call; the zero-delay timer fires only once
    // message() runs its loop.
    clock.start();
    prompts.message(QStringLiteral("粘贴"),
                    QStringLiteral("以下项目不是这台电脑上存在的文件,没有粘贴:\n") + huge,
                    MessageIcon::Warning, MessageButtons::Ok);
    EXPECT_GE(shownAfter, 0);
    EXPECT_LT(shownAfter, 3000);
    // Fewer than 400 characters in the box: the name's middle was cut away.
    EXPECT_LT(shownLength, 400);
}

// A question withdrawn while it is open goes off the screen by itself.
TEST(QtPrompts, AWithdrawnQuestionClosesItself) {
    QtPrompts prompts;
    // Withdrawn 50 ms after the box is seen, while the box is still open.
    Withdrawal settled;
    bool seen = false;
    QTimer::singleShot(0, [&] {
        seen = waitForBox() != nullptr;
        QTimer::singleShot(50, [&settled] { settled.withdraw(); });
    });
    const MessageAnswer answer = prompts.withdrawableMessage(
        QStringLiteral("退出软件"), QStringLiteral("有操作正在进行,要取消并退出吗?"), MessageIcon::Question,
        MessageButtons::YesNo, settled);
    EXPECT_TRUE(seen);
    EXPECT_TRUE(settled.isWithdrawn());
    // No is what a withdrawn yes/no question returns.
    EXPECT_EQ(answer, MessageAnswer::No);
    // No message box may stay visible afterwards.
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<QMessageBox*>(w) && w->isVisible());
}
