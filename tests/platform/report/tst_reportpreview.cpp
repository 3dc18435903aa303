#include "reportcases.h"

#include "platform/forms/services.h"
#include "platform/report/reportpreview.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace platform;
using namespace platform::report;

namespace {

// Answers at once in place of the real dialogs and keeps what saveFile() was asked. The other two
// return an empty path.
class RecordingFiles : public FileDialogs {
public:
    // The path saveFile() returns. Left empty, it acts as a cancelled dialog.
    QString answer;
    QStringList captions;
    QStringList suggestions;

    QString openFile(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
    QString saveFile(QWidget *, const QString &caption, const QString &suggestedPath, const QString &) override
    {
        captions.append(caption);
        suggestions.append(suggestedPath);
        return answer;
    }
    QString chooseFolder(QWidget *, const QString &, const QString &) override { return {}; }
};

// Keeps each message instead of showing it and answers Ok, so a test can check what the user would
// have been told, or that nothing was said.
class RecordingMessages : public MessageService {
public:
    QList<Message> shown;
    Message::Answer show(const Message &message, QWidget *) override
    {
        shown.append(message);
        return Message::Answer::Ok;
    }
};

// Each call of the factory makes a new feed with count rows. When opened is given it counts those
// calls, and it has to outlive the factory.
FeedFactory rowsOf(int count, int *opened = nullptr)
{
    return [count, opened]() -> std::unique_ptr<RowFeed> {
        if (opened)
            ++*opened;
        return std::make_unique<MemoryFeed>(reportcases::appointmentRows(count));
    };
}

bool isPdf(const QString &path)
{
    QFile file(path);
    // A PDF begins with "%PDF-". The size check turns away a file that was started but has hardly
    // any content.
    return file.open(QIODevice::ReadOnly) && file.read(5) == "%PDF-" && file.size() > 1000;
}

// Asks pdfinfo for the number of pages. Gives -1 when the tool does not start, takes over 30
// seconds or prints no page line.
int pdfPages(const QString &path)
{
    QProcess info;
    info.start(u"pdfinfo"_s, {path});
    if (!info.waitForFinished(30000))
        return -1;
    for (const QString &line : QString::fromUtf8(info.readAllStandardOutput()).split(u'\n'))
        if (line.startsWith(u"Pages:"_s))
            return line.mid(6).trimmed().toInt();
    return -1;
}

// The rows of a page that carry ink, gathered into bands (a line of text,
// a rule), each with the horizontal extent of its ink.
struct InkBand {
    // The bounds are pixels that belong to the band: a single row of ink has top equal to bottom.
    int top = 0;
    int bottom = 0;
    int left = 0;
    int right = 0;
};

// Reads the image row by row. Rows with ink that follow each other form one band, and a row
// without ink ends it. Ink at x 5 to 40 in row 10 and x 3 to 38 in row 11 gives one band with top
// 10, bottom 11, left 3 and right 40.
QList<InkBand> inkBands(const QImage &image)
{
    QList<InkBand> bands;
    bool inBand = false;
    for (int y = 0; y < image.height(); ++y) {
        // -1 marks a row in which no ink has been found.
        int left = -1;
        int right = -1;
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 160) {
                if (left < 0)
                    left = x;
                right = x;
            }
        if (left < 0) {
            inBand = false;
            continue;
        }
        // A new band starts with this row's own extent, so the min and max below have real values
        // to work from.
        if (!inBand)
            bands.append({y, y, left, right});
        InkBand &band = bands.last();
        band.bottom = y;
        band.left = std::min(band.left, left);
        band.right = std::max(band.right, right);
        inBand = true;
    }
    return bands;
}

// A page of a PDF as poppler draws it, at the given dots per inch.
QImage pdfPage(const QString &pdf, int page, int dpiX, int dpiY, const QString &prefix)
{
    QProcess tool;
    // First and last page are the same, so one page is drawn. With -singlefile the tool writes to
    // prefix.png and adds no page number, which is the name read back below.
    tool.start(u"pdftoppm"_s,
               {u"-f"_s, QString::number(page), u"-l"_s, QString::number(page), u"-rx"_s, QString::number(dpiX),
                u"-ry"_s, QString::number(dpiY), u"-gray"_s, u"-png"_s, u"-singlefile"_s, pdf, prefix});
    // A tool that fails to start, runs over a minute or ends with an error gives a null image,
    // which the caller tests for.
    if (!tool.waitForFinished(60000) || tool.exitCode() != 0)
        return {};
    return QImage(prefix + u".png"_s);
}

} // namespace

class TestReportPreview : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void opensWithTitleAndPages();
    void navigatesPages();
    void zoomScalesThePage();
    void exportsThroughTheFileDialog();
    void exportCancelledWritesNothing();
    void exportFailureIsReported();
    void printsThroughTheInjectedDialog();
    void printDialogCancelled();
    void rowsReadOnceAndFilledInOnShow();
    void sourceThatCannotOpenIsShown();
    void showsThePagesThePdfHolds();

private:
    QTemporaryDir m_dir;
    // The previews hold on to these two services, which as members outlive the preview each test
    // creates on its stack.
    RecordingFiles m_files;
    RecordingMessages m_messages;
};

void TestReportPreview::initTestCase()
{
    QApplication::setLayoutDirection(Qt::RightToLeft);
    QVERIFY(m_dir.isValid());
}

// Runs before each test function. It empties the recorded calls and sets the dialog's answer back
// to empty, so a test that sets no answer gets a cancelled dialog.
void TestReportPreview::init()
{
    m_files = RecordingFiles();
    m_messages.shown.clear();
}

void TestReportPreview::opensWithTitleAndPages()
{
    ReportPreview preview(reportcases::appointments(), rowsOf(12), reportcases::fixedContext(), m_files, m_messages);
    preview.show();
    // The window has to be on screen with its layout done before it is grabbed further down.
    QVERIFY(QTest::qWaitForWindowExposed(&preview));
    QCOMPARE(preview.windowTitle(), u"المواعيد"_s);
    QCOMPARE(preview.pageCount(), 3);
    QCOMPARE(preview.currentPage(), 0);
    // The label counts pages from one, while currentPage() counts from zero.
    QCOMPARE(preview.findChild<QLabel *>(u"pageNumber"_s)->text(), u"الصفحة 1 من 3"_s);
    QCOMPARE(preview.findChild<QPushButton *>(u"exportPdf"_s)->text(), u"تصدير إلى PDF"_s);
    QVERIFY(preview.loadError().isEmpty());
    // The page drawn is not blank.
    QScrollArea *pages = preview.findChild<QScrollArea *>(u"pages"_s);
    const QImage shot = pages->widget()->grab().toImage();
    int dark = 0;
    // Looks at every second pixel in both directions, a quarter of them, which is enough to tell a
    // printed page from a blank one.
    for (int y = 0; y < shot.height(); y += 2)
        for (int x = 0; x < shot.width(); x += 2)
            dark += qGray(shot.pixel(x, y)) < 128;
    QVERIFY(dark > 100);
}

void TestReportPreview::navigatesPages()
{
    ReportPreview preview(reportcases::appointments(), rowsOf(12), reportcases::fixedContext(), m_files, m_messages);
    preview.show();
    auto *first = preview.findChild<QPushButton *>(u"firstPage"_s);
    auto *previous = preview.findChild<QPushButton *>(u"previousPage"_s);
    auto *next = preview.findChild<QPushButton *>(u"nextPage"_s);
    auto *last = preview.findChild<QPushButton *>(u"lastPage"_s);
    // On the first page the buttons that lead back are off; on the last page, further down, it is
    // the other two.
    QVERIFY(!first->isEnabled() && !previous->isEnabled() && next->isEnabled());
    QTest::mouseClick(next, Qt::LeftButton);
    QCOMPARE(preview.currentPage(), 1);
    QTest::mouseClick(last, Qt::LeftButton);
    QCOMPARE(preview.currentPage(), 2);
    QVERIFY(!next->isEnabled() && !last->isEnabled());
    QTest::mouseClick(previous, Qt::LeftButton);
    QCOMPARE(preview.currentPage(), 1);
    QTest::mouseClick(first, Qt::LeftButton);
    QCOMPARE(preview.currentPage(), 0);
    // A page number past the end is brought back to the last page, index 2 of three, instead of
    // being ignored.
    preview.showPage(99);
    QCOMPARE(preview.currentPage(), 2);
    QCOMPARE(preview.findChild<QLabel *>(u"pageNumber"_s)->text(), u"الصفحة 3 من 3"_s);
}

void TestReportPreview::zoomScalesThePage()
{
    ReportPreview preview(reportcases::appointments(), rowsOf(1), reportcases::fixedContext(), m_files, m_messages);
    preview.show();
    QWidget *page = preview.findChild<QScrollArea *>(u"pages"_s)->widget();
    const int atFull = page->width();
    auto *zoom = preview.findChild<QComboBox *>(u"zoom"_s);
    zoom->setCurrentIndex(zoom->findData(2.0));
    // setCurrentIndex() does not emit activated(), which Qt keeps for a choice made by the user,
    // so the test emits it.
    emit zoom->activated(zoom->currentIndex());
    QCOMPARE(preview.zoom(), 2.0);
    // The page's size is rounded to whole pixels, so doubling may be off by one.
    QVERIFY(qAbs(page->width() - 2 * atFull) <= 1);
    preview.setZoom(0.5);
    QVERIFY(qAbs(page->width() - atFull / 2) <= 1);
    // The box follows a zoom set from code as well, so what it shows and what is drawn agree.
    QCOMPARE(zoom->currentData().toDouble(), 0.5);
}

void TestReportPreview::exportsThroughTheFileDialog()
{
    ReportPreview preview(reportcases::appointments(), rowsOf(12), reportcases::fixedContext(), m_files, m_messages);
    preview.show();
    m_files.answer = m_dir.filePath(u"export"_s); // the extension is added
    QTest::mouseClick(preview.findChild<QPushButton *>(u"exportPdf"_s), Qt::LeftButton);
    QCOMPARE(m_files.captions, QStringList{u"تصدير إلى PDF"_s});
    // The suggested file name is the report's title with .pdf added.
    QCOMPARE(m_files.suggestions, QStringList{u"المواعيد.pdf"_s});
    QVERIFY(isPdf(m_dir.filePath(u"export.pdf"_s)));
    QCOMPARE(pdfPages(m_dir.filePath(u"export.pdf"_s)), 3);
    QVERIFY(m_messages.shown.isEmpty());
}

void TestReportPreview::exportCancelledWritesNothing()
{
    ReportPreview preview(reportcases::appointments(), rowsOf(2), reportcases::fixedContext(), m_files, m_messages);
    // No answer is set, so the dialog counts as cancelled: exportPdf() returns false, and since
    // this is no error no message is shown.
    QVERIFY(!preview.exportPdf());
    QCOMPARE(m_files.captions.size(), 1);
    QVERIFY(m_messages.shown.isEmpty());
}

void TestReportPreview::exportFailureIsReported()
{
    ReportPreview preview(reportcases::appointments(), rowsOf(2), reportcases::fixedContext(), m_files, m_messages);
    // Nothing can be created under /proc on Linux, even by root, so writing fails on any account.
    m_files.answer = u"/proc/no-such-place/report.pdf"_s;
    QVERIFY(!preview.exportPdf());
    QCOMPARE(m_messages.shown.size(), 1);
    // The message has to name the path, so the user can tell which file was not written.
    QVERIFY(m_messages.shown.at(0).text.contains(m_files.answer));
    QCOMPARE(m_messages.shown.at(0).title, u"رسالة خطأ"_s);
    QCOMPARE(preview.pageCount(), 1); // the preview carries on
    QVERIFY(preview.findChild<QPushButton *>(u"exportPdf"_s)->isEnabled());
}

void TestReportPreview::printsThroughTheInjectedDialog()
{
    ReportPreview preview(reportcases::appointments(), rowsOf(12), reportcases::fixedContext(), m_files, m_messages);
    const QString path = m_dir.filePath(u"printed.pdf"_s);
    QString docName;
    // The callback takes the place of the print dialog: it may change the printer, and its result
    // says whether to go on. Here it sends the output to a PDF file, so no real printer is needed.
    preview.setPrintDialog([&](QWidget *parent, QPrinter &printer) {
        // Read inside the callback, so the document name must already be set when the dialog
        // opens.
        docName = printer.docName();
        // QCOMPARE leaves the function with a plain return, which does not compile in a lambda
        // returning bool; the inner lambda returns nothing. After a failure the outer one still
        // goes on.
        [&] { QCOMPARE(parent, &preview); }();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        return true;
    });
    QTest::mouseClick(preview.findChild<QPushButton *>(u"print"_s), Qt::LeftButton);
    QCOMPARE(docName, u"المواعيد"_s);
    QVERIFY(isPdf(path));
    QCOMPARE(pdfPages(path), 3);
    QVERIFY(m_messages.shown.isEmpty());
}

void TestReportPreview::printDialogCancelled()
{
    ReportPreview preview(reportcases::appointments(), rowsOf(2), reportcases::fixedContext(), m_files, m_messages);
    const QString path = m_dir.filePath(u"cancelled.pdf"_s);
    preview.setPrintDialog([&](QWidget *, QPrinter &printer) {
        // The printer already has a file to write to, so a print that went ahead despite the false
        // below would leave it behind.
        printer.setOutputFileName(path);
        return false;
    });
    QVERIFY(!preview.print());
    QVERIFY(!QFile::exists(path));
}

void TestReportPreview::rowsReadOnceAndFilledInOnShow()
{
    int opened = 0;
    int fills = 0;
    QString patient = u"سامر"_s;
    ReportPreview preview(reportcases::appointments(), rowsOf(3, &opened), reportcases::fixedContext(), m_files,
                          m_messages);
    // The rows are read while the preview is being built, before show().
    QCOMPARE(opened, 1);
    // The callback gets the layout to change before it is laid out again. It reads patient by
    // reference, so a later change of the variable shows at the next call.
    preview.setFillIn([&](ReportLayout &layout) {
        ++fills;
        layout.setCaption(u"LblBet"_s, u"البيان : "_s + patient);
    });
    preview.show();
    // Showing a window may lead to more than one resize, so the exact number of calls is left
    // open.
    QVERIFY(fills >= 1);
    QCOMPARE(preview.document().pages.at(0).item(u"LblBet"_s)->text, u"البيان : سامر"_s);

    // What the other windows show at the moment of a resize is filled in again.
    patient = u"رنا"_s;
    preview.resize(preview.width() + 50, preview.height());
    // The resize may be handled later by the event loop, so this tries again until the text has
    // changed or the time is up.
    QTRY_COMPARE(preview.document().pages.at(0).item(u"LblBet"_s)->text, u"البيان : رنا"_s);
    // Laying out again used the rows already read; the source was not opened a second time.
    QCOMPARE(opened, 1);
}

void TestReportPreview::sourceThatCannotOpenIsShown()
{
    const FeedFactory broken = [] { return std::unique_ptr<RowFeed>(); };
    ReportPreview preview(reportcases::appointments(), broken, reportcases::fixedContext(), m_files, m_messages);
    // isVisible() is true only when the parent window is shown too, so the error label cannot be
    // checked without this.
    preview.show();
    QVERIFY(!preview.loadError().isEmpty());
    QCOMPARE(preview.pageCount(), 0);
    QVERIFY(preview.findChild<QLabel *>(u"error"_s)->isVisible());
    QVERIFY(!preview.findChild<QPushButton *>(u"print"_s)->isEnabled());
    // With no pages there is nothing to print or export, so both buttons are off.
    QVERIFY(!preview.findChild<QPushButton *>(u"exportPdf"_s)->isEnabled());
}

// Page by page, the preview draws what the exported PDF holds: the same
// lines of text at the same heights, each as wide and on the same side
// (Arabic at the right), also where a long text breaks over pages.
void TestReportPreview::showsThePagesThePdfHolds()
{
    QStringList lines;
    for (int i = 1; i <= 60; ++i)
        lines.append(u"المريض يشكو من ألم في الصدر منذ %1 أيام مع سعال جاف"_s.arg(i));
    const FeedFactory source = [&]() -> std::unique_ptr<RowFeed> {
        RowSet rows = reportcases::appointmentRows(5);
        // Joined with spaces, the sixty sentences are one paragraph without line breaks, so where
        // its lines end is up to the wrapping alone.
        rows.rows[2][2] = lines.join(u' ');
        return std::make_unique<MemoryFeed>(rows);
    };
    ReportPreview preview(reportcases::appointments(), source, reportcases::fixedContext(), m_files, m_messages);
    preview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preview));
    QVERIFY(preview.pageCount() >= 3);
    // The name already ends in .pdf, so the same path can be given to the tools afterwards.
    m_files.answer = m_dir.filePath(u"same.pdf"_s);
    QVERIFY(preview.exportPdf());
    QCOMPARE(pdfPages(m_files.answer), preview.pageCount());

    // One widget shows whichever page is current, so it is fetched once and grabbed again after
    // each showPage().
    QWidget *view = preview.findChild<QScrollArea *>(u"pages"_s)->widget();
    for (int i = 0; i < preview.pageCount(); ++i) {
        preview.showPage(i);
        const QImage shown = view->grab().toImage();
        // Page numbers start at one for the tool. Drawing at the widget's own resolution gives two
        // images of the same size, so pixels can be compared directly.
        const QImage printed = pdfPage(m_files.answer, i + 1, view->logicalDpiX(), view->logicalDpiY(),
                                       m_dir.filePath(u"page%1"_s.arg(i + 1)));
        QVERIFY(!printed.isNull());
        QVERIFY(qAbs(shown.width() - printed.width()) <= 1 && qAbs(shown.height() - printed.height()) <= 1);
        const QList<InkBand> a = inkBands(shown);
        const QList<InkBand> b = inkBands(printed);
        QVERIFY2(a.size() >= 3, "the page is nearly blank");
        // The bands are paired by index below, so the counts have to agree first; a failed check
        // leaves the function before b is read past its end.
        QCOMPARE(a.size(), b.size());
        for (qsizetype k = 0; k < a.size(); ++k) {
            const InkBand &p = a.at(k);
            const InkBand &q = b.at(k);
            // The two are drawn by different renderers that smooth edges differently, so bands may
            // differ by 2 pixels in height and 3 in width. A line wrapped or aligned otherwise is
            // off by far more.
            QVERIFY2(qAbs(p.top - q.top) <= 2 && qAbs(p.bottom - q.bottom) <= 2 && qAbs(p.left - q.left) <= 3
                         && qAbs(p.right - q.right) <= 3,
                     qPrintable(u"page %1, band %2: shown %3-%4 x %5-%6, printed %7-%8 x %9-%10"_s.arg(i + 1)
                                    .arg(k)
                                    .arg(p.top)
                                    .arg(p.bottom)
                                    .arg(p.left)
                                    .arg(p.right)
                                    .arg(q.top)
                                    .arg(q.bottom)
                                    .arg(q.left)
                                    .arg(q.right)));
        }
    }
}

QTEST_MAIN(TestReportPreview)
#include "tst_reportpreview.moc"
