/*
 * Drives the appointment book window the way a user does, by clicks, keys and button presses, and
 * checks three places afterwards: what the grid shows, which messages came up, and what the
 * tab_date table holds. Before each test a fresh set of test services, a clock set to 5 March 2004
 * and a database are put in place; tests usually book their rows first and only then open the
 * window, so that it lists them. The helpers do the clicking, typing and reading, and let pending
 * events run where a refusal arrives late. Afterwards the window goes first, then the database,
 * then the services.
 */
#include "button/orinloader.h"
#include "clinic/appointments/frm_date.h"
#include "clinic/records/databaselocation.h"
#include "clinic/records/frmperson.h"
#include "clinic/reports/frm_help.h"
#include "clinic/store/appointments.h"
#include "clinic/store/clinicdatabase.h"
#include "platform/db/database.h"
#include "platform/db/dates.h"
#include "platform/db/recordsource.h"
#include "platform/forms/boundgrid.h"
#include "platform/forms/twips.h"
#include "platform/report/reportpainter.h"
#include "platform/report/reportpreview.h"
#include "platform/testing/pdftext.h"
#include "platform/testing/sqltest.h"
#include "platform/testing/testservices.h"
#include "platform/testing/widgets.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDateEdit>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QTest>
#include <QToolButton>

using namespace Qt::StringLiterals;
using clinic::Frm_Date;
using platform::Message;
using platform::testing::doubleClickCell;
using platform::testing::TestServices;
using platform::testing::typeInto;
namespace appointments = clinic::appointments;

namespace {

// These texts are compared character for character with what the window shows, so spacing and
// punctuation count.
const QString kBooked = u"هذا الموعد محجوز مسبقاً ، يرجى تغييره"_s;
const QString kInvalid = u"القيمة المدخلة غير صحيحة"_s;
// The blank at the end belongs to the text. The message for a patient without appointments starts
// with the same words but is a different, longer one.
const QString kNone = u"لا توجد اية مواعيد "_s;

// Builds the whole label, trailing blank included, so a test compares the caption and not just the
// number in it.
QString countText(int n)
{
    return u"عدد سجلات المواعيد : "_s + QString::number(n) + u" سجل "_s;
}

} // namespace

// The fixture shared by the tests below. Row numbers in it count from 0 in the order the grid
// lists them, and the grid's last row is the empty one for a new appointment.
class TestFrmDate : public QObject {
    Q_OBJECT

private:
    // Built anew in init(). The window is given its services, and the database location comes from
    // them, so it is made first and released last.
    std::unique_ptr<TestServices> m_test;
    // The test's own handle on the database, used to put rows in and to read back what the window
    // really stored, independently of what the grid shows.
    platform::Database m_db;
    // Becomes null by itself when the window deletes itself on closing, so cleanup() can delete it
    // in either case.
    QPointer<Frm_Date> m_book;

    // Puts a link to the control library into the test's own files, where the window looks for it.
    // The test that removes it takes away only the link, and the library in SUITE_BIN stays for
    // the others.
    void withButtonLibrary()
    {
        const QString library = orin::controlLibraryFileName();
        QVERIFY(QFile::link(qEnvironmentVariable("SUITE_BIN") + u'/' + library, m_test->file(library)));
    }

    // Books through the store, not through the window. The order of the braces, statement, hour,
    // day, name, differs from the order of the parameters. A day of 05/03/2004 at 10:00 reads back
    // from the table as 2004-03-05 10:00:00 with its weekday filled in.
    void book(const QString &day, const QString &hour, const QString &name, const QString &bean = u"كشف"_s)
    {
        platform::DbError e;
        QVERIFY2(appointments::bookAppointment(m_db, {bean, hour, day, name}, &e), qPrintable(e.message));
    }

    // Returns null when the window declines to open or does not become active in time, so callers
    // wrap it in QVERIFY. Rows booked after this call are not in the first listing.
    Frm_Date *open()
    {
        m_book = new Frm_Date(m_test->services());
        if (!m_book->open())
            return nullptr;
        m_book->resize(1200, 700);
        m_book->show();
        m_book->activateWindow();
        // Many tests ask which widget has the focus, and QApplication reports one only while a
        // window of the program is active. Without this wait those checks would depend on timing.
        if (!QTest::qWaitForWindowActive(m_book))
            return nullptr;
        return m_book;
    }

    // Looks the control up by name inside the window; T narrows the type. Tests that need a
    // particular type verify the pointer before using it where its presence is the point of the
    // test.
    template<typename T = QWidget> T *child(const QString &name) const
    {
        return platform::testing::findControl<T>(m_book, name);
    }
    platform::BoundGrid *grid() const { return child<platform::BoundGrid>(u"DBGrid1"_s); }
    QLineEdit *box(const QString &name) const { return child<QLineEdit>(name); }
    QString count() const { return child<QLabel>(u"Label1"_s)->text(); }

    void press(const QString &name) { platform::testing::clickControl(m_book, name); }

    QModelIndex cell(int row, int column) const { return grid()->model()->index(row, column); }
    // The empty row is the last one, so with two appointments listed this gives 2. Once a new row
    // is stored another empty one follows it, which is why tests ask again instead of keeping the
    // number.
    int newRow() const { return grid()->model()->rowCount() - 1; }
    // The cell's text as the grid paints it.
    QString shown(int row, int column) const
    {
        // The model's data goes through the delegate's displayText, so tests compare 10:00
        // although the table holds 10:00:00. The cast needs the cell's delegate to derive from
        // QStyledItemDelegate.
        auto *delegate = qobject_cast<QStyledItemDelegate *>(grid()->itemDelegateForIndex(cell(row, column)));
        return delegate->displayText(cell(row, column).data(), grid()->locale());
    }

    // A click in the cell, which the book follows with its Enter action.
    void clickCell(int row, int column)
    {
        // A mouse click only reaches a cell that lies inside the viewport, so the cell is scrolled
        // into view first. The comparison after the click proves that it landed where intended.
        grid()->scrollTo(cell(row, column));
        platform::testing::clickCell(grid(), cell(row, column));
        QCOMPARE(grid()->currentIndex(), cell(row, column));
    }
    // Typed into the cell's own editor, closed by Enter (or, when given, by
    // a click on another cell of the row).
    void typeStraightIntoCell(int row, int column, const QString &text, int thenClickColumn = -1)
    {
        // Setting the current cell in code, not by a click, keeps the Enter action out of it, so
        // the hour and date boxes do not open and take the focus from the cell's own editor.
        grid()->setCurrentIndex(cell(row, column));
        grid()->edit(cell(row, column));
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        QVERIFY(editor);
        // The editor a view opens for a cell is a child of its viewport. The check makes sure the
        // text is not typed into some other line edit that happens to have the focus.
        QVERIFY(editor->parentWidget() == grid()->viewport());
        // With everything selected, the first key replaces the old value instead of adding to it.
        editor->selectAll();
        typeInto(editor, text);
        // Any column from 0 up means a click on that cell; the default of -1 means Enter.
        if (thenClickColumn >= 0)
            clickCell(row, thenClickColumn);
        else
            QTest::keyClick(editor, Qt::Key_Return);
        settle();
    }
    // The book answers a refusal once the event that caused it is done.
    static void settle() { QCoreApplication::processEvents(); }
    // Typed into the hour or date editor, which is then left with Enter:
    // what the user finishes typing reaches the cell.
    void typeIntoEditor(const QString &name, const QString &keys)
    {
        // The keys carry no separators: 1000 comes out as 10:00 and 05032004 as 05/03/2004. The
        // box is not cleared first, so on a filled cell the keys overwrite the old value from its
        // start.
        QTest::keyClicks(box(name), keys);
        QTest::keyClick(box(name), Qt::Key_Return);
        settle();
    }

    // One line for each stored row, in the order date, hour, weekday, name, for example
    // "2004-03-05 10:30:00 الجمعة -".
    QStringList storedRows()
    {
        // In SQL a NULL joined with || makes the whole result NULL, so each column is replaced by
        // a dash when it is missing. Ordering by _rid keeps the rows in the order they were added,
        // so index 0 is the first one booked.
        const platform::RowSet rows = m_db.query(u"SELECT COALESCE(dat, '-') || ' ' || COALESCE(tim1, '-') || ' ' || "
                                                 u"COALESCE(dy, '-') || ' ' || COALESCE(names, '-') "
                                                 "FROM tab_date ORDER BY \"_rid\""_s);
        QStringList out;
        for (int i = 0; i < rows.count(); ++i)
            out << rows.row(i).at(0).toString();
        return out;
    }

    // Reads the names as painted, top to bottom.
    QStringList listedNames() const
    {
        QStringList names;
        // Stops one short of the row count to leave out the empty row, so a grid with no
        // appointments gives an empty list rather than one blank name.
        for (int row = 0; row < grid()->model()->rowCount() - 1; ++row)
            names << shown(row, Frm_Date::ColNames);
        return names;
    }

private slots:
    // The tests write days as day, month, year. With the order of another locale 05/03/2004 could
    // be read as the 3rd of May, so the format is fixed once before the first test.
    void initTestCase() { platform::dates::setShortDateFormat(u"dd/MM/yyyy"_s); }

    // The order matters: the services come first because the library link and the database
    // location are both derived from them.
    void init()
    {
        m_test = std::make_unique<TestServices>();
        // This is a Friday. Tests rely on it as "today", both for the button that lists today's
        // appointments and for the date the start box holds after opening.
        m_test->clock.time = QDateTime(QDate(2004, 3, 5), QTime(9, 0));
        withButtonLibrary();
        m_db.close();
        QVERIFY(clinic::openClinicDatabase(m_db, clinic::databaseLocation(m_test->services())));
    }

    // Takes things down in the reverse order of use: the window works with the database and the
    // services, so neither may go before it.
    void cleanup()
    {
        delete m_book.data();
        m_db.close();
        m_test.reset();
    }

    void opensWithEverythingInPlace()
    {
        // The later day is booked first on purpose. A listing sorted by date would put the second
        // name on top, so the check below can tell stored order from date order.
        book(u"05/03/2004"_s, u"10:00"_s, u"أحمد"_s);
        book(u"01/03/2004"_s, u"11:00"_s, u"سامر"_s);
        QVERIFY(open());
        QCOMPARE(m_book->windowTitle(), u"برنامج المواعيد"_s);
        QCOMPARE(m_book->layoutDirection(), Qt::RightToLeft);
        QVERIFY(!m_book->parentWidget());
        QCOMPARE(count(), countText(2));
        QCOMPARE(grid()->windowTitle(), u"بـرنـامـج المــــواعيــــد"_s);
        // In the order stored, the id never shown.
        QCOMPARE(listedNames(), (QStringList{u"أحمد"_s, u"سامر"_s}));
        QVERIFY(grid()->isColumnHidden(Frm_Date::ColId));
        const QStringList headings{u"الـبيـــان"_s, u" الســاعـة"_s, u"اليــوم"_s, u"التــاريخ"_s, u"الاســم"_s};
        // Widths of columns 1 to 5 in twips, 1440 to the inch; column 0 is the hidden id, hence
        // the c - 1 below. At 96 dots per inch 900 twips are 60 pixels, so the expected width is
        // worked out for the grid's own resolution.
        const QList<int> twips{5000, 900, 900, 1500, 2800};
        for (int c = 1; c <= 5; ++c) {
            QCOMPARE(grid()->model()->headerData(c, Qt::Horizontal).toString(), headings.at(c - 1));
            QCOMPARE(grid()->columnWidth(c), platform::twips::toPixelsX(twips.at(c - 1), grid()));
        }
        QCOMPARE(grid()->verticalHeader()->defaultSectionSize(), platform::twips::toPixelsY(325, grid()));
        QCOMPARE(shown(0, Frm_Date::ColTime), u"10:00"_s);
        QCOMPARE(shown(0, Frm_Date::ColDate), u"05/03/2004"_s);

        QVERIFY(child<QRadioButton>(u"Option1"_s)->isChecked());
        QCOMPARE(child<QRadioButton>(u"Option2"_s)->text(), u"حسب الاسم"_s);
        QVERIFY(!box(u"TxtFind"_s)->isVisible());
        QVERIFY(box(u"TDateS"_s)->isVisible());
        QCOMPARE(box(u"TDateS"_s)->text(), u"05/03/2004"_s);
        // Only the end box starts empty, although its date picker already has today's date. A
        // search right after opening therefore reports a missing period.
        QCOMPARE(box(u"TdateE"_s)->text(), QString());
        QCOMPARE(child<QDateEdit>(u"DtpS"_s)->date(), QDate(2004, 3, 5));
        QCOMPARE(child<QDateEdit>(u"DtpE"_s)->date(), QDate(2004, 3, 5));
        QCOMPARE(child<QGroupBox>(u"Frame1"_s)->title(), u"خيارات البحث"_s);
        QVERIFY(!child(u"TD"_s)->isVisible());
        QVERIFY(!child(u"TDD"_s)->isVisible());

        const QList<std::tuple<QString, QString, QString>> buttons{
            {u"orinButton1"_s, u"تعليمات"_s, u"تعليمات"_s},
            {u"Command2"_s, u"بحث"_s, u"بحث"_s},
            {u"Command4"_s, u"اليوم"_s, u"مواعيد اليوم"_s},
            {u"Command5"_s, u"الكل"_s, u"جميع المواعيد"_s},
            {u"Command6"_s, u"معاينة"_s, u"معاينة تقرير الطباعة"_s},
            {u"orinButton2"_s, u"حذف"_s, u"حذف السطر المحدد في الشبكة"_s},
            {u"Command3"_s, u"اغلاق"_s, u"اغلاق"_s}};
        // Starts above any possible position so that the first button passes the comparison.
        int previousX = INT_MAX;
        for (const auto &[name, caption, tip] : buttons) {
            QWidget *b = child(name);
            QVERIFY(b);
            // A control must stand behind each button here, whereas without the library the window
            // falls back to ordinary push buttons.
            QVERIFY2(orin::controlOf(b), qPrintable(name));
            QCOMPARE(b->property("Caption").toString(), caption);
            QCOMPARE(b->toolTip(), tip);
            // Right to left: each one stands left of the one before.
            QVERIFY(b->x() < previousX);
            previousX = b->x();
        }
        QVERIFY(m_test->messages.shown().isEmpty());
    }

    void worksWithoutTheButtonLibrary()
    {
        // Has to come before open(), since the window looks for the library when it opens.
        QFile::remove(m_test->file(orin::controlLibraryFileName()));
        book(u"05/03/2004"_s, u"10:00"_s, u"أحمد"_s);
        QVERIFY(open());
        QCOMPARE(m_test->messages.count(), 1);
        QVERIFY(m_test->messages.last().text.contains(u"Orin_vasko"_s));
        // The fallback must be a real QPushButton with the same caption and tip, and the commands
        // must still work: a search for an unknown name lists 0 rows, then the full listing brings
        // the 1 row back.
        auto *all = child<QPushButton>(u"Command5"_s);
        QVERIFY(all);
        QCOMPARE(all->text(), u"الكل"_s);
        QCOMPARE(all->toolTip(), u"جميع المواعيد"_s);
        child<QRadioButton>(u"Option2"_s)->click();
        typeInto(box(u"TxtFind"_s), u"خالد"_s);
        press(u"Command2"_s);
        QCOMPARE(count(), countText(0));
        press(u"Command5"_s);
        QCOMPARE(count(), countText(1));
    }

    // Both orders of entry are tried because the refusal falls on the cell that completes the
    // clash: the hour when the day was there first, the day when the hour was.
    void aSecondAppointmentAtTheSameHourIsRefused_data()
    {
        QTest::addColumn<bool>("hourLast");
        QTest::newRow("hour-column-current") << true;
        QTest::newRow("date-column-current") << false;
    }
    void aSecondAppointmentAtTheSameHourIsRefused()
    {
        QFETCH(bool, hourLast);
        book(u"05/03/2004"_s, u"10:00"_s, u"أحمد"_s);
        QVERIFY(open());
        // One appointment is stored, so this is row 1. The number can be kept through the test
        // because the row is not stored until a value is accepted at the end.
        const int row = newRow();
        QLineEdit *td = box(u"TD"_s);
        QLineEdit *tdd = box(u"TDD"_s);
        if (hourLast) {
            clickCell(row, Frm_Date::ColDate);
            QVERIFY(tdd->isVisible());
            typeIntoEditor(u"TDD"_s, u"05032004"_s);
            clickCell(row, Frm_Date::ColTime);
            QVERIFY(td->isVisible());
            QVERIFY(!tdd->isVisible());
            typeIntoEditor(u"TD"_s, u"1000"_s);
        } else {
            clickCell(row, Frm_Date::ColTime);
            typeIntoEditor(u"TD"_s, u"1000"_s);
            clickCell(row, Frm_Date::ColDate);
            typeIntoEditor(u"TDD"_s, u"05032004"_s);
        }
        // Joined into one string, so a message too many makes the comparison fail and shows up in
        // its output.
        QCOMPARE(m_test->messages.texts().join(u'|'), kBooked);
        const Message &m = m_test->messages.last();
        QCOMPARE(m.title, u"تنبيه"_s);
        QCOMPARE(m.icon, Message::Icon::Exclamation);
        QVERIFY(m.alignRight);
        // The refused cell is back as it was; the rest of the row is kept in
        // the grid, and no half appointment is stored.
        QCOMPARE(shown(row, hourLast ? Frm_Date::ColTime : Frm_Date::ColDate), QString());
        QCOMPARE(shown(row, hourLast ? Frm_Date::ColDate : Frm_Date::ColTime), hourLast ? u"05/03/2004"_s : u"10:00"_s);
        QCOMPARE(storedRows(), QStringList{u"2004-03-05 10:00:00 الجمعة أحمد"_s});
        // The editor waits for another value, and takes it.
        QLineEdit *editor = hourLast ? td : tdd;
        QVERIFY(editor->isVisible());
        QCOMPARE(QApplication::focusWidget(), editor);
        // Moving either half is enough: 10:30 on the same day, or 10:00 on the 6th. The row is
        // then stored without a name, and no further message appears.
        typeIntoEditor(editor->objectName(), hourLast ? u"1030"_s : u"06032004"_s);
        QCOMPARE(m_test->messages.count(), 1);
        QCOMPARE(storedRows().at(1), hourLast ? u"2004-03-05 10:30:00 الجمعة -"_s : u"2004-03-06 10:00:00 السبت -"_s);
    }

    // The refusal is spoken only while the hour or date cell is current. Here the click has moved
    // on to the name, so the row stays changed and unstored: the grid shows 10:00 while the table
    // still has 11:00.
    void withAnotherColumnCurrentTheRefusalWaitsSilently()
    {
        book(u"05/03/2004"_s, u"10:00"_s, u"أحمد"_s);
        book(u"05/03/2004"_s, u"11:00"_s, u"سامر"_s);
        QVERIFY(open());
        // The hour typed straight into the cell, then a click on the name.
        typeStraightIntoCell(1, Frm_Date::ColTime, u"10:00"_s, Frm_Date::ColNames);
        QVERIFY(m_test->messages.shown().isEmpty());
        QVERIFY(m_book->Dat_Date->isDirty());
        QCOMPARE(shown(1, Frm_Date::ColTime), u"10:00"_s);
        QCOMPARE(storedRows().at(1), u"2004-03-05 11:00:00 الجمعة سامر"_s);
        // Put right, it is stored.
        typeStraightIntoCell(1, Frm_Date::ColTime, u"10:30"_s);
        QCOMPARE(storedRows().at(1), u"2004-03-05 10:30:00 الجمعة سامر"_s);
    }

    // A clash needs the same day and the same hour together. 10:30 on the 5th shares only the day
    // and 10:00 on the 6th only the hour, so both go in without a message.
    void otherHoursAndDaysAreAccepted()
    {
        book(u"05/03/2004"_s, u"10:00"_s, u"أحمد"_s);
        QVERIFY(open());
        clickCell(newRow(), Frm_Date::ColDate);
        typeIntoEditor(u"TDD"_s, u"05032004"_s);
        clickCell(newRow(), Frm_Date::ColTime);
        typeIntoEditor(u"TD"_s, u"1030"_s);
        // The first row was stored as soon as it had both day and hour, so newRow() now points one
        // row further down. This time the hour is entered before the day.
        clickCell(newRow(), Frm_Date::ColTime);
        typeIntoEditor(u"TD"_s, u"1000"_s);
        clickCell(newRow(), Frm_Date::ColDate);
        typeIntoEditor(u"TDD"_s, u"06032004"_s);
        QVERIFY(m_test->messages.shown().isEmpty());
        QCOMPARE(storedRows(),
                 (QStringList{u"2004-03-05 10:00:00 الجمعة أحمد"_s, u"2004-03-05 10:30:00 الجمعة -"_s,
                              u"2004-03-06 10:00:00 السبت -"_s}));
    }

    // The clash is judged by the hour meant, not by the characters typed.
    void theHourTypedTwoWaysIsOneBooking()
    {
        QVERIFY(open());
        // Straight into the cell without the leading zero ...
        clickCell(newRow(), Frm_Date::ColNames);
        typeStraightIntoCell(newRow(), Frm_Date::ColDate, u"05/03/2004"_s);
        typeStraightIntoCell(newRow(), Frm_Date::ColTime, u"9:00"_s);
        // ... and through the hour editor with it, in Arabic-Indic digits.
        clickCell(newRow(), Frm_Date::ColDate);
        typeIntoEditor(u"TDD"_s, u"05032004"_s);
        clickCell(newRow(), Frm_Date::ColTime);
        // These digits read 0900. Taken as 09:00 they meet the 9:00 entered above, so the second
        // booking is refused; compared as plain text, the two would pass as different hours.
        typeInto(box(u"TD"_s), u"٠٩٠٠"_s);
        QTest::keyClick(box(u"TD"_s), Qt::Key_Return);
        settle();
        QCOMPARE(m_test->messages.texts(), QStringList{kBooked});
        // Counts rows that have an hour, because the refused row must not reach the table.
        QCOMPARE(m_db.scalar(u"SELECT count(*) FROM tab_date WHERE tim1 IS NOT NULL"_s).toInt(), 1);
        QCOMPARE(shown(0, Frm_Date::ColTime), u"09:00"_s);
    }

    void aBadValueTypedIntoTheCellIsNamed_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("typed");
        // The text has the right shape, but February has no 31st, so checking the pattern alone
        // would let it through. The second case has no date in it at all.
        QTest::newRow("impossible-day") << int(Frm_Date::ColDate) << u"31/02/2026"_s;
        QTest::newRow("words-for-a-day") << int(Frm_Date::ColDate) << u"غداً"_s;
        QTest::newRow("hour-25") << int(Frm_Date::ColTime) << u"25:00"_s;
    }
    void aBadValueTypedIntoTheCellIsNamed()
    {
        QFETCH(int, column);
        QFETCH(QString, typed);
        book(u"05/03/2004"_s, u"10:00"_s, u"أحمد"_s);
        QVERIFY(open());
        clickCell(0, column);
        typeStraightIntoCell(0, column, typed);
        QCOMPARE(m_test->messages.texts(), QStringList{kInvalid});
        QCOMPARE(storedRows(), QStringList{u"2004-03-05 10:00:00 الجمعة أحمد"_s});
        // Two outcomes are fine: the row is no longer marked as changed, or it is but the cell's
        // pending value equals the stored one. Either way the bad value is gone.
        QVERIFY(!m_book->Dat_Date->isDirty()
                || m_book->Dat_Date->value(m_book->Dat_Date->columns().at(column))
                    == m_book->Dat_Date->storedValue(0, m_book->Dat_Date->columns().at(column)));
    }

    void theWeekdayComesFromTheDate_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("weekday");
        QTest::newRow("sunday") << u"07032004"_s << u"الاحد"_s;
        QTest::newRow("friday") << u"12032004"_s << u"الجمعة"_s;
    }
    void theWeekdayComesFromTheDate()
    {
        QFETCH(QString, typed);
        QFETCH(QString, weekday);
        QVERIFY(open());
        clickCell(newRow(), Frm_Date::ColDate);
        QLineEdit *tdd = box(u"TDD"_s);
        // Six of the eight digits give a day and month but only half a year, so there is no date
        // to write and the table stays empty.
        QTest::keyClicks(tdd, typed.left(6));
        QCOMPARE(m_db.scalar(u"SELECT count(*) FROM tab_date"_s).toInt(), 0); // incomplete: nothing yet
        QTest::keyClicks(tdd, typed.mid(6));
        // The date is complete by now, but the weekday is worked out only when the box is left,
        // here with Enter.
        QCOMPARE(shown(0, Frm_Date::ColDay), QString()); // not left yet
        QTest::keyClick(tdd, Qt::Key_Return);
        // The table was empty, so the row being entered is row 0. The 7th of March 2004 gives
        // Sunday, the 12th gives Friday.
        QCOMPARE(shown(0, Frm_Date::ColDay), weekday);
        // Down on the new row stores it.
        QTest::keyClick(tdd, Qt::Key_Down);
        settle();
        QCOMPARE(m_db.scalar(u"SELECT dy FROM tab_date"_s).toString(), weekday);
        // Typed straight into the cell it is the same.
        typeStraightIntoCell(0, Frm_Date::ColDate, u"08/03/2004"_s);
        QCOMPARE(shown(0, Frm_Date::ColDay), u"الاثنين"_s);
    }

    void theHourEditorWritesOnlyAnHour_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("messages");
        // A refused entry leaves the stored 09:00 in place in the cell, in the table and in the
        // box, and gives exactly one message.
        const QStringList invalid{kInvalid};
        QTest::newRow("incomplete") << u"1"_s << u"09:00"_s << u"09:00:00"_s << invalid;
        QTest::newRow("hour-25") << u"2500"_s << u"09:00"_s << u"09:00:00"_s << invalid;
        // Shows the upper limits together with the next case: 24:00 is not taken as midnight and
        // 60 is not a minute.
        QTest::newRow("hour-24") << u"2400"_s << u"09:00"_s << u"09:00:00"_s << invalid;
        QTest::newRow("minute-60") << u"1060"_s << u"09:00"_s << u"09:00:00"_s << invalid;
        QTest::newRow("half-past-ten") << u"1030"_s << u"10:30"_s << u"10:30:00"_s << QStringList();
        // The cell takes 9:00 without the leading zero; so does the editor.
        QTest::newRow("one-digit-hour") << u"9:30"_s << u"09:30"_s << u"09:30:00"_s << QStringList();
        // The typed colon moves on past the missing second digit, so the hour has one digit when
        // the box is left and must still be stored as 07:05:00.
        QTest::newRow("one-digit-hour-late") << u"7:05"_s << u"07:05"_s << u"07:05:00"_s << QStringList();
    }
    void theHourEditorWritesOnlyAnHour()
    {
        QFETCH(QString, keys);
        // Hides the cell() helper inside this function, so the grid is read through shown() here.
        QFETCH(QString, cell);
        QFETCH(QString, stored);
        QFETCH(QStringList, messages);
        book(u"05/03/2004"_s, u"09:00"_s, u"أحمد"_s);
        QVERIFY(open());
        clickCell(0, Frm_Date::ColTime);
        QLineEdit *td = box(u"TD"_s);
        QVERIFY(td->isVisible());
        QCOMPARE(td->displayText(), u"09:00"_s);
        // The keys must start on blank places. Over the old 09:00 a single 1 would form 19:00, a
        // valid hour, and the incomplete case would never arise.
        td->clear();
        typeIntoEditor(u"TD"_s, keys);
        QCOMPARE(shown(0, Frm_Date::ColTime), cell);
        QCOMPARE(m_test->messages.texts(), messages);
        QCOMPARE(m_db.scalar(u"SELECT tim1 FROM tab_date"_s).toString(), stored);
        // A refused text does not stay shown: the editor shows the cell's hour.
        QCOMPARE(td->displayText(), cell);
    }

    void theEditorsStartEmptyOnAnEmptyCell()
    {
        QVERIFY(open());
        clickCell(newRow(), Frm_Date::ColTime);
        // displayText() includes the blanks of the mask, so it shows that no digit has been filled
        // in. As the clicks below move from column to column, only the box of the current column
        // stays visible, and on the name neither does.
        QCOMPARE(box(u"TD"_s)->displayText(), u"__:__"_s);
        QVERIFY(box(u"TD"_s)->hasFocus());
        clickCell(newRow(), Frm_Date::ColDate);
        QCOMPARE(box(u"TDD"_s)->displayText(), u"__/__/____"_s);
        QVERIFY(!box(u"TD"_s)->isVisible());
        clickCell(newRow(), Frm_Date::ColNames);
        QVERIFY(!box(u"TDD"_s)->isVisible());
    }

    // Each case names the message and the box that should get the focus. The choice of box
    // differs: with both empty it is the end box, with two texts that are no dates it is the start
    // box.
    void thePeriodIsChecked_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        // These are the values the boxes have after opening, today and nothing.
        QTest::newRow("right-after-opening")
            << u"05/03/2004"_s << QString() << u"لم تقم بإدخال المجال التاريخي"_s << u"TdateE"_s;
        QTest::newRow("start-empty") << QString() << u"05/03/2004"_s << u"لم تقم بإدخال المجال التاريخي"_s
                                     << u"TDateS"_s;
        QTest::newRow("both-empty") << QString() << QString() << u"لم تقم بإدخال المجال التاريخي"_s << u"TdateE"_s;
        QTest::newRow("start-no-date") << u"31/02/2004"_s << u"05/03/2004"_s << u"التاريخ الافتتاحي غير صحيح"_s
                                       << u"TDateS"_s;
        QTest::newRow("end-no-date") << u"05/03/2004"_s << u"غداً"_s << u"التاريخ الختامي غير صحيح"_s << u"TdateE"_s;
        QTest::newRow("both-no-date") << u"x"_s << u"y"_s << u"التاريخ الافتتاحي غير صحيح"_s << u"TDateS"_s;
        // Both are real dates but in the wrong order, one day apart, and the focus goes to the
        // start box.
        QTest::newRow("start-after-end") << u"06/03/2004"_s << u"05/03/2004"_s
                                         << u"يجب ان يكون التاريخ الختامي أكبر من أو يساوي التاريخ الافتتاحي"_s
                                         << u"TDateS"_s;
    }
    void thePeriodIsChecked()
    {
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        book(u"05/03/2004"_s, u"10:00"_s, u"أحمد"_s);
        QVERIFY(open());
        box(u"TDateS"_s)->setText(start);
        box(u"TdateE"_s)->setText(end);
        int previews = 0;
        // Only counts. Searching and previewing check the period in the same way, so the count
        // must still be 0 after both commands.
        m_book->setPreviewRunner([&](platform::report::ReportPreview &) { ++previews; });
        for (const QString &command : {u"Command2"_s, u"Command6"_s}) {
            m_test->messages.clear();
            // Moves the focus elsewhere first, otherwise the second command would pass simply
            // because the first one left the focus in the right box.
            child(u"Command3"_s)->setFocus();
            press(command);
            QCOMPARE(m_test->messages.texts(), QStringList{message});
            QCOMPARE(m_test->messages.last().title, u"تنبيه"_s);
            QCOMPARE(m_test->messages.last().icon, Message::Icon::Stop);
            QVERIFY(m_test->messages.last().alignRight);
            QCOMPARE(QApplication::focusWidget(), box(focus));
        }
        QCOMPARE(previews, 0);
        // A refused search must leave the listing as it was.
        QCOMPARE(count(), countText(1));
    }

    void listings()
    {
        // The booking order differs from the order by day and hour, and two rows share the 5th of
        // March. That separates the two sort orders the buttons use.
        book(u"09/03/2004"_s, u"10:00"_s, u"محمد حمدي"_s);
        book(u"05/03/2004"_s, u"10:00"_s, u"أحمد"_s);
        book(u"07/03/2004"_s, u"10:00"_s, u"سامر"_s);
        book(u"05/03/2004"_s, u"08:00"_s, u"حمد"_s);
        QVERIFY(open());
        // Listed as stored, the 10:00 appointment comes before the 08:00 one.
        press(u"Command4"_s); // today is 05/03/2004, in the order stored
        QCOMPARE(listedNames(), (QStringList{u"أحمد"_s, u"حمد"_s}));
        QCOMPARE(count(), countText(2));
        press(u"Command5"_s);
        // The full listing goes by day and then by hour, so the 08:00 appointment of the 5th now
        // leads.
        QCOMPARE(listedNames(), (QStringList{u"حمد"_s, u"أحمد"_s, u"سامر"_s, u"محمد حمدي"_s}));
        QCOMPARE(count(), countText(4));
        box(u"TdateE"_s)->setText(u"07/03/2004"_s);
        box(u"TDateS"_s)->setText(u"06/03/2004"_s);
        // The period runs from the 6th to the 7th and finds the appointment on the 7th, so the end
        // day is included.
        press(u"Command2"_s);
        QCOMPARE(listedNames(), QStringList{u"سامر"_s});
        QVERIFY(m_test->messages.shown().isEmpty());

        child<QRadioButton>(u"Option2"_s)->click();
        QVERIFY(box(u"TxtFind"_s)->isVisible());
        QVERIFY(!box(u"TDateS"_s)->isVisible());
        QVERIFY(child(u"DtpS"_s)->isVisible());
        QCOMPARE(QApplication::focusWidget(), box(u"TxtFind"_s));
        press(u"Command2"_s); // an empty name: only the focus
        QVERIFY(m_test->messages.shown().isEmpty());
        QCOMPARE(QApplication::focusWidget(), box(u"TxtFind"_s));
        typeInto(box(u"TxtFind"_s), u"حمد"_s);
        press(u"Command2"_s);
        // The typed text may stand anywhere in the name: it is a whole name, the end of a second
        // and part of a third. The rows come by day and hour, as in the full listing.
        QCOMPARE(listedNames(), (QStringList{u"حمد"_s, u"أحمد"_s, u"محمد حمدي"_s}));
        QCOMPARE(count(), countText(3));
        box(u"TxtFind"_s)->setText(u"خالد"_s);
        // Runs while the message is up, which shows that the count has already dropped to 0 by
        // then and not only after the user has answered.
        m_test->messages.onShow = [this](const Message &) { QCOMPARE(count(), countText(0)); };
        press(u"Command2"_s);
        QCOMPARE(m_test->messages.texts(), QStringList{u"لا توجد اية مواعيد محجوزة لهذا المريض"_s});
        QCOMPARE(m_test->messages.last().title, u"نتيجة البحث"_s);
        QCOMPARE(m_test->messages.last().icon, Message::Icon::Exclamation);
        QCOMPARE(listedNames(), QStringList());
    }

    void todayWithoutAppointments()
    {
        // Booked for the day before, so the window opens with one row. The zeros seen below can
        // then only come from the command.
        book(u"04/03/2004"_s, u"10:00"_s, u"أحمد"_s);
        QVERIFY(open());
        QStringList seen;
        // Records the count and the number of names at the moment the message appears: the emptied
        // listing must be visible behind it.
        m_test->messages.onShow = [&](const Message &) { seen << count() << QString::number(listedNames().size()); };
        press(u"Command4"_s);
        QCOMPARE(m_test->messages.texts(), QStringList{kNone});
        QCOMPARE(m_test->messages.last().icon, Message::Icon::Information);
        QCOMPARE(seen, (QStringList{countText(0), u"0"_s}));
    }

    void deleting()
    {
        book(u"05/03/2004"_s, u"10:00"_s, u"أحمد"_s);
        book(u"06/03/2004"_s, u"10:00"_s, u"سامر"_s);
        book(u"07/03/2004"_s, u"10:00"_s, u"حمد"_s);
        QVERIFY(open());
        // Cancel deletes nothing.
        clickCell(1, Frm_Date::ColNames);
        // Scripts the answer for the next question only. The presses further down have no scripted
        // answer, and there the deletion goes through.
        m_test->messages.scriptAnswers({Message::Answer::Cancel});
        press(u"orinButton2"_s);
        const Message &ask = m_test->messages.last();
        QCOMPARE(ask.text, u"هل بالتأكيد تريد حذف هذا الموعد المحدد\nفي حال نقرت نعم لن يمكنك التراجع"_s);
        QCOMPARE(ask.buttons, Message::Buttons::OkCancel);
        QCOMPARE(ask.icon, Message::Icon::Question);
        QVERIFY(ask.alignRight && ask.rightToLeftReading);
        QCOMPARE(storedRows().size(), 3);
        // OK deletes it; the next row becomes current.
        press(u"orinButton2"_s);
        QCOMPARE(listedNames(), (QStringList{u"أحمد"_s, u"حمد"_s}));
        // The deleted row was row 1, and the one after it has moved up into its place. The grid
        // and the record source must agree on the current row, or the next deletion would hit
        // another appointment.
        QCOMPARE(grid()->currentIndex().row(), 1);
        QCOMPARE(m_book->Dat_Date->currentRow(), 1);
        // The last row gives way to the first.
        press(u"orinButton2"_s);
        QCOMPARE(listedNames(), QStringList{u"أحمد"_s});
        // Row 1 was the last one, so there is no row to move up and the current row becomes row 0.
        QCOMPARE(grid()->currentIndex().row(), 0);
        QCOMPARE(count(), countText(3)); // a deletion leaves the count
        // A new row not stored yet.
        m_test->messages.clear();
        clickCell(newRow(), Frm_Date::ColNames);
        press(u"orinButton2"_s);
        QCOMPARE(m_test->messages.texts().last(), u"هذا السجل غير مخزن بعد"_s);
        QCOMPARE(m_test->messages.last().icon, Message::Icon::Stop);
        QVERIFY(!m_test->messages.last().alignRight);
        QCOMPARE(storedRows().size(), 1);
        // The only row: the list is empty, no other message.
        m_test->messages.clear();
        clickCell(0, Frm_Date::ColBean);
        press(u"orinButton2"_s);
        // The one message is the question itself; emptying the list must not add a notice that
        // there are no appointments.
        QCOMPARE(m_test->messages.count(), 1);
        QVERIFY(storedRows().isEmpty());
        QCOMPARE(listedNames(), QStringList());
        // Nothing happens while the list is empty.
        m_test->messages.clear();
        press(u"orinButton2"_s);
        QVERIFY(m_test->messages.shown().isEmpty());
    }

    void previewIsThePeriodNotTheListing()
    {
        // The text stored here is expected as the heading of the printed page.
        QVERIFY_EXEC(m_db, u"INSERT INTO \"tab_Lab\" (lab) VALUES (?)"_s, {u"عيادة الدكتور أحمد"_s});
        // Lies before the period that will be previewed. It is the only row the grid lists later
        // on, so it would show up in the print if the preview used the listing.
        book(u"01/03/2004"_s, u"10:00"_s, u"خارج الفترة"_s);
        // Booked before the appointment of the 5th, so the printed order proves that the report
        // sorts by date.
        book(u"06/03/2004"_s, u"11:30"_s, u"سامر"_s, u"مراجعة"_s);
        book(u"05/03/2004"_s, u"09:15"_s, u"أحمد"_s, u"كشف"_s);
        QVERIFY(open());
        child<QRadioButton>(u"Option2"_s)->click();
        box(u"TxtFind"_s)->setText(u"خارج"_s);
        press(u"Command2"_s);
        QCOMPARE(listedNames(), QStringList{u"خارج الفترة"_s});

        int previews = 0;
        QString pdf;
        // Takes the place of showing the preview to a user. A failed QVERIFY in here leaves only
        // the lambda, not the test; the file path is kept outside so that the finished PDF can be
        // read afterwards.
        m_book->setPreviewRunner([&](platform::report::ReportPreview &preview) {
            ++previews;
            QVERIFY(preview.isModal());
            preview.show();
            const platform::report::Page &page = preview.document().pages.at(0);
            QCOMPARE(page.item(u"Lab1"_s)->text, u"عيادة الدكتور أحمد"_s);
            QCOMPARE(page.item(u"LblBet"_s)->text, u"جميع المواعيد من تاريخ  05/03/2004 الى تاريخ   06/03/2004"_s);
            QStringList names;
            for (const auto *item : page.itemsNamed(u"Names"_s))
                names << item->text;
            QCOMPARE(names, (QStringList{u"أحمد"_s, u"سامر"_s}));
            QCOMPARE(page.itemsNamed(u"tim1"_s).first()->text, u"09:15"_s);
            QCOMPARE(page.itemsNamed(u"dat"_s).first()->text, u"05/03/2004"_s);
            pdf = m_test->file(u"appointments.pdf"_s);
            QString error;
            QVERIFY2(platform::report::writePdf(preview.document(), pdf, &error), qPrintable(error));
        });
        // By name: print nothing.
        press(u"Command6"_s);
        QCOMPARE(m_test->messages.texts(),
                 QStringList{u"الطباعة محددة ضمن المجال التاريخي  المحدد في خانتي التاريخ"_s});
        QCOMPARE(m_test->messages.last().icon, Message::Icon::Exclamation);
        // The search by name is still selected, and printing works only by period, so no preview
        // may have run.
        QCOMPARE(previews, 0);
        // By date: the typed period, whatever the grid lists.
        m_test->messages.clear();
        child<QRadioButton>(u"Option1"_s)->click();
        // The start box still has 05/03/2004 from opening, so the period is the 5th to the 6th:
        // two appointments, without the one of the 1st.
        box(u"TdateE"_s)->setText(u"06/03/2004"_s);
        press(u"Command6"_s);
        QCOMPARE(previews, 1);
        QVERIFY(m_test->messages.shown().isEmpty());
        const QString text = platform::testing::pdfText(pdf);
        for (const QString &expected :
             {u"عيادة الدكتور أحمد"_s, u"سامر"_s, u"مراجعة"_s, u"05/03/2004"_s, u"11:30"_s, u"الجمعة"_s})
            QVERIFY2(text.contains(expected), qPrintable(expected + u" not in: "_s + text));
        // The grid still lists exactly this row, so its absence shows that the print follows the
        // typed period.
        QVERIFY(!text.contains(u"خارج الفترة"_s));
    }

    // An empty period gives a notice but does not stop the preview.
    void previewOfAnEmptyListingStillShowsThePeriod()
    {
        book(u"05/03/2004"_s, u"09:15"_s, u"أحمد"_s);
        QVERIFY(open());
        press(u"Command4"_s);
        box(u"TDateS"_s)->setText(u"01/03/2004"_s);
        box(u"TdateE"_s)->setText(u"02/03/2004"_s);
        press(u"Command2"_s); // lists nothing
        // The search has already announced that nothing was found. Clearing it makes sure the
        // notice counted below comes from the preview command.
        m_test->messages.clear();
        int previews = 0;
        m_book->setPreviewRunner([&](platform::report::ReportPreview &) { ++previews; });
        press(u"Command6"_s);
        QCOMPARE(m_test->messages.texts(), QStringList{kNone});
        QCOMPARE(m_test->messages.last().icon, Message::Icon::Information);
        QCOMPARE(previews, 1);
    }

    void helpSetsTheFlagUntilTheBookCloses()
    {
        QVERIFY(open());
        QVERIFY(!m_book->Hlp);
        press(u"orinButton1"_s);
        QVERIFY(m_book->Hlp);
        // Found among the window's children, so the help belongs to the book. It is not modal,
        // which keeps the book usable beside it.
        auto *help = m_book->findChild<clinic::FRm_Help *>(u"FRm_Help"_s);
        QVERIFY(help);
        QVERIFY(help->isVisible());
        QVERIFY(!help->isModal());
        QCOMPARE(help->topic(), clinic::help::HelpTopic::Appointments);
        QVERIFY(help->text().contains(u"لا يمكن تسجيل موعد واحد لمريضين معاً"_s));
        // Kept after closing, to read the flag.
        m_book->setAttribute(Qt::WA_DeleteOnClose, false);
        press(u"Command3"_s);
        // The window is only hidden this time, since it no longer deletes itself; cleanup()
        // removes it.
        QVERIFY(!m_book->isVisible());
        QVERIFY(!m_book->Hlp);
    }

    void closingStoresTheRowBeingTyped()
    {
        QVERIFY(open());
        clickCell(newRow(), Frm_Date::ColNames);
        // An apostrophe would end a quoted SQL text and a percent sign is a wildcard in LIKE, so
        // the name shows that the value reaches the table unchanged.
        typeStraightIntoCell(newRow(), Frm_Date::ColNames, u"O'Brien 100%"_s);
        QPointer<Frm_Date> book = m_book;
        press(u"Command3"_s);
        // The window is deleted through the event loop after closing, so the test waits for the
        // pointer to become null before it reads the table.
        QTRY_VERIFY(!book);
        // A row with a name and nothing else is stored as it stands, with no day, hour or weekday.
        QCOMPARE(storedRows(), QStringList{u"- - - O'Brien 100%"_s});
    }

    void theNamesListDropsDownBesideTheNameCell()
    {
        for (const QString &name : {u"سامر"_s, u"أحمد"_s, u"سامي"_s, u"100% زيد"_s})
            QVERIFY_EXEC(m_db, u"INSERT INTO \"tab_Names_date\" (names) VALUES (?)"_s, {name});
        // The row exists already, so a name chosen later for it can be stored at once.
        book(u"05/03/2004"_s, u"10:00"_s, u"x"_s);
        QVERIFY(open());
        auto *com = child<QToolButton>(u"Com"_s);
        auto *com1 = child<QToolButton>(u"Com1"_s);
        QVERIFY(com && com1);
        QVERIFY(!com->isVisible() && !com1->isVisible());
        // The Enter action puts each button on its own column only.
        clickCell(0, Frm_Date::ColNames);
        QVERIFY(com->isVisible());
        QVERIFY(!com1->isVisible());
        QVERIFY(grid()->visualRect(cell(0, Frm_Date::ColNames)).contains(com->geometry().center()));
        QTest::mouseClick(com, Qt::LeftButton);
        auto *dbg2 = m_book->findChild<platform::BoundGrid *>(u"DBG2"_s);
        QVERIFY(dbg2 && dbg2->isVisible());
        QCOMPARE(dbg2->width(), platform::twips::toPixelsX(2550, dbg2));
        const int column = dbg2->columnOf(u"names"_s);
        QCOMPARE(dbg2->model()->headerData(column, Qt::Horizontal).toString(), u" الاســـم"_s);
        QCOMPARE(dbg2->columnWidth(column), platform::twips::toPixelsX(2000, dbg2));
        // Under the current row, the focus back in the grid.
        const QRect row = grid()->visualRect(cell(0, Frm_Date::ColNames));
        // The list and the grid have different parents, so both positions are converted to the
        // window's coordinates before the list's top is compared with the bottom of the row.
        QVERIFY(dbg2->mapTo(m_book, QPoint(0, 0)).y() >= grid()->viewport()->mapTo(m_book, row.bottomLeft()).y());
        QCOMPARE(QApplication::focusWidget(), grid());
        // The names in order; typing in the name cell moves the list, literally.
        QCOMPARE(m_book->Dat2->rowCount(), 4);
        grid()->edit(cell(0, Frm_Date::ColNames));
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        QVERIFY(editor);
        editor->clear();
        typeInto(editor, u"سام"_s);
        // Three letters fit two names, and the list goes to the first of them in order. One more
        // letter leaves only the other name.
        QCOMPARE(m_book->Dat2->value(u"names"_s).toString(), u"سامر"_s);
        typeInto(editor, u"ي"_s);
        QCOMPARE(m_book->Dat2->value(u"names"_s).toString(), u"سامي"_s);
        editor->clear();
        typeInto(editor, u"100%"_s);
        QCOMPARE(m_book->Dat2->value(u"names"_s).toString(), u"100% زيد"_s);
        // Escape drops what was typed into the cell, so the name stored below can only come from
        // the double-click. The list stays open.
        QTest::keyClick(editor, Qt::Key_Escape);
        QVERIFY(dbg2->isVisible());
        // A double-click copies the name into the cell, stored at once.
        const QModelIndex sami = dbg2->model()->index(3, column);
        QCOMPARE(sami.data().toString(), u"سامي"_s);
        doubleClickCell(dbg2, sami);
        QCOMPARE(storedRows(), QStringList{u"2004-03-05 10:00:00 الجمعة سامي"_s});
        // The Enter action closes the list; a listing hides the button too.
        clickCell(0, Frm_Date::ColNames);
        QVERIFY(!dbg2->isVisible());
        QTest::mouseClick(com, Qt::LeftButton);
        QVERIFY(dbg2->isVisible());
        press(u"Command5"_s);
        QVERIFY(!dbg2->isVisible());
        QVERIFY(!com->isVisible());
    }

    // The list is itself an editable grid with an empty last row for a new name.
    void theNamesListIsEditedInPlace()
    {
        QVERIFY_EXEC(m_db, u"INSERT INTO \"tab_Names_date\" (names) VALUES ('Ali')"_s);
        QVERIFY(open());
        clickCell(newRow(), Frm_Date::ColNames);
        QTest::mouseClick(child<QToolButton>(u"Com"_s), Qt::LeftButton);
        auto *dbg2 = m_book->findChild<platform::BoundGrid *>(u"DBG2"_s);
        QVERIFY(dbg2->isVisible());
        const int column = dbg2->columnOf(u"names"_s);
        const int last = dbg2->model()->rowCount() - 1; // its empty row
        QVERIFY(dbg2->model()->setData(dbg2->model()->index(last, column), u"سامر"_s));
        // Writing to the model only changes the pending row; storePending() sends it to the table,
        // and the count then goes from 1 to 2.
        QVERIFY(dbg2->storePending());
        QCOMPARE(m_db.scalar(u"SELECT count(*) FROM \"tab_Names_date\""_s).toInt(), 2);
        // A name already there, in other letters: refused, without a word.
        const int fresh = dbg2->model()->rowCount() - 1;
        QVERIFY(dbg2->model()->setData(dbg2->model()->index(fresh, column), u"ALI"_s));
        // The name differs from the stored one only in its capitals and must not be added. The
        // count stays at 2 and, unlike a refusal in the appointment grid, no message appears.
        dbg2->storePending();
        settle();
        QCOMPARE(m_db.scalar(u"SELECT count(*) FROM \"tab_Names_date\""_s).toInt(), 2);
        QVERIFY(m_test->messages.shown().isEmpty());
    }

    void theStatementListDropsDownBesideTheStatementCell()
    {
        QVERIFY_EXEC(m_db, u"INSERT INTO \"tab_Bean\" (\"Bean\") VALUES ('كشف'), ('مراجعة')"_s);
        QVERIFY(open());
        clickCell(newRow(), Frm_Date::ColBean);
        auto *com1 = child<QToolButton>(u"Com1"_s);
        QVERIFY(com1->isVisible());
        QVERIFY(!child<QToolButton>(u"Com"_s)->isVisible());
        QTest::mouseClick(com1, Qt::LeftButton);
        auto *dbg3 = m_book->findChild<platform::BoundGrid *>(u"DBG3"_s);
        QVERIFY(dbg3 && dbg3->isVisible());
        QCOMPARE(dbg3->width(), platform::twips::toPixelsX(4750, dbg3));
        const int column = dbg3->columnOf(u"Bean"_s);
        QCOMPARE(dbg3->model()->headerData(column, Qt::Horizontal).toString(), u" البيـــان"_s);
        QCOMPARE(dbg3->columnWidth(column), platform::twips::toPixelsX(4120, dbg3));
        // The second statement in the list, matching the second value inserted above.
        const QModelIndex review = dbg3->model()->index(1, column);
        doubleClickCell(dbg3, review);
        // The row is a new one, so the choice shows in the grid first and is looked up in the
        // table only after Down.
        QCOMPARE(shown(0, Frm_Date::ColBean), u"مراجعة"_s);
        // Back in the grid the list goes; the button opens and closes it.
        grid()->setFocus();
        QVERIFY(!dbg3->isVisible());
        QTest::mouseClick(com1, Qt::LeftButton);
        QVERIFY(dbg3->isVisible());
        QTest::mouseClick(com1, Qt::LeftButton);
        QVERIFY(!dbg3->isVisible());
        // Down on the new row stores it.
        grid()->setFocus();
        QTest::keyClick(grid(), Qt::Key_Down);
        QCOMPARE(m_db.scalar(u"SELECT bean FROM tab_date"_s).toString(), u"مراجعة"_s);
    }

    void enterInTheGridIsTheEnterAction()
    {
        book(u"05/03/2004"_s, u"10:00"_s, u"أحمد"_s);
        QVERIFY(open());
        grid()->setFocus();
        // Making a cell current in code does not bring up the hour box; it takes the Enter key, a
        // click or the button below.
        grid()->setCurrentIndex(cell(0, Frm_Date::ColTime));
        QVERIFY(!box(u"TD"_s)->isVisible());
        QTest::keyClick(grid(), Qt::Key_Return);
        QVERIFY(box(u"TD"_s)->isVisible());
        QCOMPARE(box(u"TD"_s)->text(), u"10:00"_s);
        // So does the hidden default button.
        grid()->setCurrentIndex(cell(0, Frm_Date::ColDate));
        // click() works on a button that is not visible, where a simulated mouse click would need
        // a place on the screen.
        child<QPushButton>(u"Command1"_s)->click();
        QCOMPARE(grid()->currentIndex(), cell(0, Frm_Date::ColDate));
        QVERIFY(box(u"TDD"_s)->isVisible());
        QVERIFY(!box(u"TD"_s)->isVisible());
        QCOMPARE(box(u"TDD"_s)->text(), u"05/03/2004"_s);
    }

    void resizingPutsTheFocusInTheStartBoxOnlyWhenShown()
    {
        QVERIFY(open());
        child(u"Command3"_s)->setFocus();
        // A size other than the one set by open(), so that a resize really takes place. The focus
        // arrives a little later, hence the waiting comparison.
        m_book->resize(1000, 650);
        QTRY_COMPARE(QApplication::focusWidget(), box(u"TDateS"_s));
        child<QRadioButton>(u"Option2"_s)->click();
        QCOMPARE(QApplication::focusWidget(), box(u"TxtFind"_s));
        m_book->resize(1100, 700);
        // The focus is expected to stay put, and a waiting comparison would succeed at once
        // without giving the resize a chance to act. The events are therefore run first.
        QCoreApplication::processEvents();
        QCOMPARE(QApplication::focusWidget(), box(u"TxtFind"_s));
    }

    void closingWithARefusedRowSaysSoOnce()
    {
        book(u"05/03/2004"_s, u"10:00"_s, u"أحمد"_s);
        book(u"05/03/2004"_s, u"11:00"_s, u"سامر"_s);
        QVERIFY(open());
        // Leaves the row refused but unspoken, with 10:00 in the grid and 11:00 in the table, by
        // clicking on the name after typing.
        typeStraightIntoCell(1, Frm_Date::ColTime, u"10:00"_s, Frm_Date::ColNames);
        QVERIFY(m_test->messages.shown().isEmpty());
        QPointer<Frm_Date> book = m_book;
        press(u"Command3"_s);
        QCOMPARE(m_test->messages.texts(), QStringList{kBooked});
        // The first attempt to close gives the message that was held back and keeps the window
        // open, so the user can still correct the hour.
        QVERIFY(book && book->isVisible());
        // Closing again leaves the refused change behind; nothing else is lost.
        press(u"Command3"_s);
        QTRY_VERIFY(!book);
        QCOMPARE(m_test->messages.count(), 1);
        QCOMPARE(storedRows(),
                 (QStringList{u"2004-03-05 10:00:00 الجمعة أحمد"_s, u"2004-03-05 11:00:00 الجمعة سامر"_s}));
    }

    // A day typed without slashes is no day: said once, undone in the date
    // cell (not in the hour cell clicked next), and the book goes on.
    void aDayWithoutSlashesIsNamedOnceInItsOwnCell_data()
    {
        QTest::addColumn<bool>("stored");
        QTest::newRow("new-row") << false;
        QTest::newRow("stored-row") << true;
    }
    void aDayWithoutSlashesIsNamedOnceInItsOwnCell()
    {
        QFETCH(bool, stored);
        if (stored)
            book(u"05/03/2004"_s, u"10:00"_s, u"أحمد"_s);
        QVERIFY(open());
        // Row 0 in both cases, since without a booking the empty row is the first one.
        const int row = stored ? 0 : newRow();
        clickCell(row, Frm_Date::ColNames);
        typeStraightIntoCell(row, Frm_Date::ColDate, u"07032004"_s, Frm_Date::ColTime);
        // Several rounds, because a second message or a late change to the cell could be triggered
        // by events that are themselves queued during the first round.
        for (int i = 0; i < 5; ++i)
            settle();
        QCOMPARE(m_test->messages.texts(), QStringList{kInvalid});
        QCOMPARE(shown(row, Frm_Date::ColDate), stored ? u"05/03/2004"_s : QString());
        QCOMPARE(storedRows(), stored ? QStringList{u"2004-03-05 10:00:00 الجمعة أحمد"_s} : QStringList());
        // The hour editor is where the click put it, and the row goes on.
        QVERIFY(box(u"TD"_s)->isVisible());
        typeIntoEditor(u"TD"_s, u"1100"_s);
        clickCell(row, Frm_Date::ColDate);
        typeIntoEditor(u"TDD"_s, u"07032004"_s);
        QCOMPARE(m_test->messages.count(), 1);
        // After the correction the booking goes through in one row: the stored one keeps its name,
        // the new one has none.
        QCOMPARE(storedRows(), QStringList{u"2004-03-07 11:00:00 الاحد "_s + (stored ? u"أحمد"_s : u"-"_s)});
    }

    // Typing over an hour or a day passes through values nobody chose
    // (1745 over 15:15 forms 17:15 after two keys): only what the user
    // finishes typing is stored, when the editor is left.
    void onlyTheFinishedHourOrDayIsStored_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("result");
        QTest::newRow("hour") << int(Frm_Date::ColTime) << u"1745"_s << u"2004-03-05 17:45:00 الجمعة سامر"_s;
        QTest::newRow("day") << int(Frm_Date::ColDate) << u"16032004"_s << u"2004-03-16 15:15:00 الثلاثاء سامر"_s;
    }
    void onlyTheFinishedHourOrDayIsStored()
    {
        QFETCH(int, column);
        QFETCH(QString, keys);
        QFETCH(QString, result);
        // What the first keys form on the way is taken.
        book(u"05/03/2004"_s, u"17:15"_s, u"أحمد"_s);
        // Taken for the day case: typing 16032004 over 05/03/2004 forms 15/03/2004 after the first
        // key, which at 15:15 would clash with this row.
        book(u"15/03/2004"_s, u"15:15"_s, u"علي"_s);
        book(u"05/03/2004"_s, u"15:15"_s, u"سامر"_s);
        QVERIFY(open());
        clickCell(2, column);
        QLineEdit *editor = box(column == Frm_Date::ColTime ? u"TD"_s : u"TDD"_s);
        QTest::keyClicks(editor, keys);
        settle();
        // All the keys are in but the box has not been left, so the table still has the old hour
        // and day.
        QCOMPARE(storedRows().at(2), u"2004-03-05 15:15:00 الجمعة سامر"_s);
        QTest::keyClick(editor, Qt::Key_Return);
        settle();
        QVERIFY(m_test->messages.shown().isEmpty());
        QCOMPARE(storedRows().at(2), result);
        // Leaving by a click stores the same way.
        clickCell(2, column);
        QTest::keyClicks(editor, column == Frm_Date::ColTime ? u"0800"_s : u"01042004"_s);
        clickCell(2, Frm_Date::ColNames);
        settle();
        QVERIFY(m_test->messages.shown().isEmpty());
        // The first 19 characters are the date, a blank and the hour, which leaves out the weekday
        // and the name. For the hour case the first 11 of the expected result supply the unchanged
        // date and its blank.
        QCOMPARE(storedRows().at(2).left(19),
                 column == Frm_Date::ColTime ? result.left(11) + u"08:00:00"_s : u"2004-04-01 15:15:00"_s);
    }

    // A refused double booking leaves no half appointment and one message.
    void aRefusedBookingLeavesNoHalfRow()
    {
        book(u"05/03/2004"_s, u"10:00"_s, u"أحمد"_s);
        QVERIFY(open());
        clickCell(newRow(), Frm_Date::ColTime);
        typeIntoEditor(u"TD"_s, u"1000"_s);
        clickCell(newRow(), Frm_Date::ColDate);
        typeIntoEditor(u"TDD"_s, u"05032004"_s);
        for (int i = 0; i < 5; ++i)
            settle();
        // The event rounds before this give a repeated message time to appear; there must be just
        // the one.
        QCOMPARE(m_test->messages.texts(), QStringList{kBooked});
        QCOMPARE(storedRows(), QStringList{u"2004-03-05 10:00:00 الجمعة أحمد"_s});
        QCOMPARE(count(), countText(1));
        // Closing then stores what is left of the row as typed: the hour.
        QPointer<Frm_Date> book = m_book;
        press(u"Command3"_s);
        QTRY_VERIFY(!book);
        // The refused day was cleared, so the row has only its hour. Without a day it does not
        // clash with the 10:00 booking on the 5th and is stored.
        QCOMPARE(storedRows(), (QStringList{u"2004-03-05 10:00:00 الجمعة أحمد"_s, u"- 10:00:00 - -"_s}));
        QCOMPARE(m_test->messages.count(), 1);
    }

    // Tab into the new row, back up, an edit and Down: no empty appointment.
    void movingThroughTheNewRowStoresNoEmptyAppointment()
    {
        book(u"05/03/2004"_s, u"10:00"_s, u"أحمد"_s);
        QVERIFY(open());
        clickCell(0, Frm_Date::ColNames);
        // Limited to six presses, so the test ends with a failed check and not an endless loop if
        // Tab should never leave the row.
        for (int i = 0; i < 6 && grid()->currentIndex().row() == 0; ++i)
            QTest::keyClick(grid(), Qt::Key_Tab);
        QCOMPARE(grid()->currentIndex().row(), 1);
        // A cell of the new row typed into and emptied again.
        typeStraightIntoCell(1, Frm_Date::ColBean, u"x"_s);
        grid()->edit(cell(1, Frm_Date::ColBean));
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        QVERIFY(editor);
        // Confirms that the cell kept the x from the first edit, so the single Backspace below
        // really empties a cell that had been filled.
        QCOMPARE(editor->text(), u"x"_s);
        QTest::keyClick(editor, Qt::Key_Backspace);
        QTest::keyClick(editor, Qt::Key_Return);
        settle();
        QTest::keyClick(grid(), Qt::Key_Up);
        typeStraightIntoCell(0, Frm_Date::ColBean, u"كشف اول"_s);
        // The first Down leaves the edited row, which stores it. The second is pressed on the new
        // row, where Down would store an entry, and since the row is empty again nothing may be
        // added.
        QTest::keyClick(grid(), Qt::Key_Down);
        QTest::keyClick(grid(), Qt::Key_Down);
        settle();
        QCOMPARE(m_db.scalar(u"SELECT count(*) FROM tab_date"_s).toInt(), 1);
        QCOMPARE(m_db.scalar(u"SELECT bean FROM tab_date"_s).toString(), u"كشف اول"_s);
        QPointer<Frm_Date> book = m_book;
        press(u"Command3"_s);
        QTRY_VERIFY(!book);
        // Closing stores a row still being typed, so it is checked too that it does not add the
        // emptied one.
        QCOMPARE(m_db.scalar(u"SELECT count(*) FROM tab_date"_s).toInt(), 1);
        QVERIFY(m_test->messages.shown().isEmpty());
    }

    // 25:00 typed straight into the hour cell is named and gone at once.
    void anImpossibleHourIsClearedAtOnce()
    {
        QVERIFY(open());
        clickCell(newRow(), Frm_Date::ColNames);
        typeStraightIntoCell(newRow(), Frm_Date::ColTime, u"25:00"_s);
        QCOMPARE(m_test->messages.texts(), QStringList{kInvalid});
        // The bad hour is not left for the user to remove: the cell is blank again and the table
        // has no row.
        QCOMPARE(shown(newRow(), Frm_Date::ColTime), QString());
        QCOMPARE(m_db.scalar(u"SELECT count(*) FROM tab_date"_s).toInt(), 0);
    }

    void theMainWindowAppendsNamesAndOpensTheBookOnce()
    {
        // Two of the three names differ only in capitals and count as one, so the names list ends
        // up with 2 entries.
        QVERIFY_EXEC(m_db, u"INSERT INTO tab_person (id, names) VALUES (1, 'Ali'), (2, 'ALI'), (3, 'سامر')"_s);
        clinic::FrmPerson main(m_test->services());
        QVERIFY(main.openRegister());
        main.findChild<QAction *>(u"Mnu_Dates"_s)->trigger();
        QPointer<Frm_Date> first = main.appointmentBook();
        QVERIFY(first);
        QVERIFY(first->isVisible());
        QVERIFY(first->windowState() & Qt::WindowMaximized);
        QVERIFY(!first->parentWidget());
        QCOMPARE(first->Dat2->rowCount(), 2);
        // The second way of opening the book must lead to the window already open, not to another
        // one, and must not add the names again.
        main.findChild<QAbstractButton *>(u"CmdTol(12)"_s)->click();
        QCOMPARE(main.appointmentBook(), first.data());
        QVERIFY(m_test->messages.shown().isEmpty());
        QCOMPARE(m_db.scalar(u"SELECT count(*) FROM \"tab_Names_date\""_s).toInt(), 2);
        // The book has no parent window, so it is closed here while the main window still exists.
        // The main window must then no longer hand out the closed book.
        first->close();
        QTRY_VERIFY(!first);
        QVERIFY(!main.appointmentBook());
    }
};

// Supplies main() with a QApplication and runs the private slots as tests; a slot ending in _data
// feeds its rows to the test of the same name. The .moc include after it is needed because the
// Q_OBJECT class is declared in a source file.
QTEST_MAIN(TestFrmDate)
#include "tst_frm_date.moc"
