/*
 * Tests the reports kept per patient in "Tab_Report", on a new database for every test. Reports
 * are made through add() or ensureAnyReport(), then read back with plain SQL, a bound record
 * source or the print statement. The rules at stake are when a first report is created, that
 * deleting a patient's only report leaves a blank one in its place, and that a deletion never
 * reaches another patient's row. A last, separate test covers which keys a date field accepts.
 */
#include "clinic/store/clinicdatabase.h"
#include "clinic/store/surgicalreports.h"
#include "platform/db/database.h"
#include "platform/db/recordsource.h"
#include "platform/testing/sqltest.h"
#include "platform/testing/testdatabase.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using platform::Database;
using platform::DbError;
namespace surgery = clinic::surgery;

class TestSurgicalReports : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    Database m_db;
    std::unique_ptr<platform::testing::FreshDatabase> m_fresh;
    const QDate m_today{2026, 3, 14};

    int count(const QString &sql, const QVariantList &params = {}) { return m_db.scalar(sql, params).toInt(); }
    // Gives -1 when the report could not be added, a number no stored report has, so the
    // comparisons that use it fail.
    qint64 add(qint64 patient)
    {
        const auto id = surgery::addReport(m_db, patient, m_today);
        return id ? *id : -1;
    }

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_fresh = std::make_unique<platform::testing::FreshDatabase>(m_dir->path());
        QVERIFY_FRESH(*m_fresh);
        QVERIFY(clinic::openClinicDatabase(m_db, m_fresh->location()));
    }
    void cleanup()
    {
        // The connection is closed before its database is dropped, and the folder goes last.
        m_db.close();
        m_fresh.reset();
        m_dir.reset();
    }

    void firstUseMakesExactlyOneReportDatedToday()
    {
        // The result has three states: true when a report was made, false when none was needed,
        // and empty when the call failed. The second call must give false, so asking again does
        // not add another.
        QCOMPARE(surgery::ensureAnyReport(m_db, 5, m_today), std::optional<bool>(true));
        QCOMPARE(surgery::ensureAnyReport(m_db, 5, m_today), std::optional<bool>(false));
        QCOMPARE(count(u"SELECT count(*) FROM \"Tab_Report\""_s), 1);
        QCOMPARE(m_db.scalar(u"SELECT \"تاريخ_العملية\" FROM \"Tab_Report\" WHERE \"id_Person\" = 5"_s).toString(),
                 u"2026-03-14"_s);
        QVERIFY(m_db.scalar(u"SELECT id FROM \"Tab_Report\""_s).toLongLong() > 0);
    }

    void otherPatientsReportsDoNotCountAsFirstUse()
    {
        add(1);
        // The question is whether the table has any report at all, not whether this patient has
        // one. Patient 1 has one, so patient 2 gets nothing.
        QCOMPARE(surgery::ensureAnyReport(m_db, 2, m_today), std::optional<bool>(false));
        QCOMPARE(count(u"SELECT count(*) FROM \"Tab_Report\" WHERE \"id_Person\" = 2"_s), 0);
    }

    void reportsAreNumberedInOrder()
    {
        // The report of patient 2 is made between the other two, so the numbers run across
        // patients: patient 1 ends up with the first and the third.
        const qint64 a = add(1);
        const qint64 b = add(2);
        const qint64 c = add(1);
        QVERIFY(a < b && b < c);
        platform::RecordSource source;
        source.setDatabase(&m_db);
        surgery::bindPatientReports(source, 1);
        // Binding only says what to read; the rows come with requery(). They must be a and then c,
        // without b.
        QVERIFY(source.requery());
        QCOMPARE(source.rowCount(), 2);
        QCOMPARE(source.storedValue(0, u"id"_s).toLongLong(), a);
        QCOMPARE(source.storedValue(1, u"id"_s).toLongLong(), c);
    }

    void deletingTheOnlyReportLeavesABlankOne()
    {
        const qint64 only = add(3);
        // Text and an old date are put in first, so that a replacement which took over anything
        // from the deleted report would be noticed.
        QVERIFY_EXEC(
            m_db, u"UPDATE \"Tab_Report\" SET \"وصف_العملية\" = 'x', \"تاريخ_العملية\" = '2020-01-01' WHERE id = ?"_s,
            {only});
        DbError e;
        const auto deleted = surgery::deleteReport(m_db, 3, only, m_today, &e);
        QVERIFY2(deleted, qPrintable(e.message));
        QVERIFY(deleted->replacement);
        // A new number, so the old row was really deleted and not just cleared.
        QVERIFY(*deleted->replacement != only);
        QCOMPARE(count(u"SELECT count(*) FROM \"Tab_Report\" WHERE \"id_Person\" = 3"_s), 1);
        QCOMPARE(count(u"SELECT count(*) FROM \"Tab_Report\" WHERE id = ?"_s, {only}), 0);
        QCOMPARE(m_db.scalar(u"SELECT \"تاريخ_العملية\" FROM \"Tab_Report\" WHERE \"id_Person\" = 3"_s).toString(),
                 u"2026-03-14"_s);
        // The description is NULL, not an empty text.
        QVERIFY(m_db.scalar(u"SELECT \"وصف_العملية\" FROM \"Tab_Report\" WHERE \"id_Person\" = 3"_s).isNull());
    }

    void deletingOneOfSeveralReplacesNothing()
    {
        const qint64 a = add(3);
        add(3);
        add(4);
        const auto deleted = surgery::deleteReport(m_db, 3, a, m_today);
        QVERIFY(deleted);
        // Patient 3 still has a report, so none is made. Of three rows two remain, and the one of
        // patient 4 is not touched.
        QVERIFY(!deleted->replacement);
        QCOMPARE(count(u"SELECT count(*) FROM \"Tab_Report\" WHERE \"id_Person\" = 3"_s), 1);
        QCOMPARE(count(u"SELECT count(*) FROM \"Tab_Report\""_s), 2);
    }

    void anotherPatientsReportIsNotDeleted()
    {
        const qint64 theirs = add(4);
        add(3);
        const auto deleted = surgery::deleteReport(m_db, 3, theirs, m_today);
        // The number exists but belongs to patient 4. The call counts as done, not as failed, yet
        // the row must still be there.
        QVERIFY(deleted);
        QCOMPARE(count(u"SELECT count(*) FROM \"Tab_Report\" WHERE id = ?"_s, {theirs}), 1);
    }

    void printedReportIsTheOneRow()
    {
        add(1);
        // Both reports belong to the same patient, so a statement that selected by patient would
        // return two rows.
        const qint64 b = add(1);
        const platform::RowSet rows = m_db.query(surgery::printedReportStatement(), {b});
        QCOMPARE(rows.count(), 1);
        // Code that reads the row by position relies on the number of columns and on the report's
        // number coming first.
        QCOMPARE(rows.columns().size(), 11);
        QCOMPARE(rows.row(0).at(0).toLongLong(), b);
    }

    void dateKeys_data()
    {
        // Only digits and the slash pass. The dash is refused although stored dates are written
        // with it, as in 2026-03-14: typed dates use the slash.
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("digit") << u"7"_s << true;
        QTest::newRow("slash") << u"/"_s << true;
        QTest::newRow("letter") << u"a"_s << false;
        QTest::newRow("arabic-letter") << u"ب"_s << false;
        QTest::newRow("dash") << u"-"_s << false;
        QTest::newRow("blank") << u" "_s << false;
    }
    void dateKeys()
    {
        QFETCH(QString, key);
        QFETCH(bool, accepted);
        // Each key is a single QChar, the Arabic letter included, so the first one is the whole
        // key.
        QCOMPARE(surgery::isDateKey(key.at(0)), accepted);
    }
};

QTEST_GUILESS_MAIN(TestSurgicalReports)
#include "tst_surgicalreports.moc"
