/*
 * Builds the pieces of a small right-to-left report: appointments() gives the layout,
 * appointmentRows() the data, and fixedContext() a set time and locale. dump() turns a finished
 * Document into plain text that can be compared. The layout's fields and the row set's columns
 * share the names Names, dat and bean, so a rename has to be made in both.
 */
#pragma once

// A small appointment-book layout and helpers shared by the report tests.

#include "platform/report/paginator.h"
#include "platform/report/reportlayout.h"
#include "platform/report/rowfeed.h"

#include <QFile>
#include <QLocale>
#include <QStringList>
#include <QTimeZone>

namespace reportcases {

using namespace Qt::StringLiterals;
using namespace platform::report;

// Band heights are chosen so that pages hold few rows: page one four, later pages six.
inline constexpr int headerHeight = 3400;
inline constexpr int pageHeaderHeight = 500;
// A row is this high, so the 3400 taken by the report header costs page one two rows. Changing any
// of these heights can move the page breaks.
inline constexpr int detailHeight = 2000;
inline constexpr int footerHeight = 450;

inline ReportLayout appointments()
{
    ReportLayout layout(u"المواعيد"_s);
    const int width = layout.printableWidth();

    layout.reportHeader.height = headerHeight;
    layout.reportHeader.addLabel(u"Lab1"_s, QString(), QRect(0, 0, width, 2880)).withFont(reportFont(13.5)).arabic();
    layout.reportHeader.addLabel(u"LblBet"_s, u"البيان"_s, QRect(width / 2, 2900, width / 2, 450)).arabic();
    layout.reportHeader.addRule(QRect(0, 3370, width, 15));

    layout.pageHeader.height = pageHeaderHeight;
    const QStringList headings{u"الاسم"_s, u"التاريخ"_s, u"البيان"_s};
    // Columns are placed from the right edge: index 0 starts at width - column and index 2 near
    // the left. Integer division may leave a unit or two unused at the left.
    const int column = width / 3;
    for (int i = 0; i < headings.size(); ++i)
        layout.pageHeader.addLabel(u"Head%1"_s.arg(i), headings.at(i), QRect(width - (i + 1) * column, 0, column, 450))
            .withFont(reportFont(9.75, true))
            .arabic();

    layout.detail.height = detailHeight;
    // Same order and rectangles as the headings above, so each value stands under its title.
    const QStringList fields{u"Names"_s, u"dat"_s, u"bean"_s};
    for (int i = 0; i < fields.size(); ++i)
        layout.detail.addField(fields.at(i), fields.at(i), QRect(width - (i + 1) * column, 0, column, 450)).arabic();
    layout.detail.addRule(QRect(0, 1900, width, 15));

    layout.pageFooter.height = footerHeight;
    layout.pageFooter.addLabel(u"Date"_s, u"%d %T"_s, QRect(0, 0, width / 2, 400)).withFont(reportFont(9, true));
    layout.pageFooter.addLabel(u"Pages"_s, u"%P"_s, QRect(width / 2, 0, width / 2, 400))
        .withFont(reportFont(9, true))
        .withAlignment(Qt::AlignRight);

    layout.reportFooter.height = 500;
    layout.reportFooter.addLabel(u"End"_s, u"نهاية التقرير"_s, QRect(0, 0, width, 450)).arabic();
    return layout;
}

// Rows are numbered from 1, which keeps them distinct in a dump. Dates are text padded to two
// digits: row 3 gets "2024/03/03". A count of 0 gives the columns without rows.
inline RowSet appointmentRows(int count)
{
    RowSet rows;
    rows.columns = {u"Names"_s, u"dat"_s, u"bean"_s};
    for (int i = 1; i <= count; ++i)
        rows.rows.append({u"مريض %1"_s.arg(i), u"2024/03/%1"_s.arg(i, 2, 10, QChar(u'0')), u"مراجعة"_s});
    return rows;
}

inline PrintContext fixedContext()
{
    PrintContext context;
    // Fixed time, zone and locale keep printed dates the same on every machine and day.
    context.now = QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9), QTimeZone::utc());
    context.locale = QLocale(QLocale::English, QLocale::UnitedStates);
    return context;
}

// A page as lines of text, the form the fixtures expect.
inline QString dump(const Document &document)
{
    QString out;
    for (const Page &page : document.pages) {
        out += u"--- page %1\n"_s.arg(page.number);
        for (const PageItem &item : page.items) {
            // Rules and other items without text are left out, so moving a line does not change
            // the dump.
            if (item.kind != PageItem::Kind::Text)
                continue;
            QString text = item.text;
            // A line break inside an item is written as a visible \n, so each item stays on one
            // line.
            text.replace(u'\n', u"\\n"_s);
            out += item.section + u": "_s + text + u'\n';
        }
    }
    return out;
}

} // namespace reportcases
