/*
 * Fills a fresh database with 4,010 patients and checks that the indexed name search returns the
 * same ids, in the same order, as the plain condition that serves as the reference. The database
 * is a file or one on a server, as FreshDatabase provides, and the indexed condition is built for
 * the engine in use. A further test, for the server only, reads the query plan to see that the
 * index is searched by range.
 */
#include "clinic/store/clinicdatabase.h"
#include "clinic/store/patientsearch.h"
#include "platform/db/database.h"
#include "platform/db/sqldialect.h"
#include "platform/testing/sqltest.h"
#include "platform/testing/testdatabase.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using clinic::patientsearch::Condition;
using clinic::patientsearch::NameMatch;
using platform::Database;

// The name search by first letters on either engine: the answer of the
// plain rule, read from an index.
class TestNameSearch : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void firstLettersGiveThePlainAnswer_data();
    void firstLettersGiveThePlainAnswer();
    void firstLettersReadTheIndexOnTheServer();

private:
    // Runs a condition with its bound values and returns the ids in name order, so comparing two
    // results compares their order as well. A failed query gives a warning and an empty list.
    QList<qint64> ids(const Condition &c)
    {
        platform::DbError e;
        const platform::RowSet rs = m_db.query(u"SELECT \"id\" FROM \"tab_person\" WHERE "_s + c.sql + u" ORDER BY "_s
                                                   + clinic::patientsearch::nameOrder(),
                                               c.params, &e);
        if (e)
            qWarning("%s", qPrintable(e.message));
        QList<qint64> out;
        for (int i = 0; i < rs.count(); ++i)
            out << rs.row(i).at(0).toLongLong();
        return out;
    }

    // Members are destroyed in reverse order: the connection, then the database, then the folder.
    // Keep the declarations in this order.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<platform::testing::FreshDatabase> m_fresh;
    Database m_db;
};

void TestNameSearch::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_fresh = std::make_unique<platform::testing::FreshDatabase>(m_dir->path());
    QVERIFY_FRESH(*m_fresh);
    platform::DbError e;
    QVERIFY2(clinic::openClinicDatabase(m_db, m_fresh->location(), &e), qPrintable(e.message));
    // Enough names that an index is worth reading, and a few that test
    // letter case and the characters LIKE would read as wildcards.
    const QStringList first{u"محمد"_s, u"أحمد"_s, u"علي"_s, u"حسن"_s, u"خالد"_s, u"عمر"_s, u"يوسف"_s, u"سامي"_s};
    // One transaction holds all the inserts; otherwise each would be committed by itself, which is
    // much slower.
    platform::Transaction tx(m_db);
    qint64 id = 0;
    // The first name is first.at(i % 8), so every eighth row, 0, 8, 16 and so on, is a محمد
    // followed by its number.
    for (int i = 0; i < 4000; ++i)
        QVERIFY_EXEC(m_db, u"INSERT INTO \"tab_person\" (\"id\", \"names\") VALUES (?, ?)"_s,
                     QVariantList{++id, QString(first.at(i % first.size()) + u' ' + QString::number(i))});
    for (const QString &name : {u"OBrien Sean"_s, u"obrien sara"_s, u"OBRIEN"_s, u"Obama"_s, u"50% off"_s, u"500 off"_s,
                                u"a_b"_s, u"axb"_s, u"a\\b"_s, u"يحيى زمخشري"_s})
        QVERIFY_EXEC(m_db, u"INSERT INTO \"tab_person\" (\"id\", \"names\") VALUES (?, ?)"_s, QVariantList{++id, name});
    QVERIFY(tx.commit());
    // Gives the planner statistics on the rows just loaded, so that it can weigh the index against
    // reading the whole table.
    QVERIFY_EXEC(m_db, u"ANALYZE"_s);
}

void TestNameSearch::cleanup()
{
    // The connection closes before m_fresh gives up the database it is connected to.
    m_db.close();
    m_fresh.reset();
}

void TestNameSearch::firstLettersGiveThePlainAnswer_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("found");
    QTest::newRow("letter case ignored") << u"obri"_s << 3;
    // The three OBrien spellings plus Obama.
    QTest::newRow("upper case typed") << u"OB"_s << 4;
    // Finds "50% off" but not "500 off", which a wildcard would let in. In the same way the next
    // row finds a_b and not axb.
    QTest::newRow("percent is literal") << u"50%"_s << 1;
    QTest::newRow("underscore is literal") << u"a_"_s << 1;
    QTest::newRow("backslash is literal") << u"a\\"_s << 1;
    QTest::newRow("leading blanks dropped") << u"  يحيى"_s << 1;
    // These are the multiples of 8 below 4000 that begin with 1: 16 alone below 100, 12 from 104
    // to 192 and 125 from 1000 to 1992, together 138.
    QTest::newRow("many") << u"محمد 1"_s << 138;
    QTest::newRow("none") << u"زز"_s << 0;
}

void TestNameSearch::firstLettersGiveThePlainAnswer()
{
    QFETCH(QString, typed);
    QFETCH(int, found);
    const QList<qint64> plain = ids(clinic::patientsearch::plainNameCondition(typed, NameMatch::FirstLetters));
    const QList<qint64> indexed
        = ids(clinic::patientsearch::nameCondition(typed, NameMatch::FirstLetters, m_db.dialect().engine()));
    QCOMPARE(indexed, plain);
    // The fixed number catches the case where both conditions are wrong in the same way.
    QCOMPARE(indexed.size(), found);
    const auto hit = clinic::patientsearch::firstNameInOrder(m_db, typed, NameMatch::FirstLetters);
    QCOMPARE(hit.has_value(), found > 0);
}

// Also once the server has prepared the statement often enough to consider
// a plan for any value: the prefix must still be read from the index.
void TestNameSearch::firstLettersReadTheIndexOnTheServer()
{
    if (!platform::testing::onServer())
        QSKIP("the file's plan is checked with the search window's tests");
    const Condition c
        = clinic::patientsearch::nameCondition(u"يحيى"_s, NameMatch::FirstLetters, m_db.dialect().engine());
    QString sql = u"SELECT \"_rid\", \"names\" FROM \"tab_person\" WHERE "_s + c.sql + u" ORDER BY "_s
        + clinic::patientsearch::nameOrder() + u" LIMIT 1"_s;
    // The condition marks its bound value with ?, while PREPARE wants $1. Exactly one mark is
    // expected, so one replacement is enough.
    QCOMPARE(sql.count(u'?'), 1);
    sql.replace(sql.indexOf(u'?'), 1, u"$1"_s);
    QVERIFY_EXEC(m_db, u"PREPARE first_letters (text) AS "_s + sql);
    QString plan;
    // PostgreSQL plans the first five executions for the value given and may then turn to one plan
    // for all values. Eight runs go past that point.
    for (int run = 0; run < 8; ++run) {
        platform::DbError e;
        // The value is compared with names_fold, so the final ى of the typed name is written as ي
        // here, and % leaves the end open.
        const platform::RowSet rs = m_db.query(u"EXPLAIN EXECUTE first_letters ('يحيي%')"_s, {}, &e);
        QVERIFY2(!e, qPrintable(e.message));
        QStringList lines;
        for (int i = 0; i < rs.count(); ++i)
            lines << rs.row(i).at(0).toString();
        plan = lines.join(u'\n');
        // The prefix is a range of the index, not a filter over all of it.
        QVERIFY2(plan.contains(u"tab_person_by_names_fold"_s) && plan.contains(u"Index Cond: ((names_fold >="_s),
                 qPrintable(u"run %1:\n"_s.arg(run) + plan));
    }
    // A prepared statement lasts as long as its session, so it is removed by hand.
    QVERIFY_EXEC(m_db, u"DEALLOCATE first_letters"_s);
}

QTEST_GUILESS_MAIN(TestNameSearch)
#include "tst_namesearch.moc"
