/*
 * Fills a fake old source with three tables, imports it into an encrypted database and checks the
 * result twice: as raw bytes on disk, then through the register's own functions. The file is
 * opened first with a wrong password, which must fail, and then with the one the import was given.
 * Those two passwords have to stay the same for the last checks to run.
 */
#include "platform/db/cipher/ciphersqldriver.h"
#include "platform/db/database.h"
#include "platform/db/jet/legacyimport.h"
#include "platform/testing/fakelegacysource.h"
#include "register/shell/registerstore.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using platform::ColumnType;
using platform::legacyColumn;

// An old register file, fed through the import code the program runs on a
// Jet file, must come out encrypted and working.
class TestLegacyRegister : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the test; the cipher driver has to be registered before the import creates
    // its database.
    void initTestCase() { platform::registerCipherDriver(); }

    void oldRegisterBecomesAnEncryptedOne()
    {
        platform::FakeLegacySource old;
        old.addTable(u"tabledataparet"_s,
                     {legacyColumn(u"ID"_s, ColumnType::Integer), legacyColumn(u"NamePart"_s, ColumnType::Text),
                      legacyColumn(u"Tel"_s, ColumnType::Text)});
        old.addRow(u"tabledataparet"_s, {qlonglong(12), u"خالد العلي"_s, u"0933111222"_s});
        old.addTable(u"TablePassWord"_s, {legacyColumn(u"Word"_s, ColumnType::Text)});
        old.addRow(u"TablePassWord"_s, {u"Dental"_s});
        old.addTable(u"NameFelds"_s, {legacyColumn(u"NameF1"_s, ColumnType::Text)});
        old.addRow(u"NameFelds"_s, {u"المبلغ"_s});

        QTemporaryDir dir;
        const QString path = ruvelle::databasePath(dir.path());
        const auto result = platform::importLegacy(old, path, ruvelle::legacyImportOptions(u"velquard"_s));
        QVERIFY2(result.ok, qPrintable(result.error));
        // One row in each of the three tables: 1 + 1 + 1.
        QCOMPARE(result.totalRows(), 3);

        // Encrypted at rest: neither the records nor the password in the clear.
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        f.close();
        // A plain SQLite file begins with this text.
        QVERIFY(!bytes.startsWith("SQLite format 3"));
        QVERIFY(!bytes.contains(u"خالد"_s.toUtf8()));
        QVERIFY(!bytes.contains("0933111222"));
        QVERIFY(!bytes.contains("Dental"));

        platform::Database wrong;
        QVERIFY(!ruvelle::openRegisterDatabase(wrong, path, u"other"_s, false));

        platform::Database db;
        platform::DbError e;
        QVERIFY2(ruvelle::openRegisterDatabase(db, path, u"velquard"_s, false, &e), qPrintable(e.message));
        // The source spelled the table tabledataparet; SQLite ignores case in table names, so
        // either spelling finds it.
        QCOMPARE(db.scalar(u"SELECT NamePart FROM TableDataParet WHERE ID = 12"_s).toString(), u"خالد العلي"_s);
        QCOMPARE(db.nextNumber(u"TableDataParet"_s, u"ID"_s).value(), qint64(13)); // numbers continue
        QCOMPARE(ruvelle::CheckPassword(db, u"DENTAL"_s).value(), true); // letter case ignored
        // The trailing space still counts, so this is a different word.
        QCOMPARE(ruvelle::CheckPassword(db, u"Dental "_s).value(), false);
        QCOMPARE(ruvelle::readCaptions(db).value(0), u"المبلغ"_s);
    }
};

QTEST_GUILESS_MAIN(TestLegacyRegister)
#include "tst_legacyregister.moc"
