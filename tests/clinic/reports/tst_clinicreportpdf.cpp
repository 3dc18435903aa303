/*
 * Prints the clinic's reports to PDF and reads the text back with pdftotext, so that layout,
 * pagination, fonts and Arabic shaping are checked together. Most tests build a layout, fill in
 * its heading and visit data, paginate it with rows made by hand, and pass the document through
 * printed() to verifyContains(). The last test takes the whole way instead: rows in a database,
 * the preview window, and its own export. Page counts are compared through the form feeds in the
 * extracted text.
 */
#include "clinic/records/databaselocation.h"
#include "clinic/reports/reportlayouts.h"
#include "clinic/reports/visitreportpreview.h"
#include "clinic/store/clinicdatabase.h"
#include "platform/db/database.h"
#include "platform/report/reportpainter.h"
#include "platform/report/reportpreview.h"
#include "platform/testing/sqltest.h"
#include "platform/testing/testservices.h"

#include "platform/testing/pdftext.h"

#include <QApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

using namespace Qt::StringLiterals;
using namespace platform::report;

using platform::testing::pdfText;

namespace {

PrintContext context()
{
    // Fixed time, zone, locale and formats, so the printed pages do not depend on the machine or
    // the day.
    return PrintContext{QDateTime(QDate(2026, 3, 14), QTime(10, 30, 5), QTimeZone::utc()),
                        QLocale(QLocale::English, QLocale::UnitedStates), u"dd/MM/yyyy"_s, u"HH:mm:ss"_s};
}

const QString kHeading = u"عيادة الدكتور أحمد الخطيب\nأخصائي أمراض الأطفال\nدمشق - هاتف 0933123456"_s;

} // namespace

class TestClinicReportPdf : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    platform::testing::MemorySettings m_arabic;

    // The PDFs stay in $CLINIC_REPORT_PDF_DIR when it is set, to be looked at.
    QString pdfPath(const QString &name) const
    {
        const QString keep = qEnvironmentVariable("CLINIC_REPORT_PDF_DIR");
        return (keep.isEmpty() ? m_dir.path() : keep) + u'/' + name + u".pdf"_s;
    }
    QString printed(const Document &document, const QString &name)
    {
        const QString path = pdfPath(name);
        QString error;
        // A failed write comes back as text. It contains none of the expected words, so the check
        // that follows fails and shows the reason in its message.
        if (!writePdf(document, path, &error))
            return u"writePdf failed: "_s + error;
        return pdfText(path);
    }
    // pdftotext rebuilds the logical order itself and moves blanks around
    // neutral characters (" : ", " - "); blanks are not compared. Texts that
    // mix directions around punctuation are checked piece by piece.
    static void verifyContains(const QString &text, const QStringList &expected)
    {
        QVERIFY2(!text.isEmpty(), "pdftotext read nothing");
        static const QRegularExpression blanks(u"\\s+"_s);
        // Both sides lose their blanks before the search: a label and name such as "الاسم : سارة"
        // is looked for as "الاسم:سارة". The expected text is also brought to NFKC, which turns
        // presentation forms into plain letters.
        const QString compact = QString(text).remove(blanks);
        for (const QString &word : expected)
            QVERIFY2(compact.contains(word.normalized(QString::NormalizationForm_KC).remove(blanks)),
                     qPrintable(u"missing: "_s + word + u"\n"_s + text));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Set for the whole application before any layout is made, as the reports are read from
        // right to left.
        QApplication::setLayoutDirection(Qt::RightToLeft);
        QVERIFY(m_dir.isValid());
        // The Arabic heading layout is stored per report, so each of the four needs its own entry
        // in m_arabic.
        for (auto report : {clinic::ClinicReport::DataReport1, clinic::ClinicReport::DataRep2,
                            clinic::ClinicReport::DataRepDate, clinic::ClinicReport::DataRepPublic})
            clinic::storeHeadingLayout(m_arabic, report, clinic::HeadingLayout::arabic());
    }

    void surgicalReport()
    {
        ReportLayout layout = clinic::DataReport1();
        clinic::setHeadingText(layout, kHeading);
        // visitFillIn returns a function that is called at once on the layout. The visit lines
        // come from a callback, so they are fetched when the report is filled, not when the
        // function is made.
        clinic::visitFillIn(clinic::ClinicReport::DataReport1, m_arabic, [] {
            return clinic::VisitLines{u"محمد الأحمد"_s, u"2"_s, u"14/03/2026"_s};
        })(layout);
        const QStringList columns{u"التشخيص_البدائي"_s, u"التشخيص_النهائي"_s, u"نوع_العمل_الجراحي"_s,
                                  u"وصف_العملية"_s,     u"اختلاطات"_s,        u"ملاحظات_الطبيب"_s,
                                  u"اسم_المشفى"_s,      u"نتيجة_العملية"_s};
        // Values are matched to the columns by position: eight names above, eight values here in
        // the same order.
        const QVariantList row{u"التهاب زائدة"_s,    u"التهاب زائدة حاد"_s,
                               u"استئصال الزائدة"_s, u"شق ماكبرني وربط القاعدة بخيط Vicryl 2/0"_s,
                               u"لا يوجد"_s,         u"مراجعة بعد 10/5 أيام"_s,
                               u"مشفى المواساة"_s,   u"جيدة"_s};
        const QString text = printed(paginate(layout, RowSet{columns, {row}}, context()), u"DataReport1"_s);
        verifyContains(text,
                       {u"عيادة الدكتور أحمد الخطيب"_s, u"0933123456"_s, u"الاسم : محمد الأحمد"_s,
                        u"التشخيص البدائي :"_s, u"Vicryl 2/0"_s, u"مشفى المواساة"_s, u"نتيجة العمليـة :"_s});
    }

    void laboratoryResults()
    {
        ReportLayout layout = clinic::DataRep2();
        clinic::setHeadingText(layout, kHeading);
        clinic::visitFillIn(clinic::ClinicReport::DataRep2, m_arabic, [] {
            return clinic::VisitLines{u"سارة"_s, u"1"_s, u"14/03/2026"_s};
        })(layout);
        // Mixes an English and an Arabic test name with Latin units, so both writing directions
        // occur within one table.
        const RowSet rows{
            {u"Test"_s, u"Result"_s, u"Nor"_s, u"Unit"_s},
            {{u"Hb"_s, u"13.5"_s, u"12-16"_s, u"g/dl"_s}, {u"سكر الدم"_s, u"95"_s, u"70-110"_s, u"mg/dl"_s}}};
        const QString text = printed(paginate(layout, rows, context()), u"DataRep2"_s);
        verifyContains(
            text, {u"Test"_s, u"Norm"_s, u"12-16"_s, u"mg/dl"_s, u"سكر الدم"_s, u"الاسم : سارة"_s, u"14/03/2026"_s});
    }

    void appointments()
    {
        ReportLayout layout = clinic::DataRepDate();
        clinic::setHeadingText(layout, kHeading);
        clinic::appointmentFillIn(m_arabic, [] {
            return clinic::AppointmentPeriod{u"01/03/2026"_s, u"31/03/2026"_s};
        })(layout);
        RowSet rows{{u"names"_s, u"dat"_s, u"dy"_s, u"tim1"_s, u"bean"_s}, {}};
        // The remainder keeps the dates inside March: i = 27 gives the 28th, i = 28 starts again
        // at the 1st, and i = 40 gives the 13th. The times go up by a quarter of an hour, from
        // 9:15 to 19:00.
        for (int i = 1; i <= 40; ++i)
            rows.rows.append({u"مريض رقم %1"_s.arg(i), QDate(2026, 3, 1).addDays(i % 28), u"السبت"_s,
                              QTime(9, 0).addSecs(900 * i), u"مراجعة"_s});
        const Document document = paginate(layout, rows, context());
        // Forty rows must not fit on one page, or the break between pages would go untested.
        QVERIFY(document.pageCount() >= 2);
        const QString text = printed(document, u"DataRepDate"_s);
        verifyContains(text, {u"جميع المواعيد من تاريخ"_s, u"01/03/2026"_s, u"مريض رقم 40"_s, u"الساعة"_s});
        // pdftotext ends each page with a form feed. The empty part after the last one is skipped,
        // so the number of parts equals the number of pages.
        QCOMPARE(text.split(u'\f', Qt::SkipEmptyParts).size(), document.pageCount());
    }

    // Many medicines and an English heading: further pages, nothing cut.
    void longVisitReport()
    {
        // Fresh settings without the stored Arabic heading layout, to go with the English heading.
        platform::testing::MemorySettings english;
        ReportLayout layout = clinic::DataRepPublic();
        clinic::setHeadingText(layout, u"Dr Ahmad Al-Khatib\nPaediatrics\nDamascus, phone 0933123456"_s);
        clinic::visitFillIn(clinic::ClinicReport::DataRepPublic, english, [] {
            return clinic::VisitLines{u"محمد الأحمد"_s, u"12"_s, u"14/03/2026"_s};
        })(layout);
        QString treatment;
        // All sixty medicines form a single field of a single row, so the page break has to fall
        // inside the text and not between rows.
        for (int i = 1; i <= 60; ++i)
            treatment += u" - Medicine %1 { شراب %1 مل } \n\r"_s.arg(i);
        const Document document = paginate(
            layout, RowSet{{u"shk"_s, u"tsh"_s, u"Ad"_s}, {{u"حمى"_s, u"التهاب أذن"_s, treatment}}}, context());
        QVERIFY(document.pageCount() >= 2);
        const QString text = printed(document, u"DataRepPublic-long"_s);
        verifyContains(text, {u"Dr Ahmad Al-Khatib"_s, u"Medicine 1 "_s, u"Medicine 60"_s, u"شراب"_s, u"حمى"_s});
        QCOMPARE(text.split(u'\f', Qt::SkipEmptyParts).size(), document.pageCount());
    }

    void headingPreview()
    {
        ReportLayout layout = clinic::DataR_M();
        clinic::setHeadingText(layout, kHeading);
        clinic::applyHeadingLayout(layout, clinic::HeadingLayout::arabic());
        // No rows at all: the heading has to be printed even when there is no data below it.
        verifyContains(printed(paginate(layout, RowSet{}, context()), u"DataR_M"_s),
                       {u"أخصائي أمراض الأطفال"_s, u"دمشق - هاتف 0933123456"_s});
    }

    // The visit report end to end: staged, previewed and exported from the preview.
    void visitReportFromThePreview()
    {
        platform::testing::TestServices test;
        // Copies the stored Arabic heading layouts into the services that the preview will work
        // with.
        test.settings.values = m_arabic.values;
        {
            platform::Database db;
            QVERIFY(clinic::openClinicDatabase(db, clinic::databaseLocation(test.services())));
            QVERIFY_EXEC(db, u"INSERT INTO tab_person (id, names) VALUES (1, 'محمد الأحمد')"_s);
            // The key 7 ties the rows together: the findings and both medicines carry it as id_m,
            // and the visit itself points to person 1. The CurrentVisit handed to the preview
            // names the same person and visit.
            QVERIFY_EXEC(db, u"INSERT INTO tab_visit (idkey, id_person, num_visit, \"4\") VALUES (7, 1, 2, ?)"_s,
                         {u"صداع وحرارة منذ 10/5، مع سعال جاف"_s});
            QVERIFY_EXEC(db, u"INSERT INTO tab_visit1 (id_m, \"87\") VALUES (7, 'التهاب بلعوم')"_s);
            for (const auto &[name, form] : {std::pair{u"Paracetamol 500mg"_s, u"حب كل 8 ساعات"_s},
                                             std::pair{u"Augmentin 1g"_s, u"حب مرتين يومياً"_s}})
                QVERIFY_EXEC(db, u"INSERT INTO \"Tab_Medicine_Per\" (id_m, \"N_D\", ch_s) VALUES (7, ?, ?)"_s,
                             {name, form});
            // Here the heading comes from the database, where the other tests set it on the layout
            // directly.
            QVERIFY_EXEC(db, u"INSERT INTO \"tab_Lab\" (lab) VALUES (?)"_s, {kHeading});
        }
        QWidget owner;
        auto *preview = clinic::PreviewVisitReport(
            test.services(),
            [] {
                return clinic::CurrentVisit{u"1"_s, u"محمد الأحمد"_s, u"7"_s, u"2"_s, u"14/03/2026"_s};
            },
            {}, &owner);
        QVERIFY(preview);
        // The file name is queued before the export, which asks for it while it runs.
        test.files.answers << pdfPath(u"DataRepPublic"_s);
        QVERIFY(preview->exportPdf());
        const QString text = pdfText(pdfPath(u"DataRepPublic"_s));
        verifyContains(text,
                       {u"عيادة الدكتور أحمد الخطيب"_s, u"اسم المريض"_s, u"محمد الأحمد"_s, u"صداع وحرارة منذ"_s,
                        u"10/5"_s, u"مع سعال جاف"_s, u"التهاب بلعوم"_s, u"Paracetamol 500mg"_s, u"حب كل 8 ساعات"_s,
                        u"Augmentin 1g"_s, u"المعـــالجــــة"_s});
        // One visit with two medicines fits on a single page, so a second one would mean an
        // overflow in the layout.
        QCOMPARE(text.split(u'\f', Qt::SkipEmptyParts).size(), 1);
    }
};

QTEST_MAIN(TestClinicReportPdf)
#include "tst_clinicreportpdf.moc"
