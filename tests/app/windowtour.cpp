// Every window the menus open, as a keyboard user opens them: each menu item that opens a
// window is triggered, every window that shows (message boxes and file dialogs included) is
// photographed with its frame, checked, and closed with Esc.
//   pw_window_tour OUT_FOLDER [dark]   (under X and a window manager; QT_SCALE_FACTOR picks the scale)
// Fails (exit 1, one line per fault) when a window is larger than the screen or reaches off it,
// a visible control's text is cut or elided, a control is squeezed below its height, the
// toolbar hides a button in its overflow, a widget paints a light background under a dark
// palette, Esc leaves a window open, a window is neither a frame nor a dialog to screen readers,
// or a focusable control has no name of its own (or its value for a name). Writes OUT_FOLDER/NN-NAME.png
// and a contact sheet OUT_FOLDER/sheet.png.
#include "app/apphost.h"
#include "browser/ui/mainwindow.h"
#include "common/ui/qtprompts.h"
#include "common/ui/qttranslations.h"
#include "core/appsession.h"
#include "support/accessiblenames.h"
#include "support/darkpalette.h"
#include "support/recordingshell.h"
#include "support/squeezedcontrols.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWindow>

#include <cstdio>
#include <functional>

using namespace pw;

namespace {

// Items whose window belongs to another program or the desktop (started through the shell),
// or that end the program.
const QStringList kNotOurWindows = {
    QStringLiteral("mnuFileOpenFolderByWindows"),
    QStringLiteral("mnuFileOpenNotePad"),
    QStringLiteral("mnuFileOpenFromWindows"),
    QStringLiteral("mnuFolderOpenByWindows"),
    QStringLiteral("mnuFolderOpenFromWindows"),
    QStringLiteral("mnuToolsSlidora"),
    QStringLiteral("mnuToolsAscii"),
    QStringLiteral("mnuToolsTraymate"),
    QStringLiteral("mnuHelpGoToBlog"),
    QStringLiteral("mnuMailToMe"),
    QStringLiteral("mnuFileChkVirus"),
};

struct Shot {
    QString file;
    QString caption;
};

class Tour {
public:
    Tour(QString out, bool dark) : m_out(std::move(out)), m_dark(dark) { m_clock.start(); }

    QStringList faults;
    QList<Shot> shots;

    // Photographs and checks a window, then closes it with Esc.
    void visit(QWidget* window, const QString& label, bool escape = true) {
        m_visiting << window;
        window->raise();
        window->activateWindow();
        (void)QTest::qWaitForWindowExposed(window, 3000);
        // A window that goes again before it shows (one that hands over to another) is not one.
        if (!QTest::qWaitFor([&] { return window->isVisible() && !window->frameGeometry().isEmpty(); },
                             2000)) {
            m_visiting.removeAll(window);
            m_skipped << window;
            return;
        }
        if (!(window->windowFlags() & Qt::FramelessWindowHint))
            (void)QTest::qWaitFor(
                [&] { return window->windowHandle() && window->windowHandle()->frameMargins().top() > 0; },
                2000);
        QTest::qWait(120); // the first paints inside the frame
        const QString name = window->objectName().isEmpty()
                                 ? QString::fromLatin1(window->metaObject()->className())
                                 : window->objectName();
        shoot(window, label + QLatin1Char(' ') + name);
        check(window, label + QStringLiteral(" (") + name + QStringLiteral(", ") + window->windowTitle() +
                          QLatin1Char(')'));
        if (escape) {
            QPointer<QWidget> guarded(window);
            QTest::keyClick(QApplication::focusWidget() && QApplication::focusWidget()->window() == window
                                ? QApplication::focusWidget()
                                : window,
                            Qt::Key_Escape);
            if (!QTest::qWaitFor([&] { return !guarded || !guarded->isVisible(); }, 2000)) {
                faults << QStringLiteral("%1: Esc leaves it open").arg(label);
                if (guarded)
                    guarded->close();
            }
        }
        m_visiting.removeAll(window);
    }

    // Triggers an action and visits every window that shows until it has returned and the
    // windows it opened are closed.
    void open(QAction* action, const QSet<QWidget*>& before) {
        const QString label =
            action->objectName() + QLatin1Char(' ') + action->text().remove(QLatin1Char('&'));
        bool returned = false;
        QTimer watcher;
        watcher.setInterval(50);
        QObject::connect(&watcher, &QTimer::timeout, [&] {
            // A command that shows a menu (the folder lists) shows no window: the menu goes.
            if (QWidget* popup = QApplication::activePopupWidget(); popup && !before.contains(popup)) {
                popup->close();
                return;
            }
            for (QWidget* top : QApplication::topLevelWidgets()) {
                if (!top->isVisible() || before.contains(top) || m_visiting.contains(top) ||
                    m_skipped.contains(top) || qobject_cast<QMenu*>(top) ||
                    top->windowType() == Qt::ToolTip || top->windowType() == Qt::Popup)
                    continue;
                // Inner windows first: the newest modal box is the one that takes the keys.
                QWidget* modal = QApplication::activeModalWidget();
                if (modal && modal != top && modal->isVisible() && !m_visiting.contains(modal) &&
                    !before.contains(modal) && !m_skipped.contains(modal))
                    top = modal;
                watcher.stop();
                visit(top, label);
                watcher.start();
                return;
            }
        });
        watcher.start();
        // A window that never shows whole keeps its command waiting: after 20 s it is closed
        // and said, so the run goes on.
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [&] {
            faults << QStringLiteral("%1: still waiting after 20 s").arg(label);
            for (int i = 0; i < 5 && QApplication::activeModalWidget(); ++i)
                QApplication::activeModalWidget()->close();
        });
        watchdog.start(20000);
        QElapsedTimer since;
        QTimer::singleShot(0, action, [&] {
            action->trigger();
            returned = true;
            since.start();
        });
        const auto nothingNew = [&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top->isVisible() && !before.contains(top) && !qobject_cast<QMenu*>(top) &&
                    top->windowType() != Qt::ToolTip && top->windowType() != Qt::Popup)
                    return false;
            return true;
        };
        // A window shown a moment after the command returns belongs to it too.
        if (!QTest::qWaitFor([&] { return returned && since.elapsed() > 150 && nothingNew(); }, 20000))
            faults << QStringLiteral("%1: still open after 20 s").arg(label);
    }

    void shoot(QWidget* window, const QString& caption) {
        const QRect frame = window->frameGeometry();
        QScreen* screen = window->screen();
        const QPixmap shot =
            screen->grabWindow(0, frame.x() - screen->geometry().x(), frame.y() - screen->geometry().y(),
                               frame.width(), frame.height());
        const QString file = m_out + QStringLiteral("/%1.png").arg(shots.size(), 2, 10, QLatin1Char('0'));
        shot.save(file);
        shots << Shot{file, caption};
        std::printf("%s: %s (%lld ms)\n", qPrintable(QFileInfo(file).fileName()), qPrintable(caption),
                    m_clock.restart());
    }

    void check(QWidget* window, const QString& where) {
        const QRect available = window->screen()->availableGeometry();
        if (!available.contains(window->frameGeometry()))
            faults << QStringLiteral("%1: frame %2,%3 %4x%5 not within the screen's %6x%7")
                          .arg(where)
                          .arg(window->frameGeometry().x())
                          .arg(window->frameGeometry().y())
                          .arg(window->frameGeometry().width())
                          .arg(window->frameGeometry().height())
                          .arg(available.width())
                          .arg(available.height());
        for (const QString& squeezed : pw::testing::squeezedControls(window))
            faults << where + QStringLiteral(": squeezed ") + squeezed;
        for (const QString& cut : cutTexts(window))
            faults << where + QStringLiteral(": cut ") + cut;
        if (m_dark)
            for (const QString& light : lightPatches(window))
                faults << where + QStringLiteral(": light under a dark palette: ") + light;
        if (QAccessible::isActive()) {
            for (const QString& unnamed : pw::testing::unnamedControls(window))
                faults << where + QStringLiteral(": no name of its own: ") + unnamed;
            for (const QString& valued : namedByValue(window))
                faults << where + QStringLiteral(": named by its value: ") + valued;
            QAccessibleInterface* self = QAccessible::queryAccessibleInterface(window);
            // A message box is an alert, the kind of dialog screen readers read out whole.
            if (!self || (self->role() != QAccessible::Dialog && self->role() != QAccessible::Window &&
                          self->role() != QAccessible::AlertMessage))
                faults << where + QStringLiteral(": is not a frame or a dialog to screen readers");
        }
    }

    void sheet() const {
        if (shots.isEmpty())
            return;
        constexpr int cell = 420, caption = 34, columns = 5;
        const int rows = int((shots.size() + columns - 1) / columns);
        QImage sheet(columns * cell, rows * (cell + caption), QImage::Format_RGB32);
        sheet.fill(QColor(0x80, 0x80, 0x80));
        QPainter painter(&sheet);
        QFont font = painter.font();
        font.setPixelSize(12);
        painter.setFont(font);
        for (int i = 0; i < shots.size(); ++i) {
            const QRect box((i % columns) * cell, (i / columns) * (cell + caption), cell, cell + caption);
            const QImage shot(shots[i].file);
            const QImage fitted =
                shot.scaled(cell - 8, cell - 8, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            painter.drawImage(box.topLeft() + QPoint(4 + (cell - 8 - fitted.width()) / 2, 4), fitted);
            painter.setPen(Qt::black);
            painter.drawText(box.adjusted(4, cell, -4, 0), Qt::AlignLeft | Qt::TextWordWrap,
                             QFileInfo(shots[i].file).baseName() + QLatin1Char(' ') + shots[i].caption);
        }
        painter.end();
        sheet.save(m_out + QStringLiteral("/sheet.png"));
        std::printf("contact sheet: %s\n", qPrintable(m_out + QStringLiteral("/sheet.png")));
    }

private:
    // Controls showing less than their text: a caption wider than the room the button's style
    // leaves for it, a label or a box narrower than its text, a form that scrolls sideways, a
    // button in the toolbar's overflow, a control reaching outside the widget it sits in.
    static QStringList cutTexts(QWidget* window) {
        QStringList cut;
        for (QWidget* widget : window->findChildren<QWidget*>()) {
            if (!widget->isVisible() || widget->window() != window)
                continue;
            const QString name = QStringLiteral("%1 (%2)").arg(
                widget->objectName(), QString::fromLatin1(widget->metaObject()->className()));
            if (widget->objectName() == QLatin1String("qt_toolbar_ext_button")) {
                cut << QStringLiteral("the toolbar hides buttons in its overflow");
                continue;
            }
            if (auto* area = qobject_cast<QScrollArea*>(widget);
                area && area->horizontalScrollBar()->isVisible()) {
                cut << name + QStringLiteral(" scrolls sideways");
                continue;
            }
            if (auto* editor = qobject_cast<QPlainTextEdit*>(widget)) {
                // Room for a few lines wherever the editor may grow that tall: one line is a
                // box, not an editor.
                const int lines = editor->viewport()->height() / editor->fontMetrics().lineSpacing();
                if (lines < 3 && editor->maximumHeight() > editor->fontMetrics().lineSpacing() * 4)
                    cut << name + QStringLiteral(" shows %1 lines").arg(lines);
                continue;
            }
            const QFontMetrics metrics(widget->font());
            QString text;
            int room = 0, needed = 0;
            if (auto* button = qobject_cast<QPushButton*>(widget); button && !button->text().isEmpty()) {
                QStyleOptionButton option;
                option.initFrom(button);
                option.text = button->text();
                option.icon = button->icon();
                option.iconSize = button->iconSize();
                if (button->menu())
                    option.features |= QStyleOptionButton::HasMenu;
                text = QString(button->text()).remove(QLatin1Char('&'));
                room =
                    button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button).width();
                needed = metrics.horizontalAdvance(text) +
                         (button->icon().isNull() ? 0 : button->iconSize().width() + 4);
                if (button->menu())
                    needed += button->style()->pixelMetric(QStyle::PM_MenuButtonIndicator, &option, button);
            } else if (auto* check = qobject_cast<QAbstractButton*>(widget);
                       check && (qobject_cast<QCheckBox*>(widget) || qobject_cast<QRadioButton*>(widget)) &&
                       !check->text().isEmpty()) {
                QStyleOptionButton option;
                option.initFrom(check);
                option.text = check->text();
                text = QString(check->text()).remove(QLatin1Char('&'));
                room = check->style()
                           ->subElementRect(qobject_cast<QCheckBox*>(widget) ? QStyle::SE_CheckBoxContents
                                                                             : QStyle::SE_RadioButtonContents,
                                            &option, check)
                           .width();
                needed = metrics.horizontalAdvance(text);
            } else if (auto* label = qobject_cast<QLabel*>(widget);
                       label && !label->wordWrap() && label->pixmap().isNull() && !label->text().isEmpty() &&
                       label->textFormat() != Qt::RichText && !Qt::mightBeRichText(label->text()) &&
                       label->sizePolicy().horizontalPolicy() != QSizePolicy::Ignored) {
                text = label->text();
                room = label->contentsRect().width() - 2 * label->margin();
                for (const QString& line : text.split(QLatin1Char('\n')))
                    needed =
                        std::max(needed, metrics.horizontalAdvance(QString(line).remove(QLatin1Char('&'))));
            } else if (auto* edit = qobject_cast<QLineEdit*>(widget);
                       edit && !edit->text().isEmpty() && edit->echoMode() == QLineEdit::Normal) {
                if (const QString fault = lineEditCut(edit); !fault.isEmpty())
                    cut << name + QLatin1Char(' ') + fault;
                continue;
            }
            if (!text.isEmpty() && room < needed)
                cut << name + QStringLiteral(" \"%1\" shows %2 of %3").arg(text).arg(room).arg(needed);
            // Cut by the widget it sits in (a scroll area's page may be larger than its view).
            QWidget* parent = widget->parentWidget();
            if (parent && parent != window && !qobject_cast<QAbstractScrollArea*>(parent->parentWidget()) &&
                (qobject_cast<QAbstractButton*>(widget) || qobject_cast<QLabel*>(widget)) &&
                !parent->rect().contains(widget->geometry()))
                cut << name + QStringLiteral(" reaches outside %1").arg(parent->objectName());
        }
        return cut;
    }

    // A box showing less than its text: without the focus it must show the text's start, a
    // path's root included (a box that elides says what it shows, and that must fit and keep
    // both ends); with the focus the cursor's end shows, as typing needs.
    static QString lineEditCut(QLineEdit* edit) {
        QStyleOptionFrame option;
        option.initFrom(edit);
        option.lineWidth =
            edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
        const QString text = edit->text();
        const QMargins margins = edit->textMargins();
        // Less the line edit's own margin of two pixels each side.
        const QRect contents = edit->style()
                                   ->subElementRect(QStyle::SE_LineEditContents, &option, edit)
                                   .adjusted(margins.left() + 2, 0, -margins.right() - 2, 0);
        const QFontMetrics metrics(edit->font());
        const int needed = metrics.horizontalAdvance(text);
        if (needed <= contents.width() || edit->hasFocus())
            return {};
        if (const QVariant shown = edit->property("shownText"); shown.isValid()) {
            const QString shownText = shown.toString();
            if (metrics.horizontalAdvance(shownText) <= contents.width() && !shownText.isEmpty() &&
                text.startsWith(shownText.front()) && text.endsWith(shownText.back()))
                return {};
            return QStringLiteral("\"%1\" shows \"%2\"").arg(text, shownText);
        }
        // Where the text's first character is drawn: the cursor's place less the text before it.
        const int cursorX = edit->inputMethodQuery(Qt::ImCursorRectangle).toRect().x() + 5;
        const int firstX = cursorX - metrics.horizontalAdvance(text.left(edit->cursorPosition()));
        if (firstX < contents.left() - 2)
            return QStringLiteral("\"%1\" is cut at its start (shows %2 of %3)")
                .arg(text)
                .arg(contents.width())
                .arg(needed);
        // A box of a drop-down list and a path keep their start in sight; other texts show whole.
        if (!qobject_cast<QComboBox*>(edit->parentWidget()) && !text.startsWith(QLatin1Char('/')))
            return QStringLiteral("\"%1\" shows %2 of %3").arg(text).arg(contents.width()).arg(needed);
        return {};
    }

    // Widgets whose own paint is mostly near-white although the palette is dark.
    static QStringList lightPatches(QWidget* window) {
        QStringList light;
        for (QWidget* widget : window->findChildren<QWidget*>()) {
            if (!widget->isVisible() || widget->window() != window || widget->width() < 24 ||
                widget->height() < 24)
                continue;
            if (auto* label = qobject_cast<QLabel*>(widget); label && !label->pixmap().isNull())
                continue;
            // Only widgets whose own area shows: no child covers most of it.
            bool covered = false;
            for (QWidget* child : widget->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                if (child->isVisible() &&
                    child->width() * child->height() * 2 > widget->width() * widget->height())
                    covered = true;
            if (covered)
                continue;
            const QImage image = widget->grab().toImage();
            qint64 bright = 0, all = 0;
            for (int y = 0; y < image.height(); y += 2)
                for (int x = 0; x < image.width(); x += 2, ++all)
                    if (qGray(image.pixel(x, y)) > 215)
                        ++bright;
            if (all && bright * 2 > all)
                light << QStringLiteral("%1 (%2)").arg(
                    widget->objectName(), QString::fromLatin1(widget->metaObject()->className()));
        }
        return light;
    }

    // Boxes a screen reader would read as their content: the name is the text typed in them.
    static QStringList namedByValue(QWidget* window) {
        QStringList valued;
        for (QWidget* widget : window->findChildren<QWidget*>()) {
            if (widget->window() != window || widget->focusPolicy() == Qt::NoFocus)
                continue;
            QAccessibleInterface* control = QAccessible::queryAccessibleInterface(widget);
            if (!control ||
                (control->role() != QAccessible::EditableText && control->role() != QAccessible::ComboBox))
                continue;
            // A box with a label beside it is said by the label, whatever its own name.
            const QString value = control->text(QAccessible::Value);
            const QString name = control->text(QAccessible::Name);
            if (!value.isEmpty() && name == value && control->relations(QAccessible::Label).isEmpty())
                valued << QStringLiteral("%1 \"%2\"").arg(widget->objectName(), name);
        }
        return valued;
    }

    QString m_out;
    bool m_dark;
    QElapsedTimer m_clock;
    QList<QWidget*> m_visiting;
    QSet<QWidget*> m_skipped;
};

// Over the accessibility bus, as a screen reader hears it: selecting in the file list sends
// the list's "selection changed".
QStringList screenReaderHearsTheListsSelection(browser::MainWindow& window) {
    QProcess listener;
    // By its own first line: the system's Python, which has the accessibility bindings.
    listener.start(QStringLiteral(PW_TESTS_SOURCE_DIR "/support/atspi_events.py"),
                   {QString::number(QCoreApplication::applicationPid()),
                    QStringLiteral("object:selection-changed"), QStringLiteral("8")});
    QString heard;
    const auto read = [&] { heard += QString::fromUtf8(listener.readAllStandardOutput()); };
    if (!QTest::qWaitFor(
            [&] {
                read();
                return heard.contains(QStringLiteral("listening"));
            },
            8000))
        return {QStringLiteral("the bus listener did not start: ") +
                QString::fromUtf8(listener.readAllStandardError())};
    window.activateWindow();
    window.findChild<QWidget*>(QStringLiteral("FileFile"))->setFocus();
    window.command(QStringLiteral("mnuSelectNoItem"))->trigger();
    window.command(QStringLiteral("mnuSelectAllItem"))->trigger();
    const bool said = QTest::qWaitFor(
        [&] {
            read();
            return heard.contains(QStringLiteral("object:selection-changed\tlist\t文件列表"));
        },
        5000);
    listener.kill();
    listener.waitForFinished();
    return said ? QStringList()
                : QStringList{QStringLiteral("the file list's selection change is not heard on the bus: ") +
                              heard};
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    common::installQtTranslations(app);
    if (argc < 2)
        return 2;
    const QString out = QString::fromLocal8Bit(argv[1]);
    const bool dark = argc > 2 && qstrcmp(argv[2], "dark") == 0;
    if (dark) {
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        QApplication::setPalette(pw::testing::darkPalette());
    }
    QDir(out).removeRecursively();
    QDir().mkpath(out);
    QTemporaryDir dir;
    for (const char* folder : {"inst/Config", "inst/Log", "inst/Temp", "files/子文件夹"})
        QDir(dir.path()).mkpath(QString::fromUtf8(folder));
    const QString files = dir.filePath(QStringLiteral("files"));
    for (const char* name : {"报告.txt", "a.mp3", "照片 2024-05-01.jpg", "说明.doc", "setup.exe"}) {
        QFile file(files + QLatin1Char('/') + QString::fromUtf8(name));
        file.open(QIODevice::WriteOnly);
        file.write("x");
    }
    core::AppSession session(
        core::Installation(dir.filePath(QStringLiteral("inst")), dir.filePath(QStringLiteral("inst"))),
        common::CodePage::utf8());
    common::QtPrompts prompts;
    pw::testing::RecordingShell shell;
    app::AppHost host(session, prompts, shell);
    host.loadWindows();
    browser::MainWindow& window = *host.mainWindow();
    prompts.setOwner(&window);
    prompts.setStartFolder([&window] { return window.openFolder(); });
    window.applySettings(core::ApplySettingsMode::RefreshLists);
    host.showMainWindow();
    window.goToFolder(files);
    window.locateFile(files + QStringLiteral("/报告.txt"));

    Tour tour(out, dark);
    const QSet<QWidget*> base{&window};
    // The main window with each page of its panel.
    auto* panel = window.findChild<QTabWidget*>(QStringLiteral("tbsFileFun"));
    for (int page = 0; page < panel->count(); ++page) {
        panel->setCurrentIndex(page);
        tour.visit(&window, QStringLiteral("main window, ") + panel->tabText(page).remove(QLatin1Char('&')),
                   false);
    }
    panel->setCurrentIndex(0);

    for (QAction* action : window.findChildren<QAction*>()) {
        if (!action->text().endsWith(QStringLiteral("...")) ||
            kNotOurWindows.contains(action->objectName()) || !action->isEnabled() || action->menu())
            continue;
        window.locateFile(files + QStringLiteral("/报告.txt"));
        window.activateWindow();
        tour.open(action, base);
    }
    if (QAccessible::isActive())
        tour.faults << screenReaderHearsTheListsSelection(window);
    tour.sheet();
    for (const QString& fault : tour.faults)
        std::printf("FAULT %s\n", qPrintable(fault));
    std::printf("%lld windows, %lld faults\n", qint64(tour.shots.size()), qint64(tour.faults.size()));
    std::fflush(stdout);
    return tour.faults.isEmpty() ? 0 : 1;
}
