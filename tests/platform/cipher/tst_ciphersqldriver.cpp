/*
 * Exercises an encrypting SQLite driver for Qt SQL, mostly through the ordinary Qt SQL classes and
 * in places through direct calls that compact or verify a file. One temporary directory serves the
 * whole run; tests put files of their own into it and reach them through connections made by
 * connect() or openNew(). initTestCase() has to run first, because it registers the driver those
 * helpers ask for by name. After each test or data row cleanup() drops all connections, while the
 * files stay, so tests whose data rows share a file must allow for finding it there. Several tests
 * also compare raw file bytes, to show what was encrypted or left untouched.
 */
#include "platform/db/cipher/ciphersqldriver.h"

#include <QDataWidgetMapper>
#include <QDateTime>
#include <QFile>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QSqlIndex>
#include <QSqlTableModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;
using platform::CipherDriverName;

namespace {

// The default of the helpers. The rows of wrongPasswordLeavesFileAlone_data() are near misses of
// this text, so the two have to change together.
const QString Password = u"velquard"_s;

// Gives an empty array both for an empty file and for one that cannot be opened. A test that only
// looks for the absence of something must check the size first.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Replaces whatever the file held. A short write counts as failure, and the file is closed when
// the function returns, so the caller can read it back at once.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

class TestCipherSqlDriver : public QObject {
    Q_OBJECT

private:
    // Deleted with its contents when the test object goes. Since files outlive the test that made
    // them, a new test needs a file name of its own, or its CREATE TABLE would meet an existing
    // table.
    QTemporaryDir m_dir;
    // Goes up for each connection and is not reset by cleanup(). Qt replaces a connection when its
    // name is added again, so tests holding two at once depend on the names differing: c1, c2 and
    // so on.
    int m_connections = 0;

    QString path(const QString &name) const { return m_dir.filePath(name); }

    // Sets up a connection but leaves it closed, so that a test expecting a refusal can call
    // open() itself and look at the error. The returned object is a handle to the named
    // connection; copies of it share one state.
    QSqlDatabase connect(const QString &file, const QString &password, const QString &options = QString())
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(CipherDriverName, u"c%1"_s.arg(++m_connections));
        db.setDatabaseName(file);
        db.setPassword(password);
        db.setConnectOptions(options);
        return db;
    }

    // Creates the file if it is missing and opens it if it exists, so tests also use it to reopen
    // a file. A failure is only printed here: the caller gets a closed connection and notices
    // through isOpen() or its first statement.
    QSqlDatabase openNew(const QString &file, const QString &password = Password)
    {
        QSqlDatabase db = connect(file, password);
        if (!db.open())
            qWarning() << db.lastError().text();
        return db;
    }

    // A file with one table of patients and the given names.
    void createPatients(const QString &file, const QStringList &names, const QString &password = Password)
    {
        // QVERIFY2 returns from the function it stands in. A failure below marks the running test
        // as failed and leaves this helper, but the calling test carries on.
        QSqlDatabase db = openNew(file, password);
        QSqlQuery q(db);
        QVERIFY2(q.exec(u"CREATE TABLE patients (id INTEGER PRIMARY KEY, name TEXT NOT NULL, note TEXT)"_s),
                 qPrintable(q.lastError().text()));
        // Prepared once and run per name. After each exec() the positional binding starts again at
        // the first placeholder. SQLite numbers the rows in the order of insertion, so ORDER BY id
        // gives back the order of the list.
        QVERIFY(q.prepare(u"INSERT INTO patients (name) VALUES (?)"_s));
        for (const QString &name : names) {
            q.addBindValue(name);
            QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        }
        // Callers go on to read the raw bytes or open the file through another connection, so this
        // one lets go of it first.
        db.close();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        platform::registerCipherDriver();
        platform::registerCipherDriver(); // a second call changes nothing
        QVERIFY(QSqlDatabase::drivers().contains(CipherDriverName));
        // Qt's own SQLite driver is needed too: some tests make an unencrypted database with it
        // for comparison.
        QVERIFY(QSqlDatabase::isDriverAvailable(u"QSQLITE"_s));
    }

    // Qt Test runs this after each test function and each data row. By then the local database and
    // query objects of the test are gone, as removeDatabase() requires; otherwise Qt warns that
    // the connection is still in use.
    void cleanup()
    {
        for (const QString &name : QSqlDatabase::connectionNames())
            QSqlDatabase::removeDatabase(name);
    }

    void roundTrip_data()
    {
        QTest::addColumn<QString>("password");
        QTest::newRow("latin password") << Password;
        // Letters, spaces and digits outside ASCII, so the password takes more bytes in UTF-8 than
        // it has characters.
        QTest::newRow("arabic password") << u"كلمة سر ٢٠٢٤"_s;
    }

    // Writes through one connection, searches the raw file for anything readable, then reads the
    // names through a second connection. The last part works only if the same password leads to
    // the same key both times.
    void roundTrip()
    {
        QFETCH(QString, password);
        // The row's tag is part of the name, so each password gets a file of its own.
        const QString file = path(u"round-%1.db"_s.arg(QString::fromUtf8(QTest::currentDataTag())));
        const QStringList names{u"Margaret Holloway"_s, u"فاطمة الزهراء عبد الرحمن"_s};
        createPatients(file, names, password);

        const QByteArray bytes = fileBytes(file);
        // An unreadable file would give an empty array, and all the negative checks below would
        // then pass without having looked at anything.
        QVERIFY(bytes.size() > 0);
        // An ordinary SQLite file begins with this text, so its absence shows that the start of
        // the file is not in the plain format either.
        QVERIFY(!bytes.startsWith("SQLite format 3"));
        // SQLite keeps the text of each CREATE statement in its schema table, where it would be
        // readable in a plain file.
        QVERIFY(!bytes.contains("CREATE TABLE"));
        QVERIFY(!bytes.contains(password.toUtf8()));
        for (const QString &name : names) {
            QVERIFY(!bytes.contains(name.toUtf8()));
            // SQLite can store text as UTF-16 as well as UTF-8, so both forms are searched for. A
            // QString unit takes two bytes: the 17 characters of the first name make 34 bytes.
            QVERIFY(!bytes.contains(QByteArray(reinterpret_cast<const char *>(name.utf16()), name.size() * 2)));
        }

        QSqlDatabase db = openNew(file, password);
        QVERIFY(db.isOpen());
        QSqlQuery q(db);
        QVERIFY(q.exec(u"SELECT name FROM patients ORDER BY id"_s));
        QStringList read;
        while (q.next())
            read << q.value(0).toString();
        QCOMPARE(read, names);
    }

    void wrongPasswordLeavesFileAlone_data()
    {
        QTest::addColumn<QString>("password");
        QTest::newRow("other") << u"wrong-one"_s;
        QTest::newRow("other letter case") << u"Velquard"_s;
        QTest::newRow("trailing space") << u"velquard "_s;
    }

    // The rows share one file, created by whichever runs first. Besides failing with the right
    // error, the attempt must not change a byte of the file.
    void wrongPasswordLeavesFileAlone()
    {
        QFETCH(QString, password);
        const QString file = path(u"wrong.db"_s);
        if (!QFile::exists(file))
            createPatients(file, {u"Amal"_s});
        const QByteArray before = fileBytes(file);

        QSqlDatabase db = connect(file, password);
        QVERIFY(!db.open());
        QVERIFY(!db.isOpen());
        // The message is checked for its wording, the native code for what the engine itself
        // reported.
        const QSqlError error = db.lastError();
        QVERIFY2(error.text().contains(u"password is wrong"_s), qPrintable(error.text()));
        QCOMPARE(error.nativeErrorCode(), u"26"_s); // SQLITE_NOTADB
        // Trimmed because of the row with the trailing space: a message quoting the password
        // without that space would otherwise slip through.
        QVERIFY(!error.text().contains(password.trimmed()));
        QVERIFY(!error.text().contains(Password));

        QCOMPARE(fileBytes(file), before);
        // SQLite puts its rollback journal beside the database under this name. One left here
        // would mean that the failed open had started to write.
        QVERIFY(!QFile::exists(file + u"-journal"_s));
    }

    void foreignFilesRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("text file") << u"text"_s;
        QTest::newRow("plain SQLite file") << u"sqlite"_s;
        QTest::newRow("random bytes") << u"random"_s;
    }

    // Makes a file of the given kind, tries to open it as an encrypted database, and expects a
    // refusal that leaves the bytes as they were.
    void foreignFilesRefused()
    {
        QFETCH(QString, kind);
        const QString file = path(u"foreign-%1.db"_s.arg(kind));
        if (kind == u"text"_s) {
            QVERIFY(writeFile(file, "Name,Phone\nAmal,0100\n"));
        } else if (kind == u"random"_s) {
            QByteArray noise(8192, '\0');
            // The fixed seed gives the same bytes on each run, so a failure can be repeated.
            // bounded(256) covers 0 to 255, every value a byte can have.
            QRandomGenerator generator(7);
            for (char &c : noise)
                c = char(generator.bounded(256));
            QVERIFY(writeFile(file, noise));
        } else {
            QSqlDatabase plain = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"plain"_s);
            plain.setDatabaseName(file);
            QVERIFY(plain.open());
            // SQLite writes nothing to a new file until something is stored, so a table and a row
            // are needed to get a real database file.
            QSqlQuery q(plain);
            QVERIFY(q.exec(u"CREATE TABLE t (a TEXT)"_s));
            QVERIFY(q.exec(u"INSERT INTO t VALUES ('x')"_s));
            // Closed before the snapshot below, so that the bytes compared are final.
            plain.close();
        }
        const QByteArray before = fileBytes(file);

        QSqlDatabase db = connect(file, Password);
        QVERIFY(!db.open());
        QVERIFY2(db.lastError().text().contains(u"not an encrypted database"_s), qPrintable(db.lastError().text()));
        QCOMPARE(fileBytes(file), before);
    }

    void emptyPasswordRefused()
    {
        const QString file = path(u"no-password.db"_s);
        QSqlDatabase db = connect(file, QString());
        QVERIFY(!db.open());
        QVERIFY2(db.lastError().text().contains(u"password"_s), qPrintable(db.lastError().text()));
        // The refusal must not leave a new file behind, as an open that creates would.
        QVERIFY(!QFile::exists(file));
    }

    // Covers the option that forbids creating a file, for a missing file and for an empty one, and
    // an option the driver does not know.
    void existingOnlyDoesNotCreate()
    {
        const QString file = path(u"missing.db"_s);
        QSqlDatabase db = connect(file, Password, u"CIPHER_OPEN_EXISTING"_s);
        QVERIFY(!db.open());
        QCOMPARE(db.lastError().nativeErrorCode(), u"14"_s); // SQLITE_CANTOPEN
        QVERIFY(!QFile::exists(file));

        // An unknown option makes open() fail instead of being ignored. Ignored, a misspelt option
        // would let a missing file be created unnoticed.
        QSqlDatabase bad = connect(file, Password, u"CIPHER_NO_SUCH_OPTION"_s);
        QVERIFY(!bad.open());
        QVERIFY(!QFile::exists(file));

        // SQLite alone would take an empty file for an empty database.
        const QString empty = path(u"empty.db"_s);
        QVERIFY(writeFile(empty, QByteArray()));
        QSqlDatabase none = connect(empty, Password, u"CIPHER_OPEN_EXISTING"_s);
        QVERIFY(!none.open());
        QVERIFY(none.lastError().text().contains(u"not an encrypted database"_s));
        // Still zero bytes: the failed open has not turned the file into a database.
        QCOMPARE(QFileInfo(empty).size(), 0);
        QString error;
        QVERIFY(!platform::cipherVerify(empty, Password, &error));
        QVERIFY(error.contains(u"empty"_s));
    }

    void uniqueViolationCode()
    {
        QSqlDatabase db = openNew(path(u"unique.db"_s));
        QSqlQuery q(db);
        QVERIFY(q.exec(u"CREATE TABLE t (id INTEGER PRIMARY KEY, code TEXT UNIQUE)"_s));
        QVERIFY(q.exec(u"INSERT INTO t (code) VALUES ('A1')"_s));
        QVERIFY(!q.exec(u"INSERT INTO t (code) VALUES ('A1')"_s));
        // SQLite's extended code for a broken UNIQUE rule: the basic constraint code 19 plus 8 *
        // 256 gives 2067. The basic code alone would not tell this from other broken constraints.
        QCOMPARE(q.lastError().nativeErrorCode(), u"2067"_s);
        QCOMPARE(q.lastError().type(), QSqlError::StatementError);
        QVERIFY(q.lastError().databaseText().contains(u"UNIQUE"_s));
    }

    // Texts that would change the meaning of a statement if they were pasted into it: quotes,
    // wildcards, a closing bracket with a further statement, and things that look like
    // placeholders.
    void boundParameters_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("single quote") << u"O'Brien"_s;
        QTest::newRow("double quote") << u"say \"hello\""_s;
        QTest::newRow("percent and underscore") << u"100% a_b"_s;
        QTest::newRow("statement text") << u"x'); DROP TABLE t; --"_s;
        QTest::newRow("arabic with quote") << u"عبد الله's"_s;
        QTest::newRow("colon name inside") << u":name ?"_s;
    }

    // Stores each value and finds it again through named, repeated and positional placeholders and
    // through LIKE. The rows share one file, so the table is created only if missing and emptied
    // first; the counts of 1 depend on that.
    void boundParameters()
    {
        QFETCH(QString, value);
        QSqlDatabase db = openNew(path(u"bind.db"_s));
        QSqlQuery q(db);
        QVERIFY(q.exec(u"CREATE TABLE IF NOT EXISTS t (id INTEGER PRIMARY KEY, a TEXT, b TEXT)"_s));
        QVERIFY(q.exec(u"DELETE FROM t"_s));

        QVERIFY(q.prepare(u"INSERT INTO t (a, b) VALUES (:value, :other)"_s));
        // Bound in the opposite order to the placeholders, so the match has to be by name and not
        // by position.
        q.bindValue(u":other"_s, u"-"_s);
        q.bindValue(u":value"_s, value);
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));

        // A named placeholder used twice, and positional ones.
        QVERIFY(q.prepare(u"SELECT count(*) FROM t WHERE a = :v OR b = :v"_s));
        // One binding fills both places. Only column a holds the value, as b was given a dash, so
        // one row is counted.
        q.bindValue(u":v"_s, value);
        QVERIFY(q.exec() && q.next());
        QCOMPARE(q.value(0).toInt(), 1);

        QVERIFY(q.prepare(u"SELECT a FROM t WHERE a = ? AND b = ?"_s));
        q.addBindValue(value);
        q.addBindValue(u"-"_s);
        QVERIFY(q.exec() && q.next());
        QCOMPARE(q.value(0).toString(), value);

        // Wildcards in a value match literally once escaped.
        QVERIFY(q.exec(u"INSERT INTO t (a, b) VALUES ('100 and more', '-')"_s));
        QVERIFY(q.prepare(u"SELECT count(*) FROM t WHERE a LIKE ? ESCAPE '\\'"_s));
        QString pattern = value;
        // The backslash has to be doubled first; done last, it would also double the ones added
        // for the wildcards. 100% a_b becomes 100\% a\_b.
        pattern.replace(u"\\"_s, u"\\\\"_s).replace(u"%"_s, u"\\%"_s).replace(u"_"_s, u"\\_"_s);
        q.addBindValue(pattern);
        QVERIFY(q.exec() && q.next());
        QCOMPARE(q.value(0).toInt(), 1);

        // The table is still there, also after the row whose text contains DROP TABLE.
        QVERIFY(q.exec(u"SELECT count(*) FROM sqlite_master WHERE name = 't'"_s) && q.next());
        QCOMPARE(q.value(0).toInt(), 1);
    }

    // Two placeholders and one value: the statement must fail and not run with the second place
    // left null.
    void parameterCountMismatch()
    {
        QSqlDatabase db = openNew(path(u"mismatch.db"_s));
        QSqlQuery q(db);
        QVERIFY(q.prepare(u"SELECT ?, ?"_s));
        q.addBindValue(1);
        QVERIFY(!q.exec());
        QVERIFY(q.lastError().text().contains(u"mismatch"_s));
    }

    void oneStatementAtATime()
    {
        QSqlDatabase db = openNew(path(u"single.db"_s));
        QSqlQuery q(db);
        QVERIFY(q.exec(u"CREATE TABLE t (a)"_s));
        // Refused as a whole: the first of the two INSERTs must not run either, which the final
        // result of just 3 confirms.
        QVERIFY(!q.exec(u"INSERT INTO t VALUES (1); INSERT INTO t VALUES (2)"_s));
        // A closing semicolon, blanks and a comment after the statement do not count as a second
        // one.
        QVERIFY(q.exec(u"INSERT INTO t VALUES (3);  -- the last one\n"_s));
        QVERIFY(q.exec(u"SELECT group_concat(a) FROM t"_s) && q.next());
        QCOMPARE(q.value(0).toString(), u"3"_s);
    }

    void nullsBlobsAndTypes()
    {
        QSqlDatabase db = openNew(path(u"types.db"_s));
        QSqlQuery q(db);
        QVERIFY(q.exec(u"CREATE TABLE t (id INTEGER PRIMARY KEY, txt TEXT, bin BLOB, num INTEGER, real REAL)"_s));
        // The length is given because the data contains zero bytes, at which a plain C string
        // would end: 4 bytes, a space, the 4 letters and a last zero make 10.
        const QByteArray blob("\x00\x01\xff\xfe zero\x00", 10);
        struct Row {
            QVariant txt, bin, num, real;
        };
        // One row of nulls, one of empty but present values, one of ordinary data. qint64(1) << 40
        // does not fit in 32 bits, so a cut to int would show.
        const QList<Row> rows{
            {QVariant(QMetaType::fromType<QString>()), QVariant(QMetaType::fromType<QByteArray>()), QVariant(),
             QVariant()},
            {QString(u""_s), QByteArray("", 0), qint64(1) << 40, 1.5},
            {QString(u"نص"_s), blob, true, -0.25},
        };
        QVERIFY(q.prepare(u"INSERT INTO t (txt, bin, num, real) VALUES (?, ?, ?, ?)"_s));
        for (const Row &row : rows) {
            q.addBindValue(row.txt);
            q.addBindValue(row.bin);
            q.addBindValue(row.num);
            q.addBindValue(row.real);
            QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        }
        // typeof(bin) asks the engine what was stored, which separates a null from a blob of
        // length zero without relying on the driver's own conversion.
        QVERIFY(q.exec(u"SELECT txt, bin, num, real, typeof(bin) FROM t ORDER BY id"_s));

        QVERIFY(q.next());
        for (int c = 0; c < 4; ++c)
            QVERIFY(q.isNull(c));
        QCOMPARE(q.value(4).toString(), u"null"_s);

        QVERIFY(q.next());
        QVERIFY(!q.isNull(0));
        // An empty text must come back as an empty string and not as a null one, since null and
        // empty mean different things to QString too.
        QVERIFY(!q.value(0).toString().isNull());
        QVERIFY(q.value(0).toString().isEmpty());
        QVERIFY(!q.isNull(1));
        QCOMPARE(q.value(4).toString(), u"blob"_s);
        QCOMPARE(q.value(2).toLongLong(), qint64(1) << 40);
        QCOMPARE(q.value(3).toDouble(), 1.5);

        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), u"نص"_s);
        QCOMPARE(q.value(1).typeId(), QMetaType::QByteArray);
        QCOMPARE(q.value(1).toByteArray(), blob);
        // SQLite has no boolean type; true is stored as the integer 1.
        QCOMPARE(q.value(2).toInt(), 1);
        QCOMPARE(q.value(3).toDouble(), -0.25);
        QVERIFY(!q.next());

        // The query has passed its last row, and the record must still describe the columns. It
        // has five, the typeof() expression included.
        const QSqlRecord record = q.record();
        QCOMPARE(record.count(), 5);
        QCOMPARE(record.fieldName(1), u"bin"_s);
        QCOMPARE(record.field(1).metaType(), QMetaType::fromType<QByteArray>());
        QCOMPARE(record.field(0).tableName(), u"t"_s);
    }

    // Row i holds the value i, so a value read back tells the position directly. The same 1000
    // rows are then walked by a scrolling query, a forward-only query and two Qt models.
    void seeking()
    {
        QSqlDatabase db = openNew(path(u"seek.db"_s));
        QSqlQuery q(db);
        QVERIFY(q.exec(u"CREATE TABLE t (id INTEGER PRIMARY KEY, n INTEGER)"_s));
        // One transaction for all the inserts; otherwise SQLite would commit each of the 1000 rows
        // separately, which is far slower.
        QVERIFY(db.transaction());
        QVERIFY(q.prepare(u"INSERT INTO t (n) VALUES (?)"_s));
        for (int i = 0; i < 1000; ++i) {
            q.addBindValue(i);
            QVERIFY(q.exec());
        }
        QVERIFY(db.commit());

        QSqlQuery s(db);
        QVERIFY(s.exec(u"SELECT n FROM t ORDER BY n"_s));
        QCOMPARE(s.size(), -1); // SQLite cannot tell before reading all rows
        QVERIFY(s.seek(500));
        QCOMPARE(s.value(0).toInt(), 500);
        // SQLite itself steps only forward through a result, so going back tests the driver's
        // handling of rows already passed.
        QVERIFY(s.previous());
        QCOMPARE(s.value(0).toInt(), 499);
        QVERIFY(s.last());
        QCOMPARE(s.at(), 999);
        QCOMPARE(s.value(0).toInt(), 999);
        QVERIFY(s.first());
        QCOMPARE(s.value(0).toInt(), 0);
        // A relative seek: from row 0, ten further.
        QVERIFY(s.seek(10, true));
        QCOMPARE(s.value(0).toInt(), 10);
        // The last row has index 999, so this is the first position that does not exist.
        QVERIFY(!s.seek(1000));

        QSqlQuery forward(db);
        // Has to be set before exec() to apply to that query.
        forward.setForwardOnly(true);
        QVERIFY(forward.exec(u"SELECT n FROM t ORDER BY n"_s));
        int count = 0;
        while (forward.next()) {
            QCOMPARE(forward.value(0).toInt(), count);
            ++count;
        }
        QCOMPARE(count, 1000);

        QSqlQueryModel queryModel;
        queryModel.setQuery(u"SELECT id, n FROM t ORDER BY n"_s, db);
        QVERIFY(!queryModel.lastError().isValid());
        // The driver cannot tell the size of a result, so the model loads rows in portions and
        // rowCount() covers only those fetched so far. Without this loop the count would fall
        // short of 1000.
        while (queryModel.canFetchMore())
            queryModel.fetchMore();
        QCOMPARE(queryModel.rowCount(), 1000);
        QCOMPARE(queryModel.data(queryModel.index(777, 1)).toInt(), 777);
        QCOMPARE(queryModel.data(queryModel.index(3, 1)).toInt(), 3);

        QSqlTableModel tableModel(nullptr, db);
        tableModel.setTable(u"t"_s);
        QVERIFY(tableModel.select());
        while (tableModel.canFetchMore())
            tableModel.fetchMore();
        QCOMPARE(tableModel.rowCount(), 1000);
        // No sort order was set on the model, so this expects SQLite to return the table in the
        // order of its integer key.
        QCOMPARE(tableModel.data(tableModel.index(999, 1)).toInt(), 999);
        QCOMPARE(tableModel.data(tableModel.index(0, 1)).toInt(), 0);
    }

    // Value 1 is rolled back and value 2 committed, so only 2 remains.
    void transactions()
    {
        QSqlDatabase db = openNew(path(u"tx.db"_s));
        QSqlQuery q(db);
        QVERIFY(q.exec(u"CREATE TABLE t (a)"_s));
        QVERIFY(db.transaction());
        QVERIFY(q.exec(u"INSERT INTO t VALUES (1)"_s));
        QVERIFY(db.rollback());
        QVERIFY(db.transaction());
        QVERIFY(q.exec(u"INSERT INTO t VALUES (2)"_s));
        QVERIFY(db.commit());
        // No transaction is open any more, so a second commit must fail, and be reported as a
        // transaction error and not as a statement error.
        QVERIFY(!db.commit());
        QCOMPARE(db.lastError().type(), QSqlError::TransactionError);
        QVERIFY(q.exec(u"SELECT group_concat(a) FROM t"_s) && q.next());
        QCOMPARE(q.value(0).toString(), u"2"_s);
    }

    void lastInsertId()
    {
        QSqlDatabase db = openNew(path(u"rowid.db"_s));
        QSqlQuery q(db);
        QVERIFY(q.exec(u"CREATE TABLE t (id INTEGER PRIMARY KEY, a)"_s));
        QVERIFY(q.exec(u"INSERT INTO t (id, a) VALUES (41, 'x')"_s));
        QCOMPARE(q.lastInsertId().toLongLong(), 41);
        QVERIFY(q.exec(u"INSERT INTO t (a) VALUES ('y')"_s));
        // An INTEGER PRIMARY KEY left out of an INSERT gets the largest existing value plus one,
        // here 41 + 1.
        QCOMPARE(q.lastInsertId().toLongLong(), 42);
        QCOMPARE(q.numRowsAffected(), 1);
    }

    // Uses names that are valid only in quotes, Arabic ones and a bare digit, to check that the
    // driver quotes them when it asks for the structure.
    void metadata()
    {
        QSqlDatabase db = openNew(path(u"meta.db"_s));
        QSqlQuery q(db);
        QVERIFY(q.exec(u"CREATE TABLE \"ملفات\" (id INTEGER PRIMARY KEY AUTOINCREMENT, \"4\" TEXT NOT NULL, "
                       "\"الاسم\" TEXT DEFAULT 'x')"_s));
        // The key lists b before a, against the order of the columns, so primaryIndex() below must
        // follow the key and not the table.
        QVERIFY(q.exec(u"CREATE TABLE pair (a TEXT, b INTEGER, c REAL, PRIMARY KEY (b, a))"_s));
        QVERIFY(q.exec(u"CREATE VIEW names AS SELECT \"الاسم\" FROM \"ملفات\""_s));
        QVERIFY(q.exec(u"INSERT INTO \"ملفات\" (\"4\") VALUES ('v')"_s)); // fills sqlite_sequence

        // The default call lists ordinary tables only: neither the view nor SQLite's own
        // sqlite_sequence may appear.
        QCOMPARE(db.tables(), (QStringList{u"pair"_s, u"ملفات"_s}));
        QCOMPARE(db.tables(QSql::Views), QStringList{u"names"_s});
        const QStringList system = db.tables(QSql::SystemTables);
        QVERIFY(system.contains(u"sqlite_sequence"_s));
        QVERIFY(system.contains(u"sqlite_master"_s));

        const QSqlRecord record = db.record(u"ملفات"_s);
        QCOMPARE(record.count(), 3);
        QVERIFY(record.field(0).isAutoValue());
        QCOMPARE(record.field(1).name(), u"4"_s);
        QCOMPARE(record.field(1).requiredStatus(), QSqlField::Required);
        // The default is given as SQL text, so its quotes are part of the string.
        QCOMPARE(record.field(2).defaultValue().toString(), u"'x'"_s);
        QCOMPARE(db.record(u"\"ملفات\""_s).count(), 3);
        QVERIFY(db.record(u"no_such_table"_s).isEmpty());

        const QSqlIndex key = db.primaryIndex(u"pair"_s);
        QCOMPARE(key.count(), 2);
        QCOMPARE(key.fieldName(0), u"b"_s);
        QCOMPARE(key.fieldName(1), u"a"_s);

        QSqlDriver *driver = db.driver();
        // A quote inside a name is doubled and the whole put in quotes. A name already in quotes
        // is left as it is, so quoting twice does no harm.
        QCOMPARE(driver->escapeIdentifier(u"a\"b"_s, QSqlDriver::FieldName), u"\"a\"\"b\""_s);
        QCOMPARE(driver->escapeIdentifier(u"\"done\""_s, QSqlDriver::TableName), u"\"done\""_s);
        QVERIFY(driver->hasFeature(QSqlDriver::Transactions));
        QVERIFY(driver->hasFeature(QSqlDriver::PreparedQueries));
        // Agrees with seeking(), where size() gives -1. Qt's models decide by this answer whether
        // to load rows in portions.
        QVERIFY(!driver->hasFeature(QSqlDriver::QuerySize));
    }

    // Edits pass through two stages here: the mapper writes the field into the model, and
    // submitAll() writes the model into the table. The final query reads the table itself, so
    // values still waiting in the model would not be found.
    void tableModelMapperAndView()
    {
        const QString file = path(u"model.db"_s);
        createPatients(file, {u"Amal"_s, u"Basma"_s});
        QSqlDatabase db = openNew(file);

        QSqlTableModel model(nullptr, db);
        model.setTable(u"patients"_s);
        // Holds all changes in the model until submitAll(), so the update and the insert go out
        // together.
        model.setEditStrategy(QSqlTableModel::OnManualSubmit);
        QVERIFY(model.select());
        QCOMPARE(model.rowCount(), 2);
        const int nameColumn = model.fieldIndex(u"name"_s);
        QVERIFY(model.setData(model.index(0, nameColumn), u"أمل حسن"_s));
        QSqlRecord added = model.record();
        added.setValue(u"name"_s, u"Carim"_s);
        // Leaves id out of the INSERT, so SQLite assigns the number. As a generated column it
        // would be sent as null or with whatever the record holds.
        added.setGenerated(u"id"_s, false);
        QVERIFY(model.insertRecord(-1, added));
        QVERIFY2(model.submitAll(), qPrintable(model.lastError().text()));

        QTableView view;
        view.setModel(&model);
        QCOMPARE(view.model()->rowCount(), 3);

        QDataWidgetMapper mapper;
        mapper.setModel(&model);
        mapper.setSubmitPolicy(QDataWidgetMapper::ManualSubmit);
        QLineEdit edit;
        mapper.addMapping(&edit, nameColumn);
        // The second row, Basma; row 0 was changed above.
        mapper.setCurrentIndex(1);
        QCOMPARE(edit.text(), u"Basma"_s);
        edit.setText(u"بسمة"_s);
        QVERIFY(mapper.submit());
        QVERIFY2(model.submitAll(), qPrintable(model.lastError().text()));

        QSqlQuery q(db);
        QVERIFY(q.exec(u"SELECT name FROM patients ORDER BY id"_s));
        QStringList names;
        while (q.next())
            names << q.value(0).toString();
        QCOMPARE(names, (QStringList{u"أمل حسن"_s, u"بسمة"_s, u"Carim"_s}));
    }

    // Fills a database, deletes nearly all of it and compacts it into a new file. The copy must be
    // smaller, encrypted with the same password, and keep the settings that are not rows.
    void compaction()
    {
        const QString file = path(u"big.db"_s);
        QSqlDatabase db = openNew(file);
        QSqlQuery q(db);
        QVERIFY(q.exec(u"CREATE TABLE t (id INTEGER PRIMARY KEY AUTOINCREMENT, a TEXT)"_s));
        QVERIFY(q.exec(u"PRAGMA user_version = 7"_s));
        QVERIFY(db.transaction());
        QVERIFY(q.prepare(u"INSERT INTO t (a) VALUES (?)"_s));
        for (int i = 0; i < 2000; ++i) {
            q.addBindValue(u"سجل رقم %1 with some padding text"_s.arg(i));
            QVERIFY(q.exec());
        }
        QVERIFY(db.commit());
        // Keeps ids 1 to 10, whose texts are numbered 0 to 9. The space of the other 1990 rows
        // stays in the source file for reuse, which is why the copy can be smaller.
        QVERIFY(q.exec(u"DELETE FROM t WHERE id > 10"_s));

        const QString target = path(u"compact.db"_s);
        QString error;
        QVERIFY2(platform::cipherCompactInto(db, target, &error), qPrintable(error));
        QVERIFY(QFileInfo(target).size() < QFileInfo(file).size());
        db.close();

        const QByteArray bytes = fileBytes(target);
        QVERIFY(!bytes.startsWith("SQLite format 3"));
        // This text belongs to the row with id 2, which was kept, so it would be readable in an
        // unencrypted copy.
        QVERIFY(!bytes.contains(u"سجل رقم 1"_s.toUtf8()));
        QVERIFY(!bytes.contains("padding"));
        // Hidden files are included, so an intermediate file left under such a name would be
        // found.
        const QStringList leftovers = QDir(m_dir.path()).entryList({u"*partial*"_s}, QDir::Files | QDir::Hidden);
        QVERIFY(leftovers.isEmpty());

        QVERIFY2(platform::cipherVerify(target, Password, &error), qPrintable(error));
        QVERIFY(!platform::cipherVerify(target, u"another"_s, &error));
        QVERIFY(error.contains(u"password is wrong"_s));

        QSqlDatabase copy = openNew(target);
        QVERIFY(copy.isOpen());
        QSqlQuery c(copy);
        QVERIFY(c.exec(u"SELECT count(*), max(a) FROM t"_s) && c.next());
        QCOMPARE(c.value(0).toInt(), 10);
        QVERIFY(c.exec(u"PRAGMA user_version"_s) && c.next());
        QCOMPARE(c.value(0).toInt(), 7);
        // AUTOINCREMENT continues after the highest number ever given.
        QVERIFY(c.exec(u"INSERT INTO t (a) VALUES ('next')"_s));
        // The highest row present is 10, so counting from the rows would give 11. The copy must
        // also carry over the stored counter, which stands at 2000.
        QCOMPARE(c.lastInsertId().toLongLong(), 2001);
    }

    // Three cases that must fail without leaving a new file or touching an old one: the target
    // exists, a transaction is open, and the source is not an encrypted connection.
    void compactionRefusals()
    {
        const QString file = path(u"source.db"_s);
        createPatients(file, {u"Amal"_s});
        QSqlDatabase db = openNew(file);

        const QString target = path(u"taken.db"_s);
        QVERIFY(writeFile(target, "keep me"));
        QString error;
        QVERIFY(!platform::cipherCompactInto(db, target, &error));
        QVERIFY(error.contains(u"exists"_s));
        QCOMPARE(fileBytes(target), QByteArray("keep me"));

        QVERIFY(db.transaction());
        QVERIFY(!platform::cipherCompactInto(db, path(u"in-tx.db"_s), &error));
        QVERIFY(error.contains(u"transaction"_s));
        QVERIFY(db.rollback());
        QVERIFY(!QFile::exists(path(u"in-tx.db"_s)));

        QSqlDatabase plain = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"plain-compact"_s);
        plain.setDatabaseName(u":memory:"_s);
        QVERIFY(plain.open());
        QVERIFY(!platform::cipherCompactInto(plain, path(u"from-plain.db"_s), &error));
        QVERIFY(!QFile::exists(path(u"from-plain.db"_s)));
        QVERIFY(!error.contains(Password));
    }

    void verifyFindsDamage()
    {
        const QString file = path(u"damaged.db"_s);
        QStringList names;
        // Enough rows for the file to grow past four pages, which the damage below needs.
        for (int i = 0; i < 300; ++i)
            names << u"Patient number %1"_s.arg(i);
        createPatients(file, names);
        QString error;
        // The file has to pass undamaged first, so that the failure below can only come from the
        // changed byte.
        QVERIFY2(platform::cipherVerify(file, Password, &error), qPrintable(error));

        QByteArray bytes = fileBytes(file);
        QVERIFY(bytes.size() > 4 * 1024);
        // With pages of 1024 bytes the fourth covers 3072 to 4095, and the offset is 3172. XOR
        // with a value other than zero is certain to change the byte.
        bytes[3 * 1024 + 100] = char(bytes.at(3 * 1024 + 100) ^ 0x55); // inside the fourth page
        QVERIFY(writeFile(file, bytes));
        QVERIFY(!platform::cipherVerify(file, Password, &error));
        QVERIFY(!error.isEmpty());
        // Verifying only reads: the damaged file is reported, not repaired.
        QCOMPARE(fileBytes(file), bytes);

        QVERIFY(!platform::cipherVerify(path(u"absent.db"_s), Password, &error));
        QVERIFY(error.contains(u"does not exist"_s));
    }

    // The static SQLCipher and the system SQLite under QSQLITE serve one
    // process side by side, each with its own engine.
    void coexistsWithQSqlite()
    {
        QSqlDatabase plain = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"plain-side"_s);
        plain.setDatabaseName(path(u"side-plain.db"_s));
        QVERIFY(plain.open());
        QSqlDatabase cipher = openNew(path(u"side-cipher.db"_s));
        QVERIFY(cipher.isOpen());

        QSqlQuery p(plain);
        QSqlQuery c(cipher);
        QVERIFY(p.exec(u"SELECT sqlite_version()"_s) && p.next());
        QVERIFY(c.exec(u"SELECT sqlite_version()"_s) && c.next());
        // The check relies on the two engines being of different versions. If an update made them
        // equal, it would fail although they were still separate.
        QVERIFY(p.value(0).toString() != c.value(0).toString());
        QVERIFY(c.exec(u"PRAGMA cipher_version"_s) && c.next());
        QVERIFY(!c.value(0).toString().isEmpty());
        QVERIFY(p.exec(u"PRAGMA cipher_version"_s));
        QVERIFY(!p.next());

        QVERIFY(p.exec(u"CREATE TABLE t (a TEXT)"_s));
        QVERIFY(c.exec(u"CREATE TABLE t (a TEXT)"_s));
        QVERIFY(p.exec(u"INSERT INTO t VALUES ('plain')"_s));
        QVERIFY(c.exec(u"INSERT INTO t VALUES ('secret')"_s));
        // Both are closed before their raw bytes are read below.
        plain.close();
        cipher.close();
        QVERIFY(fileBytes(path(u"side-plain.db"_s)).startsWith("SQLite format 3"));
        QVERIFY(!fileBytes(path(u"side-cipher.db"_s)).contains("secret"));
    }

    void queriesSurviveClose()
    {
        QSqlDatabase db = openNew(path(u"close.db"_s));
        QSqlQuery q(db);
        QVERIFY(q.exec(u"CREATE TABLE t (a)"_s));
        QVERIFY(q.exec(u"INSERT INTO t VALUES (1)"_s));
        QVERIFY(q.exec(u"INSERT INTO t VALUES (2)"_s));
        QVERIFY(q.exec(u"SELECT a FROM t"_s) && q.next());
        db.close(); // with a statement still in the middle of its rows
        QVERIFY(!db.isOpen());
        // The old query outlives the closed connection. It must answer that there are no more
        // rows, and not reach for a statement that is gone.
        QVERIFY(!q.next());
        QVERIFY(db.open());
        QSqlQuery again(db);
        // Both rows were committed before the close, so they are found after opening again.
        QVERIFY(again.exec(u"SELECT count(*) FROM t"_s) && again.next());
        QCOMPARE(again.value(0).toInt(), 2);
    }
};

// This main creates a QApplication, which the table view and line edit in
// tableModelMapperAndView() need.
QTEST_MAIN(TestCipherSqlDriver)
#include "tst_ciphersqldriver.moc"
