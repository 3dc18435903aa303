/*
 * Builds the layouts of the clinic's printed reports in code, and fills in the parts known only
 * when a report is shown. A layout function places labels, fields and rules with fixed captions
 * and returns the layout by value. Later setHeadingText and the fill-ins replace captions by label
 * name, so the names given while building must match those used when filling. The heading's
 * alignment and reading order are stored in the settings for each report separately and applied to
 * its heading label by the fill-in. Positions are computed from the printable width, with the last
 * column taking what rounding leaves over.
 */
#include "clinic/reports/reportlayouts.h"

#include "platform/forms/services.h"

#include <QStringList>

using namespace Qt::StringLiterals;
using platform::report::ReadingOrder;
using platform::report::reportFont;
using platform::report::ReportItem;
using platform::report::ReportLayout;
using platform::report::Section;

namespace clinic {

namespace {

// The designed faces ("MS Sans Serif", "Arial") have no Arabic letters that
// survive a PDF; every report prints in the engine's font at the designed
// size and weight.
QFont sansSerif(double points, bool bold = false)
{
    return reportFont(points, bold);
}
QFont arial(double points, bool bold = false)
{
    return reportFont(points, bold);
}

// All positions and sizes use this unit, at 1440 to the inch: a line of 400 is a little over a
// quarter of an inch, and a rule of 15 about a hundredth.
constexpr int headingHeight = 2880; // about two inches
constexpr int lineHeight = 400;
constexpr int ruleWidth = 15;

// The heading label spans the full width and starts empty; its text and direction are set later
// through kHeadingLabel. The section becomes 2940 high, and whatever a report adds to the header
// starts at that height.
void addHeading(ReportLayout &layout)
{
    layout.reportHeader.height = headingHeight + 60;
    layout.reportHeader.addLabel(kHeadingLabel, QString(), QRect(0, 0, layout.printableWidth(), headingHeight))
        .withFont(sansSerif(13.5));
}

// The line "name, visit, date" under the heading, read from right to left.
void addVisitLine(ReportLayout &layout, const QFont &font)
{
    // Call this after addHeading, which sets the header's height to 2940 and would cut this line
    // off if it ran second. The line starts at 2940, and with its rule the header grows to 2940 +
    // 400 + 60 + 15 + 60 = 3475.
    const int width = layout.printableWidth();
    const int column = width / 3;
    const int top = headingHeight + 60;
    Section &rh = layout.reportHeader;
    rh.addLabel(u"LblName"_s, u"الاسم"_s, QRect(width - column, top, column, lineHeight)).withFont(font).arabic();
    rh.addLabel(u"LblNum"_s, u"الزيارة"_s, QRect(width - 2 * column, top, column, lineHeight)).withFont(font).arabic();
    // The date takes what the integer division leaves: at a width of 10000 the name and the visit
    // get 3333 each and the date 3334, so no strip at the left edge stays unused.
    rh.addLabel(u"LblDate"_s, u"التاريخ"_s, QRect(0, top, width - 2 * column, lineHeight)).withFont(font).arabic();
    rh.addRule(QRect(0, top + lineHeight + 60, width, ruleWidth));
    rh.height = top + lineHeight + 60 + ruleWidth + 60;
}

// Columns from the right edge: each entry is a width, the last takes the rest.
QList<QRect> columnsFromRight(int width, const QList<int> &widths, int top, int height)
{
    QList<QRect> out;
    int right = width;
    for (qsizetype i = 0; i < widths.size(); ++i) {
        // The last entry's own value is ignored, so callers pass 0. At a width of 9000, the list
        // 2600, 1500, 1200, 1200, 0 gives left edges 6400, 4900, 3700, 2500 and 0, the last column
        // being 2500 wide. The widths before the last must add up to less than the full width, or
        // the last column has no room.
        const int w = i + 1 == widths.size() ? right : widths.at(i);
        out.append(QRect(right - w, top, w, height));
        right -= w;
    }
    return out;
}

void addFooterDateAndPages(ReportLayout &layout, const QString &dateCaption, const QFont &dateFont,
                           const QFont &pagesFont)
{
    const int width = layout.printableWidth();
    layout.pageFooter.height = lineHeight + 60;
    layout.pageFooter.addLabel(u"LblPrinted"_s, dateCaption, QRect(0, 60, width / 2, lineHeight)).withFont(dateFont);
    // Subtracting the left half, rather than halving again, gives an odd unit to the page label
    // and lets it end exactly at the right edge.
    layout.pageFooter.addLabel(u"LblPages"_s, u"%P"_s, QRect(width / 2, 60, width - width / 2, lineHeight))
        .withFont(pagesFont)
        .withAlignment(Qt::AlignRight);
}

} // namespace

ReportLayout DataReport1()
{
    ReportLayout layout(u"DataReport1"_s);
    const int width = layout.printableWidth();
    addHeading(layout);
    addVisitLine(layout, arial(11.25, true));
    layout.detail.name = u"Command1_Detail"_s;

    const QFont body = sansSerif(9.75);
    const int captionWidth = 2600;
    const int gap = 100;
    // A row takes 560. The rule under its caption lies 420 to 435 below the row's top, which
    // leaves 125 free before the next row.
    const int step = lineHeight + 160;
    Section &d = layout.detail;
    int top = 60;
    // Draws a caption with a rule under the caption alone, not under the field beside it. The
    // label has no name because no fill-in changes it later. The section is captured by reference,
    // so the items go straight into the layout.
    auto captionAt = [&](const QString &caption, const QRect &rect) {
        d.addLabel(QString(), caption, rect).withFont(body).arabic();
        d.addRule(QRect(rect.left(), rect.top() + lineHeight + 20, rect.width(), ruleWidth));
    };
    const QList<std::pair<QString, QString>> rows{
        {u"التشخيص البدائي :"_s, u"التشخيص_البدائي"_s},
        {u"التشخيص النهائي : "_s, u"التشخيص_النهائي"_s},
        {u"نوع العمل الجراحي :"_s, u"نوع_العمل_الجراحي"_s},
        {u"وصـف العـمليــة :"_s, u"وصف_العملية"_s},
        {u"اخـتـــلاطــات : "_s, u"اختلاطات"_s},
    };
    for (const auto &[caption, column] : rows) {
        captionAt(caption, QRect(width - captionWidth, top, captionWidth, lineHeight));
        // The same string serves as the item's name and as its column, so renaming one in the list
        // above changes both. The field ends 100 short of the caption on its right.
        d.addField(column, column, QRect(0, top, width - captionWidth - gap, lineHeight)).withFont(body).arabic();
        top += step;
    }
    // The hospital and the outcome share a line.
    const int half = width / 2;
    captionAt(u"اســم المشــــفى : "_s, QRect(width - captionWidth, top, captionWidth, lineHeight));
    // At a width of 10000 this field runs from 5000 to 7300 and its caption from 7400. The
    // outcome's caption then runs from 3000 to 4900 and its field from 0 to 2900. Both pairs use
    // the same top, which is why it moves on only after the second.
    d.addField(u"اسم_المشفى"_s, u"اسم_المشفى"_s, QRect(half, top, width - captionWidth - gap - half, lineHeight))
        .withFont(body)
        .arabic();
    const int resultCaption = 1900;
    captionAt(u"نتيجة العمليـة : "_s, QRect(half - gap - resultCaption, top, resultCaption, lineHeight));
    d.addField(u"نتيجة_العملية"_s, u"نتيجة_العملية"_s, QRect(0, top, half - 2 * gap - resultCaption, lineHeight))
        .withFont(body)
        .arabic();
    top += step;
    captionAt(u"ملاحظات الطبيب"_s, QRect(width - captionWidth, top, captionWidth, lineHeight));
    d.addField(u"ملاحظات_الطبيب"_s, u"ملاحظات_الطبيب"_s, QRect(0, top, width - captionWidth - gap, lineHeight))
        .withFont(body)
        .arabic();
    top += step;
    d.addRule(QRect(0, top, width, ruleWidth));
    // Must follow the last row, since the height comes from the running position: seven rows of
    // 560 from 60 end at 3980, and the closing rule brings the section to 4055.
    d.height = top + ruleWidth + 60;
    return layout;
}

ReportLayout DataR_M()
{
    ReportLayout layout(u"تقرير للمعاينة و التجريب"_s);
    // The heading is the only item. headingKeys has no entry for this report, so its direction has
    // to be set on the layout by applyHeadingLayout and not through the settings.
    addHeading(layout);
    return layout;
}

ReportLayout DataRep2()
{
    ReportLayout layout(u"تقرير التحاليل الطبية"_s);
    const int width = layout.printableWidth();
    const QFont heads = arial(11.25, true);
    addHeading(layout);
    addVisitLine(layout, heads);

    // Test names and units are Latin: the table reads left to right.
    const int column = width / 4;
    const QStringList headings{u"Test"_s, u"Result"_s, u"Norm"_s, u"Unit"_s};
    // Goes index by index with the headings above, so both lists must keep the same order and
    // length. The third pair differs on purpose of display: Norm is printed, while the field is
    // called Nor.
    const QStringList fields{u"Test"_s, u"Result"_s, u"Nor"_s, u"Unit"_s};
    layout.pageHeader.height = lineHeight + 60 + ruleWidth + 60;
    layout.detail.height = lineHeight + 60 + ruleWidth + 40;
    for (int i = 0; i < 4; ++i) {
        // The fourth column takes the remainder: a width of 10001 gives 2500 three times and then
        // 2501. Fields are 60 narrower than their headings, which keeps a long value clear of the
        // next column.
        const int w = i == 3 ? width - 3 * column : column;
        layout.pageHeader.addLabel(u"Head"_s + headings.at(i), headings.at(i), QRect(i * column, 0, w, lineHeight))
            .withFont(heads);
        layout.detail.addField(fields.at(i), fields.at(i), QRect(i * column, 0, w - 60, lineHeight))
            .withFont(arial(9, true));
    }
    layout.pageHeader.addRule(QRect(0, lineHeight + 60, width, ruleWidth));
    layout.detail.addRule(QRect(0, lineHeight + 60, width, ruleWidth));

    addFooterDateAndPages(layout, u"%d"_s, arial(9.75), arial(9.75));
    return layout;
}

ReportLayout DataRepDate()
{
    ReportLayout layout(u"DataReport2"_s);
    const int width = layout.printableWidth();
    const QFont body = sansSerif(9.75);
    addHeading(layout);
    const int top = headingHeight + 60;
    // The caption here is a placeholder that fillAppointmentPeriod replaces with the period. The
    // label takes the right half of the header, where Arabic reading begins.
    layout.reportHeader.addLabel(u"LblBet"_s, u"البيان"_s, QRect(width / 2, top, width - width / 2, lineHeight))
        .withFont(body)
        .arabic();
    layout.reportHeader.addRule(QRect(0, top + lineHeight + 60, width, ruleWidth));
    layout.reportHeader.height = top + lineHeight + 60 + ruleWidth + 60;

    const QList<int> widths{2600, 1500, 1200, 1200, 0};
    const QStringList headings{u"الاسم"_s, u"التاريخ"_s, u"اليوم"_s, u"الساعة"_s, u"البيان"_s};
    const QStringList fields{u"Names"_s, u"dat"_s, u"Dy"_s, u"tim1"_s, u"bean"_s};
    const QList<QRect> heads = columnsFromRight(width, widths, 0, lineHeight);
    for (int i = 0; i < 5; ++i) {
        layout.pageHeader.addLabel(QString(), headings.at(i), heads.at(i)).withFont(sansSerif(9.75, true)).arabic();
        // Headings and fields share the same rectangles, so they stay aligned when a width
        // changes. Moving only the left edge in by 60 keeps the right edge, where the Arabic text
        // starts, in line with the heading and leaves a gap to the next column.
        layout.detail.addField(fields.at(i), fields.at(i), heads.at(i).adjusted(60, 0, 0, 0)).withFont(body).arabic();
    }
    layout.pageHeader.addRule(QRect(0, lineHeight + 60, width, ruleWidth));
    layout.pageHeader.height = lineHeight + 60 + ruleWidth + 60;
    layout.detail.addRule(QRect(0, lineHeight + 60, width, ruleWidth));
    layout.detail.height = lineHeight + 60 + ruleWidth + 40;

    addFooterDateAndPages(layout, u"%d   %T"_s, arial(9, true), arial(9, true));
    return layout;
}

ReportLayout DataRepPublic()
{
    ReportLayout layout(u"تقرير للطباعة"_s);
    const int width = layout.printableWidth();
    const QFont body = sansSerif(9.75);
    addHeading(layout);

    const QStringList headings{u"اسم المريض"_s, u"رقم الزيارة"_s, u"تاريخ الزيارة"_s};
    const int column = width / 3;
    const QList<QRect> columns = columnsFromRight(width, {column, column, 0}, 0, lineHeight);
    for (int i = 0; i < 3; ++i)
        layout.pageHeader.addLabel(QString(), headings.at(i), columns.at(i)).withFont(sansSerif(9.75, true)).arabic();
    layout.pageHeader.addRule(QRect(0, lineHeight + 60, width, ruleWidth));
    layout.pageHeader.height = lineHeight + 60 + ruleWidth + 60;

    Section &d = layout.detail;
    // Names the labels L1, L2 and L3 from right to left for name, visit number and date;
    // fillVisitReport relies on these names and this order. The headings serve as captions until
    // then. The shift of 60 moves the labels down within the detail section.
    for (int i = 0; i < 3; ++i)
        d.addLabel(u"L%1"_s.arg(i + 1), headings.at(i), columns.at(i).translated(0, 60)).withFont(body).arabic();
    int top = 60 + lineHeight + 100;
    d.addRule(QRect(0, top, width, ruleWidth));
    top += ruleWidth + 100;

    // Tall boxes: the complaint, the final diagnosis and one line per medicine.
    const int captionWidth = 2000;
    const QList<std::tuple<QString, QString, int>> blocks{
        {u"الشـــكايـــة "_s, u"shk"_s, 2400},
        {u"التشخيص النهائي "_s, u"Tsh"_s, 2000},
        {u"المعـــالجــــة"_s, u"Ad"_s, 3600},
    };
    for (const auto &[caption, field, height] : blocks) {
        d.addLabel(QString(), caption, QRect(width - captionWidth, top, captionWidth, lineHeight))
            .withFont(sansSerif(9.75, true))
            .arabic();
        // The box height comes from the list, not from the text. Starting at 675, the complaint's
        // box ends at 3075 with its rule at 3135, and the next block starts at 3250. After the
        // third block the section is 9200 high, more than six inches, so a taller box also needs
        // room on the page.
        d.addField(field, field, QRect(0, top, width - captionWidth - 100, height)).withFont(body).arabic();
        top += height + 60;
        d.addRule(QRect(0, top, width, ruleWidth));
        top += ruleWidth + 100;
    }
    d.height = top;

    const int pages = 1500;
    layout.pageFooter.height = lineHeight + 60;
    layout.pageFooter.addLabel(u"LblPrinted"_s, u"%d   %T"_s, QRect(0, 60, width - pages, lineHeight))
        .withFont(arial(9.75));
    layout.pageFooter.addLabel(u"LblPages"_s, u"%P"_s, QRect(width - pages, 60, pages, lineHeight))
        .withFont(arial(8.25, true))
        .withAlignment(Qt::AlignRight);
    return layout;
}

// The surgical report and the heading report share one table; the others have one each. The final
// return is reached only by a value outside the enumeration.
QString reportTable(ClinicReport report)
{
    switch (report) {
    case ClinicReport::DataReport1:
    case ClinicReport::DataR_M: return u"Tab_Report"_s;
    case ClinicReport::DataRep2: return u"tab_P_T"_s;
    case ClinicReport::DataRepDate: return u"tab_date"_s;
    case ClinicReport::DataRepPublic: return u"Tab_Print_Per"_s;
    }
    return {};
}

// Gives each report its own pair of keys, so storing one heading leaves the others alone. These
// are settings keys: L3 here has nothing to do with the label L3 in the visit report.
std::optional<HeadingKeys> headingKeys(ClinicReport report)
{
    switch (report) {
    case ClinicReport::DataReport1: return HeadingKeys{u"L3"_s, u"L4"_s};
    case ClinicReport::DataRep2: return HeadingKeys{u"L5"_s, u"L6"_s};
    case ClinicReport::DataRepPublic: return HeadingKeys{u"L7"_s, u"L8"_s};
    case ClinicReport::DataRepDate: return HeadingKeys{u"L9"_s, u"L10"_s};
    case ClinicReport::DataR_M: break;
    }
    return std::nullopt;
}

HeadingLayout storedHeadingLayout(const platform::SettingsStore &settings, ClinicReport report)
{
    const auto keys = headingKeys(report);
    if (!keys)
        return {};
    HeadingLayout out;
    // Only 1, after trimming, means right; a missing or different value such as 2 falls back to
    // left. The reading order accepts True in any letter case. The two are read separately, so a
    // right-aligned heading that reads left to right is possible.
    out.alignment
        = settings.value(u"L"_s, keys->alignment, u"0"_s).trimmed() == u"1"_s ? Qt::AlignRight : Qt::AlignLeft;
    out.readingOrder
        = settings.value(u"L"_s, keys->readingOrder, u"False"_s).trimmed().compare(u"True"_s, Qt::CaseInsensitive) == 0
        ? ReadingOrder::RightToLeft
        : ReadingOrder::LeftToRight;
    return out;
}

void storeHeadingLayout(platform::SettingsStore &settings, ClinicReport report, const HeadingLayout &layout)
{
    const auto keys = headingKeys(report);
    if (!keys)
        return;
    // Tests the right-alignment bit and not the whole value, so right combined with a vertical
    // alignment is still stored as 1. Anything else, centred included, is stored as 0 and comes
    // back as left.
    settings.setValue(u"L"_s, keys->alignment, (layout.alignment & Qt::AlignRight) ? u"1"_s : u"0"_s);
    settings.setValue(u"L"_s, keys->readingOrder,
                      layout.readingOrder == ReadingOrder::RightToLeft ? u"True"_s : u"False"_s);
}

// Touches the heading label alone; the Arabic captions and fields keep the direction they were
// built with.
void applyHeadingLayout(ReportLayout &layout, const HeadingLayout &heading)
{
    layout.setAlignment(kHeadingLabel, heading.alignment);
    layout.setReadingOrder(kHeadingLabel, heading.readingOrder);
}

void setHeadingText(ReportLayout &layout, const std::optional<QString> &text)
{
    // An optional holding an empty string still replaces the caption; only an empty optional
    // leaves it.
    if (text)
        layout.setCaption(kHeadingLabel, *text);
}

// Replaces the whole caption, designed word included, so it can run again on the same layout
// without repeating the prefix. The layout needs the labels that addVisitLine creates.
void fillVisitHeader(ReportLayout &layout, const VisitLines &visit)
{
    layout.setCaption(u"LblName"_s, u"الاسم : "_s + visit.patientName);
    layout.setCaption(u"LblNum"_s, u"رقم الزيارة : "_s + visit.visitNumber);
    layout.setCaption(u"LblDate"_s, u"التاريخ : "_s + visit.visitDate);
}

void fillVisitReport(ReportLayout &layout, const VisitLines &visit)
{
    layout.setCaption(u"L1"_s, visit.patientName);
    layout.setCaption(u"L2"_s, visit.visitNumber);
    layout.setCaption(u"L3"_s, visit.visitDate);
}

void fillAppointmentPeriod(ReportLayout &layout, const AppointmentPeriod &period)
{
    layout.setCaption(u"LblBet"_s, u"جميع المواعيد من تاريخ  "_s + period.from + u" الى تاريخ   "_s + period.to);
}

std::function<void(ReportLayout &)> visitFillIn(ClinicReport report, const platform::SettingsStore &settings,
                                                VisitLinesSource visit)
{
    return [report, &settings, visit = std::move(visit)](ReportLayout &layout) {
        // Asks for the visit inside the returned function, so each run picks up the values of that
        // moment. Calling an empty std::function would throw, so a missing source yields blank
        // lines instead.
        const VisitLines lines = visit ? visit() : VisitLines{};
        // The report decides which label names exist: L1 to L3 in DataRepPublic, the names from
        // addVisitLine in DataReport1 and DataRep2. The other two reports have neither set and do
        // not belong here.
        if (report == ClinicReport::DataRepPublic)
            fillVisitReport(layout, lines);
        else
            fillVisitHeader(layout, lines);
        applyHeadingLayout(layout, storedHeadingLayout(settings, report));
    };
}

std::function<void(ReportLayout &)> appointmentFillIn(const platform::SettingsStore &settings,
                                                      AppointmentPeriodSource period)
{
    // Takes no report argument because the period label exists in DataRepDate alone, and its
    // heading keys are therefore fixed here too.
    return [&settings, period = std::move(period)](ReportLayout &layout) {
        fillAppointmentPeriod(layout, period ? period() : AppointmentPeriod{});
        applyHeadingLayout(layout, storedHeadingLayout(settings, ClinicReport::DataRepDate));
    };
}

} // namespace clinic
