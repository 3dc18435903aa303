/*
 * Runs the clinicmove executable as a child process and checks its exit code, its two output
 * streams and the state of source and target afterwards. init makes a new folder and an unused
 * target for each test, makeRegister puts a source file into that folder, and run starts the tool
 * and collects what it said. The target may be a file or a database on a server, and where the two
 * behave differently the expectations ask onServer(). The tool ends with 0 after a move, 1 when it
 * refuses and 2 when called without its two names.
 */
#include "clinic/store/clinicdatabase.h"
#include "platform/db/database.h"
#include "platform/db/databasecopy.h"
#include "platform/testing/sqltest.h"
#include "platform/testing/testdatabase.h"
#include "platform/testing/fixtures.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using platform::Database;

// clinicmove SOURCE TARGET, as support staff run it.
class TestClinicMove : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<platform::testing::FreshDatabase> m_target;
    // A fixed day, so the seeded register does not depend on when the test runs.
    const QDate m_today{2026, 12, 21};

    QString path(const QString &name) const { return m_dir->filePath(name); }
    // A file that cannot be opened gives an empty array rather than a hash.
    static QByteArray digest(const QString &file)
    {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
    }
    struct Run {
        // Stays -1 when the tool did not start, ran past two minutes or crashed, so none of these
        // can be taken for one of its own exit codes.
        int exitCode = -1;
        QString out;
        QString err;
    };
    static Run run(const QStringList &args)
    {
        QProcess p;
        p.start(QDir(qEnvironmentVariable("SUITE_BIN")).filePath(u"clinicmove"_s), args);
        Run r;
        if (!p.waitForFinished(120000))
            return r;
        r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = QString::fromUtf8(p.readAllStandardOutput());
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }
    // Kalvaro.mdb with a few patients.
    QString makeRegister(int patients)
    {
        const QString file = clinic::databasePath(m_dir->path());
        Database db;
        if (!clinic::openClinicDatabase(db, file) || !clinic::SeedRegister(db, m_today))
            return {};
        // Starts at 1 because SeedRegister already stores the first patient. For 25 patients the
        // loop adds 24, with ids 2 to 25, and names each after its id; patient 1 keeps the seeded
        // name.
        for (int i = 1; i < patients; ++i) {
            const auto id = clinic::addPatient(db, m_today);
            if (!id
                || !db.exec(u"UPDATE \"tab_person\" SET \"names\" = ? WHERE \"id\" = ?"_s,
                            {u"مريض %1"_s.arg(*id), *id}))
                return {};
        }
        return file;
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_target = std::make_unique<platform::testing::FreshDatabase>(m_dir->path(), u"moved.db"_s);
        QVERIFY_FRESH(*m_target);
    }
    void cleanup()
    {
        // The target goes first, while the folder its location was made from still exists.
        m_target.reset();
        m_dir.reset();
    }

    void movesTheRegisterAndSaysWhatCameOver()
    {
        const QString source = makeRegister(25);
        QVERIFY(!source.isEmpty());
        const QByteArray before = digest(source);
        const Run r = run({source, m_target->location()});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QVERIFY2(r.out.contains(u"every table verified"_s), qPrintable(r.out));
        // The two numbers are the row counts and the 40 hex digits a checksum. The leading line
        // break ties the name to the start of a line.
        QVERIFY2(r.out.contains(QRegularExpression(u"\\ntab_person +25 +25 +[0-9a-f]{40}\\n"_s)), qPrintable(r.out));
        // The space after the name keeps the line of tab_visit1 from matching.
        QVERIFY2(r.out.contains(QRegularExpression(u"\\ntab_visit +25 +25 "_s)), qPrintable(r.out));
        QVERIFY(!r.out.contains(u"DIFFERS"_s));
        // Progress goes to standard error and the report to standard output, so the two are
        // checked apart.
        QVERIFY2(r.err.contains(u"copying tab_visit1: 25/25"_s), qPrintable(r.err));
        QCOMPARE(digest(source), before);

        Database moved;
        QVERIFY(clinic::openClinicDatabase(moved, m_target->location()));
        QCOMPARE(moved.scalar(u"SELECT count(*) FROM \"tab_person\""_s).toInt(), 25);
        QCOMPARE(moved.scalar(u"SELECT \"names\" FROM \"tab_person\" WHERE \"id\" = 25"_s).toString(), u"مريض 25"_s);
        // The next id must follow the moved ones. A target that had not taken over the numbering
        // would not give 26 after 25 patients.
        QCOMPARE(clinic::addPatient(moved, m_today), std::optional<qint64>(26));
    }

    void refusesATargetInUse()
    {
        const QString source = makeRegister(3);
        {
            Database target;
            QVERIFY(target.open(m_target->location(), Database::Options::creating()));
            QVERIFY_EXEC(target, u"CREATE TABLE \"invoices\" (\"n\" INTEGER)"_s);
            QVERIFY_EXEC(target, u"INSERT INTO \"invoices\" VALUES (7)"_s);
        }
        const Run r = run({source, m_target->location()});
        QCOMPARE(r.exitCode, 1);
        // A database on a server is there before the move, so only its contents can speak against
        // it; for a file, being there is enough.
        QVERIFY2(r.err.contains(platform::testing::onServer() ? u"not empty"_s : u"already exists"_s),
                 qPrintable(r.err));
        Database target;
        QVERIFY(target.open(m_target->location()));
        QCOMPARE(platform::userTables(target), QStringList{u"invoices"_s});
        QCOMPARE(target.scalar(u"SELECT \"n\" FROM \"invoices\""_s).toInt(), 7);
    }

    void refusesAnotherProgramsJetFile()
    {
        const QString nwind = platform::testing::fixturePath(u"jet/nwind.mdb"_s);
        REQUIRE_FIXTURE(nwind);
        const Run r = run({nwind, m_target->location()});
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(u"nothing was moved"_s) && r.err.contains(u"no patients table"_s), qPrintable(r.err));
        // On a server the database itself remains and must hold no tables. As a file, the target
        // must not have been created at all.
        if (platform::testing::onServer()) {
            Database target;
            QVERIFY(target.open(m_target->location()));
            QCOMPARE(platform::userTables(target), QStringList());
        } else {
            QVERIFY(!QFile::exists(m_target->location()));
        }
        // The source lies outside this folder, so any file found here would be a leftover of the
        // refused move.
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    void withoutTwoNamesItSaysHowToRunIt()
    {
        const Run r = run({});
        // A wrong call has its own code, so a script can tell it from a refused move, which gives
        // 1.
        QCOMPARE(r.exitCode, 2);
        QVERIFY(r.err.contains(u"Usage: clinicmove SOURCE TARGET"_s));
        QVERIFY(r.err.contains(u"~/.pgpass"_s));
    }
};

QTEST_GUILESS_MAIN(TestClinicMove)
#include "tst_clinicmove.moc"
