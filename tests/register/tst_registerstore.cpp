/*
 * Checks how the register's encrypted file is created, opened, refused and read, calling the store
 * functions directly without windows. Each test begins with no file at m_path and opens it through
 * the shared m_db, which cleanup() closes. The flag given to openRegisterDatabase says whether a
 * missing file may be created, and the refusal tests compare digests to show that existing files
 * are not altered. The password tests write their own rows, so they depend on the same case
 * folding and hashing that the store uses.
 */
#include "platform/db/cipher/ciphersqldriver.h"
#include "platform/db/database.h"
#include "platform/db/passwordhash.h"
#include "platform/testing/filecontents.h"
#include "platform/testing/sqltest.h"
#include "register/files/patientfiles.h"
#include "register/shell/registerstore.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using platform::Database;
using platform::DbError;
using platform::testing::fileDigest;

class TestRegisterStore : public QObject {
    Q_OBJECT

private:
    // One folder serves the whole run, which is why init() has to remove the file of the test
    // before.
    QTemporaryDir m_dir;
    QString m_path;
    Database m_db;

    void writeFile(const QByteArray &bytes)
    {
        // Closed when the function returns, so the bytes are on disk before a test takes their
        // digest.
        QFile f(m_path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    void addPasswordRow(const QString &text)
    {
        // Case is folded before hashing because two hashes cannot be compared without regard to
        // case. "Other" is stored as the hash of "other", which any spelling then matches once it
        // is folded too.
        QVERIFY_EXEC(m_db, u"INSERT INTO \"TablePassWord\" (\"Word\") VALUES (?)"_s,
                     {platform::passwords::hash(text.toCaseFolded())});
    }

private slots:
    void init()
    {
        m_path = m_dir.filePath(u"Data.mdb"_s);
        QFile::remove(m_path);
    }
    void cleanup() { m_db.close(); }

    void newInstallationMakesTablesAndFirstRows()
    {
        DbError e;
        QVERIFY2(ruvelle::openRegisterDatabase(m_db, m_path, u"velquard"_s, true, &e), qPrintable(e.message));
        for (const QString &t : {u"TableDataParet"_s, u"Agent"_s, u"NameFelds"_s, u"TablePassWord"_s}) {
            QVERIFY2(m_db.hasTable(t), qPrintable(t));
            // Each table must also carry the row id column, by which the store can tell otherwise
            // equal rows apart.
            QVERIFY(m_db.columnsOf(t).contains(platform::kRowIdColumn));
        }
        QCOMPARE(m_db.scalar(u"SELECT count(*) FROM \"TablePassWord\""_s).toInt(), 1);
        // The first password is stored as a hash from the start, not as text to be converted
        // later.
        QVERIFY(platform::passwords::isHash(m_db.scalar(u"SELECT \"Word\" FROM \"TablePassWord\""_s).toString()));
        // Compared as a filled optional, so a check that gives no answer fails the test just as a
        // wrong answer does.
        QCOMPARE(ruvelle::CheckPassword(m_db, ruvelle::kInitialLoginPassword), std::optional<bool>(true));
        QCOMPARE(ruvelle::readCaptions(m_db), ruvelle::initialCaptions());
    }

    void reopensWithThePasswordOnly()
    {
        QVERIFY(ruvelle::openRegisterDatabase(m_db, m_path, u"velquard"_s, true));
        m_db.close();
        // The same key without leave to create: the file made above must be found and opened.
        QVERIFY(ruvelle::openRegisterDatabase(m_db, m_path, u"velquard"_s, false));
        m_db.close();
        const QByteArray before = fileDigest(m_path);
        DbError e;
        QVERIFY(!ruvelle::openRegisterDatabase(m_db, m_path, u"wrong"_s, false, &e));
        // A wrong key is reported like a file of another kind, since without the right key the
        // content cannot be recognised as a database.
        QCOMPARE(e.kind, DbError::Kind::NotADatabase);
        QCOMPARE(fileDigest(m_path), before);
    }

    void refusedFilesStayUntouched_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("kind");
        // 4096 bytes of zeros with the 15-character text at offset 4, which the store reports as
        // the legacy format.
        QByteArray jet(4096, '\0');
        jet.replace(4, 15, "Standard Jet DB");
        QTest::newRow("jet") << jet << int(DbError::Kind::LegacyFormat);
        QTest::newRow("text") << QByteArray("not a database at all, just words\n").repeated(100)
                              << int(DbError::Kind::NotADatabase);
        QTest::newRow("empty") << QByteArray() << int(DbError::Kind::NotADatabase);
    }
    void refusedFilesStayUntouched()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, kind);
        writeFile(bytes);
        const QByteArray before = fileDigest(m_path);
        DbError e;
        // Even when creating is allowed, an existing file is never replaced.
        QVERIFY(!ruvelle::openRegisterDatabase(m_db, m_path, u"velquard"_s, true, &e));
        // SQLite accepts a file of zero length as a database with no tables. Either answer is
        // therefore right for it: not a database, or a database without the register's tables.
        if (bytes.isEmpty())
            QVERIFY(e.kind == DbError::Kind::NotADatabase || e.kind == DbError::Kind::MissingTable);
        else
            QCOMPARE(int(e.kind), kind);
        QVERIFY(!e.message.isEmpty());
        QCOMPARE(fileDigest(m_path), before);
        // For the empty row this shows that the file is still 0 bytes long and was not filled with
        // new tables.
        QCOMPARE(QFile(m_path).size(), bytes.size());
    }

    void otherProgramsDatabaseRefused()
    {
        // The driver has to be registered before a database can be opened by its name.
        platform::registerCipherDriver();
        Database::Options o;
        o.createIfMissing = true;
        o.driver = QString(platform::CipherDriverName);
        o.password = u"velquard"_s;
        QVERIFY(m_db.open(m_path, o));
        QVERIFY_EXEC(m_db, u"CREATE TABLE other (x)"_s);
        m_db.close();
        const QByteArray before = fileDigest(m_path);
        DbError e;
        // The key fits and creating is allowed, but the tables are not the register's. The store
        // must refuse it instead of adding its own tables to another program's data.
        QVERIFY(!ruvelle::openRegisterDatabase(m_db, m_path, u"velquard"_s, true, &e));
        QCOMPARE(e.kind, DbError::Kind::MissingTable);
        QCOMPARE(fileDigest(m_path), before);
    }

    void missingFileNotCreatedUnlessAllowed()
    {
        DbError e;
        QVERIFY(!ruvelle::openRegisterDatabase(m_db, m_path, u"velquard"_s, false, &e));
        QCOMPARE(e.kind, DbError::Kind::MissingFile);
        QVERIFY(!QFile::exists(m_path));
    }

    void fileHoldsNoReadableText()
    {
        QVERIFY(ruvelle::openRegisterDatabase(m_db, m_path, u"velquard"_s, true));
        const QString name = u"Zebulon Marchetti"_s;
        // Each value is a distinctive text, so finding one in the raw bytes could not be chance.
        QStringList file{u"FN-778899"_s,
                         u"2026/03/14"_s,
                         name,
                         u"ID-5544332211"_s,
                         u"Nationality-Xy"_s,
                         u"0555123456"_s,
                         u"0555987654"_s,
                         u"Street of Lanterns 12"_s,
                         u"FreeOne"_s,
                         u"FreeTwo"_s,
                         u"FreeThree"_s,
                         u"FreeFour"_s};
        QVERIFY(ruvelle::patientfiles::addFile(m_db, file));
        // Puts a known password through the store, so that the search below also covers how
        // passwords are written.
        QVERIFY(ruvelle::ReplacePassword(m_db, ruvelle::kInitialLoginPassword, u"SecretWordQ"_s));
        m_db.close();
        QFile f(m_path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        // Without this an empty file would pass, as nothing can be found in it.
        QVERIFY(bytes.size() > 0);
        // Besides the patient's fields, the search covers the login password, the database key, a
        // table name and the words that begin a plain SQLite file. If any of them is readable,
        // part of the file was left unencrypted.
        for (const QString &s : file
                 + QStringList{u"secretwordq"_s, u"SecretWordQ"_s, u"velquard"_s, u"TableDataParet"_s,
                               u"SQLite format"_s}) {
            QVERIFY2(!bytes.contains(s.toUtf8()), qPrintable(s));
            // The lower-case form is searched too, because passwords are folded before they are
            // hashed.
            QVERIFY2(!bytes.contains(s.toUtf8().toLower()), qPrintable(s));
        }
    }

    void passwordChecks_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("matches");
        QTest::newRow("same") << u"Dent'al 1"_s << true;
        QTest::newRow("other-case") << u"DENT'AL 1"_s << true;
        QTest::newRow("not-trimmed") << u" Dent'al 1"_s << false;
        QTest::newRow("empty") << QString() << false;
        // The quotes must be compared as plain characters and not become part of a query.
        QTest::newRow("quote-trick") << u"' OR '1'='1"_s << false;
        // Matches the second row only, so the check has to look beyond the first.
        QTest::newRow("second-row") << u"other"_s << true;
    }
    void passwordChecks()
    {
        QFETCH(QString, typed);
        QFETCH(bool, matches);
        QVERIFY(ruvelle::openRegisterDatabase(m_db, m_path, u"velquard"_s, true));
        // Removes the row a new register comes with, leaving just the two added here.
        QVERIFY_EXEC(m_db, u"DELETE FROM \"TablePassWord\""_s);
        addPasswordRow(u"Dent'al 1"_s);
        addPasswordRow(u"Other"_s);
        QCOMPARE(ruvelle::CheckPassword(m_db, typed), std::optional<bool>(matches));
    }

    void emptyStoredPasswordOpensWithEmptyBox()
    {
        QVERIFY(ruvelle::openRegisterDatabase(m_db, m_path, u"velquard"_s, true));
        // False while only the first password is stored; it turns true once a row with the empty
        // text's hash is added. An empty box is thus compared like any other entry, not refused
        // beforehand.
        QCOMPARE(ruvelle::CheckPassword(m_db, QString()), std::optional<bool>(false));
        addPasswordRow(QString());
        QCOMPARE(ruvelle::CheckPassword(m_db, QString()), std::optional<bool>(true));
    }

    void replaceRewritesFirstMatchingRowOnly()
    {
        QVERIFY(ruvelle::openRegisterDatabase(m_db, m_path, u"velquard"_s, true));
        QVERIFY_EXEC(m_db, u"DELETE FROM \"TablePassWord\""_s);
        addPasswordRow(u"alpha"_s);
        addPasswordRow(u"beta"_s);
        addPasswordRow(u"beta"_s);
        // Of alpha, beta, beta only the first beta becomes gamma: the typed "BETA" matches both,
        // and the search stops at the earlier row.
        QVERIFY(ruvelle::ReplacePassword(m_db, u"BETA"_s, u"gamma"_s));
        const platform::RowSet rows = m_db.query(u"SELECT \"Word\" FROM \"TablePassWord\" ORDER BY \"_rid\""_s);
        QCOMPARE(rows.count(), 3);
        QVERIFY(platform::passwords::verify(rows.row(0).value(0).toString(), u"alpha"_s));
        QVERIFY(platform::passwords::verify(rows.row(1).value(0).toString(), u"gamma"_s));
        QVERIFY(platform::passwords::verify(rows.row(2).value(0).toString(), u"beta"_s));
        // The third row still holds the old text, so it still opens.
        QCOMPARE(ruvelle::CheckPassword(m_db, u"beta"_s), std::optional<bool>(true));
        // With no matching row nothing is replaced and the result is false.
        QVERIFY(!ruvelle::ReplacePassword(m_db, u"delta"_s, u"x"_s));
    }

    void changeToSameTextAndOldOneGone()
    {
        QVERIFY(ruvelle::openRegisterDatabase(m_db, m_path, u"velquard"_s, true));
        // The old and the new text are equal, which still counts as a successful change.
        QVERIFY(ruvelle::ReplacePassword(m_db, ruvelle::kInitialLoginPassword, ruvelle::kInitialLoginPassword));
        QCOMPARE(ruvelle::CheckPassword(m_db, ruvelle::kInitialLoginPassword), std::optional<bool>(true));
        QVERIFY(ruvelle::ReplacePassword(m_db, ruvelle::kInitialLoginPassword, u"newer"_s));
        QCOMPARE(ruvelle::CheckPassword(m_db, ruvelle::kInitialLoginPassword), std::optional<bool>(false));
        QCOMPARE(ruvelle::CheckPassword(m_db, u"NEWER"_s), std::optional<bool>(true));
    }

    void captionsWithoutRow()
    {
        QVERIFY(ruvelle::openRegisterDatabase(m_db, m_path, u"velquard"_s, true));
        QVERIFY_EXEC(m_db, u"DELETE FROM \"NameFelds\""_s);
        // Without a row the result is four empty captions, not an empty list, so callers can still
        // index all four.
        QCOMPARE(ruvelle::readCaptions(m_db), QStringList(4));
        // The apostrophe shows that captions are stored as data and need no escaping.
        const QStringList c{u"a"_s, u"b'"_s, u"c"_s, u"d"_s};
        QVERIFY(ruvelle::saveCaptions(m_db, c));
        QCOMPARE(ruvelle::readCaptions(m_db), c);
        // Saving has to add the missing row, since an update alone would change nothing, and must
        // add just one.
        QCOMPARE(m_db.scalar(u"SELECT count(*) FROM \"NameFelds\""_s).toInt(), 1);
    }
};

// Makes a QCoreApplication only: nothing here shows a window, so the tests run without a display.
QTEST_GUILESS_MAIN(TestRegisterStore)
#include "tst_registerstore.moc"
