// Paginates and writes to PDF an appointment listing of many rows.
// Usage: bench_report [rows] [output.pdf]

#include "platform/report/paginator.h"
#include "platform/report/reportpainter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimeZone>

using namespace Qt::StringLiterals;
using namespace platform::report;

namespace {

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

RowSet rows(int count)
{
    const QStringList days{u"السبت"_s, u"الأحد"_s, u"الاثنين"_s, u"الثلاثاء"_s, u"الأربعاء"_s, u"الخميس"_s};
    RowSet set;
    set.columns = {u"Names"_s, u"dat"_s, u"Dy"_s, u"tim1"_s, u"bean"_s};
    for (int i = 0; i < count; ++i)
        set.rows.append({u"مريض رقم %1"_s.arg(i + 1), QDate(2024, 1, 1).addDays(i / 20).toString(u"yyyy/MM/dd"_s),
                         days.at(i % days.size()), u"%1:%2"_s.arg(9 + i % 8).arg((i % 4) * 15, 2, 10, QChar(u'0')),
                         i % 3 ? u"مراجعة"_s : u"Paracetamol 500mg"_s});
    return set;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int count = args.size() > 1 ? args.at(1).toInt() : 10000;
    QTemporaryDir dir;
    const QString path = args.size() > 2 ? args.at(2) : dir.filePath(u"bench.pdf"_s);

    PrintContext context;
    context.now = QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9), QTimeZone::utc());
    const ReportLayout layout = listing();
    const RowSet data = rows(count);

    QElapsedTimer timer;
    timer.start();
    const Document document = paginate(layout, data, context);
    const qint64 paginated = timer.elapsed();
    QString error;
    if (!writePdf(document, path, &error)) {
        QTextStream(stderr) << error << '\n';
        return 1;
    }
    const qint64 total = timer.elapsed();
    QTextStream(stdout) << count << " rows, " << document.pageCount() << " pages: paginate " << paginated
                        << " ms, paginate + PDF " << total << " ms, "
                        << qRound(document.pageCount() * 1000.0 / std::max<qint64>(1, total)) << " pages/s\n";
    return 0;
}
