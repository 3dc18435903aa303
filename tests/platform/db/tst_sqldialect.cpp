/*
 * Checks the database layer against a real SQLite file: which dialect a driver gets, how a schema
 * is declared, read back and compacted into a copy, and how a record source pages, finds, edits,
 * deletes and adds rows. Each test works on m_db, which init opens on a file named after the test
 * function and cleanup closes again. The record source test runs the same steps on two kinds of
 * table, one with the hidden identity column and one with only SQLite's row number.
 */
#include "platform/db/database.h"
#include "platform/db/recordsource.h"
#include "platform/db/schemabuilder.h"
#include "platform/db/sqldialect.h"
#include "platform/testing/sqltest.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using platform::Database;
using platform::DbError;
using platform::RecordSource;
using platform::SqlDialect;

// What the database layer asks of the engine goes through its dialect; the
// record source tells rows apart by the hidden row identity, and by the
// engine's own only on a table that lacks it.
class TestSqlDialect : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    Database m_db;

private slots:
    void init()
    {
        const QString path = m_dir.filePath(u"%1.db"_s.arg(QString::fromLatin1(QTest::currentTestFunction())));
        // The data rows of one test function share its file name, so the second row would
        // otherwise find the first one's table.
        QFile::remove(path);
        QVERIFY(m_db.open(path, Database::Options::creating()));
    }
    void cleanup() { m_db.close(); }

    void bothDriversSpeakSQLite()
    {
        // Addresses are compared, not contents: both driver names must lead to the one shared
        // dialect object.
        QCOMPARE(&SqlDialect::forDriver(u"QSQLITE"_s), &SqlDialect::sqlite());
        QCOMPARE(&SqlDialect::forDriver(u"QSQLCIPHER"_s), &SqlDialect::sqlite());
        QCOMPARE(&m_db.dialect(), &SqlDialect::sqlite());
    }

    void catalogueVersionAndCompaction()
    {
        platform::SchemaDef schema;
        schema.tables << platform::TableDef{
            u"Visits"_s, {{u"day"_s, platform::ColumnType::Date}, {u"note"_s, platform::ColumnType::Memo}}, {}};
        // A step with neither statements nor a data fix is allowed; it only raises the version to
        // 3.
        schema.migrations << platform::Migration{.version = 3, .summary = u"three"_s};
        QVERIFY(platform::createSchema(m_db, schema));
        QVERIFY(m_db.hasTable(u"VISITS"_s));
        // Letter case is ignored in table names, but the whole name must match.
        QVERIFY(!m_db.hasTable(u"Visit"_s));
        const auto types = m_db.columnTypes(u"Visits"_s);
        // Two columns were declared; the third is the hidden row identity, which comes first.
        QCOMPARE(types.size(), 3);
        QCOMPARE(types.at(0).first, platform::kRowIdColumn);
        QCOMPARE(types.at(1), std::make_pair(u"day"_s, u"date"_s));
        QCOMPARE(types.at(2), std::make_pair(u"note"_s, u"longtext"_s));
        QCOMPARE(platform::storedVersion(m_db).value(), 3);
        // Text compares ignoring letter case, as declared.
        QVERIFY_EXEC(m_db, u"INSERT INTO \"Visits\" (\"note\") VALUES ('Headache')"_s);
        QCOMPARE(m_db.scalar(u"SELECT count(*) FROM \"Visits\" WHERE \"note\" = 'HEADACHE'"_s).toInt(), 1);

        const QString copy = m_dir.filePath(u"copy.db"_s);
        // compactInto refuses a target that exists, so a leftover copy would make the first call
        // fail.
        QFile::remove(copy);
        DbError e;
        QVERIFY2(m_db.compactInto(copy, &e), qPrintable(e.message));
        QVERIFY(!m_db.compactInto(copy, &e)); // never over an existing file
        Database c;
        QVERIFY(c.open(copy));
        QVERIFY(c.checkIntegrity());
        // The version has to travel with the data, or the copy would look like a file that still
        // needs its steps.
        QCOMPARE(platform::storedVersion(c).value(), 3);
        QCOMPARE(c.scalar(u"SELECT \"note\" FROM \"Visits\""_s).toString(), u"Headache"_s);
    }

    void recordSourcePagesByTheRowIdentity_data()
    {
        QTest::addColumn<QString>("create");
        QTest::addColumn<bool>("canAdd");
        // No engine row number at all: only the hidden identity tells rows apart.
        QTest::newRow("hidden identity") << u"CREATE TABLE t (_rid INTEGER PRIMARY KEY, n INTEGER, name TEXT) "
                                            "WITHOUT ROWID"_s
                                         << false;
        // A table another tool made: the engine's own row number.
        QTest::newRow("engine's row number") << u"CREATE TABLE t (n INTEGER, name TEXT)"_s << true;
    }
    void recordSourcePagesByTheRowIdentity()
    {
        QFETCH(QString, create);
        QFETCH(bool, canAdd);
        QVERIFY_EXEC(m_db, create);
        // Taken from the table itself rather than from the test data, this decides whether the
        // inserts must supply an identity.
        const bool hidden = m_db.columnsOf(u"t"_s).contains(platform::kRowIdColumn);
        {
            // One transaction spares SQLite a separate commit for each of the 450 inserts.
            platform::Transaction tx(m_db);
            // More rows than one page, identities far from the positions.
            for (int i = 0; i < 450; ++i) {
                // The hidden identities start at 1000 and go up by 7, so position 301 has identity
                // 3107. Code that mistook one for the other would miss the row.
                if (hidden)
                    QVERIFY_EXEC(m_db, u"INSERT INTO t (_rid, n, name) VALUES (?, ?, ?)"_s,
                                 {1000 + 7 * i, i, u"r%1"_s.arg(i)});
                else
                    QVERIFY_EXEC(m_db, u"INSERT INTO t (n, name) VALUES (?, ?)"_s, {i, u"r%1"_s.arg(i)});
            }
            QVERIFY(tx.commit());
        }
        RecordSource src;
        src.setDatabase(&m_db);
        src.setTable(u"t"_s);
        DbError e;
        QVERIFY2(src.requery(&e), qPrintable(e.message));
        QCOMPARE(src.rowCount(), 450);
        // The hidden identity is not listed among the columns, though the source relies on it.
        QCOMPARE(src.columns(), (QStringList{u"n"_s, u"name"_s}));
        QCOMPARE(src.storedValue(0, u"name"_s).toString(), u"r0"_s);
        // Jumping from the first row to the last and then back to row 300 makes the source read
        // away from the page it loaded first.
        QCOMPARE(src.storedValue(449, u"name"_s).toString(), u"r449"_s);
        QCOMPARE(src.storedValue(300, u"n"_s).toInt(), 300);

        QVERIFY(src.findFirst(u"name"_s, u"r301"_s));
        QCOMPARE(src.currentRow(), 301);
        QVERIFY(src.setValue(u"name"_s, u"سطر"_s));
        QVERIFY(src.update(&e));
        QCOMPARE(m_db.scalar(u"SELECT name FROM t WHERE n = 301"_s).toString(), u"سطر"_s);
        // Finding the row by an SQL literal shows that the Arabic text was stored unchanged, and
        // the count of 1 that no other row was overwritten.
        QCOMPARE(m_db.scalar(u"SELECT count(*) FROM t WHERE name = 'سطر'"_s).toInt(), 1);

        QVERIFY(src.deleteCurrent(&e));
        QCOMPARE(m_db.scalar(u"SELECT count(*) FROM t WHERE n = 301"_s).toInt(), 0);
        QCOMPARE(m_db.scalar(u"SELECT count(*) FROM t"_s).toInt(), 449);
        // After row 301 is deleted, moving on must give 302, the row that followed, and not skip
        // to 303.
        QVERIFY(src.moveNext());
        QCOMPARE(src.value(u"n"_s).toInt(), 302);

        // SQLite does not number the key of a WITHOUT ROWID table by itself, so adding is tried
        // only on the other table.
        if (canAdd) {
            QVERIFY(src.addNew());
            QVERIFY(src.setValue(u"n"_s, 999));
            QVERIFY(src.update(&e));
            QVERIFY(src.setValue(u"name"_s, u"added"_s)); // a second store of the new row finds it
            QVERIFY(src.update(&e));
            QCOMPARE(m_db.scalar(u"SELECT name FROM t WHERE n = 999"_s).toString(), u"added"_s);
        }
        QVERIFY(src.requery(&e));
        // One row was deleted from 450, and one added where that is possible: 450 - 1 + 1 = 450,
        // otherwise 449.
        QCOMPARE(src.rowCount(), canAdd ? 450 : 449);
    }
};

QTEST_GUILESS_MAIN(TestSqlDialect)
#include "tst_sqldialect.moc"
