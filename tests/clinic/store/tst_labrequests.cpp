/*
 * Tests the laboratory functions of clinic::lab: the tests asked for at a visit, the catalogue of
 * test names, the rows chosen for printing and the judging of a result against its normal range.
 * init gives every test a fresh open database, which cleanup takes down again. The database tests
 * put rows in by SQL or through a RecordSource, which is bound by a lab function and then
 * requeried before it is read or edited. The range and marking tests are tables of texts that need
 * no rows.
 */
#include "clinic/store/clinicdatabase.h"
#include "clinic/store/clinicschema.h"
#include "clinic/store/labrequests.h"
#include "platform/db/database.h"
#include "platform/db/recordsource.h"
#include "platform/testing/sqltest.h"
#include "platform/testing/testdatabase.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using clinic::lab::RangeCheck;
using platform::Database;
using platform::DbError;
using platform::RecordSource;

class TestLabRequests : public QObject {
    Q_OBJECT

private:
    // Created first and released last, because the fresh database is given its path.
    std::unique_ptr<QTemporaryDir> m_dir;
    Database m_db;
    std::unique_ptr<platform::testing::FreshDatabase> m_fresh;

    // The id column holds the visit's number, so several rows share it; a result of {} is stored
    // as NULL.
    void addTest(qint64 visit, const QString &test, const QVariant &result)
    {
        QVERIFY_EXEC(m_db, u"INSERT INTO \"tab_P_T\" (id, \"Test\", \"Result\") VALUES (?, ?, ?)"_s,
                     {visit, test, result});
    }
    void addCatalogue(const QStringList &names)
    {
        for (const QString &name : names)
            QVERIFY_EXEC(m_db, u"INSERT INTO \"tab_P_T_List\" (\"Test\", \"Nor\", \"Unit\") VALUES (?, '', '')"_s,
                         {name});
    }
    int count(const QString &sql, const QVariantList &params = {}) { return m_db.scalar(sql, params).toInt(); }

private Q_SLOTS:
    // Qt Test calls this before each test function and again for each row of its data, so
    // typeAhead can add the same catalogue every time without meeting its own names.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_fresh = std::make_unique<platform::testing::FreshDatabase>(m_dir->path());
        QVERIFY_FRESH(*m_fresh);
        QVERIFY(clinic::openClinicDatabase(m_db, m_fresh->location()));
    }
    void cleanup()
    {
        // The reverse of init: the connection goes before the database it uses, and the directory
        // last.
        m_db.close();
        m_fresh.reset();
        m_dir.reset();
    }

    void visitTestsAreTheVisitsRowsInTableOrder()
    {
        addTest(7, u"Hb"_s, {});
        addTest(8, u"ESR"_s, {});
        // Entered after a row of visit 8 and out of alphabetical order: the result has to skip
        // that row and still keep Hb before Glucose.
        addTest(7, u"Glucose"_s, {});
        RecordSource source;
        source.setDatabase(&m_db);
        clinic::lab::bindVisitTests(source, 7);
        QVERIFY(source.requery());
        QCOMPARE(source.rowCount(), 2);
        QCOMPARE(source.storedValue(0, u"Test"_s).toString(), u"Hb"_s);
        QCOMPARE(source.storedValue(1, u"Test"_s).toString(), u"Glucose"_s);
    }

    void aTestMayBeAskedForTwice()
    {
        RecordSource source;
        source.setDatabase(&m_db);
        clinic::lab::bindVisitTests(source, 3);
        QVERIFY(source.requery());
        // The same name goes in twice for one visit, which the catalogue would refuse. The visit
        // number is set on each new row by hand.
        for (int i = 0; i < 2; ++i) {
            QVERIFY(source.addNew());
            QVERIFY(source.setValue(u"id"_s, 3));
            QVERIFY(source.setValue(u"Test"_s, u"Hb"_s));
            QVERIFY(source.update());
        }
        QCOMPARE(count(u"SELECT count(*) FROM \"tab_P_T\" WHERE id = 3 AND \"Test\" = 'Hb'"_s), 2);
    }

    void clearingTouchesOnlyThisVisit()
    {
        addTest(7, u"Hb"_s, u"12"_s);
        addTest(7, u"ESR"_s, {});
        addTest(8, u"Hb"_s, u"13"_s);
        DbError e;
        const auto deleted = clinic::lab::clearVisitTests(m_db, 7, &e);
        // Tests whether there is a count at all, not its size: 0 deleted rows would be a success
        // as well.
        QVERIFY2(deleted, qPrintable(e.message));
        QCOMPARE(*deleted, 2);
        QCOMPARE(count(u"SELECT count(*) FROM \"tab_P_T\" WHERE id = 7"_s), 0);
        QCOMPARE(count(u"SELECT count(*) FROM \"tab_P_T\" WHERE id = 8"_s), 1);
    }

    void printedRowsAreThoseWithAResult()
    {
        addTest(7, u"Hb"_s, u"12"_s);
        addTest(7, u"ESR"_s, {});
        addTest(7, u"Urea"_s, u""_s);
        addTest(7, u"Glucose"_s, u"95"_s);
        addTest(8, u"Hb"_s, u"13"_s);
        const platform::RowSet rows = m_db.query(clinic::lab::resultRowsStatement(), {7});
        // Of visit 7's four rows only Hb and Glucose are left; ESR and Urea drop out, as does the
        // Hb of visit 8.
        QCOMPARE(rows.count(), 2);
        // The column is looked up by name, so the statement may change the order of its columns.
        QCOMPARE(rows.row(0).at(rows.columns().indexOf(u"Test"_s)).toString(), u"Hb"_s);
        QCOMPARE(rows.row(1).at(rows.columns().indexOf(u"Test"_s)).toString(), u"Glucose"_s);
    }

    // On paper a result outside its range carries a letter, not a colour.
    void printedResultsMarkTheAbnormal_data()
    {
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("normal");
        QTest::addColumn<QString>("printed");
        QTest::newRow("high") << u"5.8"_s << u"3.5-5.0"_s << u"5.8 H"_s;
        QTest::newRow("low") << u"2.1"_s << u"3.5 - 5.0"_s << u"2.1 L"_s;
        QTest::newRow("normal") << u"4"_s << u"3.5-5.0"_s << u"4"_s;
        QTest::newRow("above a limit") << u"250"_s << u"< 200"_s << u"250 H"_s;
        // A result that can't be judged is printed as it stands, just like a normal one, so a
        // missing letter does not prove a result normal.
        QTest::newRow("not judged") << u"positive"_s << u"negative"_s << u"positive"_s;
    }
    void printedResultsMarkTheAbnormal()
    {
        QFETCH(QString, result);
        QFETCH(QString, normal);
        QFETCH(QString, printed);
        QCOMPARE(clinic::lab::markedResult(result, normal), printed);
    }

    void typeAhead_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("row"); // -1: the list stays where it was
        // In catalogue order: "50% test", "ALT", "h_b", "HAV", "Hb", "hba1c"
        QTest::newRow("first-in-order") << u"ha"_s << 3;
        // Hb (4) and hba1c (5) both begin with these letters; the first in catalogue order wins.
        QTest::newRow("case-ignored") << u"HB"_s << 4;
        QTest::newRow("leading-blanks") << u"  alt"_s << 1;
        QTest::newRow("no-match") << u"x"_s << -1;
        QTest::newRow("underscore-literal") << u"h_"_s << 2;
        QTest::newRow("percent-literal") << u"50%"_s << 0;
        // As a pattern this would match h_b and Hb; taken literally, no name begins with a percent
        // sign.
        QTest::newRow("percent-no-wildcard") << u"%b"_s << -1;
        QTest::newRow("blank") << u"   "_s << -1;
    }
    void typeAhead()
    {
        QFETCH(QString, typed);
        QFETCH(int, row);
        // Added in another order than the catalogue's, so the row numbers hold only if
        // bindCatalogue sorts, and does so without regard to case.
        addCatalogue({u"hba1c"_s, u"Hb"_s, u"ALT"_s, u"HAV"_s, u"h_b"_s, u"50% test"_s});
        RecordSource catalogue;
        catalogue.setDatabase(&m_db);
        clinic::lab::bindCatalogue(catalogue);
        QVERIFY(catalogue.requery());
        // Starts on row 5, which no data row expects as a match, so a position that was left alone
        // can be told from a found one.
        QVERIFY(catalogue.moveTo(5));
        QCOMPARE(catalogue.value(u"Test"_s).toString(), u"hba1c"_s);
        QCOMPARE(clinic::lab::findCatalogueTest(catalogue, typed), row >= 0);
        QCOMPARE(catalogue.currentRow(), row >= 0 ? row : 5);
    }

    void catalogueNamesAreUniqueIgnoringCase()
    {
        addCatalogue({u"Hb"_s});
        RecordSource catalogue;
        catalogue.setDatabase(&m_db);
        clinic::lab::bindCatalogue(catalogue);
        QVERIFY(catalogue.requery());
        QVERIFY(catalogue.addNew());
        QVERIFY(catalogue.setValue(u"Test"_s, u"HB"_s));
        DbError e;
        QVERIFY(!catalogue.update(&e));
        // The refusal has to be recognisable as a double name, not just as some failed update.
        QVERIFY(clinic::lab::isDuplicateTest(e));
        catalogue.cancelUpdate();
        QCOMPARE(count(u"SELECT count(*) FROM \"tab_P_T_List\""_s), 1);
    }

    void anOlderFileIsGivenUniqueNamesUnlessItHoldsDoubles_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<bool>("unique");
        QTest::newRow("no-doubles") << QStringList{u"Hb"_s, u"ESR"_s} << true;
        // Hb and hb are the same name to the index, so it can't be made; the rows stay and the
        // file goes on without it.
        QTest::newRow("doubles-kept") << QStringList{u"Hb"_s, u"hb"_s, u"ESR"_s} << false;
    }
    void anOlderFileIsGivenUniqueNamesUnlessItHoldsDoubles()
    {
        SKIP_ON_SERVER("an older file is remade with SQLite's own statements");
        QFETCH(QStringList, names);
        QFETCH(bool, unique);
        // A file of version 1: the catalogue without its index.
        QVERIFY_EXEC(m_db, u"DROP INDEX ux_tab_P_T_List_Test"_s);
        addCatalogue(names);
        QVERIFY_EXEC(m_db, u"PRAGMA user_version = 1"_s);
        const QString path = m_db.path();
        m_db.close();
        DbError e;
        // Reopening brings the file up to date: both cases must keep all their rows and end at the
        // current schema version.
        QVERIFY2(clinic::openClinicDatabase(m_db, path, &e), qPrintable(e.message));
        QCOMPARE(count(u"SELECT count(*) FROM \"tab_P_T_List\""_s), int(names.size()));
        QCOMPARE(m_db.scalar(u"PRAGMA user_version"_s).toInt(), clinic::clinicSchema().version());
        // Both lists already hold ESR, so a second one is accepted only where the unique index is
        // lacking.
        QCOMPARE(m_db.exec(u"INSERT INTO \"tab_P_T_List\" (\"Test\") VALUES ('ESR')"_s).has_value(), !unique);
    }

    void typedTextIsStoredAsTyped()
    {
        // Holds characters with a meaning in SQL: both kinds of quotes and the wildcards of LIKE
        // and GLOB.
        const QString odd = u"O'Brien \"x\" 50% a_b *"_s;
        RecordSource source;
        source.setDatabase(&m_db);
        clinic::lab::bindVisitTests(source, 4);
        QVERIFY(source.requery());
        QVERIFY(source.addNew());
        QVERIFY(source.setValue(u"id"_s, 4));
        QVERIFY(source.setValue(u"Test"_s, odd));
        QVERIFY(source.setValue(u"Result"_s, odd));
        QVERIFY(source.update());
        QCOMPARE(m_db.scalar(u"SELECT \"Result\" FROM \"tab_P_T\" WHERE \"Test\" = ?"_s, {odd}).toString(), odd);
    }

    void rangeCheck_data()
    {
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("normal");
        QTest::addColumn<RangeCheck>("expected");
        QTest::newRow("inside") << u"4.2"_s << u"3.5-5.0"_s << RangeCheck::Normal;
        QTest::newRow("low-bound-inside") << u"3.5"_s << u"3.5-5.0"_s << RangeCheck::Normal;
        // Both ends of a range belong to it, and numbers are compared by value: 5 equals 5.0.
        QTest::newRow("high-bound-inside") << u"5"_s << u"3.5 - 5.0"_s << RangeCheck::Normal;
        QTest::newRow("high") << u"5.1"_s << u"3.5 - 5.0"_s << RangeCheck::High;
        QTest::newRow("low") << u"3.4"_s << u"3.5-5.0"_s << RangeCheck::Low;
        QTest::newRow("below-limit") << u"180"_s << u"< 200"_s << RangeCheck::Normal;
        // 200 is not below 200, so the strict limit makes it High, while "<=200" in the next row
        // lets it pass.
        QTest::newRow("at-strict-upper") << u"200"_s << u"< 200"_s << RangeCheck::High;
        QTest::newRow("at-inclusive-upper") << u"200"_s << u"<=200"_s << RangeCheck::Normal;
        QTest::newRow("above-limit-low") << u"35"_s << u"> 40"_s << RangeCheck::Low;
        QTest::newRow("above-limit-ok") << u"41"_s << u">40"_s << RangeCheck::Normal;
        // Arabic-Indic digits with their own decimal separator: this reads 6.2, above 5.0. The
        // range in the next row reads 3.5-5.
        QTest::newRow("arabic-indic-result") << u"\u0666\u066B\u0662"_s << u"3.5-5.0"_s << RangeCheck::High;
        QTest::newRow("arabic-indic-range") << u"4"_s << u"\u0663\u066B\u0665-\u0665"_s << RangeCheck::Normal;
        // The whole text has to be a number. Judging just the 4.2 would call this Normal, against
        // the word beside it.
        QTest::newRow("result-with-words") << u"4.2 high"_s << u"3.5-5.0"_s << RangeCheck::Unknown;
        QTest::newRow("range-with-words") << u"9"_s << u"up to 5"_s << RangeCheck::Unknown;
        QTest::newRow("range-with-unit") << u"9"_s << u"3-5 mg"_s << RangeCheck::Unknown;
        QTest::newRow("empty-result") << u""_s << u"3.5-5.0"_s << RangeCheck::Unknown;
        QTest::newRow("negative-text") << u"negative"_s << u"negative"_s << RangeCheck::Unknown;
        // Bounds in the wrong order are not swapped; 4 would lie within 3-5, but the answer is
        // Unknown.
        QTest::newRow("reversed-range") << u"4"_s << u"5-3"_s << RangeCheck::Unknown;
    }
    void rangeCheck()
    {
        QFETCH(QString, result);
        QFETCH(QString, normal);
        QFETCH(RangeCheck, expected);
        QCOMPARE(clinic::lab::checkAgainstRange(result, normal), expected);
    }
};

QTEST_GUILESS_MAIN(TestLabRequests)
#include "tst_labrequests.moc"
