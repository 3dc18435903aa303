/*
 * Checks how a clinic database is opened, created, refused, seeded and numbered, and how the login
 * password is kept. Before a test function init opens a new database with the full schema but no
 * patients; tests that need some add them with addPatientWithEverything or call the seeding
 * themselves. Deletions are made with plain SQL, so the removal of dependent rows is shown to be
 * the database's own work. The tests run against a file or a server, and the parts that make sense
 * for only one of them are skipped on the other.
 */
#include "clinic/store/clinicdatabase.h"
#include "clinic/store/clinicschema.h"
#include "clinic/store/loginpassword.h"
#include "platform/db/database.h"
#include "platform/db/passwordhash.h"
#include "platform/testing/sqltest.h"
#include "platform/testing/testdatabase.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using platform::Database;
using platform::DbError;

class TestClinicDatabase : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // A file path or a server address, depending on what FreshDatabase hands out.
    QString m_path;
    Database m_db;
    std::unique_ptr<platform::testing::FreshDatabase> m_fresh;
    // The seeding test repeats this date as text in its SQL, so the two must be changed together.
    const QDate m_today{2026, 3, 14};

    // Reads any single whole number, not only counts; some tests fetch a visit key with it. A
    // result without a number comes back as 0.
    int count(const QString &sql, const QVariantList &params = {}) { return m_db.scalar(sql, params).toInt(); }
    // Writes the patient row and six rows that depend on it: the visit and the report carry the
    // patient's number, and the other four carry the visit's key. A failed insert leaves only this
    // helper, and the calling test runs on with the failure noted.
    void addPatientWithEverything(qint64 id, qint64 key)
    {
        QVERIFY_EXEC(m_db, u"INSERT INTO tab_person (id, names) VALUES (?, 'old')"_s, {id});
        QVERIFY_EXEC(m_db, u"INSERT INTO tab_visit (idkey, id_person, num_visit) VALUES (?, ?, 1)"_s, {key, id});
        QVERIFY_EXEC(m_db, u"INSERT INTO tab_visit1 (id_m) VALUES (?)"_s, {key});
        QVERIFY_EXEC(m_db, u"INSERT INTO \"Tab_Medicine_Per\" (id_m) VALUES (?)"_s, {key});
        QVERIFY_EXEC(m_db, u"INSERT INTO \"Tab_Print_Per\" (id_m) VALUES (?)"_s, {key});
        QVERIFY_EXEC(m_db, u"INSERT INTO \"tab_P_T\" (id) VALUES (?)"_s, {key});
        QVERIFY_EXEC(m_db, u"INSERT INTO \"Tab_Report\" (\"id_Person\") VALUES (?)"_s, {id});
    }
    // Adds up the dependent rows, leaving out the patient row itself, so a patient made by
    // addPatientWithEverything gives 6. The visit and the report are counted by id and the four
    // others by key; the parameter list must follow the order of the placeholders.
    int rowsHangingOn(qint64 id, qint64 key)
    {
        return count(u"SELECT (SELECT count(*) FROM tab_visit WHERE id_person = ?)"
                     " + (SELECT count(*) FROM tab_visit1 WHERE id_m = ?)"
                     " + (SELECT count(*) FROM \"Tab_Medicine_Per\" WHERE id_m = ?)"
                     " + (SELECT count(*) FROM \"Tab_Print_Per\" WHERE id_m = ?)"
                     " + (SELECT count(*) FROM \"tab_P_T\" WHERE id = ?)"
                     " + (SELECT count(*) FROM \"Tab_Report\" WHERE \"id_Person\" = ?)"_s,
                     {id, key, key, key, key, id});
    }

private slots:
    void init()
    {
        m_db.close();
        m_fresh = std::make_unique<platform::testing::FreshDatabase>(m_dir.path());
        QVERIFY_FRESH(*m_fresh);
        m_path = m_fresh->location();
        QFile::remove(m_path);
        QVERIFY(clinic::openClinicDatabase(m_db, m_path));
    }

    // A server database in the C character type gives the trigram index no
    // Arabic letter: the program says so at start-up. One in UTF-8 (as the
    // test cluster's) is fine, and so is a file, whatever the machine's locale.
    void arabicLettersNeedAUtf8CharacterType()
    {
        QVERIFY(!clinic::serverSeesNoArabicLetters(m_db));
        if (!platform::testing::onServer())
            return;
        const auto address = platform::serverAddress(m_path);
        QVERIFY(address);
        // The second database is named after the test's own, with _c added, and lives on the same
        // server.
        const QString name = address->name + u"_c"_s;
        // PostgreSQL accepts an encoding or locale that differs from the template's only when
        // copying template0.
        QVERIFY_EXEC(m_db,
                     u"CREATE DATABASE "_s + platform::quoted(name)
                         + u" TEMPLATE template0 ENCODING 'UTF8' LC_CTYPE 'C' LC_COLLATE 'C'"_s);
        {
            platform::ServerAddress c = *address;
            c.name = name;
            Database db;
            platform::DbError e;
            QVERIFY2(clinic::openClinicDatabase(db, platform::serverLocation(c), &e), qPrintable(e.message));
            QVERIFY(clinic::serverSeesNoArabicLetters(db));
            // With the C character type PostgreSQL takes no Arabic character for a letter, so the
            // name yields an empty trigram set. The same call on the test's own database further
            // down must yield some.
            QCOMPARE(db.scalar(u"SELECT show_trgm('أحمد علي')::text"_s).toString(), u"{}"_s);
        }
        QVERIFY_EXEC(m_db, u"DROP DATABASE "_s + platform::quoted(name));
        QVERIFY(!m_db.scalar(u"SELECT show_trgm('أحمد علي')::text"_s).toString().startsWith(u"{}"_s));
    }

    void pathIsTheProgramFolder() { QCOMPARE(clinic::databasePath(u"/opt/kalvaro"_s), u"/opt/kalvaro/Kalvaro.mdb"_s); }

    void newFileHoldsEveryTableAndQuery()
    {
        // Taken from the schema itself, so a table added there is checked without a change here.
        // The _rid column is what the change history uses to find a row again.
        for (const auto &table : clinic::clinicSchema().tables) {
            QVERIFY2(m_db.hasTable(table.name), qPrintable(table.name));
            QVERIFY(m_db.columnsOf(table.name).contains(u"_rid"_s));
        }
        QVERIFY(m_db.hasTable(u"Q_print_Per"_s));
        QVERIFY(m_db.hasTable(u"Q_Find_Date"_s));
        QVERIFY(m_db.columnsOf(u"tab_visit"_s).contains(u"255"_s));
        QVERIFY(m_db.columnsOf(u"Q_Find_Date"_s).contains(u"الاسم"_s));
        // The appointment book's key: one appointment per date and time.
        QVERIFY_EXEC(m_db, u"INSERT INTO tab_date (dat, tim1) VALUES ('2026-03-14', '10:00:00')"_s);
        DbError e;
        // Same date and same time as the row before. The kind of error matters too, so that a
        // caller can tell a taken slot from other failures.
        QVERIFY(!m_db.exec(u"INSERT INTO tab_date (dat, tim1) VALUES ('2026-03-14', '10:00:00')"_s, {}, &e));
        QCOMPARE(e.kind, DbError::Kind::UniqueViolation);
        // An existing file is opened as it is.
        m_db.close();
        // The one appointment must still be there: reopening may not recreate the tables, and the
        // refused duplicate may not have left a row.
        QVERIFY(clinic::openClinicDatabase(m_db, m_path));
        QCOMPARE(count(u"SELECT count(*) FROM tab_date"_s), 1);
    }

    void refusesUnusableFiles_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("kind");
        // Only the marker text tells this file from a block of zeros. It is 15 characters long and
        // replaces 15 bytes from offset 4, so the size stays 4096.
        QByteArray jet(4096, '\0');
        jet.replace(4, 15, "Standard Jet DB");
        QTest::newRow("jet") << jet << int(DbError::Kind::LegacyFormat);
        QTest::newRow("not-a-database") << QByteArray("just some text\n").repeated(200)
                                        << int(DbError::Kind::NotADatabase);
    }
    void refusesUnusableFiles()
    {
        SKIP_ON_SERVER("a file's content");
        QFETCH(QByteArray, content);
        QFETCH(int, kind);
        // The database is closed before its file is overwritten, and the block below closes the
        // writing handle, so the whole content is on disk when it is opened as a database.
        m_db.close();
        {
            QFile f(m_path);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(content);
        }
        DbError e;
        QVERIFY(!clinic::openClinicDatabase(m_db, m_path, &e));
        QCOMPARE(int(e.kind), kind);
        // A refused file must be left byte for byte as it was, since it may be the user's only
        // copy of something else.
        QFile f(m_path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), content);
    }

    void missingTableIsReported()
    {
        // Opening an existing database checks its tables and does not quietly create a lost one.
        // The message has to name the table.
        QVERIFY_EXEC(m_db, u"DROP TABLE usysbas"_s);
        m_db.close();
        DbError e;
        QVERIFY(!clinic::openClinicDatabase(m_db, m_path, &e));
        QCOMPARE(e.kind, DbError::Kind::MissingTable);
        QVERIFY(e.message.contains(u"usysbas"_s));
    }

    void emptyRegisterIsSeededOnce()
    {
        QVERIFY(clinic::ensureRegisterSeeded(m_db, m_today));
        // The second call finds a patient and must add nothing, which the two totals of 1 below
        // confirm. The seed is patient 1 without a name, visit 1 with key 1 on the given day, and
        // its tab_visit1 row.
        QVERIFY(clinic::ensureRegisterSeeded(m_db, m_today));
        QCOMPARE(count(u"SELECT count(*) FROM tab_person WHERE id = 1 AND names IS NULL"_s), 1);
        QCOMPARE(count(u"SELECT count(*) FROM tab_person"_s), 1);
        QCOMPARE(count(u"SELECT count(*) FROM tab_visit WHERE idkey = 1 AND id_person = 1 AND num_visit = 1 "
                       "AND date_visit = '2026-03-14'"_s),
                 1);
        QCOMPARE(count(u"SELECT count(*) FROM tab_visit1 WHERE id_m = 1"_s), 1);
        QCOMPARE(count(u"SELECT count(*) FROM tab_visit"_s), 1);
    }

    void failedSeedLeavesNothing()
    {
        // An empty string means that the refusal was set up. The refused table holds the row that
        // depends on the visit, so a patient or visit already written has to be rolled back.
        QCOMPARE(platform::testing::refuseInserts(m_db, u"tab_visit1"_s, {}, u"disk full"_s), QString());
        DbError e;
        QVERIFY(!clinic::SeedRegister(m_db, m_today, &e));
        QVERIFY(e.message.contains(u"disk full"_s));
        QCOMPARE(count(u"SELECT count(*) FROM tab_person"_s), 0);
        QCOMPARE(count(u"SELECT count(*) FROM tab_visit"_s), 0);
        // Adding a patient meets the same refusal and must leave as little behind.
        QVERIFY(!clinic::addPatient(m_db, m_today, &e));
        QCOMPARE(count(u"SELECT count(*) FROM tab_person"_s), 0);
    }

    void newNumbersAreLargestPlusOne()
    {
        // The gaps at 3 and 5 must not be filled: the next number is 7 + 1 = 8.
        for (qint64 id : {1, 2, 4, 6, 7})
            QVERIFY_EXEC(m_db, u"INSERT INTO tab_person (id) VALUES (?)"_s, {id});
        // Keys are over all patients: patient 1 holds the largest key.
        QVERIFY_EXEC(m_db, u"INSERT INTO tab_visit (idkey, id_person, num_visit) VALUES (40, 1, 3), (12, 7, 1)"_s);
        QCOMPARE(clinic::NextNumber(m_db, u"tab_person"_s, u"id"_s).value(), qint64(8));
        // Visit numbers run per patient. Patient 7 has visit 1 and gets 2, whatever patient 1 has;
        // patient 6 has none and starts at 1.
        QCOMPARE(clinic::NextNumber(m_db, u"tab_visit"_s, u"num_visit"_s, u"id_person = ?"_s, {7}).value(), qint64(2));
        QCOMPARE(clinic::NextNumber(m_db, u"tab_visit"_s, u"num_visit"_s, u"id_person = ?"_s, {6}).value(), qint64(1));
        const auto id = clinic::addPatient(m_db, m_today);
        QCOMPARE(id.value(), qint64(8));
        // The largest key is 40, held by patient 1, so the new visit gets 41 although the patient
        // is number 8.
        QCOMPARE(count(u"SELECT idkey FROM tab_visit WHERE id_person = 8"_s), 41);
        QCOMPARE(count(u"SELECT count(*) FROM tab_visit1 WHERE id_m = 41"_s), 1);
    }

    void freedTopNumberComesBackClean()
    {
        addPatientWithEverything(7, 70);
        addPatientWithEverything(8, 80);
        // Number 8 is given out again right after this, so any row left behind would show up under
        // the new patient. With key 80 gone the largest is 70, hence 71 below.
        QVERIFY_EXEC(m_db, u"DELETE FROM tab_person WHERE id = 8"_s);
        QCOMPARE(rowsHangingOn(8, 80), 0);
        QCOMPARE(rowsHangingOn(7, 70), 7 - 1); // the other patient keeps everything
        const auto id = clinic::addPatient(m_db, m_today);
        QCOMPARE(id.value(), qint64(8));
        // Its new visit takes key 71, and nothing of the deleted patient is attached.
        QCOMPARE(count(u"SELECT idkey FROM tab_visit WHERE id_person = 8"_s), 71);
        QCOMPARE(count(u"SELECT count(*) FROM \"Tab_Report\" WHERE id_person = 8"_s), 0);
        QCOMPARE(count(u"SELECT count(*) FROM \"tab_P_T\" WHERE id = 80"_s), 0);
    }

    void deletingAVisitTakesItsRows()
    {
        addPatientWithEverything(3, 30);
        // The visit and the four rows with its key go, five of the six.
        QVERIFY_EXEC(m_db, u"DELETE FROM tab_visit WHERE idkey = 30"_s);
        QCOMPARE(rowsHangingOn(3, 30), 1); // only the surgical report hangs on the patient
    }

    void resetLeavesOnlyTheSeed()
    {
        addPatientWithEverything(3, 30);
        addPatientWithEverything(5, 50);
        // Both patients go, their reports and medicines with them, and the usual seed is written,
        // which leaves one patient and one visit.
        QVERIFY(clinic::resetRegister(m_db, m_today));
        QCOMPARE(count(u"SELECT count(*) FROM tab_person"_s), 1);
        QCOMPARE(count(u"SELECT count(*) FROM tab_visit"_s), 1);
        QCOMPARE(count(u"SELECT count(*) FROM \"Tab_Report\""_s), 0);
        QCOMPARE(count(u"SELECT count(*) FROM \"Tab_Medicine_Per\""_s), 0);
    }

    void passwordIsKeptAsHash_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("matches");
        QTest::newRow("same") << u"Clinic"_s << u"Clinic"_s << true;
        // Letter case does not count in a login password.
        QTest::newRow("letter-case") << u"CLINIC"_s << u"clinic"_s << true;
        QTest::newRow("empty-typed") << u"Clinic"_s << QString() << false;
        QTest::newRow("trailing-space") << u"Clinic"_s << u"Clinic "_s << false;
        QTest::newRow("quote") << u"a'b"_s << u"a'b"_s << true;
        // From here on, texts that mean something in SQL or in a pattern must be compared as plain
        // characters. Six underscores, for instance, would match the six letters of 'secret' under
        // LIKE, and [a-z] would match 'q' as a pattern.
        QTest::newRow("or-trick") << u"secret"_s << u"' OR '1'='1"_s << false;
        QTest::newRow("percent") << u"secret"_s << u"%"_s << false;
        QTest::newRow("underscores") << u"secret"_s << u"______"_s << false;
        QTest::newRow("star") << u"secret"_s << u"*"_s << false;
        QTest::newRow("bracket") << u"[a-z]"_s << u"[a-z]"_s << true;
        QTest::newRow("bracket-pattern") << u"q"_s << u"[a-z]"_s << false;
        QTest::newRow("arabic") << u"كلمة"_s << u"كلمة"_s << true;
    }
    void passwordIsKeptAsHash()
    {
        QFETCH(QString, stored);
        QFETCH(QString, typed);
        QFETCH(bool, matches);
        // A new database has no password, so isSet must turn from false to true through store
        // alone.
        QCOMPARE(clinic::loginpassword::isSet(m_db).value(), false);
        QVERIFY(clinic::loginpassword::store(m_db, stored));
        QCOMPARE(clinic::loginpassword::isSet(m_db).value(), true);
        QCOMPARE(clinic::loginpassword::matches(m_db, typed).value(), matches);
        const QString inFile = m_db.scalar(u"SELECT bas FROM usysbas"_s).toString();
        QVERIFY(platform::passwords::isHash(inFile));
        // A very short password such as 'q' can occur in a hash by chance, so only longer ones are
        // searched for, in any letter case.
        if (stored.size() >= 4)
            QVERIFY(!inFile.contains(stored, Qt::CaseInsensitive));
    }

    void clearTextPasswordOfAnOldFileIsHashedOnUse()
    {
        // Written past loginpassword::store, so the column really holds readable text. The first
        // successful match must replace it with a hash, and the last check then has to succeed
        // against that hash.
        QVERIFY_EXEC(m_db, u"INSERT INTO usysbas (bas) VALUES ('Doctor')"_s);
        QCOMPARE(clinic::loginpassword::matches(m_db, u"doctor"_s).value(), true);
        // Leaves out the first letter, so the check holds whether the text was kept as typed or in
        // small letters.
        QVERIFY(!m_db.scalar(u"SELECT bas FROM usysbas"_s).toString().contains(u"octor"_s));
        QCOMPARE(clinic::loginpassword::matches(m_db, u"DOCTOR"_s).value(), true);
    }
};

QTEST_GUILESS_MAIN(TestClinicDatabase)
#include "tst_clinicdatabase.moc"
