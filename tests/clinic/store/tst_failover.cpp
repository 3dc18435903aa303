// A primary server and its streaming standby (synchronous replication), on
// loopback ports of the test's own: the primary is killed and the standby
// promoted while a workstation (another process) adds patients through the
// two-host address. Every patient the workstation was told is stored must be
// on the promoted standby, and the register whole.
#include "clinic/store/clinicdatabase.h"
#include "platform/db/database.h"
#include "platform/testing/owncluster.h"
#include "platform/testing/testdatabase.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using platform::Database;
using platform::testing::OwnCluster;

// The helpers drain the workstation's output into one running tally, which the test finally holds
// against the promoted server.
class TestFailover : public QObject {
    Q_OBJECT

private:
    // Reads the workstation's lines so far: acknowledged numbers and failures.
    void readWriter(QProcess &writer, QList<qint64> *stored, int *failures)
    {
        // canReadLine is true only for a complete line, so half a line stays buffered for the next
        // call. "stored 42" loses its first 7 characters and adds 42.
        while (writer.canReadLine()) {
            const QString line = QString::fromUtf8(writer.readLine()).trimmed();
            if (line.startsWith(u"stored "_s))
                stored->append(line.mid(7).toLongLong());
            else if (line.startsWith(u"failed "_s))
                ++*failures;
        }
    }
    // Waits on the running total, not on an increase: atLeast includes the numbers already in the
    // list. The deadline or an early exit of the workstation gives false only if the total was not
    // reached.
    bool waitForStored(QProcess &writer, QList<qint64> *stored, int *failures, int atLeast, int ms)
    {
        const QDeadlineTimer deadline(ms);
        while (stored->size() < atLeast && !deadline.hasExpired() && writer.state() == QProcess::Running) {
            writer.waitForReadyRead(200);
            readWriter(writer, stored, failures);
        }
        return stored->size() >= atLeast;
    }
    // Gives -1 for a value that is not valid. That equals neither the 1 nor the 0 the callers ask
    // for, so it can't pass as a good count.
    qint64 count(Database &db, const QString &sql)
    {
        platform::DbError e;
        const QVariant v = db.scalar(sql, {}, &e);
        if (e)
            qWarning("%s: %s", qPrintable(sql), qPrintable(e.message));
        return v.isValid() ? v.toLongLong() : -1;
    }

private slots:
    void acknowledgedPatientsSurvivePromotion()
    {
        if (!platform::testing::onServer())
            QSKIP("a server test (SUITE_DB_ENGINE=postgres)");
        if (!OwnCluster::available())
            QSKIP("no PostgreSQL server programs on this machine");
        // Declared before the clusters, which are given its path: locals are destroyed in reverse
        // order, so the directory goes last.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        OwnCluster primary(dir.path(), u"primary"_s);
        OwnCluster standby(dir.path(), u"standby"_s);
        QString failure;
        QVERIFY2(primary.create(&failure), qPrintable(failure));
        QVERIFY2(primary.start(&failure), qPrintable(failure));
        // The name has to be the one in synchronous_standby_names below, or the wait for a
        // synchronous standby would run out.
        QVERIFY2(standby.createStandbyOf(primary, u"standby1"_s, &failure), qPrintable(failure));
        QVERIFY2(standby.start(&failure), qPrintable(failure));
        // Synchronous: the primary acknowledges a commit once the standby has it.
        QVERIFY2(primary.run(u"ALTER SYSTEM SET synchronous_standby_names = 'standby1'"_s, &failure),
                 qPrintable(failure));
        // ALTER SYSTEM only writes the setting to a file; the running server takes it up on a
        // reload.
        QVERIFY2(primary.run(u"SELECT pg_reload_conf()"_s, &failure), qPrintable(failure));
        {
            Database admin;
            QVERIFY(admin.open(primary.address(u"postgres"_s)));
            const QDeadlineTimer deadline(30000);
            // The reload takes hold a little later. A commit before that could be acknowledged
            // without the standby having it, so the test waits until one standby is reported as
            // sync.
            while (count(admin, u"SELECT count(*) FROM pg_stat_replication WHERE sync_state = 'sync'"_s) != 1) {
                QVERIFY2(!deadline.hasExpired(), "the standby never became synchronous");
                QTest::qWait(100);
            }
        }
        QVERIFY2(primary.run(u"CREATE DATABASE kalvaro"_s, &failure), qPrintable(failure));
        {
            Database db;
            platform::DbError e;
            QVERIFY2(clinic::openClinicDatabase(db, platform::serverLocation(primary.address(u"kalvaro"_s)), &e),
                     qPrintable(e.message));
            QVERIFY2(clinic::ensureRegisterSeeded(db, QDate(2026, 12, 21), &e), qPrintable(e.message));
        }

        platform::ServerAddress both = primary.address(u"kalvaro"_s);
        // A PostgreSQL client pairs hosts and ports by position, so the loopback host is named
        // twice: ports "6001,6002" would mean the primary on 6001 and the standby on 6002.
        both.host = u"127.0.0.1,127.0.0.1"_s;
        both.ports = u"%1,%2"_s.arg(primary.port()).arg(standby.port());
        QProcess writer;
        // The child's error output goes straight to the test's own, which leaves only its protocol
        // lines to be read here.
        writer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        writer.start(QCoreApplication::applicationDirPath() + u"/failoverwriter"_s, {platform::serverLocation(both)});
        QVERIFY2(writer.waitForStarted(), qPrintable(writer.errorString()));
        QVERIFY(writer.waitForReadyRead(20000));
        QCOMPARE(writer.readLine().trimmed(), QByteArray("ready"));

        QList<qint64> stored;
        int failures = 0;
        QVERIFY(waitForStored(writer, &stored, &failures, 20, 30000));
        // The primary dies in the middle of the work; the standby takes over.
        QVERIFY2(primary.stopImmediately(&failure), qPrintable(failure));
        // waitForStored compares totals, so with 23 numbers read by now the wait after the
        // promotion asks for 43.
        const qsizetype beforeFailover = stored.size();
        QVERIFY2(standby.promote(&failure), qPrintable(failure));
        // Kept and checked only later, so that the workstation is stopped and its last lines are
        // read even if it fell short.
        const bool goesOn = waitForStored(writer, &stored, &failures, int(beforeFailover) + 20, 60000);
        writer.write("stop\n");
        QVERIFY(writer.waitForFinished(20000));
        // Numbers acknowledged between the last wait and the exit are still buffered, and they
        // have to be checked too.
        readWriter(writer, &stored, &failures);
        QVERIFY2(goesOn, "the workstation stored nothing on the promoted standby");

        Database db;
        platform::DbError e;
        QVERIFY2(db.open(standby.address(u"kalvaro"_s), &e), qPrintable(e.message));
        const platform::RowSet ids = db.query(u"SELECT \"id\" FROM \"tab_person\""_s, {}, &e);
        QVERIFY2(!e, qPrintable(e.message));
        QSet<qint64> found;
        for (int i = 0; i < ids.count(); ++i)
            found.insert(ids.row(i).at(0).toLongLong());
        QStringList missing;
        // Checked in one direction only: the server may hold more than was acknowledged, such as a
        // patient whose commit succeeded while the answer was lost with the primary.
        for (const qint64 id : std::as_const(stored))
            if (!found.contains(id))
                missing << QString::number(id);
        qInfo("acknowledged %lld patients (%lld before the failover), found %lld on the promoted standby, "
              "%d failed attempts",
              qint64(stored.size()), qint64(beforeFailover), qint64(found.size()), failures);
        QVERIFY2(missing.isEmpty(), qPrintable(u"acknowledged but missing: "_s + missing.join(u", "_s)));
        // No number may be acknowledged twice: 41, 42, 42 would make a set of 2 against a list of
        // 3.
        QCOMPARE(QSet<qint64>(stored.cbegin(), stored.cend()).size(), stored.size());
        // A repeated id makes the difference positive, and so does a NULL one, which
        // count(DISTINCT) leaves out.
        QCOMPARE(count(db, u"SELECT count(*) - count(DISTINCT \"id\") FROM \"tab_person\""_s), 0);
        QCOMPARE(count(db,
                       u"SELECT count(*) FROM \"tab_person\" AS p WHERE NOT EXISTS "
                       "(SELECT 1 FROM \"tab_visit\" AS v WHERE v.\"id_person\" = p.\"id\")"_s),
                 0);
        // The second part of a visit hangs on idkey, the visit's own key, not on the patient's
        // number.
        QCOMPARE(count(db,
                       u"SELECT count(*) FROM \"tab_visit\" AS v WHERE NOT EXISTS "
                       "(SELECT 1 FROM \"tab_visit1\" AS s WHERE s.\"id_m\" = v.\"idkey\")"_s),
                 0);
    }
};

QTEST_GUILESS_MAIN(TestFailover)
#include "tst_failover.moc"
