// The appointment listing of the clinic, from its own database file: reads
// the rows through the report's data source, paginates DataRepDate and
// writes the PDF, against drawing the same pages straight with QPainter
// onto the same PDF writer. Usage: bench_clinicreport [rows] [output.pdf] [runs]

#include "clinic/reports/clinicfeed.h"
#include "clinic/reports/reportlayouts.h"
#include "clinic/store/clinicdatabase.h"
#include "platform/db/database.h"
#include "platform/db/dates.h"
#include "platform/report/paginator.h"
#include "platform/report/reportpainter.h"

#include "bench/report/straightpainter.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimeZone>

using namespace Qt::StringLiterals;
using namespace platform::report;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int count = args.size() > 1 ? args.at(1).toInt() : 10000;
    QTemporaryDir dir;
    const QString pdf = args.size() > 2 ? args.at(2) : dir.filePath(u"appointments.pdf"_s);
    const QString straight = dir.filePath(u"straight.pdf"_s);
    // Without a third argument, 10000 rows give 3 runs and 5000 or fewer give 7. A given value of
    // 0, or one that is not a number, becomes 1, so the medians below have at least one sample.
    const int runs = args.size() > 3 ? std::max(1, args.at(3).toInt()) : (count > 5000 ? 3 : 7);
    const QString path = clinic::databasePath(dir.path());
    QTextStream out(stdout);

    {
        // The block ends this connection before the measuring starts. The feed further down is
        // given the path, not this handle.
        platform::Database db;
        platform::DbError e;
        if (!clinic::openClinicDatabase(db, path, &e)) {
            QTextStream(stderr) << e.message << '\n';
            return 1;
        }
        platform::Transaction work(db);
        const QStringList days{u"السبت"_s, u"الأحد"_s, u"الاثنين"_s, u"الثلاثاء"_s, u"الأربعاء"_s, u"الخميس"_s};
        // A day holds 600 appointments a minute apart: row 599 falls at 17:59 on 1 January, row
        // 600 at 08:00 on 2 January. The default 10000 rows end on 17 January, well inside the
        // period printed in the heading.
        for (int i = 0; i < count; ++i)
            if (!db.exec(u"INSERT INTO tab_date (bean, tim1, dy, dat, names) VALUES (?, ?, ?, ?, ?)"_s,
                         // Stored as the program stores them: a bound QTime would
                         // carry milliseconds, wrap onto a second line and
                         // double the pages.
                         {i % 3 ? u"مراجعة"_s : u"Paracetamol 500mg"_s,
                          platform::dates::storageText(QTime(8, 0).addSecs(60 * (i % 600))), days.at(i % days.size()),
                          platform::dates::storageText(QDate(2024, 1, 1).addDays(i / 600)),
                          u"مريض رقم %1"_s.arg(i + 1)}))
                return 1;
        if (!work.commit())
            return 1;
    }

    ReportLayout layout = clinic::DataRepDate();
    clinic::setHeadingText(layout, u"عيادة الدكتور أحمد\nطب عام"_s);
    clinic::fillAppointmentPeriod(layout, {u"2024/01/01"_s, u"2024/12/31"_s});
    // A fixed print time keeps the printed date and time the same from run to run.
    const PrintContext context{QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9), QTimeZone::utc()), QLocale(), {}, {}};

    // The rows were inserted in this order already, but the sort stays part of the measured read.
    const FeedFactory source = clinic::clinicFeed(path, u"SELECT * FROM \"tab_date\" ORDER BY \"dat\", \"tim1\""_s);
    std::vector<double> paginatedMs, totalMs, totalCpu, straightMs, straightCpu;
    long residentWithDocument = 0;
    int pages = 0;
    benchreport::Stopwatch watch;
    for (int run = 0; run < runs; ++run) {
        watch.start();
        const Document document = paginate(layout, source, context);
        // The watch is read here without being restarted, so the total taken after the PDF
        // includes this part. If pagination shows 300 ms and the total 500 ms, writing the PDF
        // took 200 ms.
        paginatedMs.push_back(watch.wallMs());
        if (!document.ok()) {
            QTextStream(stderr) << document.error << '\n';
            return 1;
        }
        // Sampled while the document is alive and before the PDF is written; the largest value
        // over the runs is kept.
        residentWithDocument = std::max(residentWithDocument, benchreport::residentKiB());
        QString error;
        if (!writePdf(document, pdf, &error)) {
            QTextStream(stderr) << error << '\n';
            return 1;
        }
        totalMs.push_back(watch.wallMs());
        totalCpu.push_back(watch.cpuMs());
        pages = document.pageCount();

        // The same pages drawn straight onto the same PDF writer.
        watch.start();
        // Draws from the document already paginated, so this time holds neither reading nor
        // layout. The ratio below therefore compares the whole report path with drawing alone.
        if (!benchreport::writeStraightPdf(document, straight))
            return 1;
        straightMs.push_back(watch.wallMs());
        straightCpu.push_back(watch.cpuMs());
    }
    using benchreport::median;
    // Pages per second come from this median: 200 pages in 400 ms print as 500. The floor of 0.001
    // ms in the ratios keeps a zero time from dividing by zero.
    const double total = median(totalMs);
    out << count << " rows, " << pages << " pages, " << runs << " runs (medians)\n"
        << "read + paginate: " << qRound(median(paginatedMs)) << " ms\n"
        << "read + paginate + PDF: " << qRound(total) << " ms (CPU " << qRound(median(totalCpu)) << " ms, "
        << (total > 0 ? pages * 1000.0 / total : 0) << " pages/s)\n"
        << "the same pages drawn straight to PDF: " << qRound(median(straightMs)) << " ms (CPU "
        << qRound(median(straightCpu)) << " ms)\n"
        << "ratio read + paginate + PDF / straight: "
        << QString::number(total / std::max(0.001, median(straightMs)), 'f', 2) << "x wall, "
        << QString::number(median(totalCpu) / std::max(0.001, median(straightCpu)), 'f', 2) << "x CPU\n"
        << "resident: " << residentWithDocument << " KiB with the paginated document, peak "
        << benchreport::peakResidentKiB() << " KiB\n";
    return 0;
}
