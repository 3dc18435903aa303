/*
 * Builds small SQLite files at a chosen schema version and checks what createSchema and
 * upgradeSchema do to them. The test's schema has steps whose data fixes add a word to m_ran, so a
 * test can compare which steps ran and in what order. makeFileOfVersion shortens the step list to
 * leave an older file behind and then clears m_ran, and the test opens that file again with the
 * full or a damaged list. Refusals and failures are checked by comparing the raw file bytes before
 * and after, which needs the connection closed before the second reading.
 */
#include "platform/db/database.h"
#include "platform/db/schemabuilder.h"
#include "platform/testing/sqltest.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <thread>

using namespace Qt::StringLiterals;
using platform::Database;
using platform::DbError;
using platform::Migration;
using platform::SchemaDef;

// How a file's schema version moves: a new file runs every step, an older
// one the steps above its version, all or nothing; a newer one is refused.
class TestSchemaVersions : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_path;
    QStringList m_ran; // the summaries of the steps whose data fix ran

    // A register of notes in three steps: a column, an index, a data fix.
    SchemaDef schema()
    {
        SchemaDef s;
        s.tables << platform::TableDef{u"notes"_s, {{u"body"_s, platform::ColumnType::Text}}, {}};
        s.migrations << Migration{.version = 1,
                                  .summary = u"notes have a day"_s,
                                  .statements = {u"ALTER TABLE \"notes\" ADD COLUMN \"day\" DATE"_s},
                                  .apply = recorder(u"day"_s)};
        s.migrations << Migration{.version = 2,
                                  .summary = u"notes are found by day"_s,
                                  .statements = {u"CREATE INDEX \"notes_by_day\" ON \"notes\" (\"day\")"_s},
                                  .apply = recorder(u"index"_s)};
        s.migrations << Migration{
            .version = 4, // versions may skip numbers
            .summary = u"undated notes get a day"_s,
            .statements = {},
            .apply = [this](Database &db, DbError *e) {
                // The word goes in before the UPDATE runs, so m_ran shows that the fix was
                // started, not that it succeeded.
                m_ran << u"fix"_s;
                return db.exec(u"UPDATE \"notes\" SET \"day\" = '2000-01-01' WHERE \"day\" IS NULL"_s, {}, e)
                    .has_value();
            }};
        return s;
    }
    std::function<bool(Database &, DbError *)> recorder(const QString &name)
    {
        // The name is captured by copy because the function outlives this call. The captured this
        // means that steps run through different connections report to the same m_ran.
        return [this, name](Database &, DbError *) {
            m_ran << name;
            return true;
        };
    }

    // A file as a program whose list ended at `version` left it, with a note.
    void makeFileOfVersion(int version)
    {
        SchemaDef old = schema();
        // Drops steps from the end while they are above the wanted version: for 2, step 4 goes and
        // steps 1 and 2 stay; for 0, the list ends up empty.
        while (!old.migrations.isEmpty() && old.migrations.last().version > version)
            old.migrations.removeLast();
        Database db;
        QVERIFY(db.open(m_path, Database::Options::creating()));
        QVERIFY(platform::createSchema(db, old));
        QVERIFY_EXEC(db, u"INSERT INTO \"notes\" (\"body\") VALUES ('first')"_s);
        QCOMPARE(platform::storedVersion(db).value(), old.version());
        // createSchema has just run the remaining steps and recorded them. Without this clear, a
        // later comparison would count them as part of the upgrade.
        m_ran.clear();
    }
    QByteArray fileBytes() const
    {
        QFile f(m_path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static QStringList schemaRows(Database &db)
    {
        QStringList rows;
        // Sorting by type and name makes the rows independent of the order in which tables and
        // indexes were created, so an upgraded file can be compared with a new one.
        const platform::RowSet rs = db.query(u"SELECT type, name, sql FROM sqlite_master ORDER BY type, name"_s);
        for (int i = 0; i < rs.count(); ++i)
            rows << rs.row(i).value(0).toString() + u'|' + rs.row(i).value(1).toString() + u'|'
                    + rs.row(i).value(2).toString();
        return rows;
    }

private slots:
    void init()
    {
        m_path = m_dir.filePath(u"notes.db"_s);
        // All tests use the same path, and init runs before each data row too, so a file left by
        // the previous run must go first.
        QFile::remove(m_path);
        m_ran.clear();
    }

    // Two workstations open the same older file at once: the second waits
    // for the first one's update and runs none of its steps again.
    void updateAtOnceRunsEachStepOnce()
    {
        makeFileOfVersion(2);
        Database first;
        QVERIFY(first.open(m_path));
        // This outer transaction keeps the upgrade uncommitted until open.commit() below, which
        // gives the second connection something to wait for.
        platform::Transaction open(first);
        QVERIFY(platform::upgradeSchema(first, schema()));
        QCOMPARE(m_ran, QStringList{u"fix"_s});

        // The thread only fills these two variables, and they are checked on the main thread after
        // join, when nothing writes them any more.
        bool secondOk = false;
        DbError secondError;
        std::thread second([&] {
            Database db;
            if (db.open(m_path, &secondError))
                secondOk = platform::upgradeSchema(db, schema(), &secondError);
        });
        // The second has read the version the file still holds and waits for
        // the first. (Should it come later, it finds the update committed.)
        QTest::qSleep(300);
        // The commit has to come before the join: the second thread is waiting for this
        // transaction, so joining first would leave each side waiting for the other.
        QVERIFY(open.commit());
        second.join();
        QVERIFY2(secondOk, qPrintable(secondError.message));
        // Had the second connection repeated the step, the list would hold "fix" twice.
        QCOMPARE(m_ran, QStringList{u"fix"_s});
        QCOMPARE(platform::storedVersion(first).value(), 4);
    }

    void versionIsTheLastStep()
    {
        QCOMPARE(SchemaDef{}.version(), 0);
        // The version is the number of the last step, not the count of steps: three steps numbered
        // 1, 2 and 4 give 4.
        QCOMPARE(schema().version(), 4);
    }

    void newFileRunsEveryStep()
    {
        Database db;
        QVERIFY(db.open(m_path, Database::Options::creating()));
        QVERIFY(platform::createSchema(db, schema()));
        // The extra parentheses keep the macro from taking the commas inside the braces as
        // separate arguments.
        QCOMPARE(m_ran, (QStringList{u"day"_s, u"index"_s, u"fix"_s}));
        QCOMPARE(platform::storedVersion(db).value(), 4);
        QVERIFY(db.columnsOf(u"notes"_s).contains(u"day"_s));
    }

    void olderFileIsCarriedForward_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<QStringList>("steps");
        QTest::newRow("version 0") << 0 << QStringList{u"day"_s, u"index"_s, u"fix"_s};
        QTest::newRow("version 1") << 1 << QStringList{u"index"_s, u"fix"_s};
        QTest::newRow("version 2") << 2 << QStringList{u"fix"_s};
        QTest::newRow("current") << 4 << QStringList{};
    }
    void olderFileIsCarriedForward()
    {
        QFETCH(int, from);
        QFETCH(QStringList, steps);
        makeFileOfVersion(from);
        Database db;
        QVERIFY(db.open(m_path));
        DbError e;
        QVERIFY2(platform::upgradeSchema(db, schema(), &e), qPrintable(e.message));
        QCOMPARE(m_ran, steps);
        QCOMPARE(platform::storedVersion(db).value(), 4);
        QCOMPARE(db.scalar(u"SELECT \"body\" FROM \"notes\""_s).toString(), u"first"_s);
        // A file made at version 4 is left out because its data fix ran on the empty table, before
        // the note was inserted, so that note's day stays null. In the older files the note is
        // there first and the fix finds it.
        if (from < 4) // the data fix reached the row stored before it
            QCOMPARE(db.scalar(u"SELECT \"day\" FROM \"notes\""_s).toString(), u"2000-01-01"_s);

        // Carried forward, the file has the shape of a new one.
        Database fresh;
        const QString freshPath = m_dir.filePath(u"fresh.db"_s);
        QFile::remove(freshPath);
        QVERIFY(fresh.open(freshPath, Database::Options::creating()));
        QVERIFY(platform::createSchema(fresh, schema()));
        // The stored SQL text is compared as well as the names, so a column added in another way
        // or place would show up here.
        QCOMPARE(schemaRows(db), schemaRows(fresh));
    }

    void currentFileIsNotWritten()
    {
        makeFileOfVersion(4);
        const QByteArray before = fileBytes();
        Database db;
        QVERIFY(db.open(m_path));
        QVERIFY(platform::upgradeSchema(db, schema()));
        // Closed first, so that the bytes are read after the connection has finished with the
        // file.
        db.close();
        QCOMPARE(fileBytes(), before);
    }

    void newerFileIsRefusedUntouched()
    {
        makeFileOfVersion(4);
        {
            // The inner block ends this connection before the bytes are taken, so the changed
            // version number belongs to the "before" state.
            Database db;
            QVERIFY(db.open(m_path));
            QVERIFY_EXEC(db, u"PRAGMA user_version = 9"_s);
        }
        const QByteArray before = fileBytes();
        Database db;
        QVERIFY(db.open(m_path));
        DbError e;
        QVERIFY(!platform::upgradeSchema(db, schema(), &e));
        QCOMPARE(e.kind, DbError::Kind::NewerVersion);
        // The message must name both versions, the file's 9 and the program's 4.
        QVERIFY2(e.message.contains(u"9"_s) && e.message.contains(u"4"_s), qPrintable(e.message));
        QVERIFY(m_ran.isEmpty());
        db.close();
        QCOMPARE(fileBytes(), before);
    }

    void failedStepLeavesTheFileUntouched_data()
    {
        // The number is an index into the list of steps, not a version: 2 means the step with
        // version 4.
        QTest::addColumn<int>("failing"); // which step of a file at version 0 fails
        QTest::addColumn<bool>("inStatement"); // in a statement, or in its data fix
        QTest::addColumn<QString>("engineText");
        QTest::newRow("first step, statement") << 0 << true << u"no such table"_s;
        // Here steps 1 and 2 have already done their work when the last one fails, so this row
        // shows that earlier steps are undone too.
        QTest::newRow("last step, statement") << 2 << true << u"no such table"_s;
        QTest::newRow("last step, data fix") << 2 << false << u"the disk is full"_s;
    }
    void failedStepLeavesTheFileUntouched()
    {
        QFETCH(int, failing);
        QFETCH(bool, inStatement);
        QFETCH(QString, engineText);
        makeFileOfVersion(0);
        const QByteArray before = fileBytes();
        SchemaDef broken = schema();
        // A reference, so the changes below land in the broken list itself; the summary is read
        // through it again when the message is checked.
        Migration &step = broken.migrations[failing];
        if (inStatement) {
            // Added after the step's own statements. In the first step the ALTER TABLE comes
            // before it, so the failure strikes with the step half done.
            step.statements << u"CREATE INDEX \"lost\" ON \"missing\" (\"x\")"_s;
        } else {
            // A data fix reports failure by returning false and filling the error, and its text
            // has to reach the caller together with the step's summary.
            step.apply = [](Database &, DbError *e) {
                *e = DbError::make(DbError::Kind::Other, u"the disk is full"_s);
                return false;
            };
        }
        Database db;
        QVERIFY(db.open(m_path));
        DbError e;
        QVERIFY(!platform::upgradeSchema(db, broken, &e));
        QVERIFY2(e.message.contains(engineText), qPrintable(e.message));
        QVERIFY2(e.message.contains(step.summary), qPrintable(e.message));
        QCOMPARE(platform::storedVersion(db).value(), 0);
        QVERIFY(!db.columnsOf(u"notes"_s).contains(u"day"_s));
        db.close();
        QCOMPARE(fileBytes(), before);
    }

    void failedStepOfANewFileLeavesNoTable()
    {
        SchemaDef broken = schema();
        // Replaces the statements of the second step, so the base table and the "day" column come
        // before the failure and must both disappear with it.
        broken.migrations[1].statements = {u"CREATE INDEX \"lost\" ON \"missing\" (\"x\")"_s};
        Database db;
        QVERIFY(db.open(m_path, Database::Options::creating()));
        DbError e;
        QVERIFY(!platform::createSchema(db, broken, &e));
        QVERIFY(e.message.contains(u"missing"_s));
        QVERIFY(!db.hasTable(u"notes"_s));
        QCOMPARE(platform::storedVersion(db).value(), 0);
    }

    void stepsOutOfOrderAreRefused_data()
    {
        QTest::addColumn<int>("second");
        QTest::newRow("repeated") << 1;
        QTest::newRow("going back") << 0;
    }
    void stepsOutOfOrderAreRefused()
    {
        QFETCH(int, second);
        SchemaDef s = schema();
        // The versions become 1, 1, 4 or 1, 0, 4. Both are refused, since each step must have a
        // higher number than the one before.
        s.migrations[1].version = second;
        makeFileOfVersion(0);
        const QByteArray before = fileBytes();
        Database db;
        QVERIFY(db.open(m_path));
        DbError e;
        QVERIFY(!platform::upgradeSchema(db, s, &e));
        QVERIFY(e.message.contains(u"out of order"_s));
        // Step 1 is in its proper place, yet it did not run either: the order of the whole list is
        // checked before the first step.
        QVERIFY(m_ran.isEmpty());
        QVERIFY(!platform::createSchema(db, s, &e));
        db.close();
        QCOMPARE(fileBytes(), before);
    }

    void missingBaseTableIsCheckedFirst()
    {
        makeFileOfVersion(0);
        {
            Database db;
            QVERIFY(db.open(m_path));
            // The file keeps version 0 but loses the table that the first step alters.
            QVERIFY_EXEC(db, u"DROP TABLE \"notes\""_s);
        }
        const QByteArray before = fileBytes();
        Database db;
        QVERIFY(db.open(m_path));
        DbError e;
        QVERIFY(!platform::upgradeSchema(db, schema(), &e));
        // The error kind tells this check apart from the engine's own complaint, which the ALTER
        // TABLE would otherwise have raised.
        QCOMPARE(e.kind, DbError::Kind::MissingTable);
        QVERIFY(m_ran.isEmpty());
        db.close();
        QCOMPARE(fileBytes(), before);
    }
};

QTEST_GUILESS_MAIN(TestSchemaVersions)
#include "tst_schemaversions.moc"
