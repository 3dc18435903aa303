// The clinic's store on both engines: a generated register in a file, the
// same register moved onto a PostgreSQL server, and the same operations
// timed on each beside the bare statements on the same connection.
//
//   bench_clinicserver [PATIENTS] [postgresql://USER@HOST:PORT/NAME] [--keep FILE]
//
// The server's database must be empty (it is filled by the move). Without a
// server location only the file is measured.

#include "clinic/store/accounts.h"
#include "clinic/store/appointments.h"
#include "clinic/store/clinicdatabase.h"
#include "clinic/store/clinicschema.h"
#include "clinic/store/patientrecords.h"
#include "clinic/store/patientsearch.h"
#include "platform/db/database.h"
#include "platform/db/databasecopy.h"
#include "platform/db/dates.h"
#include "platform/db/recordsource.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Each patient gets visits 30 days apart, so together with kDays this decides how late the latest
// generated visit falls.
constexpr int kVisitsEach = 3;
// Odd on purpose of the median: with 9 sorted times, index 9 / 2 = 4 is the true middle, with four
// on either side. Every timed operation runs this many times, so those that insert leave that many
// sets of rows behind.
constexpr int kRuns = 9;
const QDate kFirstDay(2001, 1, 1);
// First visits start 0 to 9124 days after kFirstDay, the last possible being 2025-12-25. Two more
// visits at 30-day steps reach 2026-02-23 at the latest, which stays before the day measure() uses
// for its new patients.
const int kDays = 25 * 365;
// A name is two draws from this list and one from kFamily, so there are 16 * 16 * 10 = 2560
// combinations. In a register of 100000 patients each name is therefore shared by about 39 people,
// which the searches and the grouping by name depend on.
const QStringList kFirst{u"محمد"_s, u"أحمد"_s, u"علي"_s,  u"حسن"_s,   u"خالد"_s, u"عمر"_s,  u"يوسف"_s, u"سامي"_s,
                         u"فادي"_s, u"رامي"_s, u"وليد"_s, u"فاطمة"_s, u"مريم"_s, u"زينب"_s, u"سارة"_s, u"ليلى"_s};
const QStringList kFamily{u"الحلبي"_s, u"الشامي"_s, u"المصري"_s, u"العلي"_s,  u"الخطيب"_s,
                          u"النجار"_s, u"الحداد"_s, u"العطار"_s, u"القاضي"_s, u"الزعبي"_s};
// Must not occur in kFirst or kFamily, or the search for it would stop being a search for a single
// row.
const QString kRare = u"زمخشري"_s; // one patient only

// Fills the database at path with a register that depends only on the patient count. Rows go in
// through five statements prepared once and bound again for each row. Returns false at the first
// insert that fails, before the commit is reached.
bool generate(const QString &path, int patients)
{
    platform::Database db;
    platform::DbError e;
    if (!clinic::openClinicDatabase(db, path, &e)) {
        std::fprintf(stderr, "open: %s\n", qPrintable(e.message));
        return false;
    }
    // A fixed seed gives the same register on each run, so timings can be compared. Adding,
    // removing or moving a draw changes all the data after it.
    QRandomGenerator rng(24);
    // One transaction spans all the inserts, as a commit per row would dominate the time on a
    // file. It is declared before the queries, so they are destroyed first and the database last.
    platform::Transaction tx(db);
    QSqlQuery person(db.connection());
    person.prepare(u"INSERT INTO tab_person (id, names, tel, age, Date_OneVisit) VALUES (?, ?, ?, ?, ?)"_s);
    QSqlQuery visit(db.connection());
    visit.prepare(u"INSERT INTO tab_visit (idkey, id_person, num_visit, date_visit, \"4\") VALUES (?, ?, ?, ?, ?)"_s);
    QSqlQuery sheet(db.connection());
    sheet.prepare(u"INSERT INTO tab_visit1 (id_m, \"87\") VALUES (?, ?)"_s);
    QSqlQuery entry(db.connection());
    entry.prepare(u"INSERT INTO \"Tab_Calc\" (bean, dat, bake, Mk, names) VALUES (?, ?, ?, ?, ?)"_s);
    QSqlQuery appointment(db.connection());
    appointment.prepare(u"INSERT INTO tab_date (bean, tim1, dy, dat, names) VALUES (?, ?, ?, ?, ?)"_s);
    // Visit numbers run on across patients: patient 1 has keys 1 to 3, patient 2 has 4 to 6. The
    // same key links a tab_visit row to its tab_visit1 row through id_m.
    qint64 key = 0;
    for (int id = 1; id <= patients; ++id) {
        QString name = kFirst.at(int(rng.bounded(kFirst.size()))) + u' ' + kFirst.at(int(rng.bounded(kFirst.size())))
            + u' ' + kFamily.at(int(rng.bounded(kFamily.size())));
        // With 100000 patients this is number 50000, in the middle of the register. The first word
        // is also absent from kFirst, so the search by first letters finds this one patient too.
        if (id == patients / 2)
            name = u"يحيى "_s + kRare;
        const QDate first = kFirstDay.addDays(rng.bounded(kDays));
        // Values bind by position, so the list must keep the order of the columns in the prepared
        // statement. The number is padded to eight digits: patient 42 gets 0900000042.
        for (const QVariant &v : QVariantList{id, name, u"09%1"_s.arg(id, 8, 10, QChar(u'0')), u"40"_s,
                                              platform::dates::storageText(first)})
            person.addBindValue(v);
        if (!person.exec()) {
            std::fprintf(stderr, "person: %s\n", qPrintable(person.lastError().text()));
            return false;
        }
        for (int v = 0; v < kVisitsEach; ++v) {
            ++key;
            for (const QVariant &value :
                 QVariantList{key, id, v + 1, platform::dates::storageText(first.addDays(30 * v)), u"صداع"_s})
                visit.addBindValue(value);
            sheet.addBindValue(key);
            sheet.addBindValue(u"التهاب بلعوم"_s);
            if (!visit.exec() || !sheet.exec())
                return false;
        }
        // Every second patient has one account entry, dated on the first visit: bake is always
        // 150000 and Mk is one of 0, 10000, 20000, 30000 or 40000.
        if (id % 2 == 0) {
            for (const QVariant &v : QVariantList{u"كشف"_s, platform::dates::storageText(first), qint64(150000),
                                                  qint64(rng.bounded(5)) * 10000, name})
                entry.addBindValue(v);
            if (!entry.exec())
                return false;
        }
        if (id % 5 == 0) {
            // One appointment per day and hour: a day per five patients.
            const QDate day = kFirstDay.addDays(id / 5);
            for (const QVariant &v : QVariantList{u"مراجعة"_s, u"10:00:00"_s, clinic::appointments::WeekdayName(day),
                                                  platform::dates::storageText(day), name})
                appointment.addBindValue(v);
            if (!appointment.exec()) {
                std::fprintf(stderr, "appointment: %s\n", qPrintable(appointment.lastError().text()));
                return false;
            }
        }
    }
    return tx.commit(&e);
}

// Runs work kRuns times and returns the middle time in milliseconds. The first, cold run is
// counted with the others, but a single slow run cannot move the median the way it would move a
// mean.
double median(const std::function<void()> &work)
{
    QList<double> ms;
    QElapsedTimer t;
    for (int i = 0; i < kRuns; ++i) {
        t.start();
        work();
        ms << t.nsecsElapsed() / 1e6;
    }
    std::sort(ms.begin(), ms.end());
    return ms.at(ms.size() / 2);
}

// A statement run and read through, as the store reads it.
qint64 bare(QSqlDatabase db, const QString &sql, const QVariantList &params = {})
{
    QSqlQuery q(db);
    // Has to be set before the statement runs; it spares the driver from keeping rows for moving
    // backwards.
    q.setForwardOnly(true);
    if (!q.prepare(sql)) {
        std::fprintf(stderr, "bare: %s\n", qPrintable(q.lastError().text()));
        return -1;
    }
    for (const QVariant &p : params)
        q.addBindValue(p);
    if (!q.exec()) {
        std::fprintf(stderr, "bare: %s\n", qPrintable(q.lastError().text()));
        return -1;
    }
    qint64 n = 0;
    const int columns = q.record().count();
    // Fetching each value, not only stepping over rows, puts the cost of converting the columns
    // into the time.
    while (q.next())
        for (int c = 0; c < columns; ++c)
            n += q.value(c).isNull() ? 0 : 1;
    return n;
}

// One line of the printed table: the median milliseconds of the store's operation and of the plain
// statements it is held against.
struct Row {
    QString what;
    double ours = 0;
    double bare = 0;
};

// Times the operations on one database, in a fixed order. main() pairs the file's rows with the
// server's by index, so an operation must be added for both engines or for neither.
QList<Row> measure(platform::Database &db)
{
    QList<Row> rows;
    QSqlDatabase sql = db.connection();
    const QString personKey = db.isServer() ? u"\"_rid\""_s : u"rowid"_s;
    // Both callables finish before add returns, so they may capture locals by reference. Braces
    // evaluate left to right: all runs of ours come first, then all runs of plain, which for
    // inserting operations works on a table already grown by ours.
    auto add = [&](const QString &what, const std::function<void()> &ours, const std::function<void()> &plain) {
        rows.append({what, median(ours), median(plain)});
    };
    // Fixed so that runs are comparable; the bare insert below spells out the same day in its SQL
    // text and has to change with it.
    const QDate today(2026, 12, 21);

    add(
        u"next patient number"_s, [&] { (void)clinic::NextNumber(db, u"tab_person"_s, u"id"_s); },
        [&] { bare(sql, u"SELECT MAX(\"id\") FROM \"tab_person\""_s); });
    add(
        u"new patient (number, visit, sheet)"_s, [&] { (void)clinic::addPatient(db, today); },
        [&] {
            // The two numbers and three inserts share one transaction. On an empty table MAX gives
            // null, which toLongLong reads as 0, so numbering would begin at 1.
            sql.transaction();
            QSqlQuery q(sql);
            q.exec(u"SELECT MAX(\"id\") FROM \"tab_person\""_s);
            q.next();
            const qint64 id = q.value(0).toLongLong() + 1;
            q.exec(u"SELECT MAX(\"idkey\") FROM \"tab_visit\""_s);
            q.next();
            const qint64 key = q.value(0).toLongLong() + 1;
            q.prepare(u"INSERT INTO \"tab_person\" (\"id\") VALUES (?)"_s);
            q.addBindValue(id);
            q.exec();
            q.prepare(u"INSERT INTO \"tab_visit\" (\"idkey\", \"id_person\", \"num_visit\", \"date_visit\") "
                      "VALUES (?, ?, 1, '2026-12-21')"_s);
            q.addBindValue(key);
            q.addBindValue(id);
            q.exec();
            q.prepare(u"INSERT INTO \"tab_visit1\" (\"id_m\") VALUES (?)"_s);
            q.addBindValue(key);
            q.exec();
            sql.commit();
        });
    {
        // As the main window makes one: the patient joins the open listing
        // and the count shown beside it.
        clinic::PatientRecords records(db);
        (void)records.open();
        (void)records.countPatients();
        // The second side here is the store's own addPatient, not bare SQL, so the ratio shows
        // what keeping the listing and the count up to date costs.
        add(
            u"new patient in the main window's records, counted"_s,
            [&] {
                (void)records.addPatient(today);
                (void)records.countPatients();
            },
            [&] { (void)clinic::addPatient(db, today); });
    }
    add(
        u"appointment book: the patients' names appended"_s,
        [&] { (void)clinic::appointments::appendPatientNames(db); },
        [&] { bare(sql, u"SELECT min(\"_rid\") FROM \"tab_person\" GROUP BY \"names\""_s); });
    using clinic::patientsearch::NameMatch;
    // The searched name is one of sixteen and is drawn twice per patient, so about 12 in 100 names
    // contain it. Many rows match, and the ordering has to choose the first among them.
    add(
        u"name search, any part (common)"_s,
        [&] { (void)clinic::patientsearch::firstNameInOrder(db, u"سامي"_s, NameMatch::AnyPart); },
        [&] {
            bare(sql,
                 u"SELECT \"_rid\", \"names\" FROM \"tab_person\" WHERE \"names\" LIKE ? ORDER BY \"names\", "
                 "\"_rid\" LIMIT 1"_s,
                 {u"%سامي%"_s});
        });
    add(
        u"name search, any part (one patient)"_s,
        [&] { (void)clinic::patientsearch::firstNameInOrder(db, kRare, NameMatch::AnyPart); },
        [&] {
            bare(sql,
                 u"SELECT \"_rid\", \"names\" FROM \"tab_person\" WHERE \"names\" LIKE ? ORDER BY \"names\", "
                 "\"_rid\" LIMIT 1"_s,
                 {QString(u'%' + kRare + u'%')});
        });
    add(
        u"name search, first letters"_s,
        [&] { (void)clinic::patientsearch::firstNameInOrder(db, u"يحيى"_s, NameMatch::FirstLetters); },
        [&] {
            bare(sql,
                 u"SELECT \"_rid\", \"names\" FROM \"tab_person\" WHERE \"names\" LIKE ? ORDER BY \"names\", "
                 "\"_rid\" LIMIT 1"_s,
                 {u"يحيى%"_s});
        });
    const QDate from(2014, 1, 1);
    const QDate to(2014, 12, 31);
    const QVariantList year{platform::dates::storageText(from), platform::dates::storageText(to)};
    add(
        u"account totals, all entries"_s,
        [&] { (void)clinic::accounts::entryTotals(db, clinic::accounts::EntryFilter::all()); },
        [&] { bare(sql, u"SELECT SUM(\"Mk\"), SUM(\"bake\") FROM \"Tab_Calc\""_s); });
    // The bare side needs two statements because the sums come from two tables. Both ends of the
    // year are included.
    add(
        u"income statistics of one year"_s, [&] { (void)clinic::accounts::incomeStatistics(db, from, to); },
        [&] {
            bare(sql, u"SELECT SUM(\"Mk\"), SUM(\"bake\") FROM \"Tab_Calc\" WHERE \"dat\" >= ? AND \"dat\" <= ?"_s,
                 year);
            bare(sql, u"SELECT SUM(\"almd\") FROM \"tab_calc_visit\" WHERE \"dat\" >= ? AND \"dat\" <= ?"_s, year);
        });
    // The source is built anew in each run, so opening the listing is part of the time, as are the
    // move to the last row and the reading of one field.
    add(
        u"patients listing: open, go to the last"_s,
        [&] {
            platform::RecordSource source;
            source.setDatabase(&db);
            source.setTable(u"tab_person"_s, {}, {}, u"\"id\""_s);
            (void)source.requery();
            (void)source.moveLast();
            (void)source.value(u"names"_s);
        },
        [&] { bare(sql, u"SELECT \"_rid\" FROM \"tab_person\" ORDER BY \"id\""_s); });
    // Appointments fall on kFirstDay plus id / 5 days. March 2001 is days 59 to 89, which are
    // patients 295 to 445, so a register of at least 445 patients gives 31 rows.
    const auto month = clinic::appointments::betweenListing(QDate(2001, 3, 1), QDate(2001, 3, 31));
    add(
        u"appointments of one month, every row read"_s,
        [&] {
            platform::RecordSource source;
            source.setDatabase(&db);
            source.setTable(u"tab_date"_s, month.condition, month.params, month.orderBy);
            (void)source.requery();
            for (int r = 0; r < source.rowCount(); ++r)
                (void)source.storedValue(r, u"names"_s);
        },
        [&] {
            bare(sql, u"SELECT * FROM \"tab_date\" WHERE \"dat\" >= ? AND \"dat\" <= ? ORDER BY \"dat\", \"tim1\""_s,
                 {u"2001-03-01"_s, u"2001-03-31"_s});
        });
    Q_UNUSED(personKey);
    return rows;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString keep;
    // The option and its value are cut out before the positional arguments are read, so they may
    // stand anywhere on the command line.
    const qsizetype keepAt = args.indexOf(u"--keep"_s);
    if (keepAt >= 0 && keepAt + 1 < args.size()) {
        keep = args.at(keepAt + 1);
        args.remove(keepAt, 2);
    }
    const int patients = args.isEmpty() ? 100000 : args.at(0).toInt();
    // A server named on the command line must follow a patient count. Without one the environment
    // variable is used, and if that is empty too the server part is skipped.
    const QString server = args.size() > 1 ? args.at(1) : qEnvironmentVariable("SUITE_BENCH_SERVER");

    // Deletes its directory when main ends. It is declared before the database opened on the file
    // inside, so that database goes first. A file named with --keep lies elsewhere and stays.
    QTemporaryDir dir;
    const QString file = keep.isEmpty() ? clinic::databasePath(dir.path()) : keep;
    // Generation starts from patient 1, so rows left from an earlier run would collide. This also
    // deletes whatever file was named with --keep.
    QFile::remove(file);
    QElapsedTimer timer;
    timer.start();
    if (!generate(file, patients))
        return 1;
    std::printf("%d patients, %d visits each, generated in %.1f s\n", patients, kVisitsEach, timer.elapsed() / 1e3);

    platform::Database onFile;
    platform::DbError e;
    if (!clinic::openClinicDatabase(onFile, file, &e)) {
        std::fprintf(stderr, "open: %s\n", qPrintable(e.message));
        return 1;
    }
    const QList<Row> fileRows = measure(onFile);

    QList<Row> serverRows;
    if (!server.isEmpty()) {
        platform::Database onServer;
        if (!onServer.open(server, &e)) {
            std::fprintf(stderr, "server: %s\n", qPrintable(e.message));
            return 1;
        }
        // A fresh file of the same register: the one above had rows added.
        QTemporaryDir moveDir;
        const QString copy = clinic::databasePath(moveDir.path());
        if (!onFile.compactInto(copy, &e)) {
            std::fprintf(stderr, "copy: %s\n", qPrintable(e.message));
            return 1;
        }
        platform::Database source;
        if (!source.open(copy, &e))
            return 1;
        // Restarted here so that making and opening the copy does not count towards the move.
        timer.restart();
        const platform::CopyResult moved = platform::copyDatabase(source, onServer, clinic::clinicSchema());
        if (!moved.ok) {
            std::fprintf(stderr, "move: %s\n", qPrintable(moved.error.message));
            return 1;
        }
        const double seconds = timer.elapsed() / 1e3;
        std::printf("moved onto the server: %lld rows in %zd tables, verified, in %.1f s (%.0f rows/s)\n",
                    static_cast<long long>(moved.totalRows()), static_cast<ssize_t>(moved.tables.size()), seconds,
                    moved.totalRows() / seconds);
        // The server's planner needs its statistics, as autovacuum would
        // gather them soon after.
        (void)onServer.exec(u"ANALYZE"_s);
        serverRows = measure(onServer);
    }

    std::printf("\n| operation | file ours ms | file bare ms | ratio |");
    if (!serverRows.isEmpty())
        std::printf(" server ours ms | server bare ms | ratio | server/file |");
    std::printf("\n|---|---|---|---|%s\n", serverRows.isEmpty() ? "" : "---|---|---|---|");
    // Both lists come from measure() in the same order, so index i is the same operation in each.
    for (qsizetype i = 0; i < fileRows.size(); ++i) {
        const Row &f = fileRows.at(i);
        // A ratio above 1 means the store is slower than the bare statements: 3 ms against 2 ms
        // prints 1.5. A zero time prints 0 instead of dividing by it.
        std::printf("| %s | %.3f | %.3f | %.1f× |", qPrintable(f.what), f.ours, f.bare,
                    f.bare > 0 ? f.ours / f.bare : 0);
        if (!serverRows.isEmpty()) {
            const Row &s = serverRows.at(i);
            std::printf(" %.3f | %.3f | %.1f× | %.1f× |", s.ours, s.bare, s.bare > 0 ? s.ours / s.bare : 0,
                        f.ours > 0 ? s.ours / f.ours : 0);
        }
        std::printf("\n");
    }
    return 0;
}
