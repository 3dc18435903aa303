/*
 * Builds and edits the description of a report: five fixed bands that hold labels, fields and
 * rules at positions in twips. The add functions append an item and hand back a reference for
 * further styling. Lookups by name walk the bands in one fixed order and ignore case, and the
 * setters change whatever item such a lookup finds first. The page measures are worked out from
 * the paper size and margins at each call, so a change to either shows at once.
 */
#include "platform/report/reportlayout.h"

using namespace Qt::StringLiterals;

namespace platform::report {

QFont reportFont(double pointSize, bool bold)
{
    QFont font;
    font.setFamilies({u"Noto Sans Arabic"_s, u"Noto Sans"_s, u"DejaVu Sans"_s});
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    return font;
}

// The reference points into the items list, so style the item straight away, as in
// addLabel(...).arabic(). A later append may move the list's storage and leave the reference
// dangling.
ReportItem &Section::addLabel(const QString &itemName, const QString &caption, const QRect &rect)
{
    ReportItem item;
    item.kind = ReportItem::Kind::Label;
    item.name = itemName;
    item.text = caption;
    item.rect = rect;
    items.append(item);
    return items.last();
}

ReportItem &Section::addField(const QString &itemName, const QString &column, const QRect &rect)
{
    ReportItem item;
    item.kind = ReportItem::Kind::Field;
    item.name = itemName;
    item.text = column;
    item.rect = rect;
    items.append(item);
    return items.last();
}

// A rule is stored without a name, so item() never returns it, and it holds no text that could
// make its band grow.
ReportItem &Section::addRule(const QRect &rect)
{
    ReportItem item;
    item.kind = ReportItem::Kind::Rule;
    item.rect = rect;
    item.canGrow = false;
    items.append(item);
    return items.last();
}

ReportItem *Section::item(const QString &itemName)
{
    // Unnamed items are skipped, so an empty name finds nothing. Among duplicates the first in the
    // list wins.
    for (ReportItem &i : items)
        if (!i.name.isEmpty() && i.name.compare(itemName, Qt::CaseInsensitive) == 0)
            return &i;
    return nullptr;
}

const ReportItem *Section::item(const QString &itemName) const
{
    return const_cast<Section *>(this)->item(itemName);
}

// section() compares against these names, so the report header answers to "RH" and not to
// "ReportHeader".
ReportLayout::ReportLayout(const QString &reportTitle) : title(reportTitle)
{
    reportHeader.name = u"RH"_s;
    pageHeader.name = u"PageHeader"_s;
    detail.name = u"Detail"_s;
    pageFooter.name = u"PageFooter"_s;
    reportFooter.name = u"ReportFooter"_s;
}

QList<Section *> ReportLayout::sections()
{
    // item() searches in this order: a name used in both the page header and the detail resolves
    // to the page header's item.
    return {&reportHeader, &pageHeader, &detail, &pageFooter, &reportFooter};
}

QList<const Section *> ReportLayout::sections() const
{
    return {&reportHeader, &pageHeader, &detail, &pageFooter, &reportFooter};
}

Section *ReportLayout::section(const QString &name)
{
    for (Section *s : sections())
        if (s->name.compare(name, Qt::CaseInsensitive) == 0)
            return s;
    return nullptr;
}

QSize ReportLayout::pageSizeTwips() const
{
    // A4 is 595 by 842 points, which at 20 twips a point gives 11900 by 16840. Rounding matters
    // only for sizes with fractions of a point.
    const QSizeF points = pageSize.size(QPageSize::Point);
    return QSize(qRound(points.width() * twipsPerPoint), qRound(points.height() * twipsPerPoint));
}

int ReportLayout::printableWidth() const
{
    // With A4 and the default margins of 1440 this is 11900 - 2880 = 9020 twips.
    return pageSizeTwips().width() - margins.left() - margins.right();
}

int ReportLayout::printableHeight() const
{
    return pageSizeTwips().height() - margins.top() - margins.bottom();
}

ReportItem *ReportLayout::item(const QString &name)
{
    for (Section *s : sections())
        if (ReportItem *i = s->item(name))
            return i;
    return nullptr;
}

const ReportItem *ReportLayout::item(const QString &name) const
{
    return const_cast<ReportLayout *>(this)->item(name);
}

bool ReportLayout::setCaption(const QString &name, const QString &caption)
{
    ReportItem *i = item(name);
    // A field's text is the column it is bound to, so a caption written there would rebind it.
    // That is why a field's name gives false too.
    if (!i || i->kind != ReportItem::Kind::Label)
        return false;
    i->text = caption;
    return true;
}

bool ReportLayout::setAlignment(const QString &name, Qt::Alignment alignment)
{
    ReportItem *i = item(name);
    if (!i)
        return false;
    i->alignment = alignment;
    return true;
}

bool ReportLayout::setReadingOrder(const QString &name, ReadingOrder order)
{
    ReportItem *i = item(name);
    if (!i)
        return false;
    i->readingOrder = order;
    return true;
}

} // namespace platform::report
