/*
 * Checks how the Pelmora data file is opened and how failures are worded for the user. The opening
 * tests call openPelmoraDatabase on a path in a fresh temporary folder, where there is no file, a
 * usable one or one that must be refused, then inspect the tables, rows or bytes left behind. The
 * wording tests need no file: they build DbError values by hand and compare the Arabic texts made
 * from them. Slots ending in _data supply the rows for the slot of the same name, and no state is
 * shared between tests.
 */
#include "dental/pelmoradatabase.h"
#include "dental/pelmoraschema.h"
#include "platform/db/database.h"
#include "platform/db/dberrortext.h"
#include "platform/db/schemabuilder.h"
#include "platform/testing/sqltest.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using Kind = platform::DbError::Kind;

namespace {

// The bytes of a database another program made: none of Pelmora's tables.
QByteArray otherDatabase()
{
    // The folder goes away on return, so the caller gets the bytes and not a path. A failure at
    // any step gives an empty array, which refusesFiles_data checks for.
    QTemporaryDir dir;
    const QString path = dir.filePath(u"other.db"_s);
    {
        // The inner scope ends the connection before the file is read back as plain bytes.
        platform::Database db;
        if (!db.open(path, platform::Database::Options::creating()))
            return {};
        if (!db.exec(u"CREATE TABLE patients (name TEXT)"_s) || !db.exec(u"INSERT INTO patients VALUES ('x')"_s))
            return {};
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

} // namespace

class TestPelmoraDatabase : public QObject {
    Q_OBJECT
private slots:
    void createsTheFourTables();
    void opensAnExistingFileAsItIs();
    void refusesFiles_data();
    void refusesFiles();
    void createsMissingFolder();
    void messagesCarryTheDetail();
    void fullDiskIsToldWithItsFolder_data();
    void fullDiskIsToldWithItsFolder();
};

void TestPelmoraDatabase::createsTheFourTables()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"Pelmora.mdb"_s);
    platform::Database db;
    QVERIFY(dental::openPelmoraDatabase(db, path));
    QVERIFY(QFile::exists(path));
    platform::DbError e;
    QVERIFY2(platform::verifySchema(db, dental::pelmoraSchema(), &e), qPrintable(e.message));
    // The lists are compared in order, so _rid has to come first and the other columns in exactly
    // this sequence.
    QCOMPARE(
        db.columnsOf(u"جدول1"_s),
        (QStringList{u"_rid"_s, u"الجنس"_s, u"العمر"_s, u"مكان السكن"_s, u"رقم الهاتف"_s, u"الحالة الاجتماعية"_s}));
    QCOMPARE(db.columnsOf(u"قاعدة الاسماء"_s), (QStringList{u"_rid"_s, u"إسم المريض"_s}));
    QCOMPARE(db.columnsOf(u"جدول2"_s), (QStringList{u"_rid"_s, u"أمراض سابقة"_s}));
    QCOMPARE(db.columnsOf(u"جدول3"_s), (QStringList{u"_rid"_s, u"أمراض حديثة"_s}));
    // Every value is text: an age is kept as typed.
    QVERIFY_EXEC(db, u"INSERT INTO \"جدول1\" (\"العمر\") VALUES (?)"_s, {u"٣٠ سنة"_s});
    QCOMPARE(db.scalar(u"SELECT \"العمر\" FROM \"جدول1\""_s).toString(), u"٣٠ سنة"_s);
}

void TestPelmoraDatabase::opensAnExistingFileAsItIs()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"Pelmora.mdb"_s);
    {
        platform::Database db;
        QVERIFY(db.open(path, platform::Database::Options::creating()));
        // Written by hand with one of the four tables and no _rid column, so opening must accept a
        // file that is only partly like the schema.
        QVERIFY_EXEC(db, u"CREATE TABLE \"قاعدة الاسماء\" (\"إسم المريض\" TEXT)"_s);
        QVERIFY_EXEC(db, u"INSERT INTO \"قاعدة الاسماء\" VALUES ('سالم')"_s);
    }
    platform::Database db;
    QVERIFY(dental::openPelmoraDatabase(db, path));
    // Nothing is added to a file that exists; its rows stay.
    QVERIFY(!db.hasTable(u"جدول1"_s));
    QCOMPARE(db.scalar(u"SELECT count(*) FROM \"قاعدة الاسماء\""_s).toInt(), 1);
}

void TestPelmoraDatabase::refusesFiles_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("kind");
    // The marker is 15 characters and replaces 15 bytes, offsets 4 to 18, so the array stays 2048
    // bytes long.
    QByteArray jet(2048, '\0');
    jet.replace(4, 15, "Standard Jet DB");
    QTest::newRow("jet") << jet << int(Kind::LegacyFormat);
    QTest::newRow("text-file") << QByteArray(4096, 'x') << int(Kind::NotADatabase);
    // SQLite itself takes a zero-length file for a new, empty database, so this refusal cannot be
    // left to the engine.
    QTest::newRow("zero-bytes") << QByteArray() << int(Kind::NotADatabase);
    const QByteArray other = otherDatabase();
    // Without this check a failed otherDatabase() would give an empty array, and the row below
    // would pass as a mere repeat of zero-bytes.
    QVERIFY(other.startsWith("SQLite format 3"));
    QTest::newRow("another-programs-database") << other << int(Kind::NotADatabase);
}

void TestPelmoraDatabase::refusesFiles()
{
    QFETCH(QByteArray, content);
    QFETCH(int, kind);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"Pelmora.mdb"_s);
    {
        // The scope closes the file, so the content is flushed to disk before the database code
        // looks at it.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    platform::Database db;
    platform::DbError e;
    QVERIFY(!dental::openPelmoraDatabase(db, path, &e));
    QCOMPARE(int(e.kind), kind);
    // A refusal must also leave the Database closed, not attached to the foreign file.
    QVERIFY(!db.isOpen());
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), content); // left untouched
}

void TestPelmoraDatabase::createsMissingFolder()
{
    QTemporaryDir dir;
    // Documents does not exist in the new temporary folder, and SQLite creates files but not
    // folders, so the opening code has to make it first.
    const QString path = dir.filePath(u"Documents/Pelmora.mdb"_s);
    platform::Database db;
    QVERIFY(dental::openPelmoraDatabase(db, path));
    QVERIFY(db.hasTable(u"جدول3"_s));
}

void TestPelmoraDatabase::messagesCarryTheDetail()
{
    const auto jet = platform::DbError::make(Kind::LegacyFormat, u"engine says jet"_s);
    const QString text = dental::openFailureText(jet, u"/x/Pelmora.mdb"_s);
    QVERIFY(text.contains(u"Jet"_s));
    QVERIFY(text.contains(u"/x/Pelmora.mdb"_s));
    // The engine's words on a line of their own, kept left to right.
    const QString lrm(QChar(0x200E));
    QVERIFY(text.endsWith(u"\n"_s + lrm + u"engine says jet"_s + lrm));
    const auto missing = platform::DbError::make(Kind::MissingTable, u"no such table: جدول2"_s);
    // A file that is not the program's own says so, not just "not a database".
    const auto notOurs = platform::DbError::make(Kind::NotADatabase, u"none"_s, dental::kForeignFileCode);
    QVERIFY(dental::openFailureText(notOurs, u"/x/Pelmora.mdb"_s).contains(u"ليس ملف بيانات Pelmora"_s));
    const auto empty = platform::DbError::make(Kind::NotADatabase, u"empty"_s, dental::kEmptyFileCode);
    QVERIFY(dental::openFailureText(empty, u"/x/Pelmora.mdb"_s).contains(u"فارغ"_s));
    // Our own reasons say it in Arabic; no English repeats them.
    for (const auto &ours :
         {platform::DbError::make(Kind::NotADatabase, u"the file is empty"_s, dental::kEmptyFileCode),
          platform::DbError::make(Kind::NotADatabase, u"none of the program's tables is in the file"_s,
                                  dental::kForeignFileCode),
          platform::DbError::make(Kind::ReadOnly, u"attempt to write a readonly database"_s)}) {
        const QString said = dental::openFailureText(ours, u"/x/Pelmora.mdb"_s);
        QVERIFY2(!said.contains(ours.message), qPrintable(said));
        // The mark only frames the engine's words, so its absence shows that no such line was
        // added at all.
        QVERIFY2(!said.contains(lrm), qPrintable(said));
    }
    QVERIFY(dental::missingTableText(u"جدول2"_s, missing, u"/x/Pelmora.mdb"_s)
                .endsWith(u"\n"_s + lrm + u"no such table: جدول2"_s + lrm));
    // A store failure says in Arabic what the engine's words mean, then gives them.
    const auto unique = platform::DbError::make(Kind::UniqueViolation, u"UNIQUE constraint failed: x.y"_s);
    const QStringList lines = dental::storeFailureText(u"جدول1"_s, unique).split(u'\n');
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines.at(2), platform::dbErrorSentence(Kind::UniqueViolation));
    QCOMPARE(lines.at(3), lrm + u"UNIQUE constraint failed: x.y"_s + lrm);
    // What no sentence covers still gets one in Arabic before the engine's words.
    const auto other = platform::DbError::make(Kind::Other, u"disk I/O error"_s);
    const QString opened = dental::openFailureText(other, u"/x/Pelmora.mdb"_s);
    QVERIFY(opened.contains(platform::dbErrorSentence(Kind::Other)));
    QVERIFY(opened.endsWith(u"\n"_s + lrm + u"disk I/O error"_s + lrm));
}

void TestPelmoraDatabase::fullDiskIsToldWithItsFolder_data()
{
    // The code is text, as DbError::make takes it. 778 is 3 * 256 + 10, an extended SQLite code
    // whose low byte 10 is the general I/O error, so a match on plain 10 alone would miss it.
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("said");
    QTest::newRow("full") << u"13"_s << u"database or disk is full"_s << u"القرص الذي عليه المجلد /x/docs ممتلئ"_s;
    QTest::newRow("disk error") << u"778"_s << u"disk I/O error"_s
                                << u"تعذرت القراءة أو الكتابة على القرص في المجلد /x/docs"_s;
}

void TestPelmoraDatabase::fullDiskIsToldWithItsFolder()
{
    QFETCH(QString, code);
    QFETCH(QString, engine);
    QFETCH(QString, said);
    // The kind is Other in both rows, so the specific sentence can only come from the code or the
    // engine text.
    const auto error = platform::DbError::make(platform::DbError::Kind::Other, engine, code);
    // The folder passed here must be the one spelled out in the expected sentences of the data
    // rows.
    const QString text = dental::storeFailureText(u"جدول1"_s, error, u"/x/docs"_s);
    QVERIFY2(text.contains(said), qPrintable(text));
    // Unlike the unique violation above, these failures are fully told in Arabic, so the engine's
    // words are left out.
    QVERIFY2(!text.contains(engine), qPrintable(text));
}

// No widget is used, so a main without a GUI is enough. The .moc include that follows is needed
// because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestPelmoraDatabase)
#include "tst_pelmoradatabase.moc"
