/*
 * Drives the patient window FrmPerson by its toolbar, menus, fields and exam sheet, and compares
 * what it shows with what reaches the database. The window opens the register itself, while m_db
 * is a separate connection that prepares rows, plays the part of another workstation and reads
 * results back. Rows that must be there at the start are added before openWindow; rows added later
 * appear only when a command reads the register again. Typed text stays in the window until a
 * move, a refresh, a report or leaving stores it, so the tests run such a command before they
 * query.
 */
#include "clinic/lab/frm_tah.h"
#include "clinic/records/databaselocation.h"
#include "clinic/records/frmperson.h"
#include "clinic/records/listwindows.h"
#include "clinic/records/sheet/examsheet.h"
#include "clinic/reports/frm_help.h"
#include "clinic/reports/frm_lab.h"
#include "clinic/store/clinicdatabase.h"
#include "clinic/surgery/frm_rep_j.h"
#include "platform/version.h"
#include "platform/db/database.h"
#include "platform/db/dates.h"
#include "platform/db/dberrortext.h"
#include "platform/db/recordsource.h"
#include "platform/forms/boundgrid.h"
#include "platform/forms/twips.h"
#include "platform/forms/commandtable.h"
#include "platform/report/reportpreview.h"
#include "platform/testing/sqltest.h"
#include "platform/testing/testservices.h"
#include "platform/testing/widgets.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <numeric>

using namespace Qt::StringLiterals;
using platform::Message;

class TestFrmPerson : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<platform::testing::TestServices> m_t;
    std::unique_ptr<clinic::FrmPerson> m_w;
    platform::Database m_db; // a second connection, as another program would see the file

    // Both connections must reach the same file, so the path is worked out from the same services
    // that the window is given.
    QString dbPath() const { return clinic::databaseLocation(m_t->services()); }
    // The register is opened before the window is shown, so the first patient is already in the
    // fields. The wait for activation is needed because typed keys and shortcuts go to the active
    // window. It also runs the event loop, so tests about tabs that are not built yet do without
    // this helper.
    void openWindow()
    {
        m_w = std::make_unique<clinic::FrmPerson>(m_t->services());
        QVERIFY(m_w->openRegister());
        m_w->resize(1280, 800);
        m_w->show();
        m_w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_w.get()));
    }
    // Without a type argument this gives a plain QWidget, which is enough for typing. Naming the
    // type is needed to read text, indexes or state.
    template<class T = QWidget> T *control(const QString &name) const
    {
        return platform::testing::findControl<T>(m_w.get(), name);
    }
    void click(const QString &name) { platform::testing::clickControl(m_w.get(), name); }
    // Asks only for the focus and not for clearing, so tests that need an empty box clear it
    // first.
    static void typeInto(QWidget *w, const QString &text)
    {
        platform::testing::typeInto(w, text, platform::testing::BeforeTyping::TakeFocus);
    }
    // The sheet's tabs are built when first shown or when the program is
    // idle; a test that reaches fields of tabs it does not show builds them.
    void buildAllTabs()
    {
        for (int i = 0; i < m_w->examSheet()->count(); ++i)
            m_w->examSheet()->buildTab(i);
    }
    // The wording and the double spaces must match the label exactly, because lcount is compared
    // with this text as a whole.
    QString countText(int n) const { return u"عدد السجلات :  %1  سجل"_s.arg(n); }
    QString lcount() const { return control<QLabel>(u"LCount"_s)->text(); }
    // Reads through the second connection, so a value found here has really been written and is
    // not just held in the window.
    QVariant scalar(const QString &sql, const QVariantList &params = {}) { return m_db.scalar(sql, params); }
    // On an empty register this makes patients 1 to n. After ensureRegisterSeeded, which leaves
    // patient 1, it adds n more: seeding and then adding 2 gives patients 1, 2 and 3. Once the
    // window is open, it acts as another workstation.
    void addPatientsBehind(int n)
    {
        for (int i = 0; i < n; ++i)
            QVERIFY(clinic::addPatient(m_db, m_t->clock.today()));
    }
    QString visitNumber() const { return control<QLineEdit>(u"TxtNumVisit"_s)->text(); }
    // The key is not the visit number shown. Keys run on over all patients, while the numbers
    // start at 1 for each patient.
    qint64 visitKey() const { return m_w->DatVisit->value(u"idkey"_s).toLongLong(); }

private slots:
    void init()
    {
        // The short date form is fixed here so that expected texts such as 14/03/2026 do not
        // depend on the machine's regional settings.
        platform::dates::setShortDateFormat(u"dd/MM/yyyy"_s);
        m_t = std::make_unique<platform::testing::TestServices>();
        QVERIFY(clinic::openClinicDatabase(m_db, dbPath()));
    }
    // The window goes first because it was built on the services, and both connections are closed
    // before the services are released.
    void cleanup()
    {
        m_w.reset();
        m_db.close();
        m_t.reset();
    }

    // With no patient stored, opening the window must create patient 1 with a blank name, a first
    // visit, and the row in tab_visit1 that belongs to that visit.
    void opensSeededWithCountOfOne()
    {
        openWindow();
        QCOMPARE(m_w->windowTitle(), u"Kalvaro"_s);
        QCOMPARE(m_w->layoutDirection(), Qt::RightToLeft);
        QVERIFY(m_w->windowState() & Qt::WindowMaximized);
        QCOMPARE(lcount(), countText(1));
        QCOMPARE(control<QLineEdit>(u"TxtNum"_s)->text(), u"1"_s);
        // The patient number identifies the record, so it is shown in a box that cannot be edited.
        QVERIFY(!control<QLineEdit>(u"TxtNum"_s)->isEnabled());
        QCOMPARE(control<QLineEdit>(u"txtname"_s)->text(), QString());
        QCOMPARE(visitNumber(), u"1"_s);
        QCOMPARE(control<QLineEdit>(u"TxtDateVisit"_s)->text(), u"14/03/2026"_s);
        QCOMPARE(scalar(u"SELECT count(*) FROM tab_visit1 WHERE id_m = 1"_s).toInt(), 1);
        QVERIFY(control<QTabWidget>(u"SSTab1"_s));
    }

    void toolbarTooltips_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("tip");
        // The place in this list is the number in the button's name, which the other tests click
        // by: CmdTol(0) leaves, 1 goes to the last patient, 2 to the next, 3 to the previous, 4 to
        // the first, 7 adds a patient and 8 deletes the current one.
        const QStringList tips{u"خروج"_s,
                               u"السجل الاخير"_s,
                               u"السجل التالي"_s,
                               u"السجل السابق"_s,
                               u"السجل الأول"_s,
                               u"بحث"_s,
                               u"تقرير الطبيب الجراحي"_s,
                               u"سجل مريض جديد"_s,
                               u"حذف سجل المريض الحالي"_s,
                               u"برنامج محاسبة العيادة"_s,
                               u"معاينة تقرير المريض الحالي"_s,
                               u"عينة التحاليل الطبية"_s,
                               u"مواعيد العيادة"_s,
                               u"هذا البرنامج"_s};
        for (int i = 0; i < tips.size(); ++i)
            QTest::addRow("%d", i) << i << tips[i];
    }
    void toolbarTooltips()
    {
        QFETCH(int, index);
        QFETCH(QString, tip);
        openWindow();
        auto *b = control<QToolButton>(u"CmdTol(%1)"_s.arg(index));
        QVERIFY(b);
        QCOMPARE(b->toolTip(), tip);
        QVERIFY(!b->icon().isNull());
        // Text on a button is allowed only if the button style hides it, so the toolbar shows
        // pictures alone.
        QVERIFY(b->text().isEmpty() || b->toolButtonStyle() == Qt::ToolButtonIconOnly);
    }

    void menuCommands_data()
    {
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QKeySequence>("key");
        // The command's name also serves as the row's tag, so a failure says which command it was.
        auto row = [](const char *menu, const char *name, const QString &caption, const QKeySequence &key) {
            QTest::newRow(name) << QString::fromLatin1(menu) << QString::fromLatin1(name) << caption << key;
        };
        row("MnuFile", "Mnu_Dates", u"برنامج المواعيد"_s, QKeySequence(Qt::Key_F2));
        row("MnuFile", "MnuCreate", u"نسخ احتياطي..."_s, QKeySequence(Qt::Key_F3));
        row("MnuFile", "MnuRestore", u"استعادة البيانات..."_s, QKeySequence(Qt::Key_F4));
        row("MnuFile", "Mnu_Empty", u"تفريغ الجداول..."_s, QKeySequence(Qt::CTRL | Qt::Key_D));
        row("MnuFile", "MnuPassWord", u"تعيين و فك كلمة المرور"_s, QKeySequence(Qt::CTRL | Qt::Key_P));
        row("MnuFile", "MnuExit", u"خروج"_s, QKeySequence(Qt::CTRL | Qt::Key_F4));
        row("MnuRecord", "MnuFind", u"بحث"_s, QKeySequence(Qt::Key_F5));
        row("MnuRecord", "MnuNew", u"جديد"_s, QKeySequence(Qt::CTRL | Qt::Key_N));
        row("MnuRecord", "MnuRefresh", u"تحديث"_s, QKeySequence(Qt::CTRL | Qt::Key_R));
        row("MnuRecord", "MnuDelete", u"حذف"_s, QKeySequence(Qt::Key_Delete));
        row("MnuRecord", "MnuHistory", u"سجل التغييرات..."_s, QKeySequence(Qt::CTRL | Qt::Key_H));
        row("MnuReport", "Mnu_Tr", u"ترويسة صفحات الطباعة"_s, QKeySequence(Qt::Key_F8));
        row("MnuReport", "Mnu_Report", u"تقرير الطبيب الجراحي"_s, QKeySequence(Qt::Key_F9));
        row("MnuReport", "MnuSick", u"معاينة تقرير المريض الحالي"_s, QKeySequence(Qt::Key_F11));
        row("Mnu_Calc", "Mnu_Calc_Now", u"برنامج محاسبة العيادة"_s, QKeySequence(Qt::Key_F12));
        // An empty key sequence states that the command has no shortcut, so one added by accident
        // would fail the comparison.
        row("MnuHelp", "MnuAbout", u"حول"_s, QKeySequence());
        row("MnuHelp", "MnuGuide", u"دليل الاستخدام"_s, QKeySequence());
        row("MnuHelp", "Mnu_Kalvaro", u"تعليمات"_s, QKeySequence(Qt::Key_F1));
    }
    void menuCommands()
    {
        QFETCH(QString, menu);
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QKeySequence, key);
        openWindow();
        auto *m = m_w->menuBar()->findChild<QMenu *>(menu);
        QVERIFY(m);
        QAction *found = nullptr;
        // Looks through the menu's own action list and not through child objects, because an
        // action can be a child of the menu without being shown in it.
        for (QAction *a : m->actions())
            if (a->objectName() == name)
                found = a;
        QVERIFY(found);
        QCOMPARE(found->text(), caption);
        QCOMPARE(found->shortcut(), key);
    }

    void menuSeparators()
    {
        openWindow();
        // Turns a menu into one line of names, with "-" for a separator, so a single comparison
        // checks the order, the grouping and that nothing extra was added.
        auto layout = [this](const QString &menu) {
            QStringList names;
            for (QAction *a : m_w->menuBar()->findChild<QMenu *>(menu)->actions())
                names << (a->isSeparator() ? u"-"_s : a->objectName());
            return names.join(u' ');
        };
        QCOMPARE(layout(u"MnuFile"_s), u"Mnu_Dates - MnuCreate MnuRestore - Mnu_Empty - MnuPassWord - MnuExit"_s);
        QCOMPARE(layout(u"MnuRecord"_s), u"MnuFind - MnuNew MnuRefresh MnuDelete - MnuHistory"_s);
        QCOMPARE(layout(u"MnuReport"_s), u"Mnu_Tr - Mnu_Report - MnuSick"_s);
        QStringList titles;
        for (QAction *a : m_w->menuBar()->actions())
            titles << a->text();
        // The bar's titles are listed in their order as well, which includes the accounting and
        // help menus that have no layout line above.
        QCOMPARE(titles, (QStringList{u"ملف"_s, u"سجل"_s, u"تقارير"_s, u"محاسبة العيادة"_s, u"تعليمات"_s}));
    }

    // The table the menus and the toolbar are built from: no key given to two
    // commands, no toolbar place taken twice or left empty, and each command
    // shown where its row says.
    void commandTableBuildsWhatItLists()
    {
        openWindow();
        const QList<platform::Command> table = m_w->commands();
        QSet<QString> keys;
        QList<int> places;
        for (const platform::Command &c : table) {
            // Commands without a key are skipped, since several may have none; a key that is given
            // may occur only once.
            if (!c.key.isEmpty()) {
                QVERIFY2(!keys.contains(c.key.toString()), qPrintable(c.key.toString()));
                keys.insert(c.key.toString());
            }
            // A negative number means that the command has no place on the toolbar.
            if (c.tool >= 0) {
                places << c.tool;
                auto *b = control<QToolButton>(u"CmdTol(%1)"_s.arg(c.tool));
                QVERIFY(b);
                QCOMPARE(b->toolTip(), c.tip);
            }
            if (!c.menu.isEmpty()) {
                // A command that names a menu must exist there under its own name and with the
                // same shortcut, so the table and the built menu cannot drift apart.
                auto *a = m_w->menuBar()->findChild<QMenu *>(c.menu)->findChild<QAction *>(c.name);
                QVERIFY2(a, qPrintable(c.name));
                QCOMPARE(a->shortcut(), c.key);
            }
            QVERIFY(c.run);
        }
        std::sort(places.begin(), places.end());
        // The sorted places must be exactly 0 to 13. A place used twice, or one left out, makes
        // the lists differ: 0, 1, 1, 3 already fails at the third entry.
        QList<int> expected(14);
        std::iota(expected.begin(), expected.end(), 0);
        QCOMPARE(places, expected);
        // The loop above finds a button for each listed place; this count also rules out a button
        // that no table row asks for.
        QCOMPARE(m_w->findChildren<QToolButton *>(QRegularExpression(u"^CmdTol\\("_s)).size(), 14);
    }

    void nextPastLastShowsEndAndKeepsCount()
    {
        // Seeding and then adding two gives patients 1 to 3, so one step forward shows 2 and the
        // last button shows 3.
        QVERIFY(clinic::ensureRegisterSeeded(m_db, m_t->clock.today()));
        addPatientsBehind(2);
        openWindow();
        click(u"CmdTol(2)"_s);
        QCOMPARE(control<QLineEdit>(u"TxtNum"_s)->text(), u"2"_s);
        click(u"CmdTol(1)"_s);
        QCOMPARE(control<QLineEdit>(u"TxtNum"_s)->text(), u"3"_s);
        QCOMPARE(lcount(), countText(3));
        addPatientsBehind(1); // a count taken now would say 4
        // Earlier messages are dropped so that the count below belongs to the one click past the
        // end.
        m_t->messages.clear();
        click(u"CmdTol(2)"_s);
        QCOMPARE(m_t->messages.count(), 1);
        QCOMPARE(m_t->messages.last().text, u"قد تكون متواجداً عند نهاية مجموعة السجلات"_s);
        QCOMPARE(m_t->messages.last().title, u"التالي"_s);
        QCOMPARE(m_t->messages.last().icon, Message::Icon::Information);
        QCOMPARE(m_t->messages.last().buttons, Message::Buttons::Ok);
        QVERIFY(m_t->messages.last().alignRight);
        QCOMPARE(control<QLineEdit>(u"TxtNum"_s)->text(), u"3"_s);
        QCOMPARE(lcount(), countText(3));
        // Going to the first patient reads the register again, and only then does the label
        // include the fourth patient.
        click(u"CmdTol(4)"_s);
        QCOMPARE(lcount(), countText(4));
    }

    // The count sees what another workstation added or deleted; the moves
    // to the last and first patient see it too.
    void lastAndFirstSeeOtherWorkstations()
    {
        // Patients 1 to 3 exist when the window opens. A fourth is added behind it, so pressing
        // "last" while already on the last patient must still move on to 4.
        QVERIFY(clinic::ensureRegisterSeeded(m_db, m_t->clock.today()));
        addPatientsBehind(2);
        openWindow();
        click(u"CmdTol(1)"_s);
        QCOMPARE(control<QLineEdit>(u"TxtNum"_s)->text(), u"3"_s);
        addPatientsBehind(1);
        click(u"CmdTol(1)"_s);
        QCOMPARE(control<QLineEdit>(u"TxtNum"_s)->text(), u"4"_s);
        // The visits must follow the patient, so the visit source is checked together with the
        // number box.
        QCOMPARE(m_w->DatVisit->value(u"id_person"_s).toInt(), 4);
        QCOMPARE(lcount(), countText(4));
        // With patient 1 gone, the first patient is now 2, and three of the four remain.
        QVERIFY(m_db.exec(u"DELETE FROM tab_person WHERE id = 1"_s));
        click(u"CmdTol(4)"_s);
        QCOMPARE(control<QLineEdit>(u"TxtNum"_s)->text(), u"2"_s);
        QCOMPARE(m_w->DatVisit->value(u"id_person"_s).toInt(), 2);
        QCOMPARE(lcount(), countText(3));
    }

    void previousBeforeFirstShowsStart()
    {
        addPatientsBehind(0);
        openWindow();
        // Creates patient 2 and goes back to 1, so the click on "previous" is made with more than
        // one patient in the register.
        click(u"CmdTol(7)"_s);
        click(u"CmdTol(4)"_s);
        m_t->messages.clear();
        click(u"CmdTol(3)"_s);
        QCOMPARE(m_t->messages.texts(), QStringList{u"قد تكون متواجداً عند بداية مجموعة السجلات"_s});
        QCOMPARE(m_t->messages.last().title, u"السابق"_s);
        QCOMPARE(control<QLineEdit>(u"TxtNum"_s)->text(), u"1"_s);
    }

    // The toolbar button and the menu entry must do the same. Each new patient gets one visit, so
    // the third patient's visit has key 3 while its number is 1, and one row in tab_visit1 carries
    // that key.
    void newPatientFromMenuAndToolbar()
    {
        openWindow();
        click(u"CmdTol(7)"_s);
        QCOMPARE(lcount(), countText(2));
        QCOMPARE(control<QLineEdit>(u"TxtNum"_s)->text(), u"2"_s);
        m_w->findChild<QAction *>(u"MnuNew"_s)->trigger();
        QCOMPARE(lcount(), countText(3));
        QCOMPARE(control<QLineEdit>(u"TxtNum"_s)->text(), u"3"_s);
        QCOMPARE(visitNumber(), u"1"_s);
        QCOMPARE(scalar(u"SELECT idkey FROM tab_visit WHERE id_person = 3"_s).toInt(), 3);
        QCOMPARE(scalar(u"SELECT count(*) FROM tab_visit1 WHERE id_m = 3"_s).toInt(), 1);
    }

    void typedTextIsStoredAsTyped_data()
    {
        QTest::addColumn<QString>("text");
        // These texts would suffer if they were pasted into SQL, treated as patterns or cut to a
        // length: quotes, wildcard signs, Arabic letters and 600 characters.
        QTest::newRow("quotes") << u"O'Brien \"x\""_s;
        QTest::newRow("patterns") << u"%_*[a]"_s;
        QTest::newRow("arabic") << u"محمد العلي"_s;
        QTest::newRow("long") << QString(600, u'ب');
    }
    void typedTextIsStoredAsTyped()
    {
        QFETCH(QString, text);
        openWindow();
        click(u"CmdTol(7)"_s);
        typeInto(control(u"txtname"_s), text);
        typeInto(control(u"TxtS_M"_s), text);
        // Going to the first patient is what stores the typed text; no other save command is
        // given.
        click(u"CmdTol(4)"_s);
        QCOMPARE(scalar(u"SELECT names FROM tab_person WHERE id = 2"_s).toString(), text);
        QCOMPARE(scalar(u"SELECT \"S_Mardea\" FROM tab_person WHERE id = 2"_s).toString(), text);
        // Coming back makes the window show the patient again, so the text is checked on its way
        // out of the database as well as on its way in.
        click(u"CmdTol(1)"_s);
        QCOMPARE(control<QLineEdit>(u"txtname"_s)->text(), text);
    }

    // Each field must land in its own column. Check1 sets TADken and must leave MAshrob false, and
    // the chosen list entries are stored as their text, AB+ and متزوج, not as index numbers.
    void fieldsGoToTheirColumns()
    {
        openWindow();
        control<QCheckBox>(u"Check1"_s)->setChecked(true);
        control<QComboBox>(u"TxtZmra"_s)->setCurrentIndex(2);
        control<QComboBox>(u"TxtFamilly"_s)->setCurrentIndex(1);
        control<QLineEdit>(u"TxtDateFirst"_s)->setText(u"03/04/2025"_s);
        QVERIFY(m_w->refreshPatients());
        QCOMPARE(scalar(u"SELECT \"TADken\" FROM tab_person"_s).toBool(), true);
        QCOMPARE(scalar(u"SELECT \"MAshrob\" FROM tab_person"_s).toBool(), false);
        QCOMPARE(scalar(u"SELECT \"ZM_Dm\" FROM tab_person"_s).toString(), u"AB+"_s);
        QCOMPARE(scalar(u"SELECT \"W_fam\" FROM tab_person"_s).toString(), u"متزوج"_s);
        // Day comes first in the fixed date form, so 03/04/2025 has to be stored as 3 April and
        // not 4 March.
        QCOMPARE(platform::dates::fromStored(scalar(u"SELECT \"Date_OneVisit\" FROM tab_person"_s)), QDate(2025, 4, 3));
    }

    void dateBoxesTakeDigitsAndSlashOnly_data()
    {
        QTest::addColumn<QString>("box");
        QTest::newRow("first visit") << u"TxtDateFirst"_s;
        QTest::newRow("visit") << u"TxtDateVisit"_s;
    }
    void dateBoxesTakeDigitsAndSlashOnly()
    {
        QFETCH(QString, box);
        openWindow();
        auto *edit = control<QLineEdit>(box);
        // Text set by the program is not filtered, so the dots stay; only typed keys are
        // restricted.
        edit->setText(u"14.03.2026"_s); // a system form with dots stays editable
        edit->setCursorPosition(edit->text().size());
        // Of the five typed characters only 7 and the slash arrive. The letter, the minus and the
        // Arabic-Indic digit are dropped, which gives 14.03.20267/. Backspace must still work, so
        // the filter may not swallow editing keys.
        typeInto(edit, u"a-7/٣"_s);
        QCOMPARE(edit->text(), u"14.03.20267/"_s);
        QTest::keyClick(edit, Qt::Key_Backspace);
        QCOMPARE(edit->text(), u"14.03.20267"_s);
    }

    void deleteFirstOfSeveralKeepsTheRest()
    {
        addPatientsBehind(0);
        QVERIFY(clinic::ensureRegisterSeeded(m_db, m_t->clock.today()));
        addPatientsBehind(2);
        openWindow();
        // The answer has to be lined up before the click, because the question is asked and
        // answered while the click is being handled.
        m_t->messages.scriptAnswers({Message::Answer::Yes});
        click(u"CmdTol(8)"_s);
        const Message &ask = m_t->messages.last();
        QCOMPARE(ask.text, u"هل بالتأكيد تريد حذف هذا السجل\nفي حال نقرت نعم لن يمكنك التراجع أبداً"_s);
        QCOMPARE(ask.title, u"تنبيه"_s);
        QCOMPARE(ask.buttons, Message::Buttons::YesNo);
        QCOMPARE(ask.icon, Message::Icon::Question);
        // Patients 1 to 3 existed and 1 was on screen, so after the deletion the next one, 2, is
        // shown.
        QCOMPARE(control<QLineEdit>(u"TxtNum"_s)->text(), u"2"_s);
        QCOMPARE(lcount(), countText(2));
        // The inner query fixes the order before the ids are joined, so the text can be compared
        // as 2,3.
        QCOMPARE(scalar(u"SELECT group_concat(id) FROM (SELECT id FROM tab_person ORDER BY id) AS o"_s).toString(),
                 u"2,3"_s);
        // The deleted patient's visits must go too, and the visits on screen must be those of
        // patient 2.
        QCOMPARE(scalar(u"SELECT count(*) FROM tab_visit WHERE id_person = 1"_s).toInt(), 0);
        QCOMPARE(m_w->DatVisit->value(u"id_person"_s).toInt(), 2);
    }

    // Patient 3 is the last and has no follower, so the window returns to the first one.
    void deleteLastMovesToFirst()
    {
        QVERIFY(clinic::ensureRegisterSeeded(m_db, m_t->clock.today()));
        addPatientsBehind(2);
        openWindow();
        click(u"CmdTol(1)"_s);
        m_t->messages.scriptAnswers({Message::Answer::Yes});
        click(u"CmdTol(8)"_s);
        QCOMPARE(control<QLineEdit>(u"TxtNum"_s)->text(), u"1"_s);
    }

    void deleteOnlyPatientReseeds()
    {
        QVERIFY(clinic::ensureRegisterSeeded(m_db, m_t->clock.today()));
        addPatientsBehind(4);
        // Only patient 5 is left, which makes it visible whether a reseeded register starts again
        // at 1 or continues with 6.
        QVERIFY_EXEC(m_db, u"DELETE FROM tab_person WHERE id < 5"_s);
        QVERIFY_EXEC(m_db, u"UPDATE tab_person SET names = 'x' WHERE id = 5"_s);
        openWindow();
        QCOMPARE(control<QLineEdit>(u"TxtNum"_s)->text(), u"5"_s);
        // The answers are used in order: the first click is answered with No and must leave
        // patient 5 alone, the second with Yes deletes him.
        m_t->messages.scriptAnswers({Message::Answer::No, Message::Answer::Yes});
        click(u"CmdTol(8)"_s);
        QCOMPARE(scalar(u"SELECT id FROM tab_person"_s).toInt(), 5);
        click(u"CmdTol(8)"_s);
        // The window may not stay empty, so deleting the only patient creates a blank patient 1
        // with visit 1, as in a new register. One row in each visit table shows that nothing of
        // the old visit remains.
        QCOMPARE(control<QLineEdit>(u"TxtNum"_s)->text(), u"1"_s);
        QCOMPARE(control<QLineEdit>(u"txtname"_s)->text(), QString());
        QCOMPARE(lcount(), countText(1));
        QCOMPARE(visitNumber(), u"1"_s);
        QCOMPARE(control<QLineEdit>(u"TxtDateVisit"_s)->text(), u"14/03/2026"_s);
        QCOMPARE(scalar(u"SELECT count(*) FROM tab_visit"_s).toInt(), 1);
        QCOMPARE(scalar(u"SELECT count(*) FROM tab_visit1"_s).toInt(), 1);
    }

    void delInTheNameBoxAsksToDelete()
    {
        openWindow();
        click(u"CmdTol(7)"_s);
        auto *name = control<QLineEdit>(u"txtname"_s);
        typeInto(name, u"abc"_s);
        // The cursor is put before the first letter so that a Delete key reaching the box would
        // turn "abc" into "bc" and be noticed.
        name->setCursorPosition(0);
        m_t->messages.clear();
        m_t->messages.scriptAnswers({Message::Answer::No});
        QTest::keyClick(name, Qt::Key_Delete);
        QCOMPARE(m_t->messages.count(), 1);
        QCOMPARE(m_t->messages.last().title, u"تنبيه"_s);
        QCOMPARE(name->text(), u"abc"_s); // the key did not delete a character
        m_t->messages.scriptAnswers({Message::Answer::Yes});
        // Two patients existed, so the count of one shows that the key also carries the deletion
        // through after a Yes.
        QTest::keyClick(name, Qt::Key_Delete);
        QCOMPARE(lcount(), countText(1));
    }

    void refreshComesBackToThePatient()
    {
        QVERIFY(clinic::ensureRegisterSeeded(m_db, m_t->clock.today()));
        addPatientsBehind(3);
        openWindow();
        // Two steps forward lead to patient 3 of 4. The refresh has to store the name typed there
        // and return to 3, although it reads the register again from the database.
        click(u"CmdTol(2)"_s);
        click(u"CmdTol(2)"_s);
        typeInto(control(u"txtname"_s), u"زيد"_s);
        m_w->findChild<QAction *>(u"MnuRefresh"_s)->trigger();
        QCOMPARE(control<QLineEdit>(u"TxtNum"_s)->text(), u"3"_s);
        QCOMPARE(scalar(u"SELECT names FROM tab_person WHERE id = 3"_s).toString(), u"زيد"_s);
    }

    // A new patient whose name is an existing patient's, however its letters
    // were written, gets one note with that patient's number; nothing stops
    // the registration, and the name is stored as typed.
    void aNewPatientWithAKnownNameGetsOneNote()
    {
        QVERIFY(clinic::ensureRegisterSeeded(m_db, m_t->clock.today()));
        addPatientsBehind(1);
        QVERIFY(m_db.exec(u"UPDATE tab_person SET names = ? WHERE id = 1"_s, {u"سعاد"_s}));
        // This stored name has a hamza on the alef and two spaces in the middle. The name typed
        // below has neither, uses another form of yeh and ends in a space, yet must count as the
        // same name.
        QVERIFY(m_db.exec(u"UPDATE tab_person SET names = ? WHERE id = 2"_s, {u"أحمد  علي"_s}));
        openWindow();
        auto *note = control<QLabel>(u"LblSameName"_s);
        QVERIFY(!note->isVisible());
        m_w->findChild<QAction *>(u"MnuNew"_s)->trigger();
        QCOMPARE(control<QLineEdit>(u"TxtNum"_s)->text(), u"3"_s);
        auto *name = control<QLineEdit>(u"txtname"_s);
        typeInto(name, u"احمد علی "_s);
        // Return finishes the entry, and the note is looked for after that.
        QTest::keyClick(name, Qt::Key_Return);
        QVERIFY(note->isVisible());
        QCOMPARE(note->text(), u"تنبيه: في السجل مريض بالاسم نفسه، رقمه 2. تأكد قبل تسجيل المريض مرة ثانية."_s);
        // The hint is a label in the window and not a message, so it does not interrupt the
        // registration.
        QVERIFY(m_t->messages.shown().isEmpty());
        // Once only.
        note->hide();
        QTest::keyClick(name, Qt::Key_Return);
        QVERIFY(!note->isVisible());
        m_w->findChild<QAction *>(u"MnuRefresh"_s)->trigger();
        QCOMPARE(scalar(u"SELECT names FROM tab_person WHERE id = 3"_s).toString(), u"احمد علی "_s);
        QCOMPARE(scalar(u"SELECT count(*) FROM tab_person"_s).toInt(), 3);
    }

    // Another name, or a name typed into a patient already registered, gets
    // no note.
    void noNoteForAnotherNameOrAnOldPatient()
    {
        QVERIFY(clinic::ensureRegisterSeeded(m_db, m_t->clock.today()));
        QVERIFY(m_db.exec(u"UPDATE tab_person SET names = ? WHERE id = 1"_s, {u"أحمد علي"_s}));
        addPatientsBehind(1);
        openWindow();
        auto *note = control<QLabel>(u"LblSameName"_s);
        auto *name = control<QLineEdit>(u"txtname"_s);
        click(u"CmdTol(2)"_s);
        QCOMPARE(control<QLineEdit>(u"TxtNum"_s)->text(), u"2"_s);
        // Patient 2 was already registered when the window opened, so a name equal to patient 1's
        // gives no note here.
        typeInto(name, u"احمد علي"_s);
        QTest::keyClick(name, Qt::Key_Return);
        QVERIFY(!note->isVisible());
        m_w->findChild<QAction *>(u"MnuNew"_s)->trigger();
        // This patient is new, but the name only begins like the known one: عليان is longer than
        // علي, and a shared beginning is not enough.
        typeInto(name, u"احمد عليان"_s);
        QTest::keyClick(name, Qt::Key_Return);
        QVERIFY(!note->isVisible());
    }

    // The credit, contact and greeting lines come from the About section of the settings. The
    // message must place them between rules of 32 equal signs and end with the path of the data
    // file.
    void aboutShowsTheMakersLines()
    {
        m_t->settings.setValue(u"About"_s, u"Credit"_s, u"Maker"_s);
        m_t->settings.setValue(u"About"_s, u"Contact"_s, u"mail"_s);
        m_t->settings.setValue(u"About"_s, u"Greeting"_s, u"hello"_s);
        openWindow();
        click(u"CmdTol(13)"_s);
        const QString rule(32, u'=');
        // The path is enclosed in U+202A and U+202C, which keep a left-to-right path in its
        // reading order inside a right-to-left message.
        QCOMPARE(m_t->messages.last().text,
                 u"Kalvaro "_s + platform::suiteVersion() + u"\n"_s + rule + u"\nاعد و صمم هذا البرنامج Maker\n"_s
                     + rule + u"\nmail\n"_s + rule + u"\nhello\n"_s + rule + u"\nملف البيانات:\n\u202A"_s
                     + QDir::toNativeSeparators(dbPath()) + u"\u202C"_s);
        QCOMPARE(m_t->messages.last().title, u"حول البرنامج"_s);
        QVERIFY(m_t->messages.last().rightToLeftReading);
        // The suite's version as the build set it: numbers and points.
        QVERIFY(QRegularExpression(u"^\\d+\\.\\d+\\.\\d+$"_s).match(platform::suiteVersion()).hasMatch());
    }

    void surgicalReportsOpenOnTheCurrentPatient_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("toolbar") << u"CmdTol(6)"_s;
        QTest::newRow("menu") << u"Mnu_Report"_s;
    }
    void surgicalReportsOpenOnTheCurrentPatient()
    {
        QFETCH(QString, command);
        addPatientsBehind(2);
        openWindow();
        QVERIFY(m_w->DatPerson->moveLast());
        // The name is typed and not stored by any command, yet the dialog's title below must
        // already contain it.
        typeInto(control<QLineEdit>(u"txtname"_s), u"ريم"_s);
        QStringList opened;
        // Replaces the way the window runs its dialogs, so the test can look at the dialog without
        // waiting for a user to close it. The names are collected in opened and compared
        // afterwards; without that, a dialog that never appeared would go unnoticed.
        m_w->runModal = [&](QDialog &dialog) {
            auto *reports = qobject_cast<clinic::Frm_Rep_J *>(&dialog);
            QVERIFY(reports);
            opened << dialog.objectName();
            QCOMPARE(reports->patient(), 2);
            QCOMPARE(dialog.windowTitle(), u"تقرير الطبيب الجراحي / ريم"_s);
            QVERIFY(dialog.isModal());
        };
        if (command.startsWith(u"CmdTol"_s))
            click(command);
        else
            m_w->findChild<QAction *>(command)->trigger();
        QCOMPARE(opened, QStringList{u"Frm_Rep_J"_s});
        // After the dialog has been opened, the patient must have exactly one row in Tab_Report,
        // whichever command was used.
        QCOMPARE(scalar(u"SELECT count(*) FROM \"Tab_Report\" WHERE \"id_Person\" = 2"_s).toInt(), 1);
    }

    void laboratoryOpensOnTheCurrentVisit_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("toolbar") << u"CmdTol(11)"_s;
        QTest::newRow("sheet") << u"Command2"_s;
    }
    void laboratoryOpensOnTheCurrentVisit()
    {
        QFETCH(QString, command);
        addPatientsBehind(2);
        openWindow();
        QVERIFY(m_w->DatPerson->moveLast());
        // The two patients have visits with keys 1 and 2, so the new visit's key is above 2, while
        // its number for this patient is 2. The dialog must take the key, and its title must show
        // the number.
        click(u"CmdNewVisit"_s);
        const qint64 key = visitKey();
        QVERIFY(key > 2);
        typeInto(control<QLineEdit>(u"txtname"_s), u"ريم"_s);
        QStringList opened;
        m_w->runModal = [&](QDialog &dialog) {
            auto *tests = qobject_cast<clinic::Frm_Tah *>(&dialog);
            QVERIFY(tests);
            opened << dialog.objectName();
            QCOMPARE(tests->visitKey(), key);
            QCOMPARE(dialog.windowTitle(),
                     u"عينة التحاليل الطبية للمريض :  ريم ___ للزيارة رقم :  2 __ بتاريخ : 14/03/2026"_s);
            QVERIFY(dialog.isModal());
        };
        if (command == u"Command2"_s) {
            // Command2 sits on tab 7 of the sheet, so that tab is shown and its events handled
            // before the click.
            control<QTabWidget>(u"SSTab1"_s)->setCurrentIndex(7);
            QCoreApplication::processEvents();
        }
        click(command);
        QCOMPARE(opened, QStringList{u"Frm_Tah"_s});
    }

    // Help opened from the menu shows the general topic in a window that does not block, and Hlp
    // must be false afterwards. A later request from the sheet then chooses its topic by the
    // current tab.
    void generalHelpClearsItsFlagThenTheTabDecides()
    {
        openWindow();
        m_w->findChild<QAction *>(u"Mnu_Kalvaro"_s)->trigger();
        auto helps = m_w->findChildren<clinic::FRm_Help *>();
        QCOMPARE(helps.size(), 1);
        QCOMPARE(helps.first()->topic(), clinic::help::HelpTopic::General);
        QVERIFY(!helps.first()->isModal());
        QVERIFY(helps.first()->isVisible());
        QCOMPARE(m_w->Hlp, false);
        // Each help window is deleted before the next request, so the search for children finds
        // only the newest.
        delete helps.first();
        auto *sheet = control<QTabWidget>(u"SSTab1"_s);
        // The pairs give the tab index and the expected topic: 10 for the complaint, 9 for
        // medicines and 8 for the final diagnosis.
        for (const auto &[tab, topic] :
             {std::pair{10, clinic::help::HelpTopic::Complaint}, std::pair{9, clinic::help::HelpTopic::Medicine},
              std::pair{8, clinic::help::HelpTopic::FinalDiagnosis}}) {
            sheet->setCurrentIndex(tab);
            emit m_w->examSheet()->helpRequested();
            helps = m_w->findChildren<clinic::FRm_Help *>();
            QCOMPARE(helps.size(), 1);
            QCOMPARE(helps.first()->topic(), topic);
            delete helps.first();
        }
    }

    // Without a patient name no report may be made. The toolbar button explains this in a message,
    // while the menu entry only beeps, so the message count stays at one. No preview opens and no
    // row is written for printing.
    void visitReportAsksForANameFirst()
    {
        openWindow();
        click(u"CmdTol(10)"_s);
        QCOMPARE(m_t->messages.count(), 1);
        QCOMPARE(m_t->messages.last().text, u"أدخل اسم المريض أولاً"_s);
        QCOMPARE(m_t->messages.last().title, u"تنبيه"_s);
        m_w->findChild<QAction *>(u"MnuSick"_s)->trigger();
        QCOMPARE(m_t->beep.count, 1); // the menu only beeps
        QCOMPARE(m_t->messages.count(), 1);
        QVERIFY(!m_w->findChild<platform::report::ReportPreview *>());
        QCOMPARE(scalar(u"SELECT count(*) FROM \"Tab_Print_Per\""_s).toInt(), 0);
    }

    void visitReportStoresTypedTextAndStagesOnce()
    {
        openWindow();
        typeInto(control(u"txtname"_s), u"سعاد"_s);
        click(u"CmdTol(10)"_s);
        // The second command previews the same visit again. It opens another preview, but the
        // visit must still have a single row in Tab_Print_Per, so preparing a report twice may not
        // pile up rows.
        m_w->findChild<QAction *>(u"MnuSick"_s)->trigger();
        QVERIFY(m_t->messages.shown().isEmpty());
        QCOMPARE(m_w->findChildren<platform::report::ReportPreview *>().size(), 2); // modeless, one per command
        QCOMPARE(scalar(u"SELECT names FROM tab_person WHERE id = 1"_s).toString(), u"سعاد"_s);
        QCOMPARE(scalar(u"SELECT count(*) FROM \"Tab_Print_Per\" WHERE id_m = 1"_s).toInt(), 1);
    }

    void sheetFindingsAreKeptWhenThePatientChanges()
    {
        addPatientsBehind(2);
        openWindow();
        auto *sheet = m_w->examSheet();
        QVERIFY(sheet);
        QCOMPARE(sheet->objectName(), u"SSTab1"_s);
        QCOMPARE(sheet->currentIndex(), 10);
        // The sheet opens on tab 10, which holds the complaint. The doctor's notes are on a tab
        // that may not have been built yet, so tab 8 is built before typing there.
        sheet->buildTab(8);
        typeInto(control(u"Txt_الشكاية"_s), u"صداع 'O%"_s);
        typeInto(control(u"Txt_ملاحظات_الطبيب"_s), u"زكام"_s);
        click(u"CmdTol(2)"_s); // next patient, no focus change
        // The two findings go to different tables: the complaint to column 4 of tab_visit, found
        // by idkey, and the notes to column 87 of tab_visit1, found by id_m. Both hold the key of
        // visit 1.
        QCOMPARE(scalar(u"SELECT \"4\" FROM tab_visit WHERE idkey = 1"_s).toString(), u"صداع 'O%"_s);
        QCOMPARE(scalar(u"SELECT \"87\" FROM tab_visit1 WHERE id_m = 1"_s).toString(), u"زكام"_s);
        // Patient 2 has no complaint, so the box must be empty and not keep the text of patient 1.
        QVERIFY(control<QPlainTextEdit>(u"Txt_الشكاية"_s)->toPlainText().isEmpty());
        click(u"CmdTol(3)"_s);
        QCOMPARE(control<QPlainTextEdit>(u"Txt_ملاحظات_الطبيب"_s)->toPlainText(), u"زكام"_s);
        // The report of the visit prints what was just typed, unsaved.
        typeInto(control(u"txtname"_s), u"سعاد"_s);
        typeInto(control(u"Txt_الشكاية"_s), u"سعال"_s);
        click(u"CmdTol(10)"_s);
        // The box already held the earlier complaint, so the printed text is compared with the
        // whole content of the box and then searched for the new word.
        QCOMPARE(scalar(u"SELECT shk FROM \"Tab_Print_Per\" WHERE id_m = 1"_s).toString(),
                 control<QPlainTextEdit>(u"Txt_الشكاية"_s)->toPlainText());
        QVERIFY(scalar(u"SELECT shk FROM \"Tab_Print_Per\" WHERE id_m = 1"_s).toString().contains(u"سعال"_s));
        QCOMPARE(scalar(u"SELECT tsh FROM \"Tab_Print_Per\" WHERE id_m = 1"_s).toString(), u"زكام"_s);
    }

    // The window shows with the sheet's first tab alone; the others follow
    // once it is painted, each with what is stored.
    void windowShowsWithOnlyTheFirstTabBuilt()
    {
        addPatientsBehind(1);
        // The findings are stored before the window opens, on the open tab and on others, to show
        // that a tab built late loads its values.
        QVERIFY_EXEC(m_db, u"UPDATE tab_visit SET \"4\" = 'صداع', \"5\" = 'جيدة' WHERE idkey = 1"_s);
        QVERIFY_EXEC(m_db, u"UPDATE tab_visit1 SET \"47\" = 'عفوي' WHERE id_m = 1"_s);
        m_w = std::make_unique<clinic::FrmPerson>(m_t->services());
        QVERIFY(m_w->openRegister());
        m_w->resize(1280, 800);
        // The window is shown without waiting for activation, because a wait would run the event
        // loop and let the other tabs be built before they are checked.
        m_w->show();
        clinic::ExamSheet *sheet = m_w->examSheet();
        QVERIFY(sheet->isVisible());
        for (int i = 0; i < sheet->count(); ++i)
            QCOMPARE(sheet->isTabBuilt(i), i == 10);
        // A field on a tab that is not built does not exist yet, so the search must return null.
        QVERIFY(!m_w->findChild<QComboBox *>(u"Cmb_فتح_العين"_s));
        QCOMPARE(control<QPlainTextEdit>(u"Txt_الشكاية"_s)->toPlainText(), u"صداع"_s);
        // QTRY_VERIFY keeps handling events while it waits, which gives the window the idle time
        // in which it builds the remaining tabs.
        QTRY_VERIFY(sheet->isTabBuilt(0) && sheet->isTabBuilt(4) && sheet->isTabBuilt(9));
        QCOMPARE(sheet->currentIndex(), 10);
        QCOMPARE(control<QComboBox>(u"Cmb_فتح_العين"_s)->currentText(), u"عفوي"_s);
        QCOMPARE(control<QComboBox>(u"Cmb_الحالة_العامة"_s)->currentText(), u"جيدة"_s);
        // Refreshing also stores, so this shows that a field created late does not overwrite the
        // stored value with an empty one.
        QVERIFY(m_w->refreshPatients());
        QCOMPARE(scalar(u"SELECT \"47\" FROM tab_visit1 WHERE id_m = 1"_s).toString(), u"عفوي"_s);
    }

    // Arabic typed into a field of a tab built after the window showed is
    // stored by the move to the next patient and shown again on the way back.
    void editOnALazilyBuiltTabIsStoredOnMove()
    {
        addPatientsBehind(2);
        // Opened by hand and not by openWindow, so that tab 3 can be seen as not built before the
        // wait for activation runs the event loop.
        m_w = std::make_unique<clinic::FrmPerson>(m_t->services());
        QVERIFY(m_w->openRegister());
        m_w->resize(1280, 800);
        m_w->show();
        clinic::ExamSheet *sheet = m_w->examSheet();
        QVERIFY(!sheet->isTabBuilt(3));
        m_w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_w.get()));
        QTabBar *bar = sheet->tabBar();
        // Clicks the tab itself, as a user would, so the tab must be built in time for its field
        // to be visible right after the click.
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(3).center());
        QCOMPARE(sheet->currentIndex(), 3);
        auto *liver = control<QComboBox>(u"Cmb_حجم_الكبد"_s);
        QVERIFY(liver && liver->isVisible());
        typeInto(liver->lineEdit(), u"ضخامة خفيفة"_s);
        click(u"CmdTol(2)"_s); // next patient, no focus change
        QCOMPARE(control<QLineEdit>(u"TxtNum"_s)->text(), u"2"_s);
        QCOMPARE(scalar(u"SELECT \"43\" FROM tab_visit1 WHERE id_m = 1"_s).toString(), u"ضخامة خفيفة"_s);
        // The late-built field must follow the patient too: empty for patient 2, and filled again
        // on the return to patient 1.
        QCOMPARE(liver->currentText(), QString());
        click(u"CmdTol(3)"_s);
        QCOMPARE(liver->currentText(), u"ضخامة خفيفة"_s);
        QCOMPARE(m_t->messages.count(), 0);
    }

    // Visits that cannot be read: the error is shown, and the visit and the
    // findings of the patient before do not stay on screen under this one.
    void unreadableVisitsShowTheErrorAndNoOtherPatientsVisit()
    {
        addPatientsBehind(2);
        // Patient 1 gets a visit date and findings that differ from a new visit's, so anything
        // left on screen after the move would be recognised.
        QVERIFY_EXEC(m_db, u"UPDATE tab_visit SET date_visit = '2020-01-02', \"4\" = 'صداع' WHERE idkey = 1"_s);
        QVERIFY_EXEC(m_db, u"UPDATE tab_visit1 SET \"87\" = 'زكام' WHERE id_m = 1"_s);
        openWindow();
        m_w->examSheet()->buildTab(8);
        QCOMPARE(control<QLineEdit>(u"TxtDateVisit"_s)->text(), u"02/01/2020"_s);
        QCOMPARE(control<QPlainTextEdit>(u"Txt_ملاحظات_الطبيب"_s)->toPlainText(), u"زكام"_s);
        // Renaming the table makes each read of the visits fail, while the patients can still be
        // read.
        QVERIFY_EXEC(m_db, u"ALTER TABLE tab_visit RENAME TO tab_visit_away"_s);

        click(u"CmdTol(2)"_s);
        // The move itself succeeds: the window stands on patient 2 and reports only that the
        // visits failed, in one message that contains the table's name.
        QCOMPARE(control<QLineEdit>(u"TxtNum"_s)->text(), u"2"_s);
        QCOMPARE(m_t->messages.count(), 1);
        QCOMPARE(m_t->messages.last().icon, Message::Icon::Exclamation);
        QVERIFY2(m_t->messages.last().text.contains(u"tab_visit"_s), qPrintable(m_t->messages.last().text));
        // The visit source and its boxes must be empty, since old visit data under a new patient's
        // name would be taken for his.
        QVERIFY(m_w->DatVisit->isEmpty());
        for (const QString &name : {u"TxtDateVisit"_s, u"TxtNumVisit"_s, u"Txt_Id_key_visit"_s})
            QVERIFY2(control<QLineEdit>(name)->text().isEmpty(), qPrintable(name));
        QVERIFY(control<QPlainTextEdit>(u"Txt_الشكاية"_s)->toPlainText().isEmpty());
        QVERIFY(control<QPlainTextEdit>(u"Txt_ملاحظات_الطبيب"_s)->toPlainText().isEmpty());

        // Readable again: the next move shows the visits, with no further message.
        QVERIFY_EXEC(m_db, u"ALTER TABLE tab_visit_away RENAME TO tab_visit"_s);
        click(u"CmdTol(3)"_s);
        QCOMPARE(control<QLineEdit>(u"TxtDateVisit"_s)->text(), u"02/01/2020"_s);
        QCOMPARE(control<QPlainTextEdit>(u"Txt_ملاحظات_الطبيب"_s)->toPlainText(), u"زكام"_s);
        QCOMPARE(m_t->messages.count(), 1);
    }

    // The second command must reuse the window that is already open, so only one Frm_Lab may be a
    // direct child of the main window.
    void printHeadingOpensOnce()
    {
        openWindow();
        m_w->findChild<QAction *>(u"Mnu_Tr"_s)->trigger();
        m_w->findChild<QAction *>(u"Mnu_Tr"_s)->trigger();
        QCOMPARE(m_w->findChildren<clinic::Frm_Lab *>(QString(), Qt::FindDirectChildrenOnly).size(), 1);
        QVERIFY(m_w->findChild<clinic::Frm_Lab *>()->isVisible());
    }

    // Visits

    void visitNumbersContinueAfterDelete()
    {
        openWindow();
        click(u"CmdNewVisit"_s);
        click(u"CmdNewVisit"_s);
        // The first visit is made with the patient, and two more bring the number to 3.
        QCOMPARE(visitNumber(), u"3"_s);
        click(u"CmdDeleteVisit"_s); // visit 3 goes; past the end: the first
        QCOMPARE(visitNumber(), u"1"_s);
        QCOMPARE(m_t->messages.count(), 0);
        click(u"CmdNewVisit"_s);
        // The next number is one above the highest left: with 1 and 2 remaining, the new visit is
        // 3 and the one after it 4.
        QCOMPARE(visitNumber(), u"3"_s);
        click(u"CmdNewVisit"_s);
        QCOMPARE(visitNumber(), u"4"_s);
        QCOMPARE(control<QLineEdit>(u"TxtDateVisit"_s)->text(), u"14/03/2026"_s);
        QCOMPARE(scalar(u"SELECT count(*) FROM tab_visit1 WHERE id_m = ?"_s, {visitKey()}).toInt(), 1);
        // The second visit source must stand on the row of the new visit, because the findings are
        // kept there by the same key.
        QCOMPARE(m_w->Datvisit1->value(u"id_m"_s).toLongLong(), visitKey());
    }

    // One step back from visit 3 shows 2. When 2 is deleted, its follower appears and keeps its
    // number 3; the remaining visits are not renumbered.
    void deletingAMiddleVisitShowsTheNext()
    {
        openWindow();
        click(u"CmdNewVisit"_s);
        click(u"CmdNewVisit"_s);
        click(u"CmdMove_v(0)"_s);
        QCOMPARE(visitNumber(), u"2"_s);
        click(u"CmdDeleteVisit"_s);
        QCOMPARE(visitNumber(), u"3"_s);
        QCOMPARE(m_w->DatVisit->rowCount(), 2);
    }

    void visitKeysRunOverAllPatients()
    {
        openWindow(); // patient 1, key 1
        click(u"CmdNewVisit"_s); // key 2
        click(u"CmdTol(7)"_s); // patient 2, key 3
        QCOMPARE(visitKey(), 3);
        click(u"CmdTol(4)"_s);
        QCOMPARE(visitNumber(), u"1"_s); // the oldest visit of the patient shows
        click(u"CmdNewVisit"_s);
        // Patient 1 has keys 1 and 2 and patient 2 has key 3, so patient 1's next visit gets key
        // 4, although it is only his third.
        QCOMPARE(visitKey(), 4);
        QCOMPARE(visitNumber(), u"3"_s);
    }

    // Patient 2's only visit has the largest key, 3. Deleting it creates a new visit at once, and
    // this must take key 4: with 3 used again, any row still stored under the old key would belong
    // to the new visit.
    void replacementKeyIsAboveTheDeletedOne()
    {
        openWindow();
        click(u"CmdNewVisit"_s); // patient 1: keys 1, 2
        click(u"CmdTol(7)"_s); // patient 2: key 3, the largest
        // A medicine row is attached to the visit so the test can see that it is removed together
        // with it.
        QVERIFY_EXEC(m_db, u"INSERT INTO \"Tab_Medicine_Per\" (id_m) VALUES (3)"_s);
        click(u"CmdDeleteVisit"_s);
        QCOMPARE(visitKey(), 4);
        QCOMPARE(visitNumber(), u"1"_s);
        QCOMPARE(control<QLineEdit>(u"TxtDateVisit"_s)->text(), u"14/03/2026"_s);
        QCOMPARE(scalar(u"SELECT count(*) FROM tab_visit WHERE id_person = 2"_s).toInt(), 1);
        QCOMPARE(scalar(u"SELECT count(*) FROM tab_visit1 WHERE id_m = 4"_s).toInt(), 1);
        QCOMPARE(scalar(u"SELECT count(*) FROM \"Tab_Medicine_Per\""_s).toInt(), 0);
        QCOMPARE(m_t->messages.count(), 0);
    }

    // CmdMove_v(1) goes to the later visit and CmdMove_v(0) to the earlier one. At either end the
    // visit stays as it is and no message appears, unlike the moves between patients.
    void visitMovesStopAtTheEnds()
    {
        openWindow();
        click(u"CmdNewVisit"_s);
        click(u"CmdMove_v(1)"_s);
        QCOMPARE(visitNumber(), u"2"_s);
        click(u"CmdMove_v(0)"_s);
        click(u"CmdMove_v(0)"_s);
        QCOMPARE(visitNumber(), u"1"_s);
        QCOMPARE(m_t->messages.count(), 0);
        QCOMPARE(m_w->Datvisit1->value(u"id_m"_s).toLongLong(), 1);
    }

    void refusedVisitDateKeepsEverythingTyped()
    {
        openWindow();
        click(u"CmdTol(7)"_s);
        typeInto(control(u"txtname"_s), u"سعاد"_s);
        auto *date = control<QLineEdit>(u"TxtDateVisit"_s);
        date->clear();
        // February has no 31st, so the date cannot be stored. The move must then be refused as a
        // whole: one message, the same patient, and both the date and the name still in their
        // boxes.
        typeInto(date, u"31/02/2026"_s);
        m_t->messages.clear();
        click(u"CmdTol(4)"_s);
        QCOMPARE(m_t->messages.count(), 1);
        QCOMPARE(m_t->messages.last().icon, Message::Icon::Exclamation);
        QCOMPARE(control<QLineEdit>(u"TxtNum"_s)->text(), u"2"_s);
        QCOMPARE(date->text(), u"31/02/2026"_s);
        QCOMPARE(control<QLineEdit>(u"txtname"_s)->text(), u"سعاد"_s);
        QVERIFY(!m_w->close()); // nor does leaving the program lose it
        // Once the date is valid the same click goes through and stores the name and the date,
        // though the name was typed before the refusal.
        date->setText(u"15/03/2026"_s);
        click(u"CmdTol(4)"_s);
        QCOMPARE(control<QLineEdit>(u"TxtNum"_s)->text(), u"1"_s);
        QCOMPARE(scalar(u"SELECT names FROM tab_person WHERE id = 2"_s).toString(), u"سعاد"_s);
        QCOMPARE(platform::dates::fromStored(scalar(u"SELECT date_visit FROM tab_visit WHERE id_person = 2"_s)),
                 QDate(2026, 3, 15));
    }

    // Another workstation stores the same patient meanwhile: a field typed
    // into on both is never written over unasked, the message names it by
    // its caption with both values, and the answer decides; other fields
    // merge without a word.
    void aFieldChangedElsewhereTooIsAskedAbout_data()
    {
        QTest::addColumn<bool>("keepMine");
        QTest::newRow("keep-mine") << true;
        QTest::newRow("take-theirs") << false;
    }
    void aFieldChangedElsewhereTooIsAskedAbout()
    {
        QFETCH(bool, keepMine);
        QVERIFY(clinic::ensureRegisterSeeded(m_db, m_t->clock.today()));
        addPatientsBehind(2);
        openWindow();
        click(u"CmdTol(2)"_s);
        QCOMPARE(control<QLineEdit>(u"TxtNum"_s)->text(), u"2"_s);
        // Three kinds of change meet: the telephone is changed on both sides, the name only here
        // and the weight column wzen only behind the window. Only the telephone may lead to a
        // question.
        typeInto(control(u"TxtTel"_s), u"0199"_s);
        typeInto(control(u"txtname"_s), u"سعاد"_s);
        QVERIFY(m_db.exec(u"UPDATE tab_person SET tel = '0122', wzen = '70' WHERE id = 2"_s));
        m_t->messages.clear();
        // Yes keeps the value typed here, 0199, and No takes the other one, 0122.
        m_t->messages.scriptAnswers({keepMine ? Message::Answer::Yes : Message::Answer::No});
        click(u"CmdTol(2)"_s);
        QCOMPARE(m_t->messages.count(), 1);
        const QString text = m_t->messages.last().text;
        QVERIFY2(text.contains(u"الهــــاتـف"_s) && text.contains(u"0122"_s) && text.contains(u"0199"_s),
                 qPrintable(text));
        // The name was changed on this side only, so its caption has no place in the question.
        QVERIFY2(!text.contains(u"اســم المريض"_s), qPrintable(text));
        QCOMPARE(m_t->messages.last().buttons, Message::Buttons::YesNo);
        // The window stays on the patient, whatever the answer.
        QCOMPARE(control<QLineEdit>(u"TxtNum"_s)->text(), u"2"_s);
        QCOMPARE(control<QLineEdit>(u"TxtTel"_s)->text(), keepMine ? u"0199"_s : u"0122"_s);
        // The conflict is settled, so the second click moves on without asking again and the
        // chosen number is stored. The name from here and the 70 from the other side must both be
        // in the row.
        click(u"CmdTol(2)"_s);
        QCOMPARE(m_t->messages.count(), 1);
        QCOMPARE(control<QLineEdit>(u"TxtNum"_s)->text(), u"3"_s);
        QCOMPARE(scalar(u"SELECT tel FROM tab_person WHERE id = 2"_s).toString(), keepMine ? u"0199"_s : u"0122"_s);
        QCOMPARE(scalar(u"SELECT names FROM tab_person WHERE id = 2"_s).toString(), u"سعاد"_s);
        QCOMPARE(scalar(u"SELECT wzen FROM tab_person WHERE id = 2"_s).toString(), u"70"_s);
    }

    // Another workstation deletes the patient while it is being edited here.
    void editOfAPatientDeletedElsewhereGivesAMessage()
    {
        QVERIFY(clinic::ensureRegisterSeeded(m_db, m_t->clock.today()));
        addPatientsBehind(2);
        openWindow();
        // The window stands on patient 2 of three, so there is a patient on each side of the one
        // that is deleted.
        click(u"CmdTol(2)"_s);
        QCOMPARE(control<QLineEdit>(u"TxtNum"_s)->text(), u"2"_s);
        typeInto(control(u"txtname"_s), u"سعاد"_s);
        QVERIFY(m_db.exec(u"DELETE FROM tab_person WHERE id = 2"_s));
        m_t->messages.clear();
        // The move tries to store the typed name first and finds that the row is gone; the text
        // must be the standard sentence for RowGone.
        click(u"CmdTol(2)"_s);
        QCOMPARE(m_t->messages.count(), 1);
        QCOMPARE(m_t->messages.last().text, platform::dbErrorSentence(platform::DbError::Kind::RowGone));
        QCOMPARE(m_t->messages.last().icon, Message::Icon::Exclamation);
        // Not brought back, not stored anywhere else, and the window goes on
        // with the patients that are left.
        QCOMPARE(scalar(u"SELECT count(*) FROM tab_person WHERE id = 2 OR names = 'سعاد'"_s).toInt(), 0);
        QCOMPARE(scalar(u"SELECT count(*) FROM tab_visit WHERE id_person = 2"_s).toInt(), 0);
        QVERIFY(control<QLineEdit>(u"TxtNum"_s)->text() != u"2"_s);
        QVERIFY(control<QLineEdit>(u"txtname"_s)->text() != u"سعاد"_s);
        // On the patient that followed the deleted one, not back on the first.
        QCOMPARE(control<QLineEdit>(u"TxtNum"_s)->text(), u"3"_s);
        QCOMPARE(lcount(), countText(2));
        click(u"CmdTol(1)"_s);
        QCOMPARE(control<QLineEdit>(u"TxtNum"_s)->text(), u"3"_s);
        // Closing must succeed, which shows that the edit that could not be stored does not hold
        // the window back.
        QVERIFY(m_w->close());
        QCOMPARE(scalar(u"SELECT count(*) FROM tab_person"_s).toInt(), 2);
    }

    void leavingStoresWhatWasTyped_data()
    {
        QTest::addColumn<QString>("exit");
        // An empty command stands for closing the window directly; the toolbar button and the menu
        // entry must store in the same way.
        QTest::newRow("window closed") << QString();
        QTest::newRow("toolbar") << u"CmdTol(0)"_s;
        QTest::newRow("menu") << u"MnuExit"_s;
    }
    void leavingStoresWhatWasTyped()
    {
        QFETCH(QString, exit);
        openWindow();
        typeInto(control(u"txtname"_s), u"ليلى"_s);
        // 01/03/2026 means 1 March, as the stored date below confirms.
        control<QLineEdit>(u"TxtDateVisit"_s)->setText(u"01/03/2026"_s);
        if (exit.isEmpty())
            QVERIFY(m_w->close());
        else if (exit.startsWith(u"CmdTol"_s))
            click(exit);
        else
            m_w->findChild<QAction *>(exit)->trigger();
        QVERIFY(!m_w->isVisible());
        QCOMPARE(scalar(u"SELECT names FROM tab_person"_s).toString(), u"ليلى"_s);
        QCOMPARE(platform::dates::fromStored(scalar(u"SELECT date_visit FROM tab_visit"_s)), QDate(2026, 3, 1));
    }

    // Del in the pop-up list grids of the sheet deletes their row, never the patient.
    void delInTheCatalogueAndPhraseListDeletesTheirRow()
    {
        QVERIFY_EXEC(m_db, u"INSERT INTO tab_medicine (\"N_D\", ch_s) VALUES ('Amoxil', 'caps'), ('Brufen', 'tab')"_s);
        QVERIFY_EXEC(m_db, u"INSERT INTO \"tab_Public\" (num_m, list) VALUES (5, 'صورة صدر'), (5, 'طبيعي')"_s);
        openWindow();
        clinic::ExamSheet *sheet = m_w->examSheet();
        QVERIFY(sheet);
        // Pending events are handled first, because the rectangle of a cell is right only after
        // the grid has been laid out.
        auto cellCentre = [](QAbstractItemView *grid, int row, int column) {
            QCoreApplication::processEvents();
            return grid->visualRect(grid->model()->index(row, column)).center();
        };
        sheet->setCurrentIndex(9);
        auto *prescription = control<platform::BoundGrid>(u"Dbg_Midicine"_s);
        // A prescription cell is chosen first, and ComDbg1 then opens the medicine catalogue.
        QTest::mouseClick(prescription->viewport(), Qt::LeftButton, {}, cellCentre(prescription, 0, 1));
        click(u"ComDbg1"_s);
        auto *catalogue = control<platform::BoundGrid>(u"DBG1"_s);
        QVERIFY(catalogue && catalogue->isVisible());
        QTest::mouseClick(catalogue->viewport(), Qt::LeftButton, {}, cellCentre(catalogue, 0, 1));
        // The key is sent to whichever widget has the focus after the click, as a real keyboard
        // would do. Sending it straight to the grid would not show whether the window's delete
        // shortcut gets in first.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
        QCOMPARE(m_t->messages.count(), 0);
        QCOMPARE(scalar(u"SELECT group_concat(\"N_D\") FROM tab_medicine"_s).toString(), u"Brufen"_s);
        QCOMPARE(scalar(u"SELECT count(*) FROM tab_person"_s).toInt(), 1);

        sheet->setCurrentIndex(7);
        // The button's index is one below the list's number, so Com3(4) opens the phrases stored
        // with num_m 5.
        click(u"Com3(4)"_s);
        auto *phrases = control<platform::BoundGrid>(u"DBG3"_s);
        QVERIFY(phrases && phrases->isVisible());
        // The second row is chosen, so the first phrase, صورة صدر, has to remain.
        QTest::mouseClick(phrases->viewport(), Qt::LeftButton, {}, cellCentre(phrases, 1, 2));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
        QCOMPARE(m_t->messages.count(), 0);
        QCOMPARE(scalar(u"SELECT group_concat(list) FROM \"tab_Public\""_s).toString(), u"صورة صدر"_s);
        QCOMPARE(scalar(u"SELECT count(*) FROM tab_person"_s).toInt(), 1);

        // Elsewhere Del is still the window's delete command.
        m_t->messages.scriptAnswers({Message::Answer::No});
        // Typing an empty text only moves the focus to the name box, away from the lists.
        typeInto(control(u"txtname"_s), QString());
        QTest::keyClick(control(u"txtname"_s), Qt::Key_Delete);
        QCOMPARE(m_t->messages.count(), 1);
        QCOMPARE(scalar(u"SELECT count(*) FROM tab_person"_s).toInt(), 1);
    }

    // Work and address lists

    void workListEditShowsAtOnce()
    {
        QVERIFY_EXEC(m_db, u"INSERT INTO tab_work (work) VALUES ('مهندس'), ('طبيب')"_s);
        openWindow();
        auto *work = control<QComboBox>(u"DBCmbWork"_s);
        QCOMPARE(work->count(), 2);
        click(u"CmdWork"_s);
        auto *list = m_w->findChild<clinic::FrmWork *>();
        QVERIFY(list && list->isVisible());
        QCOMPARE(list->windowTitle(), u"قائمة الاعمال"_s);
        auto *grid = list->findChild<platform::BoundGrid *>(u"DBGrid1"_s);
        QAbstractItemModel *model = grid->model();
        // The column is looked up by its name, so the test does not depend on its position in the
        // table.
        const int col = int(list->Data1->columns().indexOf(u"work"_s));
        QCOMPARE(model->rowCount(), 3); // two and the empty row
        // Writing into the empty last row adds a new entry at once, before the list window is
        // closed.
        QVERIFY(model->setData(model->index(2, col), u"استاذ"_s));
        QCOMPARE(scalar(u"SELECT count(*) FROM tab_work"_s).toInt(), 3);
        QVERIFY(model->setData(model->index(1, col), u"طبيبة"_s)); // rows are in order: طبيب, مهندس
        // Row 0 is طبيب. With it deleted, the changed row and the added one are what is left.
        grid->setCurrentIndex(model->index(0, col));
        QTest::keyClick(grid, Qt::Key_Delete);
        QCOMPARE(m_t->messages.count(), 0); // the grid's Del, not the main window's
        QCOMPARE(scalar(u"SELECT group_concat(work) FROM (SELECT work FROM tab_work ORDER BY work) AS o"_s).toString(),
                 u"استاذ,طبيبة"_s);
        QTest::mouseClick(list->findChild<QPushButton *>(u"Command1"_s), Qt::LeftButton);
        QVERIFY(!list->isVisible());
        QStringList items;
        // The choices in the patient window must match the edited list as soon as it is closed, in
        // sorted order and without the deleted entry.
        for (int i = 0; i < work->count(); ++i)
            items << work->itemText(i);
        QCOMPARE(items, (QStringList{u"استاذ"_s, u"طبيبة"_s}));
        QCOMPARE(model->headerData(col, Qt::Horizontal).toString(), QString());
        // The column fills the grid except for a margin of 550 twips, converted to pixels for this
        // screen.
        QCOMPARE(grid->columnWidth(col), grid->width() - platform::twips::toPixelsX(550, grid));
    }

    void addressListClosedAnyWayReReads()
    {
        openWindow();
        click(u"ComAddr"_s);
        auto *list = m_w->findChild<clinic::Frm_Addr *>();
        QVERIFY(list);
        QCOMPARE(list->windowTitle(), u"قائمة العناوين"_s);
        QVERIFY(list->findChild<QPushButton *>(u"OKButton"_s));
        const int col = int(list->Data1->columns().indexOf(u"Addr"_s));
        // The address list is empty, so row 0 is the empty row and writing there adds the entry.
        QVERIFY(list->grid()->model()->setData(list->grid()->model()->index(0, col), u"حلب"_s));
        // The window is closed directly and not with its OKButton; the choices must be read again
        // all the same.
        list->close();
        QCOMPARE(control<QComboBox>(u"DBCAddreess"_s)->count(), 1);
        QCOMPARE(control<QComboBox>(u"DBCAddreess"_s)->itemText(0), u"حلب"_s);
    }

    // A value typed into the box is free text for this patient. It is stored with him, while
    // tab_work and the choices keep their single entry.
    void typingOverAListAddsNothing()
    {
        QVERIFY_EXEC(m_db, u"INSERT INTO tab_work (work) VALUES ('طبيب')"_s);
        openWindow();
        auto *work = control<QComboBox>(u"DBCmbWork"_s);
        work->lineEdit()->clear();
        typeInto(work->lineEdit(), u"نجار"_s);
        QTest::keyClick(work->lineEdit(), Qt::Key_Return);
        QVERIFY(m_w->refreshPatients());
        QCOMPARE(scalar(u"SELECT work FROM tab_person"_s).toString(), u"نجار"_s);
        QCOMPARE(scalar(u"SELECT count(*) FROM tab_work"_s).toInt(), 1);
        QCOMPARE(work->count(), 1);
    }

    // Typing the first letters of an offered value stores those letters:
    // the list is not used to complete them.
    void typingTheStartOfAnOfferedValueStoresWhatWasTyped_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("typed");
        // Each typed text is the beginning of an offered value: طب of طبيب, حل of حلب, A of AB+
        // and مت of متزوج. A box that completed entries would store the longer one.
        QTest::newRow("work") << u"DBCmbWork"_s << u"work"_s << u"طب"_s;
        QTest::newRow("address") << u"DBCAddreess"_s << u"addreess"_s << u"حل"_s;
        QTest::newRow("blood group") << u"TxtZmra"_s << u"ZM_Dm"_s << u"A"_s;
        QTest::newRow("family state") << u"TxtFamilly"_s << u"W_fam"_s << u"مت"_s;
    }
    void typingTheStartOfAnOfferedValueStoresWhatWasTyped()
    {
        QFETCH(QString, field);
        QFETCH(QString, column);
        QFETCH(QString, typed);
        QVERIFY_EXEC(m_db, u"INSERT INTO tab_work (work) VALUES ('طبيب')"_s);
        QVERIFY_EXEC(m_db, u"INSERT INTO tab_addr (\"Addr\") VALUES ('حلب')"_s);
        openWindow();
        auto *combo = control<QComboBox>(field);
        QVERIFY(!combo->completer());
        combo->lineEdit()->clear();
        typeInto(combo->lineEdit(), typed);
        QCOMPARE(combo->currentText(), typed);
        QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
        QVERIFY(m_w->refreshPatients());
        // The column name is put in double quotes because some of these names have mixed case.
        QCOMPARE(scalar(u"SELECT \"%1\" FROM tab_person"_s.arg(column)).toString(), typed);
    }

    // The complaint and diagnosis lists open over the box they fill, inside
    // the sheet, never over the patient's fields above it.
    void complaintAndDiagnosisListsOpenOverTheirBox_data()
    {
        QTest::addColumn<int>("list");
        QTest::addColumn<QString>("field");
        QTest::newRow("11-diagnosis") << 11 << u"Txt_ملاحظات_الطبيب"_s;
        QTest::newRow("12-complaint") << 12 << u"Txt_الشكاية"_s;
    }
    void complaintAndDiagnosisListsOpenOverTheirBox()
    {
        QFETCH(int, list);
        QFETCH(QString, field);
        openWindow();
        buildAllTabs();
        auto *sheet = m_w->examSheet();
        auto *box = control(field);
        QVERIFY(sheet && box);
        // Finds the tab that holds the box and shows it, so the test does not rely on fixed tab
        // numbers.
        for (int i = 0; i < sheet->count(); ++i) {
            if (sheet->widget(i)->isAncestorOf(box))
                sheet->setCurrentIndex(i);
        }
        // The button's index is one below the list's number: list 11 opens with Com3(10) and list
        // 12 with Com3(11).
        click(u"Com3(%1)"_s.arg(list - 1));
        auto *grid = m_w->findChild<QWidget *>(u"DBG3"_s);
        QVERIFY(grid && grid->isVisible());
        // The three widgets have different parents, so their rectangles are converted to the
        // window's coordinates before they are compared.
        const QRect gridRect(grid->mapTo(m_w.get(), QPoint(0, 0)), grid->size());
        const QRect sheetRect(sheet->mapTo(m_w.get(), QPoint(0, 0)), sheet->size());
        const QRect boxRect(box->mapTo(m_w.get(), QPoint(0, 0)), box->size());
        QVERIFY(sheetRect.contains(gridRect));
        QVERIFY(boxRect.intersects(gridRect));
    }

    // Arabic typed into a multi-line box of the window or the sheet starts at
    // the box's right edge.
    void multiLineBoxesStartArabicAtTheRight()
    {
        openWindow();
        buildAllTabs();
        auto *sheet = m_w->examSheet();
        const auto boxes = m_w->findChildren<QPlainTextEdit *>();
        // Without this check the loop would pass without testing anything if the tabs had not been
        // built or the search found no boxes.
        QVERIFY(boxes.size() > 10);
        for (QPlainTextEdit *box : boxes) {
            // The tab holding the box is brought to the front, since a hidden box may not have its
            // final size. Boxes outside the sheet match no tab.
            for (int i = 0; i < sheet->count(); ++i) {
                if (sheet->widget(i)->isAncestorOf(box))
                    sheet->setCurrentIndex(i);
            }
            box->clear();
            typeInto(box, u"سعال"_s);
            QTextCursor start = box->textCursor();
            start.movePosition(QTextCursor::Start);
            // The cursor at the start of the text must stand in the right half of the box: with a
            // view 300 wide, its x must be above 150.
            QVERIFY2(box->cursorRect(start).x() > box->viewport()->width() / 2, qPrintable(box->objectName()));
        }
    }

    // Erasing an entry of a list window removes it from the list and from
    // the choices, however it was stored.
    void erasedListEntryIsNoChoice()
    {
        QVERIFY_EXEC(m_db, u"INSERT INTO tab_work (work) VALUES ('طبيب')"_s);
        QVERIFY_EXEC(m_db, u"INSERT INTO tab_work (work) VALUES ('نجار')"_s);
        // An entry without text is stored as well. It must not be offered, so the box shows two
        // choices for three rows.
        QVERIFY_EXEC(m_db, u"INSERT INTO tab_work (work) VALUES (NULL)"_s);
        openWindow();
        QCOMPARE(control<QComboBox>(u"DBCmbWork"_s)->count(), 2);
        click(u"CmdWork"_s);
        auto *list = m_w->findChild<clinic::FrmWork *>();
        QVERIFY(list);
        const int col = int(list->Data1->columns().indexOf(u"work"_s));
        int row = 0;
        // Searches for the row by its stored value, because its place depends on how the list is
        // sorted and where the empty entry falls.
        while (row < list->Data1->rowCount() && list->Data1->storedValue(row, u"work"_s).toString() != u"نجار"_s)
            ++row;
        // Writing an empty text is how an entry is erased in the grid.
        QVERIFY(list->grid()->model()->setData(list->grid()->model()->index(row, col), QString()));
        list->close();
        // group_concat skips NULL but not empty strings, so an entry left behind as empty text
        // would show up as an extra separator.
        QCOMPARE(scalar(u"SELECT group_concat(work, '|') FROM tab_work"_s).toString(), u"طبيب"_s);
        QCOMPARE(control<QComboBox>(u"DBCmbWork"_s)->count(), 1);
        QCOMPARE(control<QComboBox>(u"DBCmbWork"_s)->itemText(0), u"طبيب"_s);
    }
};

QTEST_MAIN(TestFrmPerson)
#include "tst_frmperson.moc"
