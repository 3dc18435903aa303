/*
 * Drives the register's main window through its menus, toolbar, keys and child windows, and checks
 * what the user would see. Each test gets fresh services, a session with an open database and a
 * shown window, built in that order and torn down in reverse. Clicks and key presses go in through
 * real widgets found by object name. Their effects are read back from the MDI area, from the
 * recorded messages and program launches, and from the count of confirmed exits.
 */
#include "platform/forms/userguide.h"
#include "platform/version.h"
#include "platform/testing/testservices.h"
#include "register/calculator/frmcalculator.h"
#include "register/files/frmdataparts.h"
#include "register/files/frmfindagent.h"
#include "register/files/frmfindnumber.h"
#include "register/files/frmvalue.h"
#include "register/shell/frmabout.h"
#include "register/shell/frmeditpassword.h"
#include "register/shell/frmmain.h"
#include "register/shell/registerstore.h"
#include "register/shell/session.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QPointer>
#include <QTextBrowser>
#include <QFileInfo>
#include <QImage>
#include <QTextDocument>
#include <QUrl>
#include <QApplication>
#include <QCoreApplication>
#include <QTest>

#include <functional>
#include <QToolBar>

using namespace Qt::StringLiterals;
using platform::Message;

class TestMainWindow : public QObject {
    Q_OBJECT

private:
    // The session is built from these services and the window from the session, so the order of
    // creation matters.
    std::unique_ptr<platform::testing::TestServices> m_t;
    std::unique_ptr<ruvelle::Session> m_session;
    std::unique_ptr<ruvelle::frmMain> m_main;
    // Counts exitConfirmed signals; init sets it back to 0 for each test.
    int m_exits = 0;

    // Searches the whole object tree below the window by object name, so the action may sit in a
    // submenu.
    QAction *action(const QString &name) { return m_main->findChild<QAction *>(name); }

private slots:
    // Qt Test calls this before each test function and again for each data row, so no row sees
    // windows or messages left by another.
    void init()
    {
        m_t = std::make_unique<platform::testing::TestServices>();
        m_session = std::make_unique<ruvelle::Session>(m_t->services());
        QVERIFY(
            ruvelle::openRegisterDatabase(m_session->db, ruvelle::databasePath(m_t->folder()), u"velquard"_s, true));
        // The session is completed before the window is constructed from it.
        m_session->captions = ruvelle::readCaptions(m_session->db);
        m_main = std::make_unique<ruvelle::frmMain>(*m_session);
        m_exits = 0;
        connect(m_main.get(), &ruvelle::frmMain::exitConfirmed, this, [this] { ++m_exits; });
        m_main->resize(1200, 800);
        m_main->show();
        // The focus, key and position checks need a window that is really on screen.
        QVERIFY(QTest::qWaitForWindowExposed(m_main.get()));
    }
    void cleanup()
    {
        // Reverse of init: the window goes before the session it was given, and the session before
        // its services.
        m_main.reset();
        m_session.reset();
        m_t.reset();
    }

    void menusInOrder()
    {
        // Whole lists are compared, so a missing, added or moved menu fails as well as a renamed
        // one.
        QStringList titles;
        for (QAction *a : m_main->menuBar()->actions())
            titles << a->text();
        QCOMPARE(
            titles,
            (QStringList{u"أدخال البيانات"_s, u"بحث وتقارير"_s, u"أمان"_s, u"حول البرنامج"_s, u"دليل الاستخدام"_s}));
        // A separator is written as "-", which also pins the grouping of the items.
        QStringList items;
        for (QAction *a : m_main->findChild<QMenu *>(u"InsertData"_s)->actions())
            items << (a->isSeparator() ? u"-"_s : a->objectName());
        QCOMPARE(items, (QStringList{u"DataIll"_s, u"-"_s, u"Vereant"_s, u"-"_s, u"exit"_s}));
        QCOMPARE(action(u"exit"_s)->shortcut(), QKeySequence(Qt::Key_Delete));
        QCOMPARE(action(u"showCalculat"_s)->shortcut(), QKeySequence(Qt::Key_F6));
        QCOMPARE(m_main->windowTitle(), QString(20, u' '));
        QCOMPARE(m_main->layoutDirection(), Qt::RightToLeft);
        QStringList tools;
        // findChildren follows the order of the child objects, not their place on the screen.
        for (QPushButton *b : m_main->findChild<QToolBar *>(u"Toolbar1"_s)->findChildren<QPushButton *>())
            tools << b->objectName();
        QCOMPARE(
            tools,
            (QStringList{u"Command1"_s, u"Command3"_s, u"Command4"_s, u"Command5"_s, u"Command6"_s, u"Command7"_s}));
    }

    // Pairs each key with the object name of the child window it must bring up.
    void functionKeysFromChildWindow_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("window");
        QTest::newRow("F1") << int(Qt::Key_F1) << u"FrmDataParts"_s;
        QTest::newRow("F2") << int(Qt::Key_F2) << u"FrmValue"_s;
        QTest::newRow("F6") << int(Qt::Key_F6) << u"FrmCalculator"_s;
    }
    void aboutSaysWhereTheFileIs()
    {
        ruvelle::FrmAbout *about = m_main->showAbout();
        auto *file = about->findChild<QLabel *>(u"lblDataFile"_s);
        QVERIFY(file);
        // The label uses the platform's separators, so the expected path is converted in the same
        // way before the search.
        QVERIFY(file->text().contains(QDir::toNativeSeparators(ruvelle::databasePath(m_t->folder()))));
    }

    // The guide in Arabic opens from the menu bar, right to left, with its
    // pictures found beside it; a second click raises the same window.
    void guideOpensFromTheMenu()
    {
        // The guide is looked up from the folder of the running executable; on failure the path
        // tried is printed.
        QVERIFY2(QFileInfo::exists(platform::userGuideFile(QCoreApplication::applicationDirPath())),
                 qPrintable(platform::userGuideFile(QCoreApplication::applicationDirPath())));
        QAction *guide = m_main->menuBar()->findChild<QAction *>(u"Guide"_s);
        QVERIFY(guide);
        QCOMPARE(guide->text(), u"دليل الاستخدام"_s);
        guide->trigger();
        QTextBrowser *shown = nullptr;
        // The guide is a top-level window, not an MDI child. The cast gives null for any other
        // widget type, and the check below then fails.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == u"UserGuide"_s && w->isVisible())
                shown = qobject_cast<QTextBrowser *>(w);
        QVERIFY(shown);
        QCOMPARE(shown->layoutDirection(), Qt::RightToLeft);
        QVERIFY2(shown->toPlainText().contains(u"دليل الاستخدام لموظفى الاستقبال"_s),
                 qPrintable(shown->toPlainText().left(200)));
        QVERIFY(shown->toPlainText().contains(u"ماذا تعنى الرسائل"_s));
        QVERIFY(!shown->toPlainText().contains(u"<div"_s)); // the markup for web viewers stays unseen
        // The browser may return a ready image or the raw bytes of the file, so both are handled.
        // A picture that was not found or not decoded has width 0.
        const QVariant picture = shown->loadResource(QTextDocument::ImageResource, QUrl(u"images/ruvelle-login.png"_s));
        const QImage image
            = picture.typeId() == QMetaType::QImage ? picture.value<QImage>() : QImage::fromData(picture.toByteArray());
        QVERIFY(image.width() > 0);
        guide->trigger();
        int open = 0;
        // Each match adds 1, so a second guide window would give 2.
        for (QWidget *w : QApplication::topLevelWidgets())
            open += w->objectName() == u"UserGuide"_s && w->isVisible();
        QCOMPARE(open, 1);
        shown->close();
        // last() needs a non-empty list, so emptiness is tested first.
        QVERIFY(m_t->messages.shown().isEmpty() || m_t->messages.last().title != u"دليل الاستخدام"_s);
    }

    void aboutShowsTheVersion()
    {
        auto *version = m_main->showAbout()->findChild<QLabel *>(u"lblVersion"_s);
        QVERIFY(version);
        QVERIFY2(version->text().contains(u"الأصدار الأول"_s), qPrintable(version->text()));
        QVERIFY2(version->text().contains(platform::suiteVersion()), qPrintable(version->text()));
        // Every string contains the empty string, so the check above proves something only when
        // the version has text.
        QVERIFY(!platform::suiteVersion().isEmpty());
    }

    void functionKeysFromChildWindow()
    {
        QFETCH(int, key);
        QFETCH(QString, window);
        m_main->activateWindow();
        ruvelle::FrmAbout *about = m_main->showAbout();
        // The key is sent to a button inside a child window, so the test passes only if the
        // shortcut works from there and not just from the main window.
        QWidget *focus = about->findChild<QPushButton *>(u"cmdOK"_s);
        focus->setFocus();
        QTest::keyClick(focus, Qt::Key(key));
        QMdiSubWindow *active = m_main->mdiArea()->activeSubWindow();
        QVERIFY(active);
        QCOMPARE(active->widget()->objectName(), window);
        QCOMPARE(active->pos().y(), 0);
        // The window sits at the top, centred across the main window: with a width of 1200 and a
        // child 500 wide, x is 350.
        QCOMPARE(active->pos().x(), (m_main->width() - active->width()) / 2);
    }

    // The answer travels as an int column and is turned back into the enum in the test.
    void deleteAsksExitEverywhere_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("no") << int(Message::Answer::No);
        QTest::newRow("yes") << int(Message::Answer::Yes);
    }
    void deleteAsksExitEverywhere()
    {
        QFETCH(int, answer);
        m_main->activateWindow();
        ruvelle::FrmDataParts *files = m_main->showDataParts();
        auto *name = files->findChild<QLineEdit *>(u"TxtNameAgent"_s);
        name->setFocus();
        name->setText(u"abc"_s);
        // With the cursor before "abc", a Delete that reached the box would leave "bc".
        name->setCursorPosition(0);
        // The answer has to be queued before the key press, because the question is asked while
        // the key is handled.
        m_t->messages.scriptAnswers({Message::Answer(answer)});
        QTest::keyClick(name, Qt::Key_Delete);
        QCOMPARE(m_t->messages.count(), 1);
        QCOMPARE(m_t->messages.last().text, u"هل أنت متأكد أنك تريد الخروج من البرنامج ؟"_s);
        QCOMPARE(m_t->messages.last().title, u"شكرا لإستخدامك البرنامج"_s);
        QVERIFY(m_t->messages.last().alignRight);
        QCOMPARE(name->text(), u"abc"_s); // the key never reached the box
        // Yes gives one exit and a closed database; No gives none and leaves it open.
        QCOMPARE(m_exits, answer == int(Message::Answer::Yes) ? 1 : 0);
        QCOMPARE(m_session->db.isOpen(), answer != int(Message::Answer::Yes));
    }

    // The title here differs by one letter from the one shown for the Delete key, so the two
    // cannot share a constant.
    void command7HasItsOwnTitle()
    {
        m_t->messages.scriptAnswers({Message::Answer::No});
        m_main->findChild<QPushButton *>(u"Command7"_s)->click();
        QCOMPARE(m_t->messages.last().title, u"شكرا لإستخدام البرنامج"_s);
        QCOMPARE(m_exits, 0);
    }

    // close() returns false when the window refuses the close event; it must do so without asking
    // anything.
    void closeButtonDoesNothing()
    {
        QVERIFY(!m_main->close());
        QVERIFY(m_main->isVisible());
        QCOMPARE(m_t->messages.count(), 0);
    }

    void bringToFrontKeepsTexts()
    {
        ruvelle::FrmDataParts *files = m_main->showDataParts();
        files->findChild<QLineEdit *>(u"TxtNameAgent"_s)->setText(u"kept"_s);
        m_main->showCalculator();
        // The same pointer must come back, since a new window would have lost the typed text.
        QCOMPARE(m_main->showDataParts(), files);
        QCOMPARE(files->findChild<QLineEdit *>(u"TxtNameAgent"_s)->text(), u"kept"_s);
        QCOMPARE(m_main->mdiArea()->activeSubWindow()->widget(), files);
        // The data window and the calculator; showing the first again adds nothing.
        QCOMPARE(m_main->mdiArea()->subWindowList().size(), 2);
    }

    // Each child window exists once: a second command brings it to the
    // front, and after it is closed the command makes a new one.
    void childWindowsOpenOnce_data()
    {
        QTest::addColumn<int>("which");
        const char *names[]
            = {"data parts", "value", "calculator", "password", "about", "find by name", "find by number"};
        // The index selects an entry of show[] in the test below, so both lists must keep the same
        // order and length.
        for (int i = 0; i < 7; ++i)
            QTest::newRow(names[i]) << i;
    }
    void childWindowsOpenOnce()
    {
        QFETCH(int, which);
        // Functions, not widgets, so that a window is made only when its entry is called; each
        // form type converts to QWidget here.
        const std::function<QWidget *()> show[] = {
            [this] { return m_main->showDataParts(); },  [this] { return m_main->showValue(); },
            [this] { return m_main->showCalculator(); }, [this] { return m_main->showEditPassWord(); },
            [this] { return m_main->showAbout(); },      [this] { return m_main->showFindAgent(); },
            [this] { return m_main->showFindNumber(); },
        };
        // QPointer turns null when the window is destroyed, which is how the close is detected
        // below.
        QPointer<QWidget> first = show[which]();
        QVERIFY(first);
        // The remainder wraps the last entry round: 6 gives 0.
        show[(which + 1) % 7](); // another window in front
        QCOMPARE(show[which](), first.data());
        QCOMPARE(m_main->mdiArea()->activeSubWindow()->widget(), first.data());
        // Counted while both windows are open; closing one and opening it again must give the same
        // number.
        const auto count = m_main->mdiArea()->subWindowList().size();
        m_main->mdiArea()->activeSubWindow()->close();
        // Deletion may wait for the event loop, so this keeps processing events until the pointer
        // clears or time runs out.
        QTRY_VERIFY(first.isNull());
        QWidget *second = show[which]();
        QVERIFY(second);
        QCOMPARE(m_main->mdiArea()->subWindowList().size(), count);
    }

    // Both rows name the same program; only the launch result differs.
    void sysInfo_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<bool>("starts");
        QTest::newRow("setting") << u"/usr/bin/sysinfo-tool"_s << true;
        QTest::newRow("fails") << u"/usr/bin/sysinfo-tool"_s << false;
    }
    void sysInfo()
    {
        QFETCH(QString, program);
        QFETCH(bool, starts);
        // The program path and the launcher's result are set before the click that uses them.
        m_t->settings.setValue(u"Tools"_s, u"SystemInformation"_s, program);
        m_t->launcher.succeeds = starts;
        m_main->showAbout()->findChild<QPushButton *>(u"cmdSysInfo"_s)->click();
        // A failed launch is recorded too, so one attempt is expected in both rows, and only the
        // failure brings a message.
        QCOMPARE(m_t->launcher.started.size(), 1);
        QCOMPARE(m_t->messages.count(), starts ? 0 : 1);
        if (!starts)
            QCOMPARE(m_t->messages.last().text, u"معلومات النظام غير متاحه الأن"_s);
    }
};

// Widgets need a QApplication, which this macro creates before running the tests.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
