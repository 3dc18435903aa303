#pragma once

#include <QFont>
#include <QList>
#include <QMargins>
#include <QPageSize>
#include <QRect>
#include <QString>

#include <cmath>

namespace platform::report {

// Layouts are measured in twips, as the windows and the paper are.
inline constexpr int twipsPerInch = 1440;
inline constexpr int twipsPerPoint = 20;

constexpr int twipsFromCm(double cm)
{
    return int(cm * twipsPerInch / 2.54 + (cm < 0 ? -0.5 : 0.5));
}
constexpr double cmFromTwips(int twips)
{
    return twips * 2.54 / twipsPerInch;
}
constexpr int twipsFromInches(double inches)
{
    return int(inches * twipsPerInch + (inches < 0 ? -0.5 : 0.5));
}
inline QRect rectCm(double left, double top, double width, double height)
{
    return QRect(twipsFromCm(left), twipsFromCm(top), twipsFromCm(width), twipsFromCm(height));
}

// The font reports print with: it shapes Arabic and survives a round trip
// through PDF text extraction.
QFont reportFont(double pointSize, bool bold = false);

// RightToLeftKeepingLatin: right to left, except a text whose first strong
// letter is Latin, or that has none (a number, "50%_discount"): it keeps its
// own left-to-right order, as if isolated in the Arabic line.
enum class ReadingOrder { LeftToRight, RightToLeft, RightToLeftKeepingLatin };

struct ReportItem {
    enum class Kind { Label, Field, Rule };

    Kind kind = Kind::Label;
    QString name;
    // A label's caption (special captions %d %D %t %T %p %P %i are replaced
    // when printed) or the column a field is bound to.
    QString text;
    // For fields: a date, time or number format; empty prints the value as is.
    QString format;
    // Twips, relative to the top left corner of the section's printable width.
    QRect rect;
    QFont font = reportFont(9.75);
    // Left, right and centre are as they read on paper, whatever the reading order.
    Qt::Alignment alignment = Qt::AlignLeft;
    ReadingOrder readingOrder = ReadingOrder::LeftToRight;
    // Text taller than its box makes the box, and its band, grow.
    bool canGrow = true;
    int lineWidth = 15; // rules, in twips

    ReportItem &withFont(const QFont &f)
    {
        font = f;
        return *this;
    }
    ReportItem &withAlignment(Qt::Alignment a)
    {
        alignment = a;
        return *this;
    }
    ReportItem &withReadingOrder(ReadingOrder order)
    {
        readingOrder = order;
        return *this;
    }
    ReportItem &withFormat(const QString &f)
    {
        format = f;
        return *this;
    }
    ReportItem &fixedHeight()
    {
        canGrow = false;
        return *this;
    }
    // Right aligned and right to left, the way Arabic captions stand.
    ReportItem &arabic()
    {
        alignment = Qt::AlignRight;
        readingOrder = ReadingOrder::RightToLeft;
        return *this;
    }
};

struct Section {
    QString name;
    int height = 0; // twips
    bool visible = true;
    QList<ReportItem> items;

    ReportItem &addLabel(const QString &name, const QString &caption, const QRect &rect);
    ReportItem &addField(const QString &name, const QString &column, const QRect &rect);
    ReportItem &addRule(const QRect &rect);
    ReportItem *item(const QString &name);
    const ReportItem *item(const QString &name) const;
};

class ReportLayout {
public:
    explicit ReportLayout(const QString &title = {});

    QString title;
    QPageSize pageSize{QPageSize::A4};
    QMargins margins{twipsPerInch, twipsPerInch, twipsPerInch, twipsPerInch};

    Section reportHeader;
    Section pageHeader;
    Section detail;
    Section pageFooter;
    Section reportFooter;

    QList<Section *> sections();
    QList<const Section *> sections() const;
    Section *section(const QString &name);

    QSize pageSizeTwips() const;
    int printableWidth() const;
    int printableHeight() const;

    // Named items anywhere in the layout, so that a program sets a header
    // label before showing the report. Null when there is no such item.
    ReportItem *item(const QString &name);
    const ReportItem *item(const QString &name) const;
    // False when no such item exists.
    bool setCaption(const QString &name, const QString &caption);
    bool setAlignment(const QString &name, Qt::Alignment alignment);
    bool setReadingOrder(const QString &name, ReadingOrder order);
};

} // namespace platform::report
