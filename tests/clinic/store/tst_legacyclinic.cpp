/*
 * Builds a small fake of the old clinic file, runs the real import over it into a temporary folder
 * and then opens the result as the clinic's own database. The tests share one source builder and
 * add to it what they need, such as a test catalogue or a read failure, before the import starts.
 * One test follows a whole register through conversion, numbering, login and deletion; the others
 * cover names held twice in the catalogue and a run that fails. The order is fixed: build the
 * source, import to the path, and only then open that path.
 */
#include "clinic/store/clinicdatabase.h"
#include "clinic/store/clinicschema.h"
#include "clinic/store/clinicschema.h"
#include "clinic/store/legacyclinic.h"
#include "clinic/store/loginpassword.h"
#include "platform/db/database.h"
#include "platform/db/jet/legacyimport.h"
#include "platform/db/schemabuilder.h"
#include "platform/testing/fakelegacysource.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using platform::ColumnType;
using platform::legacyColumn;

// An old clinic file, fed through the same import code the program runs on a
// real Jet file, must come out as a working register.
class TestLegacyClinic : public QObject {
    Q_OBJECT

private:
    // Returns a new source on every call, so a test may add tables or a read failure without
    // touching the others. It holds five rows in all: two patients, one visit, one password and
    // one note. The first test compares totalRows() with that number, so a row added here changes
    // that check too.
    static platform::FakeLegacySource oldClinicFile()
    {
        platform::FakeLegacySource old;
        // Old spellings in other letter case must still find our tables and columns.
        old.addTable(u"TAB_PERSON"_s,
                     {legacyColumn(u"ID"_s, ColumnType::Integer), legacyColumn(u"Names"_s, ColumnType::Text),
                      legacyColumn(u"TADken"_s, ColumnType::Bool)});
        old.addRow(u"TAB_PERSON"_s, {qlonglong(3), u"أحمد"_s, true});
        old.addRow(u"TAB_PERSON"_s, {qlonglong(7), u"O'Brien"_s, false});
        old.addTable(u"tab_visit"_s,
                     {legacyColumn(u"idkey"_s, ColumnType::Integer), legacyColumn(u"id_person"_s, ColumnType::Integer),
                      legacyColumn(u"num_visit"_s, ColumnType::Integer),
                      legacyColumn(u"date_visit"_s, ColumnType::DateTime), legacyColumn(u"4"_s, ColumnType::Memo)});
        // Visit 41 belongs to patient 7 and is that patient's number 2. The numbering checks
        // continue from these figures, and the delete at the end follows the link to 7.
        old.addRow(
            u"tab_visit"_s,
            {qlonglong(41), qlonglong(7), qlonglong(2), QDateTime(QDate(1999, 5, 4), QTime(0, 0), Qt::UTC), u"صداع"_s});
        old.addTable(u"usysbas"_s, {legacyColumn(u"bas"_s, ColumnType::Text)});
        old.addRow(u"usysbas"_s, {u"Doctor"_s});
        // A table the program does not know stays in a table of its own.
        old.addTable(u"MyNotes"_s, {legacyColumn(u"note"_s, ColumnType::Memo)});
        old.addRow(u"MyNotes"_s, {u"kept"_s});
        return old;
    }

private slots:
    void oldRegisterBecomesAWorkingOne()
    {
        QTemporaryDir dir;
        const QString path = clinic::databasePath(dir.path());
        platform::FakeLegacySource old = oldClinicFile();
        const auto result = platform::importLegacy(old, path, clinic::legacyImportOptions());
        QVERIFY2(result.ok, qPrintable(result.error));
        QCOMPARE(result.totalRows(), 5);

        platform::Database db;
        // Converted, the file has already run every step of the clinic's list.
        QVERIFY(db.open(path));
        // A plain open comes first, so that what is read here is the import's own work and not
        // something openClinicDatabase() might add.
        QCOMPARE(platform::storedVersion(db).value(), clinic::clinicSchema().version());
        QCOMPARE(db.scalar(u"SELECT count(*) FROM sqlite_master WHERE name = 'tab_visit_by_person'"_s).toInt(), 1);
        db.close();
        QVERIFY(clinic::openClinicDatabase(db, path)); // every table of ours is there
        // Numbers continue where the old program stopped.
        QCOMPARE(clinic::NextNumber(db, u"tab_person"_s, u"id"_s).value(), qint64(8));
        // The highest idkey is 41, so 42 comes next.
        QCOMPARE(clinic::NextNumber(db, u"tab_visit"_s, u"idkey"_s).value(), qint64(42));
        // With a condition the numbering runs within the matching rows: patient 7 has visit number
        // 2, so the next is 3.
        QCOMPARE(clinic::NextNumber(db, u"tab_visit"_s, u"num_visit"_s, u"id_person = ?"_s, {7}).value(), qint64(3));
        // Asking for a number does not reserve it: the 8 returned above is still free, and the new
        // patient gets it.
        QCOMPARE(clinic::addPatient(db, QDate(2026, 3, 14)).value(), qint64(8));
        QCOMPARE(db.scalar(u"SELECT names FROM tab_person WHERE id = 3"_s).toString(), u"أحمد"_s);
        QCOMPARE(db.scalar(u"SELECT date_visit FROM tab_visit WHERE idkey = 41"_s).toString(), u"1999-05-04"_s);
        // The column's name is 4, so it needs the double quotes; bare, SQL would read the number
        // 4.
        QCOMPARE(db.scalar(u"SELECT \"4\" FROM tab_visit WHERE idkey = 41"_s).toString(), u"صداع"_s);
        QCOMPARE(db.scalar(u"SELECT note FROM MyNotes"_s).toString(), u"kept"_s);
        // The password came over as a hash and still works, letter case ignored.
        QVERIFY(!db.scalar(u"SELECT bas FROM usysbas"_s).toString().contains(u"octor"_s));
        // The check above leaves out the first letter, so it catches both Doctor and doctor stored
        // in plain.
        QCOMPARE(clinic::loginpassword::matches(db, u"DOCTOR"_s).value(), true);
        QCOMPARE(clinic::loginpassword::matches(db, u"Docto"_s).value(), false);
        // The cascade came with the schema: deleting patient 7 takes visit 41.
        QVERIFY(db.exec(u"DELETE FROM tab_person WHERE id = 7"_s));
        QCOMPARE(db.scalar(u"SELECT count(*) FROM tab_visit WHERE idkey = 41"_s).toInt(), 0);
    }

    void aCatalogueHoldingANameTwiceIsConvertedWhole()
    {
        QTemporaryDir dir;
        const QString path = clinic::databasePath(dir.path());
        platform::FakeLegacySource old = oldClinicFile();
        old.addTable(u"tab_P_T_List"_s,
                     {legacyColumn(u"Test"_s, ColumnType::Text), legacyColumn(u"Nor"_s, ColumnType::Text),
                      legacyColumn(u"Unit"_s, ColumnType::Text)});
        old.addRow(u"tab_P_T_List"_s, {u"Hb"_s, u"12-16"_s, u"g/dl"_s});
        // Hb and HB differ only in letter case. The conversion must keep both, so three rows are
        // expected, and the file must still reach the current schema version.
        old.addRow(u"tab_P_T_List"_s, {u"HB"_s, u"13-17"_s, u"g/dl"_s});
        old.addRow(u"tab_P_T_List"_s, {u"ESR"_s, u"< 20"_s, u"mm/h"_s});
        const auto result = platform::importLegacy(old, path, clinic::legacyImportOptions());
        QVERIFY2(result.ok, qPrintable(result.error));
        platform::Database db;
        QVERIFY(clinic::openClinicDatabase(db, path));
        QCOMPARE(db.scalar(u"SELECT count(*) FROM tab_P_T_List"_s).toInt(), 3);
        QCOMPARE(db.scalar(u"PRAGMA user_version"_s).toInt(), clinic::clinicSchema().version());
    }

    void aConvertedCatalogueWithoutDoublesRefusesThem()
    {
        QTemporaryDir dir;
        const QString path = clinic::databasePath(dir.path());
        platform::FakeLegacySource old = oldClinicFile();
        old.addTable(u"tab_P_T_List"_s, {legacyColumn(u"Test"_s, ColumnType::Text)});
        old.addRow(u"tab_P_T_List"_s, {u"Hb"_s});
        const auto result = platform::importLegacy(old, path, clinic::legacyImportOptions());
        QVERIFY2(result.ok, qPrintable(result.error));
        platform::Database db;
        QVERIFY(clinic::openClinicDatabase(db, path));
        platform::DbError e;
        // With a single Hb in the source the rule against doubles is in force, and it ignores
        // letter case: hB collides with the imported Hb.
        QVERIFY(!db.exec(u"INSERT INTO tab_P_T_List (Test) VALUES ('hB')"_s, {}, &e));
        // The kind is checked as well, because a missing table or a typing error in the SQL would
        // also make exec() fail.
        QCOMPARE(e.kind, platform::DbError::Kind::UniqueViolation);
    }

    void failedConversionLeavesNothing()
    {
        QTemporaryDir dir;
        const QString path = clinic::databasePath(dir.path());
        platform::FakeLegacySource old = oldClinicFile();
        // One table that cannot be read is enough to fail the whole import, although the other
        // tables are readable.
        old.failReading(u"tab_visit"_s, 0, u"bad page"_s);
        const auto result = platform::importLegacy(old, path, clinic::legacyImportOptions());
        QVERIFY(!result.ok);
        QVERIFY(result.error.contains(u"bad page"_s));
        QVERIFY(!QFile::exists(path));
        // Besides the database itself, no working file may stay in the folder.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestLegacyClinic)
#include "tst_legacyclinic.moc"
