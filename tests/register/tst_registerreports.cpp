/*
 * Checks the register's two printed reports, the sheet of one patient and the numbered list of all
 * patients, by measuring where each text lands on the page. A layout, its rows and a fixed print
 * context go through paginate(), and the named items on the resulting pages are compared by text,
 * position and direction. Other tests take the user's route through a command and the preview,
 * export a PDF and search its text. Positions are kept in twips and compared in tenths of a
 * centimetre, which absorbs rounding.
 */
#include "platform/report/reportpainter.h"
#include "platform/report/reportpreview.h"
#include "platform/testing/pdftext.h"
#include "platform/testing/testservices.h"
#include "platform/testing/widgets.h"
#include "register/files/filesearch.h"
#include "register/files/patientfiles.h"
#include "register/files/registerreports.h"
#include "register/shell/frmmain.h"
#include "register/shell/registerstore.h"
#include "register/shell/session.h"

#include <QAction>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimeZone>

using namespace Qt::StringLiterals;
using platform::testing::whenModal;
using namespace platform::report;
using platform::Message;

namespace {

// Gives the twelve values in the order addFile() and fillDataPrint() take them. The address at
// index 7 is the only value containing "الرياض", so searching for that word shows whether the
// address was printed.
QStringList file(const QString &name, const QString &number = u"F-10"_s)
{
    return {number,    u"2026/03/14"_s,        name,         u"1029384756"_s, u"سعودي"_s,   u"0555.1"_s,
            u"0666"_s, u"الرياض، حى العليا"_s, u"لا يوجد"_s, u"A+"_s,         u"لا يوجد"_s, u"د. سامي"_s};
}

// Time, time zone and locale are fixed, so expected texts such as "10:30:05" do not depend on the
// machine or the moment of the run.
PrintContext context()
{
    return PrintContext{QDateTime(QDate(2026, 3, 14), QTime(10, 30, 5), QTimeZone::utc()),
                        QLocale(QLocale::English, QLocale::UnitedStates),
                        {},
                        u"HH:mm:ss"_s};
}

// Text read back from a PDF can hold Arabic presentation forms and spaces in other places than the
// source. Compatibility normalization turns those forms into plain letters, and all white space is
// removed. Both the page text and the word searched for must pass through here, or they would not
// match.
QString compact(QString text)
{
    static const QRegularExpression blanks(u"\\s+"_s);
    return text.normalized(QString::NormalizationForm_KC).remove(blanks);
}

// Centimetres from the paper's left and top edges.
double leftCm(const PageItem &item)
{
    return cmFromTwips(item.rect.left());
}
// For a rectangle in whole units right() is left + width - 1, so one is added to reach the true
// edge: left 0 and width 100 give 99, then 100.
double rightCm(const PageItem &item)
{
    return cmFromTwips(item.rect.right() + 1);
}
double topCm(const PageItem &item)
{
    return cmFromTwips(item.rect.top());
}

// The texts of a column, top to bottom.
QStringList columnTexts(const Page &page, const QString &name)
{
    QList<const PageItem *> items = page.itemsNamed(name);
    std::sort(items.begin(), items.end(), [](auto *a, auto *b) { return a->rect.top() < b->rect.top(); });
    QStringList out;
    for (const PageItem *i : items)
        out << i->text;
    return out;
}

} // namespace

class TestRegisterReports : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<platform::testing::TestServices> m_t;
    std::unique_ptr<ruvelle::Session> m_session;

    // With the environment variable set, the PDFs are written to that folder and outlive the test;
    // otherwise they go to the folder of the test services. The same name always has to give the
    // same path within a test, since it is used once to answer the file dialog and again to read
    // the result.
    QString pdfPath(const QString &name) const
    {
        const QString keep = qEnvironmentVariable("REGISTER_REPORT_PDF_DIR");
        return (keep.isEmpty() ? m_t->folder() : keep) + u'/' + name + u".pdf"_s;
    }
    // An add that yields no ID becomes -1, so callers can pass the result on as a plain number.
    qint64 add(const QStringList &values)
    {
        const auto id = ruvelle::patientfiles::addFile(m_session->db, values);
        return id ? *id : -1;
    }
    // Lists the serial numbers in the order the files were added, not in numeric order: {3, 1, 2}
    // says that the first file added is third by name. A file not yet numbered gives 0, as toInt()
    // does for null.
    QList<int> serials()
    {
        const platform::RowSet rows = m_session->db.query(u"SELECT \"No\" FROM \"TableDataParet\" ORDER BY \"ID\""_s);
        QList<int> out;
        for (int i = 0; i < rows.count(); ++i)
            out << rows.row(i).value(0).toInt();
        return out;
    }

private slots:
    // Each test gets its own services, session and opened database. The four captions are needed
    // by the sheet of a single patient, which prints them beside the free values.
    void init()
    {
        m_t = std::make_unique<platform::testing::TestServices>();
        m_session = std::make_unique<ruvelle::Session>(m_t->services());
        QVERIFY(
            ruvelle::openRegisterDatabase(m_session->db, ruvelle::databasePath(m_t->folder()), u"velquard"_s, true));
        m_session->captions = {u"الفصيلة"_s, u"الحساسية"_s, u"التأمين"_s, u"الطبيب"_s};
    }
    void cleanup()
    {
        // The session was built on the services, so it has to be released first.
        m_session.reset();
        m_t.reset();
    }

    // The sheet takes its texts from the layout itself, filled by fillDataPrint(), which is why it
    // is paginated with an empty RowSet.
    void dataPrintPutsEachTextInItsColumn()
    {
        ReportLayout layout = ruvelle::DataPrint();
        ruvelle::fillDataPrint(layout, file(u"محمد الأحمد"_s), m_session->captions);
        const Document doc = paginate(layout, RowSet{}, context());
        QCOMPARE(doc.pageCount(), 1);
        const Page &page = doc.pages.first();
        const double margin = cmFromTwips(layout.margins.left());
        // Listed from top to bottom, so the index of an entry is also its distance in centimetres
        // below the first line. The last four captions come from the session with a colon added,
        // and their values are the last four of file().
        const QList<std::tuple<QString, QString, QString, QString>> rows{
            {u"Label12"_s, u" اســم المريـض"_s, u"LabNameAgent"_s, u"محمد الأحمد"_s},
            {u"l12"_s, u" رقـــم الملف الطبي  "_s, u"LabNumberPart"_s, u"F-10"_s},
            {u"Label3"_s, u" تاريــخ فتح الملف"_s, u"LabNamePart"_s, u"2026/03/14"_s},
            {u"Label2"_s, u" رقــم التـليفــون"_s, u"LabPriceMarket"_s, u"0555.1"_s},
            {u"Label14"_s, u" الجــنســـــيه"_s, u"LabNumberBlock"_s, u"سعودي"_s},
            {u"Label13"_s, u" رقــم تليفـون اخر"_s, u"LabTel"_s, u"0666"_s},
            {u"Label5"_s, u" رقــم الـهـويـه"_s, u"LabPriceAllPart"_s, u"1029384756"_s},
            {u"L1"_s, u"الفصيلة:"_s, u"Lab1"_s, u"لا يوجد"_s},
            {u"L2"_s, u"الحساسية:"_s, u"Lab2"_s, u"A+"_s},
            {u"L3"_s, u"التأمين:"_s, u"Lab3"_s, u"لا يوجد"_s},
            {u"L4"_s, u"الطبيب:"_s, u"Lab4"_s, u"د. سامي"_s},
        };
        const double top0 = topCm(*page.item(u"Label12"_s));
        for (int i = 0; i < rows.size(); ++i) {
            const auto &[captionName, caption, valueName, value] = rows.at(i);
            const PageItem *c = page.item(captionName);
            const PageItem *v = page.item(valueName);
            // Stops before the null pointers are used below and names the caption whose line is
            // missing.
            QVERIFY2(c && v, qPrintable(captionName));
            QCOMPARE(c->text, caption);
            QCOMPARE(v->text, value);
            // Measured from the left margin in tenths of a centimetre: the caption spans 14 to 19
            // cm and the value 6 to 14 cm, so the caption stands to the right of its value and the
            // two touch. Rounding lets 13.98 cm, or 139.8, still count as 140.
            QCOMPARE(qRound((leftCm(*c) - margin) * 10), 140);
            QCOMPARE(qRound((rightCm(*c) - margin) * 10), 190);
            QCOMPARE(qRound((leftCm(*v) - margin) * 10), 60);
            QCOMPARE(qRound((rightCm(*v) - margin) * 10), 140);
            // One centimetre apart, from 5 cm down to 15 cm.
            QCOMPARE(qRound((topCm(*c) - top0) * 10), 10 * i);
            QCOMPARE(qRound((topCm(*v) - top0) * 10), 10 * i);
            QVERIFY(c->font.bold());
            QCOMPARE(c->direction, Qt::RightToLeft);
        }
        // The loop proves only the spacing between lines; this fixes the first one at 5 cm below
        // the top margin, and so all the others.
        QCOMPARE(qRound((top0 - cmFromTwips(layout.margins.top())) * 10), 50);
        // The address is not printed.
        QVERIFY(!page.texts().join(u'|').contains(u"الرياض"_s));
    }

    void dataPrintPreviewAndPdf()
    {
        const qint64 id = add(file(u"محمد الأحمد"_s));
        QString error;
        QString pdf;
        int pages = 0;
        // Has to be set up before PrintPatientFile(), because the modal preview holds that call
        // until it closes. If no preview comes up, pages stays 0 and the comparison below fails.
        whenModal([&](QWidget *modal) {
            auto *preview = qobject_cast<ReportPreview *>(modal);
            if (!preview)
                return;
            pages = preview->pageCount();
            // The path is queued before exportPdf() is called, so that the answer is waiting when
            // the export asks for a file name.
            m_t->files.answers << pdfPath(u"DataPrint"_s);
            if (preview->exportPdf())
                pdf = compact(platform::testing::pdfText(pdfPath(u"DataPrint"_s)));
        });
        QVERIFY(ruvelle::PrintPatientFile(*m_session, id, nullptr));
        QCOMPARE(pages, 1);
        for (const QString &word :
             {u" اســم المريـض"_s, u"محمد الأحمد"_s, u"لا يوجد"_s, u"الفصيلة:"_s, u"1029384756"_s, u"د. سامي"_s})
            QVERIFY2(pdf.contains(compact(word)), qPrintable(word + u"\n"_s + pdf));
        // An empty text would pass this check too, but the loop above has already shown that the
        // PDF holds the other values.
        QVERIFY(!pdf.contains(compact(u"الرياض"_s)));
    }

    // The ID is taken while the file exists and used after it is gone. Printing must then return
    // false and explain itself with a message.
    void printingADeletedFileSaysSo()
    {
        const qint64 id = add(file(u"محمد"_s));
        QVERIFY(ruvelle::patientfiles::deleteFile(m_session->db, id, u"محمد"_s));
        QVERIFY(!ruvelle::PrintPatientFile(*m_session, id, nullptr));
        QCOMPARE(m_t->messages.last().text, u"لم يعد ملف هذا المريض موجوداً فى سجل المرضى، فلا يمكن طباعته"_s);
    }

    // By name the order is أحمد, بكر, زيد, so the files added as زيد, أحمد, بكر receive 3, 1 and
    // 2. The return value is the number of files numbered.
    void totalsAreRewrittenInNameOrder()
    {
        const qint64 zaid = add(file(u"زيد"_s));
        const qint64 ahmad = add(file(u"أحمد"_s));
        const qint64 bakr = add(file(u"بكر"_s));
        QCOMPARE(ruvelle::filesearch::renumberByName(m_session->db), 3);
        const QList<int> first = serials();
        QCOMPARE(first, (QList<int>{3, 1, 2}));
        // Numbering again without a change must give the same result, so the command can be
        // repeated freely.
        QCOMPARE(ruvelle::filesearch::renumberByName(m_session->db), 3);
        QCOMPARE(serials(), first);
        // A new name between the others moves those after it.
        add(file(u"تامر"_s));
        QCOMPARE(ruvelle::filesearch::renumberByName(m_session->db), 4);
        // تامر falls between بكر and زيد: it takes 3, and زيد, the first file added, moves from 3
        // to 4.
        QCOMPARE(serials(), (QList<int>{4, 1, 2, 3}));
        Q_UNUSED(zaid);
        Q_UNUSED(ahmad);
        Q_UNUSED(bakr);
    }

    // "50%_discount" read right to left would show as "discount_50%": a value
    // whose first strong letter is Latin (or that has none) keeps its own
    // order in both reports; Arabic values stay right to left.
    void latinValuesKeepTheirOrder()
    {
        add(file(u"50%_discount"_s, u"A-1"_s));
        add(file(u"أحمد"_s, u"أ-2"_s));
        const auto report = ruvelle::prepareAllReport(m_session->db, context());
        QVERIFY(report);
        const Page page = paginate(report->layout, report->rows, context()).pages.value(0);
        // Directions are looked up by the text of the cell, so the texts checked have to differ
        // from each other; a repeated one would overwrite the earlier entry.
        QHash<QString, Qt::LayoutDirection> directions;
        for (const QString &field : {u"NameAgent"_s, u"NumberPart"_s, u"No"_s})
            for (const PageItem *cell : page.itemsNamed(field))
                directions.insert(cell->text, cell->direction);
        QCOMPARE(directions.value(u"50%_discount"_s), Qt::LeftToRight);
        QCOMPARE(directions.value(u"A-1"_s), Qt::LeftToRight);
        // A serial number has no strong letter at all and is therefore laid out from left to
        // right.
        QCOMPARE(directions.value(u"1"_s), Qt::LeftToRight);
        QCOMPARE(directions.value(u"أحمد"_s), Qt::RightToLeft);
        QCOMPARE(directions.value(u"أ-2"_s), Qt::RightToLeft);
        // The headings are Arabic and stay right to left.
        QCOMPARE(page.item(u"H_NameAgent"_s)->direction, Qt::RightToLeft);

        ReportLayout layout = ruvelle::DataPrint();
        // The single sheet sets direction per value as well: the Latin name turns left to right
        // while the Arabic nationality and the captions on the same page do not.
        ruvelle::fillDataPrint(layout, file(u"50%_discount"_s), m_session->captions);
        const Page print = paginate(layout, RowSet{}, context()).pages.value(0);
        QCOMPARE(print.item(u"LabNameAgent"_s)->direction, Qt::LeftToRight);
        QCOMPARE(print.item(u"LabNumberBlock"_s)->direction, Qt::RightToLeft); // سعودي
        QCOMPARE(print.item(u"Label12"_s)->direction, Qt::RightToLeft);
    }

    // The files are added out of order, and nothing here numbers them beforehand, so the rows 1,
    // 2, 3 in name order show that prepareAllReport() supplies both the order and the serials.
    void listPutsEachTextInItsColumn()
    {
        add(file(u"زيد"_s, u"Z-1"_s));
        add(file(u"أحمد"_s, u"A-1"_s));
        add(file(u"بكر"_s, u"B-1"_s));
        const auto report = ruvelle::prepareAllReport(m_session->db, context());
        QVERIFY(report);
        const Document doc = paginate(report->layout, report->rows, context());
        QCOMPARE(doc.pageCount(), 1);
        const Page &page = doc.pages.first();
        const double margin = cmFromTwips(report->layout.margins.left());
        QCOMPARE(page.item(u"Label3"_s)->text, u"إجمالى عدد المرضى المسجلين حتى تاريخ 2026/03/14م الساعه10:30:05"_s);
        // Columns are listed from right to left, as the page is read, with their edges in tenths
        // of a centimetre. Each left edge is the next column's right edge, from 190 down to 0, so
        // the six columns fill 19 cm without gaps or overlap.
        const QList<std::tuple<QString, QString, int, int, QStringList>> columns{
            {u"No"_s, u"مسلســل"_s, 170, 190, {u"1"_s, u"2"_s, u"3"_s}},
            {u"NameAgent"_s, u"اســـم  المريض"_s, 100, 170, {u"أحمد"_s, u"بكر"_s, u"زيد"_s}},
            {u"NamePart"_s, u"تاريخ فتح الملف"_s, 70, 100, {u"2026/03/14"_s, u"2026/03/14"_s, u"2026/03/14"_s}},
            {u"NumberPart"_s, u"رقم الملف الطبي"_s, 50, 70, {u"A-1"_s, u"B-1"_s, u"Z-1"_s}},
            {u"NumberBlock"_s, u"الجنسيه"_s, 30, 50, {u"سعودي"_s, u"سعودي"_s, u"سعودي"_s}},
            {u"PriceAllPart"_s, u"رقم الهويه"_s, 0, 30, {u"1029384756"_s, u"1029384756"_s, u"1029384756"_s}},
        };
        for (const auto &[field, heading, left, right, values] : columns) {
            // A heading carries the name of its field with "H_" in front, which is how heading and
            // cells are paired here.
            const PageItem *h = page.item(u"H_"_s + field);
            QVERIFY2(h, qPrintable(field));
            QCOMPARE(h->text, heading);
            QCOMPARE(qRound((leftCm(*h) - margin) * 10), left);
            QCOMPARE(qRound((rightCm(*h) - margin) * 10), right);
            QCOMPARE(columnTexts(page, field), values);
            for (const PageItem *cell : page.itemsNamed(field)) {
                // Compared in exact twips, without rounding, because cells and heading must share
                // the same left edge to look like one column.
                QCOMPARE(cell->rect.left(), h->rect.left());
                QVERIFY(cell->rect.top() > h->rect.bottom());
            }
        }
        QCOMPARE(page.item(u"LabCount"_s)->text, u"3"_s);
        QCOMPARE(page.item(u"Label9"_s)->text, u"هــو"_s);
        // The expected date is built with the locale of the same context, so the check follows the
        // long format of that locale instead of repeating its text.
        QCOMPARE(page.item(u"LabDate"_s)->text, context().locale.toString(QDate(2026, 3, 14), QLocale::LongFormat));
        QVERIFY(page.item(u"Label11"_s)->text.isEmpty());
        // The footer line reads from right to left: text, date, "هو", count.
        QVERIFY(page.item(u"Label7"_s)->rect.left() > page.item(u"LabDate"_s)->rect.left());
        QVERIFY(page.item(u"LabDate"_s)->rect.left() > page.item(u"Label9"_s)->rect.left());
        QVERIFY(page.item(u"Label9"_s)->rect.left() > page.item(u"LabCount"_s)->rect.left());
        QVERIFY(page.item(u"Label10"_s)->rect.top() > page.item(u"Label7"_s)->rect.top());
        QVERIFY(page.item(u"Label7"_s)->rect.top() > page.itemsNamed(u"No"_s).last()->rect.top());
    }

    void longListRunsOverPages()
    {
        // The number in the name is padded to three digits, so 7 becomes "007" and sorting by name
        // follows the counting order; without padding "10" would come before "2".
        for (int i = 1; i <= 80; ++i)
            add(file(u"مريض %1"_s.arg(i, 3, 10, QChar(u'0')), u"N-%1"_s.arg(i)));
        const auto report = ruvelle::prepareAllReport(m_session->db, context());
        QVERIFY(report);
        const Document doc = paginate(report->layout, report->rows, context());
        QVERIFY(doc.pageCount() >= 2);
        // Every page repeats the headings; the count is printed once, at the end.
        for (const Page &p : doc.pages)
            QVERIFY(p.item(u"H_No"_s));
        QCOMPARE(doc.pages.last().item(u"LabCount"_s)->text, u"80"_s);
        // item() gives null for a name that is not on the page, which shows that the count was not
        // printed before the end of the list.
        QVERIFY(!doc.pages.first().item(u"LabCount"_s));
    }

    // Follows the whole command from the button in the main window: preview, export, and the
    // serials written to the database. The title is filled in only inside the preview callback, so
    // it stays empty, and fails the comparison, if no preview opens.
    void totalsCommandPreviewAndPdf()
    {
        add(file(u"زيد"_s, u"Z-1"_s));
        add(file(u"أحمد"_s, u"A-1"_s));
        ruvelle::frmMain main(*m_session);
        main.show();
        QString title;
        QString pdf;
        whenModal([&](QWidget *modal) {
            auto *preview = qobject_cast<ReportPreview *>(modal);
            if (!preview)
                return;
            title = preview->windowTitle();
            m_t->files.answers << pdfPath(u"ReportAllPrice"_s);
            if (preview->exportPdf())
                pdf = compact(platform::testing::pdfText(pdfPath(u"ReportAllPrice"_s)));
        });
        main.findChild<QPushButton *>(u"Command6"_s)->click();
        QCOMPARE(title, u"معاينة اسماء المرضى جميعا"_s);
        for (const QString &word : {u"إجمالى عدد المرضى المسجلين حتى تاريخ"_s, u"مسلســل"_s, u"أحمد"_s, u"زيد"_s,
                                    u"A-1"_s, u"اجمالي عدد المرضى المسجلين حتى تاريخ"_s, u"هــو"_s})
            QVERIFY2(pdf.contains(compact(word)), qPrintable(word + u"\n"_s + pdf));
        // The command also leaves its numbering in the database: زيد was added first but comes
        // second by name.
        QCOMPARE(serials(), (QList<int>{2, 1}));
    }

    // With no patients the command must answer with a message and open no preview.
    void emptyRegisterIsAnsweredClearly()
    {
        ruvelle::frmMain main(*m_session);
        bool opened = false;
        whenModal([&](QWidget *modal) { opened = modal != nullptr; });
        main.findChild<QAction *>(u"AllReport"_s)->trigger();
        // Lets work that is already queued run before opened is read, so that a window arriving
        // late would still be noticed.
        QCoreApplication::processEvents();
        QVERIFY(!opened);
        QCOMPARE(m_t->messages.last().text, u"لا يوجد مرضى مسجلين حتى الأن"_s);
        QCOMPARE(m_t->messages.last().title, u"إجمالى المرضى المسجلين"_s);
    }
};

// Provides main() and the application object for the widgets; the moc include must follow in this
// source file because the Q_OBJECT class is defined here.
QTEST_MAIN(TestRegisterReports)
#include "tst_registerreports.moc"
