#include "clinic/store/appointments.h"
#include "clinic/store/clinicdatabase.h"
#include "clinic/store/patientrecords.h"
#include "platform/db/database.h"
#include "platform/testing/busyfile.h"
#include "platform/testing/testdatabase.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QMap>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;
using platform::Database;

// Several workstations (processes) adding to one register at the same moment.
class TestWorkstations : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void storeNumberWaitsForAnotherWorkstation();
    void concurrentAddsKeepTheRegisterWhole_data();
    void concurrentAddsKeepTheRegisterWhole();
    void addWhileAnotherWriterHoldsTheFile_data();
    void addWhileAnotherWriterHoldsTheFile();
    void ownNewPatientIsNoChangeFromElsewhere();

private:
    qint64 count(const QString &sql)
    {
        platform::DbError e;
        const QVariant v = m_db.scalar(sql, {}, &e);
        if (e)
            qWarning("%s: %s", qPrintable(sql), qPrintable(e.message));
        return v.toLongLong();
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<platform::testing::FreshDatabase> m_fresh;
    QString m_location;
    Database m_db;
};

void TestWorkstations::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // One file for all, or one database on the server.
    m_fresh = std::make_unique<platform::testing::FreshDatabase>(m_dir->path());
    QVERIFY_FRESH(*m_fresh);
    m_location = m_fresh->location();
    // An empty register: the workstations seed it, once between them.
    platform::DbError e;
    QVERIFY2(clinic::openClinicDatabase(m_db, m_location, &e), qPrintable(e.message));
}

void TestWorkstations::cleanup()
{
    m_db.close();
    m_fresh.reset();
}

// A row numbered by the store itself (an appointment, an account entry)
// while another workstation is storing one: the second waits for the first
// and takes the next number, instead of taking the same one and being
// refused as if its hour were booked.
void TestWorkstations::storeNumberWaitsForAnotherWorkstation()
{
    namespace appointments = clinic::appointments;
    appointments::Appointment first;
    first.day = u"2027-03-01"_s;
    first.hour = u"09:00"_s;
    platform::Transaction open(m_db);
    const auto firstId = appointments::bookAppointment(m_db, first);
    QVERIFY(firstId);

    std::optional<qint64> secondId;
    platform::DbError secondError;
    std::thread other([&] {
        Database db;
        if (!db.open(m_location, &secondError))
            return;
        appointments::Appointment second;
        second.day = u"2027-03-01"_s;
        second.hour = u"10:00"_s;
        secondId = appointments::bookAppointment(db, second, &secondError);
    });
    // The other workstation is storing now; this one's row is not yet
    // committed. (Should it come later, it simply finds the row committed.)
    QTest::qSleep(500);
    QVERIFY(open.commit());
    other.join();
    QVERIFY2(secondId, qPrintable(secondError.message));
    QCOMPARE(*secondId, *firstId + 1);
    QCOMPARE(count(u"SELECT count(DISTINCT \"id\") FROM \"tab_date\""_s), 2);
}

void TestWorkstations::concurrentAddsKeepTheRegisterWhole_data()
{
    QTest::addColumn<int>("workstations");
    QTest::addColumn<int>("rounds");
    QTest::newRow("two") << 2 << 12;
    QTest::newRow("four") << 4 << 20;
    // A file is for one workstation (with a busy wait for the odd second
    // one): many busy writers on one file would starve each other's reads.
    if (platform::testing::onServer())
        QTest::newRow("six") << 6 << 40;
}

void TestWorkstations::concurrentAddsKeepTheRegisterWhole()
{
    QFETCH(int, workstations);
    QFETCH(int, rounds);
    const QString program = QDir(QCoreApplication::applicationDirPath()).filePath(u"workstation"_s);
    std::vector<std::unique_ptr<QProcess>> processes;
    for (int i = 1; i <= workstations; ++i) {
        auto p = std::make_unique<QProcess>();
        p->start(program, {m_location, QString::number(i), QString::number(rounds)});
        QVERIFY2(p->waitForStarted(10000), qPrintable(p->errorString()));
        processes.push_back(std::move(p));
    }
    // All begin at once, once every one has opened the register.
    for (auto &p : processes) {
        while (!p->canReadLine())
            QVERIFY2(p->waitForReadyRead(60000), qPrintable(QString::fromUtf8(p->readAllStandardError())));
        QCOMPARE(p->readLine(), QByteArray("ready\n"));
    }
    for (auto &p : processes)
        p->write("go\n");

    QDeadlineTimer deadline(120000);
    QSet<qint64> reportedPatients;
    QSet<qint64> reportedVisits;
    QMap<QString, int> booked; // day and hour -> how many workstations stored it
    int refused = 0;
    int own = 0; // hours that only one workstation asks for
    for (auto &p : processes) {
        QVERIFY2(p->waitForFinished(int(qMax<qint64>(1, deadline.remainingTime()))), "a workstation hung");
        const QString errors = QString::fromUtf8(p->readAllStandardError());
        QVERIFY2(p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0, qPrintable(errors));
        const QStringList lines = QString::fromUtf8(p->readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        for (const QString &line : lines) {
            const QStringList w = line.split(u' ');
            if (w.first() == u"patient"_s) {
                QVERIFY2(!reportedPatients.contains(w.at(1).toLongLong()), qPrintable(u"number twice: "_s + line));
                reportedPatients.insert(w.at(1).toLongLong());
            } else if (w.first() == u"visit"_s) {
                QVERIFY2(!reportedVisits.contains(w.at(1).toLongLong()), qPrintable(u"key twice: "_s + line));
                reportedVisits.insert(w.at(1).toLongLong());
            } else if (w.first() == u"booked"_s) {
                ++booked[w.at(1) + u' ' + w.at(2)];
            } else if (w.first() == u"refused"_s) {
                ++refused;
            } else if (w.first() == u"own"_s) {
                ++own;
            }
        }
    }
    const int added = workstations * rounds;
    QCOMPARE(reportedPatients.size(), added);
    QCOMPARE(reportedVisits.size(), added);

    // Patients: the seed and every one added, each number once.
    QCOMPARE(count(u"SELECT count(*) FROM \"tab_person\""_s), added + 1);
    QCOMPARE(count(u"SELECT count(DISTINCT \"id\") FROM \"tab_person\""_s), added + 1);
    QCOMPARE(count(u"SELECT count(*) FROM \"tab_person\" WHERE \"id\" = 1"_s), 1);
    QCOMPARE(count(u"SELECT max(\"id\") FROM \"tab_person\""_s), added + 1);
    QCOMPARE(count(u"SELECT count(*) FROM \"tab_person\" WHERE \"names\" IS NULL AND \"id\" <> 1"_s), 0);
    // Visits: a first one per patient and every further one, keys once,
    // numbered 1, 2, ... within each patient, each with its examination row.
    QCOMPARE(count(u"SELECT count(*) FROM \"tab_visit\""_s), 2 * added + 1);
    QCOMPARE(count(u"SELECT count(DISTINCT \"idkey\") FROM \"tab_visit\""_s), 2 * added + 1);
    QCOMPARE(count(u"SELECT count(*) FROM \"tab_person\" p WHERE NOT EXISTS "
                   "(SELECT 1 FROM \"tab_visit\" v WHERE v.\"id_person\" = p.\"id\")"_s),
             0);
    QCOMPARE(count(u"SELECT count(*) FROM \"tab_visit\" v WHERE NOT EXISTS "
                   "(SELECT 1 FROM \"tab_person\" p WHERE p.\"id\" = v.\"id_person\")"_s),
             0);
    QCOMPARE(count(u"SELECT count(*) FROM (SELECT \"id_person\", \"num_visit\" FROM \"tab_visit\" "
                   "GROUP BY \"id_person\", \"num_visit\" HAVING count(*) > 1) AS doubled"_s),
             0);
    QCOMPARE(count(u"SELECT count(*) FROM (SELECT \"id_person\" FROM \"tab_visit\" GROUP BY \"id_person\" "
                   "HAVING max(\"num_visit\") <> count(*) OR min(\"num_visit\") <> 1) AS gaps"_s),
             0);
    QCOMPARE(count(u"SELECT count(*) FROM \"tab_visit1\""_s), 2 * added + 1);
    QCOMPARE(count(u"SELECT count(*) FROM \"tab_visit\" v WHERE (SELECT count(*) FROM \"tab_visit1\" x "
                   "WHERE x.\"id_m\" = v.\"idkey\") <> 1"_s),
             0);
    // Appointments: every hour tried by every workstation, stored once.
    const int hours = 8;
    const int tries = workstations * qMin(rounds, hours);
    QCOMPARE(booked.size(), qMin(rounds, hours));
    for (auto it = booked.cbegin(); it != booked.cend(); ++it)
        QVERIFY2(it.value() == 1, qPrintable(u"booked twice: "_s + it.key()));
    QCOMPARE(refused, tries - int(booked.size()));
    QCOMPARE(own, added);
    QCOMPARE(count(u"SELECT count(*) FROM \"tab_date\""_s), booked.size() + own);
    QCOMPARE(count(u"SELECT count(DISTINCT \"id\") FROM \"tab_date\""_s), booked.size() + own);
}

// Another program holds the file's write lock while a patient is added:
// the add waits for it, or fails whole with "busy" once the wait is over,
// even when the other program lets go a moment later. Never a patient
// stored by an add that said it failed, nor one without its visit.
void TestWorkstations::addWhileAnotherWriterHoldsTheFile_data()
{
    QTest::addColumn<int>("holdMs");
    QTest::addColumn<bool>("stored");
    // Against a wait of 600 ms.
    QTest::newRow("let-go-within-the-wait") << 150 << true;
    QTest::newRow("let-go-just-after-the-wait") << 900 << false;
    QTest::newRow("held-past-every-wait") << 2000 << false;
}

void TestWorkstations::addWhileAnotherWriterHoldsTheFile()
{
    SKIP_ON_SERVER("another program's lock on the file");
    QFETCH(int, holdMs);
    QFETCH(bool, stored);
    const QDate today(2026, 12, 21);
    platform::DbError e;
    QVERIFY2(clinic::ensureRegisterSeeded(m_db, today, &e), qPrintable(e.message));
    QVERIFY(m_db.exec(u"PRAGMA busy_timeout = 600"_s));
    std::optional<qint64> added;
    {
        platform::testing::TimedWriteLock other(m_location, holdMs);
        QVERIFY(other.isHolding());
        added = clinic::addPatient(m_db, today, &e);
    }
    QCOMPARE(added.has_value(), stored);
    if (!stored)
        QCOMPARE(e.kind, platform::DbError::Kind::Busy);
    Database check;
    QVERIFY(check.open(m_location));
    QCOMPARE(check.scalar(u"SELECT count(*) FROM tab_person"_s).toInt(), stored ? 2 : 1);
    QCOMPARE(check.scalar(u"SELECT count(*) FROM tab_visit"_s).toInt(), stored ? 2 : 1);
    QCOMPARE(check.scalar(u"SELECT count(*) FROM tab_visit1"_s).toInt(), stored ? 2 : 1);
}

// A workstation's own new patient joins its count as it is made: the count
// that follows reads nothing of the register again (on a server every
// commit moves the snapshot, its own too). Another workstation's patient is
// still seen.
void TestWorkstations::ownNewPatientIsNoChangeFromElsewhere()
{
    const QDate today(2026, 12, 21);
    {
        platform::Transaction tx(m_db);
        for (int id = 1; id <= 500; ++id)
            QVERIFY(m_db.exec(u"INSERT INTO \"tab_person\" (\"id\", \"names\") VALUES (?, ?)"_s,
                              {id, QString(u"مريض "_s + QString::number(id))}));
        QVERIFY(tx.commit());
    }
    clinic::PatientRecords records(m_db);
    platform::DbError e;
    QVERIFY2(records.open(&e), qPrintable(e.message));
    QCOMPARE(records.countPatients(&e).value_or(-1), 500);
    // A commit anywhere on the server (another test's, say) between the
    // two readings is taken for a change: of several rounds, those without
    // one read the data version alone.
    constexpr int kRounds = 20;
    int readVersionAlone = 0;
    for (int round = 1; round <= kRounds; ++round) {
        QVERIFY2(records.addPatient(today, &e), qPrintable(e.message));
        const qint64 before = m_db.rowsRead();
        QCOMPARE(records.countPatients(&e).value_or(-1), 500 + round);
        if (m_db.rowsRead() - before == 1)
            ++readVersionAlone;
    }
    QVERIFY2(readVersionAlone >= kRounds / 4, qPrintable(QString::number(readVersionAlone)));
    Database other;
    QVERIFY2(clinic::openClinicDatabase(other, m_location, &e), qPrintable(e.message));
    QVERIFY(clinic::addPatient(other, today, &e));
    QCOMPARE(records.countPatients(&e).value_or(-1), 500 + kRounds + 1);
    QVERIFY2(records.addPatient(today, &e), qPrintable(e.message));
    QCOMPARE(records.countPatients(&e).value_or(-1), 500 + kRounds + 2);
    QCOMPARE(count(u"SELECT count(*) FROM \"tab_person\""_s), 500 + kRounds + 2);
}

QTEST_GUILESS_MAIN(TestWorkstations)
#include "tst_workstations.moc"
