/*
 * Checks the in-place conversion of a Jet file to SQLite, the import beneath it and the naming of
 * the kept original. Some tests copy a fixture into a temporary folder under a new name and
 * convert the copy; the others build their input from FakeLegacySource or an empty file and need
 * no fixture. Results are read back with scalar(), and folder listings include hidden files so
 * that scratch files left behind are noticed.
 */
#include "platform/db/jet/jetconversion.h"
#include "platform/testing/filecontents.h"
#include "platform/testing/fakelegacysource.h"
#include "platform/testing/fixtures.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using platform::testing::fileBytes;

namespace {

// Returns the first column of the first row. The result is null for a stored NULL and also when
// the query fails or finds no row, so null alone does not prove that the row exists.
QVariant scalar(const QString &path, const QString &sql)
{
    QVariant value;
    {
        // The inner block ends the life of query and db before removeDatabase(), which must not
        // run while the connection is in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"scalar"_s);
        db.setDatabaseName(path);
        QSqlQuery query(db);
        if (db.open() && query.exec(sql) && query.next())
            value = query.value(0);
    }
    QSqlDatabase::removeDatabase(u"scalar"_s);
    return value;
}

// A stand-in for the programs' password hash: only the plumbing is tested here.
QString fakeHash(const QString &password)
{
    // The same password gives the same text, so a test can work out the expected column value
    // itself.
    return u"h:"_s
        + QString::fromLatin1(QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Sha256).toHex());
}

} // namespace

class TestJetConversion : public QObject {
    Q_OBJECT

private slots:
    void init();
    void convertsInPlaceKeepingOriginal();
    void leavesOtherFilesAlone();
    void failedConversionLeavesJetFile();
    void keptNameIsNeverReused();
    void hashesNamedColumnsOnly();

private:
    QString copyFixture();

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_fixture;
};

void TestJetConversion::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_fixture = QDir(qEnvironmentVariable("SUITE_FIXTURES")).filePath(u"jet/nwind.mdb"_s);
}

// QFile::copy() refuses an existing target, so this works once per folder; an empty path means
// that the copy failed.
QString TestJetConversion::copyFixture()
{
    const QString path = m_dir->filePath(u"Kalvaro.mdb"_s);
    return QFile::copy(m_fixture, path) ? path : QString();
}

#define NEED_FIXTURE() REQUIRE_FIXTURE(m_fixture)

void TestJetConversion::convertsInPlaceKeepingOriginal()
{
    NEED_FIXTURE();
    const QString path = copyFixture();
    QVERIFY(!path.isEmpty());
    const QByteArray original = fileBytes(path);

    QStringList tablesSeen;
    platform::LegacyImportOptions options;
    // A table is recorded when its progress stands at 0. The list reaches the expected nine only
    // if each table is reported with 0 once.
    options.progress = [&tablesSeen](const QString &table, qint64 done, qint64) {
        if (done == 0)
            tablesSeen.append(table);
    };
    const platform::JetConversionResult result = platform::convertJetDatabase(path, options);
    QVERIFY2(result.ok, qPrintable(result.error));
    QVERIFY(result.wasJet);
    QCOMPARE(result.keptOriginal, m_dir->filePath(u"Kalvaro (Jet original).mdb"_s));
    // The old file must survive byte for byte under its new name, while path now holds the
    // converted database.
    QCOMPARE(fileBytes(result.keptOriginal), original);
    QVERIFY(!platform::isJetFile(path));
    QCOMPARE(result.import.tables.size(), 9);
    QCOMPARE(tablesSeen.size(), 9);
    QCOMPARE(scalar(path, u"SELECT COUNT(*) FROM \"Order Details\""_s), 2155);
    // Counters are kept, so that the next number continues after the old file's.
    QCOMPARE(scalar(path, u"SELECT MAX(OrderID) FROM Orders"_s), 11077);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden),
             QStringList({u"Kalvaro (Jet original).mdb"_s, u"Kalvaro.mdb"_s}));
}

void TestJetConversion::leavesOtherFilesAlone()
{
    // This is a SQLite file under an .mdb name, so the decision cannot rest on the extension. A
    // file that needs no conversion counts as success, with wasJet false.
    const QString path = m_dir->filePath(u"Kalvaro.mdb"_s);
    platform::FakeLegacySource source;
    source.addTable(u"T"_s, {platform::legacyColumn(u"x"_s, platform::ColumnType::Integer)});
    QVERIFY(platform::importLegacy(source, path).ok);
    const QByteArray before = fileBytes(path);
    const platform::JetConversionResult result = platform::convertJetDatabase(path, {});
    QVERIFY(result.ok);
    QVERIFY(!result.wasJet);
    QCOMPARE(fileBytes(path), before);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList({u"Kalvaro.mdb"_s}));
}

void TestJetConversion::failedConversionLeavesJetFile()
{
    NEED_FIXTURE();
    const QString path = copyFixture();
    const QByteArray original = fileBytes(path);
    // The program requires a region on every order; the old file has orders without one.
    platform::SchemaDef schema;
    platform::TableDef orders;
    // Spelt in another case than the file's Orders; the two must still be matched, or the missing
    // regions would go unnoticed.
    orders.name = u"orders"_s;
    orders.columns = {{u"OrderID"_s, platform::ColumnType::Integer, true, true},
                      {u"ShipRegion"_s, platform::ColumnType::Text, false, true}};
    schema.tables = {orders};
    platform::LegacyImportOptions options;
    // Only the address is stored, so schema has to outlive the conversion call.
    options.schema = &schema;
    const platform::JetConversionResult result = platform::convertJetDatabase(path, options);
    QVERIFY(result.wasJet);
    QVERIFY(!result.ok);
    QVERIFY2(result.error.contains(u"NOT NULL"_s), qPrintable(result.error));
    QCOMPARE(fileBytes(path), original);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList({u"Kalvaro.mdb"_s}));
}

void TestJetConversion::keptNameIsNeverReused()
{
    // Data.mdb itself is not created, as only the names already taken matter. An empty file is
    // enough to take the first name, and the next one offered carries the number 2.
    const QString path = m_dir->filePath(u"Data.mdb"_s);
    QCOMPARE(platform::keptOriginalPath(path), m_dir->filePath(u"Data (Jet original).mdb"_s));
    QFile first(m_dir->filePath(u"Data (Jet original).mdb"_s));
    QVERIFY(first.open(QIODevice::WriteOnly));
    first.close();
    QCOMPARE(platform::keptOriginalPath(path), m_dir->filePath(u"Data (Jet original 2).mdb"_s));
}

void TestJetConversion::hashesNamedColumnsOnly()
{
    platform::FakeLegacySource source;
    source.addTable(u"usysbas"_s,
                    {platform::legacyColumn(u"Name"_s, platform::ColumnType::Text),
                     platform::legacyColumn(u"Bas"_s, platform::ColumnType::Text)});
    source.addRow(u"usysbas"_s, {u"admin"_s, u"1234"_s});
    source.addRow(u"usysbas"_s, {u"guest"_s, QVariant()});
    platform::LegacyImportOptions options;
    // The pair is spelt in another case than the source's usysbas and Bas, so the match must
    // ignore case.
    options.transformValue = platform::hashingTransform({{u"USYSBAS"_s, u"bas"_s}}, fakeHash);
    const QString path = m_dir->filePath(u"Kalvaro.db"_s);
    QVERIFY(platform::importLegacy(source, path, options).ok);
    QCOMPARE(scalar(path, u"SELECT Bas FROM usysbas WHERE Name = 'admin'"_s), fakeHash(u"1234"_s));
    QVERIFY(scalar(path, u"SELECT Bas FROM usysbas WHERE Name = 'guest'"_s).isNull());
    // Finding both names in plain text shows that Name was left alone. It also proves that the
    // guest row exists, which the null check before it could not.
    QCOMPARE(scalar(path, u"SELECT COUNT(*) FROM usysbas WHERE Name IN ('admin', 'guest')"_s), 2);

    // A hash function that returns a null string signals failure, and the whole import has to fail
    // with it.
    options.transformValue
        = platform::hashingTransform({{u"usysbas"_s, u"Bas"_s}}, [](const QString &) { return QString(); });
    const platform::LegacyImportResult failed = platform::importLegacy(source, path, options);
    QVERIFY(!failed.ok);
    // path already holds the first import, so the message is checked to be sure that hashing is
    // what failed.
    QVERIFY2(failed.error.contains(u"cannot be hashed"_s), qPrintable(failed.error));
}

QTEST_GUILESS_MAIN(TestJetConversion)
#include "tst_jetconversion.moc"
