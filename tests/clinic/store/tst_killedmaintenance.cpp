/*
 * Kills database maintenance in mid-run and inspects what is left on disk. The executable has two
 * roles: started plainly it is the test program, started with --kill-me it is the child that
 * carries out one operation. Each test slot times one undisturbed run, then goes through rounds
 * that start the child, kill it after a random delay scaled to that time, and check the files and
 * the patient count. initTestCase has to come first, because it builds the template register the
 * slots copy and learns the count that marks an emptied one.
 */
#include "clinic/store/clinicdatabase.h"
#include "clinic/store/maintenance.h"
#include "platform/db/database.h"
#include "platform/db/fileplacement.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace clinic::maintenance;
using platform::Database;

// Backups, restores and emptying killed at random moments: afterwards no
// half file lies under a name the user sees, the register opens whole, and
// what the killed run left is gone once the program starts again.

namespace {

const QDate kToday{2026, 12, 21};
constexpr int kPatients = 4000;
constexpr int kRounds = 8;

// The child's side: `--kill-me OPERATION DATABASE OTHER` runs the operation
// until it is killed (emptying runs once: a second run finds nothing to do).
int runChild(const QStringList &args)
{
    // Index 0 is the program and 1 the switch. Emptying makes no use of the last value, yet it has
    // to be passed, since main takes the child's role only with five arguments.
    const QString &operation = args.at(2);
    const QString &database = args.at(3);
    const QString &other = args.at(4);
    if (operation == u"empty"_s) {
        Database db;
        if (!clinic::openClinicDatabase(db, database))
            return 3;
        // Any return ends the child by itself; if that happens within the delay, killedAfter does
        // not count the round as killed.
        return EmptyTables(db, {EmptyGroup::Patients, EmptyGroup::HistoryLists}, kToday) ? 0 : 4;
    }
    // Repeats without end so that a delay longer than one run still strikes a later one. Both
    // calls take the source first, hence the swapped arguments for the restore.
    for (;;) {
        const bool ok
            = operation == u"backup"_s ? BackupDatabase(database, other) : RestoreDatabase(other, database).ok;
        if (!ok)
            return 5;
    }
}

QStringList visibleFiles(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

QStringList hiddenFiles(const QString &folder)
{
    QStringList hidden;
    for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name)) {
        // QDir::Hidden adds the hidden files to the ordinary ones instead of selecting them, so
        // the dot names are picked out here.
        if (name.startsWith(u'.'))
            hidden << name;
    }
    return hidden;
}

qint64 patients(const QString &path)
{
    Database db;
    // Opening the register also lets the engine recover from a journal left by a killed run. -1
    // matches none of the counts the tests accept.
    return clinic::openClinicDatabase(db, path) ? db.scalar(u"SELECT count(*) FROM tab_person"_s).toLongLong() : -1;
}

} // namespace

class TestKilledMaintenance : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_template; // a register of a few megabytes
    // Set by initTestCase; killedEmptying takes it as the mark of a run that was completed.
    qint64 m_emptied = -1; // patients once emptied (the seed)

    QString path(const QString &name) const { return m_dir.filePath(name); }

    // Starts the operation in a child, kills it after `delayMs`; false if
    // it ended by itself first.
    bool killedAfter(const QString &operation, const QString &database, const QString &other, int delayMs)
    {
        QProcess child;
        // Starts this same executable again; main leads it into runChild.
        child.start(QCoreApplication::applicationFilePath(), {u"--kill-me"_s, operation, database, other});
        if (!child.waitForStarted(10000))
            return false;
        // False means the time ran out with the child still at work, which is the case wanted
        // here.
        const bool ended = child.waitForFinished(delayMs);
        if (!ended) {
            child.kill();
            // kill() does not wait. The process has to be gone before the caller looks at the
            // files, or they could still change under the checks.
            child.waitForFinished(10000);
        }
        return !ended;
    }

    // How long one run takes here, to pick the moments within it.
    int measure(const std::function<void()> &run)
    {
        QElapsedTimer clock;
        clock.start();
        run();
        // At least 50 ms, so that the random delays have some spread: a run of 12 ms counts as 50,
        // and three times that gives delays from 0 to 149 ms.
        return int(qMax<qint64>(50, clock.elapsed()));
    }

    void freshRegister(const QString &where)
    {
        // QFile::copy refuses an existing target. Only the main file is removed here; a caller
        // that may have journals beside it clears them first.
        QFile::remove(where);
        QVERIFY(QFile::copy(m_template, where));
        QFile::setPermissions(where, QFile::ReadOwner | QFile::WriteOwner);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(QDir(m_dir.path()).mkpath(u"template"_s));
        m_template = clinic::databasePath(path(u"template"_s));
        Database db;
        QVERIFY(clinic::openClinicDatabase(db, m_template));
        QVERIFY(clinic::SeedRegister(db, kToday));
        platform::DbError e;
        // Adds ids 2 to 4001, which is 4000 rows beside the seed's one patient. Each address is
        // 600 characters long, about 2.4 MB in all, so that an operation lasts long enough to be
        // hit.
        QVERIFY2(db.exec(u"WITH RECURSIVE n(i) AS (SELECT 2 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                         u"INSERT INTO tab_person (id, names, addreess) SELECT i, 'مريض ' || i, hex(randomblob(300)) "
                         u"FROM n"_s.arg(kPatients + 1),
                         {}, &e),
                 qPrintable(e.message));
        QVERIFY2(db.exec(u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
                         u"INSERT INTO tab_Public (num_m, list) SELECT 1, hex(randomblob(2000)) FROM n"_s,
                         {}, &e),
                 qPrintable(e.message));
        // Closed before the first copy: freshRegister copies the main file alone, so nothing may
        // remain in a journal beside it.
        db.close();
        QCOMPARE(patients(m_template), qint64(kPatients + 1));
        const QString probe = path(u"probe.mdb"_s);
        freshRegister(probe);
        {
            Database emptied;
            QVERIFY(clinic::openClinicDatabase(emptied, probe));
            QVERIFY(EmptyTables(emptied, {EmptyGroup::Patients, EmptyGroup::HistoryLists}, kToday));
        }
        m_emptied = patients(probe);
        // The emptied count has to differ from the full one, or killedEmptying could not tell a
        // finished run from one that changed nothing.
        QVERIFY(m_emptied >= 0 && m_emptied < kPatients);
        platform::removeDatabaseFiles(probe);
    }

    void killedBackup()
    {
        QVERIFY(QDir(m_dir.path()).mkpath(u"backup/program"_s));
        QVERIFY(QDir(m_dir.path()).mkpath(u"backup/backups"_s));
        const QString database = clinic::databasePath(path(u"backup/program"_s));
        const QString backups = path(u"backup/backups"_s);
        const QString target = QDir(backups).filePath(u"copy.dat"_s);
        freshRegister(database);
        const int span = measure([&] { QVERIFY(BackupDatabase(database, target)); });
        // The first round starts without a backup. Later rounds keep what the earlier ones left,
        // so kills can strike both the first writing and the replacing of a copy.
        QFile::remove(target);
        int killed = 0;
        for (int round = 0; round < kRounds; ++round) {
            // Up to three times the measured run, which leaves room for the child's start and for
            // its repeated runs: a span of 200 gives 0 to 599 ms.
            const int delay = int(QRandomGenerator::global()->bounded(span * 3));
            killed += killedAfter(u"backup"_s, database, target, delay) ? 1 : 0;
            // A backup under its final name is always a whole one.
            const QStringList visible = visibleFiles(backups);
            QVERIFY2(visible.isEmpty() || visible == QStringList{u"copy.dat"_s}, qPrintable(visible.join(u' ')));
            platform::DbError e;
            if (!visible.isEmpty())
                QVERIFY2(checkClinicFile(target, &e), qPrintable(u"round %1: %2"_s.arg(round).arg(e.message)));
            QCOMPARE(patients(database), qint64(kPatients + 1));
            // The next start.
            removeLeftovers(database, backups);
            QCOMPARE(hiddenFiles(backups), QStringList{});
        }
        // Without a single interrupted run the rounds would have proved nothing, for instance if
        // the child had failed at once each time.
        QVERIFY(killed > 0);
    }

    void killedRestore()
    {
        QVERIFY(QDir(m_dir.path()).mkpath(u"restore/program"_s));
        const QString database = clinic::databasePath(path(u"restore/program"_s));
        const QString program = path(u"restore/program"_s);
        const QString backup = path(u"restore/copy.dat"_s);
        freshRegister(database);
        QVERIFY(BackupDatabase(database, backup));
        // The register in place holds one patient fewer than the backup.
        {
            Database db;
            QVERIFY(clinic::openClinicDatabase(db, database));
            QVERIFY(db.exec(u"DELETE FROM tab_person WHERE id = 2"_s).has_value());
        }
        // This undisturbed restore brings patient 2 back. From here on 4001 is the right count
        // whether a killed run had already replaced the register or not.
        const int span = measure([&] { QVERIFY(RestoreDatabase(backup, database).ok); });
        int killed = 0;
        for (int round = 0; round < kRounds; ++round) {
            const int delay = int(QRandomGenerator::global()->bounded(span * 3));
            killed += killedAfter(u"restore"_s, database, backup, delay) ? 1 : 0;
            platform::DbError e;
            QVERIFY2(checkClinicFile(database, &e), qPrintable(u"round %1: %2"_s.arg(round).arg(e.message)));
            QCOMPARE(patients(database), qint64(kPatients + 1));
            // The engine's journals beside the register are part of it (the
            // next opening reads them in), not leftovers of the restore.
            QStringList visible = visibleFiles(program);
            for (const QString &journal : {u"Kalvaro.mdb-wal"_s, u"Kalvaro.mdb-shm"_s, u"Kalvaro.mdb-journal"_s})
                visible.removeAll(journal);
            QCOMPARE(visible.join(u" "_s), u"Kalvaro.mdb"_s);
            removeLeftovers(database, QString());
            QCOMPARE(hiddenFiles(program), QStringList{});
        }
        QVERIFY(killed > 0);
    }

    void killedEmptying()
    {
        QVERIFY(QDir(m_dir.path()).mkpath(u"empty/program"_s));
        const QString database = clinic::databasePath(path(u"empty/program"_s));
        const QString program = path(u"empty/program"_s);
        freshRegister(database);
        const int span = measure([&] {
            Database db;
            QVERIFY(clinic::openClinicDatabase(db, database));
            QVERIFY(EmptyTables(db, {EmptyGroup::Patients, EmptyGroup::HistoryLists}, kToday));
        });
        int killed = 0;
        for (int round = 0; round < kRounds; ++round) {
            // A journal left by the killed run belongs to the old file; beside a fresh copy the
            // engine could apply it to the wrong contents.
            platform::removeDatabaseFiles(database);
            freshRegister(database);
            // Twice the span, not three times: this child empties once and ends, so longer delays
            // would mostly miss it.
            const int delay = int(QRandomGenerator::global()->bounded(span * 2));
            killed += killedAfter(u"empty"_s, database, QString(), delay) ? 1 : 0;
            // All emptied or nothing: the engine's journal takes back a half run.
            const qint64 left = patients(database);
            QVERIFY2(left == kPatients + 1 || left == m_emptied, qPrintable(QString::number(left)));
            platform::DbError e;
            QVERIFY2(checkClinicFile(database, &e), qPrintable(e.message));
            removeLeftovers(database, QString());
            QCOMPARE(hiddenFiles(program), QStringList{});
        }
        QVERIFY(killed > 0);
    }
};

int main(int argc, char *argv[])
{
    // Decided before Qt Test sees the arguments, as it would reject the unknown switch.
    if (argc == 5 && qstrcmp(argv[1], "--kill-me") == 0) {
        QCoreApplication app(argc, argv);
        return runChild(QCoreApplication::arguments());
    }
    QCoreApplication app(argc, argv);
    TestKilledMaintenance test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_killedmaintenance.moc"
