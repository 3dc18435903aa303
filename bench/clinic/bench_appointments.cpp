// Times the appointment book on a large book: opening it, today's listing,
// one month, all (first screen), a name search for a common and a rare
// fragment, and storing a new appointment; beside each, the same work as
// bare SQL on the same file, and the ratio.
//   bench_appointments [appointments ...]   (default 10000 250000)
#include "clinic/appointments/frm_date.h"
#include "clinic/store/appointments.h"
#include "clinic/store/clinicdatabase.h"
#include "platform/db/database.h"
#include "platform/db/recordsource.h"
#include "platform/db/dates.h"
#include "platform/testing/testservices.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableView>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <tuple>

using namespace Qt::StringLiterals;
namespace dates = platform::dates;

namespace {

const QDate kFirstDay(2001, 1, 1);
const int kSlotsPerDay = 40; // 08:00 to 17:45, a quarter of an hour each
const int kFirstScreen = 40;

QString slotHour(int slot)
{
    return QTime(8, 0).addSecs(slot * 15 * 60).toString(u"HH:mm:ss"_s);
}

// A name of the common pool, or (one in a thousand) the rare one.
QString nameFor(qint64 i)
{
    static const QStringList first{u"محمد"_s, u"أحمد"_s, u"سامر"_s, u"خالد"_s, u"علي"_s, u"حسن"_s, u"ليلى"_s, u"ريم"_s};
    static const QStringList last{u"الحمدان"_s, u"العلي"_s, u"الخطيب"_s, u"الحسن"_s, u"النجار"_s, u"السيد"_s};
    if (i % 1000 == 999)
        return u"زكريا الطرابلسي"_s;
    return first.at(i % first.size()) + u' ' + last.at((i / first.size()) % last.size());
}

bool generate(const QString &path, qint64 count, QDate *busiest)
{
    platform::Database db;
    platform::DbError e;
    if (!clinic::openClinicDatabase(db, path, &e)) {
        std::fprintf(stderr, "open: %s\n", qPrintable(e.message));
        return false;
    }
    platform::Transaction tx(db);
    for (qint64 i = 0; i < count; ++i) {
        const QDate day = kFirstDay.addDays(i / kSlotsPerDay);
        if (!db.exec(u"INSERT INTO tab_date (bean, tim1, dy, dat, names) VALUES (?, ?, ?, ?, ?)"_s,
                     {u"مراجعة"_s, slotHour(int(i % kSlotsPerDay)), clinic::appointments::WeekdayName(day),
                      dates::storageText(day), nameFor(i)},
                     &e)) {
            std::fprintf(stderr, "insert: %s\n", qPrintable(e.message));
            return false;
        }
    }
    *busiest = kFirstDay.addDays((count - 1) / kSlotsPerDay / 2);
    return tx.commit(&e);
}

// The median of five runs, in milliseconds.
double median(const std::function<void()> &work)
{
    QList<double> times;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        times << t.nsecsElapsed() / 1e6;
    }
    std::sort(times.begin(), times.end());
    return times.at(2);
}

// Reads every row of a statement, as a listing that shows them all must.
int readAll(platform::Database &db, const QString &sql, const QVariantList &params = {})
{
    return db.query(sql, params).count();
}

// The book's time includes laying out and painting the first screen; the
// part before painting is shown beside it.
void row(const char *what, double book, double unpainted, double bare)
{
    std::printf("| %-30s | %9.2f | %11.2f | %9.2f | %6.2f | %6.2f |\n", what, book, unpainted, bare,
                bare > 0 ? book / bare : 0.0, bare > 0 ? unpainted / bare : 0.0);
}

void run(qint64 count)
{
    platform::testing::TestServices t;
    QDate busiest;
    QElapsedTimer timer;
    timer.start();
    const QString path = clinic::databasePath(t.folder());
    if (!generate(path, count, &busiest))
        return;
    t.clock.time = QDateTime(busiest, QTime(9, 0));
    std::printf("\n%lld appointments (generated in %lld ms)\n\n", static_cast<long long>(count),
                static_cast<long long>(timer.elapsed()));
    std::printf("| %-30s | %9s | %11s | %9s | %6s | %6s |\n", "operation", "book ms", "unpainted", "SQL ms", "ratio",
                "unp.");
    std::printf("|%s|%s|%s|%s|%s|%s|\n", "--------------------------------", "-----------", "-------------",
                "-----------", "--------", "--------");

    platform::Database bare;
    if (!bare.open(path))
        return;
    const QString columns = u"SELECT id, bean, tim1, dy, dat, names FROM tab_date"_s;

    clinic::Frm_Date *book = nullptr;
    // A command of the book: timed alone, and with its first screen painted.
    auto timeBook = [](const std::function<void()> &command) {
        const double unpainted = median([&] { command(); });
        QApplication::processEvents();
        const double painted = median([&] {
            command();
            QApplication::processEvents();
        });
        return std::pair{painted, unpainted};
    };

    const auto open = timeBook([&] {
        delete book;
        book = new clinic::Frm_Date(t.services());
        book->open();
        book->resize(1280, 800);
        book->show();
    });
    const double openSql = median([&] {
        // Only the time of the bare statements is measured, not their answers.
        std::ignore = bare.scalar(u"SELECT count(*) FROM tab_date"_s);
        readAll(bare, columns + u" LIMIT "_s + QString::number(kFirstScreen));
        readAll(bare, u"SELECT names FROM tab_Names_date ORDER BY names"_s);
        readAll(bare, u"SELECT Bean FROM tab_Bean"_s);
    });
    row("opening the book", open.first, open.second, openSql);

    const QString day = dates::storageText(busiest);
    const auto today = timeBook([&] { book->showToday(); });
    const double todaySql = median([&] { readAll(bare, columns + u" WHERE dat >= ? AND dat <= ?"_s, {day, day}); });
    row("today's listing", today.first, today.second, todaySql);

    const QDate monthStart(busiest.year(), busiest.month(), 1);
    const QDate monthEnd = monthStart.addMonths(1).addDays(-1);
    book->findChild<QLineEdit *>(u"TDateS"_s)->setText(dates::shortDateText(monthStart));
    book->findChild<QLineEdit *>(u"TdateE"_s)->setText(dates::shortDateText(monthEnd));
    const auto month = timeBook([&] { book->ShowAppointmentsBetween(); });
    const double monthSql = median([&] {
        readAll(bare, columns + u" WHERE dat >= ? AND dat <= ?"_s,
                {dates::storageText(monthStart), dates::storageText(monthEnd)});
    });
    row("one month", month.first, month.second, monthSql);

    const auto all = timeBook([&] { book->showAll(); });
    const double allSql
        = median([&] { readAll(bare, columns + u" ORDER BY dat, tim1 LIMIT "_s + QString::number(kFirstScreen)); });
    row("all (first screen)", all.first, all.second, allSql);

    auto *find = book->findChild<QLineEdit *>(u"TxtFind"_s);
    for (const auto &[label, text] : {std::pair{"name search, common fragment", u"الحمد"_s},
                                      std::pair{"name search, rare fragment", u"الطرابلسي"_s}}) {
        find->setText(text);
        const auto byName = timeBook([&] { book->ShowAppointmentsByName(); });
        const double byNameSql = median([&] {
            readAll(bare, columns + u" WHERE names LIKE ? ESCAPE '\\' ORDER BY dat, tim1"_s,
                    {QString(u'%' + text + u'%')});
        });
        row(label, byName.first, byName.second, byNameSql);
    }

    // One new appointment after the last day, as the grid stores it.
    QDate next = kFirstDay.addDays(count / kSlotsPerDay + 10);
    int slot = 0;
    const auto store = timeBook([&] {
        platform::RecordSource *source = book->Dat_Date;
        // Only the time is measured here; storing itself is tested elsewhere.
        std::ignore = source->addNew();
        source->setValue(u"dat"_s, dates::shortDateText(next));
        source->setValue(u"tim1"_s, slotHour(slot++).left(5));
        source->setValue(u"names"_s, u"مريض جديد"_s);
        std::ignore = source->update();
    });
    const double storeSql = median([&] {
        // Only the time of the bare statement is measured.
        std::ignore = bare.exec(u"INSERT INTO tab_date (dat, tim1, names) VALUES (?, ?, ?)"_s,
                                {dates::storageText(next), slotHour(slot++), u"مريض جديد"_s});
    });
    row("storing a new appointment", store.first, store.second, storeSql);
    delete book;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    dates::setShortDateFormat(u"dd/MM/yyyy"_s);
    QList<qint64> sizes;
    for (int i = 1; i < argc; ++i)
        sizes << QString::fromLocal8Bit(argv[i]).toLongLong();
    if (sizes.isEmpty())
        sizes = {10000, 250000};
    for (qint64 n : sizes)
        run(n);
    return 0;
}
