// Times the searches, the totals numbering, a compaction, a backup copy and a
// restore on a generated register:
//   bench_registerbackups [files]   (default 50000)
#include "platform/db/database.h"
#include "platform/testing/testservices.h"
#include "register/backups/registerbackups.h"
#include "register/files/filesearch.h"
#include "register/shell/registerstore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTextStream>

using namespace Qt::StringLiterals;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Text that is not a number becomes 0; the fill loop then does not run, so its remainder by
    // files is never taken with 0.
    const int files = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 50000;
    platform::testing::TestServices t;
    const QString password = u"velquard"_s;
    QTextStream out(stdout);
    QElapsedTimer clock;
    {
        // The connection object lives only through the fill and the searches, so compaction, copy
        // and restore work on the file after it is gone.
        platform::Database db;
        if (!ruvelle::openRegisterDatabase(db, ruvelle::databasePath(t.folder()), password, true))
            return 1;
        platform::Transaction tx(db);
        for (int i = 0; i < files; ++i) {
            // The step of 7919 scatters the names instead of storing them in counting order: with
            // 50000 files, i = 1 gives 7919 and i = 7 gives 5433. The numbers repeat every 5000
            // files, so 1234 stands on the ten files i = 1234, 6234 and so on up to 46234.
            if (!db.exec(
                    u"INSERT INTO \"TableDataParet\" (\"ID\", \"NumberPart\", \"NamePart\", \"NameAgent\", "
                    "\"PriceAllPart\", \"NumberBlock\", \"PriceMarket\", \"Tel\", \"About\", \"Feld1\", \"Feld2\", "
                    "\"Feld3\", \"Feld4\") VALUES (?, ?, '2026/03/14', ?, ?, 'سعودي', '0555', '0666', "
                    "'الرياض، حى العليا، شارع الأمير محمد', 'لا يوجد', 'لا يوجد', 'لا يوجد', 'لا يوجد')"_s,
                    {i + 1, QString::number(i % 5000), u"مريض %1"_s.arg((i * 7919) % files), QString::number(i)}))
                return 1;
        }
        if (!tx.commit())
            return 1;
        // Started after the commit, so filling the table is in none of the figures.
        clock.start();
        const auto found = ruvelle::filesearch::byName(db, u"مريض 12"_s);
        // A search that gives no result at all prints -1, which keeps it apart from one that found
        // 0 files.
        out << "name search: " << (found ? found->size() : -1) << " files in " << clock.elapsed() << " ms\n";
        clock.restart();
        const auto byNumber = ruvelle::filesearch::byNumber(db, u"1234"_s);
        out << "number search: " << (byNumber ? byNumber->size() : -1) << " files in " << clock.elapsed() << " ms\n";
        clock.restart();
        const auto numbered = ruvelle::filesearch::renumberByName(db);
        out << "totals numbering: " << numbered.value_or(-1) << " files in " << clock.elapsed() << " ms\n";
    }
    const QString data = ruvelle::databasePath(t.folder());
    // Read before the compaction, so it is the size that step starts from.
    out << "Data.mdb: " << QFileInfo(data).size() / 1024 << " KiB\n";
    clock.restart();
    QString error;
    // A failure is printed and the run goes on; the time printed next is then that of the failed
    // attempt.
    if (!ruvelle::backups::compactDatabase(t.folder(), password, &error))
        out << "compaction failed: " << error << "\n";
    out << "compaction: " << clock.elapsed() << " ms\n";
    const QString folder = QDir(t.folder()).filePath(u"copies"_s);
    QDir().mkpath(folder);
    clock.restart();
    if (!ruvelle::backups::copyBackup(t.folder(), password, QDir(folder).filePath(u"Data1.mdb"_s), &error))
        out << "copy failed: " << error << "\n";
    out << "backup copy with verification: " << clock.elapsed() << " ms\n";
    clock.restart();
    // Reads back the copy made just above, into the folder it was taken from, so this step depends
    // on that copy being there.
    if (!ruvelle::backups::restoreBackup(QDir(folder).filePath(u"Data1.mdb"_s), t.folder(), password, &error))
        out << "restore failed: " << error << "\n";
    out << "restore with verification: " << clock.elapsed() << " ms\n";
    return 0;
}
