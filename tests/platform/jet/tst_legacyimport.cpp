/*
 * Checks that importLegacy() turns an old database into a SQLite file with its tables, values,
 * indexes and names as expected, and that a failed import leaves the folder as it was. Most tests
 * build a FakeLegacySource, adjust it or the LegacyImportOptions, import into m_target and then
 * look at the outcome through a Probe, which opens the new file on a connection of its own. init()
 * gives each run a fresh directory, so no test depends on another's files. The data-driven tests
 * call the conversion helpers toStoredValue() and jetDateTimeFromDays() directly, without any
 * file.
 */
#include "platform/db/database.h"
#include "platform/db/jet/jetreader.h"
#include "platform/db/jet/legacyimport.h"
#include "platform/testing/filecontents.h"
#include "platform/testing/fakelegacysource.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using platform::ColumnType;
using platform::testing::fileBytes;

// Lets ColumnType travel through QVariant, which the "from" and "to" columns of
// storedValues_data() rely on.
Q_DECLARE_METATYPE(platform::ColumnType)

namespace {

// One connection per check, removed when it goes out of scope.
class Probe {
public:
    // The local handle is gone when the constructor returns. Only the connection name is kept, and
    // each method fetches a short-lived handle by that name.
    explicit Probe(const QString &path)
    {
        // The counter gives every probe its own connection name. Adding a connection under a name
        // already in use would replace the earlier one, so two probes alive together would disturb
        // each other.
        static int serial = 0;
        m_name = u"probe-%1"_s.arg(++serial);
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, m_name);
        db.setDatabaseName(path);
        db.open();
    }
    // Qt wants no handle or query on a connection to be alive when it is removed. That holds
    // because row() and exec() keep theirs as locals; a QSqlDatabase member or a stored copy of
    // db() would break it.
    ~Probe() { QSqlDatabase::removeDatabase(m_name); }

    QSqlDatabase db() const { return QSqlDatabase::database(m_name); }

    // Returns all columns of the first row and ignores later rows. A failing statement and an
    // empty result both give an empty list, so value() then yields an invalid QVariant rather than
    // an error.
    QVariantList row(const QString &sql) const
    {
        QSqlQuery q(db());
        QVariantList values;
        if (q.exec(sql) && q.next()) {
            for (int i = 0; i < q.record().count(); ++i)
                values.append(q.value(i));
        }
        return values;
    }
    QVariant value(const QString &sql) const { return row(sql).value(0); }
    // Hands back the driver's native error code, not the message, so that a test can tell why the
    // engine refused a statement. The code is written whatever the outcome.
    bool exec(const QString &sql, QString *error = nullptr) const
    {
        QSqlQuery q(db());
        const bool ok = q.exec(sql);
        if (error)
            *error = q.lastError().nativeErrorCode();
        return ok;
    }
    QStringList tables() const { return db().tables(); }

private:
    QString m_name;
};

// The sample most tests import: two patients and one note. The spelling "PATIENTS", "id" and
// "NAME" differs on purpose from clinicSchema(), Nickname has no counterpart there, and Notes is a
// table the schema lacks. Currency is held as a count of ten-thousandths, so 127500 means 12.75.
platform::FakeLegacySource patientsSource()
{
    platform::FakeLegacySource source;
    source.addTable(u"PATIENTS"_s,
                    {platform::legacyColumn(u"id"_s, ColumnType::Integer),
                     platform::legacyColumn(u"NAME"_s, ColumnType::Text),
                     platform::legacyColumn(u"Fee"_s, ColumnType::Currency),
                     platform::legacyColumn(u"Born"_s, ColumnType::DateTime),
                     platform::legacyColumn(u"Nickname"_s, ColumnType::Text)});
    source.addIndex(u"PATIENTS"_s, {u"PrimaryKey"_s, {u"id"_s}, true, true});
    source.addRow(u"PATIENTS"_s,
                  {1, u"أحمد"_s, qlonglong(127500), QDateTime(QDate(1980, 5, 17), QTime(0, 0), Qt::UTC), u"Abu Ali"_s});
    // Sara's missing fee, birth date and nickname check that nulls survive as nulls instead of
    // turning into zero or empty text.
    source.addRow(u"PATIENTS"_s, {2, u"Sara"_s, QVariant(), QVariant(), QVariant()});
    source.addTable(u"Notes"_s, {platform::legacyColumn(u"Text"_s, ColumnType::Memo)});
    // The carriage return and line feed must both come through, so the tests compare the text with
    // the same pair.
    source.addRow(u"Notes"_s, {u"line one\r\nline two"_s});
    return source;
}

// The program's own layout, set against patientsSource(): Patients differs in letter case, Born is
// a Date instead of a DateTime, Phone is new, and Users has no old table behind it. Other tests
// reach Patients and Fee by position, as tables[0] and columns[2], so a change of order here has
// to be followed there.
platform::SchemaDef clinicSchema()
{
    platform::SchemaDef schema;
    platform::TableDef patients;
    patients.name = u"Patients"_s;
    patients.columns = {{u"ID"_s, ColumnType::Integer, true, true},
                        {u"Name"_s, ColumnType::Text, false, false},
                        {u"Fee"_s, ColumnType::Currency, false, false},
                        {u"Born"_s, ColumnType::Date, false, false},
                        {u"Phone"_s, ColumnType::Text, false, false}};
    platform::TableDef users;
    users.name = u"Users"_s;
    users.columns = {{u"Login"_s, ColumnType::Text, true, true}, {u"Password"_s, ColumnType::Text, false, false}};
    schema.tables = {patients, users};
    schema.views = {{u"PatientNames"_s, u"SELECT \"Name\" FROM \"Patients\""_s}};
    return schema;
}

} // namespace

// QTest finds the private slots by itself and calls init() before each test function, and before
// each data row of one. A slot ending in _data only supplies the rows for the test it is named
// after.
class TestLegacyImport : public QObject {
    Q_OBJECT

private slots:
    void init();
    void noTableIsNoSuccess();

    void copiesTablesAsTheyAre();
    void textComparesIgnoringCase();
    void uniqueIndexCarried();
    void mapsOntoSchemaIgnoringCase();
    void keepsUnknownTables();
    void convertedFileIsCarriedForward();
    void transformsValues();
    void reportsProgress();
    void refusesExistingTargetWhenAsked();
    void failureLeavesTargetUntouched_data();
    void failureLeavesTargetUntouched();
    void storedValues_data();
    void storedValues();
    void jetDays_data();
    void jetDays();
    void recognisesJetFiles();
    void refusedTableIsNamedNotSpelledOut();

private:
    // Owns the folder of the current run. Replacing the pointer in init() deletes the previous
    // folder together with the databases in it.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_target;
};

// Only the path of the target is set here. The file does not exist until a test imports or writes
// it, which the tests that list the folder afterwards depend on.
void TestLegacyImport::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_target = m_dir->filePath(u"Kalvaro.db"_s);
}

// With no schema given, names and types follow the old file. The total of 3 is two patients plus
// one note.
void TestLegacyImport::copiesTablesAsTheyAre()
{
    platform::FakeLegacySource source = patientsSource();
    const platform::LegacyImportResult result = platform::importLegacy(source, m_target);
    QVERIFY2(result.ok, qPrintable(result.error));
    QCOMPARE(result.tables.size(), 2);
    QCOMPARE(result.tables.at(0).source, u"PATIENTS"_s);
    QCOMPARE(result.tables.at(0).rows, 2);
    QCOMPARE(result.totalRows(), 3);

    Probe probe(m_target);
    // Born is a DateTime here, so its midnight is written out in full.
    // mapsOntoSchemaIgnoringCase() expects the same value without the time, because the schema
    // calls that column a Date.
    QCOMPARE(probe.row(u"SELECT id, NAME, Fee, Born, Nickname FROM PATIENTS WHERE id = 1"_s),
             QVariantList({1, u"أحمد"_s, 127500, u"1980-05-17 00:00:00"_s, u"Abu Ali"_s}));
    const QVariantList second = probe.row(u"SELECT Fee, Born FROM PATIENTS WHERE id = 2"_s);
    QVERIFY(second.at(0).isNull());
    QVERIFY(second.at(1).isNull());
    QCOMPARE(probe.value(u"SELECT Text FROM Notes"_s), u"line one\r\nline two"_s);
    // The value alone could also compare equal if it were stored as a real, so the storage class
    // is checked too. Whole ten-thousandths keep money exact.
    QCOMPARE(probe.value(u"SELECT typeof(Fee) FROM PATIENTS WHERE id = 1"_s), u"integer"_s);
}

// SQLite compares text by exact case unless told otherwise, and the query names no collation. A
// match for 'SARA' therefore has to come from the way the import declared the column.
void TestLegacyImport::textComparesIgnoringCase()
{
    platform::FakeLegacySource source = patientsSource();
    QVERIFY(platform::importLegacy(source, m_target).ok);
    Probe probe(m_target);
    QCOMPARE(probe.value(u"SELECT id FROM PATIENTS WHERE NAME = 'SARA'"_s), 2);
}

// Imports one unique index and one plain one, then tests each by what an insert may do.
void TestLegacyImport::uniqueIndexCarried()
{
    platform::FakeLegacySource source = patientsSource();
    source.addIndex(u"PATIENTS"_s, {u"ByNickname"_s, {u"Nickname"_s}, false, false});
    QVERIFY(platform::importLegacy(source, m_target).ok);
    Probe probe(m_target);
    QString code;
    QVERIFY(!probe.exec(u"INSERT INTO PATIENTS (id) VALUES (1)"_s, &code));
    // The exact code matters: an insert refused for some other reason, such as a missing column,
    // would also return false.
    QCOMPARE(code, u"2067"_s);
    // 'Abu Ali' is already patient 1's nickname. The insert must succeed, which shows that
    // ByNickname was not made unique by mistake.
    QVERIFY(probe.exec(u"INSERT INTO PATIENTS (id, Nickname) VALUES (3, 'Abu Ali')"_s));
    // The two are PrimaryKey and ByNickname, so neither was dropped and none was made twice.
    QCOMPARE(probe.value(u"SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND tbl_name = 'PATIENTS'"_s), 2);
}

void TestLegacyImport::mapsOntoSchemaIgnoringCase()
{
    platform::FakeLegacySource source = patientsSource();
    const platform::SchemaDef schema = clinicSchema();
    platform::LegacyImportOptions options;
    // The options hold a pointer, so the schema must stay alive until importLegacy() returns.
    options.schema = &schema;
    const platform::LegacyImportResult result = platform::importLegacy(source, m_target, options);
    QVERIFY2(result.ok, qPrintable(result.error));
    QCOMPARE(result.tables.at(0).target, u"Patients"_s);

    Probe probe(m_target);
    // The schema's spelling wins; the old table's lands in it.
    QVERIFY(probe.tables().contains(u"Patients"_s));
    // contains() on a string list minds the case, so this really tells the two spellings apart.
    // SQL could not, since SQLite ignores case in table names.
    QVERIFY(!probe.tables().contains(u"PATIENTS"_s));
    const QVariantList first = probe.row(u"SELECT ID, Name, Fee, Born, Phone FROM Patients WHERE ID = 1"_s);
    // Phone is checked apart from the first four values because it has no source column and must
    // be null.
    QCOMPARE(first.mid(0, 4), QVariantList({1, u"أحمد"_s, 127500, u"1980-05-17"_s}));
    QVERIFY(first.at(4).isNull());
    // A column the program does not know keeps its values.
    QCOMPARE(probe.value(u"SELECT Nickname FROM Patients WHERE ID = 1"_s), u"Abu Ali"_s);
    // The schema's own tables and views exist, empty where the old file had none.
    QCOMPARE(probe.value(u"SELECT COUNT(*) FROM Users"_s), 0);
    // Two names through the view show that it was created and that it reads the imported rows.
    QCOMPARE(probe.value(u"SELECT COUNT(*) FROM PatientNames"_s), 2);
    QString code;
    // SQLite lets NULL into a text primary key unless the column is declared NOT NULL, so the
    // refusal shows that the schema's rule reached the new table.
    QVERIFY(!probe.exec(u"INSERT INTO Users (Login) VALUES (NULL)"_s, &code));
}

// Notes appears nowhere in the schema. Importing onto a schema must still bring it over with its
// contents instead of dropping it.
void TestLegacyImport::keepsUnknownTables()
{
    platform::FakeLegacySource source = patientsSource();
    const platform::SchemaDef schema = clinicSchema();
    platform::LegacyImportOptions options;
    options.schema = &schema;
    QVERIFY(platform::importLegacy(source, m_target, options).ok);
    Probe probe(m_target);
    QVERIFY(probe.tables().contains(u"Notes"_s));
    QCOMPARE(probe.value(u"SELECT Text FROM Notes"_s), u"line one\r\nline two"_s);
}

// Gives the schema two migrations, one made of SQL statements and one of a function, and expects
// both to have run on the converted file.
void TestLegacyImport::convertedFileIsCarriedForward()
{
    platform::FakeLegacySource source = patientsSource();
    platform::SchemaDef schema = clinicSchema();
    schema.migrations << platform::Migration{.version = 1,
                                             .summary = u"patients by name"_s,
                                             .statements = {u"CREATE INDEX \"by_name\" ON \"Patients\" (\"Name\")"_s}};
    schema.migrations << platform::Migration{
        .version = 2,
        .summary = u"unknown phones are marked"_s,
        .statements = {},
        .apply = [](platform::Database &db, platform::DbError *e) {
            // The result is reduced to success or failure, while the details of a failure go to
            // the caller through e.
            return db.exec(u"UPDATE \"Patients\" SET \"Phone\" = '-' WHERE \"Phone\" IS NULL"_s, {}, e).has_value();
        }};
    platform::LegacyImportOptions options;
    options.schema = &schema;
    const platform::LegacyImportResult result = platform::importLegacy(source, m_target, options);
    QVERIFY2(result.ok, qPrintable(result.error));
    Probe probe(m_target);
    // The stored version equals that of the last migration, so a later start would not have to
    // apply them again.
    QCOMPARE(probe.value(u"PRAGMA user_version"_s), 2);
    QCOMPARE(probe.value(u"SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name = 'by_name'"_s), 1);
    // The update only touches rows that exist when it runs. Both patients are marked, so the
    // migrations must run after the rows are copied.
    QCOMPARE(probe.value(u"SELECT COUNT(*) FROM Patients WHERE Phone = '-'"_s), 2);
}

// The hook sees each value with its table and column name, may change it in place, and returns
// true to let the import go on.
void TestLegacyImport::transformsValues()
{
    platform::FakeLegacySource source;
    source.addTable(
        u"usysbas"_s,
        {platform::legacyColumn(u"Login"_s, ColumnType::Text), platform::legacyColumn(u"bas"_s, ColumnType::Text)});
    source.addRow(u"usysbas"_s, {u"admin"_s, u"secret"_s});
    QStringList seen;
    platform::LegacyImportOptions options;
    options.transformValue = [&seen](const QString &table, const QString &column, QVariant &value, QString *) {
        seen.append(table + u'.' + column);
        if (column == u"bas"_s)
            value = QString(u"hashed:"_s + value.toString());
        return true;
    };
    QVERIFY(platform::importLegacy(source, m_target, options).ok);
    // One row of two columns gives two calls, in column order. The names passed are those of the
    // old file.
    QCOMPARE(seen, QStringList({u"usysbas.Login"_s, u"usysbas.bas"_s}));
    Probe probe(m_target);
    QCOMPARE(probe.row(u"SELECT Login, bas FROM usysbas"_s), QVariantList({u"admin"_s, u"hashed:secret"_s}));
}

// An interval of 1 asks for a report after every row, which makes the whole sequence predictable.
void TestLegacyImport::reportsProgress()
{
    platform::FakeLegacySource source = patientsSource();
    QStringList reports;
    platform::LegacyImportOptions options;
    options.progressInterval = 1;
    options.progress = [&reports](const QString &table, qint64 done, qint64 total) {
        reports.append(u"%1 %2/%3"_s.arg(table).arg(done).arg(total));
    };
    QVERIFY(platform::importLegacy(source, m_target, options).ok);
    // Each table starts with a report of 0 and ends with a closing one, even when the last row has
    // just been reported. That is why "2/2" and "1/1" come twice.
    QCOMPARE(reports,
             QStringList({u"PATIENTS 0/2"_s, u"PATIENTS 1/2"_s, u"PATIENTS 2/2"_s, u"PATIENTS 2/2"_s, u"Notes 0/1"_s,
                          u"Notes 1/1"_s, u"Notes 1/1"_s}));
}

// The existing file is plain text, not a database, so the comparison of its bytes shows that it
// was neither opened for writing nor replaced.
void TestLegacyImport::refusesExistingTargetWhenAsked()
{
    QFile existing(m_target);
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.write("keep me");
    existing.close();
    platform::FakeLegacySource source = patientsSource();
    platform::LegacyImportOptions options;
    options.replaceTarget = false;
    const platform::LegacyImportResult result = platform::importLegacy(source, m_target, options);
    QVERIFY(!result.ok);
    QVERIFY(result.error.contains(u"already exists"_s));
    QCOMPARE(fileBytes(m_target), QByteArray("keep me"));
}

// "fault" picks the branch that spoils the import in the test below, and "expectedError" is a part
// of the message it must produce. The text ties each failure to its intended cause, since a bare
// failure could come from anything.
void TestLegacyImport::failureLeavesTargetUntouched_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("expectedError");
    QTest::newRow("read-error") << u"read"_s << u"page 7 unreadable"_s;
    QTest::newRow("duplicate-in-unique-index") << u"duplicate"_s << u"unique index"_s;
    QTest::newRow("row-count-mismatch") << u"count"_s << u"holds 5 rows in the old file"_s;
    QTest::newRow("transform-refuses") << u"transform"_s << u"cannot hash"_s;
    QTest::newRow("value-does-not-fit") << u"type"_s << u"does not fit"_s;
    QTest::newRow("migration-fails") << u"migration"_s << u"no such table: main.Absent"_s;
}

// Puts a good database in place, remembers its bytes, then runs an import that must fail.
// Afterwards the old file has to be identical and alone in the folder.
void TestLegacyImport::failureLeavesTargetUntouched()
{
    QFETCH(QString, fault);
    QFETCH(QString, expectedError);

    // A database already in place, as after an earlier conversion or restore.
    {
        platform::FakeLegacySource earlier;
        earlier.addTable(u"Old"_s, {platform::legacyColumn(u"x"_s, ColumnType::Integer)});
        earlier.addRow(u"Old"_s, {7});
        QVERIFY(platform::importLegacy(earlier, m_target).ok);
    }
    const QByteArray before = fileBytes(m_target);

    platform::FakeLegacySource source = patientsSource();
    platform::LegacyImportOptions options;
    platform::SchemaDef narrow = clinicSchema();
    // Notes is the second table, so this failure strikes when PATIENTS has already been read. The
    // branches that follow each spoil one other thing: a second row with id 1, a declared count of
    // 5 against 2 real rows, a refusing hook, or an unsuitable schema.
    if (fault == u"read"_s)
        source.failReading(u"Notes"_s, 0, u"page 7 unreadable"_s);
    else if (fault == u"duplicate"_s)
        source.addRow(u"PATIENTS"_s, {1, u"again"_s, QVariant(), QVariant(), QVariant()});
    else if (fault == u"count"_s)
        source.setDeclaredRowCount(u"PATIENTS"_s, 5);
    else if (fault == u"transform"_s)
        options.transformValue = [](const QString &, const QString &column, QVariant &, QString *error) {
            *error = u"cannot hash"_s;
            // Only Nickname is refused. The columns before it pass, so the import is stopped in
            // the middle of a row.
            return column != u"Nickname"_s;
        };
    else if (fault == u"type"_s) {
        // Money with cents cannot go into the program's whole-number column.
        narrow.tables[0].columns[2].type = ColumnType::Integer;
        // Fee holds 127500, or 12.75, which is no whole number. The schema is declared outside the
        // branches because the options only point to it and the import runs later.
        options.schema = &narrow;
    } else if (fault == u"migration"_s) {
        // The converted file is carried forward before it takes the target's place.
        narrow.migrations << platform::Migration{
            .version = 1, .summary = u"an index"_s, .statements = {u"CREATE INDEX \"lost\" ON \"Absent\" (\"x\")"_s}};
        options.schema = &narrow;
    }

    const platform::LegacyImportResult result = platform::importLegacy(source, m_target, options);
    QVERIFY(!result.ok);
    QVERIFY2(result.error.contains(expectedError), qPrintable(result.error));
    // Tables finished before the failure must not be listed either, or a caller could take a part
    // for the whole.
    QVERIFY(result.tables.isEmpty());
    QCOMPARE(fileBytes(m_target), before);
    // Hidden files are listed too, so a leftover working file or journal would be noticed even if
    // its name starts with a dot.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList({u"Kalvaro.db"_s}));
}

// Each row gives a value, its old and new column types, the stored form expected and whether the
// conversion may succeed. Where it may not, the expected value is an invalid QVariant.
void TestLegacyImport::storedValues_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<ColumnType>("from");
    QTest::addColumn<ColumnType>("to");
    QTest::addColumn<QVariant>("expected");
    QTest::addColumn<bool>("ok");

    const QDateTime midnight(QDate(2021, 12, 2), QTime(0, 0), Qt::UTC);
    const QDateTime afternoon(QDate(2021, 12, 2), QTime(14, 30, 5), Qt::UTC);
    // 1899-12-30 is day zero of the old format, as jetDays_data() shows, so a value on that day
    // stands for a time without a date.
    const QDateTime timeOnly(QDate(1899, 12, 30), QTime(8, 15), Qt::UTC);
    QTest::newRow("null-stays-null") << QVariant() << ColumnType::Text << ColumnType::Integer << QVariant() << true;
    QTest::newRow("currency-kept-exact") << QVariant(qlonglong(127500)) << ColumnType::Currency << ColumnType::Currency
                                         << QVariant(qlonglong(127500)) << true;
    // The smallest steps must survive: -5 ten-thousandths become "-0.0005", with sign and leading
    // zeros.
    QTest::newRow("currency-as-text") << QVariant(qlonglong(-5)) << ColumnType::Currency << ColumnType::Text
                                      << QVariant(u"-0.0005"_s) << true;
    // 30000 / 10000 leaves no remainder and gives 3. The next row, 30500, is 3.05 and is refused
    // rather than rounded.
    QTest::newRow("currency-whole-to-integer")
        << QVariant(qlonglong(30000)) << ColumnType::Currency << ColumnType::Integer << QVariant(qlonglong(3)) << true;
    QTest::newRow("currency-cents-to-integer")
        << QVariant(qlonglong(30500)) << ColumnType::Currency << ColumnType::Integer << QVariant() << false;
    QTest::newRow("real-to-currency") << QVariant(0.1) << ColumnType::Real << ColumnType::Currency
                                      << QVariant(qlonglong(1000)) << true;
    // 0.00001 is a tenth of the smallest currency unit, so storing it would lose the value.
    QTest::newRow("real-too-fine-for-currency")
        << QVariant(0.00001) << ColumnType::Real << ColumnType::Currency << QVariant() << false;
    QTest::newRow("text-to-currency") << QVariant(u"-12.5"_s) << ColumnType::Text << ColumnType::Currency
                                      << QVariant(qlonglong(-125000)) << true;
    QTest::newRow("text-not-a-number") << QVariant(u"12a"_s) << ColumnType::Text << ColumnType::Integer << QVariant()
                                       << false;
    QTest::newRow("bool-true") << QVariant(true) << ColumnType::Bool << ColumnType::Bool << QVariant(qlonglong(1))
                               << true;
    // Jet writes True as -1, while the new file uses 1. Copying the number unchanged would break
    // queries that compare with 1.
    QTest::newRow("jet-true-integer-to-bool")
        << QVariant(qlonglong(-1)) << ColumnType::Integer << ColumnType::Bool << QVariant(qlonglong(1)) << true;
    QTest::newRow("datetime") << QVariant(afternoon) << ColumnType::DateTime << ColumnType::DateTime
                              << QVariant(u"2021-12-02 14:30:05"_s) << true;
    QTest::newRow("date-of-midnight") << QVariant(midnight) << ColumnType::DateTime << ColumnType::Date
                                      << QVariant(u"2021-12-02"_s) << true;
    // A Date column drops the time only when it is midnight. Here 14:30:05 would be lost, so the
    // full form is kept, and Time columns treat a real day the same way.
    QTest::newRow("date-keeps-its-time") << QVariant(afternoon) << ColumnType::DateTime << ColumnType::Date
                                         << QVariant(u"2021-12-02 14:30:05"_s) << true;
    QTest::newRow("time-of-day") << QVariant(timeOnly) << ColumnType::DateTime << ColumnType::Time
                                 << QVariant(u"08:15:00"_s) << true;
    QTest::newRow("time-keeps-its-day") << QVariant(afternoon) << ColumnType::DateTime << ColumnType::Time
                                        << QVariant(u"2021-12-02 14:30:05"_s) << true;
    QTest::newRow("binary-to-text-refused")
        << QVariant(QByteArray("\x01\x02", 2)) << ColumnType::Binary << ColumnType::Text << QVariant() << false;
}

void TestLegacyImport::storedValues()
{
    QFETCH(QVariant, value);
    QFETCH(ColumnType, from);
    QFETCH(ColumnType, to);
    QFETCH(QVariant, expected);
    QFETCH(bool, ok);
    // Starts as false, so the successful rows pass only if toStoredValue() really sets it.
    bool converted = false;
    const QVariant stored = platform::toStoredValue(value, from, to, &converted);
    QCOMPARE(converted, ok);
    QCOMPARE(stored, expected);
}

// The whole part counts days from 1899-12-30 and the fraction is the time of day.
void TestLegacyImport::jetDays_data()
{
    QTest::addColumn<double>("days");
    QTest::addColumn<QString>("expected");
    QTest::newRow("day-zero") << 0.0 << u"1899-12-30 00:00:00"_s;
    QTest::newRow("noon-after") << 1.5 << u"1899-12-31 12:00:00"_s;
    // Before day zero the fraction still counts forward from midnight.
    QTest::newRow("negative-quarter") << -1.25 << u"1899-12-29 06:00:00"_s;
    // Day zero has no negative whole part to carry the sign, so -0.5 and 0.5 both mean noon on
    // 1899-12-30.
    QTest::newRow("negative-half-of-day-zero") << -0.5 << u"1899-12-30 12:00:00"_s;
    // The value is about 0.009 seconds short of midnight. Rounding has to carry into the date as
    // well, or the result would be the start of the wrong day.
    QTest::newRow("rounds-up-to-midnight") << 44532.9999999 << u"2021-12-03 00:00:00"_s;
    // The whole part -2 is 1899-12-28 and the fraction is nearly a full day, so rounding moves
    // forward to the 29th, not back.
    QTest::newRow("negative-rounds-up-to-midnight") << -2.9999999 << u"1899-12-29 00:00:00"_s;
    QTest::newRow("year-9999") << 2958465.0 << u"9999-12-31 00:00:00"_s;
    QTest::newRow("year-628") << -464269.0 << u"0628-11-14 00:00:00"_s;
    // More days than the last day of year 9999, which is 2958465. The result must be an invalid
    // date, written here as a null string.
    QTest::newRow("beyond-range") << 3.0e6 << QString();
}

void TestLegacyImport::jetDays()
{
    QFETCH(double, days);
    QFETCH(QString, expected);
    const QDateTime when = platform::jetDateTimeFromDays(days);
    QCOMPARE(when.isValid() ? when.toString(u"yyyy-MM-dd HH:mm:ss"_s) : QString(), expected);
}

void TestLegacyImport::recognisesJetFiles()
{
    const QString jet = m_dir->filePath(u"old.mdb"_s);
    QFile file(jet);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The length is given because the bytes contain zeros, at which a plain C string would end: 4
    // bytes, 15 letters and spaces, and a closing zero make 20.
    file.write(QByteArray("\x00\x01\x00\x00Standard Jet DB\x00", 20));
    file.close();
    QVERIFY(platform::isJetFile(jet));
    platform::FakeLegacySource source = patientsSource();
    QVERIFY(platform::importLegacy(source, m_target).ok);
    QVERIFY(!platform::isJetFile(m_target));
    // A missing file is simply not a Jet file, whatever its extension says.
    QVERIFY(!platform::isJetFile(m_dir->filePath(u"missing.mdb"_s)));
}

void TestLegacyImport::noTableIsNoSuccess()
{
    // A file whose reading yields no table at all is a file that could not be
    // read, never an empty register.
    platform::FakeLegacySource source;
    const platform::LegacyImportResult result = platform::importLegacy(source, m_target);
    QVERIFY(!result.ok);
    QVERIFY2(result.error.contains(u"No table"_s), qPrintable(result.error));
    QVERIFY(!QFile::exists(m_target));
    // Not even a working file may remain, hidden or not.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

// A table the engine refuses (a name it keeps for itself) is told by its
// name and the engine's reason, not by kilobytes of its column definitions.
void TestLegacyImport::refusedTableIsNamedNotSpelledOut()
{
    platform::FakeLegacySource source = patientsSource();
    // With 150 long names the statement that creates the table runs to thousands of characters, so
    // a message that quoted it could not stay under the limit of 300 checked below.
    QList<platform::LegacyColumn> columns;
    for (int i = 0; i < 150; ++i)
        columns << platform::legacyColumn(u"A rather long column name %1"_s.arg(i), ColumnType::Text);
    // SQLite keeps names beginning with "sqlite_" for itself, which makes the engine refuse this
    // table.
    source.addTable(u"sqlite_notes"_s, columns);
    const platform::LegacyImportResult result = platform::importLegacy(source, m_target);
    QVERIFY(!result.ok);
    QVERIFY2(result.error.startsWith(u"The table \"sqlite_notes\" cannot be made in the new database: "_s),
             qPrintable(result.error));
    QVERIFY2(result.error.contains(u"reserved"_s), qPrintable(result.error));
    QVERIFY2(!result.error.contains(u"column name 1"_s), qPrintable(result.error));
    QVERIFY2(result.error.size() < 300, qPrintable(result.error));
}

// Runs without a GUI application object, so no display is needed. The moc file is included after
// this because the class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(TestLegacyImport)
#include "tst_legacyimport.moc"
