// Times the accounts ledger on generated registers of 25 years: opening the
// window, the totals, a name search, a period search of one year and the
// income statistics of one year, each beside the same statements run as
// bare SQL in the same run, and their ratio (median of several runs).
//   bench_accounts [entries] [payments]   (default: 10000 10000, then 250000 250000)
#include "clinic/accounts/frm_calc.h"
#include "clinic/store/accounts.h"
#include "clinic/store/clinicdatabase.h"
#include "platform/db/database.h"
#include "platform/db/recordsource.h"
#include "platform/db/dates.h"
#include "platform/testing/testservices.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QLineEdit>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTabWidget>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace Qt::StringLiterals;
namespace accounts = clinic::accounts;

namespace {

const QDate kFirstDay(2001, 1, 1);
const QDate kLastDay(2025, 12, 31);

const QStringList &firstNames()
{
    static const QStringList names{u"أحمد"_s, u"محمد"_s, u"سامي"_s, u"خالد"_s, u"فاطمة"_s, u"مريم"_s, u"علي"_s,
                                   u"حسن"_s,  u"ليلى"_s, u"يوسف"_s, u"نور"_s,  u"عمر"_s,   u"هدى"_s,  u"زيد"_s};
    return names;
}

// Fills a new clinic database with patients, ledger entries and payments. It returns false when
// the file cannot be opened or the commit fails, and the caller then skips the whole size.
bool generate(const QString &path, int entries, int payments, int patients)
{
    platform::Database db;
    platform::DbError e;
    if (!clinic::openClinicDatabase(db, path, &e)) {
        std::fprintf(stderr, "open: %s\n", qPrintable(e.message));
        return false;
    }
    // The fixed seed gives the same amounts and the same spread of names each time, so figures
    // from separate runs can be compared.
    QRandomGenerator rng(20);
    // Both end days count, which makes 9131 days.
    const qint64 days = kFirstDay.daysTo(kLastDay) + 1;
    // The first name changes with each number and the second with each seventh; the number itself
    // keeps names distinct. Number 2 takes list entries 2 and 0 and gives "سامي أحمد 2", the
    // prefix searched for in run().
    const auto name = [&](int i) -> QString {
        return firstNames().at(i % firstNames().size()) + u' ' + firstNames().at((i / 7) % firstNames().size()) + u' '
            + QString::number(i);
    };
    platform::Transaction tx(db);
    QSqlQuery q(db.connection());
    q.prepare(u"INSERT INTO tab_person (id, names) VALUES (?, ?)"_s);
    for (int i = 1; i <= patients; ++i) {
        q.addBindValue(i);
        q.addBindValue(name(i));
        q.exec();
    }
    q.prepare(u"INSERT INTO \"Tab_Calc\" (id, bean, dat, bake, Mk, names) VALUES (?, ?, ?, ?, ?, ?)"_s);
    for (int i = 1; i <= entries; ++i) {
        // Spreads the entries evenly and in date order. With 10000 entries, number 1 falls on the
        // first day and number 10000 gets offset 9130, the last day. The product needs 64 bits:
        // 250000 times 9131 is more than an int holds.
        const QDate day = kFirstDay.addDays(qint64(i) * days / (entries + 1));
        q.addBindValue(i);
        q.addBindValue(u"معاينة"_s);
        q.addBindValue(platform::dates::storageText(day));
        // bounded() leaves out its upper end, so this gives 0, 250000, 500000 or 750000, and the
        // next amount runs from 12500 to 487500.
        q.addBindValue(qlonglong(rng.bounded(0, 4) * 250000));
        q.addBindValue(qlonglong(rng.bounded(1, 40) * 12500));
        // The added one lets the last patient be drawn too, as the upper end is excluded.
        q.addBindValue(name(int(rng.bounded(1, patients + 1))));
        q.exec();
    }
    q.prepare(u"INSERT INTO tab_calc_visit (id, almd, dat, bean) VALUES (?, ?, ?, ?)"_s);
    for (int i = 1; i <= payments; ++i) {
        const QDate day = kFirstDay.addDays(qint64(i) * days / (payments + 1));
        q.addBindValue(i);
        q.addBindValue(qlonglong(rng.bounded(1, 400) * 2500));
        q.addBindValue(platform::dates::storageText(day));
        q.addBindValue(u"مستلزمات"_s);
        q.exec();
    }
    return tx.commit(&e);
}

// Median in milliseconds of `runs` runs.
double median(int runs, const std::function<void()> &work)
{
    QList<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        times << t.nsecsElapsed() / 1e6;
    }
    std::sort(times.begin(), times.end());
    // With the 7 runs used here this is the fourth smallest time, so a single slow run does not
    // move the result.
    return times.at(times.size() / 2);
}

// Runs a statement and reads every value, as a record source would.
qint64 bare(QSqlDatabase db, const QString &sql, const QVariantList &params)
{
    QSqlQuery q(db);
    // Rows are read once from front to back, so the driver need not keep them.
    q.setForwardOnly(true);
    q.prepare(sql);
    for (const QVariant &p : params)
        q.addBindValue(p);
    q.exec();
    qint64 n = 0;
    // Taken once before the loop, because record() builds a new description of the columns at each
    // call.
    const int columns = q.record().count();
    while (q.next()) {
        // Asking for each value makes the driver convert it, as a real reader would; the count of
        // non-null values is merely what comes out of it.
        for (int c = 0; c < columns; ++c)
            n += q.value(c).isNull() ? 0 : 1;
    }
    return n;
}

void row(const char *what, double ours, double sql)
{
    // The ratio is ours over bare SQL: 12 ms against 8 ms prints 1.50. A bare time of zero prints
    // 0 rather than dividing by it.
    std::printf("| %-34s | %9.2f | %9.2f | %5.2f |\n", what, ours, sql, sql > 0 ? ours / sql : 0.0);
}

void run(int entries, int payments)
{
    platform::testing::TestServices t;
    // One patient for ten entries, but at least 100: 10000 entries give 1000 patients, 250000 give
    // 25000.
    const int patients = std::max(100, entries / 10);
    QElapsedTimer timer;
    timer.start();
    if (!generate(clinic::databasePath(t.folder()), entries, payments, patients))
        return;
    std::printf("\n%d entries, %d payments, %d patients over 25 years (generated in %lld ms)\n\n", entries, payments,
                patients, static_cast<long long>(timer.elapsed()));
    std::printf("| %-34s | %9s | %9s | %5s |\n", "operation", "ours ms", "bare ms", "ratio");
    std::printf("|%s|%s|%s|%s|\n", "------------------------------------", "-----------", "-----------", "-------");

    platform::Database db;
    clinic::openClinicDatabase(db, clinic::databasePath(t.folder()));
    // The bare statements share the connection of db, which the store functions timed below also
    // use. The windows get their data through the test services instead.
    QSqlDatabase sql = db.connection();
    const int runs = 7;
    accounts::AccountSearch search;

    // Opening: the grid, the names list, the statement lists and the totals.
    const double open = median(runs, [&] {
        clinic::Frm_Calc w(t.services(), search);
        w.openLedger();
        w.show();
        QApplication::processEvents();
    });
    const double openBare = median(runs, [&] {
        bare(sql, u"SELECT rowid FROM \"Tab_Calc\""_s, {});
        bare(sql, u"SELECT SUM(Mk), SUM(bake) FROM \"Tab_Calc\""_s, {});
    });
    row("opening the window", open, openBare);
    {
        // Where the opening goes: the widgets, reading the ledger, the first paint.
        QElapsedTimer step;
        // A single pass made after the seven above, with caches already warm. Its three parts need
        // not add up to the median in the row before.
        step.start();
        clinic::Frm_Calc w(t.services(), search);
        const double built = step.nsecsElapsed() / 1e6;
        step.restart();
        w.openLedger();
        const double read = step.nsecsElapsed() / 1e6;
        step.restart();
        w.show();
        QApplication::processEvents();
        const double painted = step.nsecsElapsed() / 1e6;
        std::printf("|   %-32s | %9.2f |           |       |\n", "of which widgets", built);
        std::printf("|   %-32s | %9.2f |           |       |\n", "of which reading the ledger", read);
        std::printf("|   %-32s | %9.2f |           |       |\n", "of which showing", painted);
    }

    const double totals = median(runs, [&] { accounts::entryTotals(db, accounts::EntryFilter::all()); });
    const double totalsBare = median(runs, [&] { bare(sql, u"SELECT SUM(Mk), SUM(bake) FROM \"Tab_Calc\""_s, {}); });
    row("totals of all entries", totals, totalsBare);

    // One window serves the remaining measurements, so opening it does not enter their times.
    clinic::Frm_Calc w(t.services(), search);
    w.openLedger();
    // Matches patient 2 and each 98th after it (100, 198 and so on), so a register of 1000
    // patients has 11 such names.
    const QString prefix = u"سامي أحمد"_s;
    const double byName = median(runs, [&] { w.SearchEntriesByName(prefix); });
    const double byNameBare = median(runs, [&] {
        // One search in the window fills the grid and shows the totals, hence two statements on
        // the bare side.
        bare(sql, u"SELECT rowid FROM \"Tab_Calc\" WHERE names LIKE ? ESCAPE '\\' ORDER BY names"_s,
             {QVariant(prefix + u'%')});
        bare(sql, u"SELECT SUM(Mk), SUM(bake) FROM \"Tab_Calc\" WHERE names LIKE ? ESCAPE '\\'"_s,
             {QVariant(prefix + u'%')});
    });
    // The row count must be read here, before the period search puts other rows into the grid.
    std::printf("| %-34s | %9s | %9s | %5s |  (%d rows)\n", "", "", "", "", w.DatMk->rowCount());
    row("name search (window)", byName, byNameBare);

    const QDate from(2014, 1, 1);
    const QDate to(2014, 12, 31);
    const QVariantList year{platform::dates::storageText(from), platform::dates::storageText(to)};
    const double period = median(runs, [&] { w.SearchEntriesBetween(from, to); });
    const double periodBare = median(runs, [&] {
        bare(sql, u"SELECT rowid FROM \"Tab_Calc\" WHERE dat >= ? AND dat <= ? ORDER BY rowid"_s, year);
        bare(sql, u"SELECT SUM(Mk), SUM(bake) FROM \"Tab_Calc\" WHERE dat >= ? AND dat <= ?"_s, year);
    });
    std::printf("| %-34s | %9s | %9s | %5s |  (%d rows)\n", "", "", "", "", w.DatMk->rowCount());
    row("period search of one year (window)", period, periodBare);

    const double income = median(runs, [&] { accounts::incomeStatistics(db, from, to); });
    const double incomeBare = median(runs, [&] {
        bare(sql, u"SELECT SUM(Mk), SUM(bake) FROM \"Tab_Calc\" WHERE dat >= ? AND dat <= ?"_s, year);
        bare(sql, u"SELECT SUM(almd) FROM tab_calc_visit WHERE dat >= ? AND dat <= ?"_s, year);
    });
    row("income statistics of one year", income, incomeBare);

    const double months = median(runs, [&] { accounts::monthlyFigures(db, from, to); });
    const double monthsBare = median(runs, [&] {
        // The first seven characters of the stored date are the group. IFNULL matters because
        // adding a null to an amount gives null, and that entry would drop out of the sum.
        bare(sql,
             u"SELECT substr(dat, 1, 7), SUM(IFNULL(Mk, 0) + IFNULL(bake, 0)) FROM \"Tab_Calc\" "
             "WHERE dat >= ? AND dat <= ? GROUP BY 1"_s,
             year);
        bare(sql, u"SELECT substr(dat, 1, 7), SUM(almd) FROM tab_calc_visit WHERE dat >= ? AND dat <= ? GROUP BY 1"_s,
             year);
    });
    row("monthly figures of one year (chart)", months, monthsBare);

    // The tab and its dates are set once outside the timing, in the short date format that main()
    // chose.
    w.SSTab1->setCurrentIndex(0);
    w.TDateS->setText(platform::dates::shortDateText(from));
    w.TdateE->setText(platform::dates::shortDateText(to));
    const double incomeTab = median(runs, [&] {
        w.ComputeClinicIncome();
        QApplication::processEvents();
    });
    // The tab shows both the statistics and the chart, so its bare figure is the sum of the two
    // medians already taken.
    row("income tab with its chart (window)", incomeTab, incomeBare + monthsBare);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    platform::dates::setShortDateFormat(u"dd/MM/yyyy"_s);
    // Both numbers are needed; with just one given, the two default sizes run.
    if (argc >= 3) {
        run(QString::fromLocal8Bit(argv[1]).toInt(), QString::fromLocal8Bit(argv[2]).toInt());
        return 0;
    }
    run(10000, 10000);
    run(250000, 250000);
    return 0;
}
