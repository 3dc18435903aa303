/*
 * Runs copyDatabase() between two real databases and checks both what arrives and what a refused
 * copy leaves behind. A test builds a source with makeSource(), opens a target through
 * openTarget(), copies, and then compares the two sides through rowsOf() with the queries kPeople
 * and kVisits. The source handle, the temporary directory and the fresh target are members, and
 * init() renews them before each test. The successful copies must keep row identities, gaps
 * included. The refused ones must leave the target as it was before the call.
 */
#include "platform/db/databasecopy.h"

#include "platform/db/database.h"
#include "platform/db/schemabuilder.h"
#include "platform/testing/sqltest.h"
#include "platform/testing/testdatabase.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using platform::ColumnDef;
using platform::ColumnType;
using platform::CopyOptions;
using platform::CopyResult;
using platform::CopyTarget;
using platform::Database;
using platform::DbError;
using platform::SchemaDef;
using platform::TableDef;

namespace {

// Two tables as a program has them: a keyed one with numbered, Arabic and
// typed columns, one hanging on it, a view and an index step.
SchemaDef smallSchema(bool withUniqueKey = true)
{
    SchemaDef s;
    TableDef people;
    people.name = u"people"_s;
    people.columns = {
        ColumnDef{.name = u"id"_s, .type = ColumnType::Integer, .unique = withUniqueKey, .required = true},
        ColumnDef{.name = u"names"_s},
        ColumnDef{.name = u"4"_s, .type = ColumnType::Memo},
        ColumnDef{.name = u"تاريخ_العملية"_s, .type = ColumnType::Date},
        ColumnDef{.name = u"owed"_s, .type = ColumnType::Currency},
        ColumnDef{.name = u"smokes"_s, .type = ColumnType::Bool},
        ColumnDef{.name = u"weight"_s, .type = ColumnType::Real},
        ColumnDef{.name = u"photo"_s, .type = ColumnType::Binary},
    };
    TableDef visits;
    visits.name = u"Visits"_s;
    visits.columns = {ColumnDef{.name = u"person"_s, .type = ColumnType::Integer},
                      ColumnDef{.name = u"hour"_s, .type = ColumnType::Time}};
    // The order matters to the tests: progress and result.tables are expected to list people first
    // and Visits second.
    s.tables = {people, visits};
    s.views = {{.name = u"named"_s, .select = u"SELECT \"id\", \"names\" FROM \"people\""_s}};
    // This single step gives the schema a version other than 0. The test for another version
    // clears the list to get a source that reports version 0.
    s.migrations = {{.version = 1,
                     .summary = u"visits by person"_s,
                     .statements = {u"CREATE INDEX \"visits_by_person\" ON \"Visits\" (\"person\")"_s}}};
    return s;
}

// Reads a whole result into nested lists, so that two databases can be compared with one QCOMPARE.
// The comparison goes by position, which is why the queries passed in carry an ORDER BY.
QVariantList rowsOf(Database &db, const QString &sql)
{
    QVariantList out;
    const platform::RowSet rs = db.query(sql);
    for (int i = 0; i < rs.count(); ++i) {
        // A missing value is missing, whatever type the engine gives it.
        QVariantList row = rs.row(i);
        // Iterates by reference, because the replacement has to land in the row itself. A typed
        // null and an invalid QVariant would otherwise count as different values.
        for (QVariant &v : row)
            if (v.isNull())
                v = QVariant();
        // The QVariant wrapper keeps the row as one element. Appending the bare list would join
        // its values to the outer list and lose the row boundaries.
        out << QVariant(row);
    }
    return out;
}

// "_rid" is selected along with the data, so a renumbered row shows up as a difference. The quotes
// around "4" are needed, since a bare 4 would be the number and not the column.
const QString kPeople = u"SELECT \"_rid\", \"id\", \"names\", \"4\", \"تاريخ_العملية\", \"owed\", \"smokes\", "
                        "\"weight\", \"photo\" FROM \"people\" ORDER BY \"_rid\""_s;
const QString kVisits = u"SELECT \"_rid\", \"person\", \"hour\" FROM \"Visits\" ORDER BY \"_rid\""_s;

} // namespace

// Qt Test calls the private slots as tests and runs init() before each one, and again before each
// data row. The four batch sizes therefore each start from a new source and target.
class TestDatabaseCopy : public QObject {
    Q_OBJECT

private slots:
    void init();
    void copiesEveryRowWithItsIdentity();
    void copiesInBatchesOfAnySize_data();
    void copiesInBatchesOfAnySize();
    void refusesATargetThatIsNotEmpty();
    void refusedRowLeavesTheTargetEmpty();
    void refusesASourceOfAnotherVersion();
    void bringsTablesAndColumnsTheSchemaDoesNotKnow();
    void replacesTheRowsOfAnExistingDatabase();
    void failedReplacementKeepsTheOldRows();

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }
    // The database the copy goes into: a new file, or a new database on the
    // server when the tests run on that engine.
    void openTarget(Database &target)
    {
        // Kept in a member so that it outlives the test function. The Database opened on it is a
        // local of the test and is gone before init() releases this object.
        m_fresh = std::make_unique<platform::testing::FreshDatabase>(m_dir->path(), u"target.db"_s);
        QVERIFY_FRESH(*m_fresh);
        platform::DbError e;
        QVERIFY2(target.open(m_fresh->location(), Database::Options::creating(), &e), qPrintable(e.message));
    }
    // A source file of the schema with rows whose identities have gaps.
    void makeSource(const SchemaDef &schema, int people);

    // Declared first and so destroyed last: the source handle and the fresh target both refer to
    // places inside this directory and have to go before it.
    std::unique_ptr<QTemporaryDir> m_dir;
    Database m_source;
    std::unique_ptr<platform::testing::FreshDatabase> m_fresh;
};

// The order is deliberate: the source is closed and the target released before the assignment to
// m_dir deletes the old directory, since an open file can block its removal on some platforms.
void TestDatabaseCopy::init()
{
    m_source.close();
    m_fresh.reset();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

// Fills both tables with one row per person, the ids being 10, 20, 30 and so on, and then deletes
// some to leave gaps. With 40 people, 13 ids divide by 30 and 5 by 70, which leaves 27 people and
// 35 visits.
void TestDatabaseCopy::makeSource(const SchemaDef &schema, int people)
{
    QVERIFY(m_source.open(path(u"source.db"_s), Database::Options::creating()));
    QVERIFY(platform::createSchema(m_source, schema));
    // One transaction covers the inserts and the deletes, which spares a commit per statement.
    platform::Transaction tx(m_source);
    for (int i = 1; i <= people; ++i) {
        // The values vary with i to exercise the column types. For i = 5 the name is NULL, the
        // memo is fifteen letters and a CRLF, the date is 2026-06-16, owed is 61725, weight is
        // 5.25 and the photo is three bytes of value 5. The quotes in the names and the CRLF would
        // expose a copy that pasted values into SQL text or changed line ends.
        QVERIFY_EXEC(m_source,
                     u"INSERT INTO \"people\" (\"id\", \"names\", \"4\", \"تاريخ_العملية\", \"owed\", \"smokes\", "
                     "\"weight\", \"photo\") VALUES (?, ?, ?, ?, ?, ?, ?, ?)"_s,
                     QVariantList{i * 10, i % 5 == 0 ? QVariant() : QVariant(u"مريض %1 'x' \"y\""_s.arg(i)),
                                  QString(QString(i * 3, u'ص') + u"\r\n"_s), u"2026-0%1-1%1"_s.arg(1 + i % 9),
                                  qint64(i) * 12345, i % 2, i + 0.25,
                                  i % 3 ? QVariant(QByteArray(3, char(i))) : QVariant()});
        // The hour wraps at 24 and is padded to two digits, so i = 24 gives 00:30:00 and i = 40
        // gives 16:30:00.
        QVERIFY_EXEC(m_source, u"INSERT INTO \"Visits\" (\"person\", \"hour\") VALUES (?, ?)"_s,
                     QVariantList{i * 10, u"%1:30:00"_s.arg(i % 24, 2, 10, QChar(u'0'))});
    }
    // Gaps: a copy that let the target number the rows would close them.
    QVERIFY_EXEC(m_source, u"DELETE FROM \"people\" WHERE \"id\" % 30 = 0"_s);
    // A different divisor from the one for people, so the tables end with different row counts and
    // a mix-up between them would show.
    QVERIFY_EXEC(m_source, u"DELETE FROM \"Visits\" WHERE \"person\" % 70 = 0"_s);
    QVERIFY(tx.commit());
}

void TestDatabaseCopy::copiesEveryRowWithItsIdentity()
{
    const SchemaDef schema = smallSchema();
    makeSource(schema, 40);
    Database target;
    openTarget(target);

    QStringList told;
    CopyOptions options;
    // Records each report as "table done/total". The lambda holds a reference to told, which
    // therefore has to live until the copy returns.
    options.progress = [&](const QString &table, qint64 done, qint64 total) {
        told << u"%1 %2/%3"_s.arg(table).arg(done).arg(total);
    };
    const CopyResult result = platform::copyDatabase(m_source, target, schema, options);
    QVERIFY2(result.ok, qPrintable(result.error.message));

    QCOMPARE(rowsOf(target, kPeople), rowsOf(m_source, kPeople));
    QCOMPARE(rowsOf(target, kVisits), rowsOf(m_source, kVisits));
    QCOMPARE(result.tables.size(), 2);
    QCOMPARE(result.tables.at(0).name, u"people"_s);
    // 40 people less the 13 whose id divides by 30.
    QCOMPARE(result.tables.at(0).sourceRows, 27);
    QCOMPARE(result.tables.at(1).targetRows, 35);
    for (const platform::CopiedTable &t : result.tables) {
        QVERIFY(t.verified());
        QVERIFY(!t.sourceChecksum.isEmpty());
    }
    // 27 people and 35 visits.
    QCOMPARE(result.totalRows(), 62);
    // The first report comes with zero rows done. The reports in between depend on the batch size,
    // so the finished people table is only looked for somewhere in the list.
    QCOMPARE(told.first(), u"people 0/27"_s);
    QVERIFY(told.contains(u"people 27/27"_s));
    QCOMPARE(told.last(), u"Visits 35/35"_s);

    // The target is a whole database of the schema: version, view, keys.
    QCOMPARE(platform::storedVersion(target), schema.version());
    QVERIFY(platform::verifySchema(target, schema));
    QCOMPARE(target.scalar(u"SELECT count(*) FROM \"named\""_s).toInt(), 27);
    DbError e;
    // Id 10 belongs to the first person, which the deletes spare, so this insert has to meet the
    // unique key in the target.
    QVERIFY(!target.exec(u"INSERT INTO \"people\" (\"id\") VALUES (10)"_s, {}, &e));
    QCOMPARE(e.kind, DbError::Kind::UniqueViolation);
    // A new row gets an identity above every copied one.
    const qint64 top = target.scalar(u"SELECT max(\"_rid\") FROM \"people\""_s).toLongLong();
    QVERIFY_EXEC(target, u"INSERT INTO \"people\" (\"id\") VALUES (9999)"_s);
    QVERIFY(target.lastInsertId() > top);
}

void TestDatabaseCopy::copiesInBatchesOfAnySize_data()
{
    // The sizes are chosen against 27 people and 35 visits. Batches of 7 leave a last one of 6 for
    // people but divide the visits exactly, batches of 27 fit people and split the visits into 27
    // and 8, and 500 takes either table at once.
    QTest::addColumn<int>("batch");
    QTest::newRow("one-row") << 1;
    QTest::newRow("uneven") << 7;
    QTest::newRow("exactly-the-rows") << 27;
    QTest::newRow("more-than-the-rows") << 500;
}

void TestDatabaseCopy::copiesInBatchesOfAnySize()
{
    QFETCH(int, batch);
    const SchemaDef schema = smallSchema();
    makeSource(schema, 40);
    Database target;
    openTarget(target);
    CopyOptions options;
    options.batchRows = batch;
    const CopyResult result = platform::copyDatabase(m_source, target, schema, options);
    QVERIFY2(result.ok, qPrintable(result.error.message));
    QCOMPARE(rowsOf(target, kPeople), rowsOf(m_source, kPeople));
    QCOMPARE(rowsOf(target, kVisits), rowsOf(m_source, kVisits));
}

void TestDatabaseCopy::refusesATargetThatIsNotEmpty()
{
    const SchemaDef schema = smallSchema();
    makeSource(schema, 3);
    Database target;
    openTarget(target);
    QVERIFY_EXEC(target, u"CREATE TABLE \"other\" (\"x\" INTEGER)"_s);
    QVERIFY_EXEC(target, u"INSERT INTO \"other\" VALUES (1)"_s);

    const CopyResult result = platform::copyDatabase(m_source, target, schema);
    QVERIFY(!result.ok);
    QVERIFY2(result.error.message.contains(u"not empty"_s), qPrintable(result.error.message));
    // Besides keeping its row, the target must not have gained any table of the schema: the
    // refusal has to come before anything is created, or undo it.
    QCOMPARE(platform::userTables(target), QStringList{u"other"_s});
    QCOMPARE(target.scalar(u"SELECT count(*) FROM \"other\""_s).toInt(), 1);
}

void TestDatabaseCopy::refusedRowLeavesTheTargetEmpty()
{
    // The source lets an id in twice; the target's key refuses the second,
    // late in the copy, after a whole table went in.
    makeSource(smallSchema(false), 5);
    // Id 20 is already there from the second person, and 20 does not divide by 30, so the delete
    // in makeSource() has left it in place.
    QVERIFY_EXEC(m_source, u"INSERT INTO \"people\" (\"id\") VALUES (20)"_s);
    Database target;
    openTarget(target);

    const CopyResult result = platform::copyDatabase(m_source, target, smallSchema());
    QVERIFY(!result.ok);
    QCOMPARE(result.error.kind, DbError::Kind::UniqueViolation);
    // No tables may remain, not merely no rows, so a failed copy into an empty target also takes
    // back the schema it created.
    QCOMPARE(platform::userTables(target), QStringList());
}

void TestDatabaseCopy::refusesASourceOfAnotherVersion()
{
    SchemaDef older = smallSchema();
    // The tables, columns and view stay the same as in the expected schema, so the refusal has to
    // come from the stored version and not from a missing column.
    older.migrations.clear();
    makeSource(older, 2);
    Database target;
    openTarget(target);
    const CopyResult result = platform::copyDatabase(m_source, target, smallSchema());
    QVERIFY(!result.ok);
    QVERIFY2(result.error.message.contains(u"version 0"_s), qPrintable(result.error.message));
    QCOMPARE(platform::userTables(target), QStringList());
}

void TestDatabaseCopy::bringsTablesAndColumnsTheSchemaDoesNotKnow()
{
    const SchemaDef schema = smallSchema();
    makeSource(schema, 4);
    // What an old file brought along: a table of its own and a column more.
    QVERIFY_EXEC(m_source,
                 u"CREATE TABLE \"Switchboard\" (\"_rid\" INTEGER PRIMARY KEY, \"Item\" TEXT COLLATE NOCASE, "
                 "\"Page\" INTEGER, \"When\" DATETIME)"_s);
    QVERIFY_EXEC(m_source,
                 u"INSERT INTO \"Switchboard\" (\"Item\", \"Page\", \"When\") VALUES ('a', 1, '2001-02-03 04:05:06'), "
                 "('b', NULL, NULL)"_s);
    QVERIFY_EXEC(m_source, u"ALTER TABLE \"Visits\" ADD COLUMN \"Remark\" LONGTEXT COLLATE NOCASE"_s);
    QVERIFY_EXEC(m_source, u"UPDATE \"Visits\" SET \"Remark\" = 'kept' WHERE \"person\" = 20"_s);
    // A full-text index and the engine's tables under it are rebuilt, not copied.
    QVERIFY_EXEC(m_source,
                 u"CREATE VIRTUAL TABLE \"names_fts\" USING fts5(\"names\", content='people', "
                 "content_rowid='_rid', tokenize='trigram')"_s);

    Database target;
    openTarget(target);
    const CopyResult result = platform::copyDatabase(m_source, target, schema);
    QVERIFY2(result.ok, qPrintable(result.error.message));
    // The two tables of the schema and Switchboard. The full-text index and its inner tables must
    // not be counted as copied ones.
    QCOMPARE(result.tables.size(), 3);
    QCOMPARE(result.tables.at(2).name, u"Switchboard"_s);
    const QString switchboard = u"SELECT \"_rid\", \"Item\", \"Page\", \"When\" FROM \"Switchboard\" ORDER BY 1"_s;
    QCOMPARE(rowsOf(target, switchboard), rowsOf(m_source, switchboard));
    QCOMPARE(target.scalar(u"SELECT \"Remark\" FROM \"Visits\" WHERE \"person\" = 20"_s).toString(), u"kept"_s);
    // FTS5 keeps its index in ordinary tables named after the virtual one, this being one of them.
    // They look like user data in a plain list of tables, so their absence is checked separately
    // from that of the index itself.
    QVERIFY(!target.hasTable(u"names_fts_data"_s));
    QVERIFY(!target.hasTable(u"names_fts"_s));
    // The kept table compares text as ours do.
    QCOMPARE(target.scalar(u"SELECT count(*) FROM \"Switchboard\" WHERE \"Item\" = 'A'"_s).toInt(), 1);
}

void TestDatabaseCopy::replacesTheRowsOfAnExistingDatabase()
{
    const SchemaDef schema = smallSchema();
    makeSource(schema, 12);
    Database target;
    openTarget(target);
    QVERIFY(platform::createSchema(target, schema));
    // The two rows catch different mistakes. Id 10 is also in the source and would collide if the
    // old rows were still there during the copy, while 5000 is not and would simply survive.
    QVERIFY_EXEC(target, u"INSERT INTO \"people\" (\"id\", \"names\") VALUES (10, 'old'), (5000, 'gone')"_s);

    CopyOptions options;
    options.target = CopyTarget::ReplaceRows;
    const CopyResult result = platform::copyDatabase(m_source, target, schema, options);
    QVERIFY2(result.ok, qPrintable(result.error.message));
    QCOMPARE(rowsOf(target, kPeople), rowsOf(m_source, kPeople));
    QCOMPARE(rowsOf(target, kVisits), rowsOf(m_source, kVisits));
}

void TestDatabaseCopy::failedReplacementKeepsTheOldRows()
{
    makeSource(smallSchema(false), 6);
    QVERIFY_EXEC(m_source, u"INSERT INTO \"people\" (\"id\") VALUES (20)"_s);
    Database target;
    openTarget(target);
    QVERIFY(platform::createSchema(target, smallSchema()));
    // Id 1 does not occur in the source, whose ids are multiples of 10, so the failure comes from
    // the doubled 20 and not from this row.
    QVERIFY_EXEC(target, u"INSERT INTO \"people\" (\"id\", \"names\") VALUES (1, 'stays')"_s);
    QVERIFY_EXEC(target, u"INSERT INTO \"Visits\" (\"person\") VALUES (1)"_s);
    const QVariantList before = rowsOf(target, kPeople);

    CopyOptions options;
    options.target = CopyTarget::ReplaceRows;
    const CopyResult result = platform::copyDatabase(m_source, target, smallSchema(), options);
    QVERIFY(!result.ok);
    QCOMPARE(rowsOf(target, kPeople), before);
    // The source has six visits, so a count of 1 shows that the old row of the second table was
    // neither deleted nor joined by copied ones.
    QCOMPARE(target.scalar(u"SELECT count(*) FROM \"Visits\""_s).toInt(), 1);
}

QTEST_GUILESS_MAIN(TestDatabaseCopy)
#include "tst_databasecopy.moc"
