/*
 * Drives the patient search dialog through its own controls and checks where the main window
 * lands, what is said and how often it beeps. init() stores seven patients through m_db;
 * openWindows() then opens the main window and, over its record sources, the search. A search by
 * name or number moves the main window's patient directly, while a search by dates opens a results
 * window whose chosen visit moves it. The dialog works on the main window's database and controls,
 * so it must be destroyed first.
 */
#include "clinic/records/databaselocation.h"
#include "clinic/records/frmperson.h"
#include "clinic/search/frm_find_date.h"
#include "clinic/search/frmfindall.h"
#include "clinic/store/clinicdatabase.h"
#include "clinic/store/visits.h"
#include "platform/db/database.h"
#include "platform/db/dates.h"
#include "platform/db/recordsource.h"
#include "platform/forms/twips.h"
#include "platform/testing/sqltest.h"
#include "platform/testing/testservices.h"
#include "platform/testing/widgets.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using namespace Qt::StringLiterals;
using platform::Message;

// Lets the icon be a column of test data, fetched with QFETCH. The declaration has to stand
// outside any namespace and before the first use of the type as a column.
Q_DECLARE_METATYPE(platform::Message::Icon)

namespace {

// Patients by number; in name order they are 5, 3, 1, 4, 7, 2, 6.
const QStringList kNames{u"سامي يوسف"_s,     u"محمد أحمد"_s,   u"أحمد سعيد"_s, u"سامي يوسف"_s,
                         u"Kevin O'Brien"_s, u"نجمة* الصبح"_s, u"عبد الحميد"_s};

} // namespace

// QtTest runs each private slot as a test, apart from init(), cleanup() and the _data functions,
// so the helpers stay in the plain private section.
class TestFrmFindAll : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<platform::testing::TestServices> m_t;
    std::unique_ptr<clinic::FrmPerson> m_w;
    std::unique_ptr<clinic::FrmFindAll> m_find;
    platform::Database m_db; // a second connection, for the fixture and for checking
    // Key of the visit that init() adds for patient 3. The period tests use it to find that
    // visit's row and to check that the main window went to this visit and not to the patient's
    // first.
    qint64 m_secondVisitOf3 = 0;

    // The register is opened before the window is shown, and the size is fixed so that the layout
    // does not depend on the screen's default.
    void openWindows()
    {
        m_w = std::make_unique<clinic::FrmPerson>(m_t->services());
        QVERIFY(m_w->openRegister());
        m_w->resize(1280, 800);
        m_w->show();
        openSearch();
    }
    // Can be called again after a search has closed the dialog; the assignment then destroys the
    // earlier one.
    void openSearch()
    {
        m_find = std::make_unique<clinic::FrmFindAll>(
            m_t->services(), m_w->database(),
            clinic::MainWindowRecords{m_w->DatPerson, m_w->DatVisit, m_w->TxtNum, m_w->txtname}, m_w.get());
        m_find->show();
        m_find->activateWindow();
        // Keyboard focus exists only in an active window, so the focus checks would fail if the
        // test went on before this.
        QVERIFY(QTest::qWaitForWindowActive(m_find.get()));
    }
    // The default type is enough for checking visibility, focus or position; a test names the
    // class when it needs the text or the checked state.
    template<class T = QWidget> T *control(const QString &name) const
    {
        return platform::testing::findControl<T>(m_find.get(), name);
    }
    QLineEdit *find() const { return control<QLineEdit>(u"TxtFind"_s); }
    // Sends the text as keystrokes, so the dialog searches at each letter as it does for a user.
    // Tests that need just the final content, such as the date boxes, use setText() instead.
    static void typeInto(QWidget *w, const QString &text)
    {
        platform::testing::typeInto(w, text, platform::testing::BeforeTyping::TakeFocus);
    }
    // click() presses the button without giving it the focus, unlike a mouse click. Tests that
    // check where the focus goes must allow for that.
    void clickOk() { control<QPushButton>(u"OKButton"_s)->click(); }
    void choose(const QString &option) { control<QRadioButton>(option)->click(); }
    QString shownNumber() const { return m_w->TxtNum->text(); }
    // Moves the main window's own record source, without the search dialog, to set the starting
    // patient.
    void movePatientTo(qint64 id) { QVERIFY(m_w->DatPerson->findFirst(u"id"_s, id)); }
    // SQLite's total_changes() counts the rows changed through the asking connection. It must
    // therefore be asked on the main window's connection; m_db would not see its writes.
    qint64 changes() { return m_w->database().scalar(u"SELECT total_changes()"_s).toLongLong(); }
    // The results window is a child of the main window, not of the search dialog, so it outlasts
    // the dialog's hiding. Null means that none is open.
    clinic::Frm_Find_Date *periodWindow() const { return m_w->findChild<clinic::Frm_Find_Date *>(); }
    // The key column is hidden in the grid, so the row is looked up in the record source behind
    // it, whose rows are taken to be in the grid's order. A results window must be open. Returns
    // -1 if the key is not among the results.
    int gridRowOfKey(QTableView *grid, qint64 key)
    {
        auto *source = periodWindow()->Data1;
        for (int r = 0; r < source->rowCount(); ++r)
            if (source->storedValue(r, u"idkey"_s).toLongLong() == key)
                return r;
        Q_UNUSED(grid);
        return -1;
    }

private slots:
    void init()
    {
        // Fixes the short date format, since the tests type and compare dates such as 14/03/2026
        // and must not depend on the machine's settings.
        platform::dates::setShortDateFormat(u"dd/MM/yyyy"_s);
        m_t = std::make_unique<platform::testing::TestServices>();
        QVERIFY(clinic::openClinicDatabase(m_db, clinic::databaseLocation(m_t->services())));
        // addPatient() also gives each patient a first visit, dated with the test clock's 14 March
        // 2026. The loop therefore leaves seven visits, and the numbers 1 to 7 follow the order of
        // kNames.
        for (int i = 0; i < kNames.size(); ++i) {
            const auto id = clinic::addPatient(m_db, m_t->clock.today());
            QVERIFY(id);
            QVERIFY_EXEC(m_db, u"UPDATE tab_person SET names = ? WHERE id = ?"_s, {kNames.at(i), *id});
        }
        // Patient 2 came on the 10th; patient 3 came back that day too.
        QVERIFY_EXEC(m_db, u"UPDATE tab_visit SET date_visit = '2026-03-10' WHERE id_person = 2"_s);
        // Brings the total to eight visits, two of them on 10 March: patient 2's moved one and
        // this one. It is patient 3's visit number 2 although its date lies before that of number
        // 1.
        const auto key = clinic::visits::addVisit(m_db, 3, QDate(2026, 3, 10));
        QVERIFY(key);
        m_secondVisitOf3 = *key;
        QVERIFY_EXEC(m_db, u"UPDATE tab_visit SET \"4\" = 'سعال' WHERE idkey = ?"_s, {*key});
    }
    void cleanup()
    {
        // Goes from the user to the used: the dialog holds pointers into the main window, and both
        // databases stay in place until the windows are gone.
        m_find.reset();
        m_w.reset();
        m_db.close();
        m_t.reset();
    }

    // The starting state: searching names by any part, with the focus in the box so that typing
    // can begin at once, and with the names list and the date controls hidden.
    void opensInNameModeAnyPart()
    {
        openWindows();
        QCOMPARE(m_find->windowTitle(), u"البحث"_s);
        QCOMPARE(m_find->layoutDirection(), Qt::RightToLeft);
        QVERIFY(control<QRadioButton>(u"OpName"_s)->isChecked());
        QVERIFY(control<QRadioButton>(u"OpAny"_s)->isChecked());
        QVERIFY(find()->isVisible());
        QVERIFY(control(u"Com1"_s)->isVisible());
        QVERIFY(!control(u"DataGrid1"_s)->isVisible());
        for (const QString &name : {u"TxtS"_s, u"TxtE"_s, u"DtpS"_s, u"DtpE"_s})
            QVERIFY(!control(name)->isVisible());
        QCOMPARE(QApplication::focusWidget(), find());
        QCOMPARE(control<QPushButton>(u"OKButton"_s)->text(), u"&موافق"_s);
        QCOMPARE(control<QPushButton>(u"CancelButton"_s)->text(), u"إلغاء الأمر"_s);
    }

    // Each row gives an option, its caption, and which groups of controls it enables or shows. The
    // two name options are greyed outside the name search, while the boxes are hidden.
    void modesSetCaptionAndControls_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("nameOptions");
        QTest::addColumn<bool>("findBox");
        QTest::addColumn<bool>("dateBoxes");
        QTest::newRow("number") << u"OpNum"_s << u"البحث اعتماداً على رقم المريض "_s << false << true << false;
        QTest::newRow("dates") << u"OpDates"_s << u"البحث عن كل الزيارات الواقعة بين تاريخين"_s << false << false
                               << true;
        QTest::newRow("first-letters") << u"OpFirst"_s << u"البحث عن الاسم بدءاً من الحرف الاول ثم الثاني ثم ..."_s
                                       << true << true << false;
    }
    void modesSetCaptionAndControls()
    {
        QFETCH(QString, option);
        QFETCH(QString, caption);
        QFETCH(bool, nameOptions);
        QFETCH(bool, findBox);
        QFETCH(bool, dateBoxes);
        openWindows();
        // Typing first leaves a search caption and text behind, so the checks below show that
        // choosing an option replaces the caption and that coming back to names empties the box.
        typeInto(find(), u"سامي"_s);
        choose(option);
        QCOMPARE(m_find->windowTitle(), caption);
        QCOMPARE(control(u"OpAny"_s)->isEnabled(), nameOptions);
        QCOMPARE(control(u"OpFirst"_s)->isEnabled(), nameOptions);
        QCOMPARE(find()->isVisible(), findBox);
        QCOMPARE(control(u"TxtS"_s)->isVisible(), dateBoxes);
        QCOMPARE(control(u"DtpE"_s)->isVisible(), dateBoxes);
        // Both ends of the period start at the test clock's day. The later tests rely on this when
        // they fill in the start alone.
        if (dateBoxes) {
            QCOMPARE(control<QLineEdit>(u"TxtS"_s)->text(), u"14/03/2026"_s);
            QCOMPARE(control<QLineEdit>(u"TxtE"_s)->text(), u"14/03/2026"_s);
            QCOMPARE(control<QDateEdit>(u"DtpS"_s)->date(), QDate(2026, 3, 14));
        }
        // OpFirst refines the name search and leaves it active, so there is no other mode to come
        // back from.
        if (option == u"OpFirst"_s)
            return;
        // Back to names: the box comes back empty, searching any part.
        choose(u"OpName"_s);
        QCOMPARE(m_find->windowTitle(), u"البحث عن اي جزء مقتطع و متتال من الاسم"_s);
        QVERIFY(find()->isVisible());
        QVERIFY(find()->text().isEmpty());
        QVERIFY(control(u"OpAny"_s)->isEnabled());
    }

    // The dialog keeps its width and place whatever the mode, so that no
    // control moves under the mouse.
    void everyModeHasTheSameWidth()
    {
        openWindows();
        // Lets pending layout work finish, so that the positions taken as the reference are the
        // final ones.
        QCoreApplication::processEvents();
        const QRect first = m_find->geometry();
        const QPoint okAt = control(u"OKButton"_s)->mapTo(m_find.get(), QPoint(0, 0));
        const QPoint datesAt = control(u"OpDates"_s)->mapTo(m_find.get(), QPoint(0, 0));
        for (const QString &option : {u"OpNum"_s, u"OpDates"_s, u"OpName"_s, u"OpDates"_s, u"OpFirst"_s}) {
            choose(option);
            QCoreApplication::processEvents();
            QCOMPARE(m_find->width(), first.width());
            // Positions are taken relative to the dialog, so the check does not depend on where
            // the window system puts it.
            QCOMPARE(control(u"OKButton"_s)->mapTo(m_find.get(), QPoint(0, 0)), okAt);
            QCOMPARE(control(u"OpDates"_s)->mapTo(m_find.get(), QPoint(0, 0)), datesAt);
        }
    }

    void fragmentFromTheMiddle()
    {
        openWindows();
        // The fragment occurs in the names of patients 2 and 3. Name order puts 3 first, so the
        // caption names that patient, while OK goes to 2, first by number.
        typeInto(find(), u"حمد"_s);
        // The first in name order is the names list's; the main window goes to the first in its own order.
        QCOMPARE(m_find->windowTitle(), u" الاسم : { أحمد سعيد } موجود "_s);
        // Silence after three keystrokes means that each shorter fragment on the way found a name
        // too.
        QCOMPARE(m_t->beep.count, 0);
        clickOk();
        QCOMPARE(shownNumber(), u"2"_s);
        QCOMPARE(m_w->txtname->text(), u"محمد أحمد"_s);
        QVERIFY(!m_find->isVisible());
        QCOMPARE(m_find->result(), int(QDialog::Accepted));
        QCOMPARE(m_t->messages.count(), 0);
    }

    // Deleting the last letter goes back to the plain caption and does not count as a name not
    // found. OK on an empty box just beeps: no message appears, the dialog stays and the box keeps
    // the focus.
    void emptyingTheBoxSaysSearch()
    {
        openWindows();
        typeInto(find(), u"سا"_s);
        QTest::keyClick(find(), Qt::Key_Backspace);
        QTest::keyClick(find(), Qt::Key_Backspace);
        QCOMPARE(m_find->windowTitle(), u"البحث"_s);
        clickOk();
        QCOMPARE(m_t->beep.count, 1);
        QCOMPARE(m_t->messages.count(), 0);
        QVERIFY(m_find->isVisible());
        QCOMPARE(QApplication::focusWidget(), find());
    }

    void nameNotListed()
    {
        openWindows();
        movePatientTo(4); // the second of two patients named alike
        typeInto(find(), u"سامي زكريا"_s);
        QCOMPARE(m_find->windowTitle(), u"عذراَ هذا الاسم :{ سامي زكريا }  غير مدرج "_s);
        // Every keystroke from "سامي ز" on finds nothing.
        QCOMPARE(m_t->beep.count, 5);
        // While typing, a miss shows in the caption and a beep; a message box comes only with OK.
        clickOk();
        QCOMPARE(m_t->messages.count(), 1);
        const Message &m = m_t->messages.last();
        QCOMPARE(m.text, u"الاسم المطلوب البحث عنه غير مدرج "_s);
        QCOMPARE(m.title, u"نتيجة البحث"_s);
        QCOMPARE(m.icon, Message::Icon::None);
        QVERIFY(m.alignRight);
        QVERIFY(m_find->isVisible());
        // After a name search without a hit the main window shows patient 1, who bears the same
        // name as patient 4, where it stood before.
        QCOMPARE(shownNumber(), u"1"_s);
    }

    // Signs with a meaning in SQL text or in search patterns must be taken literally. An
    // apostrophe would end a quoted string, and a star would match anything. "o'bri" also shows
    // that case is ignored, and the last row that leading blanks do not spoil a search by first
    // letters.
    void literalSigns_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("number");
        QTest::newRow("apostrophe") << u"OpAny"_s << u"o'bri"_s << u"5"_s;
        QTest::newRow("star") << u"OpAny"_s << u"نجمة*"_s << u"6"_s;
        QTest::newRow("star-first-letters") << u"OpFirst"_s << u"نجمة* ا"_s << u"6"_s;
        QTest::newRow("first-letters-leading-blanks") << u"OpFirst"_s << u"  عبد"_s << u"7"_s;
    }
    void literalSigns()
    {
        QFETCH(QString, option);
        QFETCH(QString, typed);
        QFETCH(QString, number);
        openWindows();
        choose(option);
        typeInto(find(), typed);
        // The caption ends in this word when a name was found, so a miss is noticed here, before
        // OK is pressed.
        QVERIFY2(m_find->windowTitle().endsWith(u" موجود "_s), qPrintable(m_find->windowTitle()));
        clickOk();
        QCOMPARE(m_t->messages.count(), 0);
        QCOMPARE(shownNumber(), number);
    }

    // Text that is no number just beeps, and an unknown number gives a message without a beep. A
    // known number moves the main window, and digits may be Arabic-Indic: "٦" finds patient 6.
    void numberMode_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("beeps");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("number");
        QTest::newRow("letters") << u"abc"_s << 1 << QString() << u"4"_s;
        QTest::newRow("arabic-letters") << u"سبعة"_s << 1 << QString() << u"4"_s;
        QTest::newRow("unknown") << u"99"_s << 0 << u"رقم المريض المطلوب غير مدرج"_s << u"4"_s;
        QTest::newRow("known") << u"7"_s << 0 << QString() << u"7"_s;
        QTest::newRow("arabic-indic") << u"٦"_s << 0 << QString() << u"6"_s;
    }
    void numberMode()
    {
        QFETCH(QString, typed);
        QFETCH(int, beeps);
        QFETCH(QString, message);
        QFETCH(QString, number);
        openWindows();
        // No row searches for patient 4, so a 4 at the end means that the main window did not
        // move.
        movePatientTo(4);
        choose(u"OpNum"_s);
        typeInto(find(), typed);
        QCOMPARE(m_t->beep.count, 0); // no type-ahead on numbers
        clickOk();
        QCOMPARE(m_t->beep.count, beeps);
        // Compares the whole list, so a message that should not have come fails the test as well.
        QCOMPARE(m_t->messages.texts(), message.isEmpty() ? QStringList() : QStringList{message});
        if (!message.isEmpty())
            QCOMPARE(m_t->messages.last().title, u"نتيجة البحث"_s);
        QCOMPARE(shownNumber(), number);
        // The dialog closes on a hit and stays open for another try otherwise. Number 4 marks the
        // rows without a hit.
        QCOMPARE(m_find->isVisible(), number == u"4"_s);
    }

    // An empty box or a period the wrong way round gives an information message, and a date that
    // does not exist gives a stop message. 31/02/2026 is well formed but February has no such day;
    // the same holds for the 32nd typed in Arabic-Indic digits. The last column is the box that
    // must receive the focus.
    void periodFaults_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("text");
        QTest::addColumn<Message::Icon>("icon");
        QTest::addColumn<QString>("focus");
        QTest::newRow("start-empty") << QString() << u"14/03/2026"_s << u"ادخل التاريخ الافتتاحي"_s
                                     << Message::Icon::Information << u"TxtS"_s;
        QTest::newRow("end-empty") << u"14/03/2026"_s << QString() << u"ادخل التاريخ الختامي"_s
                                   << Message::Icon::Information << u"TxtE"_s;
        QTest::newRow("impossible-start") << u"31/02/2026"_s << u"14/03/2026"_s << u"القيمة الافتتاحية غير صحيحة"_s
                                          << Message::Icon::Stop << u"TxtS"_s;
        QTest::newRow("bad-end") << u"01/03/2026"_s << u"٣٢/٠٣/٢٠٢٦"_s << u"القيمة الختامية غير صحيحة"_s
                                 << Message::Icon::Stop << u"TxtE"_s;
        QTest::newRow("start-after-end") << u"15/03/2026"_s << u"10/03/2026"_s
                                         << u"يجب أن يكون التاريخ الختامي أكبر من أو يساوي التاريخ الافتتاحي"_s
                                         << Message::Icon::Information << u"TxtS"_s;
    }
    void periodFaults()
    {
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(QString, text);
        QFETCH(Message::Icon, icon);
        QFETCH(QString, focus);
        openWindows();
        choose(u"OpDates"_s);
        control<QLineEdit>(u"TxtS"_s)->setText(start);
        control<QLineEdit>(u"TxtE"_s)->setText(end);
        // Puts the focus away from both date boxes, so finding it in one of them afterwards shows
        // that the dialog moved it there.
        control(u"OKButton"_s)->setFocus();
        clickOk();
        // Exactly one message: the checking stops at the first fault.
        QCOMPARE(m_t->messages.texts(), QStringList{text});
        QCOMPARE(m_t->messages.last().title, u"تنبيه"_s);
        QCOMPARE(m_t->messages.last().icon, icon);
        QVERIFY(m_t->messages.last().alignRight);
        QCOMPARE(QApplication::focusWidget(), control(focus));
        QVERIFY(m_find->isVisible());
        QVERIFY(!periodWindow());
    }

    // The period ends on 9 March, one day before the earliest visit of the fixture. The dialog
    // must stay open for other dates, and no empty results window may appear.
    void periodWithoutVisits()
    {
        openWindows();
        choose(u"OpDates"_s);
        control<QLineEdit>(u"TxtS"_s)->setText(u"01/01/2026"_s);
        control<QLineEdit>(u"TxtE"_s)->setText(u"09/03/2026"_s);
        clickOk();
        QCOMPARE(m_t->messages.texts(), QStringList{u"لا توجد اية زيارات بين هذين التاريخين"_s});
        QCOMPARE(m_t->messages.last().title, u"نتيجة البحث"_s);
        QCOMPARE(m_t->messages.last().icon, Message::Icon::Information);
        QVERIFY(m_find->isVisible());
        QVERIFY(!periodWindow());
    }

    // One day, typed with Arabic-Indic digits: its two visits, and a
    // double-click on the other patient's visit moves the main window there.
    void oneDayAndDoubleClick()
    {
        openWindows();
        // Patient 1 has no visit on the 10th, so the move to patient 3 cannot be mistaken for the
        // starting state.
        movePatientTo(1);
        choose(u"OpDates"_s);
        control<QLineEdit>(u"TxtS"_s)->setText(u"١٠/٠٣/٢٠٢٦"_s);
        control<QLineEdit>(u"TxtE"_s)->setText(u"10/03/2026"_s);
        clickOk();
        QCOMPARE(m_t->messages.count(), 0);
        QVERIFY(!m_find->isVisible());
        clinic::Frm_Find_Date *w = periodWindow();
        QVERIFY(w);
        QVERIFY(w->isVisible());
        QVERIFY(w->isModal());
        // The caption carries the number of visits found.
        QCOMPARE(w->windowTitle(), u"نتيجة البحث :  { 2 / سجل } "_s);
        auto *grid = w->findChild<QTableView *>(u"MSFlexGrid1"_s);
        QVERIFY(grid);
        QCOMPARE(grid->model()->rowCount(), 2);
        // The two hidden columns, the patient's number and the visit's key, are in the source so
        // that a chosen row can be traced back to its record.
        QCOMPARE(w->Data1->columns(), (QStringList{u"id"_s, u"الاسم"_s, u"التاريخ"_s, u"الشكاية"_s, u"idkey"_s}));
        QVERIFY(grid->isColumnHidden(0));
        QVERIFY(grid->isColumnHidden(4));
        QCOMPARE(grid->columnWidth(1), platform::twips::toPixelsX(2150, grid));
        // Unlike its neighbours the date column has a minimum and not a fixed width: with a wide
        // font it must grow until a full date fits.
        QVERIFY(grid->columnWidth(2) >= platform::twips::toPixelsX(1000, grid));
        QVERIFY(grid->columnWidth(2) > grid->fontMetrics().horizontalAdvance(u"28/12/2000"_s));
        QCOMPARE(grid->columnWidth(3), platform::twips::toPixelsX(4200, grid));
        QCOMPARE(grid->model()->headerData(1, Qt::Horizontal).toString(), u"الاسم"_s);
        // Looked up by key, so the test does not depend on the order of two visits with the same
        // date.
        const int row = gridRowOfKey(grid, m_secondVisitOf3);
        QVERIFY(row >= 0);
        QCOMPARE(grid->model()->index(row, 2).data().toString(), u"10/03/2026"_s);
        QCOMPARE(grid->model()->index(row, 3).data().toString(), u"سعال"_s);
        const QModelIndex cell = grid->model()->index(row, 1);
        const QPoint at = grid->visualRect(cell).center();
        // A plain click comes first, as in a real double-click, so that the cell is already the
        // pressed and current one when the double-click arrives.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(shownNumber(), u"3"_s);
        // Checking the visit's key and number as well shows that the main window went to this very
        // visit; the patient's number alone would also fit the first one.
        QCOMPARE(m_w->findChild<QLineEdit *>(u"Txt_Id_key_visit"_s)->text(), QString::number(m_secondVisitOf3));
        QCOMPARE(m_w->findChild<QLineEdit *>(u"TxtNumVisit"_s)->text(), u"2"_s);
        // The window goes away through the event loop, so the check has to wait for it.
        QTRY_VERIFY(!periodWindow());
    }

    void cancelMovesNothing()
    {
        openWindows();
        movePatientTo(6);
        // Remembered before the search, so that both the patient and the visit can be compared
        // after cancelling.
        const QString key = m_w->findChild<QLineEdit *>(u"Txt_Id_key_visit"_s)->text();
        choose(u"OpDates"_s);
        // The end stays at the clock's day, 14 March, so the period covers the whole fixture:
        // seven first visits and the added one make the 8 in the caption.
        control<QLineEdit>(u"TxtS"_s)->setText(u"01/03/2026"_s);
        clickOk();
        clinic::Frm_Find_Date *w = periodWindow();
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), u"نتيجة البحث :  { 8 / سجل } "_s);
        w->findChild<QPushButton *>(u"CancelButton"_s)->click();
        QCOMPARE(shownNumber(), u"6"_s);
        QCOMPARE(m_w->findChild<QLineEdit *>(u"Txt_Id_key_visit"_s)->text(), key);
    }

    // Nothing is selected in the grid, so OK must work on the row that is current when the window
    // opens. As the default button it can also be reached with Enter.
    void okChoosesTheCurrentVisit()
    {
        openWindows();
        choose(u"OpDates"_s);
        control<QLineEdit>(u"TxtS"_s)->setText(u"10/03/2026"_s);
        control<QLineEdit>(u"TxtE"_s)->setText(u"10/03/2026"_s);
        clickOk();
        clinic::Frm_Find_Date *w = periodWindow();
        QVERIFY(w);
        auto *ok = w->findChild<QPushButton *>(u"OKButton"_s);
        QCOMPARE(ok->text(), u"OK"_s);
        QVERIFY(ok->isDefault());
        // The first row is current: patient 2's visit of the 10th.
        ok->click();
        QCOMPARE(shownNumber(), u"2"_s);
        // The date is patient 2's changed one, so the main window shows the visit that was chosen
        // and not just the patient.
        QCOMPARE(m_w->findChild<QLineEdit *>(u"TxtDateVisit"_s)->text(), u"10/03/2026"_s);
    }

    // Goes through the drop-down list of names in one sitting: its place and order, how it follows
    // the typing, how a name is picked, and each way of hiding it. The steps build on one another,
    // so their order matters.
    void namesList()
    {
        openWindows();
        auto *list = control<QTableView>(u"DataGrid1"_s);
        auto *com1 = control<QToolButton>(u"Com1"_s);
        QTest::mouseClick(com1, Qt::LeftButton);
        QVERIFY(list->isVisible());
        // Opening the list leaves the focus in the box, so that the user can go on typing while it
        // is shown.
        QCOMPARE(QApplication::focusWidget(), find());
        QCOMPARE(list->width(), find()->width());
        // QRect::right() is the last column inside the rectangle, hence the 1 added before
        // comparing it with the button's outer edge.
        QCOMPARE(list->geometry().right() + 1, com1->mapTo(m_find.get(), QPoint(com1->width(), 0)).x());
        // The top is the lower of two places, 410 twips or the bottom edge of the box, so that a
        // tall font does not make the list cover what is typed.
        QCOMPARE(list->y(),
                 std::max(platform::twips::toPixelsY(410, list),
                          find()->mapTo(m_find.get(), QPoint(0, find()->height())).y()));
        QVERIFY(list->horizontalHeader()->isHidden());
        QStringList shown;
        int nameColumn = -1;
        // Finds the column the user sees instead of assuming its index, since the model has others
        // that are hidden.
        for (int c = 0; c < list->model()->columnCount(); ++c)
            if (!list->isColumnHidden(c))
                nameColumn = c;
        QVERIFY(nameColumn >= 0);
        // The column is narrower than the list by 575 twips, so it does not fill the whole width.
        QCOMPARE(list->columnWidth(nameColumn), list->width() - platform::twips::toPixelsX(575, list));
        for (int r = 0; r < list->model()->rowCount(); ++r)
            shown << list->model()->index(r, nameColumn).data().toString();
        // Indices count from 0 while patients count from 1: kNames[4] is patient 5. The two
        // patients with the same name come in the order of their numbers.
        QCOMPARE(shown, (QStringList{kNames[4], kNames[2], kNames[0], kNames[3], kNames[6], kNames[1], kNames[5]}));
        // Typing moves the list to the name found.
        typeInto(find(), u"عبد"_s);
        // Row 4 is the fifth name, patient 7, as the name order 5, 3, 1, 4, 7, 2, 6 shows.
        QCOMPARE(list->currentIndex().row(), 4);
        // A double-click picks a name.
        find()->clear();
        // Typing may have scrolled the list; row 1 must be in view again to be clicked.
        list->scrollToTop();
        platform::testing::doubleClickCell(list, list->model()->index(1, nameColumn));
        QCOMPARE(find()->text(), kNames[2]);
        QVERIFY(!list->isVisible());
        // Picking a name from the list runs the same search as typing it, so the caption changes
        // too.
        QCOMPARE(m_find->windowTitle(), u" الاسم : { أحمد سعيد } موجود "_s);
        // The button toggles; a click on the dialog hides it too.
        QTest::mouseClick(com1, Qt::LeftButton);
        QVERIFY(list->isVisible());
        QTest::mouseClick(com1, Qt::LeftButton);
        QVERIFY(!list->isVisible());
        QTest::mouseClick(com1, Qt::LeftButton);
        // A point in the bottom corner, meant to hit the bare dialog and not one of its controls.
        QTest::mouseClick(m_find.get(), Qt::LeftButton, {}, QPoint(2, m_find->height() - 2));
        QVERIFY(!list->isVisible());
        QTest::mouseClick(com1, Qt::LeftButton);
        // The frame is a widget of its own and receives its own clicks, so hiding the list from
        // there is checked separately.
        QTest::mouseClick(control(u"Frame1"_s), Qt::LeftButton, {}, QPoint(4, 4));
        QVERIFY(!list->isVisible());
    }

    // A date chosen in the picker reaches its text box when the calendar closes. Changing the
    // picker's date is not enough, or the box would follow while the user is still browsing.
    void pickerWritesIntoItsBox()
    {
        openWindows();
        choose(u"OpDates"_s);
        auto *picker = control<QDateEdit>(u"DtpE"_s);
        picker->setDate(QDate(2026, 3, 20));
        QCOMPARE(control<QLineEdit>(u"TxtE"_s)->text(), u"14/03/2026"_s); // not before the calendar closes
        // The calendar sits in a popup window. Showing and hiding that window stands for the user
        // opening the calendar and closing it again.
        QWidget *calendar = picker->calendarWidget()->window();
        calendar->show();
        calendar->hide();
        QCOMPARE(control<QLineEdit>(u"TxtE"_s)->text(), u"20/03/2026"_s);
        QCOMPARE(control<QLineEdit>(u"TxtS"_s)->text(), u"14/03/2026"_s);
    }

    // Runs a name search, a failed number search and a period search on one main window. The row
    // count of its connection must stay the same, so moving between records may not store anything
    // either.
    void searchesChangeNoData()
    {
        openWindows();
        const qint64 before = changes();
        typeInto(find(), u"حمد"_s);
        clickOk();
        // The successful name search has closed the dialog, so a new one is needed. The failed
        // number search below leaves it open, and the period search goes on in the same one.
        openSearch();
        choose(u"OpNum"_s);
        typeInto(find(), u"99"_s);
        clickOk();
        choose(u"OpDates"_s);
        control<QLineEdit>(u"TxtS"_s)->setText(u"10/03/2026"_s);
        clickOk();
        periodWindow()->findChild<QPushButton *>(u"OKButton"_s)->click();
        QCOMPARE(changes(), before);
    }

    // The toolbar's and the menu's search store what was typed into the
    // patient first, then show the search and change nothing else.
    void commandsStorePendingEditsFirst_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("toolbar") << u"CmdTol(5)"_s;
        QTest::newRow("menu") << u"MnuFind"_s;
    }
    void commandsStorePendingEditsFirst()
    {
        QFETCH(QString, command);
        // openWindows() is not used here, because the command under test has to open the search by
        // itself.
        m_w = std::make_unique<clinic::FrmPerson>(m_t->services());
        QVERIFY(m_w->openRegister());
        m_w->show();
        m_w->txtname->setFocus();
        // Selects the old name so that typing replaces it instead of adding to it.
        m_w->txtname->selectAll();
        typeInto(m_w->txtname, u"جديد"_s);
        int shown = 0;
        // Takes the place of the modal loop, which would block the test. It returns at once and
        // counts the dialog only if it is the search.
        m_w->runModal = [&shown](QDialog &dialog) {
            if (qobject_cast<clinic::FrmFindAll *>(&dialog))
                ++shown;
        };
        if (command.startsWith(u"CmdTol"_s))
            QTest::mouseClick(m_w->findChild<QToolButton *>(command), Qt::LeftButton);
        else
            m_w->findChild<QAction *>(command)->trigger();
        QCOMPARE(shown, 1);
        // Read through the second connection, so the new name must really be in the database and
        // not just in the window.
        QCOMPARE(m_db.scalar(u"SELECT names FROM tab_person WHERE id = 1"_s).toString(), u"جديد"_s);
        // The command may store the edit but not add a patient.
        QCOMPARE(m_db.scalar(u"SELECT count(*) FROM tab_person"_s).toInt(), int(kNames.size()));
        QCOMPARE(m_t->messages.count(), 0);
        QCOMPARE(m_w->isVisible(), true);
    }
};

QTEST_MAIN(TestFrmFindAll)
#include "tst_frmfindall.moc"
