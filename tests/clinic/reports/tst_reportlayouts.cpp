/*
 * Checks the clinic's printed reports by paging them in memory and looking up items by name on the
 * finished pages. A test takes a layout, may put the heading and the fill-in captions on it, and
 * passes it to paginate with rows and a fixed print context. Heading and fill-in change the layout
 * itself, so they have to run before paginate. Rows are built by the helpers here, except for the
 * laboratory report, whose feed reads a temporary database. Alignment, reading order and captions
 * are checked on the layout or on the page items, depending on the step under test.
 */
#include "clinic/reports/clinicfeed.h"
#include "clinic/reports/reportlayouts.h"
#include "clinic/store/clinicdatabase.h"
#include "clinic/store/clinicschema.h"
#include "platform/db/database.h"
#include "platform/report/paginator.h"
#include "platform/testing/sqltest.h"
#include "platform/testing/testservices.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

using namespace Qt::StringLiterals;
using namespace platform::report;
using clinic::ClinicReport;

// Lets addColumn and QFETCH carry the enum through QVariant. The macro has to stand outside any
// namespace.
Q_DECLARE_METATYPE(ClinicReport)

namespace {

// Builds a new layout on each call, so captions or alignments set by one test or round do not
// carry over to the next.
ReportLayout layoutOf(ClinicReport report)
{
    switch (report) {
    case ClinicReport::DataReport1: return clinic::DataReport1();
    case ClinicReport::DataR_M: return clinic::DataR_M();
    case ClinicReport::DataRep2: return clinic::DataRep2();
    case ClinicReport::DataRepDate: return clinic::DataRepDate();
    case ClinicReport::DataRepPublic: return clinic::DataRepPublic();
    }
    // Reached only for a value without a case above. Leaving out a default lets the compiler warn
    // when a new report is added to the enum but not here.
    return ReportLayout();
}

// No rows, with the columns of the table the report reads.
RowSet noRows(ClinicReport report)
{
    // The column names come from the schema, so a report can be paged without data while its
    // fields still find their columns. Table names are compared without regard to case; if none
    // matches, the column list stays empty.
    RowSet rows;
    for (const platform::TableDef &table : clinic::clinicSchema().tables)
        if (table.name.compare(clinic::reportTable(report), Qt::CaseInsensitive) == 0)
            for (const platform::ColumnDef &column : table.columns)
                rows.columns << column.name;
    return rows;
}

// A fixed moment, zone, locale and pair of formats make the printed dates predictable: 14 March
// 2026 at 10:30:05 prints as 14/03/2026 and 10:30:05 wherever the test runs.
PrintContext context()
{
    return PrintContext{QDateTime(QDate(2026, 3, 14), QTime(10, 30, 5), QTimeZone::utc()),
                        QLocale(QLocale::English, QLocale::UnitedStates), u"dd/MM/yyyy"_s, u"HH:mm:ss"_s};
}

// The values of a row follow the order of the columns. Times advance by ten minutes from 09:10 for
// row 1; QTime wraps at midnight, so row 89 is at 23:50 and row 90 at 00:00, which is still a
// valid time.
RowSet appointments(int count)
{
    RowSet rows;
    rows.columns = {u"id"_s, u"bean"_s, u"tim1"_s, u"dy"_s, u"dat"_s, u"names"_s};
    for (int i = 1; i <= count; ++i)
        rows.rows.append(
            {i, u"مراجعة"_s, QTime(9, 0).addSecs(600 * i), u"السبت"_s, QDate(2026, 3, 14), u"مريض %1"_s.arg(i)});
    return rows;
}

// One visit as a single row, with complaint, diagnosis and treatment in the columns shk, tsh and
// Ad.
RowSet visitRow(const QString &complaint, const QString &diagnosis, const QString &treatment)
{
    return RowSet{{u"id_m"_s, u"shk"_s, u"tsh"_s, u"Ad"_s}, {{7, complaint, diagnosis, treatment}}};
}

// Collects the texts page by page. A name can occur several times on a page, once for each printed
// row, and a name that is not printed gives an empty list.
QStringList textsOf(const Document &document, const QString &name)
{
    QStringList out;
    for (const Page &page : document.pages)
        for (const PageItem *item : page.itemsNamed(name))
            out << item->text;
    return out;
}

} // namespace

class TestReportLayouts : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QApplication::setLayoutDirection(Qt::RightToLeft); }

    void designed_data()
    {
        QTest::addColumn<ClinicReport>("report");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("table");
        QTest::newRow("DataReport1") << ClinicReport::DataReport1 << u"DataReport1"_s << u"Tab_Report"_s;
        // Names the same table as DataReport1, although its layout has no items outside the report
        // header.
        QTest::newRow("DataR_M") << ClinicReport::DataR_M << u"تقرير للمعاينة و التجريب"_s << u"Tab_Report"_s;
        QTest::newRow("DataRep2") << ClinicReport::DataRep2 << u"تقرير التحاليل الطبية"_s << u"tab_P_T"_s;
        QTest::newRow("DataRepDate") << ClinicReport::DataRepDate << u"DataReport2"_s << u"tab_date"_s;
        QTest::newRow("DataRepPublic") << ClinicReport::DataRepPublic << u"تقرير للطباعة"_s << u"Tab_Print_Per"_s;
    }
    void designed()
    {
        QFETCH(ClinicReport, report);
        QFETCH(QString, title);
        QFETCH(QString, table);
        const ReportLayout layout = layoutOf(report);
        QCOMPARE(layout.title, title);
        QCOMPARE(clinic::reportTable(report), table);
        // One inch on each side: the layout measures in twips, 1440 to the inch.
        QCOMPARE(layout.margins, QMargins(1440, 1440, 1440, 1440));
        QCOMPARE(layout.reportHeader.name, u"RH"_s);
        // The heading: across the printable width, about two inches, no caption.
        const ReportItem *heading = layout.reportHeader.item(u"Lab1"_s);
        QVERIFY(heading);
        QCOMPARE(heading->rect.width(), layout.printableWidth());
        // Allows 200 twips either way, so heights from 2680 to 3080 pass.
        QVERIFY(qAbs(heading->rect.height() - 2880) <= 200);
        QVERIFY(heading->text.isEmpty());
        QCOMPARE(heading->font.pointSizeF(), 13.5);
        // Designed left to right, as a report shown before any choice prints it.
        QCOMPARE(heading->alignment, Qt::Alignment(Qt::AlignLeft));
        // This report is a preview of the heading alone, so the header holds one item and the
        // other sections hold none.
        if (report == ClinicReport::DataR_M) {
            QCOMPARE(layout.reportHeader.items.size(), 1);
            for (const Section *s : {&layout.pageHeader, &layout.detail, &layout.pageFooter, &layout.reportFooter})
                QVERIFY(s->items.isEmpty());
        }
        QCOMPARE(layout.detail.name, report == ClinicReport::DataReport1 ? u"Command1_Detail"_s : u"Detail"_s);
        QVERIFY(layout.reportFooter.items.isEmpty());
    }

    void headingKeys()
    {
        // The keys come in pairs, alignment on the odd number and reading order on the even one
        // after it, and one half of each pair is sampled here. DataRepPublic has L7 and
        // DataRepDate L10, so the order of the keys is not that of the enum cases in layoutOf.
        QCOMPARE(clinic::headingKeys(ClinicReport::DataReport1)->alignment, u"L3"_s);
        QCOMPARE(clinic::headingKeys(ClinicReport::DataRep2)->readingOrder, u"L6"_s);
        QCOMPARE(clinic::headingKeys(ClinicReport::DataRepPublic)->alignment, u"L7"_s);
        QCOMPARE(clinic::headingKeys(ClinicReport::DataRepDate)->readingOrder, u"L10"_s);
        // The heading preview has no stored layout keys, so callers have to test the result before
        // using it.
        QVERIFY(!clinic::headingKeys(ClinicReport::DataR_M));
    }

    // A heading of several lines, under either layout, as each report lays it
    // out from its own stored keys.
    void headingFollowsItsStoredLayout_data()
    {
        QTest::addColumn<ClinicReport>("report");
        QTest::addColumn<bool>("arabic");
        // Four reports in two languages give eight rows. The names are plain character strings
        // because addRow formats them in the manner of printf.
        for (const auto &[name, report] :
             {std::pair{"DataReport1", ClinicReport::DataReport1}, std::pair{"DataRep2", ClinicReport::DataRep2},
              std::pair{"DataRepDate", ClinicReport::DataRepDate},
              std::pair{"DataRepPublic", ClinicReport::DataRepPublic}}) {
            QTest::addRow("%s-arabic", name) << report << true;
            QTest::addRow("%s-english", name) << report << false;
        }
    }
    void headingFollowsItsStoredLayout()
    {
        QFETCH(ClinicReport, report);
        QFETCH(bool, arabic);
        // New settings for each row, so the keys of this report are the only ones that
        // storeHeadingLayout can have written.
        platform::testing::MemorySettings settings;
        clinic::storeHeadingLayout(settings, report,
                                   arabic ? clinic::HeadingLayout::arabic() : clinic::HeadingLayout::english());
        const auto keys = clinic::headingKeys(report);
        QCOMPARE(settings.value(u"L"_s, keys->alignment), arabic ? u"1"_s : u"0"_s);
        QCOMPARE(settings.value(u"L"_s, keys->readingOrder), arabic ? u"True"_s : u"False"_s);

        ReportLayout layout = layoutOf(report);
        const QString heading = arabic ? u"عيادة الدكتور أحمد\nأخصائي أمراض الأطفال\nهاتف 0933123456"_s
                                       : u"Dr Ahmad's clinic\nPaediatrics\nPhone 0933123456"_s;
        clinic::setHeadingText(layout, heading);
        // The appointment report has its own fill-in, which takes a period rather than visit
        // lines. Both functions return the same kind of callable, so the rest of the test is
        // common. Only the heading matters here, so the period source is left empty and the visit
        // lines are blank.
        const auto fill = report == ClinicReport::DataRepDate
            ? clinic::appointmentFillIn(settings, {})
            : clinic::visitFillIn(report, settings, [] { return clinic::VisitLines{}; });
        // Puts the stored alignment and reading order on Lab1. It has to come before paginate,
        // which reads the layout as it stands.
        fill(layout);
        const Document document = paginate(layout, noRows(report), context());
        QVERIFY2(document.ok(), qPrintable(document.error));
        const PageItem *lab = document.pages.at(0).item(u"Lab1"_s);
        QVERIFY(lab);
        QCOMPARE(lab->text, heading);
        // Three lines have two breaks between them, so the paged heading has neither lost nor
        // gained a line.
        QCOMPARE(lab->text.count(u'\n'), 2);
        QCOMPARE(lab->alignment & Qt::AlignHorizontal_Mask,
                 (arabic ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute);
        QCOMPARE(lab->direction, arabic ? Qt::RightToLeft : Qt::LeftToRight);
    }

    void unsetKeysLayTheHeadingOutLeftToRight()
    {
        const platform::testing::MemorySettings settings;
        ReportLayout layout = clinic::DataRepPublic();
        clinic::setHeadingText(layout, u"عيادة"_s);
        // Set to the right on purpose. Otherwise the check for left below would pass even if the
        // fill-in left the heading untouched.
        layout.setAlignment(u"Lab1"_s, Qt::AlignRight);
        clinic::visitFillIn(ClinicReport::DataRepPublic, settings, {})(layout);
        // On the layout the alignment is a plain AlignLeft; the AlignAbsolute flag appears only on
        // the items of a finished page.
        QCOMPARE(layout.item(u"Lab1"_s)->alignment, Qt::Alignment(Qt::AlignLeft));
        QCOMPARE(layout.item(u"Lab1"_s)->readingOrder, ReadingOrder::LeftToRight);
    }

    void missingHeadingKeepsTheDesignedOne()
    {
        ReportLayout layout = clinic::DataRep2();
        // No heading means that the layout's caption is left alone, first the blank one from the
        // design and then the text set below.
        clinic::setHeadingText(layout, std::nullopt);
        QVERIFY(layout.item(u"Lab1"_s)->text.isEmpty());
        layout.setCaption(u"Lab1"_s, u"designed"_s);
        clinic::setHeadingText(layout, std::nullopt);
        QCOMPARE(layout.item(u"Lab1"_s)->text, u"designed"_s);
        // A heading that is present, unlike nullopt, replaces the caption, so "designed" is gone
        // afterwards.
        clinic::setHeadingText(layout, QString(u""_s));
        QCOMPARE(layout.item(u"Lab1"_s)->text, QString());
    }

    // Each time the report is paged again (shown, resized) it reads what the
    // main window shows at that moment.
    void visitLinesAreReadEachTime_data()
    {
        QTest::addColumn<ClinicReport>("report");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("expected");
        const QStringList header{u"LblName"_s, u"LblNum"_s, u"LblDate"_s};
        // Each expected text holds one marker. arg() replaces the lowest number it finds, so "%2"
        // and "%3" work with a single call just as "%1" does.
        QTest::newRow("DataReport1") << ClinicReport::DataReport1 << header
                                     << QStringList{u"الاسم : %1"_s, u"رقم الزيارة : %2"_s, u"التاريخ : %3"_s};
        QTest::newRow("DataRep2") << ClinicReport::DataRep2 << header
                                  << QStringList{u"الاسم : %1"_s, u"رقم الزيارة : %2"_s, u"التاريخ : %3"_s};
        // Here L1 to L3 are names of items on the page and have nothing to do with the settings
        // keys of the same form. This report prints the bare values without a caption in front.
        QTest::newRow("DataRepPublic") << ClinicReport::DataRepPublic << QStringList{u"L1"_s, u"L2"_s, u"L3"_s}
                                       << QStringList{u"%1"_s, u"%2"_s, u"%3"_s};
    }
    void visitLinesAreReadEachTime()
    {
        QFETCH(ClinicReport, report);
        QFETCH(QStringList, names);
        QFETCH(QStringList, expected);
        const platform::testing::MemorySettings settings;
        clinic::VisitLines shown{u"محمد الأحمد"_s, u"3"_s, u"14/03/2026"_s};
        // The lambda captures shown by reference and the fill-in is made only once, before the
        // first round. It has to call the lambda on each use for the second round to see the new
        // values.
        const auto fill = clinic::visitFillIn(report, settings, [&] { return shown; });
        // DataRepPublic is paged with one visit, while the other two print their captions without
        // any rows.
        const RowSet rows
            = report == ClinicReport::DataRepPublic ? visitRow(u"صداع"_s, u"شقيقة"_s, QString()) : noRows(report);
        // The first round prints visit 3 and the second visit 4. A fill-in that kept the values
        // from its creation would pass the first round and fail the second.
        for (int round = 0; round < 2; ++round) {
            ReportLayout layout = layoutOf(report);
            fill(layout);
            const Document document = paginate(layout, rows, context());
            QVERIFY2(document.ok(), qPrintable(document.error));
            const Page &page = document.pages.at(0);
            const QStringList values{shown.patientName, shown.visitNumber, shown.visitDate};
            for (int i = 0; i < 3; ++i) {
                QVERIFY2(page.item(names.at(i)), qPrintable(names.at(i)));
                QCOMPARE(page.item(names.at(i))->text, expected.at(i).arg(values.at(i)));
            }
            // Stands for the main window moving to another visit between two pagings.
            shown = {u"سارة"_s, u"4"_s, u"15/03/2026"_s};
        }
    }

    void appointmentPeriodLine()
    {
        const platform::testing::MemorySettings settings;
        ReportLayout layout = clinic::DataRepDate();
        clinic::appointmentFillIn(settings, [] {
            return clinic::AppointmentPeriod{u"01/03/2026"_s, u"31/03/2026"_s};
        })(layout);
        const Document document = paginate(layout, appointments(1), context());
        QVERIFY2(document.ok(), qPrintable(document.error));
        // The two spaces before the first date and the three before the second belong to the
        // caption and are compared exactly.
        QCOMPARE(document.pages.at(0).item(u"LblBet"_s)->text,
                 u"جميع المواعيد من تاريخ  01/03/2026 الى تاريخ   31/03/2026"_s);
        // Right to left: the name is the rightmost column, the statement the leftmost.
        const Page &page = document.pages.at(0);
        // A larger left edge lies further to the right on the page, so the name comes right of the
        // date, and the statement left of the time.
        QVERIFY(page.item(u"Names"_s)->rect.left() > page.item(u"dat"_s)->rect.left());
        QVERIFY(page.item(u"bean"_s)->rect.left() < page.item(u"tim1"_s)->rect.left());
        QCOMPARE(page.item(u"Names"_s)->text, u"مريض 1"_s);
        QCOMPARE(page.item(u"dat"_s)->text, u"14/03/2026"_s);
    }

    void labPrintoutHasOneLinePerResult()
    {
        QTemporaryDir dir;
        const QString path = clinic::databasePath(dir.path());
        {
            // The inner scope ends this connection before the feed opens the database again by its
            // path.
            platform::Database db;
            QVERIFY(clinic::openClinicDatabase(db, path));
            // Urea is bound as a null result and must not be printed, and WBC is left out as well,
            // which leaves Hb and Glucose in the order they were stored. The row for visit 6
            // checks that the feed keeps to the visit it is given.
            for (const auto &[test, result] :
                 {std::pair{u"Hb"_s, QVariant(u"13.5"_s)}, std::pair{u"WBC"_s, QVariant(u""_s)},
                  std::pair{u"Glucose"_s, QVariant(u"95"_s)}, std::pair{u"Urea"_s, QVariant()}})
                QVERIFY_EXEC(db, u"INSERT INTO tab_P_T (id, Test, Result, Nor, Unit) VALUES (5, ?, ?, 'n', 'u')"_s,
                             {test, result});
            QVERIFY_EXEC(db, u"INSERT INTO tab_P_T (id, Test, Result) VALUES (6, 'Other visit', '1')"_s);
        }
        const Document document = paginate(clinic::DataRep2(), clinic::labResultsFeed(path, 5), context());
        QVERIFY2(document.ok(), qPrintable(document.error));
        QCOMPARE(document.pageCount(), 1);
        QCOMPARE(textsOf(document, u"Test"_s), (QStringList{u"Hb"_s, u"Glucose"_s}));
        QCOMPARE(textsOf(document, u"Result"_s), (QStringList{u"13.5"_s, u"95"_s}));
        // Left to right under the headings Test, Result, Norm, Unit.
        const Page &page = document.pages.at(0);
        QVERIFY(page.item(u"HeadTest"_s)->rect.left() < page.item(u"HeadUnit"_s)->rect.left());
        QCOMPARE(page.item(u"HeadResult"_s)->text, u"Result"_s);
        QCOMPARE(page.item(u"LblPrinted"_s)->text, u"14/03/2026"_s);
    }

    void threePagesShowThreeOnEveryPage()
    {
        // Adds one appointment at a time until the report reaches three pages, so the test does
        // not depend on how many rows fit on a page. A paging error leaves the test at once and
        // cannot keep the loop running.
        int count = 1;
        Document document;
        do {
            document = paginate(clinic::DataRepDate(), appointments(count++), context());
            QVERIFY2(document.ok(), qPrintable(document.error));
        } while (document.pageCount() < 3);
        // The loop ends at three pages or more; this rules out a jump from two to four caused by a
        // single added row.
        QCOMPARE(document.pageCount(), 3);
        // The label shows the total number of pages, not the number of the current one, so the
        // first page must already carry the final count.
        QCOMPARE(textsOf(document, u"LblPages"_s), (QStringList{u"3"_s, u"3"_s, u"3"_s}));
        QCOMPARE(textsOf(document, u"LblPrinted"_s).value(2), u"14/03/2026   10:30:05"_s);
        // The headings repeat on every page, the rows do not.
        QCOMPARE(document.pages.at(2).texts().count(u"الساعة"_s), 1);
        // The counter was raised once more after the last paging: if 40 rows fill three pages, it
        // stands at 41. One name for each row means that no row is lost or printed twice at a page
        // break.
        QCOMPARE(textsOf(document, u"Names"_s).size(), count - 1);
    }

    // Long texts and many medicines flow onto further pages; nothing is cut.
    void longVisitReportFlowsOn()
    {
        QString treatment;
        // Each of the 80 medicine lines ends in \n\r, in that order. The search further down
        // leaves the ending out.
        for (int i = 1; i <= 80; ++i)
            treatment += u" - Paracetamol 500mg %1 { حب } \n\r"_s.arg(i);
        const QString complaint = QString(u"ألم بطني متكرر منذ 10/5 "_s).repeated(40);
        ReportLayout layout = clinic::DataRepPublic();
        const Document document = paginate(layout, visitRow(complaint, u"التهاب معدة"_s, treatment), context());
        QVERIFY2(document.ok(), qPrintable(document.error));
        QVERIFY(document.pageCount() >= 2);
        const QStringList pages = textsOf(document, u"LblPages"_s);
        QCOMPARE(pages.size(), document.pageCount());
        // Together with the size check, this proves that each label found shows the total page
        // count.
        QCOMPARE(pages.count(QString::number(document.pageCount())), document.pageCount());
        const QString printed = textsOf(document, u"Ad"_s).join(u'\n');
        for (int i = 1; i <= 80; ++i)
            QVERIFY2(printed.contains(u" - Paracetamol 500mg %1 { حب } "_s.arg(i)), qPrintable(QString::number(i)));
        // Wrapping may put breaks where spaces stood, so both are removed from the printed text
        // and the spaces from the original. What remains must agree letter for letter, across page
        // breaks too.
        QVERIFY(textsOf(document, u"shk"_s)
                    .join(QString())
                    .remove(u'\n')
                    .remove(u' ')
                    .contains(QString(complaint).remove(u' ')));
        // Nothing is placed below the page footer.
        for (const Page &page : document.pages) {
            // The top of the page count label is the limit. Items of the footer section are
            // skipped, and all others have to end at or above it.
            const PageItem *footer = page.item(u"LblPages"_s);
            for (const PageItem &item : page.items)
                if (item.section != u"PageFooter"_s)
                    QVERIFY(item.rect.bottom() <= footer->rect.top());
        }
    }

    void surgicalReportPrintsEveryField()
    {
        const QStringList columns{u"id"_s,
                                  u"id_Person"_s,
                                  u"التشخيص_البدائي"_s,
                                  u"التشخيص_النهائي"_s,
                                  u"تاريخ_العملية"_s,
                                  u"نوع_العمل_الجراحي"_s,
                                  u"وصف_العملية"_s,
                                  u"اختلاطات"_s,
                                  u"ملاحظات_الطبيب"_s,
                                  u"اسم_المشفى"_s,
                                  u"نتيجة_العملية"_s};
        QVariantList row{1, 1};
        // The first two columns are identifiers. From index 2 on, each value carries its own
        // index, such as "قيمة 2" for the first diagnosis, so a missing field can be told from the
        // others; index 4 takes a real date.
        for (qsizetype i = 2; i < columns.size(); ++i)
            row << (i == 4 ? QVariant(QDate(2026, 3, 1)) : QVariant(u"قيمة %1"_s.arg(i)));
        const Document document = paginate(clinic::DataReport1(), RowSet{columns, {row}}, context());
        QVERIFY2(document.ok(), qPrintable(document.error));
        const QStringList texts = document.pages.at(0).texts();
        // The captions are compared as whole texts, so stretched letters, inner spaces and
        // trailing blanks have to match the design exactly.
        for (const QString &caption :
             {u"التشخيص البدائي :"_s, u"التشخيص النهائي : "_s, u"نوع العمل الجراحي :"_s, u"وصـف العـمليــة :"_s,
              u"اخـتـــلاطــات : "_s, u"اســم المشــــفى : "_s, u"نتيجة العمليـة : "_s, u"ملاحظات الطبيب"_s})
            QVERIFY2(texts.contains(caption), qPrintable(caption));
        for (qsizetype i = 2; i < columns.size(); ++i)
            QCOMPARE(texts.contains(u"قيمة %1"_s.arg(i)), i != 4); // the operation date is not printed
        const Page &page = document.pages.at(0);
        // Captions on the right, their fields on the left; the outcome left of the hospital.
        QVERIFY(page.item(u"اسم_المشفى"_s)->rect.left() > page.item(u"نتيجة_العملية"_s)->rect.right());
        QCOMPARE(page.item(u"اسم_المشفى"_s)->rect.top(), page.item(u"نتيجة_العملية"_s)->rect.top());
    }

    void headingPreviewPrintsTheHeadingOnly()
    {
        ReportLayout layout = clinic::DataR_M();
        clinic::setHeadingText(layout, u"عيادة الدكتور أحمد\nدمشق"_s);
        // No rows and no column names are needed, because this layout has no data fields. It must
        // still give one page.
        const Document document = paginate(layout, RowSet{}, context());
        QVERIFY2(document.ok(), qPrintable(document.error));
        QCOMPARE(document.pageCount(), 1);
        // The whole list is compared, so any further text on the page would fail, and the two
        // heading lines have to stay together in one item.
        QCOMPARE(document.pages.at(0).texts(), QStringList{u"عيادة الدكتور أحمد\nدمشق"_s});
    }
};

QTEST_MAIN(TestReportLayouts)
#include "tst_reportlayouts.moc"
