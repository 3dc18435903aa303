/*
 * Takes data in the shape of an old database through import, opening and program start, in that
 * order, because each step works on the file the one before it left. The old data is built in
 * memory with just two of the tables and three rows. The checks then cover the row count, the
 * tables that were absent and a start without any message.
 */
#include "dental/pelmora.h"
#include "dental/pelmoradatabase.h"
#include "dental/pelmoraschema.h"
#include "platform/db/database.h"
#include "platform/db/jet/legacyimport.h"
#include "platform/testing/fakelegacysource.h"
#include "platform/testing/testservices.h"

#include <QFile>
#include <QTest>

using namespace Qt::StringLiterals;
using platform::ColumnType;
using platform::legacyColumn;
namespace names = dental::names;

// An old Pelmora file goes through the import code the program runs on a
// Jet file, and the program then works on the result.
class TestLegacyPelmora : public QObject {
    Q_OBJECT
private slots:
    void oldFileBecomesAWorkingOne()
    {
        platform::FakeLegacySource old;
        old.addTable(names::kNames, {legacyColumn(names::kPatientName, ColumnType::Text)});
        old.addRow(names::kNames, {u"سالم أحمد"_s});
        // An apostrophe and a percent sign would upset a statement put together by pasting text.
        old.addRow(names::kNames, {u"O'Neil %"_s});
        old.addTable(names::kPersonal, {legacyColumn(names::kAge, ColumnType::Text)});
        old.addRow(names::kPersonal, {u"42"_s});

        platform::testing::TestServices t;
        // The file must lie in the services' folder, where the program started below looks for it.
        const QString path = QDir(t.folder()).filePath(names::kDatabaseFile);
        platform::LegacyImportOptions options;
        options.schema = &dental::pelmoraSchema();
        const auto result = platform::importLegacy(old, path, options);
        QVERIFY2(result.ok, qPrintable(result.error));
        // Two names and one personal record.
        QCOMPARE(result.totalRows(), 3);

        platform::Database db;
        QVERIFY(dental::openPelmoraDatabase(db, path));
        for (const auto &table : dental::pelmoraSchema().tables)
            QVERIFY2(db.hasTable(table.name), qPrintable(table.name)); // tables the old file lacked, too
        QCOMPARE(db.scalar(u"SELECT count(*) FROM \"قاعدة الاسماء\""_s).toInt(), 2);
        QCOMPARE(db.scalar(u"SELECT \"العمر\" FROM \"جدول1\""_s).toString(), u"42"_s);
        // Closed first, so that the program opens the file with no second connection on it.
        db.close();

        dental::Pelmora app(t.services());
        QList<int> ended;
        app.setEndHandler([&](int code) { ended << code; });
        QVERIFY(app.start());
        QVERIFY(t.messages.shown().isEmpty());
        app.end();
    }
};

QTEST_MAIN(TestLegacyPelmora)
#include "tst_legacypelmora.moc"
