/*
 * Checks the appointment book: how typed hours and days become one stored form, how the database
 * refuses a second booking of the same date and hour, how patient names are collected, how an
 * older file is brought up to date, and what each listing returns. Hours and days pass through the
 * canonical functions before they are stored, so one uniqueness key can recognise the same moment
 * typed in different ways. Refusals come back as a DbError, which classifyRefusal turns into the
 * Refusal that the tests compare. Each test function and data row gets a newly made database from
 * init(), while the date format is set once for the whole run.
 */
#include "clinic/store/appointments.h"
#include "clinic/store/clinicdatabase.h"
#include "clinic/store/clinicschema.h"
#include "platform/db/database.h"
#include "platform/db/dates.h"
#include "platform/db/recordsource.h"
#include "platform/db/schemabuilder.h"
#include "platform/testing/sqltest.h"
#include "platform/testing/testdatabase.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using platform::Database;
using platform::DbError;
namespace appointments = clinic::appointments;
using appointments::Refusal;

// Lets Refusal be a column type in the data tables below.
Q_DECLARE_METATYPE(Refusal)

class TestAppointments : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // Kept beside m_fresh because makeVersionOneFile and openingAnOldFileRunsTheStep close the
    // database and open it again at the same place.
    QString m_path;
    Database m_db;
    std::unique_ptr<platform::testing::FreshDatabase> m_fresh;

    int count(const QString &sql, const QVariantList &params = {}) { return m_db.scalar(sql, params).toInt(); }

    // Returns the first column of each row as text, in the order the query gives. NULL and an
    // empty text look alike here, so queries that must tell them apart have to do it in SQL.
    QStringList column(const QString &sql, const QVariantList &params = {})
    {
        const platform::RowSet rows = m_db.query(sql, params);
        QStringList out;
        for (int i = 0; i < rows.count(); ++i)
            out << rows.row(i).at(0).toString();
        return out;
    }

    // Books through the real entry point and folds the outcome into one value: None when a number
    // came back, otherwise the classified error.
    Refusal book(const QString &day, const QString &hour, const QString &name = u"x"_s)
    {
        DbError e;
        // The booking's fields are given by position with the hour before the day, the reverse of
        // this helper's own parameters.
        const auto id = appointments::bookAppointment(m_db, {u"كشف"_s, hour, day, name}, &e);
        return id ? Refusal::None : appointments::classifyRefusal(e);
    }

    // The names a listing gives, in its order, read as the book's grid reads them.
    QStringList listed(const appointments::Listing &listing)
    {
        // The listing's condition, parameters and order are handed to a RecordSource unchanged, so
        // a listing that works only in a hand-written query would not pass.
        platform::RecordSource source;
        source.setDatabase(&m_db);
        source.setTable(u"tab_date"_s, listing.condition, listing.params, listing.orderBy);
        // A failed query is returned as a single entry with its message. The comparison in the
        // test then fails and shows the reason, where an empty list could pass for "nothing
        // found".
        if (!source.requery())
            return {u"requery failed: "_s + source.lastError().message};
        QStringList names;
        for (int row = 0; row < source.rowCount(); ++row)
            names << source.storedValue(row, u"names"_s).toString();
        return names;
    }

private slots:
    // Runs once before the first test. The typed days below depend on it: 05/03/2004 has to mean 5
    // March and not 3 May.
    void initTestCase() { platform::dates::setShortDateFormat(u"dd/MM/yyyy"_s); }

    void init()
    {
        m_db.close();
        m_fresh = std::make_unique<platform::testing::FreshDatabase>(m_dir.path());
        QVERIFY_FRESH(*m_fresh);
        m_path = m_fresh->location();
        // Removed so that opening builds the current schema from nothing, with its triggers and
        // keys, and does not take over an earlier test's rows.
        QFile::remove(m_path);
        QVERIFY(clinic::openClinicDatabase(m_db, m_path));
    }

    void canonicalHour_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored"); // empty: no hour
        QTest::newRow("hh:mm") << u"10:00"_s << u"10:00:00"_s;
        QTest::newRow("no-leading-zero") << u"9:00"_s << u"09:00:00"_s;
        QTest::newRow("leading-zero") << u"09:00"_s << u"09:00:00"_s;
        QTest::newRow("with-seconds") << u"09:00:00"_s << u"09:00:00"_s;
        QTest::newRow("blanks") << u" 9:30 "_s << u"09:30:00"_s;
        QTest::newRow("arabic-indic") << u"٠٩:٣٠"_s << u"09:30:00"_s;
        QTest::newRow("eastern-arabic-indic") << u"۱۰:۰۰"_s << u"10:00:00"_s;
        // The Arabic letter after the time marks the afternoon, so 9:00 is stored as 21:00:00.
        QTest::newRow("evening-arabic") << u"9:00 م"_s << u"21:00:00"_s;
        // 1899-12-30 is the day zero of the old date values, so a time stored on it is an hour
        // with no real day. Any other day in front of the time, as in the last row, is refused,
        // because dropping it would lose information.
        QTest::newRow("old-engine-day-zero") << u"1899-12-30 10:00:00"_s << u"10:00:00"_s;
        // 24:00 is refused and not folded to 00:00:00, which would move the appointment to the
        // other end of the day.
        QTest::newRow("midnight-24") << u"24:00"_s << QString();
        QTest::newRow("hour-25") << u"25:00"_s << QString();
        QTest::newRow("minute-60") << u"10:60"_s << QString();
        QTest::newRow("incomplete-mask") << u"1_:__"_s << QString();
        QTest::newRow("empty-mask") << u"__:__"_s << QString();
        QTest::newRow("words") << u"صباحاً"_s << QString();
        QTest::newRow("a-day-not-an-hour") << u"2004-03-05 10:00:00"_s << QString();
    }
    void canonicalHour()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        // A refused text gives no value; it is compared as an empty text, matching the empty
        // stored column.
        QCOMPARE(appointments::canonicalHour(typed).value_or(QString()), stored);
    }

    void canonicalDay_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::newRow("short-form") << u"05/03/2004"_s << u"2004-03-05"_s;
        QTest::newRow("stored-form") << u"2004-03-05"_s << u"2004-03-05"_s;
        // A day written together with a midnight time is the same day; only the date part is kept.
        QTest::newRow("old-date-time") << u"2004-03-05 00:00:00"_s << u"2004-03-05"_s;
        QTest::newRow("qt-date-time") << u"2004-03-05T00:00:00.000"_s << u"2004-03-05"_s;
        QTest::newRow("arabic-indic") << u"٠٥/٠٣/٢٠٠٤"_s << u"2004-03-05"_s;
        // U+200F is the invisible right-to-left mark, which can come along when a date is copied
        // from Arabic text. It must not make the day unreadable.
        QTest::newRow("direction-marks") << u"\u200F05/03/2004\u200F"_s << u"2004-03-05"_s;
        // An impossible day is refused in the typed form as well as in the stored form on the next
        // row; it is not rolled over into March.
        QTest::newRow("impossible-day") << u"31/02/2026"_s << QString();
        QTest::newRow("stored-impossible-day") << u"2026-02-31"_s << QString();
        QTest::newRow("incomplete-mask") << u"05/03/____"_s << QString();
        QTest::newRow("words") << u"غداً"_s << QString();
    }
    void canonicalDay()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QCOMPARE(appointments::canonicalDay(typed).value_or(QString()), stored);
    }

    void weekdayName_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("name");
        // The seven rows are seven consecutive days, from Sunday 7 to Saturday 13 March 2004, so
        // each weekday is covered once. The spelling matters, as these texts are what booking
        // writes to the dy column.
        QTest::newRow("sunday") << QDate(2004, 3, 7) << u"الاحد"_s;
        QTest::newRow("monday") << QDate(2004, 3, 8) << u"الاثنين"_s;
        QTest::newRow("tuesday") << QDate(2004, 3, 9) << u"الثلاثاء"_s;
        QTest::newRow("wednesday") << QDate(2004, 3, 10) << u"الاربعاء"_s;
        QTest::newRow("thursday") << QDate(2004, 3, 11) << u"الخميس"_s;
        QTest::newRow("friday") << QDate(2004, 3, 12) << u"الجمعة"_s;
        QTest::newRow("saturday") << QDate(2004, 3, 13) << u"السبت"_s;
    }
    void weekdayName()
    {
        QFETCH(QDate, date);
        QFETCH(QString, name);
        QCOMPARE(appointments::WeekdayName(date), name);
    }

    void hourShownAsTyped()
    {
        // The seconds of the canonical form are dropped for display. A stored text that is no hour
        // is shown as it is, so an old entry does not disappear from view.
        QCOMPARE(appointments::hourText(u"09:30:00"_s), u"09:30"_s);
        QCOMPARE(appointments::hourText(u"صباحاً"_s), u"صباحاً"_s);
    }

    void oneAppointmentPerDateAndHour_data()
    {
        QTest::addColumn<QString>("firstDay");
        QTest::addColumn<QString>("firstHour");
        QTest::addColumn<QString>("secondDay");
        QTest::addColumn<QString>("secondHour");
        QTest::addColumn<Refusal>("refusal");
        // Day and hour together make the key. The rows after this one change the hour alone and
        // then the day alone, and both are accepted.
        QTest::newRow("same-hour") << u"05/03/2004"_s << u"10:00"_s << u"05/03/2004"_s << u"10:00"_s << Refusal::Booked;
        QTest::newRow("half-past") << u"05/03/2004"_s << u"10:00"_s << u"05/03/2004"_s << u"10:30"_s << Refusal::None;
        QTest::newRow("next-day") << u"05/03/2004"_s << u"10:00"_s << u"06/03/2004"_s << u"10:00"_s << Refusal::None;
        QTest::newRow("leading-zero-or-not")
            << u"05/03/2004"_s << u"9:00"_s << u"05/03/2004"_s << u"09:00"_s << Refusal::Booked;
        QTest::newRow("seconds-or-not") << u"05/03/2004"_s << u"09:00:00"_s << u"05/03/2004"_s << u"09:00"_s
                                        << Refusal::Booked;
        QTest::newRow("arabic-indic-digits")
            << u"05/03/2004"_s << u"١٠:٠٠"_s << u"05/03/2004"_s << u"10:00"_s << Refusal::Booked;
        // Both sides are typed differently, yet each becomes 2004-03-05 before the key compares
        // them.
        QTest::newRow("day-typed-two-ways")
            << u"2004-03-05"_s << u"10:00"_s << u"٠٥/٠٣/٢٠٠٤"_s << u"10:00"_s << Refusal::Booked;
        // Appointments without an hour do not clash, so a day can hold several of them.
        QTest::newRow("no-hour-twice") << u"05/03/2004"_s << QString() << u"05/03/2004"_s << QString() << Refusal::None;
        QTest::newRow("bad-hour") << u"05/03/2004"_s << u"10:00"_s << u"05/03/2004"_s << u"25:00"_s
                                  << Refusal::InvalidValue;
        QTest::newRow("bad-day") << u"05/03/2004"_s << u"10:00"_s << u"31/02/2026"_s << u"10:00"_s
                                 << Refusal::InvalidValue;
    }
    void oneAppointmentPerDateAndHour()
    {
        QFETCH(QString, firstDay);
        QFETCH(QString, firstHour);
        QFETCH(QString, secondDay);
        QFETCH(QString, secondHour);
        QFETCH(Refusal, refusal);
        // The first booking has to succeed, or the second result would say nothing about the key.
        QCOMPARE(book(firstDay, firstHour), Refusal::None);
        QCOMPARE(book(secondDay, secondHour), refusal);
        // A refusal must also leave the table untouched: one row after a refused second booking,
        // two after an accepted one.
        QCOMPARE(count(u"SELECT count(*) FROM tab_date"_s), refusal == Refusal::None ? 2 : 1);
    }

    // The caller gives neither the weekday nor the number. 7 March 2004 is a Sunday and 12 March a
    // Friday, and dy has to say so for each row.
    void bookingFillsTheWeekdayAndTheNumber()
    {
        DbError e;
        const auto first = appointments::bookAppointment(m_db, {u"مراجعة"_s, u"10:00"_s, u"07/03/2004"_s, u"a"_s}, &e);
        const auto second = appointments::bookAppointment(m_db, {u"مراجعة"_s, u"10:00"_s, u"12/03/2004"_s, u"b"_s}, &e);
        QVERIFY2(first && second, qPrintable(e.message));
        // Numbers run on by one in a new book, which makes ordering by id below the order of
        // booking.
        QCOMPARE(*second, *first + 1);
        QCOMPARE(column(u"SELECT dy FROM tab_date ORDER BY id"_s), (QStringList{u"الاحد"_s, u"الجمعة"_s}));
        // Reads the raw columns to show that the canonical forms, and not the typed 10:00 and
        // 07/03/2004, reached the table.
        QCOMPARE(column(u"SELECT tim1 || ' ' || dat FROM tab_date WHERE id = ?"_s, {*first}),
                 QStringList{u"10:00:00 2004-03-07"_s});
    }

    // Whatever writes the row, the key only ever sees the canonical forms.
    void theFileRefusesOtherForms_data()
    {
        // These values go to the table by plain SQL, past the canonical functions, so the refusals
        // come from the database itself.
        QTest::addColumn<QString>("day");
        QTest::addColumn<QString>("hour");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("canonical") << u"2004-03-05"_s << u"10:00:00"_s << true;
        QTest::newRow("hour-without-seconds") << u"2004-03-05"_s << u"10:00"_s << false;
        QTest::newRow("hour-without-zero") << u"2004-03-05"_s << u"9:00:00"_s << false;
        QTest::newRow("hour-24") << u"2004-03-05"_s << u"24:00:00"_s << false;
        QTest::newRow("minute-60") << u"2004-03-05"_s << u"10:60:00"_s << false;
        QTest::newRow("day-as-typed") << u"05/03/2004"_s << u"10:00:00"_s << false;
        QTest::newRow("impossible-day") << u"2026-02-31"_s << u"10:00:00"_s << false;
        QTest::newRow("day-with-time") << u"2004-03-05 00:00:00"_s << u"10:00:00"_s << false;
        QTest::newRow("empty-hour") << u"2004-03-05"_s << QString(u""_s) << false;
    }
    void theFileRefusesOtherForms()
    {
        QFETCH(QString, day);
        QFETCH(QString, hour);
        QFETCH(bool, accepted);
        DbError e;
        // A change to an existing row is held to the same forms as a new row.
        QVERIFY_EXEC(m_db, u"INSERT INTO tab_date (dat, tim1) VALUES ('2010-01-01', '08:00:00')"_s);
        // There is no WHERE because the table holds just the row inserted above. The statement's
        // success is the whole result under test.
        const bool updated = m_db.exec(u"UPDATE tab_date SET dat = ?, tim1 = ?"_s, {day, hour}, &e).has_value();
        QCOMPARE(updated, accepted);
        // The database's own refusal has to be classified like the one from bookAppointment, so
        // that the user is told the same thing either way.
        if (!accepted)
            QCOMPARE(appointments::classifyRefusal(e), Refusal::InvalidValue);
        // Without this, the accepted row would hold the same date and hour as the insert below,
        // which would then be refused as a double booking and not judged by its form.
        QVERIFY_EXEC(m_db, u"DELETE FROM tab_date"_s);
        const bool inserted
            = m_db.exec(u"INSERT INTO tab_date (dat, tim1) VALUES (?, ?)"_s, {day, hour}, &e).has_value();
        QCOMPARE(inserted, accepted);
        if (!accepted)
            QCOMPARE(appointments::classifyRefusal(e), Refusal::InvalidValue);
    }

    // The grid's way: a record source converts what was typed, the key refuses.
    void theHourTypedTwoWaysInTheGridIsOneBooking()
    {
        // No condition or order is given: the source is used here only to add rows through addNew,
        // setValue and update, the steps an editable grid takes.
        platform::RecordSource source;
        source.setDatabase(&m_db);
        source.setTable(u"tab_date"_s);
        QVERIFY(source.requery());
        QVERIFY(source.addNew());
        QVERIFY(source.setValue(u"dat"_s, u"05/03/2004"_s));
        QVERIFY(source.setValue(u"tim1"_s, u"9:00"_s));
        QVERIFY2(source.update(), qPrintable(source.lastError().message));
        QVERIFY(source.addNew());
        // The same day and hour as the first row, but in the stored date form and in Arabic-Indic
        // digits. The texts differ, so only a conversion before the write can make them clash.
        QVERIFY(source.setValue(u"dat"_s, u"2004-03-05"_s));
        QVERIFY(source.setValue(u"tim1"_s, u"٠٩:٠٠"_s));
        DbError e;
        // The clash appears at update(), when the row is written; setting the values succeeded.
        QVERIFY(!source.update(&e));
        QCOMPARE(appointments::classifyRefusal(e), Refusal::Booked);
        QCOMPARE(count(u"SELECT count(*) FROM tab_date"_s), 1);
        QCOMPARE(column(u"SELECT tim1 FROM tab_date"_s), QStringList{u"09:00:00"_s});
    }

    void patientNamesAreAppendedOnce()
    {
        // The cases cover a name repeated in other letters (2 and 3), names with nothing in them
        // (4, 5 and 7), a quote and a percent sign that must pass through untouched (6), and a
        // name the list already has (8).
        for (const auto &[id, name] : QList<std::pair<int, QVariant>>{{1, u"أحمد"_s},
                                                                      {2, u"Ali"_s},
                                                                      {3, u"ALI"_s},
                                                                      {4, u""_s},
                                                                      {5, QVariant()},
                                                                      {6, u"O'Brien 100%"_s},
                                                                      {7, u"   "_s},
                                                                      {8, u"سامر"_s}})
            QVERIFY_EXEC(m_db, u"INSERT INTO tab_person (id, names) VALUES (?, ?)"_s, {id, name});
        QVERIFY_EXEC(m_db, u"INSERT INTO \"tab_Names_date\" (names) VALUES ('سامر')"_s);
        DbError e;
        const auto added = appointments::appendPatientNames(m_db, &e);
        QVERIFY2(added, qPrintable(e.message));
        // Of eight patients three are added: أحمد, Ali and O'Brien 100%.
        QCOMPARE(*added, 3);
        // Ordered by "_rid", the order of insertion: the name that was there keeps its first
        // place. Of Ali and ALI the spelling of the patient with the lower id is taken.
        QCOMPARE(column(u"SELECT names FROM \"tab_Names_date\" ORDER BY \"_rid\""_s),
                 (QStringList{u"سامر"_s, u"أحمد"_s, u"Ali"_s, u"O'Brien 100%"_s}));
        // Each opening of the book appends again: nothing new, nothing doubled.
        QCOMPARE(appointments::appendPatientNames(m_db).value_or(-1), 0);
        QCOMPARE(count(u"SELECT count(*) FROM \"tab_Names_date\""_s), 4);
        // The list's own key refuses a name again in other letters.
        QVERIFY(!m_db.exec(u"INSERT INTO \"tab_Names_date\" (names) VALUES ('ali')"_s, {}, &e));
        QCOMPARE(e.kind, DbError::Kind::UniqueViolation);
    }

    // Every opening of the book appends the names: on a server the patients
    // are read in one pass, not once for each patient (a register of 100k
    // took a minute to open).
    void patientNamesAreReadInOnePassOnTheServer()
    {
        if (!platform::testing::onServer())
            QSKIP("the file finds each name's first patient by its name index");
        {
            // One transaction for all 3000 inserts avoids a commit for each row. The block ends
            // its scope before the statistics are gathered.
            platform::Transaction tx(m_db);
            for (int id = 1; id <= 3000; ++id)
                QVERIFY_EXEC(m_db, u"INSERT INTO tab_person (id, names) VALUES (?, ?)"_s,
                             {id, QString(u"مريض "_s + QString::number(id % 700))});
            QVERIFY(tx.commit());
        }
        // Gives the planner statistics on the new rows; without them it could choose its plan from
        // guesses about the table's size.
        QVERIFY_EXEC(m_db, u"ANALYZE"_s);
        DbError e;
        // EXPLAIN only plans the statement and does not run it, so no name has been appended yet
        // when the real call is made at the end. The SQL comes from the same function as the
        // application's, in the dialect of this connection.
        const platform::RowSet rs
            = m_db.query(u"EXPLAIN "_s + appointments::patientNamesAppendStatement(m_db.dialect()), {}, &e);
        QVERIFY2(!e, qPrintable(e.message));
        QStringList lines;
        for (int i = 0; i < rs.count(); ++i)
            lines << rs.row(i).at(0).toString();
        const QString plan = lines.join(u'\n');
        // The word SubPlan in the output marks a subquery hung onto another step, the shape in
        // which patients could be read again for each patient. The test refuses it in any form.
        QVERIFY2(!plan.contains(u"SubPlan"_s), qPrintable(plan));
        QCOMPARE(lines.filter(u"on tab_person"_s).size(), 2); // the grouping pass and the lookup by identity
        // One name for each remainder from 0 to 699: the faster plan must still give the right
        // result.
        QCOMPARE(appointments::appendPatientNames(m_db, &e).value_or(-1), 700);
    }

private:
    // A file of version 1: no canonical-form triggers, no key on the names,
    // hours and days as an old writer left them.
    void makeVersionOneFile()
    {
        // Starts from a file of the current schema and takes away what version 1 lacked. The
        // triggers and the index must go before the rows are inserted, since they would refuse
        // most of them. user_version is set back so that a later opening sees an old file.
        m_db.close();
        QFile::remove(m_path);
        QVERIFY(clinic::openClinicDatabase(m_db, m_path));
        for (const QString &sql :
             {u"DROP TRIGGER tab_date_canonical_insert"_s, u"DROP TRIGGER tab_date_canonical_update"_s,
              u"DROP INDEX ux_tab_Names_date_names"_s, u"PRAGMA user_version = 1"_s})
            QVERIFY_EXEC(m_db, sql);
        // Each row is one case for the upgrade, and the name in the last column identifies it in
        // checkBroughtToTheRule. The order of insertion matters too, because the results are read
        // back by "_rid".
        const QList<QStringList> rows{
            {u"2004-03-05"_s, u"9:00"_s, u"a"_s}, // clashes with b once canonical
            {u"2004-03-05"_s, u"09:00:00"_s, u"b"_s}, // already canonical: keeps its hour
            {u"2004-03-05"_s, u"9:00:00"_s, u"c"_s}, // clashes with b too
            {u"2004-03-06 00:00:00"_s, u"1899-12-30 11:00:00"_s, u"d"_s}, // the old engine's forms
            {u"2004-03-07 16:30:00"_s, QString(), u"e"_s}, // the hour rode on the day
            {u"غداً"_s, u"10:00:00"_s, u"f"_s}, // no date: left as stored
        };
        for (const QStringList &r : rows)
            QVERIFY_EXEC(m_db, u"INSERT INTO tab_date (dat, tim1, names) VALUES (?, ?, ?)"_s,
                         {r.at(0), r.at(1).isNull() ? QVariant() : QVariant(r.at(1)), r.at(2)});
        // Two names are surplus: ali repeats Ali in other letters, and سامر is there twice. Sam is
        // there to show that a similar name is not taken for a repeat.
        for (const QString &name : {u"Ali"_s, u"ali"_s, u"سامر"_s, u"سامر"_s, u"Sam"_s})
            QVERIFY_EXEC(m_db, u"INSERT INTO \"tab_Names_date\" (names) VALUES (?)"_s, {name});
    }

    void checkBroughtToTheRule()
    {
        // Only d and e change: d loses the old engine's date parts, and e takes its hour,
        // 16:30:00, from the time on its day. Rows a and c keep their text because b already holds
        // 09:00:00 on that day, and f keeps its unreadable day. No appointment is deleted.
        QCOMPARE(column(u"SELECT names || '|' || dat || '|' || COALESCE(tim1, '-') FROM tab_date ORDER BY \"_rid\""_s),
                 (QStringList{u"a|2004-03-05|9:00"_s, u"b|2004-03-05|09:00:00"_s, u"c|2004-03-05|9:00:00"_s,
                              u"d|2004-03-06|11:00:00"_s, u"e|2004-03-07|16:30:00"_s, u"f|غداً|10:00:00"_s}));
        // The first spelling in order of insertion is the one kept, so Ali stays and ali goes.
        QCOMPARE(column(u"SELECT names FROM \"tab_Names_date\" ORDER BY \"_rid\""_s),
                 (QStringList{u"Ali"_s, u"سامر"_s, u"Sam"_s}));
        // From now on the rule holds for every writer.
        DbError e;
        // Row d now holds 11:00:00 on 6 March. Booking the same hour again is refused, which shows
        // that the mended row takes part in the key.
        QCOMPARE(book(u"2004-03-06"_s, u"11:00"_s), Refusal::Booked);
        // The triggers taken off for the old file are back: 9:00 without its zero is refused even
        // by plain SQL. The next statement shows the same for the key on the names.
        QVERIFY(!m_db.exec(u"INSERT INTO tab_date (dat, tim1) VALUES ('2004-03-08', '9:00')"_s, {}, &e));
        QVERIFY(!m_db.exec(u"INSERT INTO \"tab_Names_date\" (names) VALUES ('SAM')"_s, {}, &e));
    }

private slots:
    void anOldFileIsBroughtToTheRule()
    {
        SKIP_ON_SERVER("an older file is remade with SQLite's own statements");
        makeVersionOneFile();
        DbError e;
        QString summary;
        // Calls the step directly on the open database, apart from the version check that opening
        // makes, so that its summary can be read.
        QVERIFY2(appointments::upgradeAppointmentBook(m_db, &e, &summary), qPrintable(e.message));
        checkBroughtToTheRule();
        // The summary's counts match the rows made above: d and e rewritten, a and c left because
        // b has their hour, f with a day that cannot be read, and two repeated names removed.
        QVERIFY2(summary.contains(u"2 appointment(s)"_s), qPrintable(summary));
        QVERIFY2(summary.contains(u"2 left as stored because"_s), qPrintable(summary));
        QVERIFY2(summary.contains(u"1 with an hour or day"_s), qPrintable(summary));
        QVERIFY2(summary.contains(u"2 repeated name(s)"_s), qPrintable(summary));
        // Run again, it finds nothing more to do.
        QVERIFY(appointments::upgradeAppointmentBook(m_db, &e, &summary));
        // The second run still has something to say, because a, c and f remain as they were; only
        // the counts of changes are zero.
        QVERIFY2(summary.startsWith(u"0 appointment(s)"_s), qPrintable(summary));
        QVERIFY2(summary.endsWith(u"0 repeated name(s) removed from tab_Names_date"_s), qPrintable(summary));
        // A file with nothing to mend hears nothing of it.
        QVERIFY_EXEC(m_db, u"DELETE FROM tab_date WHERE names IN ('a', 'c', 'f')"_s);
        QVERIFY(appointments::upgradeAppointmentBook(m_db, &e, &summary));
        // The variable still held the previous text before the call, so being empty now shows that
        // the step clears it.
        QVERIFY2(summary.isEmpty(), qPrintable(summary));
    }

    void openingAnOldFileRunsTheStep()
    {
        SKIP_ON_SERVER("an older file is remade with SQLite's own statements");
        makeVersionOneFile();
        // The file must be closed and opened again, because the upgrade is expected to run as a
        // part of opening.
        m_db.close();
        QVERIFY(clinic::openClinicDatabase(m_db, m_path));
        // The stored version must have moved from 1 to the schema's own, so that the next opening
        // does not take the file for an old one.
        QCOMPARE(platform::storedVersion(m_db).value_or(-1), clinic::clinicSchema().version());
        QVERIFY(clinic::clinicSchema().version() >= 2);
        checkBroughtToTheRule();
    }

    void listings()
    {
        // Booked out of date order on purpose, with two different hours, so that order of entry,
        // order by day and order by hour all give different results.
        QCOMPARE(book(u"09/03/2004"_s, u"10:00"_s, u"محمد حمدي"_s), Refusal::None);
        QCOMPARE(book(u"05/03/2004"_s, u"10:00"_s, u"أحمد"_s), Refusal::None);
        QCOMPARE(book(u"07/03/2004"_s, u"10:00"_s, u"سامر"_s), Refusal::None);
        QCOMPARE(book(u"06/03/2004"_s, u"11:00"_s, u"حمد"_s), Refusal::None);
        QCOMPARE(book(u"08/03/2004"_s, u"11:00"_s, u"100% O'Brien_x"_s), Refusal::None);
        // The opening listing follows the order of booking, while the full listing below runs by
        // day from the 5th to the 9th.
        QCOMPARE(listed(appointments::openingListing()),
                 (QStringList{u"محمد حمدي"_s, u"أحمد"_s, u"سامر"_s, u"حمد"_s, u"100% O'Brien_x"_s}));
        QCOMPARE(listed(appointments::allListing()),
                 (QStringList{u"أحمد"_s, u"حمد"_s, u"سامر"_s, u"100% O'Brien_x"_s, u"محمد حمدي"_s}));
        // Both end days are included. The hour weighs more than the day here: سامر at 10:00 on the
        // 7th comes before حمد at 11:00 on the 6th.
        QCOMPARE(listed(appointments::betweenListing({2004, 3, 6}, {2004, 3, 8})),
                 (QStringList{u"سامر"_s, u"حمد"_s, u"100% O'Brien_x"_s}));
        QCOMPARE(listed(appointments::betweenListing({2004, 3, 5}, {2004, 3, 5})), QStringList{u"أحمد"_s});
        // The typed blanks are trimmed and the text is looked for anywhere in the name, so حمد
        // also finds أحمد and محمد حمدي. This differs from the ledger's search, which matches only
        // the beginning.
        QCOMPARE(listed(appointments::nameListing(u" حمد "_s)), (QStringList{u"أحمد"_s, u"حمد"_s, u"محمد حمدي"_s}));
        QCOMPARE(listed(appointments::nameListing(u"خالد"_s)), QStringList());
        QCOMPARE(listed(appointments::nameListing(u"0%"_s)), QStringList{u"100% O'Brien_x"_s});
        // As a wildcard this would list all five appointments; taken literally it finds the one
        // name with a percent sign.
        QCOMPARE(listed(appointments::nameListing(u"%"_s)), QStringList{u"100% O'Brien_x"_s});
        // The underscore has to match itself: n_x occurs at the end of O'Brien_x, and n_y on the
        // next row occurs nowhere.
        QCOMPARE(listed(appointments::nameListing(u"n_x"_s)), QStringList{u"100% O'Brien_x"_s});
        QCOMPARE(listed(appointments::nameListing(u"n_"_s + u"y"_s)), QStringList());
        QCOMPARE(listed(appointments::nameListing(u"'B"_s)), QStringList{u"100% O'Brien_x"_s});
        // The count covers the whole book, whatever listing was read last.
        QCOMPARE(appointments::countAppointments(m_db).value_or(-1), 5);
    }
};

QTEST_MAIN(TestAppointments)
#include "tst_appointments.moc"
