/*
 * Drives the surgical report window through its named controls, much as a user would, and checks
 * both what the window shows and what lands in the Tab_Report table. Each test starts from its own
 * database, puts in the rows it needs, opens the window for a patient, triggers toolbar actions or
 * edits fields, then compares the boxes with SQL results. Dialogs never wait for a user: a runner
 * installed on the window records their names and hands them to a callback the test may set. That
 * callback, like scripted message answers, has to be in place before the action that needs it,
 * because the action runs to its end within the call.
 */
#include "clinic/records/databaselocation.h"
#include "clinic/records/sheet/phrasepopup.h"
#include "clinic/store/clinicdatabase.h"
#include "clinic/surgery/frm_hosp.h"
#include "clinic/surgery/frm_rep_j.h"
#include "platform/db/database.h"
#include "platform/db/dates.h"
#include "platform/db/recordsource.h"
#include "platform/forms/boundgrid.h"
#include "platform/report/reportpreview.h"
#include "platform/testing/pdftext.h"
#include "platform/testing/sqltest.h"
#include "platform/testing/testservices.h"
#include "platform/testing/widgets.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTest>

using namespace Qt::StringLiterals;
using clinic::Frm_Rep_J;
using platform::Message;

// QtTest runs the private slots as tests, with init() before and cleanup() after each one. The
// helpers stay in the plain private section so that they are not run as tests themselves.
class TestFrmRepJ : public QObject {
    Q_OBJECT

private:
    // Has to outlive the database and every window, since the database location and the windows'
    // services come from it.
    std::unique_ptr<platform::testing::TestServices> m_test;
    // One connection shared by the test and the window under test, so the SQL checks see what the
    // window has written.
    platform::Database m_db;
    // The window gets this through a callback instead of a copy, so a second open() also changes
    // what an earlier window is told.
    clinic::CurrentVisit m_visit;
    // Stands in for the user while a dialog runs. When empty, the dialog is only recorded and the
    // caller carries on at once.
    std::function<void(QDialog &)> m_onDialog;
    // Object names of the dialogs in the order they were run, noted before the callback gets to
    // act.
    QStringList m_dialogsRun;

    // The visit is filled in before the window is built, because the window may ask for it as soon
    // as it exists. The returned window must be destroyed before cleanup() closes the database it
    // refers to.
    std::unique_ptr<Frm_Rep_J> open(qint64 patient = 1, const QString &name = u"سامر الحلبي"_s)
    {
        m_visit = clinic::CurrentVisit{QString::number(patient), name, u"1"_s, u"1"_s, u"14/03/2026"_s};
        auto window = std::make_unique<Frm_Rep_J>(m_test->services(), m_db, [this] { return m_visit; });
        window->setDialogRunner([this](QDialog &dialog) {
            m_dialogsRun << dialog.objectName();
            if (m_onDialog)
                m_onDialog(dialog);
        });
        window->show();
        return window;
    }
    // A missing control ends the whole run with qFatal, so callers can use the result without a
    // null check. QVERIFY would not do here, as it returns no value from the function.
    template<typename T> static T *control(QWidget *w, const QString &name)
    {
        T *c = w->findChild<T *>(name);
        if (!c)
            qFatal("no control %s", qPrintable(name));
        return c;
    }
    // The numbered boxes are of two kinds: TXt(2), the date, is a line edit, while TXt(0) is a
    // plain text edit. The line edit is looked for first, and a number that matches neither ends
    // in control()'s qFatal.
    static QString txt(QWidget *w, int i)
    {
        const QString name = u"TXt(%1)"_s.arg(i);
        if (auto *line = w->findChild<QLineEdit *>(name))
            return line->text();
        return control<QPlainTextEdit>(w, name)->toPlainText();
    }
    // For the multi-line boxes only. The date box is a QLineEdit and has to be set through
    // control<QLineEdit>.
    static void setTxt(QWidget *w, int i, const QString &text)
    {
        control<QPlainTextEdit>(w, u"TXt(%1)"_s.arg(i))->setPlainText(text);
    }
    static void press(QWidget *w, const QString &key) { control<QAction>(w, key)->trigger(); }
    int count(const QString &sql, const QVariantList &params = {}) { return m_db.scalar(sql, params).toInt(); }
    // The date is fixed at 2 January 2026, so a prepared report is never mistaken for one the
    // window made, which carries today()'s date. The new id is read back as the largest one, and a
    // failed insert gives -1.
    qint64 addReport(qint64 patient, const QString &diagnosis)
    {
        const bool ok = m_db.exec(u"INSERT INTO \"Tab_Report\" (\"id_Person\", \"التشخيص_البدائي\", \"تاريخ_العملية\") "
                                  "VALUES (?, ?, '2026-01-02')"_s,
                                  {patient, diagnosis})
                            .has_value();
        return ok ? m_db.scalar(u"SELECT max(id) FROM \"Tab_Report\""_s).toLongLong() : -1;
    }
    // The same day as the visit date in open(), written in the format set by initTestCase(), here
    // 14/03/2026.
    static QString today() { return platform::dates::shortDateText(QDate(2026, 3, 14)); }

private Q_SLOTS:
    void initTestCase()
    {
        QApplication::setLayoutDirection(Qt::RightToLeft);
        // Set once for the whole run, as the expected texts of the date box are written day first.
        platform::dates::setShortDateFormat(u"dd/MM/yyyy"_s);
    }
    void init()
    {
        // The services come first, since the database location is taken from them.
        m_test = std::make_unique<platform::testing::TestServices>();
        QVERIFY(clinic::openClinicDatabase(m_db, clinic::databaseLocation(m_test->services())));
        // A callback left from the test before may hold that test's values, such as its PDF path,
        // and must not run in this one.
        m_onDialog = {};
        m_dialogsRun.clear();
    }
    void cleanup()
    {
        // The reverse of init(): the database is closed before the services that gave its location
        // go away.
        m_db.close();
        m_test.reset();
    }

    void firstUseMakesExactlyOneReportDatedToday()
    {
        auto w = open(1);
        QCOMPARE(count(u"SELECT count(*) FROM \"Tab_Report\""_s), 1);
        // The store keeps the date as year-month-day, while the box shows the same day as
        // 14/03/2026.
        QCOMPARE(
            count(
                u"SELECT count(*) FROM \"Tab_Report\" WHERE \"id_Person\" = 1 AND \"تاريخ_العملية\" = '2026-03-14'"_s),
            1);
        QCOMPARE(txt(w.get(), 2), today());
        QCOMPARE(txt(w.get(), 8), u"1"_s);
        // TXt(7) shows the report's own number and TXt(8) the patient's. A number in TXt(7) means
        // the report is already stored; an unsaved one leaves it empty.
        QVERIFY(!txt(w.get(), 7).isEmpty());
        QCOMPARE(w->windowTitle(), u"تقرير الطبيب الجراحي / سامر الحلبي"_s);
        QVERIFY(control<QWidget>(w.get(), u"TXt(7)"_s)->isHidden());
    }

    void aPatientWithoutReportsGetsOneOnActivation()
    {
        // Another patient's report makes sure that the check is made per patient and not on the
        // table being empty.
        addReport(2, u"other"_s);
        auto w = open(1);
        QCOMPARE(count(u"SELECT count(*) FROM \"Tab_Report\" WHERE \"id_Person\" = 1"_s), 1);
        QCOMPARE(count(u"SELECT count(*) FROM \"Tab_Report\""_s), 2);
        QCOMPARE(txt(w.get(), 8), u"1"_s);
        QCOMPARE(txt(w.get(), 2), today());
        // Activating again with a stored report adds nothing.
        w->Activate();
        QCOMPARE(count(u"SELECT count(*) FROM \"Tab_Report\" WHERE \"id_Person\" = 1"_s), 1);
    }

    void everyFieldIsBoundAndStoredAsTyped()
    {
        addReport(1, u"a"_s);
        addReport(1, u"b"_s);
        auto w = open(1);
        // Quotes, percent, underscore and star would break or change a statement put together from
        // text, so they show that values arrive unaltered. The box number added to each makes two
        // swapped columns visible.
        const QString odd = u"O'Neil \"x\" 50% a_b *"_s;
        for (int i : {0, 1, 3, 4, 5, 6})
            setTxt(w.get(), i, odd + QString::number(i));
        // Both 5 February and 2 May are valid days, so a reading with day and month exchanged
        // would store 2026-05-02 and fail below.
        control<QLineEdit>(w.get(), u"TXt(2)"_s)->setText(u"05/02/2026"_s);
        control<QComboBox>(w.get(), u"DBCB"_s)->setEditText(u"مشفى المواساة"_s);
        control<QComboBox>(w.get(), u"Cmb"_s)->setCurrentIndex(1);
        // Moving to the next report is what writes the edits of this one.
        press(w.get(), u"next"_s);
        // The smallest id is report "a", the one edited; the window itself is on "b" by now.
        const QString where = u"id = (SELECT min(id) FROM \"Tab_Report\")"_s;
        // The position in the list is the box number. Place 2 is left empty because the date box
        // is checked on its own, and the loops pass over it.
        const QStringList columns{u"التشخيص_البدائي"_s,   u"التشخيص_النهائي"_s, u""_s,
                                  u"نوع_العمل_الجراحي"_s, u"وصف_العملية"_s,     u"اختلاطات"_s,
                                  u"ملاحظات_الطبيب"_s};
        for (int i : {0, 1, 3, 4, 5, 6})
            QCOMPARE(
                m_db.scalar(u"SELECT "_s + platform::quoted(columns.at(i)) + u" FROM \"Tab_Report\" WHERE "_s + where)
                    .toString(),
                odd + QString::number(i));
        QCOMPARE(m_db.scalar(u"SELECT \"تاريخ_العملية\" FROM \"Tab_Report\" WHERE "_s + where).toString(),
                 u"2026-02-05"_s);
        QCOMPARE(m_db.scalar(u"SELECT \"اسم_المشفى\" FROM \"Tab_Report\" WHERE "_s + where).toString(),
                 u"مشفى المواساة"_s);
        QCOMPARE(m_db.scalar(u"SELECT \"نتيجة_العملية\" FROM \"Tab_Report\" WHERE "_s + where).toString(), u"تحسن"_s);
        // The second report shows its own text, so the edits did not carry over with the move.
        QCOMPARE(txt(w.get(), 0), u"b"_s);
    }

    void outcomeChoicesInOrder()
    {
        auto w = open(1);
        auto *cmb = control<QComboBox>(w.get(), u"Cmb"_s);
        QStringList items;
        for (int i = 0; i < cmb->count(); ++i)
            items << cmb->itemText(i);
        QCOMPARE(items, (QStringList{u"شفاء"_s, u"تحسن"_s, u"عدم تحسن"_s, u"انتكاس"_s, u"وفاة"_s}));
        QVERIFY(cmb->isEditable());
    }

    void nextAndPreviousStopAtTheEnds()
    {
        addReport(1, u"a"_s);
        // Stored between "a" and "b" but for patient 2, so going from "a" to "b" shows that other
        // patients' reports are passed over.
        addReport(2, u"x"_s);
        addReport(1, u"b"_s);
        addReport(1, u"c"_s);
        auto w = open(1);
        QCOMPARE(txt(w.get(), 0), u"a"_s);
        press(w.get(), u"prev"_s);
        QCOMPARE(txt(w.get(), 0), u"a"_s);
        press(w.get(), u"next"_s);
        QCOMPARE(txt(w.get(), 0), u"b"_s);
        press(w.get(), u"next"_s);
        // One press reaches "c" and the other finds no further report, so it stays there without a
        // message.
        press(w.get(), u"next"_s);
        QCOMPARE(txt(w.get(), 0), u"c"_s);
        press(w.get(), u"prev"_s);
        QCOMPARE(txt(w.get(), 0), u"b"_s);
        QCOMPARE(m_test->messages.count(), 0);
    }

    void aNewReportIsStoredWhenLeftAndKeptOnActivation()
    {
        addReport(1, u"a"_s);
        auto w = open(1);
        press(w.get(), u"new"_s);
        QVERIFY(txt(w.get(), 7).isEmpty());
        QCOMPARE(txt(w.get(), 8), u"1"_s);
        QCOMPARE(txt(w.get(), 2), today());
        QCOMPARE(txt(w.get(), 0), QString());
        // Activation (as after the hospital list) keeps the unsaved report.
        w->Activate();
        // The blank report lives only in the window so far; the table still holds just "a".
        QCOMPARE(count(u"SELECT count(*) FROM \"Tab_Report\""_s), 1);
        setTxt(w.get(), 0, u"new one"_s);
        // A new report without a number does not move.
        press(w.get(), u"next"_s);
        QCOMPARE(txt(w.get(), 0), u"new one"_s);
        w->close();
        // Closing the window stored the typed report, with the date and patient it was given when
        // it was begun.
        QCOMPARE(
            count(u"SELECT count(*) FROM \"Tab_Report\" WHERE \"id_Person\" = 1 AND \"تاريخ_العملية\" = '2026-03-14'"
                  " AND \"التشخيص_البدائي\" = 'new one'"_s),
            1);
    }

    void deletingTheOnlyReportLeavesABlankOne()
    {
        const qint64 only = addReport(1, u"a"_s);
        auto w = open(1);
        // The question is asked while the delete action runs, so its answer has to be waiting
        // beforehand.
        m_test->messages.scriptAnswers({Message::Answer::Yes});
        press(w.get(), u"del"_s);
        QCOMPARE(m_test->messages.last().title, u"تنبيه"_s);
        QCOMPARE(m_test->messages.last().text, u"هل بالتأكيد تريد حذف هذا التقرير\nفي حال نقرت نعم لن يمكنك التراجع"_s);
        QCOMPARE(m_test->messages.last().buttons, Message::Buttons::YesNo);
        // A count of 1 could also mean that nothing was deleted. The next two checks rule that
        // out: the old id is gone and the box shows another number.
        QCOMPARE(count(u"SELECT count(*) FROM \"Tab_Report\" WHERE \"id_Person\" = 1"_s), 1);
        QCOMPARE(count(u"SELECT count(*) FROM \"Tab_Report\" WHERE id = ?"_s, {only}), 0);
        QVERIFY(txt(w.get(), 7).toLongLong() != only);
        QCOMPARE(txt(w.get(), 0), QString());
        QCOMPARE(txt(w.get(), 2), today());
        QCOMPARE(txt(w.get(), 8), u"1"_s);
        QCOMPARE(w->windowTitle(), u"تقرير الطبيب الجراحي / سامر الحلبي"_s);
    }

    void deletingTheLastOfSeveralShowsTheFirst()
    {
        addReport(1, u"a"_s);
        addReport(1, u"b"_s);
        addReport(1, u"c"_s);
        auto w = open(1);
        press(w.get(), u"next"_s);
        press(w.get(), u"next"_s);
        QCOMPARE(txt(w.get(), 0), u"c"_s);
        m_test->messages.scriptAnswers({Message::Answer::Yes});
        press(w.get(), u"del"_s);
        // After "c" there is nothing to move on to, and the window goes to the first report, not
        // back to "b".
        QCOMPARE(txt(w.get(), 0), u"a"_s);
        QCOMPARE(count(u"SELECT count(*) FROM \"Tab_Report\" WHERE \"id_Person\" = 1"_s), 2);
        // A middle one: the next takes its place.
        press(w.get(), u"next"_s);
        // With No, both rows stay and the window still shows "b".
        m_test->messages.scriptAnswers({Message::Answer::No});
        press(w.get(), u"del"_s);
        QCOMPARE(count(u"SELECT count(*) FROM \"Tab_Report\" WHERE \"id_Person\" = 1"_s), 2);
        QCOMPARE(txt(w.get(), 0), u"b"_s);
    }

    void theDateBoxTakesDigitsAndSlashesOnly()
    {
        auto w = open(1);
        auto *date = control<QLineEdit>(w.get(), u"TXt(2)"_s);
        date->clear();
        // The letters and the dashes are dropped one by one and the rest kept in order, which
        // leaves 12/03/2026.
        QTest::keyClicks(date, u"1a2/b0-3/2x026"_s);
        QCOMPARE(date->text(), u"12/03/2026"_s);
        // QTest::keyClicks sends Latin-1 characters only, so the Arabic letter needs another way
        // in.
        platform::testing::typeInto(date, u"ب"_s);
        QCOMPARE(date->text(), u"12/03/2026"_s);
    }

    void aDateTheStoreRefusesKeepsTheReport()
    {
        addReport(1, u"a"_s);
        addReport(1, u"b"_s);
        auto w = open(1);
        // February has no 31st. The move is refused with one message, and both the date as typed
        // and the other edit stay in the boxes to be corrected.
        control<QLineEdit>(w.get(), u"TXt(2)"_s)->setText(u"31/02/2026"_s);
        setTxt(w.get(), 0, u"kept"_s);
        press(w.get(), u"next"_s);
        QCOMPARE(m_test->messages.count(), 1);
        QCOMPARE(m_test->messages.last().icon, Message::Icon::Exclamation);
        QCOMPARE(txt(w.get(), 0), u"kept"_s);
        QCOMPARE(txt(w.get(), 2), u"31/02/2026"_s);
        // Corrected, it goes.
        control<QLineEdit>(w.get(), u"TXt(2)"_s)->setText(u"28/02/2026"_s);
        press(w.get(), u"next"_s);
        QCOMPARE(txt(w.get(), 0), u"b"_s);
        // The text typed before the refusal is stored together with the corrected date.
        QCOMPARE(
            count(
                u"SELECT count(*) FROM \"Tab_Report\" WHERE \"التشخيص_البدائي\" = 'kept' AND \"تاريخ_العملية\" = '2026-02-28'"_s),
            1);
    }

    void theDatePickerWritesIntoTheBox()
    {
        auto w = open(1);
        // Setting the date from code emits the same change signal as a user's choice, so the path
        // into the text box is the real one.
        control<QDateEdit>(w.get(), u"DTPicker1"_s)->setDate(QDate(2025, 12, 1));
        QCOMPARE(txt(w.get(), 2), u"01/12/2025"_s);
    }

    void anAddedHospitalIsOfferedAtOnce()
    {
        QVERIFY_EXEC(m_db, u"INSERT INTO \"Tab_اسم_المشفى\" (names) VALUES ('Old')"_s);
        auto w = open(1);
        auto *dbcb = control<QComboBox>(w.get(), u"DBCB"_s);
        QCOMPARE(dbcb->count(), 1);
        // The cast relies on the button opening Frm_Hosp, which the check of m_dialogsRun confirms
        // afterwards. A QVERIFY that fails in here leaves only the lambda, but still marks the
        // test as failed.
        m_onDialog = [](QDialog &dialog) {
            auto &list = static_cast<clinic::Frm_Hosp &>(dialog);
            QVERIFY(list.Data1->addNew());
            list.Data1->setValue(u"names"_s, u"مشفى الأسد الجامعي"_s);
            QVERIFY(list.Data1->update());
        };
        control<QPushButton>(w.get(), u"Command1"_s)->click();
        QCOMPARE(m_dialogsRun, QStringList{u"Frm_Hosp"_s});
        QCOMPARE(dbcb->count(), 2);
        QVERIFY(dbcb->findText(u"مشفى الأسد الجامعي"_s) >= 0);
        // The new name is offered but not chosen; the report's hospital stays empty until the user
        // picks one.
        QCOMPARE(dbcb->currentText(), QString());
        // Renaming only does not read the list again.
        m_onDialog = [](QDialog &dialog) {
            auto &list = static_cast<clinic::Frm_Hosp &>(dialog);
            QVERIFY(list.Data1->moveFirst());
            list.Data1->setValue(u"names"_s, u"Renamed"_s);
            QVERIFY(list.Data1->update());
        };
        control<QPushButton>(w.get(), u"Command1"_s)->click();
        // The box still lists the names it read earlier, so the new spelling is not found.
        QVERIFY(dbcb->findText(u"Renamed"_s) < 0);
        QCOMPARE(count(u"SELECT count(*) FROM \"Tab_Report\""_s), 1);
    }

    void twoPhrasesAreAppendedInBraces()
    {
        for (const QString &p : {u"التهاب زائدة"_s, u"حاد"_s, u"other list"_s})
            QVERIFY_EXEC(m_db, u"INSERT INTO \"tab_Public\" (num_m, list) VALUES (?, ?)"_s,
                         {p == u"other list"_s ? 12 : 11, p});
        // A blank phrase, which opening the list is expected to delete from the table itself, as
        // the count below shows.
        QVERIFY_EXEC(m_db, u"INSERT INTO \"tab_Public\" (num_m, list) VALUES (11, ' ')"_s);
        auto w = open(1);
        control<QPushButton>(w.get(), u"Com3(1)"_s)->click();
        auto *grid = control<QTableView>(w.get(), u"DBG3"_s);
        QVERIFY(grid->isVisible());
        QCOMPARE(count(u"SELECT count(*) FROM \"tab_Public\" WHERE list = ' '"_s), 0);
        auto *popup = w->findChild<clinic::sheet::PhrasePopup *>();
        QVERIFY(popup);
        QCOMPARE(popup->openList(), 11);
        // Pending events are handled first so that the row's rectangle is up to date. The single
        // click comes before the double click because an item view reports a double click only on
        // the index last pressed.
        auto pick = [&](int row) {
            QCoreApplication::processEvents();
            const QRect r = grid->visualRect(grid->model()->index(row, 2));
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, r.center());
            QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, r.center());
        };
        pick(0);
        pick(1);
        // Each phrase is put in its own braces and added after what is there. Only the box
        // belonging to the pressed button changes.
        QCOMPARE(txt(w.get(), 1), u"{التهاب زائدة}{حاد}"_s);
        QCOMPARE(txt(w.get(), 0), QString());
        // Esc closes the list, not the window.
        QTest::keyClick(grid, Qt::Key_Escape);
        QVERIFY(!grid->isVisible());
        QVERIFY(w->isVisible());
        control<QPushButton>(w.get(), u"Com3(1)"_s)->click();
        QVERIFY(grid->isVisible());
        // Any toolbar button hides the list first.
        press(w.get(), u"prev"_s);
        QVERIFY(!grid->isVisible());
    }

    // The list numbers do not follow the button numbers: both diagnosis buttons share list 11, and
    // button 2 opens 16 while button 3 opens 13.
    void phraseButtonsOpenTheirLists_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("list");
        QTest::newRow("initial-diagnosis") << 0 << 11;
        QTest::newRow("final-diagnosis") << 1 << 11;
        QTest::newRow("kind-of-work") << 2 << 16;
        QTest::newRow("description") << 3 << 13;
        QTest::newRow("complications") << 4 << 14;
        QTest::newRow("notes") << 5 << 15;
    }
    void phraseButtonsOpenTheirLists()
    {
        QFETCH(int, button);
        QFETCH(int, list);
        auto w = open(1);
        // A fixed size, laid out before the click, gives the placement check below the same
        // conditions for each button.
        w->resize(1366, 700);
        QCoreApplication::processEvents();
        control<QPushButton>(w.get(), u"Com3(%1)"_s.arg(button))->click();
        auto *popup = w->findChild<clinic::sheet::PhrasePopup *>();
        QCOMPARE(popup->openList(), list);
        auto *grid = control<QTableView>(w.get(), u"DBG3"_s);
        QVERIFY(grid->isVisible());
        // The whole list has to lie inside the window, not just its corner, or some phrases could
        // not be reached.
        QVERIFY(w->rect().contains(grid->geometry()));
        // A click on a text box hides it.
        QTest::mouseClick(control<QPlainTextEdit>(w.get(), u"TXt(0)"_s)->viewport(), Qt::LeftButton);
        QVERIFY(!grid->isVisible());
    }

    void printReadsBackWithTheReportAndHeading()
    {
        // The heading is read from the database, so the row must exist before printing.
        QVERIFY_EXEC(m_db, u"INSERT INTO \"tab_Lab\" (lab) VALUES ('عيادة الجراحة العامة')"_s);
        addReport(1, u"first"_s);
        auto w = open(1, u"سامر الحلبي"_s);
        press(w.get(), u"new"_s);
        setTxt(w.get(), 0, u"كتلة في البطن"_s);
        setTxt(w.get(), 4, u"استئصال الكتلة بالتنظير"_s);
        control<QComboBox>(w.get(), u"Cmb"_s)->setCurrentIndex(0);
        const QString pdf = m_test->file(u"surgery.pdf"_s);
        // The export asks for a file name, so the path is queued just before it. The pages are
        // laid out again first.
        m_onDialog = [this, pdf](QDialog &dialog) {
            auto &preview = static_cast<platform::report::ReportPreview &>(dialog);
            preview.repaginate();
            m_test->files.answers << pdf;
            QVERIFY(preview.exportPdf());
        };
        press(w.get(), u"print"_s);
        QCOMPARE(m_dialogsRun, QStringList{u"DataReport1"_s});
        // The new report was stored before it was printed.
        QCOMPARE(count(u"SELECT count(*) FROM \"Tab_Report\" WHERE \"التشخيص_البدائي\" = 'كتلة في البطن'"_s), 1);
        QVERIFY(!txt(w.get(), 7).isEmpty());
        // Text read back from a PDF may have its spaces in other places, so blanks are removed
        // from both sides before comparing.
        static const QRegularExpression blanks(u"\\s+"_s);
        const QString text = platform::testing::pdfText(pdf).remove(blanks);
        for (const QString &word :
             {u"عيادة الجراحة العامة"_s, u"سامر الحلبي"_s, u"كتلة في البطن"_s, u"استئصال الكتلة بالتنظير"_s, u"شفاء"_s})
            QVERIFY2(text.contains(QString(word).remove(blanks)), qPrintable(word + u"\n"_s + text));
        // "first" belongs to the same patient, so its absence shows that only the report on screen
        // is printed.
        QVERIFY(!text.contains(u"first"_s));
    }

    void aFailedPrintShowsTheEngineErrorAndPrintsNothing()
    {
        auto w = open(1);
        // Dropped only after the window has opened, so that printing is the step that meets the
        // missing table.
        QVERIFY_EXEC(m_db, u"DROP TABLE \"Tab_Report\""_s);
        press(w.get(), u"print"_s);
        // No preview was run: the error is reported instead of an empty page being shown.
        QVERIFY(m_dialogsRun.isEmpty());
        QCOMPARE(m_test->messages.count(), 1);
        QCOMPARE(m_test->messages.last().title, u"رسالة خطأ"_s);
        QCOMPARE(m_test->messages.last().icon, Message::Icon::Stop);
        // Compared without regard to case, because the message is the engine's own wording.
        QVERIFY2(m_test->messages.last().text.contains(u"Tab_Report"_s, Qt::CaseInsensitive),
                 qPrintable(m_test->messages.last().text));
    }
};

// Creates the QApplication that widgets need. The moc file is included below it because the
// Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(TestFrmRepJ)
#include "tst_frmrepj.moc"
