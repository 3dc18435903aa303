/*
 * Checks that what is drawn or written to PDF matches what paginate() decided. Each test builds a
 * Document and sends it either through paintPage() onto an image, where dark pixels are measured
 * or compared, or through writePdf() to a file whose text is read back with pdfText(). The
 * application runs right to left throughout, so an alignment that followed the interface instead
 * of the layout would show. The files go to one temporary folder shared by the tests, each under
 * its own name.
 */
#include "reportcases.h"

#include "platform/report/reportpainter.h"

#include "platform/testing/pdftext.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace platform::report;

using platform::testing::pdfText;

namespace {

// The horizontal extent of dark pixels inside a rectangle given in twips.
std::pair<int, int> inkSpan(const QImage &image, const QRect &twips, double scale)
{
    // Goes from twips to pixels: at a scale of 0.1 a box starting at 1440 starts at pixel 144. The
    // rectangle has to lie inside the image.
    const QRect r(qRound(twips.left() * scale), qRound(twips.top() * scale), qRound(twips.width() * scale),
                  qRound(twips.height() * scale));
    // -1 stands for no dark pixel found yet.
    int left = -1;
    int right = -1;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            // Darker than middle grey counts as ink, so the pale edge pixels of smoothed glyphs do
            // not widen the span.
            if (qGray(image.pixel(x, y)) < 128) {
                if (left < 0 || x < left)
                    left = x;
                right = std::max(right, x);
            }
        }
    }
    // Back to twips, to compare with the item's rectangle. With no ink, -1 at scale 0.1 becomes
    // -10, which callers recognise as negative.
    return {qRound(left / scale), qRound(right / scale)};
}

} // namespace

class TestReportPdf : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void headerLandsOnItsSide_data();
    void headerLandsOnItsSide();
    void pdfKeepsTheTextInLogicalOrder();
    void pdfHasEveryPage();
    void wrappedTextPrintsTheLinesItWasPaginatedWith_data();
    void wrappedTextPrintsTheLinesItWasPaginatedWith();
    void keptLayoutDrawsWhatAFreshLayoutDraws();
    void unwritableFileIsReported();

private:
    // The folder and its contents are deleted with the test object, so a PDF to look at later has
    // to be written elsewhere.
    QTemporaryDir m_dir;
};

void TestReportPdf::initTestCase()
{
    // The programs run mirrored; alignment on paper must not follow.
    QApplication::setLayoutDirection(Qt::RightToLeft);
    QVERIFY(m_dir.isValid());
}

// The enum values travel as int and are cast back in the test, so they need no metatype of their
// own.
void TestReportPdf::headerLandsOnItsSide_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("alignment");
    QTest::addColumn<int>("order");
    QTest::newRow("arabic-right") << u"عيادة الدكتور أحمد\nطب الأطفال"_s << int(Qt::AlignRight)
                                  << int(ReadingOrder::RightToLeft);
    QTest::newRow("english-left") << u"Dr Ahmad's clinic\nPaediatrics"_s << int(Qt::AlignLeft)
                                  << int(ReadingOrder::LeftToRight);
    // Right-to-left text on the left side: this case tells alignment and reading order apart,
    // which the two above set to the same side.
    QTest::newRow("arabic-left") << u"عيادة الدكتور أحمد"_s << int(Qt::AlignLeft) << int(ReadingOrder::RightToLeft);
}

void TestReportPdf::headerLandsOnItsSide()
{
    QFETCH(QString, text);
    QFETCH(int, alignment);
    QFETCH(int, order);
    ReportLayout layout = reportcases::appointments();
    layout.setCaption(u"Lab1"_s, text);
    layout.setAlignment(u"Lab1"_s, Qt::Alignment(alignment));
    layout.setReadingOrder(u"Lab1"_s, ReadingOrder(order));
    const Document document = paginate(layout, reportcases::appointmentRows(1), reportcases::fixedContext());

    const double scale = 0.1; // 144 dots per inch
    QImage image(qRound(document.pageSize.width() * scale), qRound(document.pageSize.height() * scale),
                 QImage::Format_RGB32);
    // A new QImage has undefined contents, and leftover dark pixels would count as ink.
    image.fill(Qt::white);
    {
        // The painter lives in its own block, so it has finished with the image before the pixels
        // are read.
        QPainter painter(&image);
        painter.scale(scale, scale);
        paintPage(painter, document.pages.at(0));
    }
    const PageItem *header = document.pages.at(0).item(u"Lab1"_s);
    const auto [left, right] = inkSpan(image, header->rect, scale);
    QVERIFY2(left >= 0, "the header left no ink");
    const int nearEdge = 200; // twips; a glyph's side bearing is far less
    // The ink must reach the asked side and also stay more than a third of the width away from the
    // other, so text stretched over the box fails as well. The 200 twips allowed at the near edge
    // are 20 pixels here.
    if (alignment == int(Qt::AlignRight)) {
        QVERIFY2(header->rect.right() - right < nearEdge, qPrintable(u"ink ends at %1"_s.arg(right)));
        QVERIFY(left - header->rect.left() > header->rect.width() / 3);
    } else {
        QVERIFY2(left - header->rect.left() < nearEdge, qPrintable(u"ink starts at %1"_s.arg(left)));
        QVERIFY(header->rect.right() - right > header->rect.width() / 3);
    }
}

void TestReportPdf::pdfKeepsTheTextInLogicalOrder()
{
    ReportLayout layout = reportcases::appointments();
    layout.setCaption(u"Lab1"_s, u"عيادة الدكتور أحمد\nهاتف 0933123456"_s);
    RowSet rows = reportcases::appointmentRows(2);
    rows.rows[0][0] = u"محمد الأحمد"_s;
    // Arabic and Latin in one cell. The search below asks for the Latin run alone, as the order in
    // which the runs come back is not fixed.
    rows.rows[0][2] = u"Paracetamol 500mg كل 8 ساعات"_s;
    rows.rows[1][1] = u"10/5"_s;
    const Document document = paginate(layout, rows, reportcases::fixedContext());
    // REPORT_PDF_KEEP may name another path, so that the file remains after the temporary folder
    // is gone.
    const QString path = qEnvironmentVariable("REPORT_PDF_KEEP", m_dir.filePath(u"order.pdf"_s));
    QString error;
    QVERIFY2(writePdf(document, path, &error), qPrintable(error));

    const QString text = pdfText(path);
    QVERIFY2(!text.isEmpty(), "pdftotext read nothing");
    const QStringList expected{
        u"عيادة الدكتور أحمد"_s, u"هاتف 0933123456"_s, u"محمد الأحمد"_s, u"Paracetamol 500mg"_s, u"10/5"_s,
        u"نهاية التقرير"_s,      u"البيان"_s};
    for (const QString &word : expected)
        QVERIFY2(text.contains(word.normalized(QString::NormalizationForm_KC)),
                 qPrintable(u"missing: "_s + word + u"\n"_s + text));
}

void TestReportPdf::pdfHasEveryPage()
{
    const Document document
        = paginate(reportcases::appointments(), reportcases::appointmentRows(12), reportcases::fixedContext());
    QCOMPARE(document.pageCount(), 3);
    const QString path = m_dir.filePath(u"pages.pdf"_s);
    QVERIFY(writePdf(document, path));
    // pdftotext ends each page with a form feed; skipping empty parts drops the one after the last
    // page.
    const QStringList pages = pdfText(path).split(u'\f', Qt::SkipEmptyParts);
    QCOMPARE(pages.size(), 3);
    QVERIFY(pages.at(0).contains(u"مريض 4"_s));
    // The rows fall as 4 + 6 + 2, so page three holds patients 11 and 12.
    QVERIFY(pages.at(2).contains(u"مريض 12"_s));
    QVERIFY(!pages.at(2).contains(u"مريض 4\n"_s));
}

namespace {

// A listing of notes the width of the page, so that every printed line of a
// note is a line of its own in the PDF's text.
ReportLayout notesLayout()
{
    ReportLayout layout(u"الملاحظات"_s);
    // The width between the side margins. The boxes below span it, so nothing is printed beside a
    // note.
    const int width = layout.printableWidth();
    layout.reportHeader.height = 600;
    layout.reportHeader.addLabel(u"Title"_s, u"تقرير الملاحظات"_s, QRect(0, 0, width, 500))
        .withFont(reportFont(13.5))
        .arabic();
    layout.pageHeader.height = 500;
    layout.pageHeader.addLabel(u"Heading"_s, u"الملاحظة"_s, QRect(0, 0, width, 450))
        .withFont(reportFont(9.75, true))
        .arabic();
    // A row is 500 twips high with a box of 450, and the note may grow beyond that since it is not
    // fixed.
    layout.detail.height = 500;
    layout.detail.addField(u"note"_s, u"note"_s, QRect(0, 0, width, 450)).arabic();
    layout.pageFooter.height = 450;
    layout.pageFooter.addLabel(u"Pages"_s, u"%P"_s, QRect(0, 0, width, 400)).withAlignment(Qt::AlignRight);
    return layout;
}

QString longNote(const QString &lead, int words)
{
    const QStringList vocabulary{u"المريض"_s, u"يشكو"_s,  u"من"_s,     u"ألم"_s,     u"في"_s,       u"الصدر"_s,
                                 u"منذ"_s,    u"ثلاثة"_s, u"أيام"_s,   u"مع"_s,      u"سعال"_s,     u"جاف"_s,
                                 u"وحرارة"_s, u"خفيفة"_s, u"ونصحته"_s, u"بالراحة"_s, u"والسوائل"_s, u"الدافئة"_s};
    QStringList out{lead};
    // Steps through the 18 words without chance, so each run gives the same text: indexes 0, 7,
    // 14, 4 and so on. The i / 3 shifts the steps, and the sequence repeats only after 27 words
    // (27 x 7 + 9 = 198 = 11 x 18).
    for (int i = 0; i < words; ++i)
        out.append(vocabulary.at((i * 7 + i / 3) % vocabulary.size()));
    return out.join(u' ');
}

// The words of a line in a fixed order: pdftotext may put the runs of a
// line of mixed direction in another order than they were typed.
QString simplified(const QString &text)
{
    // "Paracetamol 500mg" and "500mg Paracetamol" both become "500mg Paracetamol". Repeated words
    // are kept, so a word lost or doubled still shows.
    QStringList words = text.normalized(QString::NormalizationForm_KC).split(u' ', Qt::SkipEmptyParts);
    words.sort();
    return words.join(u' ');
}

} // namespace

void TestReportPdf::wrappedTextPrintsTheLinesItWasPaginatedWith_data()
{
    QTest::addColumn<QString>("lead");
    QTest::addColumn<int>("order");
    QTest::newRow("arabic") << u"التشخيص"_s << int(ReadingOrder::RightToLeft);
    QTest::newRow("latin-led") << u"Paracetamol 500mg"_s << int(ReadingOrder::RightToLeftKeepingLatin);
}

// A long note near a page's end is split between lines: the PDF must carry
// on each page exactly the lines the paginator put there, so a painter that
// laid the text out again in any other way (width, font, wrapping) fails.
void TestReportPdf::wrappedTextPrintsTheLinesItWasPaginatedWith()
{
    QFETCH(QString, lead);
    QFETCH(int, order);
    ReportLayout layout = notesLayout();
    // The note is the one item in the detail band of notesLayout(), so first() is that field.
    layout.detail.items.first().readingOrder = ReadingOrder(order);
    RowSet rows;
    rows.columns = {u"note"_s};
    // Ten short rows push the long note down the page, so that its 700 words run over the page's
    // end.
    for (int i = 0; i < 10; ++i)
        rows.rows.append({u"مراجعة دورية"_s});
    rows.rows.append({longNote(lead, 700)});
    rows.rows.append({u"مراجعة دورية"_s});
    const Document document = paginate(layout, rows, reportcases::fixedContext());
    QVERIFY(document.ok());

    // Where the paginator put the long note's lines, page by page.
    QList<QStringList> paginated(document.pageCount());
    int split = 0;
    for (const Page &page : document.pages)
        for (const PageItem *item : page.itemsNamed(u"note"_s))
            if (item->text.startsWith(lead.left(4)) || item->text.contains(u"المريض"_s)) {
                // The first piece is known by the start of its lead; a later piece does not carry
                // the lead and is known by a word that the short rows lack.
                for (const QString &line : item->lines())
                    paginated[page.number - 1].append(simplified(line));
            }
    for (const QStringList &lines : paginated)
        split += lines.isEmpty() ? 0 : 1;
    // If a change of font or page size keeps the note on one page, the test would no longer cover
    // a split, so this fails first.
    QCOMPARE(split, 2);

    const QString path = m_dir.filePath(u"wrapped.pdf"_s);
    QVERIFY(writePdf(document, path));
    // Empty parts stay in, so that index i is page i; the text after the last form feed may add
    // one more part, hence >= below.
    const QStringList pages = pdfText(path).split(u'\f');
    QVERIFY(pages.size() >= document.pageCount());
    // Title, heading, short rows and the page total are taken out of the printed text, which
    // leaves the note's own lines.
    const QStringList others{simplified(u"تقرير الملاحظات"_s), simplified(u"الملاحظة"_s), simplified(u"مراجعة دورية"_s),
                             QString::number(document.pageCount())};
    for (int i = 0; i < document.pageCount(); ++i) {
        QStringList printed;
        for (const QString &line : pages.at(i).split(u'\n')) {
            const QString l = simplified(line);
            if (!l.isEmpty() && !others.contains(l))
                printed.append(l);
        }
        // The lists are compared in order, so a line on the wrong page or in the wrong place
        // fails, not only a missing one.
        QCOMPARE(printed, paginated.at(i));
    }
}

// The painter draws the glyphs the paginator shaped; drawn from a layout
// made afresh for each printed piece, every page must look the same, pixel
// for pixel: Arabic, Latin-led text, pieces of a split note, a clipped box.
void TestReportPdf::keptLayoutDrawsWhatAFreshLayoutDraws()
{
    ReportLayout layout = notesLayout();
    const int third = layout.printableWidth() / 3;
    // The note takes the right two thirds and the added field the left third, so two texts with
    // different settings share each row.
    layout.detail.items.first().rect = QRect(third, 0, 2 * third, 450);
    layout.detail.addField(u"lead"_s, u"lead"_s, QRect(0, 0, third, 450))
        .fixedHeight()
        .withAlignment(Qt::AlignHCenter)
        .withReadingOrder(ReadingOrder::RightToLeftKeepingLatin);
    RowSet rows;
    rows.columns = {u"note"_s, u"lead"_s};
    for (int i = 0; i < 6; ++i)
        rows.rows.append({u"مراجعة دورية رقم %1"_s.arg(i + 1), u"Paracetamol 500mg كل 8 ساعات بعد الأكل"_s});
    // 1200 words, enough for the note to run over at least three pages and so to have a middle
    // piece.
    rows.rows.append({longNote(u"التشخيص"_s, 1200), u"10/5"_s});
    const Document document = paginate(layout, rows, reportcases::fixedContext());
    QVERIFY(document.pageCount() >= 3);

    // Resetting the layouts in this copy leaves those in document alone, so the two can be drawn
    // side by side.
    Document fresh = document;
    int kept = 0;
    for (Page &page : fresh.pages)
        for (PageItem &item : page.items) {
            kept += item.layout ? 1 : 0;
            item.layout.reset();
        }
    // Without kept layouts in document both sides would be drawn from fresh ones, and the
    // comparison would prove nothing.
    QVERIFY(kept > 20);

    const double scale = 0.1;
    auto draw = [&](const Page &page) {
        QImage image(qRound(document.pageSize.width() * scale), qRound(document.pageSize.height() * scale),
                     QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.scale(scale, scale);
        paintPage(painter, page);
        return image;
    };
    // QImage's == compares size and pixels, so a glyph moved by one pixel is enough to fail.
    for (int i = 0; i < document.pageCount(); ++i)
        QVERIFY2(draw(document.pages.at(i)) == draw(fresh.pages.at(i)), qPrintable(u"page %1"_s.arg(i + 1)));
}

void TestReportPdf::unwritableFileIsReported()
{
    const Document document
        = paginate(reportcases::appointments(), reportcases::appointmentRows(1), reportcases::fixedContext());
    // A file where a folder should be.
    const QString blocker = m_dir.filePath(u"blocker"_s);
    {
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("x");
    }
    QString error;
    QVERIFY(!writePdf(document, blocker + u"/report.pdf"_s, &error));
    QVERIFY(!error.isEmpty());
    // The one byte is still there, so the failed write did not replace the file.
    QCOMPARE(QFile(blocker).size(), 1);
}

QTEST_MAIN(TestReportPdf)
#include "tst_reportpdf.moc"
