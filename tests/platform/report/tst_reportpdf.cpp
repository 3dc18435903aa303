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
    const QRect r(qRound(twips.left() * scale), qRound(twips.top() * scale), qRound(twips.width() * scale),
                  qRound(twips.height() * scale));
    int left = -1;
    int right = -1;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            if (qGray(image.pixel(x, y)) < 128) {
                if (left < 0 || x < left)
                    left = x;
                right = std::max(right, x);
            }
        }
    }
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
    void unwritableFileIsReported();

private:
    QTemporaryDir m_dir;
};

void TestReportPdf::initTestCase()
{
    // The programs run mirrored; alignment on paper must not follow.
    QApplication::setLayoutDirection(Qt::RightToLeft);
    QVERIFY(m_dir.isValid());
}

void TestReportPdf::headerLandsOnItsSide_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("alignment");
    QTest::addColumn<int>("order");
    QTest::newRow("arabic-right") << u"عيادة الدكتور أحمد\nطب الأطفال"_s << int(Qt::AlignRight)
                                  << int(ReadingOrder::RightToLeft);
    QTest::newRow("english-left") << u"Dr Ahmad's clinic\nPaediatrics"_s << int(Qt::AlignLeft)
                                  << int(ReadingOrder::LeftToRight);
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
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.scale(scale, scale);
        paintPage(painter, document.pages.at(0));
    }
    const PageItem *header = document.pages.at(0).item(u"Lab1"_s);
    const auto [left, right] = inkSpan(image, header->rect, scale);
    QVERIFY2(left >= 0, "the header left no ink");
    const int nearEdge = 200; // twips; a glyph's side bearing is far less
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
    rows.rows[0][2] = u"Paracetamol 500mg كل 8 ساعات"_s;
    rows.rows[1][1] = u"10/5"_s;
    const Document document = paginate(layout, rows, reportcases::fixedContext());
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
    const QStringList pages = pdfText(path).split(u'\f', Qt::SkipEmptyParts);
    QCOMPARE(pages.size(), 3);
    QVERIFY(pages.at(0).contains(u"مريض 4"_s));
    QVERIFY(pages.at(2).contains(u"مريض 12"_s));
    QVERIFY(!pages.at(2).contains(u"مريض 4\n"_s));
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
    QCOMPARE(QFile(blocker).size(), 1);
}

QTEST_MAIN(TestReportPdf)
#include "tst_reportpdf.moc"
