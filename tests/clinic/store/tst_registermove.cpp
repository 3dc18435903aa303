/*
 * Moves a whole register between databases and compares the contents before and after as text.
 * fill() writes rows that are awkward to carry over, the store functions copy, back up or restore
 * them, and contents() reads both sides in one fixed order. The target is a file or a database on
 * a server, depending on how the tests are run, so the SQL here quotes its names and the
 * expectations hold for both. A refused or failed operation is checked just as closely: the
 * target, the source and the folders must be as they were.
 */
#include "clinic/store/appointments.h"
#include "clinic/store/clinicdatabase.h"
#include "clinic/store/clinicschema.h"
#include "clinic/store/maintenance.h"
#include "clinic/store/patientsearch.h"
#include "clinic/store/visits.h"
#include "platform/db/database.h"
#include "platform/db/history.h"
#include "platform/db/databasecopy.h"
#include "platform/db/schemabuilder.h"
#include "platform/db/sqldialect.h"
#include "platform/testing/sqltest.h"
#include "platform/testing/testdatabase.h"
#include "platform/testing/fixtures.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace clinic::maintenance;
using platform::CopyTarget;
using platform::Database;

// A register moved into another database, backed up from it and restored
// into it: the same store functions whichever engine holds the register.
class TestRegisterMove : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    Database m_file; // the practice's Kalvaro.mdb
    Database m_target; // the database the register moves into: a file, or one on the server
    std::unique_ptr<platform::testing::FreshDatabase> m_fresh;
    const QDate m_today{2026, 12, 21};

    QString path(const QString &name) const { return m_dir->filePath(name); }
    QString filePath() const { return clinic::databasePath(m_dir->filePath(u"program"_s)); }
    // A file that cannot be opened gives an empty array, while even an empty file gives a 32-byte
    // hash. So for a source that does not exist, equal digests before and after also mean that the
    // restore did not create one.
    static QByteArray digest(const QString &file)
    {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
    }
    static qint64 count(Database &db, const QString &sql) { return db.scalar(sql).toLongLong(); }

    // A register with a little of everything, numbers with gaps.
    void fill(Database &db, int patients)
    {
        // Patient numbers depend on what the register already has. After SeedRegister() they go on
        // from 2, so 30 patients become 2 to 31; in a bare schema 12 patients become 1 to 12.
        for (int i = 0; i < patients; ++i) {
            const auto id = clinic::addPatient(db, m_today);
            QVERIFY(id);
            // The apostrophe in the name and the Arabic text have to survive the copy and the
            // later search. The flag alternates between 0 and 1 so that both values are carried.
            QVERIFY_EXEC(db, u"UPDATE \"tab_person\" SET \"names\" = ?, \"TADken\" = ? WHERE \"id\" = ?"_s,
                         QVariantList{u"مريض %1 O'Brien"_s.arg(*id), i % 2, *id});
            QVERIFY(clinic::visits::addVisit(db, *id, m_today.addDays(i)));
        }
        // Leaves a gap. A copy that numbered the rows afresh would give later patients other
        // numbers, and contents() would differ.
        QVERIFY_EXEC(db, u"DELETE FROM \"tab_person\" WHERE \"id\" = 3"_s);
        clinic::appointments::Appointment a;
        a.day = u"2027-01-04"_s;
        // Written without a leading zero on purpose; a later test tries to book the same time as
        // "09:30".
        a.hour = u"9:30"_s;
        a.names = u"موعد"_s;
        QVERIFY(clinic::appointments::bookAppointment(db, a));
        QVERIFY_EXEC(db,
                     u"INSERT INTO \"Tab_Calc\" (\"bean\", \"dat\", \"bake\", \"Mk\", \"names\") "
                     "VALUES ('كشف', '2026-12-01', 150000, 25000, 'مريض 2')"_s);
        QVERIFY_EXEC(db, u"INSERT INTO \"tab_Public\" (\"num_m\", \"list\") VALUES (11, 'صداع')"_s);
    }

    // Every table's rows, identities included, as text.
    static QStringList contents(Database &db)
    {
        QStringList out;
        // Goes through the tables of the schema only, so the change history, which is kept in a
        // table outside it, is not part of the comparison.
        for (const platform::TableDef &t : clinic::clinicSchema().tables) {
            // Rows have no order of their own in SQL. Sorting by "_rid" makes two databases with
            // equal rows give equal lists, and as the column is selected too, its values are
            // compared as well.
            const platform::RowSet rs
                = db.query(u"SELECT * FROM "_s + platform::quoted(t.name) + u" ORDER BY \"_rid\""_s);
            for (int r = 0; r < rs.count(); ++r) {
                QStringList values;
                // NULL gets a word of its own because toString() would make it an empty string,
                // and a copy that turned one into the other would go unnoticed.
                for (const QVariant &v : rs.row(r))
                    values << (v.isNull() ? u"NULL"_s : v.toString());
                out << t.name + u": "_s + values.join(u'|');
            }
        }
        return out;
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        // The folder has to exist before the register is opened in it. It is kept apart from the
        // target, so the tests can list it and expect Kalvaro.mdb alone.
        QVERIFY(QDir(m_dir->path()).mkpath(u"program"_s));
        QVERIFY(clinic::openClinicDatabase(m_file, filePath()));
        QVERIFY(clinic::SeedRegister(m_file, m_today));
        // Named target.db when it is a file; failedBackupLeavesNoFile() looks for that name.
        m_fresh = std::make_unique<platform::testing::FreshDatabase>(m_dir->path(), u"target.db"_s);
        QVERIFY_FRESH(*m_fresh);
        platform::DbError e;
        QVERIFY2(m_target.open(m_fresh->location(), Database::Options::creating(), &e), qPrintable(e.message));
    }
    void cleanup()
    {
        // Both connections close before the database and the folder they use are taken away. Some
        // tests have closed m_file by then, and the second close is expected to do no harm.
        m_file.close();
        m_target.close();
        m_fresh.reset();
        m_dir.reset();
    }

    void registerMovesWholeIntoAnEmptyDatabase()
    {
        fill(m_file, 30);
        const QStringList before = contents(m_file);
        // Closed before the digest is taken, so that the file is at rest and any difference found
        // later comes from the load.
        m_file.close();
        const QByteArray untouched = digest(filePath());

        // Asks for a target with nothing in it. The tests that restore over a register in use
        // leave this option at its default.
        LoadOptions options;
        options.target = CopyTarget::EmptyDatabase;
        options.stagingFolder = path(u"program"_s);
        QStringList told;
        options.copyProgress = [&](const QString &table, qint64 done, qint64 total) {
            // Keeps a table's name only once its last row is reported, so the list holds the
            // tables that were finished.
            if (done == total)
                told << table;
        };
        const RestoreResult r = LoadClinicFile(filePath(), m_target, options);
        QVERIFY2(r.ok, qPrintable(r.error.message));
        QCOMPARE(contents(m_target), before);
        QCOMPARE(digest(filePath()), untouched);
        // The same folder served for staging, so a working file left behind, hidden or not, would
        // show up in this list.
        QCOMPARE(QDir(path(u"program"_s)).entryList(QDir::Files | QDir::Hidden), QStringList{u"Kalvaro.mdb"_s});
        // The schema's tables, then the change history.
        QCOMPARE(r.copy.tables.size(), clinic::clinicSchema().tables.size() + 1);
        QCOMPARE(r.copy.tables.last().name, platform::kHistoryTable);
        QCOMPARE(r.copy.tables.at(0).name, u"tab_person"_s);
        // The seeded patient and 30 more make 31, less the deleted number 3.
        QCOMPARE(r.copy.tables.at(0).targetRows, 30);
        QVERIFY(told.contains(u"tab_date"_s));

        // The moved register works as one made by the program: the name
        // search finds by any part, new numbers follow the largest, and the
        // booked hour stays booked.
        QCOMPARE(platform::storedVersion(m_target), clinic::clinicSchema().version());
        // The condition is built for the engine of the target, since the register may now be on
        // another one than before. "21 O'B" lies in the middle of a name and across its
        // apostrophe, and fits patient 21 alone.
        const clinic::patientsearch::Condition c = clinic::patientsearch::nameCondition(
            u"21 O'B"_s, clinic::patientsearch::NameMatch::AnyPart, m_target.dialect().engine());
        QCOMPARE(m_target.query(u"SELECT \"id\" FROM \"tab_person\" WHERE "_s + c.sql, c.params).count(), 1);
        const clinic::patientsearch::Condition any = clinic::patientsearch::nameCondition(
            u"O'Brien"_s, clinic::patientsearch::NameMatch::AnyPart, m_target.dialect().engine());
        // The seeded patient has no such name and number 3 is gone, so of 2 to 31 there are 29
        // left.
        QCOMPARE(m_target.query(u"SELECT \"id\" FROM \"tab_person\" WHERE "_s + any.sql, any.params).count(), 29);
        const auto next = clinic::addPatient(m_target, m_today);
        // The largest number carried over is 31. The gap at 3 must not be filled, nor may counting
        // start again from the 30 rows.
        QCOMPARE(next, std::optional<qint64>(32));
        platform::DbError e;
        clinic::appointments::Appointment a;
        a.day = u"2027-01-04"_s;
        // The same time as the "9:30" booked in fill(), spelled differently. The refusal must be
        // recognised as Booked, so the rule against double booking has to work in the moved
        // register too.
        a.hour = u"09:30"_s;
        QVERIFY(!clinic::appointments::bookAppointment(m_target, a, &e));
        QCOMPARE(clinic::appointments::classifyRefusal(e), clinic::appointments::Refusal::Booked);
    }

    void refusesATargetThatHoldsSomething()
    {
        fill(m_file, 2);
        m_file.close();
        QVERIFY_EXEC(m_target, u"CREATE TABLE \"invoices\" (\"n\" INTEGER)"_s);
        LoadOptions options;
        options.target = CopyTarget::EmptyDatabase;
        const RestoreResult r = LoadClinicFile(filePath(), m_target, options);
        QVERIFY(!r.ok);
        QVERIFY2(r.error.message.contains(u"not empty"_s), qPrintable(r.error.message));
        // The foreign table is still there and nothing has been added beside it, so the check came
        // before the first table was created.
        QCOMPARE(platform::userTables(m_target), QStringList{u"invoices"_s});
    }

    void refusesWhatIsNoClinicFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("picture") << u"picture"_s;
        QTest::newRow("another program's database") << u"foreign"_s;
        QTest::newRow("another program's Jet file") << u"jet"_s;
        QTest::newRow("missing") << u"missing"_s;
    }
    void refusesWhatIsNoClinicFile()
    {
        QFETCH(QString, kind);
        // A register in use: a refused restore leaves it as it was.
        QVERIFY(platform::createSchema(m_target, clinic::clinicSchema()));
        fill(m_target, 4);
        const QStringList before = contents(m_target);
        const QString source = path(u"bad.dat"_s);
        // The "missing" row matches none of these branches, so there is no file at the source
        // path.
        if (kind == u"picture"_s) {
            QFile f(source);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The length is passed explicitly because the leading bytes are binary data; with the
            // filler the file has 4008 bytes.
            f.write(QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(4000, 'p'));
        } else if (kind == u"foreign"_s) {
            // A sound database with the wrong tables: being readable is not enough to be accepted.
            // The connection ends with this branch, before the digest is taken.
            Database other;
            QVERIFY(other.open(source, Database::Options::creating()));
            QVERIFY_EXEC(other, u"CREATE TABLE invoices (n INTEGER)"_s);
        } else if (kind == u"jet"_s) {
            const QString nwind = platform::testing::fixturePath(u"jet/nwind.mdb"_s);
            REQUIRE_FIXTURE(nwind);
            // Works on a copy, so the shared fixture is not the file handed to the restore.
            QVERIFY(QFile::copy(nwind, source));
        }
        const QByteArray sourceBefore = digest(source);
        LoadOptions options;
        options.stagingFolder = path(u"program"_s);
        const RestoreResult r = LoadClinicFile(source, m_target, options);
        QVERIFY(!r.ok);
        QVERIFY(!r.error.message.isEmpty());
        QVERIFY2(!r.error.message.contains(u".load"_s), qPrintable(r.error.message));
        QCOMPARE(contents(m_target), before);
        QCOMPARE(digest(source), sourceBefore);
        m_file.close(); // and with it the register's own journal
        QCOMPARE(QDir(path(u"program"_s)).entryList(QDir::Files | QDir::Hidden), QStringList{u"Kalvaro.mdb"_s});
    }

    // The backup of a register held elsewhere is a clinic file that the
    // program opens as its own; restored, it brings the register back.
    void backupOpensAsKalvaroMdbAndRestoresTheRegister()
    {
        QVERIFY(platform::createSchema(m_target, clinic::clinicSchema()));
        fill(m_target, 12);
        const QStringList atBackup = contents(m_target);
        const QString backup = path(u"backup.dat"_s);
        platform::DbError e;
        QVERIFY2(BackupServer(m_target, backup, &e), qPrintable(e.message));
        QVERIFY2(checkClinicFile(backup, &e), qPrintable(e.message));
        {
            // Limited to this block so that the backup is no longer in use when it is restored
            // below. Opening it with openClinicDatabase() shows that it is a full clinic file.
            Database opened;
            QVERIFY(clinic::openClinicDatabase(opened, backup));
            QCOMPARE(contents(opened), atBackup);
        }
        // No hidden working file may stay beside the finished backup.
        QCOMPARE(QDir(m_dir->path()).entryList({u".backup*"_s}, QDir::Files | QDir::Hidden), QStringList());

        // Work after the backup, then the restore takes it back.
        QVERIFY(clinic::addPatient(m_target, m_today));
        QVERIFY_EXEC(m_target, u"DELETE FROM \"tab_person\" WHERE \"id\" = 5"_s);
        LoadOptions options;
        options.stagingFolder = path(u"program"_s);
        const RestoreResult r = LoadClinicFile(backup, m_target, options);
        QVERIFY2(r.ok, qPrintable(r.error.message));
        QCOMPARE(contents(m_target), atBackup);
        // Patient 13 was added after the backup and went with the restore, so the number is free
        // again and follows the 12 from the backup.
        QCOMPARE(clinic::addPatient(m_target, m_today), std::optional<qint64>(13));
    }

    void failedBackupLeavesNoFile()
    {
        QVERIFY(platform::createSchema(m_target, clinic::clinicSchema()));
        platform::DbError e;
        QVERIFY(!BackupServer(m_target, path(u"no/such/folder/backup.dat"_s), &e));
        QVERIFY(!e.message.isEmpty());
        QVERIFY(!QFile::exists(path(u"no/such/folder/backup.dat"_s)));
        // Only files are listed, so the "program" folder does not count. With the target on a
        // server there is none at all; otherwise there is just the target itself.
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden),
                 platform::testing::onServer() ? QStringList() : QStringList{u"target.db"_s});
    }
};

QTEST_GUILESS_MAIN(TestRegisterMove)
#include "tst_registermove.moc"
