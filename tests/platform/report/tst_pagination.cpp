/*
 * Lays out sample reports with paginate() and checks the Document that comes back: page counts,
 * item rectangles, texts and error strings, without drawing anything. Most tests follow one path:
 * take the appointments layout, sample rows and fixed context from reportcases, change one thing,
 * paginate, then look items up by name on the pages. Rows reach paginate() either as a RowSet or
 * through a FeedFactory, which the tests at the end use to count openings, refuse to open, or read
 * from SQLite. Positions are in twips, 1440 to the inch, and the context is fixed so that dates
 * and times compare exactly.
 */
#include "reportcases.h"

#include <QDir>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace platform::report;

namespace {

// The first line gives the column names, the later ones the rows, with cells parted by tabs.
// Returns an empty RowSet when the file cannot be opened.
RowSet readTsv(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Blank lines are dropped, so a newline at the end of the file adds no row. The split is on
    // '\n' alone, so fixtures need plain '\n' line ends.
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    RowSet rows;
    rows.columns = lines.value(0).split(u'\t');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QVariantList row;
        // Empty cells are kept here, unlike empty lines: "a\t\tb" gives three cells, and later
        // cells stay under their own columns.
        for (const QString &cell : lines.at(i).split(u'\t'))
            row.append(cell);
        rows.rows.append(row);
    }
    return rows;
}

// A file that cannot be opened reads as an empty string, so a missing expected.txt shows up in
// fixtures() as a difference from the dump.
QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Counts how often it was opened and how many of its feeds are still alive.
struct CountingSource {
    int opened = 0;
    int alive = 0;

    // Raises the shared counter when built and lowers it when destroyed. It holds a reference to
    // the counter, so the CountingSource must outlive its feeds.
    class Feed : public MemoryFeed {
    public:
        Feed(RowSet rows, int &alive) : MemoryFeed(std::move(rows)), m_alive(alive) { ++m_alive; }
        ~Feed() override { --m_alive; }

    private:
        int &m_alive;
    };

    // The lambda copies the rows but keeps a pointer to this source, which must therefore outlive
    // the factory. Each call hands out a new Feed with its own copy of the rows, so reading starts
    // again at the first row.
    FeedFactory factory(const RowSet &rows)
    {
        return [this, rows]() -> std::unique_ptr<RowFeed> {
            ++opened;
            return std::make_unique<Feed>(rows, alive);
        };
    }
};

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills a table first, and the
// test of the same name then runs once for each row of it.
class TestPagination : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void fixtures_data();
    void fixtures();
    void oneDetailBandPerRow();
    void bandsNeverCrossTheFooter();
    void headersAndFootersOnEveryPage();
    void pageCountOnEveryPage_data();
    void pageCountOnEveryPage();
    void dateAndTimeFromTheContext_data();
    void dateAndTimeFromTheContext();
    void marginsOfOneInch();
    void namedLabelsSetBeforeShowing();
    void missingHeaderLeavesLabelEmpty();
    void multiLineHeaderGrowsAndPushesDown();
    void longFieldFlowsOntoFurtherPages();
    void fixedBoxDoesNotGrow();
    void headerTallerThanThePage();
    void fieldFormats_data();
    void fieldFormats();
    void unknownColumnIsAnError();
    void sourceOpenedFreshAndReleased();
    void sourceThatCannotOpen();
    void queryFeedOverSql();
    void unitHelpers();
};

// Each folder under REPORT_FIXTURES becomes a test row named after it, so a new case needs a
// folder with rows.tsv and expected.txt, and no code.
void TestPagination::fixtures_data()
{
    QTest::addColumn<QString>("folder");
    const QDir root(QStringLiteral(REPORT_FIXTURES));
    for (const QString &name : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        QTest::newRow(name.toUtf8().constData()) << root.filePath(name);
}

void TestPagination::fixtures()
{
    QFETCH(QString, folder);
    const RowSet rows = readTsv(folder + u"/rows.tsv"_s);
    // Stops here if rows.tsv could not be opened, before an empty set of columns leads to a less
    // clear failure further on.
    QVERIFY(!rows.columns.isEmpty());
    const Document document = paginate(reportcases::appointments(), rows, reportcases::fixedContext());
    QVERIFY2(document.ok(), qPrintable(document.error));
    const QString expectedPath = folder + u"/expected.txt"_s;
    if (qEnvironmentVariableIsSet("REPORT_FIXTURES_WRITE")) {
        // Regenerates the expected pages after a deliberate layout change; review the diff.
        QFile out(expectedPath);
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(reportcases::dump(document).toUtf8());
    }
    QCOMPARE(reportcases::dump(document), readText(expectedPath));
}

// Gathers the names over all pages in page order, so a row lost, repeated or out of order at a
// page break fails.
void TestPagination::oneDetailBandPerRow()
{
    const Document document
        = paginate(reportcases::appointments(), reportcases::appointmentRows(12), reportcases::fixedContext());
    QStringList names;
    for (const Page &page : document.pages)
        for (const PageItem *item : page.itemsNamed(u"Names"_s))
            names.append(item->text);
    QCOMPARE(names.size(), 12);
    for (int i = 0; i < 12; ++i)
        QCOMPARE(names.at(i), u"مريض %1"_s.arg(i + 1));
}

void TestPagination::bandsNeverCrossTheFooter()
{
    const ReportLayout layout = reportcases::appointments();
    const Document document = paginate(layout, reportcases::appointmentRows(30), reportcases::fixedContext());
    QVERIFY(document.pageCount() > 3);
    // The footer is anchored to the bottom margin and not to the last row, so its top is the same
    // on each page however full the page is.
    const int footerTop = document.pageSize.height() - layout.margins.bottom() - reportcases::footerHeight;
    for (const Page &page : document.pages) {
        const PageItem *footer = page.item(u"Pages"_s);
        QVERIFY(footer);
        QCOMPARE(footer->rect.top(), footerTop);
        for (const PageItem &item : page.items) {
            // Footer items start at footerTop or below it, so the check is for the other sections.
            if (item.section == u"PageFooter"_s)
                continue;
            // Top plus height is the first twip below the box, so a box may touch the footer.
            // QRect::bottom() would be one less: a box at 0 with height 450 ends at 450, but its
            // bottom() is 449.
            QVERIFY2(item.rect.top() + item.rect.height() <= footerTop,
                     qPrintable(u"%1 on page %2"_s.arg(item.text).arg(page.number)));
        }
    }
    // The first page holds four rows below the report header, the next ones six.
    QCOMPARE(document.pages.at(0).itemsNamed(u"Names"_s).size(), 4);
    QCOMPARE(document.pages.at(1).itemsNamed(u"Names"_s).size(), 6);
}

// Twelve rows spread as 4 + 6 + 2 over three pages, which gives a first, a middle and a last page
// to compare.
void TestPagination::headersAndFootersOnEveryPage()
{
    const ReportLayout layout = reportcases::appointments();
    const Document document = paginate(layout, reportcases::appointmentRows(12), reportcases::fixedContext());
    QCOMPARE(document.pageCount(), 3);
    for (const Page &page : document.pages) {
        QCOMPARE(page.itemsNamed(u"Head0"_s).size(), 1);
        QCOMPARE(page.itemsNamed(u"Date"_s).size(), 1);
        // Lab1 belongs to the report header and End to the report footer, so each appears once in
        // the document, while the page header and footer items repeat.
        QCOMPARE(page.itemsNamed(u"Lab1"_s).size(), page.number == 1 ? 1 : 0);
        QCOMPARE(page.itemsNamed(u"End"_s).size(), page.number == 3 ? 1 : 0);
    }
    // Report header first, then the page header under it.
    const Page &first = document.pages.at(0);
    QCOMPARE(first.item(u"Lab1"_s)->rect.top(), layout.margins.top());
    QCOMPARE(first.item(u"Head0"_s)->rect.top(), layout.margins.top() + reportcases::headerHeight);
    // Without a report header above it, the page header moves up to the top margin.
    QCOMPARE(document.pages.at(1).item(u"Head0"_s)->rect.top(), layout.margins.top());
    // The report footer follows the last row.
    const Page &last = document.pages.at(2);
    const PageItem *lastRow = last.itemsNamed(u"Names"_s).last();
    // Holds because the last row keeps its design height; a row that had grown would push the
    // report footer further down.
    QCOMPARE(last.item(u"End"_s)->rect.top(), lastRow->rect.top() + reportcases::detailHeight);
}

void TestPagination::pageCountOnEveryPage_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("reportFooter");
    QTest::addColumn<int>("pages");
    // An empty source still gives one page, so the headers and footers are printed.
    QTest::newRow("no-rows") << 0 << 500 << 1;
    QTest::newRow("one-row") << 1 << 500 << 1;
    // Four rows fill the first page as far as rows go, yet a report footer of 500 twips still fits
    // under them.
    QTest::newRow("page-one-full") << 4 << 500 << 1;
    QTest::newRow("three-pages") << 12 << 500 << 3;
    // 4 + 6 + 6 rows leave less room than the report footer needs.
    QTest::newRow("report-footer-alone") << 16 << 1500 << 4;
    // The first page takes 4 rows and the other 196 need 33 pages of six, the last one holding
    // four: 1 + 33 = 34.
    QTest::newRow("many") << 200 << 500 << 34;
}

void TestPagination::pageCountOnEveryPage()
{
    QFETCH(int, rows);
    QFETCH(int, reportFooter);
    QFETCH(int, pages);
    ReportLayout layout = reportcases::appointments();
    layout.reportFooter.height = reportFooter;
    // In a label %p stands for the page's own number and %P for the total. The total is known only
    // once the last row is placed, yet page one must already show it.
    layout.pageFooter.addLabel(u"Page"_s, u"%p / %P"_s, QRect(3000, 0, 2000, 300));
    const Document document = paginate(layout, reportcases::appointmentRows(rows), reportcases::fixedContext());
    QCOMPARE(document.pageCount(), pages);
    for (const Page &page : document.pages) {
        QCOMPARE(page.item(u"Pages"_s)->text, QString::number(pages));
        QCOMPARE(page.item(u"Page"_s)->text, u"%1 / %2"_s.arg(page.number).arg(pages));
    }
}

// The rows print the same moment, 5 March 2024 at 14:07:09. An empty date format leaves the date
// to the locale, and a format of its own changes the date but not the time.
void TestPagination::dateAndTimeFromTheContext_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("dateFormat");
    QTest::addColumn<QString>("expected");
    QTest::newRow("english") << QLocale(QLocale::English, QLocale::UnitedStates) << QString() << u"3/5/24 2:07:09 PM"_s;
    QTest::newRow("c-locale") << QLocale::c() << QString() << u"5 Mar 2024 14:07:09"_s;
    QTest::newRow("own-date-format") << QLocale::c() << u"dd/MM/yyyy"_s << u"05/03/2024 14:07:09"_s;
}

void TestPagination::dateAndTimeFromTheContext()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, dateFormat);
    QFETCH(QString, expected);
    PrintContext context = reportcases::fixedContext();
    context.locale = locale;
    context.dateFormat = dateFormat;
    const Document document = paginate(reportcases::appointments(), reportcases::appointmentRows(1), context);
    QCOMPARE(document.pages.at(0).item(u"Date"_s)->text, expected);
}

void TestPagination::marginsOfOneInch()
{
    const ReportLayout layout = reportcases::appointments();
    QCOMPARE(layout.margins, QMargins(1440, 1440, 1440, 1440));
    const Document document = paginate(layout, reportcases::appointmentRows(3), reportcases::fixedContext());
    const PageItem *header = document.pages.at(0).item(u"Lab1"_s);
    QCOMPARE(header->rect.topLeft(), QPoint(1440, 1440));
    // QRect::right() is left + width - 1, so one is added to get the edge that meets the margin.
    QCOMPARE(header->rect.right() + 1, document.pageSize.width() - 1440);
}

void TestPagination::namedLabelsSetBeforeShowing()
{
    ReportLayout layout = reportcases::appointments();
    // The label is called Lab1 in the layout; item names are matched without regard to case. The
    // setters return false when no label has the name.
    QVERIFY(layout.setCaption(u"lab1"_s, u"عيادة الدكتور"_s));
    QVERIFY(layout.setAlignment(u"Lab1"_s, Qt::AlignLeft));
    QVERIFY(layout.setReadingOrder(u"Lab1"_s, ReadingOrder::LeftToRight));
    QVERIFY(!layout.setCaption(u"NoSuchLabel"_s, u"x"_s));
    QVERIFY(!layout.setCaption(u"Names"_s, u"x"_s)); // a field, not a label

    const Document document = paginate(layout, reportcases::appointmentRows(1), reportcases::fixedContext());
    const PageItem *header = document.pages.at(0).item(u"Lab1"_s);
    QCOMPARE(header->text, u"عيادة الدكتور"_s);
    // AlignAbsolute stops Qt from swapping left and right for right-to-left text. It is part of
    // AlignHorizontal_Mask, so it survives the masking and has to be expected here.
    QCOMPARE(header->alignment & Qt::AlignHorizontal_Mask, Qt::AlignLeft | Qt::AlignAbsolute);
    QCOMPARE(header->direction, Qt::LeftToRight);

    // Head0 was not touched, so it shows that the setters changed Lab1 alone.
    const PageItem *heading = document.pages.at(0).item(u"Head0"_s);
    QCOMPARE(heading->alignment & Qt::AlignHorizontal_Mask, Qt::AlignRight | Qt::AlignAbsolute);
    QCOMPARE(heading->direction, Qt::RightToLeft);
}

void TestPagination::missingHeaderLeavesLabelEmpty()
{
    const Document document
        = paginate(reportcases::appointments(), reportcases::appointmentRows(1), reportcases::fixedContext());
    const PageItem *header = document.pages.at(0).item(u"Lab1"_s);
    QVERIFY(header);
    QVERIFY(header->text.isEmpty());
    // An empty label keeps its design height of two inches (2 x 1440), so what lies below it does
    // not move up.
    QCOMPARE(header->rect.height(), 2880);
}

void TestPagination::multiLineHeaderGrowsAndPushesDown()
{
    ReportLayout layout = reportcases::appointments();
    QStringList lines;
    for (int i = 1; i <= 14; ++i)
        lines.append(u"سطر الترويسة رقم %1"_s.arg(i));
    // The caption goes in with "\r\n" breaks and is compared below after a split on '\n', so no
    // '\r' may be left in the printed text.
    layout.setCaption(u"Lab1"_s, lines.join(u"\r\n"_s));
    const Document document = paginate(layout, reportcases::appointmentRows(2), reportcases::fixedContext());
    const Page &first = document.pages.at(0);
    const PageItem *header = first.item(u"Lab1"_s);
    QVERIFY2(header->rect.height() > 2880, "fourteen lines do not fit two inches");
    const PageItem *below = first.item(u"LblBet"_s);
    // LblBet is designed at 2900, 20 twips below the end of Lab1 at 2880. That gap is kept when
    // Lab1 grows: with a height of 4000, LblBet would start 4020 below the top of Lab1.
    QCOMPARE(below->rect.top(), header->rect.top() + header->rect.height() + (2900 - 2880));
    // The page header follows the grown report header.
    QVERIFY(first.item(u"Head0"_s)->rect.top() >= below->rect.bottom());
    QCOMPARE(header->text.split(u'\n'), lines);
}

void TestPagination::longFieldFlowsOntoFurtherPages()
{
    ReportLayout layout = reportcases::appointments();
    QStringList lines;
    for (int i = 1; i <= 150; ++i)
        lines.append(u"Paracetamol 500mg دواء رقم %1 10/5"_s.arg(i));
    RowSet rows = reportcases::appointmentRows(3);
    // Row 1, cell 2 is the bean cell of the second patient. The breaks are "\n\r" here, which must
    // count as line breaks too.
    rows.rows[1][2] = lines.join(u"\n\r"_s);
    const Document document = paginate(layout, rows, reportcases::fixedContext());
    QVERIFY(document.pageCount() >= 3);

    QString printed;
    const int footerTop = document.pageSize.height() - layout.margins.bottom() - reportcases::footerHeight;
    for (const Page &page : document.pages) {
        for (const PageItem *item : page.itemsNamed(u"bean"_s)) {
            // bottom() is the last twip inside the box, so it has to be strictly less than the
            // footer's top.
            QVERIFY(item->rect.bottom() < footerTop);
            // Skips the short text the other rows carry in the same column, which leaves the
            // pieces of the long one.
            if (item->text != u"مراجعة"_s)
                printed += item->text + u' ';
        }
    }
    // Pieces break between lines: nothing lost, nothing printed twice.
    QCOMPARE(printed.simplified(), lines.join(u' ').simplified());
    // The row after the long one still follows it, on the page where it ended.
    const Page *withThird = nullptr;
    for (const Page &page : document.pages)
        for (const PageItem *item : page.itemsNamed(u"Names"_s))
            if (item->text == u"مريض 3"_s)
                withThird = &page;
    QVERIFY(withThird);
    QVERIFY(withThird->number > 1);
}

void TestPagination::fixedBoxDoesNotGrow()
{
    ReportLayout layout = reportcases::appointments();
    // The eight lines set below need more than the box offers; fixedHeight() keeps it at 450 twips
    // instead of letting it grow with the text.
    layout.detail.item(u"bean"_s)->fixedHeight();
    RowSet rows = reportcases::appointmentRows(1);
    rows.rows[0][2] = u"سطر\nسطر\nسطر\nسطر\nسطر\nسطر\nسطر\nسطر"_s;
    const Document document = paginate(layout, rows, reportcases::fixedContext());
    QCOMPARE(document.pages.at(0).item(u"bean"_s)->rect.height(), 450);
}

void TestPagination::headerTallerThanThePage()
{
    ReportLayout layout = reportcases::appointments();
    // 20000 twips is almost 14 inches, so the page header alone leaves no room for a row.
    layout.pageHeader.height = 20000;
    const Document document = paginate(layout, reportcases::appointmentRows(3), reportcases::fixedContext());
    int rows = 0;
    for (const Page &page : document.pages)
        rows += int(page.itemsNamed(u"Names"_s).size());
    QCOMPARE(rows, 3);
    // At worst one band a page, after the report header page; never a loop.
    QVERIFY(document.pageCount() <= 5);
}

// The expected dates and times without a format follow the locale of fixedContext(), so changing
// that locale changes these strings.
void TestPagination::fieldFormats_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("expected");
    QTest::newRow("null") << QVariant() << QString() << QString();
    QTest::newRow("text") << QVariant(u"10/5"_s) << QString() << u"10/5"_s;
    QTest::newRow("integer") << QVariant(42) << QString() << u"42"_s;
    QTest::newRow("decimals") << QVariant(12.5) << u"0.00"_s << u"12.50"_s;
    QTest::newRow("date") << QVariant(QDate(2024, 1, 9)) << QString() << u"1/9/24"_s;
    QTest::newRow("date-formatted") << QVariant(QDate(2024, 1, 9)) << u"yyyy/MM/dd"_s << u"2024/01/09"_s;
    QTest::newRow("time") << QVariant(QTime(9, 5, 0)) << QString() << u"9:05:00 AM"_s;
}

void TestPagination::fieldFormats()
{
    QFETCH(QVariant, value);
    QFETCH(QString, format);
    QFETCH(QString, expected);
    ReportLayout layout = reportcases::appointments();
    layout.detail.item(u"dat"_s)->withFormat(format);
    RowSet rows = reportcases::appointmentRows(1);
    // Cell 1 is the dat column, which the field of that name prints.
    rows.rows[0][1] = value;
    const Document document = paginate(layout, rows, reportcases::fixedContext());
    QCOMPARE(document.pages.at(0).item(u"dat"_s)->text, expected);
}

void TestPagination::unknownColumnIsAnError()
{
    ReportLayout layout = reportcases::appointments();
    // The second argument is the column the field reads. The rows have no tim1, so paginate() must
    // return an error naming it, and no pages.
    layout.detail.addField(u"Tim"_s, u"tim1"_s, QRect(0, 400, 1000, 300));
    const Document document = paginate(layout, reportcases::appointmentRows(2), reportcases::fixedContext());
    QVERIFY(!document.ok());
    QVERIFY(document.error.contains(u"tim1"_s));
    QCOMPARE(document.pageCount(), 0);

    // Column names are matched without regard to letter case.
    RowSet upper = reportcases::appointmentRows(1);
    upper.columns = {u"NAMES"_s, u"Dat"_s, u"BEAN"_s};
    QVERIFY(paginate(reportcases::appointments(), upper, reportcases::fixedContext()).ok());
}

void TestPagination::sourceOpenedFreshAndReleased()
{
    CountingSource source;
    const FeedFactory factory = source.factory(reportcases::appointmentRows(5));
    const ReportLayout layout = reportcases::appointments();
    const Document once = paginate(layout, factory, reportcases::fixedContext());
    const Document twice = paginate(layout, factory, reportcases::fixedContext());
    // One opening for each paginate() call: the page total is worked out without reading the
    // source a second time.
    QCOMPARE(source.opened, 2);
    QCOMPARE(source.alive, 0);
    QCOMPARE(reportcases::dump(once), reportcases::dump(twice));
    // Five rows: four on the first page, the fifth alone on the second.
    QCOMPARE(twice.pages.at(1).itemsNamed(u"Names"_s).size(), 1);
}

void TestPagination::sourceThatCannotOpen()
{
    const FeedFactory broken = [] { return std::unique_ptr<RowFeed>(); };
    const Document document = paginate(reportcases::appointments(), broken, reportcases::fixedContext());
    QVERIFY(!document.ok());
    QCOMPARE(document.pageCount(), 0);
}

void TestPagination::queryFeedOverSql()
{
    {
        // The connection has a name of its own, by which it is removed at the end of the test.
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"feed"_s);
        db.setDatabaseName(u":memory:"_s);
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(
            q.exec(uR"(CREATE TABLE "Tab_Date" ("Names" TEXT, "dat" TEXT, "bean" TEXT, "التشخيص_البدائي" TEXT))"_s));
        QVERIFY(q.prepare(uR"(INSERT INTO "Tab_Date" VALUES (?, ?, ?, ?))"_s));
        for (int i = 1; i <= 7; ++i) {
            // Values are bound by position, so these calls must follow the column order of the
            // table, and they are repeated for each insert.
            q.addBindValue(u"مريض %1"_s.arg(i));
            // The zero keeps the day at two digits, so sorting the dates as text returns the
            // patients in the order they were inserted.
            q.addBindValue(u"2024/03/0%1"_s.arg(i));
            q.addBindValue(u"مراجعة"_s);
            q.addBindValue(u"حمى"_s);
            QVERIFY(q.exec());
        }

        ReportLayout layout = reportcases::appointments();
        layout.detail.addField(u"Diag"_s, u"التشخيص_البدائي"_s, QRect(0, 500, 3000, 300));
        int opened = 0;
        const FeedFactory source = [&]() -> std::unique_ptr<RowFeed> {
            ++opened;
            QSqlQuery select(db);
            // Has to be set before exec() to take effect. The feed then reads the result once from
            // start to end.
            select.setForwardOnly(true);
            if (!select.exec(uR"(SELECT * FROM "Tab_Date" ORDER BY "dat")"_s))
                return nullptr;
            return std::make_unique<QueryFeed>(std::move(select));
        };
        const Document document = paginate(layout, source, reportcases::fixedContext());
        QVERIFY2(document.ok(), qPrintable(document.error));
        QCOMPARE(opened, 1);
        // Seven rows split as 4 + 3, which puts patient 7 last on page two.
        QCOMPARE(document.pageCount(), 2);
        QCOMPARE(document.pages.at(1).itemsNamed(u"Names"_s).last()->text, u"مريض 7"_s);
        QCOMPARE(document.pages.at(0).item(u"Diag"_s)->text, u"حمى"_s);

        // A statement the engine refuses surfaces as the report's error.
        QSqlQuery bad(db);
        QVERIFY(!bad.exec(u"SELECT * FROM nowhere"_s));
        // The feed is built straight on the refused query, without paginate(), so this checks the
        // text the feed itself gives.
        QueryFeed failing(std::move(bad));
        QVERIFY(!failing.error().isEmpty());
    }
    // Qt wants no query or QSqlDatabase object left on a connection when it is removed, which is
    // why the work above sits in a block of its own.
    QSqlDatabase::removeDatabase(u"feed"_s);
}

void TestPagination::unitHelpers()
{
    QCOMPARE(twipsFromCm(2.54), 1440);
    QCOMPARE(twipsFromInches(1), 1440);
    // 1440 / 2.54 is 566.93, so the result is rounded and not cut off, which would give 566.
    QCOMPARE(twipsFromCm(1), 567);
    QCOMPARE(cmFromTwips(1440), 2.54);
    QCOMPARE(rectCm(0, 2.54, 5.08, 1.27), QRect(0, 1440, 2880, 720));
}

// Q_OBJECT is used in a source file here, so the moc output has to be included after the class.
QTEST_MAIN(TestPagination)
#include "tst_pagination.moc"
