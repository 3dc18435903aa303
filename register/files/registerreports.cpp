/*
 * Builds the two printed reports of the register and shows them in a modal preview. Each has a
 * function that lays out named, partly empty labels and a second step that fills them by name:
 * DataPrint() with fillDataPrint(), and ReportAllPrice() inside prepareAllReport().
 * PrintPatientFile() and ShowAllReport() drive these steps, fetch the data first and report
 * failures in a message box. The label names are the link between layout and filling, so a name
 * changed in one place must change in the other.
 */
#include "register/files/registerreports.h"

#include "platform/db/database.h"
#include "platform/db/dberrortext.h"
#include "platform/forms/services.h"
#include "platform/report/reportpreview.h"
#include "register/files/filesearch.h"
#include "register/files/patientfiles.h"
#include "register/shell/session.h"

using namespace Qt::StringLiterals;
using platform::Message;
using platform::report::PrintContext;
using platform::report::rectCm;
using platform::report::reportFont;
using platform::report::ReportLayout;
using platform::report::twipsFromCm;

namespace ruvelle {

namespace {

// The register prints in one bold face; the designed Simplified Arabic is
// not on every system, the engine's font shapes Arabic everywhere.
QFont printFont(double points = 12)
{
    return reportFont(points, true);
}

// The positions are measured from the paper's printable left edge, and the
// columns reach 19 cm: one centimetre left and right.
void setMargins(ReportLayout &layout)
{
    layout.margins.setLeft(twipsFromCm(1));
    layout.margins.setRight(twipsFromCm(1));
}

// One line of the single-file report: a caption label on the right, and a value label that takes
// its text from the given position in the file's list.
struct PrintRow {
    QString captionName;
    QString caption;
    QString valueName;
    int fileIndex; // in patientfiles::fileColumns()
};

const QList<PrintRow> &printRows()
{
    // The order here is the printed order from top to bottom and differs from the column order,
    // hence the explicit index: the first line shows position 2, NameAgent, and the second
    // position 0, NumberPart. L1 to L4 have no caption of their own because fillDataPrint() writes
    // the session's captions into them. Position 7, About, is not printed.
    static const QList<PrintRow> rows{
        {u"Label12"_s, u" اســم المريـض"_s, u"LabNameAgent"_s, 2},
        {u"l12"_s, u" رقـــم الملف الطبي  "_s, u"LabNumberPart"_s, 0},
        {u"Label3"_s, u" تاريــخ فتح الملف"_s, u"LabNamePart"_s, 1},
        {u"Label2"_s, u" رقــم التـليفــون"_s, u"LabPriceMarket"_s, 5},
        {u"Label14"_s, u" الجــنســـــيه"_s, u"LabNumberBlock"_s, 4},
        {u"Label13"_s, u" رقــم تليفـون اخر"_s, u"LabTel"_s, 6},
        {u"Label5"_s, u" رقــم الـهـويـه"_s, u"LabPriceAllPart"_s, 3},
        {u"L1"_s, {}, u"Lab1"_s, 8},
        {u"L2"_s, {}, u"Lab2"_s, 9},
        {u"L3"_s, {}, u"Lab3"_s, 10},
        {u"L4"_s, {}, u"Lab4"_s, 11},
    };
    return rows;
}

void say(Session &session, const QString &text, const QString &title, Message::Icon icon, QWidget *parent)
{
    Message m;
    m.text = text;
    m.title = title;
    m.icon = icon;
    session.services.messages.show(m, parent);
}

// Blocks until the preview is closed.
int runModal(platform::report::ReportPreview &preview, const QString &name)
{
    preview.setObjectName(name);
    preview.setModal(true);
    return preview.exec();
}

} // namespace

ReportLayout DataPrint()
{
    ReportLayout layout(u"طباعة بيانات المريض 1"_s);
    setMargins(layout);
    auto &rh = layout.reportHeader;
    rh.height = twipsFromCm(16);
    // Line i starts at 5 + i cm, so the eleven lines run from 5 to 15 cm and the last ends at
    // 15.9, just inside the 16 cm header. Another line needs a taller header. Captions span 14 to
    // 19 cm and values 6 to 14, so the two meet without overlapping.
    for (int i = 0; i < printRows().size(); ++i) {
        const PrintRow &r = printRows().at(i);
        const double top = 5 + i;
        rh.addLabel(r.captionName, r.caption, rectCm(14, top, 5, 0.9)).withFont(printFont()).arabic();
        // The value keeps Latin text and numbers in their own order inside the right to left line.
        rh.addLabel(r.valueName, QString(), rectCm(6, top, 8, 0.9))
            .withFont(printFont())
            .arabic()
            .withReadingOrder(platform::report::ReadingOrder::RightToLeftKeepingLatin);
    }
    return layout;
}

void fillDataPrint(ReportLayout &layout, const QStringList &file, const QStringList &captions)
{
    for (const PrintRow &r : printRows())
        layout.setCaption(r.valueName, file.value(r.fileIndex));
    // With i = 0 the label is L1 and takes the first caption. A caption list that is too short
    // gives an empty text, and the label then shows only the colon.
    for (int i = 0; i < 4; ++i)
        layout.setCaption(u"L%1"_s.arg(i + 1), captions.value(i) + u":"_s);
}

ReportLayout ReportAllPrice()
{
    ReportLayout layout(u"معاينة اسماء المرضى جميعا"_s);
    setMargins(layout);
    const QFont font = printFont();
    layout.reportHeader.height = twipsFromCm(1.2);
    layout.reportHeader.addLabel(u"Label3"_s, QString(), rectCm(0, 0.1, 19, 0.9)).withFont(printFont(14)).arabic();

    struct Column {
        QString heading, field;
        double left, right;
    };
    // Listed from right to left as the page is read, with edges in centimetres from the left. The
    // edges adjoin, and together they fill the 19 cm: 2 + 7 + 3 + 2 + 2 + 3. Widening one column
    // means moving its neighbour's edge as well. The field is also the name of the column in the
    // query of prepareAllReport(), so the two must match.
    const QList<Column> columns{{u"مسلســل"_s, u"No"_s, 17, 19},
                                {u"اســـم  المريض"_s, u"NameAgent"_s, 10, 17},
                                {u"تاريخ فتح الملف"_s, u"NamePart"_s, 7, 10},
                                {u"رقم الملف الطبي"_s, u"NumberPart"_s, 5, 7},
                                {u"الجنسيه"_s, u"NumberBlock"_s, 3, 5},
                                {u"رقم الهويه"_s, u"PriceAllPart"_s, 0, 3}};
    layout.pageHeader.height = twipsFromCm(1);
    layout.detail.height = twipsFromCm(0.7);
    for (const Column &c : columns) {
        // Small enough that the narrow columns keep their heading on one line.
        layout.pageHeader.addLabel(u"H_"_s + c.field, c.heading, rectCm(c.left, 0.1, c.right - c.left, 0.7))
            .withFont(printFont(9))
            .withAlignment(Qt::AlignHCenter)
            .withReadingOrder(platform::report::ReadingOrder::RightToLeft);
        // Heading and field use the same left edge and width, so they stay aligned. The field ends
        // at 0.65 cm, inside the 0.7 cm row.
        layout.detail.addField(c.field, c.field, rectCm(c.left, 0.05, c.right - c.left, 0.6))
            .withFont(printFont(11))
            .withAlignment(Qt::AlignHCenter)
            .withReadingOrder(platform::report::ReadingOrder::RightToLeftKeepingLatin);
    }
    // The headings end at 0.8 cm, so the line at 0.9 runs just below them and within the 1 cm
    // header.
    layout.pageHeader.addRule(rectCm(0, 0.9, 19, 0.03));

    auto &rf = layout.reportFooter;
    rf.height = twipsFromCm(2.6);
    rf.addRule(rectCm(0, 0.1, 19, 0.03));
    // The five labels of this line share the 19 cm without a gap, from right to left: 11 to 19, 5
    // to 11, 4 to 5, 2.5 to 4 and 0 to 2.5. LabCount is empty until prepareAllReport() writes the
    // number of rows.
    rf.addLabel(u"Label7"_s, u"اجمالي عدد المرضى المسجلين حتى تاريخ"_s, rectCm(11, 0.3, 8, 0.8))
        .withFont(font)
        .arabic();
    rf.addLabel(u"LabDate"_s, u"%D"_s, rectCm(5, 0.3, 6, 0.8)).withFont(font).withAlignment(Qt::AlignHCenter);
    rf.addLabel(u"Label9"_s, u"هــو"_s, rectCm(4, 0.3, 1, 0.8)).withFont(font).withAlignment(Qt::AlignHCenter);
    rf.addLabel(u"LabCount"_s, QString(), rectCm(2.5, 0.3, 1.5, 0.8)).withFont(font).withAlignment(Qt::AlignHCenter);
    rf.addLabel(u"Label11"_s, QString(), rectCm(0, 0.3, 2.5, 0.8)).withFont(font).arabic();
    rf.addLabel(u"Label10"_s, u"إجمالى عدد المرضى المسجلين"_s, rectCm(11, 1.5, 8, 0.8)).withFont(font).arabic();
    return layout;
}

QString allReportTitle(const PrintContext &context)
{
    // A date of 5 March 2024 prints as 2024/03/05. Date and time both come from the context, not
    // from a fresh look at the clock.
    return u"إجمالى عدد المرضى المسجلين حتى تاريخ "_s + context.now.date().toString(u"yyyy/MM/dd"_s) + u"م"_s
        + u" الساعه"_s + context.time();
}

std::optional<AllReport> prepareAllReport(platform::Database &db, const PrintContext &context, platform::DbError *error)
{
    // Must come before the query, which reads the rewritten No column; otherwise the list would
    // print the old serial numbers.
    if (!filesearch::renumberByName(db, error))
        return std::nullopt;
    platform::DbError e;
    // Files with the same name are ordered by ID, so their sequence does not change from one
    // printing to the next.
    const platform::RowSet rows = db.query(u"SELECT \"No\", \"NameAgent\", \"NamePart\", \"NumberPart\", "
                                           "\"NumberBlock\", \"PriceAllPart\" FROM \"TableDataParet\" "
                                           "ORDER BY \"NameAgent\", \"ID\""_s,
                                           {}, &e);
    if (e) {
        if (error)
            *error = e;
        return std::nullopt;
    }
    // Starts with the layout, the column names and no rows; the loop below then carries the rows
    // over one at a time from the database's row set to the report's.
    AllReport out{ReportAllPrice(), {rows.columns(), {}}};
    for (int i = 0; i < rows.count(); ++i)
        out.rows.rows << rows.row(i);
    out.layout.setCaption(u"Label3"_s, allReportTitle(context));
    out.layout.setCaption(u"Label11"_s, QString());
    // The count is taken from the rows just read, so the total in the footer agrees with the list
    // above it.
    out.layout.setCaption(u"LabCount"_s, QString::number(rows.count()));
    return out;
}

PrintContext registerPrintContext(const Session &session)
{
    // QLocale() is the application's default locale.
    return PrintContext{session.services.clock.now(), QLocale(), {}, {}};
}

bool PrintPatientFile(Session &session, qint64 id, QWidget *parent)
{
    platform::DbError e;
    const auto file = patientfiles::readFile(session.db, id, &e);
    if (!file) {
        // An error that is set means the read failed; one that is not set means the query ran and
        // found no such file. Each gets its own message.
        if (e)
            say(session, u"تعذر قراءة بيانات هذا المريض\n"_s + platform::dbErrorText(e), u"طباعة بيانات المريض"_s,
                Message::Icon::Stop, parent);
        else
            say(session, u"لم يعد ملف هذا المريض موجوداً فى سجل المرضى، فلا يمكن طباعته"_s, u"طباعة بيانات المريض"_s,
                Message::Icon::Exclamation, parent);
        return false;
    }
    ReportLayout layout = DataPrint();
    fillDataPrint(layout, *file, session.captions);
    // Everything lies in the report header: one empty row set prints it once.
    platform::report::FeedFactory none
        = [] { return std::unique_ptr<platform::report::RowFeed>(new platform::report::MemoryFeed({})); };
    platform::report::ReportPreview preview(layout, none, registerPrintContext(session), session.services.files,
                                            session.services.messages, parent);
    // The result of the dialog is ignored: true means that the preview was shown, not that
    // anything was printed.
    runModal(preview, u"DataPrint"_s);
    return true;
}

bool ShowAllReport(Session &session, QWidget *parent)
{
    const QString title = u"إجمالى المرضى المسجلين"_s;
    // Made once and used for both the title and the preview, so the two work from the same moment.
    const PrintContext context = registerPrintContext(session);
    platform::DbError e;
    const auto report = prepareAllReport(session.db, context, &e);
    if (!report) {
        say(session, u"تعذر إعداد قائمة المرضى، ولم يتغير شيء فى سجل المرضى\n"_s + platform::dbErrorText(e), title,
            Message::Icon::Stop, parent);
        return false;
    }
    // An empty register is not an error, so it gets an information message, but the caller still
    // sees false because nothing was shown.
    if (report->rows.rows.isEmpty()) {
        say(session, u"لا يوجد مرضى مسجلين حتى الأن"_s, title, Message::Icon::Information, parent);
        return false;
    }
    const platform::report::RowSet rows = report->rows;
    // The factory holds its own copy of the rows, and each call makes a new feed over them, so the
    // list can be run through again from the first row.
    platform::report::FeedFactory feed
        = [rows] { return std::unique_ptr<platform::report::RowFeed>(new platform::report::MemoryFeed(rows)); };
    platform::report::ReportPreview preview(report->layout, feed, context, session.services.files,
                                            session.services.messages, parent);
    runModal(preview, u"ReportAllPrice"_s);
    return true;
}

} // namespace ruvelle
