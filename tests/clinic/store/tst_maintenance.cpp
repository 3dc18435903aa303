/*
 * Runs backup, restore, leftover removal and table emptying on real files, with a new temporary
 * folder for each test. init() makes a program folder with an open, seeded register and an empty
 * backups folder; cleanup() closes the register before the folder goes. A typical test adds
 * patients through the shared connection m_db, makes a backup, changes the register, closes it,
 * restores and counts again. Failure tests compare file digests and folder listings to show that
 * the register or an earlier backup is unchanged and that no working file remains.
 */
#include "clinic/store/clinicdatabase.h"
#include "clinic/store/legacyclinic.h"
#include "clinic/store/maintenance.h"
#include "platform/db/database.h"
#include "platform/testing/filecontents.h"
#include "platform/testing/fakelegacysource.h"
#include "platform/testing/smalldisk.h"
#include "platform/testing/sqltest.h"
#include "platform/testing/fixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>

using namespace Qt::StringLiterals;
using platform::testing::fileDigest;
using namespace clinic::maintenance;
using platform::Database;

// Backups, restores and emptying on real files in a temporary folder.
class TestMaintenance : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    Database m_db;
    // Fixed, so that the date of a seeded visit can be compared with a constant text.
    const QDate m_today{2026, 12, 21};

    QString dbPath() const { return clinic::databasePath(m_dir->filePath(u"program"_s)); }
    QString path(const QString &name) const { return m_dir->filePath(name); }
    // Lists hidden files too, because the working copies of backups and restores begin with a dot.
    // Sorting by name lets a listing be compared with a fixed list.
    static QStringList filesIn(const QString &folder)
    {
        return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
    // Goes through clinic::addPatient(), which also makes the visit the counts rely on, then puts
    // the id behind the name: after the seeded patient 1 come ids 2, 3 and so on. A failed check
    // in here ends only this helper; the calling test runs on, though it is marked as failed.
    void addPatients(int n, const QString &name = u"مريض"_s)
    {
        for (int i = 0; i < n; ++i) {
            const auto id = clinic::addPatient(m_db, m_today);
            QVERIFY(id);
            QVERIFY_EXEC(m_db, u"UPDATE tab_person SET names = ? WHERE id = ?"_s,
                         QVariantList{QString(name + QString::number(*id)), *id});
        }
    }
    int count(Database &db, const QString &sql) { return db.scalar(sql).toInt(); }
    static void writeFile(const QString &file, const QByteArray &bytes)
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(QDir(m_dir->path()).mkpath(u"program"_s));
        QVERIFY(QDir(m_dir->path()).mkpath(u"backups"_s));
        // The file does not exist yet, so opening creates it. SeedRegister() then adds patient 1
        // with a visit, which is why the counts below are one higher than the number of patients
        // added.
        QVERIFY(clinic::openClinicDatabase(m_db, dbPath()));
        QVERIFY(clinic::SeedRegister(m_db, m_today));
    }
    void cleanup()
    {
        // The register's journal files lie in the same folder, so the connection ends before the
        // folder is deleted.
        m_db.close();
        m_dir.reset();
    }

    void targetNameAlwaysGetsDat_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("target");
        QTest::newRow("no extension") << u"/x/نسخة"_s << u"/x/نسخة.dat"_s;
        // The ending is added without looking whether it is there already. Tests that hand a
        // target straight to BackupDatabase() bypass this step.
        QTest::newRow("already .dat") << u"/x/copy.dat"_s << u"/x/copy.dat.dat"_s;
    }
    void targetNameAlwaysGetsDat()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, target);
        QCOMPARE(backupTargetName(chosen), target);
    }

    // The backup is a whole database; a second one of the same name
    // replaces the first; nothing else is left in the folder.
    void backupIsCompleteAndReplacesOnlyWhenWhole()
    {
        addPatients(3);
        const QString target = path(u"backups/copy.dat"_s);
        platform::DbError e;
        // The register stays open during the backup. Its latest changes may still be only in the
        // write-ahead journal, and the copy has to include them.
        QVERIFY2(BackupDatabase(dbPath(), target, &e), qPrintable(e.message));
        QVERIFY(checkClinicFile(target));
        addPatients(2);
        QVERIFY2(BackupDatabase(dbPath(), target, &e), qPrintable(e.message));
        Database copy;
        QVERIFY(copy.open(target));
        // One seeded patient plus 3 plus 2 gives 6, and each came with one visit.
        QCOMPARE(count(copy, u"SELECT count(*) FROM tab_person"_s), 6);
        QCOMPARE(count(copy, u"SELECT count(*) FROM tab_visit"_s), 6);
        QCOMPARE(filesIn(path(u"backups"_s)), QStringList{u"copy.dat"_s});
    }

    void backupFailuresLeaveNothingBehind_data()
    {
        QTest::addColumn<QString>("where");
        QTest::newRow("folder missing") << u"missing/deeper/copy.dat"_s;
        QTest::newRow("folder is a file") << u"afile/copy.dat"_s;
    }
    void backupFailuresLeaveNothingBehind()
    {
        QFETCH(QString, where);
        // An ordinary file stands where the second data row wants a folder, so no folder can be
        // made there.
        writeFile(path(u"afile"_s), "x");
        const QByteArray before = fileDigest(dbPath());
        platform::DbError e;
        QVERIFY(!BackupDatabase(dbPath(), path(where), &e));
        QVERIFY(!e.message.isEmpty());
        // The listing skips folders, so program and backups do not appear; a part file written
        // beside afile would.
        QCOMPARE(filesIn(m_dir->path()), QStringList{u"afile"_s});
        QCOMPARE(fileDigest(dbPath()), before);
    }

    // A file system that fills up half way through: the earlier backup of
    // the same name stays whole and no part file is left.
    void fullDiskKeepsTheEarlierBackup()
    {
        const QString target = path(u"backups/copy.dat"_s);
        QVERIFY(BackupDatabase(dbPath(), target));
        const QByteArray earlier = fileDigest(target);
        addPatients(1);
        // Each letter takes two bytes in UTF-8, so a row is about 400,000 bytes and twenty make
        // some 8 MB, far more than the earlier backup.
        const QString big(200000, u'ب');
        for (int i = 0; i < 20; ++i)
            QVERIFY_EXEC(m_db, u"INSERT INTO tab_Public (num_m, list) VALUES (1, ?)"_s,
                         QVariantList{QString(big + QString::number(i))});
        // Half the register's size lets the copy begin and stops it on the way.
        const qint64 limit = QFileInfo(dbPath()).size() / 2;
        // A write past the limit raises SIGXFSZ, which ends the process by default. With the
        // signal ignored, the write fails with an error that the backup can report.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit old{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
        rlimit small = old;
        // Only the soft limit is lowered. Without special rights a process cannot raise its hard
        // limit again, so the old value could not be put back.
        small.rlim_cur = rlim_t(limit);
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        platform::DbError e;
        const bool ok = BackupDatabase(dbPath(), target, &e);
        // Put back before any check, because a failing QVERIFY returns at once and would leave the
        // limit in force for the tests that follow.
        setrlimit(RLIMIT_FSIZE, &old);
        QVERIFY(!ok);
        QVERIFY(!e.message.isEmpty());
        QCOMPARE(fileDigest(target), earlier);
        QCOMPARE(filesIn(path(u"backups"_s)), QStringList{u"copy.dat"_s});
    }

    void restoreBringsBackEveryPatient()
    {
        addPatients(4, u"أحمد"_s);
        const QString backup = path(u"backups/copy.dat"_s);
        QVERIFY(BackupDatabase(dbPath(), backup));
        QVERIFY_EXEC(m_db, u"DELETE FROM tab_person WHERE id > 1"_s);
        m_db.close();
        const RestoreResult r = RestoreDatabase(backup, dbPath());
        QVERIFY2(r.ok, qPrintable(r.error.message));
        QVERIFY(!r.convertedFromJet);
        QVERIFY(clinic::openClinicDatabase(m_db, dbPath()));
        QCOMPARE(count(m_db, u"SELECT count(*) FROM tab_person"_s), 5);
        // Patient 1 was seeded, so the four added ones are 2 to 5, each with the id behind the
        // name.
        QCOMPARE(m_db.scalar(u"SELECT names FROM tab_person WHERE id = 5"_s).toString(), u"أحمد5"_s);
        // Once closed, the register's own journal goes too.
        m_db.close();
        QCOMPARE(filesIn(path(u"program"_s)), QStringList{u"Kalvaro.mdb"_s});
    }

    // The register writes through the write-ahead journal. A program that
    // ended without closing leaves its journal beside the file: a restore
    // reads none of it into the restored file.
    void restoreLeavesNoJournalOfTheReplacedFile()
    {
        // Without write-ahead logging there would be no journal to leave behind, so the mode is
        // checked first.
        QCOMPARE(m_db.journalMode(), u"wal"_s);
        addPatients(4, u"أحمد"_s);
        const QString backup = path(u"backups/copy.dat"_s);
        QVERIFY(BackupDatabase(dbPath(), backup));
        QVERIFY_EXEC(m_db, u"DELETE FROM tab_person WHERE id > 1"_s);
        addPatients(30, u"سامر"_s);
        // SQLite keeps this journal under the database's name with -wal added, and looks for it by
        // that name when the database is opened.
        const QString journal = dbPath() + u"-wal"_s;
        QVERIFY(QFileInfo(journal).size() > 0);
        // The last connection to close writes the journal into the database and deletes it. The
        // copy is therefore taken while the register is open and put back after closing, which
        // gives the state a killed program leaves.
        const QString left = path(u"left-behind"_s);
        QVERIFY(QFile::copy(journal, left));
        m_db.close();
        QVERIFY(!QFile::exists(journal));
        QVERIFY(QFile::copy(left, journal));
        const RestoreResult r = RestoreDatabase(backup, dbPath());
        QVERIFY2(r.ok, qPrintable(r.error.message));
        QVERIFY(clinic::openClinicDatabase(m_db, dbPath()));
        QVERIFY(m_db.checkIntegrity());
        // The backup holds 1 + 4 patients. Read into the restored file, the old journal would
        // bring the deletion and the thirty later patients, hence the second count.
        QCOMPARE(count(m_db, u"SELECT count(*) FROM tab_person"_s), 5);
        QCOMPARE(count(m_db, u"SELECT count(*) FROM tab_person WHERE names LIKE 'سامر%'"_s), 0);
    }

    // Another connection still open on the register would empty its journal
    // by name when it closes, into the restored file: the restore waits.
    void restoreRefusesARegisterStillOpen()
    {
        addPatients(2);
        const QString backup = path(u"backups/copy.dat"_s);
        QVERIFY(BackupDatabase(dbPath(), backup));
        addPatients(3);
        Database reader;
        QVERIFY(reader.open(dbPath()));
        // BEGIN alone takes no lock. The first read after it does, and the open transaction then
        // holds that read lock until the reader closes.
        QVERIFY_EXEC(reader, u"BEGIN"_s);
        QCOMPARE(count(reader, u"SELECT count(*) FROM tab_person"_s), 6);
        const RestoreResult r = RestoreDatabase(backup, dbPath());
        QVERIFY(!r.ok);
        QCOMPARE(r.error.kind, platform::DbError::Kind::Busy);
        // The refused restore changed nothing: 1 + 2 + 3 patients are still there. The backup was
        // made before the last three, so the restore that succeeds below gives 3.
        QCOMPARE(count(m_db, u"SELECT count(*) FROM tab_person"_s), 6);
        reader.close();
        m_db.close();
        QVERIFY(RestoreDatabase(backup, dbPath()).ok);
        QVERIFY(clinic::openClinicDatabase(m_db, dbPath()));
        QCOMPARE(count(m_db, u"SELECT count(*) FROM tab_person"_s), 3);
    }

    void restoreRefusesWhatIsNoClinicFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("picture") << u"picture"_s;
        QTest::newRow("empty") << u"empty"_s;
        QTest::newRow("truncated") << u"truncated"_s;
        QTest::newRow("encrypted") << u"encrypted"_s;
        QTest::newRow("another program's database") << u"foreign"_s;
        QTest::newRow("another program's Jet file") << u"jet"_s;
        QTest::newRow("newer program's backup") << u"newer"_s;
    }
    void restoreRefusesWhatIsNoClinicFile()
    {
        QFETCH(QString, kind);
        addPatients(200);
        const QString source = path(u"backups/bad.dat"_s);
        if (kind == u"picture"_s) {
            writeFile(source, QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(4000, 'p'));
        } else if (kind == u"empty"_s) {
            writeFile(source, {});
        } else if (kind == u"truncated"_s) {
            QVERIFY(BackupDatabase(dbPath(), path(u"backups/whole.dat"_s)));
            QFile whole(path(u"backups/whole.dat"_s));
            QVERIFY(whole.open(QIODevice::ReadOnly));
            // The first third still carries SQLite's file header, so a look at the start alone
            // would accept this file.
            writeFile(source, whole.read(whole.size() / 3));
        } else if (kind == u"encrypted"_s) {
            // Bytes with no known header, the same on every run: the first two are 13 % 251 = 13
            // and 7932 % 251 = 151.
            QByteArray noise(8192, '\0');
            for (int i = 0; i < noise.size(); ++i)
                noise[i] = char((i * 7919 + 13) % 251);
            writeFile(source, noise);
        } else if (kind == u"foreign"_s) {
            Database other;
            // A readable SQLite database, but with none of the clinic's tables: being able to open
            // the file is not enough.
            QVERIFY(other.open(source, Database::Options::creating()));
            QVERIFY_EXEC(other, u"CREATE TABLE invoices (n INTEGER)"_s);
        } else if (kind == u"newer"_s) {
            // A real backup in all but its version number, which is set above the program's own
            // schema version.
            QVERIFY(BackupDatabase(dbPath(), source));
            Database newer;
            QVERIFY(newer.open(source));
            QVERIFY_EXEC(newer, u"PRAGMA user_version = 999"_s);
        } else {
            const QString nwind = platform::testing::fixturePath(u"jet/nwind.mdb"_s);
            REQUIRE_FIXTURE(nwind);
            QVERIFY(QFile::copy(nwind, source));
        }
        // Closing writes the journal into the file, so the digest taken next covers the register's
        // final bytes.
        m_db.close();
        const QByteArray before = fileDigest(dbPath());
        const QByteArray sourceBefore = fileDigest(source);
        const RestoreResult r = RestoreDatabase(source, dbPath());
        QVERIFY(!r.ok);
        QVERIFY(!r.error.message.isEmpty());
        QCOMPARE(fileDigest(dbPath()), before);
        // Checking must not write to the source either; it is the user's backup and has to stay
        // usable elsewhere.
        QCOMPARE(fileDigest(source), sourceBefore);
        QCOMPARE(filesIn(path(u"program"_s)), QStringList{u"Kalvaro.mdb"_s});
    }

    // A backup of the old program is a Jet file: converted beside the
    // database, checked, and only then in place.
    void jetBackupIsConvertedBeforeItTakesThePlace()
    {
        const QString source = path(u"backups/old.dat"_s);
        // Only the beginning resembles a Jet file: the format's name from byte 4 on, with zeros
        // around it. That is enough to send the restore down the conversion path, as the converter
        // below takes no tables from the content.
        writeFile(source, QByteArray(4, '\0') + QByteArray("Standard Jet DB") + QByteArray(2000, '\0'));
        // Used by the restore in place of the real converter. It leaves a copy of the original at
        // file + ".jet", names it in keptOriginal, and then imports two patients into file itself.
        // The import's outcome is passed on in ok and error, so a failure there reaches the
        // restore.
        JetConverter convert = [](const QString &file, const platform::LegacyImportOptions &options) {
            platform::FakeLegacySource old;
            old.addTable(u"TAB_PERSON"_s,
                         {platform::legacyColumn(u"ID"_s, platform::ColumnType::Integer),
                          platform::legacyColumn(u"Names"_s, platform::ColumnType::Text)});
            old.addRow(u"TAB_PERSON"_s, {qlonglong(3), u"أحمد"_s});
            old.addRow(u"TAB_PERSON"_s, {qlonglong(9), u"O'Brien"_s});
            platform::JetConversionResult r;
            r.wasJet = true;
            r.keptOriginal = file + u".jet"_s;
            QFile::copy(file, r.keptOriginal);
            r.import = platform::importLegacy(old, file, options);
            r.ok = r.import.ok;
            r.error = r.import.error;
            return r;
        };
        m_db.close();
        QStringList tables;
        const RestoreResult r = RestoreDatabase(
            source, dbPath(),
            [&](const QString &t, qint64, qint64) {
                // Repeated reports for one table are kept once, under the name the old source
                // gives it.
                if (!tables.contains(t))
                    tables << t;
            },
            convert);
        QVERIFY2(r.ok, qPrintable(r.error.message));
        QVERIFY(r.convertedFromJet);
        QCOMPARE(r.import.totalRows(), 2);
        QVERIFY(tables.contains(u"TAB_PERSON"_s));
        QVERIFY(clinic::openClinicDatabase(m_db, dbPath()));
        QCOMPARE(m_db.scalar(u"SELECT group_concat(names, '|') FROM tab_person ORDER BY id"_s).toString(),
                 u"أحمد|O'Brien"_s);
        m_db.close();
        // The kept .jet original must be gone as well, not just the working copy.
        QCOMPARE(filesIn(path(u"program"_s)), QStringList{u"Kalvaro.mdb"_s});
    }

    // Rows that hang on patients go, while Tab_Calc and tab_date keep theirs, even though those
    // rows carry patient names. Afterwards the register is as init() left it: one patient with one
    // visit on the given day.
    void emptyingPatientsSeedsAndKeepsAccountsAndAppointments()
    {
        addPatients(3);
        QVERIFY_EXEC(m_db, u"INSERT INTO tab_P_T (id, Test) VALUES (2, 'Hb')"_s);
        QVERIFY_EXEC(m_db, u"INSERT INTO Tab_Medicine_Per (id_m, N_D) VALUES (3, 'Amoxil')"_s);
        QVERIFY_EXEC(m_db, u"INSERT INTO Tab_Report (id_Person) VALUES (2)"_s);
        QVERIFY_EXEC(m_db, u"INSERT INTO Tab_Calc (names) VALUES ('مريض2')"_s);
        QVERIFY_EXEC(m_db, u"INSERT INTO tab_date (names) VALUES ('مريض3')"_s);
        QVERIFY(EmptyTables(m_db, {EmptyGroup::Patients}, m_today));
        QCOMPARE(count(m_db, u"SELECT count(*) FROM tab_person"_s), 1);
        // Here count() reads the id itself, not a number of rows: the one patient left has id 1,
        // so numbering has started again.
        QCOMPARE(count(m_db, u"SELECT id FROM tab_person"_s), 1);
        QCOMPARE(m_db.scalar(u"SELECT date_visit FROM tab_visit WHERE id_person = 1"_s).toString(), u"2026-12-21"_s);
        QCOMPARE(count(m_db, u"SELECT count(*) FROM tab_visit"_s), 1);
        QCOMPARE(count(m_db, u"SELECT count(*) FROM tab_visit1"_s), 1);
        for (const QString &t : {u"tab_P_T"_s, u"Tab_Medicine_Per"_s, u"Tab_Report"_s, u"Tab_Print_Per"_s})
            QCOMPARE(count(m_db, u"SELECT count(*) FROM "_s + t), 0);
        QCOMPARE(count(m_db, u"SELECT count(*) FROM Tab_Calc"_s), 1);
        QCOMPARE(count(m_db, u"SELECT count(*) FROM tab_date"_s), 1);
        // Twice: seeded again, still one patient.
        QVERIFY(EmptyTables(m_db, {EmptyGroup::Patients}, m_today));
        QCOMPARE(count(m_db, u"SELECT count(*) FROM tab_person"_s), 1);
    }

    // Each row gives a group and the list numbers that must remain. The numbers sit on both sides
    // of the borders, such as 4 and 5 or 10 and 11. The upper groups overlap: ComplaintLists takes
    // 11 and above, and with it everything ResultLists, RangeLists and UnitLists would take, while
    // UnitLists removes only 20 and 25.
    void emptyingListRanges_data()
    {
        QTest::addColumn<int>("group");
        QTest::addColumn<QString>("left");
        // -1 stands for no group at all; EmptyTables() must then succeed and remove nothing.
        QTest::newRow("nothing") << -1 << u"1,4,5,10,11,12,13,16,18,19,20,25"_s;
        QTest::newRow("history 1-4") << int(EmptyGroup::HistoryLists) << u"5,10,11,12,13,16,18,19,20,25"_s;
        QTest::newRow("investigations 5-10") << int(EmptyGroup::Investigations) << u"1,4,11,12,13,16,18,19,20,25"_s;
        QTest::newRow("complaints 11 up") << int(EmptyGroup::ComplaintLists) << u"1,4,5,10"_s;
        QTest::newRow("results 18 up") << int(EmptyGroup::ResultLists) << u"1,4,5,10,11,12,13,16"_s;
        QTest::newRow("ranges 19 up") << int(EmptyGroup::RangeLists) << u"1,4,5,10,11,12,13,16,18"_s;
        QTest::newRow("units 20 up") << int(EmptyGroup::UnitLists) << u"1,4,5,10,11,12,13,16,18,19"_s;
    }
    void emptyingListRanges()
    {
        QFETCH(int, group);
        QFETCH(QString, left);
        for (int list : {1, 4, 5, 10, 11, 12, 13, 16, 18, 19, 20, 25})
            QVERIFY_EXEC(m_db, u"INSERT INTO tab_Public (num_m, list) VALUES (?, 'x')"_s, QVariantList{list});
        QList<EmptyGroup> groups;
        if (group >= 0)
            groups << EmptyGroup(group);
        QVERIFY(EmptyTables(m_db, groups, m_today));
        // The inner query sorts first, because group_concat joins rows in the order it receives
        // them.
        QCOMPARE(m_db.scalar(u"SELECT group_concat(num_m, ',') FROM (SELECT num_m FROM tab_Public ORDER BY num_m)"_s)
                     .toString(),
                 left);
        QCOMPARE(count(m_db, u"SELECT count(*) FROM tab_person"_s), 1);
    }

    // One run is one transaction: a group that fails takes back the
    // groups emptied before it.
    void failureRollsBackEveryGroup()
    {
        addPatients(2);
        QVERIFY_EXEC(m_db, u"INSERT INTO tab_work (work) VALUES ('طبيب')"_s);
        // List 2 lies in the history range 1 to 4, so HistoryLists would remove this row.
        QVERIFY_EXEC(m_db, u"INSERT INTO tab_Public (num_m, list) VALUES (2, 'x')"_s);
        // Stops a delete from the catalogue with the text "kept", which must come back to the
        // caller in e.message.
        QVERIFY_EXEC(m_db,
                     u"CREATE TRIGGER refuse BEFORE DELETE ON tab_P_T_List BEGIN SELECT RAISE(ABORT, 'kept'); END"_s);
        // The trigger fires once for each deleted row. With an empty catalogue it would not fire,
        // and the run would succeed.
        QVERIFY_EXEC(m_db, u"INSERT INTO tab_P_T_List (Test) VALUES ('Hb')"_s);
        QList<int> steps;
        platform::DbError e;
        QVERIFY(!EmptyTables(
            m_db, {EmptyGroup::TestCatalog, EmptyGroup::Patients, EmptyGroup::Occupations, EmptyGroup::HistoryLists},
            m_today, [&](int done, int) { steps << done; }, &e));
        QVERIFY(e.message.contains(u"kept"_s));
        // Progress was reported, yet the counts below are as before the run: 1 + 2 patients and
        // one row in each of the other tables.
        QVERIFY(!steps.isEmpty());
        QCOMPARE(count(m_db, u"SELECT count(*) FROM tab_person"_s), 3);
        QCOMPARE(count(m_db, u"SELECT count(*) FROM tab_work"_s), 1);
        QCOMPARE(count(m_db, u"SELECT count(*) FROM tab_Public"_s), 1);
        QCOMPARE(count(m_db, u"SELECT count(*) FROM tab_P_T_List"_s), 1);
    }

    // What backups and restores killed half way left: hidden copies under
    // names only they make. Other files, also hidden ones, stay.
    void leftoversOfKilledRunsGo()
    {
        // The pattern is a dot, the name of the target file, eight hexadecimal digits and .restore
        // or .part, to which SQLite's -journal or -wal may be added.
        const QStringList ours{u"program/.Kalvaro.mdb.1a2b3c4d.restore"_s,
                               u"program/.Kalvaro.mdb.1a2b3c4d.restore-journal"_s,
                               u"backups/.copy.dat.dat.9f8e7d6c.part"_s, u"backups/.copy.dat.dat.9f8e7d6c.part-wal"_s};
        // Near misses: no eight digits, something after .restore, no pattern at all, no leading
        // dot, and .partly in place of .part.
        const QStringList others{u"program/.Kalvaro.mdb.short.restore"_s,
                                 u"program/.Kalvaro.mdb.1a2b3c4d.restore.keep"_s, u"program/.notes"_s,
                                 u"backups/copy.dat.dat"_s, u"backups/.copy.dat.dat.9f8e7d6c.partly"_s};
        for (const QString &name : ours + others)
            writeFile(path(name), "x");
        // While open, the register would add its own journal files to the listing.
        m_db.close();
        removeLeftovers(dbPath(), path(u"backups"_s));
        QCOMPARE(filesIn(path(u"program"_s)),
                 QStringList({u".Kalvaro.mdb.1a2b3c4d.restore.keep"_s, u".Kalvaro.mdb.short.restore"_s, u".notes"_s,
                              u"Kalvaro.mdb"_s}));
        QCOMPARE(filesIn(path(u"backups"_s)), QStringList({u".copy.dat.dat.9f8e7d6c.partly"_s, u"copy.dat.dat"_s}));
    }

    // A backup to a folder backups do not usually go to clears what an
    // earlier, killed backup of the same name left there.
    void backupClearsItsOwnLeftovers()
    {
        QVERIFY(QDir(m_dir->path()).mkpath(u"elsewhere"_s));
        writeFile(path(u"elsewhere/.copy.dat.0badf00d.part"_s), QByteArray(5000, 'p'));
        // Same folder and same pattern, but made for other.dat: a backup clears only the parts
        // that carry its own target's name.
        writeFile(path(u"elsewhere/.other.dat.0badf00d.part"_s), "x");
        QVERIFY(BackupDatabase(dbPath(), path(u"elsewhere/copy.dat"_s)));
        QCOMPARE(filesIn(path(u"elsewhere"_s)), QStringList({u".other.dat.0badf00d.part"_s, u"copy.dat"_s}));
    }

    // The user is told, in Arabic, that the disk is full and which folder is
    // on it: not the engine's English, not the name of their backup file.
    void restoreOntoAFullDiskNamesTheFolder()
    {
        addBulk();
        const QString backup = path(u"backups/copy.dat"_s);
        QVERIFY(BackupDatabase(dbPath(), backup));
        // 4 MiB has room for the register of about 1 MB. fill() then uses up the rest, which
        // leaves no space for the restore's working copy.
        platform::testing::SmallDisk disk(4 << 20);
        if (!disk.isMounted())
            QSKIP("no right to mount a small disk here");
        // Closing brings the journal's content into the file; a plain copy of an open register
        // could lack the latest rows.
        m_db.close();
        const QString onDisk = disk.filePath(u"Kalvaro.mdb"_s);
        QVERIFY(QFile::copy(dbPath(), onDisk));
        disk.fill();
        const QByteArray before = fileDigest(onDisk);
        const RestoreResult r = RestoreDatabase(backup, onDisk);
        QVERIFY(!r.ok);
        // The Arabic word looked for means "full".
        QVERIFY2(r.error.message.contains(u"ممتلئ"_s), qPrintable(r.error.message));
        QVERIFY2(r.error.message.contains(disk.path()), qPrintable(r.error.message));
        QVERIFY2(!r.error.message.contains(backup), qPrintable(r.error.message));
        QCOMPARE(fileDigest(onDisk), before);
        QCOMPARE(filesIn(disk.path()), QStringList({u"Kalvaro.mdb"_s, u"filler"_s}));
    }

    void backupOntoAFullDiskNamesTheFolder()
    {
        addBulk();
        // At 256 KiB the disk is smaller than the register of about 1 MB, and it is filled as
        // well, so the backup lacks room from the start.
        platform::testing::SmallDisk disk(256 << 10);
        if (!disk.isMounted())
            QSKIP("no right to mount a small disk here");
        disk.fill();
        platform::DbError e;
        QVERIFY(!BackupDatabase(dbPath(), disk.filePath(u"copy.dat"_s), &e));
        QVERIFY2(e.message.contains(u"ممتلئ"_s), qPrintable(e.message));
        QVERIFY2(e.message.contains(disk.path()), qPrintable(e.message));
        QCOMPARE(filesIn(disk.path()), QStringList{u"filler"_s});
    }

    void backupPastTheFileSizeLimitSaysSo()
    {
        addBulk();
        const QString target = path(u"backups/copy.dat"_s);
        platform::DbError e;
        bool ok = true;
        {
            // The limit lasts only for this block, so the checks below and the test's own output
            // run without it.
            platform::testing::FileSizeLimit limit(QFileInfo(dbPath()).size() / 2);
            ok = BackupDatabase(dbPath(), target, &e);
        }
        QVERIFY(!ok);
        // Space is not what is lacking here, so the message speaks of a file larger than the size
        // allowed, unlike in the full-disk tests.
        QVERIFY2(e.message.contains(u"أكبر من الحجم الذي يسمح به"_s), qPrintable(e.message));
        QVERIFY2(e.message.contains(path(u"backups"_s)), qPrintable(e.message));
        QCOMPARE(filesIn(path(u"backups"_s)), QStringList{});
    }

    void emptyingOnAFullDiskNamesTheFolder()
    {
        addBulk();
        platform::testing::SmallDisk disk(4 << 20);
        if (!disk.isMounted())
            QSKIP("no right to mount a small disk here");
        m_db.close();
        const QString onDisk = disk.filePath(u"Kalvaro.mdb"_s);
        QVERIFY(QFile::copy(dbPath(), onDisk));
        // Declared after disk, so it is destroyed first and no longer holds the file open when the
        // disk goes.
        Database db;
        // Opened while there is still room, since opening may itself write; only the emptying is
        // meant to meet the full disk.
        QVERIFY(clinic::openClinicDatabase(db, onDisk));
        disk.fill();
        platform::DbError e;
        QVERIFY(!EmptyTables(db, {EmptyGroup::HistoryLists}, m_today, {}, &e));
        QVERIFY2(e.message.contains(u"ممتلئ"_s), qPrintable(e.message));
        QVERIFY2(e.message.contains(disk.path()), qPrintable(e.message));
        // Deleting needs space too, for the journal. All twenty rows of addBulk() are in list 1,
        // within the history range, and none may be missing after the failure.
        QCOMPARE(count(db, u"SELECT count(*) FROM tab_Public WHERE num_m = 1"_s), 20);
    }

private:
    // Twenty long list rows: a register of about a megabyte.
    void addBulk()
    {
        // 25,000 letters of two bytes each make 50,000 bytes a row. The disk sizes in the tests
        // above are chosen around the total, so a change here has to be weighed against them.
        const QString big(25000, u'ب');
        for (int i = 0; i < 20; ++i)
            QVERIFY_EXEC(m_db, u"INSERT INTO tab_Public (num_m, list) VALUES (1, ?)"_s,
                         QVariantList{QString(big + QString::number(i))});
    }
};

QTEST_GUILESS_MAIN(TestMaintenance)
#include "tst_maintenance.moc"
