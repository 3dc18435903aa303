// An appointment listing of many rows to PDF through the report engine,
// against drawing the very same pages straight with QPainter onto the same
// PDF writer, in the same run.
// Usage: bench_report [rows] [--distinct] [--runs N] [--engine | --painter] [--keep out.pdf]
// With --engine or --painter only that side runs, so that its resident
// memory is its own.

#include "platform/report/paginator.h"
#include "platform/report/reportpainter.h"

#include "bench/report/straightpainter.h"

#include <QApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimeZone>

using namespace Qt::StringLiterals;
using namespace platform::report;

namespace {

// Builds a listing with a title, a heading row on each page, one line per record and a footer. The
// field names must match the columns that rows() sets, since they are the only link between layout
// and data.
ReportLayout listing()
{
    ReportLayout layout(u"DataReport2"_s);
    const int width = layout.printableWidth();
    layout.reportHeader.height = 3400;
    layout.reportHeader.addLabel(u"Lab1"_s, u"عيادة الدكتور\nطب عام"_s, QRect(0, 0, width, 2880))
        .withFont(reportFont(13.5))
        .arabic();
    layout.reportHeader.addRule(QRect(0, 3300, width, 15));
    const QStringList headings{u"الاسم"_s, u"التاريخ"_s, u"اليوم"_s, u"الساعة"_s, u"البيان"_s};
    const QStringList fields{u"Names"_s, u"dat"_s, u"Dy"_s, u"tim1"_s, u"bean"_s};
    const int column = width / 5;
    layout.pageHeader.height = 500;
    layout.detail.height = 480;
    for (int i = 0; i < 5; ++i) {
        // Columns are placed from the right edge, so Names is rightmost. With a width of 10003, a
        // column is 2000 wide, the first box starts at 8003 and the last at 3; what the division
        // leaves over stays at the left.
        const QRect box(width - (i + 1) * column, 0, column, 450);
        layout.pageHeader.addLabel(u"H%1"_s.arg(i), headings.at(i), box).withFont(reportFont(9.75, true)).arabic();
        layout.detail.addField(fields.at(i), fields.at(i), box).arabic();
    }
    layout.pageHeader.addRule(QRect(0, 470, width, 15));
    layout.detail.addRule(QRect(0, 465, width, 15));
    layout.pageFooter.height = 450;
    layout.pageFooter.addLabel(u"D"_s, u"%d  %T"_s, QRect(0, 0, width / 2, 400)).withFont(reportFont(9, true));
    layout.pageFooter.addLabel(u"P"_s, u"%P"_s, QRect(width / 2, 0, width / 2, 400))
        .withFont(reportFont(9, true))
        .withAlignment(Qt::AlignRight);
    return layout;
}

enum class Texts { AsInABook, AllDistinct };

// An appointment book repeats its days, hours and remarks; with AllDistinct
// no two rows share a text, the worst case for sharing layouts.
RowSet rows(int count, Texts texts = Texts::AsInABook)
{
    const QStringList days{u"السبت"_s, u"الأحد"_s, u"الاثنين"_s, u"الثلاثاء"_s, u"الأربعاء"_s, u"الخميس"_s};
    RowSet set;
    set.columns = {u"Names"_s, u"dat"_s, u"Dy"_s, u"tim1"_s, u"bean"_s};
    // As in a book, row i = 21 gets the second date, since 20 rows share a day, then weekday index
    // 3, the time 14:15 and, because 21 divides by 3, the medicine as its remark. Only the
    // numbered name changes with each row.
    for (int i = 0; i < count; ++i) {
        if (texts == Texts::AllDistinct)
            set.rows.append(
                {u"مريض رقم %1"_s.arg(i + 1), QDate(2024, 1, 1).addDays(i).toString(u"yyyy/MM/dd"_s),
                 QString(days.at(i % days.size()) + u' ' + QString::number(i + 1)),
                 u"%1:%2:%3"_s.arg(9 + i % 8).arg(i / 60 % 60, 2, 10, QChar(u'0')).arg(i % 60, 2, 10, QChar(u'0')),
                 i % 3 ? u"مراجعة %1"_s.arg(i + 1) : u"Paracetamol %1mg"_s.arg(i + 1)});
        else
            set.rows.append({u"مريض رقم %1"_s.arg(i + 1), QDate(2024, 1, 1).addDays(i / 20).toString(u"yyyy/MM/dd"_s),
                             days.at(i % days.size()), u"%1:%2"_s.arg(9 + i % 8).arg((i % 4) * 15, 2, 10, QChar(u'0')),
                             i % 3 ? u"مراجعة"_s : u"Paracetamol 500mg"_s});
    }
    return set;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QStringList args = app.arguments();
    args.removeFirst();
    // Alone, each side shows its own resident memory.
    QString mode = u"both"_s;
    int runs = 0;
    QString keep;
    Texts texts = Texts::AsInABook;
    QStringList rest;
    // An option with a value steps i over that value, so it does not land in rest, whose first
    // entry is taken as the row count.
    for (int i = 0; i < args.size(); ++i) {
        // Cuts off the two dashes, leaving the bare word that the mode tests below compare with.
        if (args.at(i) == u"--engine"_s || args.at(i) == u"--painter"_s)
            mode = args.at(i).mid(2);
        else if (args.at(i) == u"--runs"_s && i + 1 < args.size())
            runs = args.at(++i).toInt();
        else if (args.at(i) == u"--distinct"_s)
            texts = Texts::AllDistinct;
        else if (args.at(i) == u"--keep"_s && i + 1 < args.size())
            keep = args.at(++i);
        else
            rest.append(args.at(i));
    }
    const int count = rest.isEmpty() ? 10000 : rest.at(0).toInt();
    // Zero covers both a missing and an unreadable --runs. The defaults of 3 and 7 are odd, so
    // each median is the time of a real run and not the mean of two.
    if (runs <= 0)
        runs = count > 5000 ? 3 : 7;
    QTemporaryDir dir;
    // Only the engine's PDF can be kept; the straight one stays in the temporary folder and goes
    // with it.
    const QString enginePdf = keep.isEmpty() ? dir.filePath(u"engine.pdf"_s) : keep;
    const QString straightPdf = dir.filePath(u"straight.pdf"_s);
    QTextStream out(stdout);

    PrintContext context;
    // A fixed moment keeps the printed date and time, and with them the pages, the same from one
    // run of the program to the next.
    context.now = QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9), QTimeZone::utc());
    const ReportLayout layout = listing();
    const RowSet data = rows(count, texts);
    // Taken once the rows exist but before a document is made, so it is the base against which the
    // paginated document's memory is read.
    const long residentWithRows = benchreport::residentKiB();

    // Fonts and the PDF writer warmed up on a small report, untimed.
    {
        // Both writers run here whatever the mode, so neither side pays for first-time loading in
        // its timed runs.
        const Document small = paginate(layout, rows(40), context);
        if (!writePdf(small, dir.filePath(u"warm.pdf"_s)) || !benchreport::writeStraightPdf(small, straightPdf))
            return 1;
    }

    std::vector<double> engineMs, engineCpu, paginateMs, paginateCpu, straightMs, straightCpu;
    long residentWithDocument = 0;
    int pages = 0;
    benchreport::Stopwatch watch;
    // In the mode for both, the two sides take turns within each run, so a slow spell of the
    // machine tends to fall on both rather than on one.
    for (int run = 0; run < runs; ++run) {
        if (mode != u"painter"_s) {
            watch.start();
            const Document document = paginate(layout, data, context);
            // The watch is read but not restarted, so the later engine figure includes this one:
            // 200 ms here and 500 ms after the PDF mean that writing took about 300 ms.
            paginateMs.push_back(watch.wallMs());
            paginateCpu.push_back(watch.cpuMs());
            // Measured while the document is still alive, and the largest value over the runs is
            // kept.
            residentWithDocument = std::max(residentWithDocument, benchreport::residentKiB());
            QString error;
            if (!writePdf(document, enginePdf, &error)) {
                QTextStream(stderr) << error << '\n';
                return 1;
            }
            engineMs.push_back(watch.wallMs());
            engineCpu.push_back(watch.cpuMs());
            pages = document.pageCount();
        }
        if (mode != u"engine"_s) {
            // The pages are made untimed: the floor is drawing them, nothing else.
            const Document document = paginate(layout, data, context);
            pages = document.pageCount();
            // Started only after pagination, so this side is charged for opening, drawing and
            // closing the PDF alone.
            watch.start();
            if (!benchreport::writeStraightPdf(document, straightPdf))
                return 1;
            straightMs.push_back(watch.wallMs());
            straightCpu.push_back(watch.cpuMs());
        }
    }

    using benchreport::median;
    auto ms = [](const std::vector<double> &wall, const std::vector<double> &cpu) {
        return u"%1 ms (CPU %2 ms)"_s.arg(qRound(median(wall))).arg(qRound(median(cpu)));
    };
    out << count << " rows" << (texts == Texts::AllDistinct ? " (every text distinct)" : "") << ", " << pages
        << " pages, " << runs << " runs (medians)\n";
    // Pages per second come from the median of the whole engine path: 250 pages in 500 ms make
    // 500. The lower bound of 1 ms keeps the division away from zero.
    if (mode != u"painter"_s)
        out << "  engine, paginate:        " << ms(paginateMs, paginateCpu) << "\n"
            << "  engine, paginate + PDF:  " << ms(engineMs, engineCpu) << ", "
            << qRound(pages * 1000.0 / std::max(1.0, median(engineMs))) << " pages/s, "
            << QFileInfo(enginePdf).size() / 1024 << " KiB\n";
    if (mode != u"engine"_s)
        out << "  straight painter to PDF: " << ms(straightMs, straightCpu) << ", "
            << QFileInfo(straightPdf).size() / 1024 << " KiB\n";
    // A ratio needs times from both sides, so it is left out when only one of them ran.
    if (mode == u"both"_s) {
        out << "  ratio engine / painter:  "
            << QString::number(median(engineMs) / std::max(0.001, median(straightMs)), 'f', 2) << "x wall, "
            << QString::number(median(engineCpu) / std::max(0.001, median(straightCpu)), 'f', 2) << "x CPU\n";
        // The floor is only honest if it draws the same pages.
        const Document document = paginate(layout, data, context);
        // Compares the first, second and last page. The range test handles short documents: with
        // one page the list is 0, 1, 0, so page 1 is skipped and the first is compared twice; with
        // none, all three are skipped.
        for (int page : {0, 1, document.pageCount() - 1})
            if (page >= 0 && page < document.pageCount())
                out << "  page " << page + 1 << ": "
                    << benchreport::differingPixels(document, page,
                                                    [](QPainter &p, const Page &pg) { paintPage(p, pg); })
                    << " pixels differ at 144 dpi\n";
    }
    out << "  resident: " << residentWithRows << " KiB with the rows";
    if (mode != u"painter"_s)
        out << ", " << residentWithDocument << " KiB with the paginated document";
    // The peak is that of the whole process so far, so it also takes in the warm-up and, when both
    // sides ran, the images of the page comparison.
    out << ", peak " << benchreport::peakResidentKiB() << " KiB\n";
    return 0;
}
