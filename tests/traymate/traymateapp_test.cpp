#include "fakes.h"
#include "mainwindow.h"
#include "support/accessiblenames.h"
#include "traymateapp.h"

#include <QAction>
#include <QPushButton>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace traymate;
using namespace traymate::test;
using pw::common::MessageButtons;
using pw::common::MessageIcon;

Q_DECLARE_METATYPE(traymate::Modifiers)
Q_DECLARE_METATYPE(traymate::Key)

class TraymateAppTest : public QObject {
    Q_OBJECT

private:
    struct Instance {
        FakeDrive drive;
        ScriptedPrompts prompts;
        FakeShell shell;
        FakeHotKeyRegistrar hotKeys;
        std::unique_ptr<TraymateApp> app;

        Instance(const QString& programDir, const QString& lockPath)
            : app(std::make_unique<TraymateApp>(TraymateApp::Services{drive, prompts, shell, hotKeys},
                                                programDir, lockPath)) {}
    };

    std::unique_ptr<Instance> startInstance() {
        auto instance = std::make_unique<Instance>(m_dir->path(), m_dir->filePath("Traymate.lock"));
        if (!instance->app->start())
            return nullptr;
        return instance;
    }

    std::unique_ptr<QTemporaryDir> m_dir;

private slots:
    void init() { m_dir = std::make_unique<QTemporaryDir>(); }
    void cleanup() { m_dir.reset(); }

    void startsHiddenWithTrayIconAndHotKeys() {
        auto t = startInstance();
        QVERIFY(t);
        MainWindow* w = t->app->window();
        QVERIFY(w);
        QCOMPARE(w->objectName(), QStringLiteral("frmMain"));
        QCOMPARE(pw::testing::unnamedControls(w), QStringList());
        QVERIFY(!w->isVisible());
        QVERIFY(t->app->trayIcon()->isVisible());
        QCOMPARE(t->app->trayIcon()->toolTip(),
                 QStringLiteral(
                     "Traymate\n\n打开光驱: Shift + F8\n关闭光驱: Shift + F9\n显示主界面: Shift + F11"));
        QVERIFY(t->app->trayIcon()->contextMenu() == nullptr);
        QCOMPARE(t->hotKeys.registered.size(), std::size_t(3));
        QVERIFY(t->prompts.prompts.empty());
    }

    void hotKeys_data() {
        QTest::addColumn<int>("id");
        QTest::addColumn<Modifiers>("modifiers");
        QTest::addColumn<Key>("key");
        QTest::addColumn<QStringList>("commands");
        QTest::addColumn<bool>("shown");

        QTest::newRow("Shift+F8") << 1 << Modifiers(Modifier::Shift) << Key::F8 << QStringList{"open"}
                                  << false;
        QTest::newRow("Shift+F9") << 2 << Modifiers(Modifier::Shift) << Key::F9 << QStringList{"close"}
                                  << false;
        QTest::newRow("Shift+F11") << 3 << Modifiers(Modifier::Shift) << Key::F11 << QStringList{} << true;
        QTest::newRow("Ctrl+Shift+F8")
            << 1 << (Modifier::Shift | Modifier::Control) << Key::F8 << QStringList{} << false;
        QTest::newRow("Alt+Shift+F9")
            << 2 << (Modifier::Shift | Modifier::Alt) << Key::F9 << QStringList{} << false;
        QTest::newRow("Ctrl+Shift+F11")
            << 3 << (Modifier::Shift | Modifier::Control) << Key::F11 << QStringList{} << false;
    }

    void hotKeys() {
        QFETCH(int, id);
        QFETCH(Modifiers, modifiers);
        QFETCH(Key, key);
        QFETCH(QStringList, commands);
        QFETCH(bool, shown);

        auto t = startInstance();
        QVERIFY(t);
        QVERIFY(t->hotKeys.press(id, modifiers, key));
        QCOMPARE(t->drive.commands, commands);
        QCOMPARE(t->app->window()->isVisible(), shown);
        if (shown)
            QVERIFY(!t->app->window()->isMinimized());
    }

    void repeatedOpenSendsAgainWithoutMessage() {
        auto t = startInstance();
        QVERIFY(t);
        t->hotKeys.press(1, Modifier::Shift, Key::F8);
        t->hotKeys.press(1, Modifier::Shift, Key::F8);
        QCOMPARE(t->drive.commands, (QStringList{"open", "open"}));
        QVERIFY(t->prompts.prompts.empty());
    }

    void secondInstanceIsTurnedAway() {
        auto first = startInstance();
        QVERIFY(first);

        Instance second(m_dir->path(), m_dir->filePath("Traymate.lock"));
        QVERIFY(!second.app->start());
        QCOMPARE(second.prompts.prompts.size(), std::size_t(1));
        QVERIFY(second.prompts.prompts[0].icon == MessageIcon::Information);
        QVERIFY(second.prompts.prompts[0].buttons == MessageButtons::Ok);
        QCOMPARE(second.prompts.prompts[0].title, QStringLiteral("Traymate"));
        QCOMPARE(second.prompts.prompts[0].text, QStringLiteral("Traymate已经运行!"));
        QVERIFY(second.hotKeys.registered.empty());
        QVERIFY(second.app->window() == nullptr);

        QVERIFY(first->hotKeys.press(1, Modifier::Shift, Key::F8));
        QCOMPARE(first->drive.commands, QStringList{"open"});
    }

    void windowButtonsAndMenus() {
        auto t = startInstance();
        QVERIFY(t);
        MainWindow* w = t->app->window();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));

        QCOMPARE(w->windowTitle(), QStringLiteral("Traymate 2.0 Beta"));
        QCOMPARE(w->minimumSize(), w->maximumSize());
        QVERIFY(w->windowFlags() & Qt::WindowMinimizeButtonHint);
        QVERIFY(!(w->windowFlags() & Qt::WindowMaximizeButtonHint));

        auto* openButton = w->findChild<QPushButton*>("cmdOpenCDrive");
        auto* closeButton = w->findChild<QPushButton*>("cmdColseCDrive");
        QVERIFY(openButton && closeButton);
        QCOMPARE(openButton->text(), QStringLiteral("打开光驱(&O)"));
        QCOMPARE(closeButton->text(), QStringLiteral("关闭光驱(&C)"));

        QTest::mouseClick(openButton, Qt::LeftButton);
        QTest::mouseClick(closeButton, Qt::LeftButton);
        w->findChild<QAction*>("mnuCloseCDrive")->trigger();
        w->findChild<QAction*>("mnuOpenCDrive")->trigger();
        QCOMPARE(t->drive.commands, (QStringList{"open", "close", "close", "open"}));

        w->findChild<QAction*>("mnuAbout")->trigger();
        QCOMPARE(t->prompts.prompts.size(), std::size_t(1));
        QVERIFY(t->prompts.prompts[0].icon == MessageIcon::Information);
        QVERIFY(t->prompts.prompts[0].buttons == MessageButtons::Ok);
        QCOMPARE(t->prompts.prompts[0].title, QStringLiteral("关于"));
        QCOMPARE(t->prompts.prompts[0].text, QStringLiteral("Traymate\n作者:Pathwick 开发组\n版本:2.0 Beta"));

        w->findChild<QAction*>("mnuReadme")->trigger();
        w->findChild<QAction*>("mnuBlog")->trigger();
        QCOMPARE(t->shell.opened, (QStringList{m_dir->filePath("Readme.txt"), "https://pathwick.org/blog/"}));
    }

    void minimiseHidesAndRestoresNormalState() {
        auto t = startInstance();
        QVERIFY(t);
        MainWindow* w = t->app->window();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));

        w->showMinimized();
        QTRY_VERIFY(!w->isVisible());
        QCOMPARE(w->windowState(), Qt::WindowNoState);

        t->hotKeys.press(3, Modifier::Shift, Key::F11);
        QVERIFY(w->isVisible());
        QVERIFY(!w->isMinimized());
    }

    void cancelAtCloseQuestionHides() {
        auto t = startInstance();
        QVERIFY(t);
        QSignalSpy finished(t->app.get(), &TraymateApp::finished);
        MainWindow* w = t->app->window();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));

        t->prompts.answers = {false};
        QVERIFY(!w->close());
        QCOMPARE(t->prompts.prompts.size(), std::size_t(1));
        QVERIFY(t->prompts.prompts[0].icon == MessageIcon::Question);
        QVERIFY(t->prompts.prompts[0].buttons == MessageButtons::OkCancel);
        QCOMPARE(t->prompts.prompts[0].title, QStringLiteral("退出"));
        QCOMPARE(t->prompts.prompts[0].text,
                 QStringLiteral("确定要退出 Traymate 吗?\n确定:退出 取消:隐藏界面"));
        QVERIFY(!w->isVisible());
        QCOMPARE(finished.count(), 0);
        QVERIFY(t->app->trayIcon()->isVisible());

        QVERIFY(t->hotKeys.press(2, Modifier::Shift, Key::F9));
        QCOMPARE(t->drive.commands, QStringList{"close"});
    }

    void okAtCloseQuestionQuitsAndFreesEverything() {
        auto t = startInstance();
        QVERIFY(t);
        QSignalSpy finished(t->app.get(), &TraymateApp::finished);
        MainWindow* w = t->app->window();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));

        t->prompts.answers = {true};
        QVERIFY(w->close());
        QCOMPARE(finished.count(), 1);
        QVERIFY(!t->app->trayIcon()->isVisible());
        QVERIFY(t->hotKeys.registered.empty());
        QVERIFY(!t->hotKeys.press(1, Modifier::Shift, Key::F8));

        // The lock goes with it, so Traymate can be started again at once.
        Instance next(m_dir->path(), m_dir->filePath("Traymate.lock"));
        QVERIFY(next.app->start());
    }
};

QTEST_MAIN(TraymateAppTest)
#include "traymateapp_test.moc"
