/*
 * Drives the change history through a real clinic database: plain SQL statements write to the
 * clinic's tables, and the tests then look at what arrived in _history, through historyOf for one
 * patient or by counting rows directly. QTest runs init before a test function and cleanup after
 * it, so m_db holds a newly seeded register at the start. Nearly all the tests lean on what that
 * seeding makes, patient 1 with visit key 1, and on readHistory giving the newest entry first.
 * Later tests go on from recording to putting back, emptying, pruning, filtering and backup, where
 * the history must survive or shrink by an exact number of rows.
 */
#include "clinic/store/clinicdatabase.h"
#include "clinic/store/clinicschema.h"
#include "clinic/store/maintenance.h"
#include "platform/db/database.h"
#include "platform/db/history.h"
#include "platform/testing/sqltest.h"
#include "platform/testing/testdatabase.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using platform::Database;
using platform::HistoryEntry;

// The change history the clinic's store keeps by itself, on either engine.
class TestChangeHistory : public QObject {
    Q_OBJECT

private:
    // One directory serves the whole run, because QTest uses a single object for all the test
    // functions; files left here by one test are still there for the next.
    QTemporaryDir m_dir;
    Database m_db;
    std::unique_ptr<platform::testing::FreshDatabase> m_fresh;
    // Dates the seeded register only. History rows are stamped with the real clock, so tests about
    // time use the current date instead.
    const QDate m_today{2024, 3, 5};

    // Reads one patient's entries over all the tables clinic::historyTables names. A read error
    // marks the test as failed, but the list is still returned and the caller goes on, so callers
    // that use first() depend on the list not being empty.
    QList<HistoryEntry> historyOf(qint64 patient, const platform::HistoryFilter &filter = {})
    {
        QStringList tables;
        for (const platform::TrackedTable &t : clinic::historyTables())
            tables << t.table;
        platform::DbError e;
        const QList<HistoryEntry> out = platform::readHistory(m_db, tables, patient, filter, &e);
        // QVERIFY2 expands to a bare return on failure, which would not compile in a function that
        // returns a list; the lambda gives it a void body to return from.
        [&] { QVERIFY2(!e, qPrintable(e.message)); }();
        return out;
    }
    // Counts every row for all patients, the seed's included, so tests compare it with a count
    // taken earlier and not with a fixed number.
    int historyRows() { return m_db.scalar(u"SELECT count(*) FROM \"_history\""_s).toInt(); }

private slots:
    void init()
    {
        m_db.close();
        m_fresh = std::make_unique<platform::testing::FreshDatabase>(m_dir.path());
        QVERIFY_FRESH(*m_fresh);
        // Clears away a file of an earlier test so that opening starts from nothing. The result is
        // ignored: there may be no file, and on a server the location does not name one.
        QFile::remove(m_fresh->location());
        QVERIFY(clinic::openClinicDatabase(m_db, m_fresh->location()));
        QVERIFY(clinic::ensureRegisterSeeded(m_db, m_today));
    }
    void cleanup()
    {
        // The connection is closed before m_fresh goes, so that the database is not released while
        // m_db still has it open.
        m_db.close();
        m_fresh.reset();
    }

    // The seed rows are the program's; a user's change is one row with old
    // value, new value, time and who.
    void aChangeLeavesOneRow()
    {
        const QList<HistoryEntry> seeded = historyOf(1);
        QVERIFY(!seeded.isEmpty());
        for (const HistoryEntry &h : seeded) {
            QVERIFY(h.programMade);
            QCOMPARE(h.action, u'I');
        }
        const int before = historyRows();
        // Stored times have whole seconds. A change made at 10:00:00.900 reads back as 10:00:00,
        // which would lie before a start taken at 10:00:00.850, so a second of slack is given here
        // and another at the upper end.
        const QDateTime start = QDateTime::currentDateTime().addSecs(-1);
        QVERIFY_EXEC(m_db, u"UPDATE \"tab_person\" SET \"tel\" = ? WHERE \"id\" = 1"_s, {u"0933 111"_s});
        QCOMPARE(historyRows(), before + 1);
        // Two columns change in one statement, and each gives its own row: the count goes from
        // before + 1 to before + 3.
        QVERIFY_EXEC(m_db, u"UPDATE \"tab_person\" SET \"tel\" = ?, \"names\" = ? WHERE \"id\" = 1"_s,
                     {u"0933 222"_s, u"سالم"_s});
        QCOMPARE(historyRows(), before + 3);

        platform::HistoryFilter telephone;
        telephone.table = u"tab_person"_s;
        telephone.column = u"tel"_s;
        const QList<HistoryEntry> changes = historyOf(1, telephone);
        // Only the two updates are found, because the seeded patient has no telephone and its
        // insert left no entry for that column.
        QCOMPARE(changes.size(), 2);
        // Newest first, so this is the step from 0933 111 to 0933 222 and not the first update,
        // whose old value was null.
        const HistoryEntry &tel = changes.first();
        QCOMPARE(tel.table, u"tab_person"_s);
        QCOMPARE(tel.column, u"tel"_s);
        QCOMPARE(tel.oldValue.toString(), u"0933 111"_s);
        QCOMPARE(tel.newValue.toString(), u"0933 222"_s);
        QCOMPARE(tel.action, u'U');
        QVERIFY(!tel.programMade);
        const QDateTime at = QDateTime::fromString(tel.changedAt, u"yyyy-MM-dd HH:mm:ss"_s);
        QVERIFY2(at.isValid(), qPrintable(tel.changedAt));
        QVERIFY(at >= start && at <= QDateTime::currentDateTime().addSecs(1));
        QVERIFY(!tel.changedBy.isEmpty());
        // On a server only a name of some kind is required; with a file the name must be the one
        // historyUser gives in this process.
        if (!platform::testing::onServer())
            QCOMPARE(tel.changedBy, platform::historyUser());
        QCOMPARE(tel.workstation, platform::historyWorkstation());
    }

    // An unchanged value, or one stored again as it was, is no change;
    // letter case is, whatever the column compares by.
    void onlyRealChangesCount()
    {
        QVERIFY_EXEC(m_db, u"UPDATE \"tab_person\" SET \"names\" = 'ahmad' WHERE \"id\" = 1"_s);
        const int before = historyRows();
        // Covers both kinds of non-change at once: 'ahmad' over 'ahmad', and NULL over a telephone
        // that is already NULL. A plain SQL comparison of NULL with NULL yields neither true nor
        // false, so the second case needs its own check.
        QVERIFY_EXEC(m_db, u"UPDATE \"tab_person\" SET \"names\" = 'ahmad', \"tel\" = NULL WHERE \"id\" = 1"_s);
        QCOMPARE(historyRows(), before);
        QVERIFY_EXEC(m_db, u"UPDATE \"tab_person\" SET \"names\" = 'Ahmad' WHERE \"id\" = 1"_s);
        QCOMPARE(historyRows(), before + 1);
    }

    // Every table of a patient's data reaches the patient's history.
    void everyTableBelongsToItsPatient_data()
    {
        // Each row holds a statement that touches one table, and the table and column under which
        // patient 1 must then have exactly one entry. The updates rely on seeded rows with key 1;
        // without them nothing would change and nothing would be recorded.
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::newRow("visit") << u"UPDATE \"tab_visit\" SET \"4\" = 'cough' WHERE \"idkey\" = 1"_s << u"tab_visit"_s
                               << u"4"_s;
        QTest::newRow("examination") << u"UPDATE \"tab_visit1\" SET \"87\" = 'flu' WHERE \"id_m\" = 1"_s
                                     << u"tab_visit1"_s << u"87"_s;
        QTest::newRow("prescription") << u"INSERT INTO \"Tab_Medicine_Per\" (\"id_m\", \"N_D\") VALUES (1, 'aspirin')"_s
                                      << u"Tab_Medicine_Per"_s << u"N_D"_s;
        QTest::newRow("lab") << u"INSERT INTO \"tab_P_T\" (\"id\", \"Test\") VALUES (1, 'CBC')"_s << u"tab_P_T"_s
                             << u"Test"_s;
        QTest::newRow("surgery") << u"INSERT INTO \"Tab_Report\" (\"id_Person\", \"اسم_المشفى\") VALUES (1, 'الأمل')"_s
                                 << u"Tab_Report"_s << u"اسم_المشفى"_s;
        // The ledger and appointment rows carry no patient number, only a name, and must find
        // their patient through it.
        QTest::newRow("ledger") << u"INSERT INTO \"Tab_Calc\" (\"names\", \"bean\") VALUES ('سالم', 'x')"_s
                                << u"Tab_Calc"_s << u"bean"_s;
        QTest::newRow("appointment")
            << u"INSERT INTO \"tab_date\" (\"names\", \"dat\", \"tim1\") VALUES ('سالم', '2024-03-05', '10:00:00')"_s
            << u"tab_date"_s << u"dat"_s;
    }
    void everyTableBelongsToItsPatient()
    {
        QFETCH(QString, sql);
        QFETCH(QString, table);
        QFETCH(QString, column);
        // Gives patient 1 the name used by the ledger and appointment rows. It comes before the
        // statement under test, so the name already belongs to a patient when those rows are
        // written.
        QVERIFY_EXEC(m_db, u"UPDATE \"tab_person\" SET \"names\" = 'سالم' WHERE \"id\" = 1"_s);
        QVERIFY_EXEC(m_db, sql);
        platform::HistoryFilter only;
        only.table = table;
        only.column = column;
        const QList<HistoryEntry> found = historyOf(1, only);
        QCOMPARE(found.size(), 1);
        QVERIFY(!found.first().programMade);
    }

    // The login password's table and the store's own keys are never recorded.
    void passwordsAreNotRecorded()
    {
        const int before = historyRows();
        // The insert has to come first: the update then has a row to change, and its old value
        // would be the hash text if the table were recorded.
        QVERIFY_EXEC(m_db, u"INSERT INTO \"usysbas\" (\"bas\") VALUES ('$argon2id$secret')"_s);
        QVERIFY_EXEC(m_db, u"UPDATE \"usysbas\" SET \"bas\" = 'other'"_s);
        QCOMPARE(historyRows(), before);
        // An equal row count alone would not show a value stored under another table's name, so
        // the text is searched for in the whole history, old and new values alike.
        QCOMPARE(m_db.scalar(u"SELECT count(*) FROM \"_history\" WHERE \"new_value\" LIKE '%argon%' "
                             "OR \"old_value\" LIKE '%argon%'"_s)
                     .toInt(),
                 0);
    }

    // Putting back writes the old value into the row, and is a change too.
    void putBackRestoresAndIsRecorded()
    {
        QVERIFY_EXEC(m_db, u"UPDATE \"tab_visit1\" SET \"87\" = 'first' WHERE \"id_m\" = 1"_s);
        QVERIFY_EXEC(m_db, u"UPDATE \"tab_visit1\" SET \"87\" = 'typed over' WHERE \"id_m\" = 1"_s);
        // The newest entry says 'first' became 'typed over'. Putting it back writes its old value,
        // 'first', and leaves a further entry with the two values the other way round, marked as
        // the user's.
        const QList<HistoryEntry> changes = historyOf(1);
        QCOMPARE(changes.first().newValue.toString(), u"typed over"_s);
        platform::DbError e;
        QVERIFY2(platform::putBack(m_db, changes.first(), clinic::historyTables(), &e), qPrintable(e.message));
        QCOMPARE(m_db.scalar(u"SELECT \"87\" FROM \"tab_visit1\" WHERE \"id_m\" = 1"_s).toString(), u"first"_s);
        const QList<HistoryEntry> after = historyOf(1);
        QCOMPARE(after.size(), changes.size() + 1);
        QCOMPARE(after.first().oldValue.toString(), u"typed over"_s);
        QCOMPARE(after.first().newValue.toString(), u"first"_s);
        QVERIFY(!after.first().programMade);
    }

    // A number goes back as a number.
    void putBackKeepsTheColumnsKind()
    {
        QVERIFY_EXEC(m_db, u"INSERT INTO \"Tab_Calc\" (\"names\", \"Mk\") VALUES ('x', 50000)"_s);
        QVERIFY_EXEC(m_db, u"UPDATE \"Tab_Calc\" SET \"Mk\" = 70000"_s);
        // The insert is left out by asking for action 'U'. The single result also confirms that
        // the update without a WHERE met just one ledger row.
        const platform::RowSet rows = m_db.query(u"SELECT \"_rid\" FROM \"_history\" WHERE \"table_name\" = "
                                                 "'Tab_Calc' AND \"action\" = 'U'"_s);
        QCOMPARE(rows.count(), 1);
        // Built by hand, since the ledger name 'x' is given to no patient here and historyOf(1)
        // could not be used to find the entry. Table, column, row key and old value are what gets
        // filled in.
        HistoryEntry entry;
        entry.table = u"Tab_Calc"_s;
        entry.column = u"Mk"_s;
        // Two different _rid columns are in play: this one identifies the ledger row to write to,
        // while the one queried above identifies the history row that holds the old value.
        entry.rowKey = m_db.scalar(u"SELECT \"_rid\" FROM \"Tab_Calc\""_s).toLongLong();
        entry.oldValue
            = m_db.scalar(u"SELECT \"old_value\" FROM \"_history\" WHERE \"_rid\" = ?"_s, {rows.row(0).at(0)});
        QVERIFY(platform::putBack(m_db, entry, clinic::historyTables()));
        // The 50000 from the history replaces 70000, so adding one in SQL must give 50001.
        QCOMPARE(m_db.scalar(u"SELECT \"Mk\" + 1 FROM \"Tab_Calc\""_s).toLongLong(), 50001);
    }

    // Names the history did not record are refused, whatever a row says.
    void putBackWritesOnlyRecordedColumns()
    {
        HistoryEntry entry;
        // The table and column exist in the database, but usysbas is not among the tracked tables
        // handed to putBack, and that alone must be enough to refuse.
        entry.table = u"usysbas"_s;
        entry.column = u"bas"_s;
        entry.rowKey = 1;
        entry.oldValue = u"x"_s;
        platform::DbError e;
        QVERIFY(!platform::putBack(m_db, entry, clinic::historyTables(), &e));
        entry.table = u"tab_person"_s;
        // Placed between double quotes unchecked, this text would close the column name early and
        // turn one assignment into two, to names and to tel. The name has to match a recorded
        // column as a whole.
        entry.column = u"names\" = 'x', \"tel"_s;
        QVERIFY(!platform::putBack(m_db, entry, clinic::historyTables(), &e));
    }

    // Emptying the patients is the program's purge: the values lost are in
    // the history, marked so; the history itself goes only when chosen.
    void emptyingIsMarkedAndTheHistoryStays()
    {
        QVERIFY_EXEC(m_db, u"UPDATE \"tab_person\" SET \"tel\" = '1' WHERE \"id\" = 1"_s);
        QVERIFY(clinic::maintenance::EmptyTables(m_db, {clinic::maintenance::EmptyGroup::Patients}, m_today));
        // Each deletion entry must have program_made set. The count of unmarked ones is checked as
        // well, since a few marked rows would not show that all are.
        const int deleted = m_db.scalar(u"SELECT count(*) FROM \"_history\" WHERE \"action\" = 'D' "
                                        "AND \"program_made\" = 1"_s)
                                .toInt();
        QVERIFY(deleted > 0);
        QCOMPARE(
            m_db.scalar(u"SELECT count(*) FROM \"_history\" WHERE \"action\" = 'D' AND \"program_made\" = 0"_s).toInt(),
            0);
        QCOMPARE(
            m_db.scalar(
                    u"SELECT count(*) FROM \"_history\" WHERE \"old_value\" = '1' AND \"column_name\" = 'tel' AND \"action\" = 'D'"_s)
                .toInt(),
            1);
        // What the user writes afterwards is the user's again.
        QVERIFY_EXEC(m_db, u"UPDATE \"tab_person\" SET \"tel\" = '2' WHERE \"id\" = 1"_s);
        QCOMPARE(historyOf(1).first().programMade, false);

        QVERIFY(clinic::maintenance::EmptyTables(m_db, {clinic::maintenance::EmptyGroup::ChangeHistory}, m_today));
        // Zero also means that clearing the history leaves no entry about itself.
        QCOMPARE(historyRows(), 0);
    }

    // A setting of N years removes what is older, and only that.
    void pruneKeepsTheYearsAsked()
    {
        // Ages the seed's entries, so that the telephone change below is the only recent one.
        QVERIFY_EXEC(m_db, u"UPDATE \"_history\" SET \"changed_at\" = '2015-01-01 10:00:00'"_s);
        QVERIFY_EXEC(m_db, u"UPDATE \"tab_person\" SET \"tel\" = '3' WHERE \"id\" = 1"_s);
        const int all = historyRows();
        // Zero years means keep everything. A failed call reads as -1 through value_or, so it
        // cannot pass for nothing removed.
        QCOMPARE(platform::pruneHistory(m_db, 0, QDate::currentDate()).value_or(-1), 0);
        QCOMPARE(historyRows(), all);
        // Everything but the new telephone change is from 2015 and goes: all - 1 rows removed, one
        // left.
        QCOMPARE(platform::pruneHistory(m_db, 5, QDate::currentDate()).value_or(-1), all - 1);
        QCOMPARE(historyRows(), 1);
    }

    // The window's filters: dates and one field.
    void filtersNarrowTheList()
    {
        QVERIFY_EXEC(m_db, u"UPDATE \"tab_person\" SET \"tel\" = '1', \"age\" = '30' WHERE \"id\" = 1"_s);
        QVERIFY_EXEC(m_db,
                     u"UPDATE \"_history\" SET \"changed_at\" = '2020-06-01 09:00:00' WHERE \"column_name\" = "
                     "'age'"_s);
        platform::HistoryFilter f;
        // The same day at both ends must still find the entry of 09:00 that day, so the upper date
        // includes its whole day. The telephone change and the seed's entries carry today's date
        // and fall outside.
        f.from = {2020, 6, 1};
        f.to = {2020, 6, 1};
        QCOMPARE(historyOf(1, f).size(), 1);
        QCOMPARE(historyOf(1, f).first().column, u"age"_s);
        f = {};
        f.table = u"tab_person"_s;
        f.column = u"tel"_s;
        QCOMPARE(historyOf(1, f).size(), 1);
        // With no lower date the range is open at the start. The telephone change was made today,
        // after the end of 2020, so nothing is left.
        f.to = {2020, 12, 31};
        QCOMPARE(historyOf(1, f).size(), 0);
    }

    // A backup taken after changes, restored, still holds them; the copy
    // itself adds nothing to the history.
    void aBackupKeepsTheHistory()
    {
        QVERIFY_EXEC(m_db, u"UPDATE \"tab_person\" SET \"tel\" = 'backed up' WHERE \"id\" = 1"_s);
        const int rows = historyRows();
        const QString backup = m_dir.filePath(u"backup.mdb"_s);
        QFile::remove(backup);
        platform::DbError e;
        // A server is backed up and loaded through the open connection. With a file, m_db is
        // closed around both the backup and the restore, and opened again to see the replaced
        // content.
        if (platform::testing::onServer()) {
            QVERIFY2(clinic::maintenance::BackupServer(m_db, backup, &e), qPrintable(e.message));
            QVERIFY_EXEC(m_db, u"UPDATE \"tab_person\" SET \"tel\" = 'after' WHERE \"id\" = 1"_s);
            const clinic::maintenance::RestoreResult back = clinic::maintenance::LoadClinicFile(backup, m_db);
            QVERIFY2(back.ok, qPrintable(back.error.message));
        } else {
            m_db.close();
            QVERIFY2(clinic::maintenance::BackupDatabase(m_fresh->location(), backup, &e), qPrintable(e.message));
            QVERIFY(clinic::openClinicDatabase(m_db, m_fresh->location()));
            QVERIFY_EXEC(m_db, u"UPDATE \"tab_person\" SET \"tel\" = 'after' WHERE \"id\" = 1"_s);
            m_db.close();
            const clinic::maintenance::RestoreResult back
                = clinic::maintenance::RestoreDatabase(backup, m_fresh->location());
            QVERIFY2(back.ok, qPrintable(back.error.message));
            QVERIFY(clinic::openClinicDatabase(m_db, m_fresh->location()));
        }
        // The 'after' change was made once the backup existed, so it must vanish along with its
        // entry. One row too many would mean that it survived or that the restore recorded its own
        // writing.
        QCOMPARE(historyRows(), rows);
        QCOMPARE(historyOf(1).first().newValue.toString(), u"backed up"_s);
    }
};

// The class is declared in a .cpp file, so the moc output has to be included below it for Q_OBJECT
// to link.
QTEST_GUILESS_MAIN(TestChangeHistory)
#include "tst_changehistory.moc"
