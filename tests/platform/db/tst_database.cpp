/*
 * Tests the database wrapper and the schema builder against real files on disk. init() gives each
 * test and data row a fresh file with one table, open in m_db, and cleanup() closes it again, so
 * tests do not see each other's rows. Failures are checked by their DbError kind, taken from an
 * optional out parameter or from lastError().
 */
#include "platform/db/database.h"
#include "platform/db/schemabuilder.h"
#include "platform/testing/sqltest.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using platform::Database;
using platform::DbError;

class TestDatabase : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_path;
    Database m_db;

    // Empty for a missing or unreadable file as well as for an empty one.
    QByteArray bytesOf(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private slots:
    // The file is named after the test function, which all data rows of that function share. It is
    // therefore removed before it is opened; otherwise CREATE TABLE would fail from the second row
    // on.
    void init()
    {
        m_path = m_dir.filePath(u"t%1.db"_s.arg(QString::fromLatin1(QTest::currentTestFunction())));
        QFile::remove(m_path);
        // Creating has to be asked for. Without these options open() refuses a missing file, as
        // the first row of refusesWhatIsNoDatabase_data() expects.
        QVERIFY(m_db.open(m_path, Database::Options::creating()));
        // The row key and the program's number are separate columns: _rid is filled by SQLite,
        // while id may stay empty but not repeat. NOCASE on name is what textIgnoresLetterCase()
        // relies on.
        QVERIFY_EXEC(m_db,
                     u"CREATE TABLE \"tab\" (\"_rid\" INTEGER PRIMARY KEY, \"id\" INTEGER UNIQUE, "
                     "\"name\" TEXT COLLATE NOCASE, \"4\" TEXT)"_s);
    }
    void cleanup() { m_db.close(); }

    void refusesWhatIsNoDatabase_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("kind");
        QTest::newRow("missing") << QByteArray() << int(DbError::Kind::MissingFile);
        QTest::newRow("text-file") << QByteArray(4096, 'x') << int(DbError::Kind::NotADatabase);
        QByteArray jet(2048, '\0');
        // The 15 characters go to offsets 4 to 18, where a Jet file carries its name. They replace
        // as many zero bytes, so the size stays 2048.
        jet.replace(4, 15, "Standard Jet DB");
        QTest::newRow("jet") << jet << int(DbError::Kind::LegacyFormat);
    }
    void refusesWhatIsNoDatabase()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, kind);
        const QString path = m_dir.filePath(u"other.mdb"_s);
        // The rows share this path, so the file of the previous row has to go. Empty content
        // stands for no file at all.
        QFile::remove(path);
        if (!content.isEmpty()) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        // A database of its own, opened without the creating options; m_db stays open on another
        // file.
        Database db;
        DbError e;
        QVERIFY(!db.open(path, &e));
        QCOMPARE(int(e.kind), kind);
        QVERIFY(!e.message.isEmpty());
        QVERIFY(!db.isOpen());
        // The file is left exactly as it was, and none is created.
        QCOMPARE(QFile::exists(path), !content.isEmpty());
        if (!content.isEmpty())
            QCOMPARE(bytesOf(path), content);
    }

    void boundParametersAreValues_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("quotes") << u"O'Brien \"x\""_s;
        QTest::newRow("patterns") << u"%_*[a]"_s;
        QTest::newRow("statement") << u"'); DROP TABLE tab; --"_s;
        QTest::newRow("arabic") << u"محمد عبد الله"_s;
    }
    void boundParametersAreValues()
    {
        QFETCH(QString, text);
        QVERIFY_EXEC(m_db, u"INSERT INTO tab (id, name) VALUES (?, ?)"_s, {1, text});
        QVERIFY_EXEC(m_db, u"INSERT INTO tab (id, name) VALUES (?, ?)"_s, {2, u"other"_s});
        // Exactly one of the two rows matches, so the text was compared as a plain value, with no
        // wildcard or quote taking effect.
        QCOMPARE(m_db.query(u"SELECT id FROM tab WHERE name = ?"_s, {text}).count(), 1);
        QCOMPARE(m_db.scalar(u"SELECT name FROM tab WHERE id = 1"_s).toString(), text);
        // Also shows that table names are found whatever their letter case, and that the row with
        // DROP TABLE in its text did no damage.
        QVERIFY(m_db.hasTable(u"TAB"_s));
    }

    void textIgnoresLetterCase()
    {
        QVERIFY_EXEC(m_db, u"INSERT INTO tab (id, name) VALUES (1, 'Secret')"_s);
        QCOMPARE(m_db.query(u"SELECT id FROM tab WHERE name = ?"_s, {u"sECRET"_s}).count(), 1);
        // Only letter case is ignored. A trailing blank still makes a different text.
        QCOMPARE(m_db.query(u"SELECT id FROM tab WHERE name = ?"_s, {u"Secret "_s}).count(), 0);
    }

    void uniqueViolationIsRecognised()
    {
        QVERIFY_EXEC(m_db, u"INSERT INTO tab (id) VALUES (1)"_s);
        DbError e;
        QVERIFY(!m_db.exec(u"INSERT INTO tab (id) VALUES (1)"_s, {}, &e));
        QCOMPARE(e.kind, DbError::Kind::UniqueViolation);
        QCOMPARE(e.nativeCode, u"2067"_s);
        // The error is kept in the database object even when the caller passes its own DbError.
        QCOMPARE(m_db.lastError().kind, DbError::Kind::UniqueViolation);
    }

    // An empty row set alone could also mean that nothing matched, so the error tells the two
    // apart.
    void missingTableFailsWithEngineText()
    {
        DbError e;
        const auto rows = m_db.query(u"SELECT * FROM usysbas"_s, {}, &e);
        QVERIFY(rows.isEmpty());
        QCOMPARE(e.kind, DbError::Kind::MissingTable);
        QVERIFY2(e.message.contains(u"no such table"_s), qPrintable(e.message));
    }

    // Runs the same SQL text again and again with other values, where a value or row left over
    // from the call before would show.
    void reusedStatementsTakeEachCallsValues()
    {
        QVERIFY(m_db.exec(u"CREATE TABLE t (a INTEGER, b TEXT)"_s));
        for (int i = 1; i <= 3; ++i)
            QVERIFY(m_db.exec(u"INSERT INTO t (a, b) VALUES (?, ?)"_s, {i, u"v%1"_s.arg(i)}));
        QCOMPARE(m_db.lastInsertId(), 3);
        // Read in the opposite order to the inserts, so each answer differs from the one before
        // it.
        for (int i = 3; i >= 1; --i)
            QCOMPARE(m_db.scalar(u"SELECT b FROM t WHERE a = ?"_s, {i}).toString(), u"v%1"_s.arg(i));
        // A call short of values fails; it never runs with the last call's.
        DbError e;
        QVERIFY(!m_db.scalar(u"SELECT b FROM t WHERE a = ?"_s, {}, &e).isValid());
        QVERIFY(e);
        // Returns the number of rows changed: of 1, 2 and 3, two are above 1 and one is above 2.
        // The optional keeps a failed call apart from one that changed no rows.
        QCOMPARE(m_db.exec(u"UPDATE t SET b = ? WHERE a > ?"_s, {u"x"_s, 1}), std::optional<int>(2));
        QCOMPARE(m_db.exec(u"UPDATE t SET b = ? WHERE a > ?"_s, {u"y"_s, 2}), std::optional<int>(1));
        // The column list follows a change of the table.
        QCOMPARE(m_db.columnsOf(u"T"_s), QStringList({u"a"_s, u"b"_s}));
        // The list was read just before this change, so one remembered from then would lack column
        // c.
        QVERIFY(m_db.exec(u"ALTER TABLE t ADD COLUMN c DATE"_s));
        QCOMPARE(m_db.columnsOf(u"t"_s), QStringList({u"a"_s, u"b"_s, u"c"_s}));
        QVERIFY(m_db.exec(u"DROP TABLE t"_s));
        QVERIFY(m_db.columnsOf(u"t"_s).isEmpty());
        // This text ran successfully while the table existed. Now it must fail and not answer from
        // the earlier run.
        QVERIFY(!m_db.query(u"SELECT b FROM t WHERE a = ?"_s, {1}, &e).count());
        QCOMPARE(e.kind, DbError::Kind::MissingTable);
    }

    void rowSetMovesBothWays()
    {
        for (int i = 1; i <= 3; ++i)
            QVERIFY_EXEC(m_db, u"INSERT INTO tab (id, name) VALUES (?, ?)"_s, {i, u"n%1"_s.arg(i)});
        auto rs = m_db.query(u"SELECT id, name AS Name FROM tab ORDER BY id"_s);
        QCOMPARE(rs.count(), 3);
        // A new row set already stands on its first row, so values can be read without a move.
        // Column names are matched without regard to letter case.
        QVERIFY(!rs.isBeforeFirst());
        QCOMPARE(rs.value(u"NAME"_s).toString(), u"n1"_s);
        rs.moveLast();
        QCOMPARE(rs.value(u"id"_s).toInt(), 3);
        rs.moveNext();
        QVERIFY(rs.isAfterLast());
        // Past the end there is no row, so the value is invalid and not that of the last row.
        QVERIFY(!rs.value(u"id"_s).isValid());
        rs.moveFirst();
        rs.movePrevious();
        QVERIFY(rs.isBeforeFirst());
        // The search works from a position before the first row.
        QVERIFY(rs.findFirst(u"name"_s, u"n2"_s));
        QCOMPARE(rs.value(u"id"_s).toInt(), 2);
        // A failed search leaves the set past its end, not on the row it stood on before.
        QVERIFY(!rs.findFirst(u"name"_s, u"n9"_s));
        QVERIFY(rs.isAfterLast());

        auto empty = m_db.query(u"SELECT id FROM tab WHERE id > 10"_s);
        // With no rows both ends are reported at once, which is how a caller can recognise an
        // empty set.
        QVERIFY(empty.isBeforeFirst());
        QVERIFY(empty.isAfterLast());
    }

    void nextNumberIsLargestPlusOne_data()
    {
        QTest::addColumn<QList<int>>("ids");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("empty") << QList<int>{} << qint64(1);
        // Gaps are not filled: the largest is 7, so the answer is 8 and not 3.
        QTest::newRow("holes") << QList<int>{1, 2, 4, 6, 7} << qint64(8);
        QTest::newRow("single") << QList<int>{41} << qint64(42);
    }
    void nextNumberIsLargestPlusOne()
    {
        QFETCH(QList<int>, ids);
        QFETCH(qint64, expected);
        for (int id : ids)
            QVERIFY_EXEC(m_db, u"INSERT INTO tab (id) VALUES (?)"_s, {id});
        QCOMPARE(m_db.nextNumber(u"tab"_s, u"id"_s).value(), expected);
        // A condition that no row satisfies counts as an empty table.
        QCOMPARE(m_db.nextNumber(u"tab"_s, u"id"_s, u"\"name\" = ?"_s, {u"nobody"_s}).value(), qint64(1));
    }

    void transactionRollsBackUnlessCommitted()
    {
        {
            // Never committed, so the end of this block undoes the insert.
            platform::Transaction tx(m_db);
            QVERIFY_EXEC(m_db, u"INSERT INTO tab (id) VALUES (1)"_s);
        }
        QCOMPARE(m_db.scalar(u"SELECT count(*) FROM tab"_s).toInt(), 0);
        {
            platform::Transaction outer(m_db);
            QVERIFY_EXEC(m_db, u"INSERT INTO tab (id) VALUES (1)"_s);
            {
                // A transaction inside another. Leaving it without commit() undoes row 2 only, and
                // the outer one can still commit row 1.
                platform::Transaction inner(m_db);
                QVERIFY_EXEC(m_db, u"INSERT INTO tab (id) VALUES (2)"_s);
                // the inner part fails and is undone alone
            }
            QVERIFY(outer.commit());
        }
        QCOMPARE(m_db.scalar(u"SELECT group_concat(id) FROM tab"_s).toString(), u"1"_s);
    }

    void compactsIntoANewFileOnly()
    {
        QVERIFY_EXEC(m_db, u"INSERT INTO tab (id, name) VALUES (1, 'kept')"_s);
        const QString target = m_dir.filePath(u"copy.db"_s);
        QFile::remove(target);
        QVERIFY(m_db.compactInto(target));
        Database copy;
        // Opened without the creating options, so this succeeds only if the compaction really made
        // the file.
        QVERIFY(copy.open(target));
        QVERIFY(copy.checkIntegrity());
        QCOMPARE(copy.scalar(u"SELECT name FROM tab"_s).toString(), u"kept"_s);
        // Closed before its bytes are recorded, so that the comparison below sees a settled file.
        copy.close();
        const QByteArray before = bytesOf(target);
        DbError e;
        // The same target again: it exists now, so the call must refuse and leave the earlier copy
        // byte for byte.
        QVERIFY(!m_db.compactInto(target, &e));
        QVERIFY(e.message.contains(u"exists"_s));
        QCOMPARE(bytesOf(target), before);
    }

    void schemaIsCreatedAndVerified()
    {
        platform::SchemaDef schema;
        // One table with a unique column and one with a unique key over two columns, to cover both
        // ways of declaring uniqueness.
        schema.tables = {{.name = u"tab_person"_s,
                          .columns = {{.name = u"id"_s, .type = platform::ColumnType::Integer, .unique = true},
                                      {.name = u"names"_s}},
                          .uniqueKeys = {}},
                         {.name = u"tab_date"_s,
                          .columns = {{.name = u"dat"_s, .type = platform::ColumnType::Date},
                                      {.name = u"tim1"_s, .type = platform::ColumnType::Time}},
                          .uniqueKeys = {{u"dat"_s, u"tim1"_s}}}};
        schema.views = {{.name = u"Q_names"_s, .select = u"SELECT \"names\" FROM \"tab_person\""_s}};
        QVERIFY(platform::createSchema(m_db, schema));
        QVERIFY(platform::verifySchema(m_db, schema));
        // createSchema() puts a _rid column, which the definition does not mention, in front of
        // the declared ones.
        QCOMPARE(m_db.columnsOf(u"tab_person"_s), (QStringList{u"_rid"_s, u"id"_s, u"names"_s}));
        QVERIFY_EXEC(m_db, u"INSERT INTO tab_date (dat, tim1) VALUES ('2026-01-02', '10:00:00')"_s);
        DbError e;
        // The same date and time as the row above, so the key over both columns rejects it.
        QVERIFY(!m_db.exec(u"INSERT INTO tab_date (dat, tim1) VALUES ('2026-01-02', '10:00:00')"_s, {}, &e));
        QCOMPARE(e.kind, DbError::Kind::UniqueViolation);

        QVERIFY_EXEC(m_db, u"DROP VIEW Q_names"_s);
        QVERIFY(!platform::verifySchema(m_db, schema, &e));
        // A missing view is reported in the same way as a missing table, with its name in the
        // message.
        QCOMPARE(e.kind, DbError::Kind::MissingTable);
        QCOMPARE(e.message, u"no such table: Q_names"_s);
    }
};

// Nothing here uses windows, so this main does without a GUI application.
QTEST_GUILESS_MAIN(TestDatabase)
#include "tst_database.moc"
