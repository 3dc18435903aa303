/*
 * Drives the window in which the clinic edits the heading printed on its reports: text box,
 * language menu, saving, preview and contact message. Before each test init makes new services and
 * opens the database at the place they name; cleanup takes things down in reverse, windows first.
 * The tests find widgets and actions by object name, operate them as a user would, and then read
 * the effect from tab_Lab, the stored settings, the recorded keyboard switches or the recorded
 * messages.
 */
#include "clinic/records/databaselocation.h"
#include "clinic/reports/frm_lab.h"
#include "clinic/store/clinicdatabase.h"
#include "platform/db/database.h"
#include "platform/report/reportpreview.h"
#include "platform/testing/sqltest.h"
#include "platform/testing/testdatabase.h"
#include "platform/testing/testservices.h"

#include <QAction>
#include <QApplication>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>

using namespace Qt::StringLiterals;
using clinic::Frm_Lab;
using platform::Database;

class TestFrmLab : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<platform::testing::TestServices> m_test;
    Database m_db;
    // Parent of the windows and shared by all tests, so each test has to leave it without
    // children.
    QWidget m_owner;

    // Makes a new window on each call, unlike Frm_Lab::showFor, which hands back one that is
    // already open. The owner holds it until it is closed or cleanup deletes it.
    Frm_Lab *open()
    {
        auto *window = new Frm_Lab(m_test->services(), &m_owner);
        window->show();
        return window;
    }
    static QPlainTextEdit *txt1(Frm_Lab *w) { return w->findChild<QPlainTextEdit *>(u"Txt1"_s); }
    static QAction *action(Frm_Lab *w, const QString &name) { return w->findChild<QAction *>(name); }
    static void click(Frm_Lab *w, const QString &name)
    {
        QTest::mouseClick(w->findChild<QPushButton *>(name), Qt::LeftButton);
    }
    // The marker tells a key that was not written apart from one holding an empty or "False"
    // value.
    QString setting(const QString &section, const QString &key) const
    {
        return m_test->settings.value(section, key, u"<unset>"_s);
    }
    int labRows() { return m_db.scalar(u"SELECT count(*) FROM \"tab_Lab\""_s).toInt(); }
    // The heading is the row with the lowest _rid; further rows are ignored.
    QVariant storedLab() { return m_db.scalar(u"SELECT lab FROM \"tab_Lab\" ORDER BY _rid LIMIT 1"_s); }
    // A failed QCOMPARE in here returns from this helper only, so the calling test goes on to its
    // next line. Direction is checked on the widget and on the document's text option, as they are
    // separate settings.
    static void verifyTextBox(Frm_Lab *w, bool arabic)
    {
        QPlainTextEdit *box = txt1(w);
        QCOMPARE(box->layoutDirection(), arabic ? Qt::RightToLeft : Qt::LeftToRight);
        const QTextOption option = box->document()->defaultTextOption();
        QCOMPARE(option.alignment() & Qt::AlignHorizontal_Mask,
                 (arabic ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute);
        QCOMPARE(option.textDirection(), arabic ? Qt::RightToLeft : Qt::LeftToRight);
    }
    void verifyStoredLayouts(bool arabic)
    {
        // Each pair holds the alignment and reading order keys of one report's heading. Arabic is
        // stored as "1" and "True", English as "0" and "False", and one language choice has to
        // reach all four pairs.
        for (const auto &[alignment, order] : {std::pair{u"L3"_s, u"L4"_s}, std::pair{u"L5"_s, u"L6"_s},
                                               std::pair{u"L7"_s, u"L8"_s}, std::pair{u"L9"_s, u"L10"_s}}) {
            QCOMPARE(setting(u"L"_s, alignment), arabic ? u"1"_s : u"0"_s);
            QCOMPARE(setting(u"L"_s, order), arabic ? u"True"_s : u"False"_s);
        }
    }

private Q_SLOTS:
    void initTestCase() { QApplication::setLayoutDirection(Qt::RightToLeft); }
    void init()
    {
        m_test = std::make_unique<platform::testing::TestServices>();
        QVERIFY(clinic::openClinicDatabase(m_db, clinic::databaseLocation(m_test->services())));
    }
    void cleanup()
    {
        // The windows hold on to the services and may use the database, so they go first. Deleting
        // them directly also covers those that were closed but still wait for the event loop.
        qDeleteAll(m_owner.findChildren<Frm_Lab *>());
        m_db.close();
        m_test.reset();
    }

    void firstOpeningRepairsTheTable()
    {
        Frm_Lab *w = open();
        QCOMPARE(w->windowTitle(), u"ترويسة الطباعة"_s);
        QCOMPARE(labRows(), 1);
        // An empty table gets one row holding a single space, not an empty text.
        QCOMPARE(storedLab().toString(), u" "_s);
        QCOMPARE(txt1(w)->toPlainText(), u" "_s);
        // Arabic is the default choice.
        QVERIFY(action(w, u"Mnu_Ar"_s)->isChecked());
        QVERIFY(!action(w, u"Mnu_En"_s)->isChecked());
        verifyTextBox(w, true);
        // Comparing the whole list proves that opening switches the keyboard exactly once.
        QCOMPARE(m_test->keyboard.switches, QStringList{u"00000401"_s});
        // Opening alone already writes the layout keys, without a choice from the menu.
        verifyStoredLayouts(true);
        QCOMPARE(m_test->messages.count(), 0);
        // A second opening adds no row.
        w->close();
        open();
        QCOMPARE(labRows(), 1);
    }

    void openingShowsTheStoredText()
    {
        // Stored with CR LF, yet read from the box with \n only. The second row shows that the
        // first one is used and that a filled table gets no repair row.
        QVERIFY_EXEC(m_db, u"INSERT INTO \"tab_Lab\" (lab) VALUES (?)"_s, {u"عيادة الدكتور أحمد\r\nدمشق"_s});
        QVERIFY_EXEC(m_db, u"INSERT INTO \"tab_Lab\" (lab) VALUES ('second')"_s);
        Frm_Lab *w = open();
        QCOMPARE(txt1(w)->toPlainText(), u"عيادة الدكتور أحمد\nدمشق"_s);
        QCOMPARE(labRows(), 2);
    }

    void switchingToEnglish()
    {
        Frm_Lab *w = open();
        action(w, u"Mnu_En"_s)->trigger();
        QVERIFY(action(w, u"Mnu_En"_s)->isChecked());
        QVERIFY(!action(w, u"Mnu_Ar"_s)->isChecked());
        verifyTextBox(w, false);
        // Only the last switch matters, since opening the window has already switched to Arabic.
        QCOMPARE(m_test->keyboard.switches.last(), u"00000409"_s);
        // The choice is kept as two separate flags with opposite values, so both have to change
        // together.
        QCOMPARE(setting(u"Ar"_s, u"Arb"_s), u"False"_s);
        QCOMPARE(setting(u"En"_s, u"Eng"_s), u"True"_s);
        verifyStoredLayouts(false);
        QCOMPARE(w->headingLayout(), clinic::HeadingLayout::english());
        // The next opening shows English ticked.
        w->close();
        Frm_Lab *again = open();
        QVERIFY(action(again, u"Mnu_En"_s)->isChecked());
        QVERIFY(!action(again, u"Mnu_Ar"_s)->isChecked());
        verifyTextBox(again, false);
        // And back.
        action(again, u"Mnu_Ar"_s)->trigger();
        QCOMPARE(setting(u"Ar"_s, u"Arb"_s), u"True"_s);
        QCOMPARE(setting(u"En"_s, u"Eng"_s), u"False"_s);
        verifyTextBox(again, true);
        verifyStoredLayouts(true);
    }

    void noKeyboardServiceIsNoError()
    {
        // Without a keyboard to switch, the text box must still change direction and no message
        // may appear.
        m_test->keyboard.available = false;
        Frm_Lab *w = open();
        action(w, u"Mnu_En"_s)->trigger();
        QCOMPARE(m_test->messages.count(), 0);
        verifyTextBox(w, false);
    }

    void saveWritesTheFirstRow()
    {
        Frm_Lab *w = open();
        txt1(w)->setPlainText(u"عيادة الدكتور أحمد\nهاتف 0933123456"_s);
        click(w, u"OKButton"_s);
        // Opening created the row and saving changes it in place, so the count stays at one.
        QCOMPARE(labRows(), 1);
        QCOMPARE(storedLab().toString(), u"عيادة الدكتور أحمد\nهاتف 0933123456"_s);
    }

    void previewShowsTheStoredTextNotTheBox()
    {
        QVERIFY_EXEC(m_db, u"INSERT INTO \"tab_Lab\" (lab) VALUES (?)"_s, {u"Dr Ahmad\nDamascus"_s});
        Frm_Lab *w = open();
        action(w, u"Mnu_En"_s)->trigger();
        // Blanks the box to a single space but leaves the table alone, so box and table now differ
        // and the preview shows which of them it reads.
        click(w, u"CancelButton"_s);
        QCOMPARE(txt1(w)->toPlainText(), u" "_s);
        QCOMPARE(storedLab().toString(), u"Dr Ahmad\nDamascus"_s);

        int shown = 0;
        // The runner receives the prepared preview and has to show it itself. show() comes before
        // the page checks because the report is paged when it is shown. A failed check leaves only
        // this lambda, and the counter proves it ran once.
        w->setPreviewRunner([&](platform::report::ReportPreview &preview) {
            ++shown;
            QVERIFY(preview.isModal());
            QCOMPARE(preview.windowTitle(), u"تقرير للمعاينة و التجريب"_s);
            preview.show();
            QCOMPARE(preview.pageCount(), 1);
            const platform::report::PageItem *lab = preview.document().pages.at(0).item(u"Lab1"_s);
            QCOMPARE(lab->text, u"Dr Ahmad\nDamascus"_s);
            QCOMPARE(lab->direction, Qt::LeftToRight);
            QCOMPARE(lab->alignment & Qt::AlignHorizontal_Mask, Qt::AlignLeft | Qt::AlignAbsolute);
            QCOMPARE(preview.document().pages.at(0).texts().size(), 1);
        });
        click(w, u"Command2"_s);
        QCOMPARE(shown, 1);
    }

    void contactMessage()
    {
        // Both contact values are stored before the action is triggered, and each must appear as a
        // line of its own in the message.
        m_test->settings.setValue(Frm_Lab::kContactSection, Frm_Lab::kTelephoneKey, u"+963 11 1234567"_s);
        m_test->settings.setValue(Frm_Lab::kContactSection, Frm_Lab::kEMailKey, u"clinic@example.org"_s);
        Frm_Lab *w = open();
        action(w, u"Toolbar1(1)"_s)->trigger();
        QCOMPARE(m_test->messages.count(), 1);
        const platform::Message &m = m_test->messages.last();
        const QString stars(66, u'*');
        QCOMPARE(m.text.split(u'\n'),
                 (QStringList{u"قد تريد اعطاء بعض الكلمات خط مغاير او حجم مغاير"_s,
                              u"قد تريد اضافة خيارات اخرى على الترويسة او كامل الصفحة"_s, stars,
                              u"يمكنك الاتصال بمصمم البرنامج على الرقم التالي:"_s, stars, u"+963 11 1234567"_s,
                              u"البريد الالكتروني :"_s, u"clinic@example.org"_s}));
        QCOMPARE(m.title, u"المصمم"_s);
        QCOMPARE(m.icon, platform::Message::Icon::Information);
        QVERIFY(m.alignRight);
        QVERIFY(m.rightToLeftReading);
    }

    void closingHandsTheFocusBack()
    {
        QPointer<Frm_Lab> w = open();
        QVERIFY(w->isWindow());
        QCOMPARE(w->parentWidget(), &m_owner);
        QVERIFY(!w->isModal());
        // Attached before the click, because the signal arrives during it. The deletion comes
        // later through the event loop, hence the QPointer and the waiting check.
        QSignalSpy closed(w.data(), &Frm_Lab::closedForMainWindow);
        click(w, u"Command1"_s);
        QCOMPARE(closed.size(), 1);
        QTRY_VERIFY(w.isNull());
    }

    void theMenuRaisesTheOpenWindow()
    {
        QPointer<Frm_Lab> first = Frm_Lab::showFor(m_test->services(), &m_owner);
        QVERIFY(first->isVisible());
        QCOMPARE(Frm_Lab::showFor(m_test->services(), &m_owner), first.data());
        first->close();
        QTRY_VERIFY(first.isNull());
        Frm_Lab *second = Frm_Lab::showFor(m_test->services(), &m_owner);
        QVERIFY(second);
        // Exactly one child remains: the closed window is gone and the second is a new one.
        QCOMPARE(m_owner.findChildren<Frm_Lab *>().size(), 1);
    }

    void unreadableDatabaseIsReported()
    {
        SKIP_ON_SERVER("the file removed under the window");
        // The connection is closed first, since some platforms refuse to remove a file that is
        // still open.
        m_db.close();
        QVERIFY(QFile::remove(clinic::databaseLocation(m_test->services())));
        Frm_Lab *w = open();
        QCOMPARE(m_test->messages.count(), 1);
        QCOMPARE(m_test->messages.last().title, u"رسالة خطأ"_s);
        txt1(w)->setPlainText(u"x"_s);
        click(w, u"OKButton"_s);
        QCOMPARE(m_test->messages.count(), 2);
        // Neither opening nor saving may create a new, empty database in place of the missing one;
        // each reports one message instead.
        QVERIFY(!QFile::exists(clinic::databaseLocation(m_test->services())));
    }
};

QTEST_MAIN(TestFrmLab)
#include "tst_frmlab.moc"
