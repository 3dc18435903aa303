/*
 * Copies the three committed database files, opens the copies with each program's own opening
 * function, and compares versions, table shapes and bytes. A value of Program selects the file
 * name, schema, opener, message and sample row through small static helpers, so one test body
 * serves all three programs. openPlain reaches a file without the program's upgrade, which lets a
 * test read or set the stored version first. The tests for one program check the clinic's indexes
 * and the register's cipher.
 */
#include "clinic/records/clinicmessages.h"
#include "clinic/store/clinicdatabase.h"
#include "clinic/store/clinicschema.h"
#include "dental/pelmoradatabase.h"
#include "dental/pelmoraschema.h"
#include "platform/db/cipher/ciphersqldriver.h"
#include "platform/db/database.h"
#include "platform/db/schemabuilder.h"
#include "platform/testing/sqltest.h"
#include "platform/testing/testservices.h"
#include "register/shell/registermessages.h"
#include "register/shell/registerstore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using platform::Database;
using platform::DbError;

// The files a practice has today (committed beside this test, version 0)
// are opened by each program: carried forward to the program's version with
// the shape of a new file; a file of a later program, or a step that fails,
// leaves the file byte for byte as it was, with a message that says why.
class TestFileVersions : public QObject {
    Q_OBJECT

public:
    // A program added here needs a case in every switch below and a row in programs().
    enum Program { Clinic, Register, Pelmora };
    Q_ENUM(Program)

private:
    // Shared by all tests of the run; each test therefore passes copyOfFixture a folder name of
    // its own.
    QTemporaryDir m_dir;

    static QString fileName(Program p)
    {
        switch (p) {
        case Clinic: return u"Kalvaro.mdb"_s;
        case Register: return u"Data.mdb"_s;
        case Pelmora: return u"Pelmora.mdb"_s;
        }
        return {};
    }
    static const platform::SchemaDef &schemaOf(Program p)
    {
        switch (p) {
        case Clinic: return clinic::clinicSchema();
        case Register: return ruvelle::registerSchema();
        case Pelmora: return dental::pelmoraSchema();
        }
        // The function returns a reference, so unlike its neighbours it has no empty value to fall
        // back on.
        Q_UNREACHABLE();
    }
    // Opens the file as the program does at its start.
    static bool openAsProgram(Program p, Database &db, const QString &path, bool mayCreate, DbError *e)
    {
        // Only the register's opener takes `mayCreate`. The other two are called the same way for
        // an old file and for one that does not exist yet.
        switch (p) {
        case Clinic: return clinic::openClinicDatabase(db, path, e);
        case Register: return ruvelle::openRegisterDatabase(db, path, ruvelle::kDefaultDatabasePassword, mayCreate, e);
        case Pelmora: return dental::openPelmoraDatabase(db, path, e);
        }
        return false;
    }
    // Opens the file with the program's engine and key, and nothing else.
    static bool openPlain(Program p, Database &db, const QString &path)
    {
        Database::Options options;
        // The register is encrypted, so the cipher driver has to be registered before a database
        // can be opened with it by name. The other two files open with the default options.
        if (p == Register) {
            platform::registerCipherDriver();
            options.driver = QString(platform::CipherDriverName);
            options.password = ruvelle::kDefaultDatabasePassword;
        }
        return db.open(path, options);
    }
    // What the user is told when the program refuses the file.
    static QString messageFor(Program p, const DbError &e, const QString &path)
    {
        // The clinic and the register show their message through the services, where it is caught
        // and read back; Pelmora hands over its text directly. If nothing was shown the result is
        // an empty string, and the callers' checks for a text fail.
        platform::testing::TestServices t;
        switch (p) {
        case Clinic: clinic::showDatabaseError(t.services(), e, clinic::AfterError::ProgramEnds); break;
        case Register: ruvelle::showDatabaseError(t.services(), e); break;
        case Pelmora: return dental::openFailureText(e, path);
        }
        return t.messages.count() ? t.messages.last().text : QString();
    }
    // A row the generator stored, and what it holds.
    static std::pair<QString, QString> sampleOf(Program p)
    {
        // Query and value must match what make_fixtures.cpp stores. Pelmora's query needs no
        // condition, as its file gets a single name.
        switch (p) {
        case Clinic: return {u"SELECT names FROM tab_person WHERE id = 1"_s, u"سلمى الحداد"_s};
        case Register: return {u"SELECT NamePart FROM TableDataParet WHERE ID = 1"_s, u"عيادة الشام"_s};
        case Pelmora:
            return {u"SELECT "_s + platform::quoted(dental::names::kPatientName) + u" FROM "_s
                        + platform::quoted(dental::names::kNames),
                    u"رامي يوسف"_s};
        }
        return {};
    }

    // A copy of the committed file, in a folder of its own.
    QString copyOfFixture(Program p, const QString &folder)
    {
        const QString dir = m_dir.filePath(folder);
        QDir().mkpath(dir);
        const QString path = QDir(dir).filePath(fileName(p));
        // QFile::copy does not overwrite, so an earlier copy has to go first.
        QFile::remove(path);
        if (!QFile::copy(QDir(QString::fromUtf8(VERSION_FIXTURES)).filePath(fileName(p)), path))
            return {};
        // A copy takes over the permissions of its source, and a committed file may be read-only,
        // which would make every upgrade fail.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        return path;
    }
    static QByteArray bytes(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Every table, index, view and trigger with its statement.
    static QStringList shape(Database &db)
    {
        QStringList rows;
        // Sorted, so the order in which the objects were created does not count: a carried-forward
        // file gets its indexes later than a new one.
        const platform::RowSet rs = db.query(u"SELECT type, name, sql FROM sqlite_master ORDER BY type, name"_s);
        // One line for each object, in the form "type|name|statement". Indexes that SQLite makes
        // by itself have no statement, so theirs ends after the second bar.
        for (int i = 0; i < rs.count(); ++i)
            rows << rs.row(i).value(0).toString() + u'|' + rs.row(i).value(1).toString() + u'|'
                    + rs.row(i).value(2).toString();
        return rows;
    }
    // The shared table of rows: each _data slot calls it, and its test then runs once for each
    // program.
    static void programs()
    {
        QTest::addColumn<Program>("program");
        QTest::newRow("Kalvaro.mdb") << Clinic;
        QTest::newRow("Data.mdb") << Register;
        QTest::newRow("Pelmora.mdb") << Pelmora;
    }

private slots:
    void fixtureIsCarriedForward_data() { programs(); }
    void fixtureIsCarriedForward()
    {
        QFETCH(Program, program);
        const QString path = copyOfFixture(program, u"forward"_s);
        QVERIFY(!path.isEmpty());
        {
            Database plain;
            QVERIFY(openPlain(program, plain, path));
            // Makes sure the old file really starts at 0; otherwise the check of the version after
            // opening would prove nothing.
            QCOMPARE(platform::storedVersion(plain).value(), 0);
        }
        Database db;
        DbError e;
        QVERIFY2(openAsProgram(program, db, path, false, &e), qPrintable(e.message));
        QCOMPARE(platform::storedVersion(db).value(), schemaOf(program).version());
        const auto [sql, value] = sampleOf(program);
        QCOMPARE(db.scalar(sql).toString(), value);

        // The program now makes a file from nothing, to be compared with the one it has just
        // carried forward.
        const QString newPath = m_dir.filePath(u"new-"_s + fileName(program));
        QFile::remove(newPath);
        Database fresh;
        QVERIFY2(openAsProgram(program, fresh, newPath, true, &e), qPrintable(e.message));
        // The statements are compared as text. A step that leads to the same columns with
        // differently written SQL fails here, so steps and base schema must be worded alike.
        QCOMPARE(shape(db), shape(fresh));
    }

    void clinicFileGainsItsLookupIndexes()
    {
        const QString path = copyOfFixture(Clinic, u"indexes"_s);
        Database db;
        QVERIFY(clinic::openClinicDatabase(db, path));
        // The indexes come with step 1, so a schema below that version could not add them.
        QVERIFY(clinic::clinicSchema().version() >= 1);
        for (const QString &index :
             {u"tab_visit_by_person"_s, u"tab_visit1_by_visit"_s, u"Tab_Medicine_Per_by_visit"_s})
            QCOMPARE(
                db.scalar(u"SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name = ?"_s, {index}).toInt(),
                1);
        // Opened again, a current file is read as it is.
        db.close();
        // Read after the close, when the upgrade is fully written, so a difference later can only
        // come from the second opening.
        const QByteArray before = bytes(path);
        QVERIFY(clinic::openClinicDatabase(db, path));
        db.close();
        QCOMPARE(bytes(path), before);
    }

    void newerFileIsRefusedUntouched_data() { programs(); }
    void newerFileIsRefusedUntouched()
    {
        QFETCH(Program, program);
        const QString path = copyOfFixture(program, u"newer"_s);
        // One above the program's own version is the smallest that counts as newer: with a schema
        // at 1, the file says 2.
        const int later = schemaOf(program).version() + 1;
        {
            Database plain;
            QVERIFY(openPlain(program, plain, path));
            QVERIFY_EXEC(plain, u"PRAGMA user_version = "_s + QString::number(later));
        }
        // Taken after the version was raised, so the comparison covers only what the program does.
        const QByteArray before = bytes(path);
        Database db;
        DbError e;
        QVERIFY(!openAsProgram(program, db, path, false, &e));
        QCOMPARE(e.kind, DbError::Kind::NewerVersion);
        // A refused file must not stay open, or a caller could go on and write to it.
        QVERIFY(!db.isOpen());
        QCOMPARE(bytes(path), before);
        const QString text = messageFor(program, e, path);
        QVERIFY2(text.contains(u"إصدار أحدث من هذا البرنامج"_s), qPrintable(text));
        QVERIFY2(text.contains(QString::number(later)), qPrintable(text)); // the engine's detail
    }

    void failedStepLeavesTheFileUntouched_data() { programs(); }
    void failedStepLeavesTheFileUntouched()
    {
        QFETCH(Program, program);
        const QString path = copyOfFixture(program, u"failing"_s);
        const QByteArray before = bytes(path);
        // The program's list with two more steps, the second of which fails.
        platform::SchemaDef next = schemaOf(program);
        const int v = next.version();
        // A step that works comes first, so the test can see whether it is taken back when the
        // next one fails.
        next.migrations << platform::Migration{.version = v + 1,
                                               .summary = u"a table for later"_s,
                                               .statements = {u"CREATE TABLE \"later\" (\"a\" TEXT)"_s}};
        next.migrations << platform::Migration{.version = v + 2,
                                               .summary = u"an index on a table that is not there"_s,
                                               .statements = {u"CREATE INDEX \"lost\" ON \"absent\" (\"a\")"_s}};
        Database db;
        // Opened plainly, because the program's own opener would already apply its real steps and
        // the file would no longer be at 0.
        QVERIFY(openPlain(program, db, path));
        DbError e;
        // All steps count as one. With a schema at 1, steps 1 and 2 succeed and 3 fails; the file
        // must then be back at 0 without "later", not left at 2.
        QVERIFY(!platform::upgradeSchema(db, next, &e));
        QVERIFY2(e.message.contains(u"absent"_s), qPrintable(e.message));
        QVERIFY(!db.hasTable(u"later"_s));
        QCOMPARE(platform::storedVersion(db).value(), 0);
        db.close();
        // Compared after the close, so nothing still held by the connection is missed.
        QCOMPARE(bytes(path), before);
        // The user sees the engine's text.
        const QString text = messageFor(program, e, path);
        QVERIFY2(text.contains(e.message), qPrintable(text));
    }

    void registerFileStatesItsCipher()
    {
        const QString path = copyOfFixture(Register, u"cipher"_s);
        // Encrypted from its first byte: no SQLite header in the clear.
        QVERIFY(!bytes(path).startsWith("SQLite format 3"));
        Database db;
        DbError e;
        QVERIFY2(ruvelle::openRegisterDatabase(db, path, ruvelle::kDefaultDatabasePassword, false, &e),
                 qPrintable(e.message));
        // SQLCipher can read a file only with the page size and key rounds it was made with.
        // Different values here would shut users out of their existing registers.
        QCOMPARE(db.scalar(u"PRAGMA cipher_page_size"_s).toInt(), 1024);
        QCOMPARE(db.scalar(u"PRAGMA kdf_iter"_s).toInt(), 64000);
        // Captions and the login password came with the file.
        QCOMPARE(ruvelle::readCaptions(db).value(0), ruvelle::initialCaptions().value(0));
        QCOMPARE(ruvelle::CheckPassword(db, ruvelle::kInitialLoginPassword).value(), true);
        db.close();
        Database wrong;
        // With a wrong key the first page decrypts to bytes that are no SQLite header, so the
        // error is that the file is not a database. `mayCreate` is false, so no new file can hide
        // it.
        QVERIFY(!ruvelle::openRegisterDatabase(wrong, path, u"not the key"_s, false, &e));
        QCOMPARE(e.kind, DbError::Kind::NotADatabase);
    }
};

QTEST_MAIN(TestFileVersions)
#include "tst_fileversions.moc"
